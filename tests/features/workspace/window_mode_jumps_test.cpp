// A click inside a mode's screen that opens a section elsewhere (a row of the
// book analysis, an idea map card's menu) switches the mode while the click is
// still being handled by the screen the switch drops: the screen must outlive
// its own event. Driven through the real window, as a user clicks.
#include "workspace_window_fixture.h"

#include "features/analytics/analytics_row_list.h"
#include "features/analytics/book_analytics_workspace.h"
#include "features/idea_map/idea_map_board_controller.h"
#include "features/idea_map/idea_map_canvas.h"
#include "features/idea_map/idea_map_canvas_geometry.h"
#include "features/idea_map/idea_map_painter.h"
#include "features/idea_map/idea_map_workspace.h"
#include "features/workspace/workspace_rail.h"
#include "features/workspace/zembra_workspace_body.h"
#include "l10n/icon_button.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QTimer>

using namespace zembra;
using namespace zembra::test;

namespace {

class WindowModeJumpsTest : public WorkspaceWindowTest
{
protected:
    std::unique_ptr<ZembraHome> openBook(const QString &name, const std::function<void(ProjectDatabase &)> &fill)
    {
        const QString file = name + QStringLiteral(".zembra");
        {
            auto db = files.create(file, clock);
            fill(*db);
            db->close();
        }
        ZembraHomeInputs inputs;
        inputs.initialProjectPath = files.pathOf(file);
        inputs.updateService = &updates;
        return showWindow(std::move(inputs), environment(), QSize(1400, 900));
    }

    static void showMode(ZembraHome &home, const QString &modeId)
    {
        QTest::mouseClick(home.body()->rail()->modeButton(modeId), Qt::LeftButton);
        ASSERT_EQ(home.state().workspaceModeId(), modeId);
    }

    // The section shown in the editor after the jump, once the window has
    // drawn it; the screen left behind is gone by then.
    static void expectEditorOn(ZembraHome &home, qint64 nodeId, const QPointer<QWidget> &left)
    {
        EXPECT_TRUE(waitUntil([&] { return home.state().workspaceModeId() == QStringLiteral("editor"); }));
        EXPECT_EQ(home.state().services().projectSession().selectedNodeId(), nodeId);
        // The tests run no event loop of their own: the deferred deletion
        // is asked for, as the program's loop would run it.
        EXPECT_TRUE(waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return left.isNull();
        }));
    }
};

TEST_F(WindowModeJumpsTest, ARowOfTheAnalysisStructureTabOpensItsSectionInTheEditor)
{
    auto home = openBook(QStringLiteral("analysis"), [](ProjectDatabase &db) {
        addNode(db, QStringLiteral("Opening"), BookNodeType::chapter, std::nullopt, QStringLiteral("First words."));
        addNode(db, QStringLiteral("Editor"), BookNodeType::chapter, std::nullopt, QStringLiteral("Second words."));
    });
    const qint64 target = nodeId(*home, QStringLiteral("Editor"));
    showMode(*home, QStringLiteral("analytics"));
    BookAnalyticsWorkspace *workspace = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        workspace = home->findChild<BookAnalyticsWorkspace *>();
        return workspace && workspace->report() != nullptr;
    }));
    auto *tabs = workspace->findChild<QTabBar *>(QStringLiteral("analyticsTabs"));
    ASSERT_NE(tabs, nullptr);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(BookAnalyticsWorkspace::structureTab).center());
    AnalyticsListView *sections = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        sections = workspace->findChild<AnalyticsListView *>(QStringLiteral("analyticsSectionList"));
        return sections && sections->isVisible();
    }));
    int row = -1;
    for (int i = 0; i < sections->model()->rowCount(); ++i) {
        if (sections->model()->index(i, 0).data(AnalyticsListModel::nodeIdRole).toLongLong() == target)
            row = i;
    }
    ASSERT_GE(row, 0);
    const QPointer<QWidget> left(workspace);
    QTest::mouseClick(sections->viewport(), Qt::LeftButton, {},
                      sections->visualRect(sections->model()->index(row, 0)).center());
    expectEditorOn(*home, target, left);
}

// Opens the card's menu with a click on its ⋮ and chooses "Open in editor".
void chooseOpenInEditor(IdeaMapCanvas &canvas, const QRectF &cardRect)
{
    IdeaMapBoardController &board = canvas.board();
    const QPoint at = board.view().transform().map(idea_map_layout::cardMenuButton(cardRect).center()).toPoint();
    ASSERT_TRUE(canvas.rect().contains(at));
    // The card's menu runs its own loop: its entry is chosen as a user
    // chooses it, with the keys, once the menu shows.
    bool chosen = false;
    QTimer pick;
    QObject::connect(&pick, &QTimer::timeout, [&chosen]() {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (chosen || !menu || menu->objectName() != QStringLiteral("ideaMapCardMenu"))
            return;
        for (QAction *action : menu->actions()) {
            if (action->text() == QStringLiteral("Open in editor")) {
                chosen = true;
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
    });
    pick.start(10);
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, at);
    pick.stop();
    ASSERT_TRUE(chosen);
}

void doubleClickCard(IdeaMapCanvas &canvas, const QRectF &cardRect)
{
    const QPoint at = canvas.board().view().transform().map(cardRect.center()).toPoint();
    ASSERT_TRUE(canvas.rect().contains(at));
    QTest::mouseDClick(&canvas, Qt::LeftButton, {}, at);
}

TEST_F(WindowModeJumpsTest, AChapterCardOfTheIdeaMapOpensTheChapterFromItsMenuAndOnADoubleClick)
{
    const struct {
        const char *name;
        void (*open)(IdeaMapCanvas &, const QRectF &);
    } cases[] = {
        {"menu", chooseOpenInEditor},
        {"double-click", doubleClickCard},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        qint64 card = 0;
        // The window opens on the first section; the jump selects the second.
        auto home = openBook(QString::fromLatin1(c.name), [&card](ProjectDatabase &db) {
            addNode(db, QStringLiteral("Other"), BookNodeType::chapter, std::nullopt, QStringLiteral("More."));
            const qint64 chapter =
                addNode(db, QStringLiteral("Mapped"), BookNodeType::chapter, std::nullopt, QStringLiteral("Words."));
            card = db.createIdeaMapCard(db.getOrCreateIdeaMapBoard().id, IdeaMapCardKind::bookNode,
                                        QStringLiteral("Mapped"), QString(), 40, 40, 232, 132, chapter);
        });
        const qint64 target = nodeId(*home, QStringLiteral("Mapped"));
        showMode(*home, QStringLiteral("ideaMap"));
        IdeaMapCanvas *canvas = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            auto *workspace = home->findChild<IdeaMapWorkspace *>();
            canvas = workspace ? workspace->canvas() : nullptr;
            return canvas && canvas->isVisible() && canvas->board().document().card(card);
        }));
        const QPointer<QWidget> left(canvas);
        c.open(*canvas, IdeaMapCanvasGeometry::cardRect(*canvas->board().document().card(card)));
        expectEditorOn(*home, target, left);
    }
}

} // namespace
