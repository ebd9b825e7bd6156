// The settings commands against a fake window: the Settings page and its
// entries, the interface language, the appearance, the text language of the
// book, the AI settings and the commands they register.
#include "controller_fixture.h"
#include "settings/scripted_settings_prompts.h"

#include "data/ai/ai_settings_store.h"
#include "data/library/library_database.h"
#include "data/store/project_database.h"
#include "data/util/errors.h"
#include "features/settings/settings_controller.h"
#include "session/command_registry.h"

#include <QAction>
#include <QTimer>

#include <array>

using namespace Qt::StringLiterals;
using namespace zembra;
using namespace zembra::test;

namespace {

// The window's language and appearance in force, with setters that fail on
// request; commands run as the window runs them, their errors shown.
class FakeSettingsWindow : public SettingsWindow, public RecordedMessages
{
public:
    AppLanguage language() const override { return currentLanguage; }
    // Throws before anything changes, so a failed call leaves both the current language and the
    // list of applied ones as they were.
    void setLanguage(AppLanguage value) override
    {
        if (failApply)
            throw StateError(u"Broken root"_s);
        currentLanguage = value;
        appliedLanguages.push_back(value);
    }
    AppThemeSettings themeSettings() const override { return currentTheme; }
    void setThemeSettings(const AppThemeSettings &settings) override
    {
        if (failApply)
            throw StateError(u"Broken theme"_s);
        currentTheme = settings;
        // Records successful calls only, which lets a test tell "applied again with the same
        // value" from "not applied".
        appliedThemes.push_back(settings);
    }
    bool closing() const override { return isClosing; }
    // Starts the task without waiting for its end, so tests let pending work finish before
    // checking. An error that escapes the task becomes a message.
    void runCommand(QCoro::Task<> task) override
    {
        ++commandsRun;
        runDetached(std::move(task), [this](const QString &error) { messages << error; });
    }
    // The qualified name is required: a plain showMessage would call this override again without
    // end.
    void showMessage(const UiText &text) override { RecordedMessages::showMessage(text); }

    AppLanguage currentLanguage = AppLanguage::english;
    // The appearance test relies on this pair, answering with the same one first to show that
    // nothing is applied.
    AppThemeSettings currentTheme{AppThemeMode::dark, AppThemePalette::forest};
    std::vector<AppLanguage> appliedLanguages;
    std::vector<AppThemeSettings> appliedThemes;
    bool failApply = false;
    bool isClosing = false;
    int commandsRun = 0;
};

// Connects a real controller to scripted prompts and a fake window, while the library and the AI
// settings store come from the services of the base fixture.
class SettingsControllerTest : public ControllerTest
{
protected:
    SettingsControllerTest()
        : controller({services.library(), services.aiSettingsStore(), session()}, &prompts, window)
    {
        controller.registerCommands(commands);
    }

    // Gives nullopt for a key that was not stored, which tells "not written" apart from "written
    // with the old value".
    std::optional<QString> preference(const QString &key) { return services.library().getPreference(key); }

    ScriptedSettingsPrompts prompts;
    FakeSettingsWindow window;
    CommandRegistry commands;
    // Declared last because it is built from prompts and window and adds commands to the registry;
    // it is therefore also destroyed before them.
    SettingsController controller;
};

} // namespace

TEST_F(SettingsControllerTest, TheRegisteredCommandsOpenTheirPagesAndTheAiCommandComesWithItsDialog)
{
    const struct {
        const char *command;
        const char *page;
    } cases[] = {
        {"settings", "Settings"},
        {"whatsNew", "What's new"},
        {"appearanceSettings", "Appearance"},
        {"languageSettings", "Languages"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        // Cleared in each round, so the comparison below sees only the page this command opened.
        prompts.asked.clear();
        ASSERT_TRUE(commands.run(QString::fromLatin1(c.command)));
        settle();
        EXPECT_EQ(prompts.asked, QStringList{QString::fromLatin1(c.page)});
    }
    EXPECT_EQ(commands.find(u"settings"_s)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));

    // The AI settings command exists once its dialog is given, only once.
    EXPECT_FALSE(commands.contains(u"showAiSettings"_s));
    // The two dialogs add different amounts to show which one ran: 1 would mean the first, 11
    // both, and the expected 10 only the second, which replaced it.
    int dialogs = 0;
    controller.setAiSettingsDialog([&dialogs]() -> QCoro::Task<> {
        ++dialogs;
        co_return;
    });
    controller.setAiSettingsDialog([&dialogs]() -> QCoro::Task<> {
        dialogs += 10;
        co_return;
    });
    ASSERT_TRUE(commands.run(u"showAiSettings"_s));
    settle();
    EXPECT_EQ(dialogs, 10);
    // Four page commands and the AI command: each went through the window's runCommand once.
    EXPECT_EQ(window.commandsRun, 5);

    // Given before the registry, the command comes with the registry.
    SettingsController early({services.library(), services.aiSettingsStore(), session()}, &prompts, window);
    // No registry is known to this controller yet, so the dialog has to be remembered until
    // registerCommands is called.
    early.setAiSettingsDialog([]() -> QCoro::Task<> { co_return; });
    CommandRegistry other;
    early.registerCommands(other);
    EXPECT_TRUE(other.contains(u"showAiSettings"_s));
}

TEST_F(SettingsControllerTest, ASecondSettingsRequestWhileOneIsOpenDoesNothing)
{
    // The timer is left unstarted, so the first page stays open until the test starts it.
    QTimer first;
    first.setSingleShot(true);
    prompts.gate = &first;
    // The one answer leads from the Settings page to the appearance page. No appearance is
    // scripted, so that page ends as dismissed.
    prompts.answers = {u"appearance"_s};
    window.runCommand(controller.showApplicationSettings());
    settle();
    EXPECT_TRUE(controller.settingsDialogOpen());
    window.runCommand(controller.showApplicationSettings());
    // The request is tried both directly and as a command, and neither may open a second page.
    commands.run(u"settings"_s);
    settle();
    EXPECT_EQ(prompts.asked, QStringList{u"Settings"_s});

    // Still open while the dialog chosen from it is open.
    QTimer second;
    second.setSingleShot(true);
    // The waiting page is already tied to the first timer, so changing the gate holds back only
    // the page that opens next.
    prompts.gate = &second;
    // An interval of 0 fires on a later turn of the event loop, not inside this call, which is why
    // the test waits for the second page.
    first.start(0);
    ASSERT_TRUE(waitUntil([&] { return prompts.asked.size() == 2; }));
    EXPECT_EQ(prompts.asked.at(1), u"Appearance"_s);
    window.runCommand(controller.showApplicationSettings());
    settle();
    EXPECT_EQ(prompts.asked.size(), 2);
    second.start(0);
    ASSERT_TRUE(waitUntil([&] { return !controller.settingsDialogOpen(); }));
    // Without this the next page would wait for a timer nobody starts again.
    prompts.gate.clear();

    // The AI entry waits for the AI settings dialog; a closing window
    // opens nothing.
    prompts.answers = {std::nullopt};
    awaitTask(controller.showApplicationSettings());
    // The third entry is the AI one; it is disabled because this test gave the controller no AI
    // dialog.
    EXPECT_FALSE(prompts.shown.back().at(2).enabled);
    EXPECT_FALSE(controller.settingsDialogOpen());
    window.isClosing = true;
    awaitTask(controller.showApplicationSettings());
    // Settings, Appearance and Settings again make three; the request during closing adds none.
    EXPECT_EQ(prompts.asked.size(), 3);
}

TEST_F(SettingsControllerTest, TheInterfaceLanguageIsStoredAndAppliedOnlyWhenItChanges)
{
    // English is already in force in the fake window, so this answer must neither apply nor store
    // anything.
    prompts.answers = {u"english"_s};
    awaitTask(controller.showApplicationLanguageSettings());
    // A reference into the recorded pages. The next page appended may move them, so it is used
    // only before another page is asked for.
    const std::vector<SettingsChoiceEntry> &entries = prompts.shown.back();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].label, u"System default"_s);
    EXPECT_EQ(entries[0].checked, false);
    EXPECT_EQ(entries[1].checked, true);
    EXPECT_TRUE(window.appliedLanguages.empty());
    EXPECT_EQ(preference(u"app.language"_s), std::nullopt);

    prompts.answers = {u"system"_s};
    awaitTask(controller.showApplicationLanguageSettings());
    // Exactly one application is expected here, which also confirms that the earlier English
    // answer applied nothing.
    EXPECT_EQ(window.appliedLanguages, std::vector<AppLanguage>{AppLanguage::system});
    EXPECT_EQ(preference(u"app.language"_s), u"system"_s);

    // A failure is reported, never ignored.
    window.failApply = true;
    prompts.answers = {u"russian"_s};
    awaitTask(controller.showApplicationLanguageSettings());
    // The text after the colon is that of the exception thrown by the fake window. The answer had
    // to differ from the language in force for the setter to be reached.
    EXPECT_EQ(window.messages.constLast(), u"Language preference could not be saved: Broken root"_s);
}

TEST_F(SettingsControllerTest, AppearanceIsStoredAndAppliedOnlyWhenItChanges)
{
    prompts.appearance = AppThemeSettings{AppThemeMode::dark, AppThemePalette::forest};
    awaitTask(controller.showAppearanceSettings());
    // The page must be opened with the window's current appearance, so that it starts from what
    // the user sees.
    EXPECT_EQ(prompts.appearanceShownWith, (AppThemeSettings{AppThemeMode::dark, AppThemePalette::forest}));
    EXPECT_TRUE(window.appliedThemes.empty());
    EXPECT_EQ(preference(u"appearance.theme_mode"_s), std::nullopt);

    prompts.appearance = AppThemeSettings{AppThemeMode::light, AppThemePalette::burgundy};
    awaitTask(controller.showAppearanceSettings());
    ASSERT_EQ(window.appliedThemes.size(), 1u);
    EXPECT_EQ(window.appliedThemes[0], (AppThemeSettings{AppThemeMode::light, AppThemePalette::burgundy}));
    EXPECT_EQ(preference(u"appearance.theme_mode"_s), u"light"_s);
    EXPECT_EQ(preference(u"appearance.theme_palette"_s), u"burgundy"_s);

    // An unset answer stands for a dismissed page; the count of applied themes stays at 1.
    prompts.appearance.reset();
    awaitTask(controller.showAppearanceSettings());
    EXPECT_EQ(window.appliedThemes.size(), 1u);

    window.failApply = true;
    prompts.appearance = AppThemeSettings{AppThemeMode::system, AppThemePalette::ink};
    awaitTask(controller.showAppearanceSettings());
    EXPECT_EQ(window.messages.constLast(), u"Appearance preference could not be saved: Broken theme"_s);
}

TEST_F(SettingsControllerTest, TheTextLanguageFollowsThePrefixOfTheProjectsCode)
{
    // The cases cover a kept region, an unlisted language and odd capitals. Answering ru to
    // "ru-RU" keeps the full code. "de" is shown as English with neither choice checked. "EN-gb"
    // counts as English despite its case and becomes plain "ru".
    const struct {
        const char *code;
        const char *shown;
        std::array<bool, 2> checked; // ru, en
        const char *answer;
        const char *stored;          // after the answer
    } cases[] = {
        {"ru-RU", "Russian", {true, false}, "ru", "ru-RU"},
        {"de", "English", {false, false}, "en", "en"},
        {"EN-gb", "English", {false, true}, "ru", "ru"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        // Each case gets a book of its own, named after its code.
        const QString name = u"Text "_s + QString::fromLatin1(c.code);
        {
            // The handle lives only in this block, so the test lets go of it before the same book
            // is opened for the session.
            auto db = files.create(name, clock);
            addNode(*db, u"One"_s);
            MetadataChanges changes;
            changes.languageCode = QString::fromLatin1(c.code);
            db->updateMetadata(changes);
        }
        openBook(name);
        window.messages.clear();
        prompts.shown.clear();
        // The first answer picks the text language on the Languages page, the second the language
        // on the page that follows.
        prompts.answers = {u"text"_s, QString::fromLatin1(c.answer)};
        awaitTask(controller.showLanguageSettings());
        // Both pages must have been shown before they are indexed: shown[0] is the Languages page,
        // shown[1] the list with Russian first and English second.
        ASSERT_EQ(prompts.shown.size(), 2u);
        EXPECT_EQ(prompts.shown[0][1].subtitle, QString::fromLatin1(c.shown));
        EXPECT_TRUE(prompts.shown[0][1].enabled);
        EXPECT_EQ(prompts.shown[1][0].checked, c.checked[0]);
        EXPECT_EQ(prompts.shown[1][1].checked, c.checked[1]);
        EXPECT_EQ(session().metadata()->languageCode, QString::fromLatin1(c.stored));
        // Checked in the open session and again in the reopened file, so a change held only in
        // memory would fail.
        EXPECT_EQ(reopen(name)->getMetadata()->languageCode, QString::fromLatin1(c.stored));
        // The message is expected exactly when the stored code differs from the starting one: not
        // for "ru-RU", but for the other two.
        EXPECT_EQ(window.messages.contains(u"Text language changed"_s), QString::fromLatin1(c.stored) != c.code);
    }
}

TEST_F(SettingsControllerTest, WithoutAProjectTheTextLanguageEntryIsDisabled)
{
    window.currentLanguage = AppLanguage::system;
    // The script picks the entry although it is disabled; a single recorded page shows that no
    // language list followed.
    prompts.answers = {u"text"_s};
    awaitTask(controller.showLanguageSettings());
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_FALSE(prompts.shown[0][1].enabled);
    EXPECT_EQ(prompts.shown[0][1].subtitle, u"Open a book first"_s);
    EXPECT_EQ(prompts.shown[0][0].subtitle, u"System default"_s);
}

// An AI structure action gets usable settings, or one chance to fix them in
// the AI settings dialog, and a message when they stay unusable.
TEST_F(SettingsControllerTest, AiSettingsAreResolvedWithOneChanceToFixThem)
{
    int dialogs = 0;
    bool dialogAddsKey = false;
    AiSettingsStore &store = services.aiSettingsStore();
    // One dialog serves both halves of the test: the flag decides whether it closes without a
    // change or stores a key. It loads the settings first and changes only the key, so the other
    // values are kept.
    controller.setAiSettingsDialog([&]() -> QCoro::Task<> {
        ++dialogs;
        if (dialogAddsKey) {
            AiSettings stored = co_await store.load();
            stored.apiKey = u"sk-test"_s;
            co_await store.save(stored);
        }
    });

    // An empty key: the dialog opens once, and closing it without a key
    // ends the action with the message.
    EXPECT_FALSE(awaitTask(controller.resolveAiSettings()));
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(window.messages.constLast(), u"Configure GPT before using an AI structure action"_s);

    dialogAddsKey = true;
    // The settings returned must be those read after the dialog closed, since the key did not
    // exist before it.
    const std::optional<AiSettings> fixed = awaitTask(controller.resolveAiSettings());
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->apiKey, u"sk-test"_s);
    EXPECT_EQ(dialogs, 2);

    // Usable settings need no dialog.
    EXPECT_TRUE(awaitTask(controller.resolveAiSettings()));
    // The key stored by the previous step is still there, so the count stays at 2.
    EXPECT_EQ(dialogs, 2);
}
