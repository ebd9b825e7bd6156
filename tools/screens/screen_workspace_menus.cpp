// The workspace app bar in every writing mood and in focus mode, its export
// and project menus opened, the App's menu bar with its menus opened, the
// settings dialogs, the appearance dialog, the writing-atmosphere picker and
// the AI task fields.
#include "ui_kit/ai_task_settings_fields.h"
#include "features/settings/appearance_settings_dialog.h"
#include "features/settings/dialog_settings_prompts.h"
#include "features/settings/settings_choice_dialog.h"
#include "features/workspace/workspace_menu_controller.h"
#include "features/workspace/workspace_menus.h"
#include "features/workspace/writing_mood_picker_dialog.h"
#include "features/workspace/zembra_workspace_app_bar.h"
#include "platform/channel_messenger.h"
#include "platform/platform_menu.h"
#include "platform_menu_host.h"
#include "screen_registry.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>

#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

namespace zembra::screens {

namespace {

// projectOpen drives three inputs together: the flag, the project title, which is absent when
// nothing is open, and whether a text section counts as selected. The section title is filled in
// either case.
ZembraWorkspaceAppBarInputs sampleBar(const ScreenContext &context, WritingMood mood, bool projectOpen = true)
{
    ZembraWorkspaceAppBarInputs in;
    in.projectOpen = projectOpen;
    in.projectTitle = projectOpen ? std::optional<QString>(context.russian ? QStringLiteral("Пиковая дама")
                                                                            : QStringLiteral("The Gift of the Magi"))
                                  : std::nullopt;
    in.title = context.russian ? QStringLiteral("Глава первая") : QStringLiteral("Chapter One");
    in.selectionIsTextNode = projectOpen;
    in.writingMood = mood;
    // Does nothing, but gives the bar a handler to call, so choosing a mood has no effect on the
    // screen.
    in.setWritingMood = [](WritingMood) {};
    return in;
}

// The bar with the window's commands as plain actions, enabled as the
// window enables them for the inputs (the first item is selected, so there
// is no previous one; the AI settings are not offered).
ZembraWorkspaceAppBar *sampleAppBar(const ZembraWorkspaceAppBarInputs &in)
{
    namespace ids = command_ids;
    auto *commands = new CommandRegistry;
    // Most commands depend on this alone. Saving also needs a text section whose version is not
    // locked, so the focus screen, which sets currentVersionLocked, shows it disabled although a
    // project is open.
    const bool open = in.projectOpen;
    const std::pair<const char *, bool> sample[] = {
        {ids::newProject, true},
        {ids::openProject, true},
        {ids::openDemoBooks, true},
        {ids::importManuscript, true},
        {ids::save, open && in.selectionIsTextNode && !in.currentVersionLocked},
        {ids::findReplace, open},
        {ids::showFullBookPreview, open},
        {ids::exportMarkdown, open},
        {ids::exportText, open},
        {ids::exportDocx, open},
        {ids::exportEpub, open},
        {ids::exportPdf, open},
        {ids::backupProject, open},
        {ids::showBackupManager, open},
        {ids::showTrash, open},
        {ids::showWritingGoals, open},
        {ids::showManuscriptCheck, open},
        {ids::appearanceSettings, true},
        {ids::languageSettings, true},
        {ids::whatsNew, true},
        {ids::toggleFocusMode, open},
        {ids::previousNode, false},
        {ids::nextNode, true},
    };
    // The id also serves as the second argument, and the handler is empty: a command can be
    // triggered without doing anything.
    for (const auto &[id, enabled] : sample)
        commands->add(QString::fromLatin1(id), QString::fromLatin1(id), [] {})->setEnabled(enabled);
    auto *bar = new ZembraWorkspaceAppBar(*commands, in);
    // The bar was given a reference to the registry, so the registry must live as long as the bar.
    // As a child it is deleted with it and not leaked.
    commands->setParent(bar);
    return bar;
}

// Every mood's bar, one screen each.
template<WritingMood mood>
QWidget *buildMoodBar(const ScreenContext &context)
{
    // The mood is a template argument because a registration takes a plain function pointer, which
    // has no room for a captured value. Each mood gets a function of its own.
    return sampleAppBar(sampleBar(context, mood));
}

QWidget *buildNoProjectBar(const ScreenContext &context)
{
    // Passing false leaves out the project title and disables the commands that need an open
    // project.
    return sampleAppBar(sampleBar(context, WritingMood::neutral, false));
}

QWidget *buildFocusBar(const ScreenContext &context)
{
    // Starts from the ordinary inputs and changes two of them. The lock has to be set before
    // sampleAppBar(), which works out the enabled state of the save command from it.
    ZembraWorkspaceAppBarInputs in = sampleBar(context, WritingMood::history);
    in.focusMode = true;
    in.currentVersionLocked = true;
    return sampleAppBar(in);
}

// A menu drawn open in a page's layout, which a popup menu is not: when its
// entries change (their words in another language) the layout learns its
// new size, as a popup resizes itself.
class MenuSizeInLayout : public QObject
{
public:
    // The menu is both the watched object and the parent, so the filter is deleted with it.
    // Callers can create one with new and keep no pointer.
    explicit MenuSizeInLayout(QMenu *menu) : QObject(menu) { menu->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter runs before the menu has handled the event. That is fine here, since
        // updateGeometry() only asks for a new layout, and the size is read later.
        if (event->type() == QEvent::ActionChanged)
            static_cast<QWidget *>(watched)->updateGeometry();
        // The event is passed on and not swallowed, so the menu still updates its own entries.
        return QObject::eventFilter(watched, event);
    }
};

// A menu drawn open beside the bar it belongs to.
QWidget *openMenuPage(ZembraWorkspaceAppBar *bar, QMenu *menu, int menuLeft)
{
    // Installed before the menu joins the layout, so a later change of its entries reaches the
    // layout from the start. menuLeft is the left margin in pixels that puts the menu under its
    // button.
    new MenuSizeInLayout(menu);
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("MenuPage"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    bar->setParent(page);
    column->addWidget(bar);
    // Qt::Widget takes away the popup window flag, so the menu becomes an ordinary child drawn
    // inside the page and not a window of its own.
    menu->setParent(page, Qt::Widget);
    // With this attribute set, a widget counts as shown but is not drawn on the screen, so it is
    // cleared before show().
    menu->setAttribute(Qt::WA_DontShowOnScreen, false);
    auto *row = new QHBoxLayout();
    row->setContentsMargins(menuLeft, 0, 0, 0);
    // The top alignment and the stretch after it keep the menu at its natural size; otherwise it
    // would be pulled out to fill the space below the bar.
    row->addWidget(menu, 0, Qt::AlignTop);
    row->addStretch(1);
    column->addLayout(row, 1);
    // Reparenting a widget hides it, and a menu stays hidden until asked for, so showing the page
    // alone would not bring it up.
    menu->show();
    return page;
}

// Uses the bar without a project, so the menu is seen with the commands that need one disabled.
QWidget *buildProjectMenu(const ScreenContext &context)
{
    auto *bar = sampleAppBar(sampleBar(context, WritingMood::neutral, false));
    return openMenuPage(bar, bar->projectMenu(), 760);
}

// Needs an open project, since the export commands are disabled without one.
QWidget *buildExportMenu(const ScreenContext &context)
{
    auto *bar = sampleAppBar(sampleBar(context, WritingMood::novel));
    return openMenuPage(bar, bar->exportMenu(), 700);
}

// The window's side of the menus for a recipe: a project open and a
// section selected, or nothing open.
class SampleMenuWindow : public MenuWindow
{
public:
    explicit SampleMenuWindow(bool projectOpen) : _projectOpen(projectOpen) {}
    // One flag answers both rules: an open project here always comes with a selected section.
    workspace_menus::MenuRules menuRules() const override { return {_projectOpen, _projectOpen}; }
    bool showsLoader() const override { return false; }
    bool closing() const override { return false; }
    // The task is taken and dropped, and host commands without a handler are ignored, so nothing
    // done in the menu reaches further.
    void runCommand(QCoro::Task<>) override {}
    void unhandledHostCommand(const QString &) override {}

private:
    bool _projectOpen;
};

// The App's menu bar as the host shows it, with one menu open: the window's
// menu controller publishes it over the platform-menu channel to the host's
// end, which fills the menu bar, as in the program. The host's own items are
// drawn with its English labels.
class MenuBarPage : public QWidget
{
public:
    // The controller receives references to the registry and the window, so both must be built
    // first. Members are built in the order they are declared below, not in the order of this
    // list.
    MenuBarPage(int index, bool projectOpen)
        : _window(projectOpen)
        , _controller(_commands, _window)
    {
        using A = WorkspaceMenuAction;
        // Walks the enum by number from 0 to whatsNew, so the values must have no gaps, and an
        // action declared after whatsNew would be left out.
        for (int action = 0; action <= int(A::whatsNew); ++action)
            workspace_menus::add(_commands, A(action), [] {});
        // What the window enables with a project open and a section selected.
        for (const A action : {A::save, A::exportMarkdown, A::exportText, A::exportDocx, A::exportEpub,
                               A::exportPdf, A::findReplace, A::toggleFocusMode})
            _commands.setEnabled(workspace_menus::commandId(action), projectOpen);

        setThemeBackground(this, ColorRole::surface);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        _bar = new QMenuBar(this);
        // On macOS a native menu bar moves to the top of the screen; it has to stay an ordinary
        // widget to be drawn in the page.
        _bar->setNativeMenuBar(false);
        column->addWidget(_bar);
        // The two ends are joined before either side is created on them, so that what the client
        // publishes below can reach the host.
        ChannelMessenger::link(_hostEnd, _appEnd);
        auto *host = new PlatformMenuHost(_bar, &_hostEnd, this);
        const std::pair<const char *, const char *> hostItems[] = {
            {"about", "About Zembra"},   {"quit", "Quit Zembra"}, {"fullScreen", "Enter Full Screen"},
            {"minimize", "Minimize"},    {"zoom", "Zoom"},        {"bringAllToFront", "Bring All to Front"}};
        // The host's own items are supplied before the menus are published, so they are there when
        // the host fills the bar. The page owns the actions.
        for (const auto &[role, label] : hostItems)
            host->setPlatformItem(QString::fromLatin1(role), new QAction(QString::fromLatin1(label), this));
        _client = new PlatformMenuClient(&_appEnd, this);
        _controller.connectPlatformMenus(_client);
        // Called last, once commands, host and client are all in place: this sends the menus to
        // the host.
        _controller.syncPlatformMenus();
        // The menus arrive at the host on later turns of the event loop.
        for (int turn = 0; turn < 10 && _bar->actions().size() <= index; ++turn)
            QApplication::processEvents();

        // The wait above gives up after ten turns, while at() requires the entry to exist. For
        // index 3 the host must have put at least four menus in the bar by now.
        _open = _bar->actions().at(index)->menu();
        // As in openMenuPage(), this turns the popup into a child widget and hides it, hence the
        // show() further down.
        _open->setParent(this, Qt::Widget);
        new MenuSizeInLayout(_open);
        _row = new QHBoxLayout();
        _row->addWidget(_open, 0, Qt::AlignTop);
        _row->addStretch(1);
        column->addLayout(_row, 1);
        // The title's action is kept as well as the menu, because the position is worked out from
        // where the title stands in the bar.
        _openItem = _bar->actions().at(index);
        placeOpenMenu();
        _open->show();
        // The open menu hangs below its title, wherever the titles' words
        // put it.
        _bar->installEventFilter(this);
    }

protected:
    // An event filter sees the event before the bar does, so the titles still have their old
    // places at this point. The queued call measures them afterwards, and it is dropped if the
    // page is deleted first.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _bar && (event->type() == QEvent::ActionChanged || event->type() == QEvent::Resize))
            QMetaObject::invokeMethod(this, [this]() { placeOpenMenu(); }, Qt::QueuedConnection);
        return QWidget::eventFilter(watched, event);
    }

private:
    // Moves the menu by changing the row's left margin. A title that starts at 60 gives a margin
    // of 64. If the title's action has been deleted, the last position stays.
    void placeOpenMenu()
    {
        if (_openItem)
            _row->setContentsMargins(_bar->actionGeometry(_openItem).left() + 4, 0, 0, 0);
    }

    // The order of these first three is needed: the controller refers to the other two, so it is
    // built after them and destroyed before them.
    CommandRegistry _commands;
    SampleMenuWindow _window;
    WorkspaceMenuController _controller;
    ChannelMessenger _hostEnd;
    ChannelMessenger _appEnd;
    PlatformMenuClient *_client = nullptr;
    QMenuBar *_bar = nullptr;
    QMenu *_open = nullptr;
    // A QPointer, because the host fills the bar and may replace its actions; it turns null when
    // the action is deleted, where a raw pointer would dangle.
    QPointer<QAction> _openItem;
    QHBoxLayout *_row = nullptr;
};

// The index counts the titles from the left, starting at 0 with the application menu; the builders
// below rely on the order in which the host places them.
QWidget *menuBarWithOpenMenu(int index, bool projectOpen)
{
    return new MenuBarPage(index, projectOpen);
}

QWidget *buildFileMenu(const ScreenContext &)
{
    return menuBarWithOpenMenu(1, true);
}

QWidget *buildEditMenu(const ScreenContext &)
{
    // The one menu shown with nothing open, so find and replace, among others, appears disabled.
    return menuBarWithOpenMenu(2, false);
}

QWidget *buildViewMenu(const ScreenContext &)
{
    return menuBarWithOpenMenu(3, true);
}

QWidget *buildApplicationMenu(const ScreenContext &)
{
    return menuBarWithOpenMenu(0, true);
}

// An empty checked value differs from false: it means the entry has no check state at all, while
// false is an unchecked choice. Entries that open something leave it out; the language choices set
// it.
SettingsChoiceEntry entry(const char *answer, const char *label, const char *icon, const char *subtitle = "",
                          bool enabled = true, std::optional<bool> checked = std::nullopt)
{
    return {QString::fromLatin1(answer), QString::fromUtf8(label), QString::fromLatin1(icon),
            QString::fromUtf8(subtitle), enabled, checked};
}

// The last entry is passed as disabled, with an empty subtitle given only to reach that argument.
QWidget *buildSettingsDialog(const ScreenContext &)
{
    return new SettingsChoiceDialog(QStringLiteral("Settings"),
                                    {entry("appearance", "Appearance", "palette"),
                                     entry("languages", "Languages", "translate"),
                                     entry("ai", "GPT settings", "auto_awesome", "", false)});
}

// Shows the state with no book open: the text language is disabled and its subtitle tells the user
// what to do first.
QWidget *buildLanguagesDialog(const ScreenContext &)
{
    return new SettingsChoiceDialog(QStringLiteral("Languages"),
                                    {entry("application", "Application language", "translate", "System default"),
                                     entry("text", "Text language", "spellcheck", "Open a book first", false)});
}

// The checked entry is fixed and does not follow the language the screen is drawn in, so the
// picture has the same choice marked either way. Exactly one entry is checked.
QWidget *buildApplicationLanguageDialog(const ScreenContext &)
{
    return new SettingsChoiceDialog(QStringLiteral("Application language"),
                                    {entry("system", "System default", "language", "", true, false),
                                     entry("english", "English", "language", "", true, false),
                                     entry("russian", "Russian", "language", "", true, true)});
}

QWidget *buildTextLanguageDialog(const ScreenContext &)
{
    return new SettingsChoiceDialog(QStringLiteral("Text language"),
                                    {entry("ru", "Russian", "spellcheck", "", true, false),
                                     entry("en", "English", "spellcheck", "", true, true)});
}

// Opens with a fixed mode and palette as the current choice, whatever theme the screen itself is
// drawn in.
QWidget *buildAppearanceDialog(const ScreenContext &)
{
    return new AppearanceSettingsDialog({AppThemeMode::dark, AppThemePalette::forest});
}

// The argument is the mood the picker starts from.
QWidget *buildMoodPicker(const ScreenContext &)
{
    return new WritingMoodPickerDialog(WritingMood::poetry);
}

// The settings and the fields are given different models, so it can be seen which of the two
// values is shown where.
QWidget *buildAiTaskFields(const ScreenContext &)
{
    auto *page = new QWidget;
    setThemeBackground(page, ColorRole::surfaceContainerHigh);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    AiTaskSettingsFieldsInputs inputs;
    inputs.settings.model = QStringLiteral("gpt-5.6-sol");
    inputs.model = QStringLiteral("gpt-5.6-terra");
    inputs.reasoningEffort = AiReasoningEffort::xhigh;
    column->addWidget(new AiTaskSettingsFields(inputs, page));
    // Keeps the fields at the top at their natural height if the page is taller than they are.
    column->addStretch(1);
    return page;
}

QWidget *buildWhatsNew(const ScreenContext &)
{
    // The callback is empty, so the page can be used without leading anywhere.
    return makeWhatsNewScreen([]() {});
}

constexpr int barWidth = 1100;
// Taken from the bar's own constant, so the bar-only screens keep fitting if its height changes.
constexpr int barHeight = ZembraWorkspaceAppBar::height;

// One registration per mood. A new mood is not picked up by itself: it needs a line here with its
// own name and its own instance of buildMoodBar.
const RegisterScreen moodBars[] = {
    RegisterScreen{{QStringLiteral("app_bar_neutral"), {barWidth, barHeight}, &buildMoodBar<WritingMood::neutral>}},
    RegisterScreen{{QStringLiteral("app_bar_novel"), {barWidth, barHeight}, &buildMoodBar<WritingMood::novel>}},
    RegisterScreen{{QStringLiteral("app_bar_romance"), {barWidth, barHeight}, &buildMoodBar<WritingMood::romance>}},
    RegisterScreen{
        {QStringLiteral("app_bar_detective"), {barWidth, barHeight}, &buildMoodBar<WritingMood::detective>}},
    RegisterScreen{{QStringLiteral("app_bar_horror"), {barWidth, barHeight}, &buildMoodBar<WritingMood::horror>}},
    RegisterScreen{{QStringLiteral("app_bar_fantasy"), {barWidth, barHeight}, &buildMoodBar<WritingMood::fantasy>}},
    RegisterScreen{{QStringLiteral("app_bar_articles"), {barWidth, barHeight}, &buildMoodBar<WritingMood::articles>}},
    RegisterScreen{{QStringLiteral("app_bar_research"), {barWidth, barHeight}, &buildMoodBar<WritingMood::research>}},
    RegisterScreen{
        {QStringLiteral("app_bar_technology"), {barWidth, barHeight}, &buildMoodBar<WritingMood::technology>}},
    RegisterScreen{{QStringLiteral("app_bar_history"), {barWidth, barHeight}, &buildMoodBar<WritingMood::history>}},
    RegisterScreen{{QStringLiteral("app_bar_poetry"), {barWidth, barHeight}, &buildMoodBar<WritingMood::poetry>}},
};
const RegisterScreen noProjectBar{{QStringLiteral("app_bar_no_project"), {barWidth, barHeight}, &buildNoProjectBar}};
const RegisterScreen focusBar{{QStringLiteral("app_bar_focus"), {barWidth, barHeight}, &buildFocusBar}};
// The menu pages are higher than the bar by the room the open menu needs; a menu that gains
// entries may need a larger value here.
const RegisterScreen projectMenu{{QStringLiteral("app_bar_project_menu"), {barWidth, 520}, &buildProjectMenu}};
const RegisterScreen exportMenu{{QStringLiteral("app_bar_export_menu"), {barWidth, 260}, &buildExportMenu}};
// These four names match the menu indexes 0 to 3 used by the builders above.
const RegisterScreen applicationMenu{{QStringLiteral("menu_bar_application"), {640, 200}, &buildApplicationMenu}};
const RegisterScreen fileMenu{{QStringLiteral("menu_bar_file"), {640, 300}, &buildFileMenu}};
const RegisterScreen editMenu{{QStringLiteral("menu_bar_edit"), {640, 320}, &buildEditMenu}};
const RegisterScreen viewMenu{{QStringLiteral("menu_bar_view"), {640, 180}, &buildViewMenu}};
const RegisterScreen settingsDialog{{QStringLiteral("settings_dialog"), {360, 0}, &buildSettingsDialog}};
const RegisterScreen languagesDialog{{QStringLiteral("languages_dialog"), {360, 0}, &buildLanguagesDialog}};
const RegisterScreen applicationLanguageDialog{
    {QStringLiteral("application_language_dialog"), {360, 0}, &buildApplicationLanguageDialog}};
const RegisterScreen textLanguageDialog{{QStringLiteral("text_language_dialog"), {360, 0}, &buildTextLanguageDialog}};
const RegisterScreen appearanceDialog{{QStringLiteral("appearance_dialog"), {576, 0}, &buildAppearanceDialog}};
const RegisterScreen moodPicker{{QStringLiteral("writing_mood_picker"), {776, 540}, &buildMoodPicker}};
const RegisterScreen whatsNew{{QStringLiteral("whats_new_page"), {1100, 720}, &buildWhatsNew}};
const RegisterScreen aiTaskFields{{QStringLiteral("ai_task_settings_fields"), {640, 0}, &buildAiTaskFields}};

} // namespace

} // namespace zembra::screens
