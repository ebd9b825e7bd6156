/*
 * Runs the settings commands as coroutines: a page reads the state in force, asks through the
 * prompts, then saves the choice and applies it to the window or the open book. The window starts
 * these tasks without waiting for them, so the controller may be destroyed while a prompt is open;
 * code that needs members after a co_await first checks a QPointer to the controller. The Settings
 * page only dispatches to the other pages, and its flag stays set until the chosen one has ended.
 * The AI settings follow their own path of load, validate, one visit to the dialog, and load
 * again.
 */
#include "features/settings/settings_controller.h"

#include "jobs/modal_dialogs.h"

#include "data/ai/ai_settings_store.h"
#include "data/library/app_preferences.h"
#include "data/library/library_database.h"
#include "data/store/repositories/project_structure_repository.h"
#include "data/util/error_text.h"
#include "features/settings/settings_prompts.h"
#include "session/project_session_controller.h"
#include "l10n/app_localizations.h"
#include "session/command_registry.h"

#include <QPointer>

#include <exception>

namespace zembra {

namespace {

// The commands' ids; the menu bar knows the first two by the same names.
const QString settingsCommand = QStringLiteral("settings");
const QString whatsNewCommand = QStringLiteral("whatsNew");
const QString appearanceCommand = QStringLiteral("appearanceSettings");
const QString languageCommand = QStringLiteral("languageSettings");
const QString aiSettingsCommand = QStringLiteral("showAiSettings");

} // namespace

// The services and the window are kept by reference and the prompts as a plain pointer, so all of
// them must outlive the controller. The prompts may be null; the pages that ask through them then
// end without showing anything.
SettingsController::SettingsController(Services services, SettingsPrompts *prompts, SettingsWindow &window,
                                       QObject *parent)
    : QObject(parent)
    , _services(services)
    , _prompts(prompts)
    , _window(window)
{
}

void SettingsController::registerCommands(CommandRegistry &commands)
{
    // Kept because the AI command may have to be added later, so the registry must stay alive as
    // long as that can happen.
    _commands = &commands;
    // Takes a factory, not a task: a task is a single run, so each trigger of the command has to
    // create a new one.
    const auto task = [this](auto make) { return [this, make]() { _window.runCommand(make()); }; };
    commands.add(settingsCommand, QString::fromUtf8(uiKey("Settings…")), task([this] { return showApplicationSettings(); }),
                 QKeySequence(Qt::CTRL | Qt::Key_Comma));
    commands.add(whatsNewCommand, QString::fromUtf8(uiKey("What's new")), task([this] { return showWhatsNew(); }));
    commands.add(appearanceCommand, QString::fromUtf8(uiKey("Appearance")),
                 task([this] { return showAppearanceSettings(); }));
    commands.add(languageCommand, QString::fromUtf8(uiKey("Languages")), task([this] { return showLanguageSettings(); }));
    registerAiSettingsCommand();
}

// A later call replaces the dialog without registering again, because the command reads the member
// when it runs.
void SettingsController::setAiSettingsDialog(std::function<QCoro::Task<>()> dialog)
{
    _aiSettingsDialog = std::move(dialog);
    registerAiSettingsCommand();
}

void SettingsController::registerAiSettingsCommand()
{
    // The dialog may be given before or after the registry is attached; the
    // command exists as soon as both are there, once.
    if (!_aiSettingsDialog || !_commands || _commands->contains(aiSettingsCommand))
        return;
    _commands->add(aiSettingsCommand, QString::fromUtf8(uiKey("GPT settings")),
                   [this] { _window.runCommand(showAiSettings()); });
}

// Gives the stored settings, or nothing when loading fails, the controller is gone, or the wait
// for other dialogs reports false. Only the failed load shows a message, so callers need not add
// their own for an empty result.
QCoro::Task<std::optional<AiSettings>> SettingsController::loadAiSettings()
{
    QPointer<SettingsController> self(this);
    AiSettingsStore &store = _services.aiSettings;
    std::optional<AiSettings> settings;
    try {
        settings = co_await store.load();
    } catch (...) {
        const QString error = currentErrorText();
        // Loading failed: the message is shown here.
        if (self)
            self->_window.showMessage(UiText("Settings could not be loaded: ") + error);
        co_return std::nullopt;
    }
    // The store answers on a later turn: the dialogs that follow (the
    // settings, the caller's question) wait until no dialog the user opened
    // meanwhile runs.
    if (!self)
        co_return std::nullopt;
    const bool alive = co_await noModalLoop(this);
    if (!alive)
        co_return std::nullopt;
    co_return settings;
}

QCoro::Task<> SettingsController::showApplicationSettings()
{
    SettingsPrompts *prompts = _prompts;
    // One Settings dialog at a time: the host's item or its shortcut pressed
    // again while it (or the dialog chosen from it) is open does nothing.
    if (_settingsDialogOpen || _window.closing() || !prompts)
        co_return;
    // Set before the first co_await, so a second call made while the prompt is open sees it and
    // stops. Both ways out clear it: the normal end, once the chosen page has finished, and the
    // catch block, which rethrows so that the error still reaches whoever runs the task.
    _settingsDialogOpen = true;
    QPointer<SettingsController> self(this);
    try {
        std::vector<SettingsChoiceEntry> entries(3);
        entries[0].answer = QStringLiteral("appearance");
        entries[0].label = QStringLiteral("Appearance");
        entries[0].icon = QStringLiteral("palette");
        entries[1].answer = QStringLiteral("languages");
        entries[1].label = QStringLiteral("Languages");
        entries[1].icon = QStringLiteral("translate");
        // The AI connection dialog comes with the AI commands.
        entries[2].answer = QStringLiteral("ai");
        entries[2].label = QStringLiteral("GPT settings");
        entries[2].icon = QStringLiteral("auto_awesome");
        // Until a dialog has been given, the entry is listed but cannot be chosen.
        entries[2].enabled = bool(_aiSettingsDialog);
        const std::optional<QString> answer =
            co_await prompts->chooseEntry(QStringLiteral("Settings"), std::move(entries));
        // The flag went away with the controller, so there is nothing left to clear.
        if (!self)
            co_return;
        // A dismissed prompt gives an empty optional, which equals none of these strings, so no
        // page opens and the flag is cleared below.
        if (answer == QLatin1String("appearance"))
            co_await showAppearanceSettings();
        else if (answer == QLatin1String("languages"))
            co_await showLanguageSettings();
        else if (answer == QLatin1String("ai"))
            co_await showAiSettings();
    } catch (...) {
        if (self)
            self->_settingsDialogOpen = false;
        throw;
    }
    if (self)
        _settingsDialogOpen = false;
}

namespace {

QString interfaceLanguageLabel(AppLanguage language)
{
    switch (language) {
    case AppLanguage::system: return QStringLiteral("System default");
    case AppLanguage::english: return QStringLiteral("English");
    case AppLanguage::russian: return QStringLiteral("Russian");
    }
    // Reached only for a value outside the enum; an empty subtitle draws no second line.
    return {};
}

struct TextLanguage
{
    // Serves both as the entry's answer and as the prefix compared with the project's language
    // code.
    const char *code;
    const char *label;
};

// The text languages in the order shown.
const TextLanguage textLanguages[] = {{"ru", uiKey("Russian")}, {"en", uiKey("English")}};

// The project's text language code, lower-cased; "en" without metadata.
QString textLanguageCode(const std::optional<ProjectMetadata> &meta)
{
    // Lower-casing lets callers compare by prefix: a stored "ru-RU" becomes "ru-ru", which starts
    // with "ru" and so counts as Russian.
    return meta ? meta->languageCode.toLower() : QStringLiteral("en");
}

} // namespace

QCoro::Task<> SettingsController::showLanguageSettings()
{
    SettingsPrompts *prompts = _prompts;
    if (!prompts)
        co_return;
    const bool open = _services.session.hasProject();
    // Without an open project the subtitle says why the entry is disabled. Otherwise codes
    // starting with "ru" read Russian and others English.
    const QString textLabel = !open ? QStringLiteral("Open a book first")
        : textLanguageCode(_services.session.metadata()).startsWith(QLatin1String("ru")) ? QStringLiteral("Russian")
                                                                     : QStringLiteral("English");
    std::vector<SettingsChoiceEntry> entries(2);
    entries[0].answer = QStringLiteral("application");
    entries[0].label = QStringLiteral("Application language");
    entries[0].icon = QStringLiteral("translate");
    entries[0].subtitle = interfaceLanguageLabel(_window.language());
    entries[1].answer = QStringLiteral("text");
    entries[1].label = QStringLiteral("Text language");
    entries[1].icon = QStringLiteral("spellcheck");
    entries[1].subtitle = textLabel;
    entries[1].enabled = open;
    QPointer<SettingsController> self(this);
    const std::optional<QString> answer = co_await prompts->chooseEntry(QStringLiteral("Languages"), std::move(entries));
    if (!self)
        co_return;
    if (answer == QLatin1String("application"))
        co_await showApplicationLanguageSettings();
    else if (answer == QLatin1String("text"))
        co_await showTextLanguageSettings();
}

QCoro::Task<> SettingsController::showApplicationLanguageSettings()
{
    SettingsPrompts *prompts = _prompts;
    if (!prompts)
        co_return;
    const AppLanguage current = _window.language();
    std::vector<SettingsChoiceEntry> entries;
    for (const AppLanguage language : {AppLanguage::system, AppLanguage::english, AppLanguage::russian}) {
        SettingsChoiceEntry entry;
        // The enum's name is the answer, so the choice can be read back by
        // appLanguageFromPreference and is saved in the same form.
        entry.answer = enumName(language);
        entry.label = interfaceLanguageLabel(language);
        entry.icon = QStringLiteral("language");
        entry.checked = language == current;
        entries.push_back(entry);
    }
    QPointer<SettingsController> self(this);
    const std::optional<QString> answer = co_await prompts->chooseEntry(QStringLiteral("Application language"),
                                                                       std::move(entries));
    if (!self || !answer)
        co_return;
    const AppLanguage chosen = appLanguageFromPreference(*answer);
    // Picking the language already in force writes nothing and leaves the window alone.
    if (chosen == current)
        co_return;
    try {
        // Saving comes first, so a failed write leaves the window in the language it had.
        _services.library.setPreference(QString::fromLatin1(preference_keys::appLanguage), enumName(chosen));
        _window.setLanguage(chosen);
    } catch (...) {
        const QString error = currentErrorText();
        if (self)
            _window.showMessage(uiText(QStringLiteral("Language preference could not be saved: ")) + error);
    }
}

QCoro::Task<> SettingsController::showTextLanguageSettings()
{
    SettingsPrompts *prompts = _prompts;
    // The shared pointer keeps the repository alive while the prompt is open. If the user switches
    // books meanwhile, the change still goes to the book the list was opened for.
    const std::shared_ptr<ProjectStructureRepository> database = _services.session.repository<ProjectStructureRepository>();
    if (!prompts || !database)
        co_return;
    const QString current = textLanguageCode(_services.session.metadata());
    std::vector<SettingsChoiceEntry> entries;
    for (const TextLanguage &language : textLanguages) {
        SettingsChoiceEntry entry;
        entry.answer = QString::fromLatin1(language.code);
        entry.label = QString::fromUtf8(language.label);
        entry.icon = QStringLiteral("spellcheck");
        entry.checked = current.startsWith(entry.answer);
        entries.push_back(entry);
    }
    QPointer<SettingsController> self(this);
    const std::optional<QString> answer = co_await prompts->chooseEntry(QStringLiteral("Text language"),
                                                                       std::move(entries));
    // The prefix test treats "ru" as no change for a project stored as "ru-RU", so the more exact
    // code is not overwritten by the shorter one.
    if (!self || !answer || current.startsWith(*answer))
        co_return;
    try {
        MetadataChanges changes;
        changes.languageCode = *answer;
        database->updateMetadata(changes);
        // The session is refreshed only if it still shows the project just changed; another book
        // opened meanwhile has nothing new to read.
        if (_services.session.isCurrentProject(database))
            _services.session.refreshProject();
    } catch (const std::exception &error) {
        // Nothing changed that the user sees; the command ends quietly.
        qWarning("The text language could not be changed: %s", error.what());
        co_return;
    }
    _window.showMessage(QStringLiteral("Text language changed"));
}

QCoro::Task<> SettingsController::showAppearanceSettings()
{
    SettingsPrompts *prompts = _prompts;
    if (!prompts)
        co_return;
    const AppThemeSettings current = _window.themeSettings();
    QPointer<SettingsController> self(this);
    const std::optional<AppThemeSettings> chosen = co_await prompts->chooseAppearance(current);
    // Applying unchanged settings counts as no choice, so nothing is written.
    if (!self || !chosen || *chosen == current)
        co_return;
    try {
        // Mode and palette are stored under separate keys, both before the window changes; if
        // either write throws, the appearance in force stays.
        _services.library.setPreference(QString::fromLatin1(preference_keys::themeMode), enumName(chosen->mode));
        _services.library.setPreference(QString::fromLatin1(preference_keys::themePalette), enumName(chosen->palette));
        _window.setThemeSettings(*chosen);
    } catch (...) {
        const QString error = currentErrorText();
        if (self)
            _window.showMessage(uiText(QStringLiteral("Appearance preference could not be saved: ")) + error);
    }
}

QCoro::Task<> SettingsController::showAiSettings()
{
    // The AI connection dialog belongs to the AI commands; without it
    // there is nothing to show.
    if (_aiSettingsDialog) {
        // Runs from a local copy because a coroutine lambda keeps its captures in the function
        // object, not in the coroutine. The copy stays in this frame until the dialog ends, even
        // if the member is replaced or the controller destroyed meanwhile.
        const std::function<QCoro::Task<>()> dialog = _aiSettingsDialog;
        co_await dialog();
    }
}

// For settings that stay invalid the path is load, dialog, load, message, empty result. Valid
// settings return after the first load without a dialog, and a failed load ends at once, having
// shown its own message.
QCoro::Task<std::optional<AiSettings>> SettingsController::resolveAiSettings()
{
    QPointer<SettingsController> self(this);
    std::optional<AiSettings> settings = co_await loadAiSettings();
    if (!settings)
        co_return std::nullopt;
    // validate() returns something that tests true when there is a problem, so an empty result
    // means the settings can be used.
    if (!settings->validate())
        co_return settings;
    if (!self)
        co_return std::nullopt;
    // One chance to fix them.
    co_await showAiSettings();
    if (!self)
        co_return std::nullopt;
    // The dialog hands nothing back, so whatever the user saved is read from the store again.
    settings = co_await loadAiSettings();
    if (!settings || !self)
        co_return std::nullopt;
    if (!settings->validate())
        co_return settings;
    _window.showMessage(uiText(QStringLiteral("Configure GPT before using an AI structure action")));
    co_return std::nullopt;
}

QCoro::Task<> SettingsController::showWhatsNew()
{
    // The slides are shown again without touching the seen list.
    if (SettingsPrompts *prompts = _prompts)
        co_await prompts->showWhatsNew();
}

} // namespace zembra
