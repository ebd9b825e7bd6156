#pragma once

#include "features/onboarding/welcome_onboarding_service.h"
#include "features/workspace/zembra_home.h"
#include "features/workspace/workspace_window_state.h"
#include "theme/app_theme_settings.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QStackedLayout;

namespace zembra {

class DocumentChannelClient;
class PlatformMenuClient;
class WelcomeOnboardingScreen;
class WorkspaceUpdates;
class ZembraLoader;

// The application root: it owns the interface language and the appearance,
// reads both from the library database behind the loading screen, shows the
// welcome slides while any is unseen and then the workspace window, to which
// it hands the launch path, the chosen welcome action, the language and
// theme with their setters, the update check and the document channel
// client. Project paths the host hands over later are passed down as they
// come, and the host is told the menu language.
//
// It holds no database: each read or write opens a short-lived library.
class ZembraApp : public QWidget
{
    Q_OBJECT

public:
    struct Config
    {
        DocumentChannelClient *documentBridge = nullptr;
        // The host's menu bar, which the workspace window fills; none
        // without a host.
        PlatformMenuClient *platformMenus = nullptr;
        WorkspaceUpdates *updateService = nullptr;
        // Kept alive as long as the root, when the root is to own it.
        std::shared_ptr<WorkspaceUpdates> ownedUpdateService;
        // Passed to the workspace window (tests script its questions and
        // services here).
        ZembraHomeEnvironment environment;
        // The platform locale for the "system" language (tests fix it).
        std::function<QLocale()> systemLocale;
    };

    explicit ZembraApp(Config config, QWidget *parent = nullptr);
    ~ZembraApp() override;

    // Begins: takes the client's current path, listens to it and loads the
    // preferences. The entry point calls it once the host was asked for the
    // launch path.
    void start();

    AppLanguage language() const { return _language; }
    const AppThemeSettings &themeSettings() const { return _themeSettings; }
    bool preferencesLoaded() const { return _preferencesLoaded; }
    const std::vector<WelcomeOnboardingSlide> &pendingWelcomeSlides() const { return _pendingWelcomeSlides; }
    const std::optional<QString> &externalProjectPath() const { return _externalProjectPath; }

    ZembraLoader *loader() const { return _loader; }
    QWidget *welcomeScreen() const { return _welcome; }
    ZembraHome *home() const { return _home; }

    void setLanguage(AppLanguage language);
    void setThemeSettings(const AppThemeSettings &settings);
    void loadPreferences();
    QCoro::Task<> finishWelcomeOnboarding(std::optional<WelcomeOnboardingAction> action);
    // The language code the host's menus are given for a language.
    static QString menuLanguageCode(AppLanguage language, const QLocale &systemLocale);

signals:
    // The workspace window was created.
    void homeShown(ZembraHome *home);

private:
    void onExternalDocumentRequested();
    void updateNativeMenuLanguage(AppLanguage language);
    void applyLanguage();
    void applyTheme();
    void showCurrentScreen();
    ZembraHomeInputs homeInputs() const;
    QLocale systemLocale() const;

    Config _config;
    AppLanguage _language = AppLanguage::system;
    AppThemeSettings _themeSettings;
    bool _preferencesLoaded = false;
    std::vector<WelcomeOnboardingSlide> _pendingWelcomeSlides;
    std::optional<WelcomeOnboardingAction> _welcomeAction;
    std::optional<QString> _externalProjectPath;
    // The files of the same start that the host did not open.
    QStringList _externalNotOpened;
    qint64 _externalPathSerial = 0;
    // The serial of a hand-over that waits for the dialogs to close; 0 for
    // none.
    qint64 _waitingPathSerial = 0;
    // That hand-over's book and the files of its start that were not opened.
    std::optional<QString> _waitingPath;
    QStringList _waitingNotOpened;
    // Books handed over that a later hand-over replaced before they reached
    // the window: named as not opened with the book that replaced them.
    QStringList _displacedHandOvers;
    // The host's last word on files it did not open, with no book instead.
    qint64 _notOpenedNoticeSerial = 0;
    bool _started = false;

    QStackedLayout *_pages;
    ZembraLoader *_loader;
    QPointer<QWidget> _welcome;
    QPointer<ZembraHome> _home;
};

} // namespace zembra
