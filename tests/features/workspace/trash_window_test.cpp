// The trash dialog over the whole window: what it restores shows in the
// structure tree behind it while it is still open.
#include "workspace_window_fixture.h"

#include "data/store/project_database.h"
#include "features/structure/structure_tree_view.h"
#include "features/workspace/project_trash_dialog.h"
#include "features/workspace/workspace_rail.h"
#include "features/workspace/zembra_workspace_body.h"
#include "l10n/icon_button.h"
#include "l10n/localized_button.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QTest>
#include <QTimer>

using namespace zembra;
using namespace zembra::test;

namespace {

// Depth-first search over column 0 for an exact display text. The default invalid parent stands
// for the root, so a call without one covers the whole tree, and a row with no children ends its
// branch with false.
bool modelHolds(const QAbstractItemModel &model, const QString &title, const QModelIndex &parent = {})
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        if (index.data(Qt::DisplayRole).toString() == title || modelHolds(model, title, index))
            return true;
    }
    return false;
}

class TrashWindowTest : public WorkspaceWindowTest
{
};

} // namespace

TEST_F(TrashWindowTest, ARestoredChapterShowsInTheTreeWhileTheTrashIsStillOpen)
{
    auto home = showWindow({.initialProjectPath = makeBook(QStringLiteral("book")), .updateService = &updates},
                           environment(), QSize(1500, 900));
    ProjectSessionController &session = home->state().services().projectSession();
    const auto db = std::dynamic_pointer_cast<ProjectDatabase>(session.project());
    ASSERT_TRUE(db);
    // Trashed straight through the database, so the session has to reread its nodes before the
    // tree can drop the row.
    db->trashNode(nodeId(*home, QStringLiteral("Two")));
    session.refreshNodes();
    settle();
    auto *tree = home->findChild<StructureTreeView *>(QStringLiteral("StructureTree"));
    ASSERT_NE(tree, nullptr);
    // Without this check, a row that had never left the tree would pass for a restored one.
    ASSERT_FALSE(modelHolds(*tree->model(), QStringLiteral("Two")));

    bool dialogSeen = false;
    bool shownWhileOpen = false;
    bool stillOpen = false;
    // Queued ahead of the click, so the callback runs from the event loop once the dialog is up.
    QTimer::singleShot(0, [&]() {
        auto *dialog = qobject_cast<ProjectTrashDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialogSeen = true;
        auto *restore = dialog->findChild<IconButton *>(QStringLiteral("trashRestore"));
        if (restore) {
            QTest::mouseClick(restore, Qt::LeftButton);
            settle();
            // Kept in flags and checked after the close: a missing restore button leaves both
            // false, and the dialog is still closed.
            shownWhileOpen = modelHolds(*tree->model(), QStringLiteral("Two"));
            stillOpen = dialog->isVisible();
        }
        QTest::mouseClick(dialog->findChild<LocalizedButton *>(QStringLiteral("trashClose")), Qt::LeftButton);
    });
    QTest::mouseClick(home->body()->rail()->trashButton(), Qt::LeftButton);
    // Both halves are needed: no modal widget is also true before the dialog opens, and dialogSeen
    // is set before it closes.
    ASSERT_TRUE(waitUntil([&] { return dialogSeen && !QApplication::activeModalWidget(); }));
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(shownWhileOpen);
    settle();
    EXPECT_TRUE(modelHolds(*tree->model(), QStringLiteral("Two")));
}
