// What a new author meets first in the whole window, on a real project file:
// the rail's trash, the check of the current section and the counts under
// the editor while typing.
#include "export_road_fixture.h"

#include "features/editor/editor_navigation_toolbar.h"
#include "features/editor/editor_pane.h"
#include "features/editor/editor_status_bar.h"
#include "features/editor/editor_text_metrics.h"
#include "features/editor/visual/manuscript_visual_editor.h"
#include "features/workspace/workspace_navigation_controller.h"
#include "features/workspace/workspace_rail.h"
#include "features/workspace/zembra_home.h"
#include "features/workspace/zembra_workspace_body.h"
#include "l10n/icon_button.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

using namespace zembra;
using namespace zembra::test;

namespace {

// Each test builds its own window through openWindow and then acts on it with clicks and keys. The
// results are read either from the widgets or from the records the fixture's dialogs object keeps.
class WindowFirstHourTest : public ExportRoadTest
{
protected:
    // The caller owns the window. The environment holds plain pointers to fixture members, so the
    // window has to go first; a local in the test body does, since the fixture is destroyed after
    // it.
    std::unique_ptr<ZembraHome> openWindow()
    {
        ZembraHomeEnvironment env = environment();
        env.dialogs = &dialogs;
        env.filePanels = &panels;
        auto home = showWindow({.initialProjectPath = makeBook(QStringLiteral("book")), .updateService = &updates},
                               std::move(env), QSize(1500, 900));
        // Whatever was collected while the window opened is dropped, so a test starts from an
        // empty list.
        messages.clear();
        return home;
    }
};

} // namespace

TEST_F(WindowFirstHourTest, TheRailsTrashOpensTheTrashAndTheEditorChecksItsSection)
{
    auto home = openWindow();
    IconButton *trash = home->body()->rail()->trashButton();
    ASSERT_TRUE(trash->isEnabled());
    QTest::mouseClick(trash, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return dialogs.trashShown == 1; }));

    IconButton *check = home->editorPane()->navigationToolbar()->button(QStringLiteral("EditorCheckSection"));
    ASSERT_TRUE(check->isVisible());
    QTest::mouseClick(check, Qt::LeftButton);
    // A hard stop, because front() on the next line needs at least one recorded entry.
    ASSERT_TRUE(waitUntil([&] { return dialogs.reviews.size() == 1; }));
    EXPECT_FALSE(dialogs.reviewedBeforeExport.front());
}

// The section check is offered for text sections, not for notes or folders.
TEST_F(WindowFirstHourTest, TheSectionCheckIsNotOfferedForANoteOrAFolder)
{
    auto home = openWindow();
    WorkspaceWindowState &state = home->state();
    const auto db = std::dynamic_pointer_cast<ProjectDatabase>(state.services().projectSession().project());
    // addNode needs the concrete database, so the session's project is cast down and a failed cast
    // ends the test before the dereference.
    ASSERT_TRUE(db);
    const qint64 note = addNode(*db, QStringLiteral("A note"), BookNodeType::note, std::nullopt, QStringLiteral("Note text"));
    const qint64 folder = addNode(*db, QStringLiteral("A folder"), BookNodeType::folder);
    // The nodes were added through the database, not the session, so the session rereads its list
    // before navigation is asked to select them.
    state.services().projectSession().refreshNodes();
    IconButton *check = home->editorPane()->navigationToolbar()->button(QStringLiteral("EditorCheckSection"));
    const std::pair<qint64, bool> cases[] = {{note, false}, {folder, false}};
    for (const auto &[node, offered] : cases) {
        SCOPED_TRACE(node);
        awaitTask(state.controllers().navigation().selectNode(node));
        settle();
        // isVisibleTo looks only at the chain up to the editor pane, so the answer does not depend
        // on whether the window itself is on screen.
        EXPECT_EQ(check->isVisibleTo(home->editorPane()), offered);
    }
    // The counter-check: back on the first node the same button must reappear, so a button that
    // stayed hidden throughout would fail here.
    awaitTask(state.controllers().navigation().selectNode(state.services().projectSession().nodes().front().id));
    settle();
    EXPECT_TRUE(check->isVisibleTo(home->editorPane()));
}

TEST_F(WindowFirstHourTest, TheCountsFollowEveryBurstOfTyping)
{
    auto home = openWindow();
    ManuscriptVisualEditor *body = home->editorPane()->bodyField();
    EditorStatusBar *status = home->editorPane()->statusBar();
    EXPECT_EQ(status->wordsChip()->text(), QStringLiteral("3 words")); // "Text of One"
    body->setFocus();
    // With the cursor at the end, Return starts a new paragraph instead of splitting the existing
    // text.
    body->moveCursor(QTextCursor::End);
    int words = 3;
    for (const QString &paragraph : {QStringLiteral("First added paragraph"), QStringLiteral("Second one"),
                                     QStringLiteral("Third")}) {
        QTest::keyClick(body, Qt::Key_Return);
        QTest::keyClicks(body, paragraph);
        // Words are counted as spaces plus one, which holds for paragraphs with single inner
        // spaces. The total runs from 3 to 6, 8 and 9.
        words += int(paragraph.count(QLatin1Char(' ')) + 1);
        const QString expected = QString::number(words) + QStringLiteral(" words");
        // Waiting inside the loop makes the chip catch up after each paragraph, not just once at
        // the end.
        EXPECT_TRUE(waitUntil([&] { return status->wordsChip()->text() == expected; }))
            << status->wordsChip()->text().toStdString() << " instead of " << expected.toStdString();
    }
    // The metrics are recalculated from the controller's text, which also shows that the typing
    // reached it and not only the widget.
    const EditorTextMetrics typed = EditorTextMetrics::calculate(home->state().services().editorController().contentController().text());
    EXPECT_EQ(typed.words, words);
    EXPECT_EQ(status->charactersChip()->text(), QString::number(typed.characters) + QStringLiteral(" characters"));
}

// The AI settings come with the AI commands, which the window makes before
// it attaches its command registry: the app bar's entry and the registered
// command are there from the first start, and the entry opens the dialog.
TEST_F(WindowFirstHourTest, GptSettingsAreOfferedFromTheFirstStart)
{
    auto home = openWindow();
    QAction *registered = home->state().commands().find(QStringLiteral("showAiSettings"));
    ASSERT_NE(registered, nullptr);
    EXPECT_TRUE(registered->isEnabled());
    // The app bar's menu is drawn anew on changes; the newest entry counts.
    const QList<QAction *> entries = home->findChildren<QAction *>(QStringLiteral("aiSettings"));
    ASSERT_FALSE(entries.isEmpty());
    QAction *entry = entries.constLast();
    ASSERT_TRUE(entry->isEnabled()) << entries.size() << " entries";

    bool shown = false;
    QTimer closer;
    // The timer keeps ticking until the dialog is the active modal widget, and it also fires
    // inside a loop the dialog may run itself. Other modal widgets are left alone.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget();
            modal && modal->objectName() == QStringLiteral("AiSettingsDialog")) {
            shown = true;
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
        }
    });
    // Started before the trigger, since a dialog with its own loop would hold trigger() until
    // something closes it.
    closer.start(20);
    entry->trigger();
    EXPECT_TRUE(waitUntil([&] { return shown; }));
}
