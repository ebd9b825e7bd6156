// The editor mode's commands as the pane's buttons show them: the owners
// (the mode and the section's controller) keep each action shown, enabled
// and checked for the project, the selection, its versions, its lock and
// the pin, and the buttons follow the actions without a redraw of the pane.
#include "controller_fixture.h"

#include "data/store/project_database.h"
#include "features/editor/editor_display_preferences.h"
#include "features/editor/editor_mode_controller.h"
#include "features/editor/editor_navigation_toolbar.h"
#include "features/editor/editor_pane.h"
#include "features/editor/editor_section_controller.h"
#include "features/editor/formatting_toolbar.h"
#include "l10n/icon_button.h"
#include "session/command_registry.h"
#include "session/workspace_command_ids.h"
#include "session/workspace_save_handle.h"
#include "session/workspace_window_context.h"

#include <QAction>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <set>

using namespace zembra;
using namespace zembra::test;

namespace {

// Stands in for the window around the section controller: saving finishes at once and leaving is
// always agreed to, so no dialog or real save holds up a test.
class FakeSectionWindow : public EditorSectionWindow, public RecordedMessages
{
public:
    QCoro::Task<> saveSection(bool) override { co_return; }
    QCoro::Task<bool> confirmLeaveUnsaved() override { co_return true; }
    // Answers that no backup was made; the tests here delete no version.
    QCoro::Task<bool> backupBeforeVersionDelete(std::function<QCoro::Task<bool>()>) override { co_return false; }
    void showComments() override {}
    double textScale() const override { return 1.0; }
    // The base has to be named, since a plain call would run this override again without end.
    void showMessage(const UiText &text) override { RecordedMessages::showMessage(text); }
    void runCommand(QCoro::Task<> task) override { runDetached(std::move(task), {}); }
};

// The window around the mode: the pin is the test's, the collections take
// what the real window takes (a section, not a folder).
class FakeModeWindow : public EditorModeWindow
{
public:
    // Focus mode and the inspector stay off and their setters do nothing, so the buttons' states
    // come from the session and the pin alone.
    bool focusMode() const override { return false; }
    bool inspectorVisible() const override { return false; }
    void setInspectorVisible(bool) override {}
    EditorInspectorTab inspectorTab() const override { return EditorInspectorTab::versions; }
    void setInspectorTab(EditorInspectorTab) override {}
    void toggleComments() override {}
    std::optional<qint64> pinnedNodeId() const override { return pinned; }
    WorkspaceSaveHandle &pinnedPaneKey() override { return key; }
    // The function returns a reference and there is no object to give, so it records the failure
    // and then stops the program instead of returning.
    CompanionCommands &companions() override
    {
        ADD_FAILURE() << "the companions are not part of these tests";
        std::abort();
    }
    // Having no node counts as not addable, the same as a folder, which is why the button is
    // hidden both without a project and on a folder.
    bool canAddToCollection(const std::optional<BookNode> &node) const override
    {
        return node && node->nodeType != BookNodeType::folder;
    }
    void addToCollection(QWidget *) override {}
    void checkSection(qint64) override {}
    void run(QCoro::Task<> task) override { runDetached(std::move(task), {}); }

    // Set directly by a test. Nothing announces the change, so the test must call refreshPanes()
    // for the mode to read it again.
    std::optional<qint64> pinned;
    WorkspaceSaveHandle key;
};

// Joins the real section controller, display preferences and mode controller to fake windows, over
// the session and editor of the base fixture.
class EditorModeCommandsTest : public ControllerTest
{
protected:
    EditorModeCommandsTest()
        : section({session(), editor(), services.versionCommands(), services.commentCommands()}, {}, sectionWindow)
        , display(services.library(), sectionWindow)
        , mode({session(), editor(), section, display, context, commands}, window)
    {
        // The pane has to exist before button() can search its toolbars, so every test starts with
        // the widget made and drawn once, still without a project.
        mode.createWidget(&host);
        mode.refreshPanes();
    }

    // A book of a chapter with two versions, a folder, a note and a chapter
    // whose only version is locked.
    void openSampleBook()
    {
        // The book is filled through a database handle of its own, which is closed before the
        // fixture opens the same book by name.
        auto db = files.create(QStringLiteral("Sample"), clock);
        const qint64 two = addNode(*db, QStringLiteral("Two versions"), BookNodeType::chapter, std::nullopt,
                                   QStringLiteral("First"));
        // The second version is what makes comparing possible; the note and the locked chapter
        // have one version each, so their rows expect that button disabled.
        db->createVersion(QStringLiteral("Second"), QStringLiteral("Draft 2"), two);
        addNode(*db, QStringLiteral("Part"), BookNodeType::folder);
        addNode(*db, QStringLiteral("Note"), BookNodeType::note, std::nullopt, QStringLiteral("A note"));
        const qint64 locked = addNode(*db, QStringLiteral("Locked"), BookNodeType::chapter, std::nullopt,
                                      QStringLiteral("Fixed"));
        db->setVersionLocked(true, db->getCurrentVersion(locked)->id);
        db->close();
        openBook(QStringLiteral("Sample"));
    }

    // Looks in the navigation toolbar first and then in the formatting toolbar, so callers need
    // not know which bar holds a button. Callers going through a list of names should check the
    // result for null.
    IconButton *button(const QString &name) const
    {
        if (IconButton *found = mode.pane()->navigationToolbar()->button(name))
            return found;
        return mode.pane()->formattingToolbar()->button(name);
    }

    // Members are built in this order and destroyed in reverse. The windows, the context and the
    // registry therefore come before the section, display and mode that are given them, and the
    // host outlives the mode.
    FakeSectionWindow sectionWindow;
    RecordingWindowContext context;
    FakeModeWindow window;
    CommandRegistry commands;
    EditorSectionController section;
    EditorDisplayPreferences display;
    QWidget host;
    EditorModeController mode;
};

// The buttons the editor mode's and the section's commands are bound to.
const char *const boundButtons[] = {
    "EditorFocusMode",   "EditorCompareVersions", "EditorCheckSection",  "EditorNewVersion",
    "EditorToggleLock",  "EditorTogglePin",       "EditorShowInIdeaMap", "EditorEditWithChildren",
    "EditorAddToCollection", "EditorDetailsPanel", "InsertImage",        "CopySectionAsText",
    "CommentOnSelection", "ToggleComments",
};

} // namespace

// The rows run in order on one fixture, and each change starts from the state the row before it
// left. "Unlocked again", for instance, unlocks the version that "locked version" selected, so
// rows cannot be moved or dropped freely.
TEST_F(EditorModeCommandsTest, EachButtonFollowsItsCommandAsTheSelectionChanges)
{
    using Names = std::set<QString>;
    const auto names = [](std::initializer_list<const char *> list) {
        Names made;
        for (const char *name : list)
            made.insert(QString::fromLatin1(name));
        return made;
    };
    // These commands make sense only for a section, so without a project their buttons disappear
    // instead of merely going grey.
    const Names sectionOnly = names({"EditorCheckSection", "EditorShowInIdeaMap", "EditorEditWithChildren",
                                     "EditorAddToCollection"});
    // A row names only the exceptions: a button in neither set must be shown and enabled. The
    // chapter with two versions has both sets empty, so there every button is usable.
    const struct {
        const char *name;
        std::function<void()> change;
        Names hidden;
        Names disabled;
        const char *lockText;
    } cases[] = {
        {"no project", [] {}, sectionOnly,
         names({"EditorFocusMode", "EditorCompareVersions", "EditorCheckSection", "EditorNewVersion",
                "EditorToggleLock", "EditorTogglePin", "EditorShowInIdeaMap", "EditorAddToCollection",
                "EditorDetailsPanel", "InsertImage", "CopySectionAsText", "CommentOnSelection", "ToggleComments"}),
         "Lock current version"},
        {"chapter with two versions", [this] { openSampleBook(); }, {}, {}, "Lock current version"},
        // The idea map shows a folder, but nothing acts on it there.
        {"folder selected", [this] { select(nodeId(QStringLiteral("Part"))); },
         names({"EditorCheckSection", "EditorEditWithChildren", "EditorAddToCollection"}),
         names({"EditorFocusMode", "EditorCompareVersions", "EditorNewVersion", "EditorToggleLock",
                "EditorTogglePin", "EditorShowInIdeaMap", "EditorDetailsPanel", "InsertImage",
                "CopySectionAsText", "CommentOnSelection", "ToggleComments"}),
         "Lock current version"},
        {"note selected", [this] { select(nodeId(QStringLiteral("Note"))); },
         names({"EditorCheckSection", "EditorEditWithChildren"}), names({"EditorCompareVersions"}),
         "Lock current version"},
        // A locked version is copied, commented and unlocked, never changed.
        {"locked version", [this] { select(nodeId(QStringLiteral("Locked"))); }, {},
         names({"EditorCompareVersions", "InsertImage"}), "Unlock current version"},
        {"unlocked again", [this] { session().setVersionLocked(false, *session().currentVersionId()); }, {},
         names({"EditorCompareVersions"}), "Lock current version"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Read before the change, so that a redraw caused by the change itself would show as a
        // difference.
        const int redraws = mode.paneRedraws();
        c.change();
        // The buttons follow the actions at once; the pane draws later.
        EXPECT_EQ(mode.paneRedraws(), redraws);
        for (const char *name : boundButtons) {
            const QString objectName = QString::fromLatin1(name);
            IconButton *shown = button(objectName);
            ASSERT_NE(shown, nullptr) << name;
            // isHidden() asks for the button's own flag. isVisible() would be false for all of
            // them, because the host window is never shown.
            EXPECT_EQ(shown->isHidden(), c.hidden.contains(objectName)) << name;
            // A hidden action reads as disabled; only a shown button counts.
            if (!shown->isHidden()) {
                // On a folder, for example, EditorShowInIdeaMap is shown and must be disabled,
                // while EditorCheckSection is hidden and skipped here.
                EXPECT_EQ(shown->isEnabled(), !c.disabled.contains(objectName)) << name;
            }
        }
        // The lock button's wording is checked in every row, as it must go back to "Lock" once the
        // version is unlocked or another section is selected.
        EXPECT_EQ(button(QStringLiteral("EditorToggleLock"))->englishTooltip(), QString::fromLatin1(c.lockText));
    }
}

TEST_F(EditorModeCommandsTest, ThePinShowsSelectedForThePinnedSectionAndAClickTriggersOnce)
{
    // The chapter selected on opening has two versions and no lock, which leaves every bound
    // button enabled for the clicks below.
    openSampleBook();
    IconButton *pin = button(QStringLiteral("EditorTogglePin"));
    EXPECT_FALSE(pin->isSelected());
    // Pinning the selected section itself is what turns the button into its "unpin" form.
    window.pinned = session().selectedNodeId();
    mode.refreshPanes();
    EXPECT_TRUE(pin->isSelected());
    EXPECT_EQ(pin->englishTooltip(), QStringLiteral("Unpin current section"));
    EXPECT_TRUE(commands.find(QString::fromLatin1(editor_pane_commands::togglePinned))->isChecked());

    // Each bound button triggers its own command, once.
    const std::pair<const char *, const char *> presses[] = {
        {"EditorFocusMode", editor_pane_commands::enterFocusMode},
        {"EditorCompareVersions", command_ids::compareVersions},
        {"EditorCheckSection", command_ids::checkSection},
        {"EditorNewVersion", command_ids::createVersion},
        {"EditorToggleLock", command_ids::toggleVersionLock},
        {"EditorTogglePin", editor_pane_commands::togglePinned},
        {"EditorShowInIdeaMap", editor_pane_commands::showOnIdeaMap},
        {"EditorEditWithChildren", editor_pane_commands::openContinuousEditor},
        {"EditorAddToCollection", editor_pane_commands::addToCollection},
        {"EditorDetailsPanel", editor_pane_commands::toggleInspector},
        {"InsertImage", command_ids::insertProjectImage},
        {"CopySectionAsText", command_ids::copySectionAsText},
        {"CommentOnSelection", command_ids::addVersionComment},
        {"ToggleComments", editor_pane_commands::toggleComments},
    };
    QStringList ran;
    // All handlers are set before the first click. A button bound to the wrong command then adds
    // that command's id to the list, and none of the commands does its real work.
    for (const auto &[name, id] : presses) {
        const QString command = QString::fromLatin1(id);
        commands.setHandler(command, [&ran, command] { ran << command; });
    }
    for (const auto &[name, id] : presses) {
        SCOPED_TRACE(name);
        ran.clear();
        QTest::mouseClick(button(QString::fromLatin1(name)), Qt::LeftButton);
        // Comparing with a list of one id catches a wrong command, a missing run and a double run
        // alike.
        EXPECT_EQ(ran, QStringList{QString::fromLatin1(id)});
    }
}
