// The editor mode driven through the window's widgets on a real project
// file: typing and autosave, versions, the comparison, locking, anchored
// comments and formatting, each step checked against what the file holds.
#include "workspace_window_fixture.h"

#include "editor/scripted_editor_prompts.h"

#include "data/store/project_database.h"
#include "features/editor/companion_commands.h"
#include "features/editor/editor_details_panel.h"
#include "features/editor/editor_mode_controller.h"
#include "features/editor/editor_navigation_toolbar.h"
#include "features/editor/editor_pane.h"
#include "features/editor/editor_section_controller.h"
#include "features/editor/editor_text_model.h"
#include "features/editor/formatting_toolbar.h"
#include "features/editor/pinned_chapter_pane.h"
#include "features/editor/visual/manuscript_visual_editor.h"
#include "session/project_session_controller.h"
#include "features/workspace/library_pane.h"
#include "features/workspace/zembra_home.h"
#include "features/structure/structure_controller.h"
#include "features/workspace/workspace_menu_controller.h"
#include "features/workspace/zembra_workspace_app_bar.h"
#include "l10n/icon_button.h"
#include "platform/channel_messenger.h"
#include "platform/method_channel.h"
#include "platform/platform_menu.h"
#include "support/fake_platform.h"
#include "features/editor/editor_controller.h"
#include "features/editor/editor_text_model.h"
#include "features/workspace/workspace_navigation_controller.h"
#include "features/workspace/workspace_services.h"
#include "session/project_session_controller.h"
#include "session/workspace_navigation_commands.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextEdit>
#include <QTest>
#include <QToolButton>

#include <array>
#include <functional>

using namespace zembra;
using namespace zembra::test;

namespace {

// Drives a real window over a project file on disk and checks both what the widgets show and what
// the file holds. A test makes a book, opens it with startHome, then types, clicks or calls
// controllers, and fires the autosave by hand so that a save happens at a known moment. Scripted
// prompts answer the questions the window asks and must be filled in before the action that asks.
// Clicks and tasks can finish later, so checks come after settle or waitUntil. Files are read back
// through a separate handle, not from the window's session.
class EditorModeTest : public WorkspaceWindowTest
{
protected:
    // The prompts and the clipboard are passed as pointers to fixture members, which outlive the
    // window because a test keeps it in a local variable. A test that wants a menu host must set
    // platformMenus before this call, since the pointer is copied into the inputs here.
    std::unique_ptr<ZembraHome> startHome(const QString &path)
    {
        ZembraHomeInputs inputs;
        inputs.initialProjectPath = path;
        inputs.updateService = &updates;
        inputs.platformMenus = platformMenus;
        ZembraHomeEnvironment env = environment();
        env.editorPrompts = &editorPrompts;
        env.clipboard = &clipboard;
        return showWindow(std::move(inputs), std::move(env), QSize(1500, 900));
    }


    // A disabled widget ignores a mouse click, so the enabled check turns a click without effect
    // into a named failure. The ASSERT macros leave this helper and not the calling test, which
    // goes on to its own checks. Events are settled before returning, but work that ends later
    // still needs a waitUntil in the caller.
    static void click(QWidget *widget)
    {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isEnabled()) << widget->objectName().toStdString();
        QTest::mouseClick(widget, Qt::LeftButton);
        settle();
    }

    // Buttons are found by name on the toolbar of the editor pane. The result goes to click(),
    // which checks it for null before using it.
    static IconButton *navigationButton(ZembraHome &home, const char *name)
    {
        return home.editorPane()->navigationToolbar()->button(QString::fromLatin1(name));
    }

    static IconButton *formattingButton(ZembraHome &home, const char *name)
    {
        return home.editorPane()->formattingToolbar()->button(QString::fromLatin1(name));
    }

    // Selects [start, end) of the body field as the author would.
    static void selectInBody(ZembraHome &home, int start, int end)
    {
        // The first setPosition places the anchor and the second, with KeepAnchor, moves just the
        // caret. A start greater than the end therefore makes a backwards selection: (16, 12)
        // covers characters 12 to 15 with the caret at 12. Offsets count the shown plain text, not
        // the stored markup.
        QTextEdit *body = home.editorPane()->bodyField();
        QTextCursor cursor = body->textCursor();
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        body->setTextCursor(cursor);
        settle();
    }

    // Lets the autosave timer fire and waits for the save to land.
    void autosaveNow(ZembraHome &home)
    {
        // The timer is a hand-driven one, so no test waits for real time to pass. The helper fails
        // if fire() returns false, so call it when a change is waiting to be saved. Waiting for
        // isSaved() before returning lets the caller read the file straight away.
        ASSERT_NE(autosave, nullptr);
        ASSERT_TRUE(autosave->fire());
        ASSERT_TRUE(waitUntil([&] { return home.state().services().editorController().isSaved(); }));
        settle();
    }

    // Opens the project file by name a second time, beside whatever the window holds. Checks
    // through it see what was really written, and a test can also use it to fill a book before the
    // window opens.
    std::shared_ptr<ProjectDatabase> reopen(const QString &name) { return files.open(name, clock); }

    // Works in both directions: a test puts answers in (texts, comparison, image) and reads back
    // what was asked (lastQuote, comparedVersions, asked).
    ScriptedEditorPrompts editorPrompts;
    FakeRichClipboard clipboard;
    // The host's menu bar the window publishes to, if any.
    PlatformMenuClient *platformMenus = nullptr;
};

} // namespace

TEST_F(EditorModeTest, TheEditorModeRunsFromTypingToVersionsCommentsAndFormattingOnTheProjectFile)
{
    const QString path = makeBook(QStringLiteral("Flow"));
    auto home = startHome(path);
    WorkspaceWindowState &state = home->state();
    EditorPane *pane = home->editorPane();
    QTextEdit *body = pane->bodyField();

    // Select a chapter.
    const qint64 two = nodeId(*home, QStringLiteral("Two"));
    // Selecting loads the section into the same body field, so the pane and body pointers taken
    // above stay in use after the switch.
    awaitTask(state.controllers().navigation().selectNode(two));
    settle();
    ASSERT_EQ(body->toPlainText(), QStringLiteral("Text of Two"));

    // Type and let the autosave write it.
    body->setFocus();
    body->moveCursor(QTextCursor::End);
    QTest::keyClicks(body, QStringLiteral(" more"));
    // Keys reach the text model at once, while the file changes with the save. The unsaved state
    // is checked first so that the stored text below can be credited to the autosave.
    EXPECT_EQ(state.services().editorController().contentController().text(), QStringLiteral("Text of Two more"));
    EXPECT_FALSE(state.services().editorController().isSaved());
    autosaveNow(*home);
    EXPECT_EQ(storedContent(QStringLiteral("Flow"), QStringLiteral("Two")), QStringLiteral("Text of Two more"));

    // A new version from the toolbar holds what the editor shows.
    click(navigationButton(*home, "EditorNewVersion"));
    // The click starts the work without waiting for its end, so the session's version list is
    // polled until the second version appears. The file is opened after that.
    ASSERT_TRUE(waitUntil([&] { return state.services().projectSession().versions().size() == 2; }));
    EXPECT_TRUE(messages.contains(QStringLiteral("New version created")));
    {
        auto db = reopen(QStringLiteral("Flow"));
        ASSERT_EQ(db->listVersions(two).size(), 2u);
        EXPECT_EQ(db->getCurrentVersion(two)->content, QStringLiteral("Text of Two more"));
    }
    // Typing into the new version makes the two differ: the older one keeps "Text of Two more" and
    // the newer one gains " again". Without this the switch back below could not be seen in the
    // text.
    body->moveCursor(QTextCursor::End);
    QTest::keyClicks(body, QStringLiteral(" again"));
    autosaveNow(*home);
    EXPECT_EQ(storedContent(QStringLiteral("Flow"), QStringLiteral("Two")), QStringLiteral("Text of Two more again"));
    const qint64 newer = *state.services().projectSession().currentVersionId();

    // Compare the two versions and make the older one current.
    editorPrompts.comparison = [newer](const std::vector<NodeVersion> &versions) {
        // Picks the first version whose id is not the newer one. With two versions that is the
        // older, and makeCurrent asks the window to switch to it.
        for (const NodeVersion &version : versions) {
            if (version.id != newer)
                return std::optional<VersionComparisonAction>(
                    VersionComparisonAction{VersionComparisonActionType::makeCurrent, version});
        }
        return std::optional<VersionComparisonAction>();
    };
    click(navigationButton(*home, "EditorCompareVersions"));
    ASSERT_TRUE(waitUntil([&] { return state.services().projectSession().currentVersionId() != newer; }));
    // The current version handed to the prompt is the one from before the switch, so it is still
    // the newer id although the session has already moved on.
    EXPECT_EQ(editorPrompts.comparedCurrent, newer);
    EXPECT_EQ(editorPrompts.comparedVersions.size(), 2u);
    EXPECT_EQ(storedContent(QStringLiteral("Flow"), QStringLiteral("Two")), QStringLiteral("Text of Two more"));
    settle();
    EXPECT_EQ(body->toPlainText(), QStringLiteral("Text of Two more"));

    // Lock it: the file records the lock and typing is reverted.
    click(navigationButton(*home, "EditorToggleLock"));
    ASSERT_TRUE(waitUntil([&] { return state.services().projectSession().currentVersionLocked(); }));
    EXPECT_TRUE(reopen(QStringLiteral("Flow"))->getCurrentVersion(two)->locked);
    EXPECT_TRUE(body->isReadOnly());
    // Two ways in are tried against the lock. The keys meet a read-only field, while setText goes
    // past the field straight to the model. The second needs the controller to put the locked text
    // back, and to leave neither an unsaved state nor a running autosave timer behind.
    QTest::keyClicks(body, QStringLiteral("xyz"));
    state.services().editorController().contentController().setText(QStringLiteral("changed behind the field"));
    settle();
    EXPECT_EQ(state.services().editorController().contentController().text(), QStringLiteral("Text of Two more"));
    EXPECT_TRUE(state.services().editorController().isSaved());
    EXPECT_FALSE(autosave->isActive());
    EXPECT_FALSE(formattingButton(*home, "FormatBold")->isEnabled());
    // The lock is taken off again because the comment, typing and formatting steps below work on
    // this same version.
    click(navigationButton(*home, "EditorToggleLock"));
    ASSERT_TRUE(waitUntil([&] { return !state.services().projectSession().currentVersionLocked(); }));
    EXPECT_FALSE(reopen(QStringLiteral("Flow"))->getCurrentVersion(two)->locked);

    // Comment on a selection ("more", selected backwards).
    editorPrompts.texts.push_back(QStringLiteral("  Say more here  "));
    selectInBody(*home, 16, 12);
    click(formattingButton(*home, "CommentOnSelection"));
    ASSERT_TRUE(waitUntil([&] { return state.services().projectSession().comments().size() == 1; }));
    EXPECT_EQ(editorPrompts.lastQuote, QStringLiteral("more"));
    EXPECT_TRUE(state.panes().inspectorVisible());
    EXPECT_EQ(state.panes().inspectorTab(), EditorInspectorTab::comments);
    {
        auto db = reopen(QStringLiteral("Flow"));
        const auto comments = db->listVersionComments(db->getCurrentVersion(two)->id);
        ASSERT_EQ(comments.size(), 1u);
        EXPECT_EQ(comments[0].body, QStringLiteral("Say more here"));
        EXPECT_EQ(comments[0].anchorText, QStringLiteral("more"));
        // The selection was made from 16 back to 12, yet the anchor is stored in ascending order.
        // In "Text of Two more" the word "more" starts at 12 and ends before 16.
        EXPECT_EQ(comments[0].anchorStart, 12);
        EXPECT_EQ(comments[0].anchorEnd, 16);
    }

    // An edit before the quoted words moves the anchor with them.
    body->moveCursor(QTextCursor::Start);
    // "Intro. " has 7 characters, so the anchor has to move from 12 to 19 and from 16 to 23. The
    // quoted word itself is untouched.
    QTest::keyClicks(body, QStringLiteral("Intro. "));
    autosaveNow(*home);
    {
        auto db = reopen(QStringLiteral("Flow"));
        const auto comments = db->listVersionComments(db->getCurrentVersion(two)->id);
        ASSERT_EQ(comments.size(), 1u);
        EXPECT_EQ(comments[0].anchorStart, 19);
        EXPECT_EQ(comments[0].anchorEnd, 23);
    }
    settle();
    auto *anchor = home->inspector()->findChild<QToolButton *>(QStringLiteral("CommentAnchor"));
    click(anchor);
    // Clicking the quote has to select it in both places: the visible field by its text, the model
    // by its offset. The offset 19 is valid for both here because the section holds no markup yet.
    EXPECT_EQ(body->textCursor().selectedText(), QStringLiteral("more"));
    EXPECT_EQ(state.services().editorController().contentController().selection().start(), 19);

    // A formatting action from the bar, then the same action on the stored
    // text without the visual editor.
    selectInBody(*home, 0, 5);
    click(formattingButton(*home, "FormatBold"));
    // The model holds the text with its markup, so the bold marks appear here although the field
    // selection (0, 5) covered just the word "Intro".
    EXPECT_EQ(state.services().editorController().contentController().text(), QStringLiteral("**Intro**. Text of Two more"));
    autosaveNow(*home);
    EXPECT_EQ(storedContent(QStringLiteral("Flow"), QStringLiteral("Two")),
              QStringLiteral("**Intro**. Text of Two more"));
    // Off screen (another workspace mode) the visual editor is out of reach
    // and the same action works on the stored text.
    ASSERT_TRUE(state.controllers().editorSection().visualEditor().isAttached());
    awaitTask(state.switchMode(enumName(WorkspaceMode::notes)));
    settle();
    ASSERT_FALSE(state.controllers().editorSection().visualEditor().isAttached());
    // The offset is searched in the stored text because the four asterisks around "Intro" moved
    // the word from 19 to 23. The selection then runs from 27 back to 23, and the marks must still
    // go around the word in the right order.
    const int more = int(state.services().editorController().contentController().text().indexOf(QStringLiteral("more")));
    state.services().editorController().contentController().setSelection({more + 4, more}); // made backwards
    state.controllers().editorSection().applyTextFormat(TextFormatAction::bold);
    EXPECT_EQ(state.services().editorController().contentController().text(), QStringLiteral("**Intro**. Text of Two **more**"));
    autosaveNow(*home);
    EXPECT_EQ(storedContent(QStringLiteral("Flow"), QStringLiteral("Two")),
              QStringLiteral("**Intro**. Text of Two **more**"));
}

// A word the section holds in a bold word, a list item, a table cell and a
// callout, after a link: a comment on the list item's word, made while the
// section holds unsaved typing, is stored on the list item and stays there
// through the saves that follow, long insertions before it included.
TEST_F(EditorModeTest, ACommentOnAWordTheSectionRepeatsStaysOnTheSelectedOccurrence)
{
    const QString word = QStringLiteral("Тверь");
    // The word stands in four places, first in bold, then in the list, the table and the callout.
    // Bold marks and the link's address take up room in the stored text but not in the shown text,
    // so an offset from the field cannot serve as a stored offset, and a plain search for the word
    // would stop at the bold one.
    const QString section = QStringLiteral(
        "Мы выехали в **Тверь** рано утром, по "
        "[карте](https://maps.example.com/route?from=moscow&to=tver&via=klin&stops=3&mode=car).\n\n"
        "- Тверь\n- Торжок\n- Старица\n\n"
        "| Город | Дни | Заметки |\n| --- | --- | --- |\n| Тверь | 2 | набережная |\n| Торжок | 1 | монастырь |\n\n"
        "> [!IMPORTANT]\n> Тверь — первая остановка.");
    const QString path = makeBook(QStringLiteral("Trip"), {QStringLiteral("Trip")});
    {
        // The section is written before the window starts, so the window loads it like any saved
        // text. The block drops this handle before startHome opens the file.
        auto db = reopen(QStringLiteral("Trip"));
        const qint64 trip = db->listNodes().front().id;
        db->updateVersionContent(section, db->getCurrentVersion(trip)->id);
    }
    auto home = startHome(path);
    WorkspaceWindowState &state = home->state();
    QTextEdit *body = home->editorPane()->bodyField();
    ASSERT_TRUE(body->toPlainText().contains(QStringLiteral("Старица")));
    const auto storedComments = [&] {
        auto db = reopen(QStringLiteral("Trip"));
        return db->listVersionComments(db->getCurrentVersion(db->listNodes().front().id)->id);
    };
    // The dash tells the list item from the other three places, and adding 2 steps over "- " to
    // the word itself. The text is read again from the file on each call, so the expected offset
    // follows later insertions.
    const auto listItemOffset = [&] {
        return storedContent(QStringLiteral("Trip"), QStringLiteral("Trip")).indexOf(QStringLiteral("- ") + word) + 2;
    };

    // Unsaved typing first, then the list item's word.
    body->setFocus();
    body->moveCursor(QTextCursor::Start);
    QTest::keyClicks(body, QStringLiteral("Day one. "));
    ASSERT_FALSE(state.services().editorController().isSaved());
    const QString shown = body->toPlainText();
    // Starting one character after the first hit finds the second one. In the shown text the bold
    // word comes first and the list item next, so this is the list item's position in the field.
    const int item = int(shown.indexOf(word, shown.indexOf(word) + 1));
    selectInBody(*home, item, item + int(word.size()));
    editorPrompts.texts.push_back(QStringLiteral("Проверить дату."));
    click(formattingButton(*home, "CommentOnSelection"));
    ASSERT_TRUE(waitUntil([&] { return state.services().projectSession().comments().size() == 1; }));
    EXPECT_EQ(editorPrompts.lastQuote, word);
    auto comments = storedComments();
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_EQ(comments[0].anchorText, word);
    // Both sides come from the file, so the anchor is judged against the text stored beside it.
    // The typed "Day one. " is 9 characters long, and an anchor out of step with the saved text
    // would miss by that much.
    EXPECT_EQ(comments[0].anchorStart, listItemOffset());

    // A long paragraph written between the first paragraph and the list, and
    // more words after the list: the comment stays on the list item.
    QTextCursor cursor(body->document()->findBlockByNumber(0));
    cursor.movePosition(QTextCursor::EndOfBlock);
    body->setTextCursor(cursor);
    QTest::keyClick(body, Qt::Key_Return);
    // This adds 40 + 5 + 300 = 345 characters after the paragraph break. None of them forms the
    // searched word, so counting its occurrences still leads to the list item.
    QTest::keyClicks(body, QString(40, QLatin1Char('x')) + QStringLiteral(" and ") + QString(300, QLatin1Char('y')));
    autosaveNow(*home);
    comments = storedComments();
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_EQ(comments[0].anchorStart, listItemOffset());
    // The session's copy of the comment is checked as well as the file's, because a save has to
    // move both to the same place.
    EXPECT_EQ(state.services().projectSession().comments().front().anchorStart, listItemOffset());
    // The highlight stands on the list item too.
    const auto highlights = body->extraSelections();
    ASSERT_EQ(highlights.size(), 1);
    // Highlights are placed in the field, so the expected position is counted again in the text
    // now shown and not taken from the stored offset.
    const QString now = body->toPlainText();
    EXPECT_EQ(highlights[0].cursor.selectionStart(), now.indexOf(word, now.indexOf(word) + 1));
}

TEST_F(EditorModeTest, TheInspectorHiddenAtStartListsTheSectionsVersionsOnceItShows)
{
    // The hidden inspector is not drawn at start; shown, it lists what the
    // selected section holds, and follows it while shown.
    const QString path = makeBook(QStringLiteral("Inspect"));
    auto home = startHome(path);
    WorkspaceWindowState &state = home->state();
    ASSERT_FALSE(state.panes().inspectorVisible());
    // The version is made while the inspector is hidden. The section then has two, and a list left
    // as it was at start would show too few once it appears.
    awaitTask(state.controllers().editorSection().createVersionFromCurrent());
    settle();

    state.panes().setInspectorVisible(true);
    settle();
    ASSERT_TRUE(home->inspector()->isVisible());
    EXPECT_EQ(home->inspector()->findChildren<VersionButton *>().size(), 2);
    // The inspector is now on screen, so this covers the other path: a visible list has to grow
    // from two buttons to three without being hidden and shown again.
    awaitTask(state.controllers().editorSection().createVersionFromCurrent());
    settle();
    EXPECT_EQ(home->inspector()->findChildren<VersionButton *>().size(), 3);
}

TEST_F(EditorModeTest, CommentsAnchorOnlyARealSelectionAndALostAnchorIsReported)
{
    const QString path = makeBook(QStringLiteral("Anchors"));
    auto home = startHome(path);
    WorkspaceWindowState &state = home->state();
    EditorTextModel &body = state.services().editorController().contentController();
    const QString text = body.text(); // "Text of One"

    // The cases share one section and differ in the selection set on the model. After each the
    // prompt must have been shown exactly the quote the case expects, so a case that leaves a
    // stale quote behind is caught if its own quote differs.
    for (const CommentQuoteCase &c : commentQuoteCases) {
        SCOPED_TRACE(c.name);
        editorPrompts.texts.push_back(QStringLiteral("note"));
        body.setSelection(c.selection);
        awaitTask(state.controllers().editorSection().addVersionComment());
        EXPECT_EQ(editorPrompts.lastQuote, c.quote);
    }
    // A blank body adds nothing.
    const std::size_t before = state.services().projectSession().comments().size();
    // An answer of spaces counts as empty once trimmed, so the number of comments must stay the
    // same. It is compared with a count taken just before, since the loop has already added
    // comments.
    editorPrompts.texts.push_back(QStringLiteral("   "));
    awaitTask(state.controllers().editorSection().addVersionComment());
    EXPECT_EQ(state.services().projectSession().comments().size(), before);

    // This is a copy, so the stored comment keeps its anchor. "Text of One" has 11 characters and
    // the end is set to 14, past the text, which makes the anchor impossible to select. front()
    // needs a comment to exist, which the loop above provides.
    VersionComment beyond = state.services().projectSession().comments().front();
    beyond.anchorStart = 5;
    beyond.anchorEnd = text.size() + 3;
    state.controllers().editorSection().selectVersionCommentAnchor(beyond);
    EXPECT_TRUE(messages.contains(QStringLiteral("The quoted text has changed and is no longer anchored")));

    // Show or hide comments toggles the inspector on its comments tab.
    state.panes().setInspectorVisible(false);
    state.panes().toggleComments();
    EXPECT_TRUE(state.panes().inspectorVisible());
    EXPECT_EQ(state.panes().inspectorTab(), EditorInspectorTab::comments);
    state.panes().toggleComments();
    EXPECT_FALSE(state.panes().inspectorVisible());
}

TEST_F(EditorModeTest, CopyingAndInsertingImagesFollowTheSectionAndItsLock)
{
    const QString path = makeBook(QStringLiteral("Copy"));
    auto home = startHome(path);
    WorkspaceWindowState &state = home->state();

    state.controllers().editorSection().copyCurrentSectionAsText();
    EXPECT_EQ(clipboard.text, QStringLiteral("One\n\nText of One"));
    EXPECT_TRUE(messages.contains(QStringLiteral("Current section copied as text")));

    // A marker on the clipboard shows that a refused copy leaves its content alone. Title and text
    // are both made of white space, which has to count as nothing to copy.
    clipboard.text = QStringLiteral("kept");
    state.services().editorController().titleController().setText(QStringLiteral("  "));
    state.services().editorController().contentController().setText(QStringLiteral(" \n "));
    state.controllers().editorSection().copyCurrentSectionAsText();
    EXPECT_TRUE(messages.contains(QStringLiteral("Nothing to copy")));
    EXPECT_EQ(clipboard.text, QStringLiteral("kept"));

    state.services().editorController().contentController().setText(QStringLiteral("Before"));
    BookImageAsset image;
    image.id = 7;
    image.name = QStringLiteral("Map");
    editorPrompts.image = image;
    // On screen the visual editor inserts the image block.
    ASSERT_TRUE(state.controllers().editorSection().visualEditor().isAttached());
    awaitTask(state.controllers().editorSection().insertProjectImage());
    EXPECT_TRUE(state.services().editorController().contentController().text().contains(QStringLiteral("zembra-image:7")));
    // Without it the reference goes into the stored text on its own paragraph.
    awaitTask(state.controllers().navigation().saveCurrentNode(false));
    awaitTask(state.switchMode(enumName(WorkspaceMode::notes)));
    settle();
    ASSERT_FALSE(state.controllers().editorSection().visualEditor().isAttached());
    // The caret is put at 6, right after "Before". The reference must then follow a blank line,
    // and the caret must end up behind it, at the end of the text.
    state.services().editorController().contentController().setValue(QStringLiteral("Before"), TextSelection::collapsed(6));
    awaitTask(state.controllers().editorSection().insertProjectImage());
    EXPECT_TRUE(state.services().editorController().contentController().text().startsWith(QStringLiteral("Before\n\n")));
    EXPECT_TRUE(state.services().editorController().contentController().text().contains(QStringLiteral("zembra-image:7")));
    EXPECT_EQ(state.services().editorController().contentController().selection(),
              TextSelection::collapsed(int(state.services().editorController().contentController().text().size())));

    // A locked version takes no image and no formatting, and asks nothing.
    awaitTask(state.controllers().navigation().saveCurrentNode(false));
    awaitTask(state.controllers().editorSection().toggleCurrentVersionLock());
    ASSERT_TRUE(state.services().projectSession().currentVersionLocked());
    // The text is taken after the lock and the list of questions is emptied, since the earlier
    // insertions may have added to it. The insertion must stop before it asks for an image, not
    // after one was chosen.
    const QString locked = state.services().editorController().contentController().text();
    editorPrompts.asked.clear();
    awaitTask(state.controllers().editorSection().insertProjectImage());
    state.controllers().editorSection().applyTextFormat(TextFormatAction::heading);
    EXPECT_TRUE(editorPrompts.asked.isEmpty());
    EXPECT_EQ(state.services().editorController().contentController().text(), locked);
}

TEST_F(EditorModeTest, TheBarFormatsThroughTheVisualEditorWhileItIsOnScreen)
{
    const QString path = makeBook(QStringLiteral("Visual"));
    auto home = startHome(path);
    WorkspaceWindowState &state = home->state();
    ASSERT_TRUE(state.controllers().editorSection().visualEditor().isAttached());
    QObject owner;
    std::vector<TextFormatAction> received;
    // Attaching a recorder takes the place of the window's own visual editor. It notes the action
    // without changing text, so an unchanged model proves that the bar hands the action over and
    // does not also edit the stored text itself.
    state.controllers().editorSection().visualEditor().attach(&owner, [&](TextFormatAction action) { received.push_back(action); }, {});
    const QString before = state.services().editorController().contentController().text();
    click(formattingButton(*home, "FormatItalic"));
    EXPECT_EQ(received, std::vector<TextFormatAction>{TextFormatAction::italic});
    EXPECT_EQ(state.services().editorController().contentController().text(), before);
    // Another editor detaching leaves this one in place.
    state.controllers().editorSection().visualEditor().detach(home->editorPane()->bodyField());
    EXPECT_TRUE(state.controllers().editorSection().visualEditor().isAttached());
}

TEST_F(EditorModeTest, AnAutosaveRedrawsWhatShowsTheSectionAndLeavesThePinnedPaneAndTheBody)
{
    // Every pane open: the library, the editor, the inspector and a pinned
    // section beside the selected one, and a host showing the App's menu
    // bar. A save of the selected section redraws the editor's panes (its
    // status) and no other part of the window: none of them shows what a
    // save changes.
    ChannelMessenger hostSide;
    // The two messengers are joined inside the test: the host end counts the calls and answers
    // them with success, and the window's menu client talks through the other end.
    ChannelMessenger appSide;
    ChannelMessenger::link(hostSide, appSide);
    MethodChannel host(PlatformMenuClient::channelName, &hostSide);
    int published = 0;
    host.setMethodCallHandler([&published](const MethodCall &) {
        ++published;
        return MethodResult::success();
    });
    PlatformMenuClient menus(&appSide);
    platformMenus = &menus;
    const QString path = makeBook(QStringLiteral("Counted"));
    auto home = startHome(path);
    WorkspaceWindowState &state = home->state();
    auto *mode = dynamic_cast<EditorModeController *>(state.modes().find(EditorModeController::modeId()));
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->pane(), home->editorPane());
    awaitTask(state.controllers().navigation().selectNode(nodeId(*home, QStringLiteral("Two"))));
    // Two is pinned while selected and One is selected afterwards. The order matters because the
    // pinned pane stays hidden while its section is in the main editor.
    awaitTask(state.controllers().companions().togglePinnedCurrentNode());
    awaitTask(state.controllers().navigation().selectNode(nodeId(*home, QStringLiteral("One"))));
    state.panes().setInspectorVisible(true);
    settle();
    ASSERT_NE(mode->pinnedPane(), nullptr);
    ASSERT_TRUE(mode->pinnedPane()->isVisible());
    ASSERT_TRUE(home->inspector()->isVisible());
    ASSERT_TRUE(home->libraryPane()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return state.controllers().menus().hostShowsMenus(); }));
    // A count above zero shows that the menus were drawn at least once, so an unchanged count
    // later means something.
    EXPECT_GT(home->redrawCount(ZembraHome::menusPart), 0);

    QTextEdit *body = home->editorPane()->bodyField();
    body->setFocus();
    body->moveCursor(QTextCursor::End);
    QTest::keyClicks(body, QStringLiteral(" and more words"));
    // Typing can cause redraws of its own. They are let through before the counts are taken, so
    // that what is measured below belongs to the save alone.
    settle();
    const int editor = mode->paneRedraws();
    const int publishedBefore = published;
    std::array<int, ZembraHome::partCount> before{};
    // The window's parts are bit flags, so part n is asked for as 1 << n, while the array is
    // indexed by n itself.
    for (int part = 0; part < ZembraHome::partCount; ++part)
        before[std::size_t(part)] = home->redrawCount(ZembraHome::RefreshPart(1 << part));
    autosaveNow(*home);

    EXPECT_GT(mode->paneRedraws(), editor);
    // "Text of One and more words" makes 6 words, which shows that the pane was given the new text
    // and not just redrawn.
    EXPECT_EQ(home->editorPane()->inputs().metrics.words, 6);
    EXPECT_TRUE(home->editorPane()->inputs().saved);
    for (int part = 0; part < ZembraHome::partCount; ++part)
        EXPECT_EQ(home->redrawCount(ZembraHome::RefreshPart(1 << part)), before[std::size_t(part)]) << "part " << (1 << part);
    EXPECT_EQ(published, publishedBefore);
}

TEST_F(EditorModeTest, TheTreeAndTheTitleRedrawWhenWhatTheyShowOfTheSectionChanged)
{
    // The two flags say whether the app bar and the library must redraw for the change. False is
    // as strict as true: it demands that the count stays the same.
    struct Case
    {
        const char *name;
        std::function<void(ZembraHome &)> change;
        bool appBar;
        bool library;
    };
    const auto typeInto = [](QWidget *field, const QString &text) {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClicks(field, text);
    };
    // The cases run in this order on one window and build on each other, so the checks after the
    // loop find the rename and the status together.
    const std::vector<Case> cases{
        {"a save of typed words",
         [&](ZembraHome &home) { typeInto(home.editorPane()->bodyField(), QStringLiteral(" typed")); }, false, false},
        {"a rename", [&](ZembraHome &home) { typeInto(home.editorPane()->titleField(), QStringLiteral(" renamed")); },
         true, true},
        {"a status change",
         [](ZembraHome &home) {
             auto &state = home.state();
             state.controllers().structure().changeNodeStatus(*state.services().projectSession().selectedNodeId(),
                                                             BookNodeStatus::ready);
         },
         false, true},
    };
    const QString path = makeBook(QStringLiteral("Changes"));
    auto home = startHome(path);
    awaitTask(home->state().controllers().navigation().selectNode(nodeId(*home, QStringLiteral("One"))));
    settle();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int appBar = home->redrawCount(ZembraHome::appBarPart);
        const int library = home->redrawCount(ZembraHome::libraryPart);
        const int body = home->redrawCount(ZembraHome::bodyPart);
        c.change(*home);
        settle();
        // A change may already be saved by the time events have settled, and autosaveNow fails
        // when the timer does not fire, so it is called just for unsaved text.
        if (!home->state().services().editorController().isSaved())
            autosaveNow(*home);
        // The comparison gives a bool that is matched with the flag, so one redraw or several
        // count alike. The window's body part, in contrast, must keep its exact count in all three
        // cases.
        EXPECT_EQ(home->redrawCount(ZembraHome::appBarPart) > appBar, c.appBar);
        EXPECT_EQ(home->redrawCount(ZembraHome::libraryPart) > library, c.library);
        EXPECT_EQ(home->redrawCount(ZembraHome::bodyPart), body);
    }
    const std::optional<BookNode> node = home->state().services().projectSession().selectedNode();
    ASSERT_TRUE(node.has_value());
    EXPECT_EQ(node->title, QStringLiteral("One renamed"));
    EXPECT_EQ(node->status, BookNodeStatus::ready);
    EXPECT_EQ(home->appBar()->inputs().title, QStringLiteral("One renamed"));
}
