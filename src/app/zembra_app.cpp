#include "app/zembra_app.h"

#include "app/theme_cross_fade.h"

#include "data/library/library_database.h"
#include "data/util/start_timing.h"
#include "features/onboarding/welcome_onboarding_screen.h"
#include "features/workspace/workspace_controllers.h"
#include "features/workspace/workspace_navigation_controller.h"
#include "features/workspace/zembra_home.h"
#include "features/workspace/zembra_home_state.h"
#include "features/workspace/zembra_loader.h"
#include "jobs/await_guard.h"
#include "jobs/background_jobs.h"
#include "jobs/modal_dialogs.h"
#include "l10n/app_localizations.h"
#include "platform/document_channel_client.h"
#include "theme/app_theme.h"

#include <QPointer>
#include <QStackedLayout>
#include <QTimer>

namespace zembra {

ZembraApp::ZembraApp(Config config, QWidget *parent)
    : QWidget(parent)
    , _config(std::move(config))
{
    setObjectName(QStringLiteral("ZembraApp"));
    setWindowTitle(QStringLiteral("Zembra"));
    // Whatever a screen leaves unpainted shows the theme's surface, never
    // the colour of the host view the root is placed in.
    setThemeBackground(this, ColorRole::surface);
    _pages = new QStackedLayout(this);
    _loader = new ZembraLoader(QStringLiteral("Opening library"), this);
    _pages->addWidget(_loader);
    applyLanguage();
    applyTheme();
}

ZembraApp::~ZembraApp()
{
    // The connection to the client goes by itself with whichever of the two
    // is destroyed first. The workspace saves and closes before the root's
    // members go.
    delete _home;
    // Work the screens left running (a layout, an export) stops and is
    // waited for here: it must not go on using the application after the
    // App has ended, while the application object itself goes.
    stopBackgroundJobs();
}

QLocale ZembraApp::systemLocale() const
{
    return _config.systemLocale ? _config.systemLocale() : QLocale::system();
}

void ZembraApp::start()
{
    if (_started)
        return;
    _started = true;
    if (_config.documentBridge) {
        _externalProjectPath = _config.documentBridge->projectPath();
        _externalNotOpened = _config.documentBridge->notOpenedPaths();
        _externalPathSerial = _config.documentBridge->projectPathSerial();
        _notOpenedNoticeSerial = _config.documentBridge->notOpenedNoticeSerial();
        _externalNotOpened += _config.documentBridge->notOpenedNotice();
        connect(_config.documentBridge, &DocumentChannelClient::changed, this,
                &ZembraApp::onExternalDocumentRequested);
    }
    loadPreferences();
}

void ZembraApp::loadPreferences()
{
    AppLanguage language = AppLanguage::system;
    AppThemeSettings theme;
    std::vector<WelcomeOnboardingSlide> slides;
    LibraryDatabase library;
    try {
        language = appLanguageFromPreference(library.getPreference(QString::fromLatin1(preference_keys::appLanguage)));
        theme.mode = appThemeModeFromPreference(library.getPreference(QString::fromLatin1(preference_keys::themeMode)));
        theme.palette =
            appThemePaletteFromPreference(library.getPreference(QString::fromLatin1(preference_keys::themePalette)));
    } catch (const std::exception &error) {
        qWarning("Reading the appearance preferences failed: %s", error.what());
        language = AppLanguage::system;
        theme = AppThemeSettings();
    }
    try {
        slides = WelcomeOnboardingService(library).pendingSlides();
    } catch (const std::exception &error) {
        qWarning("Reading the seen welcome slides failed: %s", error.what());
        slides = welcomeOnboardingSlides();
    }
    try {
        library.close();
    } catch (...) {
    }
    _language = language;
    _themeSettings = theme;
    _pendingWelcomeSlides = std::move(slides);
    _preferencesLoaded = true;
    applyLanguage();
    applyTheme();
    updateNativeMenuLanguage(_language);
    start_timing::mark("preferences read, language and theme applied");
    showCurrentScreen();
}

QCoro::Task<> ZembraApp::finishWelcomeOnboarding(std::optional<WelcomeOnboardingAction> action)
{
    QStringList ids;
    for (const WelcomeOnboardingSlide &slide : _pendingWelcomeSlides)
        ids << slide.id;
    try {
        LibraryDatabase library;
        WelcomeOnboardingService(library).markSeen(ids);
        library.close();
    } catch (const std::exception &error) {
        // The slides come back at the next start; nothing else is lost.
        qWarning("Remembering the seen welcome slides failed: %s", error.what());
    }
    _pendingWelcomeSlides.clear();
    _welcomeAction = action;
    // The welcome screen is replaced after this callback has returned.
    const AwaitGuard self(this);
    QTimer::singleShot(0, this, [self]() {
        if (self)
            self->showCurrentScreen();
    });
    co_return;
}

void ZembraApp::setLanguage(AppLanguage language)
{
    if (language == _language)
        return;
    _language = language;
    applyLanguage();
    updateNativeMenuLanguage(language);
    if (_home)
        _home->updateInputs(homeInputs());
}

void ZembraApp::setThemeSettings(const AppThemeSettings &settings)
{
    if (settings == _themeSettings)
        return;
    _themeSettings = settings;
    applyTheme();
    if (_home)
        _home->updateInputs(homeInputs());
}

void ZembraApp::applyLanguage()
{
    LocalizationScope::instance().setLocalizations(AppLocalizations::forLanguage(_language, systemLocale()));
}

void ZembraApp::applyTheme()
{
    const Brightness brightness = brightnessForMode(_themeSettings.mode, ThemeScope::instance().systemBrightness());
    const AppTheme theme = AppTheme::build(_themeSettings.palette, brightness);
    // The old look fades out over the new one; the new one is in force at once.
    if (!(theme == ThemeScope::instance().theme()))
        ThemeCrossFade::begin(this);
    ThemeScope::instance().setTheme(theme);
}

QString ZembraApp::menuLanguageCode(AppLanguage language, const QLocale &systemLocale)
{
    switch (language) {
    case AppLanguage::russian: return QStringLiteral("ru");
    case AppLanguage::english: return QStringLiteral("en");
    case AppLanguage::system: break;
    }
    QString code = systemLocale.name().section(QLatin1Char('_'), 0, 0).toLower();
    // Deprecated language subtags in their current forms.
    static const std::pair<const char *, const char *> replaced[] = {{"iw", "he"}, {"in", "id"}, {"ji", "yi"},
                                                                    {"jw", "jv"}, {"mo", "ro"}};
    for (const auto &[old, current] : replaced) {
        if (code == QLatin1String(old))
            code = QString::fromLatin1(current);
    }
    return code.isEmpty() ? QStringLiteral("en") : code;
}

void ZembraApp::updateNativeMenuLanguage(AppLanguage language)
{
    if (!_config.documentBridge)
        return;
    _config.documentBridge->setMenuLanguage(menuLanguageCode(language, systemLocale()));
}

void ZembraApp::onExternalDocumentRequested()
{
    if (_config.documentBridge->notOpenedNoticeSerial() != _notOpenedNoticeSerial) {
        _notOpenedNoticeSerial = _config.documentBridge->notOpenedNoticeSerial();
        // Named by the window, or with the launch file once it shows.
        if (_home)
            _home->state().controllers().navigation().tellNotOpened(_config.documentBridge->notOpenedNotice());
        else
            _externalNotOpened += _config.documentBridge->notOpenedNotice();
    }
    const std::optional<QString> &path = _config.documentBridge->projectPath();
    const qint64 serial = _config.documentBridge->projectPathSerial();
    if (!path || serial == _externalPathSerial || serial == _waitingPathSerial)
        return; // a menu command, or nothing new
    // The unsaved question of a book handed over before is up: this book
    // takes that one's place in it at once.
    const bool questionTakesIt = _home && _home->state().controllers().navigation().asksBeforeOpening();
    // A book handed over while a dialog runs opens once the dialog is
    // closed: opening it now would replace the screen the dialog belongs to
    // under it. Only the last of several hand-overs meanwhile is opened; the
    // others are named as not opened.
    if (modalLoopRunning() && !questionTakesIt) {
        const bool waiting = _waitingPathSerial != 0;
        if (waiting && _waitingPath)
            _displacedHandOvers << *_waitingPath << _waitingNotOpened;
        _waitingPathSerial = serial;
        _waitingPath = path;
        _waitingNotOpened = _config.documentBridge->notOpenedPaths();
        if (!waiting) {
            whenNoModalLoop(this, [this](bool alive) {
                if (!alive)
                    return;
                _waitingPathSerial = 0;
                onExternalDocumentRequested();
            });
        }
        return;
    }
    _waitingPathSerial = 0;
    _waitingPath.reset();
    _waitingNotOpened.clear();
    // One that has not reached the window yet (the welcome slides show) is
    // replaced: it is named as not opened.
    if (!_home && _externalProjectPath)
        _displacedHandOvers << *_externalProjectPath << _externalNotOpened;
    _externalProjectPath = path;
    _externalNotOpened = std::exchange(_displacedHandOvers, {}) + _config.documentBridge->notOpenedPaths();
    _externalPathSerial = serial;
    if (_home)
        _home->updateInputs(homeInputs());
}

ZembraHomeInputs ZembraApp::homeInputs() const
{
    const AwaitGuard self(const_cast<ZembraApp *>(this));
    ZembraHomeInputs inputs;
    inputs.initialProjectPath = _externalProjectPath;
    inputs.projectPathSerial = _externalPathSerial;
    inputs.notOpenedPaths = _externalNotOpened;
    inputs.welcomeAction = _welcomeAction;
    inputs.language = _language;
    inputs.setLanguage = [self](AppLanguage language) {
        if (self)
            self->setLanguage(language);
    };
    inputs.themeSettings = _themeSettings;
    inputs.setThemeSettings = [self](const AppThemeSettings &settings) {
        if (self)
            self->setThemeSettings(settings);
    };
    inputs.updateService = _config.updateService;
    inputs.documentBridge = _config.documentBridge;
    inputs.platformMenus = _config.platformMenus;
    return inputs;
}

void ZembraApp::showCurrentScreen()
{
    if (!_preferencesLoaded) {
        _pages->setCurrentWidget(_loader);
        return;
    }
    if (!_pendingWelcomeSlides.empty()) {
        if (!_welcome) {
            const AwaitGuard self(this);
            WelcomeOnboardingScreenInputs inputs;
            inputs.slides = _pendingWelcomeSlides;
            // The screen may drop these callbacks while their task waits:
            // the waiting part keeps its own copy of the guard.
            const auto finish = [](AwaitGuard<ZembraApp> app,
                                   std::optional<WelcomeOnboardingAction> chosen) -> QCoro::Task<> {
                if (app)
                    co_await app->finishWelcomeOnboarding(chosen);
            };
            inputs.onComplete = [self, finish]() { return finish(self, std::nullopt); };
            inputs.onAction = [self, finish](WelcomeOnboardingAction action) { return finish(self, action); };
            inputs.skipLabel = QStringLiteral("Skip");
            inputs.finishLabel = QStringLiteral("Start writing");
            _welcome = new WelcomeOnboardingScreen(std::move(inputs), this);
            _pages->addWidget(_welcome);
        }
        _pages->setCurrentWidget(_welcome);
        _welcome->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (_welcome) {
        _welcome->hide();
        _welcome->deleteLater();
    }
    if (!_home) {
        _home = new ZembraHome(homeInputs(), _config.environment, this);
        _pages->addWidget(_home);
        emit homeShown(_home);
    }
    _pages->setCurrentWidget(_home);
}

} // namespace zembra
