// Where full-window pages and messages appear over the workspace window,
// whether or not a window manager maximises anything.
#include "workspace_window_fixture.h"

#include "data/checks/manuscript_check_report.h"
#include "features/ai/ai_revision_comparison_screen.h"
#include "data/ai/test_http_server.h"
#include "features/editor/companion_commands.h"
#include "features/editor/continuous_editor_screen.h"
#include "features/editor/editor_pane.h"
#include "features/editor/editor_status_bar.h"
#include "features/editor/pinned_chapter_pane.h"
#include "features/workspace/editor_workspace_shell.h"
#include "features/workspace/pane_resize_handle.h"
#include "features/workspace/workspace_navigation_controller.h"
#include "features/editor/version_comparison_dialog.h"
#include "features/goals/writing_goals_prompts.h"
#include "features/planning/planning_prompts.h"
#include "features/update/app_update_banner.h"
#include "features/update/app_update_checker.h"
#include "features/workspace/structure_dialog_prompts.h"
#include "features/workspace/workspace_controllers.h"
#include "features/workspace/workspace_widget_dialogs.h"
#include "ui_kit/full_window_page.h"
#include "ui_kit/message_bar.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "support/fake_platform.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace zembra::test {
namespace {

// Watches for the next modal page while the code under test waits in it:
// notes the size the page asked for and closes it with the given step.
class PageWatch
{
public:
    // The default step rejects the page, which ends a dialog that is being waited for. A page that
    // is not a QDialog stays open under it, and the code waiting in the page would not return, so
    // such a page needs a step of its own.
    explicit PageWatch(std::function<void(QWidget *)> close = [](QWidget *page) {
        if (auto *dialog = qobject_cast<QDialog *>(page))
            dialog->reject();
    })
        : _close(std::move(close))
    {
        // The code under test sits in the page's own event loop, where the test cannot act. A
        // timer still fires there, so the watch polls from inside that loop.
        _timer.setInterval(5);
        // The callback captures this without a context object. That holds because the timer is a
        // member: it is destroyed with the watch and takes the connection along.
        QObject::connect(&_timer, &QTimer::timeout, [this]() {
            QWidget *page = QApplication::activeModalWidget();
            // A page can be the active modal widget before it is shown. Its size is read only once
            // it is visible, and until then the timer keeps trying.
            if (!page || !page->isVisible())
                return;
            // Stopped before the page is closed, since closing may run events and the timer would
            // fire again. One watch therefore records one page.
            _timer.stop();
            // Without a window manager nothing maximises the page: it keeps
            // the geometry it had when it asked to be maximised.
            unmaximised = page->normalGeometry().size();
            // Stays a null string until a page is seen, and the tests read that as "no page
            // opened". A page without an object name would look the same, so a watched page needs
            // one.
            name = page->objectName();
            _close(page);
        });
        _timer.start();
    }

    QSize unmaximised;
    QString name;

private:
    std::function<void(QWidget *)> _close;
    QTimer _timer;
};

// Asks for at least eight tenths of the window both ways: over a window of 1200 by 800 the page
// must be at least 960 by 640. A larger page passes too.
void expectCovers(const PageWatch &watch, QSize window)
{
    SCOPED_TRACE(watch.name.toStdString());
    EXPECT_GE(watch.unmaximised.width(), window.width() * 8 / 10) << watch.unmaximised.width();
    EXPECT_GE(watch.unmaximised.height(), window.height() * 8 / 10) << watch.unmaximised.height();
}

NodeVersion draft(qint64 id, const QString &content)
{
    NodeVersion version;
    version.id = id;
    version.label = QStringLiteral("Draft %1").arg(id);
    version.content = content;
    return version;
}

} // namespace

// Opens pages one after another over a bare widget. Each opener blocks until its page closes, so
// the watch made just before it has to do the measuring and the closing.
TEST_F(WorkspaceWindowTest, FullWindowPagesOpenAtTheWindowsSizeWithoutAWindowManager)
{
    QWidget window;
    window.setGeometry(40, 30, 1200, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const std::shared_ptr<ProjectDatabase> book = files.create(QStringLiteral("Pages"), clock);
    addNode(*book, QStringLiteral("One"), BookNodeType::chapter, std::nullopt, QStringLiteral("Text of one"));

    // The openers capture the test's locals by reference, so the table may not outlive this test
    // body.
    const struct {
        const char *name;
        std::function<void()> open;
    } pages[] = {
        {"version comparison",
         [&] { showVersionComparisonDialog(&window, 2, {draft(2, QStringLiteral("b")), draft(1, QStringLiteral("a"))}, 1.0); }},
        {"AI revision comparison",
         [&] { showAiRevisionComparison(&window, QStringLiteral("a"), QStringLiteral("b"), 1.0, nullptr); }},
        {"writing goals", [&] { awaitTask(DialogWritingGoalsPrompts(&window).showDashboard(book)); }},
        {"planning grid",
         [&] {
             QDialog grid(&window);
             // The grid is built here rather than by the code under test, so it gets its object
             // name here; without one the check for a missing page would fail.
             grid.setObjectName(QStringLiteral("characterArcGrid"));
             DialogPlanningPrompts().run(grid);
         }},
        {"find and replace",
         [&] { awaitTask(StructureDialogPrompts(&window, &prompts).findAndReplace(book)); }},
        {"manuscript check",
         [&] { awaitTask(WorkspaceWidgetDialogs(&window, prompts).reviewManuscript(ManuscriptCheckReport{}, false)); }},
        {"book preview",
         [&] {
             awaitTask(WorkspaceWidgetDialogs(&window, prompts).showPreview(book, std::nullopt, [] { return true; }),
                       20000);
         }},
    };
    for (const auto &page : pages) {
        SCOPED_TRACE(page.name);
        // Must exist before open() is called: nothing else closes the page, and the call would
        // wait without end. A new watch per page also starts with an empty name.
        PageWatch watch;
        page.open();
        ASSERT_FALSE(watch.name.isNull()) << "no page opened";
        expectCovers(watch, window.size());
    }
}

// The continuous editor closes through requestClose() instead of reject(), so this test hands the
// watch its own closing step and opens the page from a real workspace window.
TEST_F(WorkspaceWindowTest, TheContinuousEditorOpensAtTheWindowsSizeWithoutAWindowManager)
{
    auto home = showWindow({.initialProjectPath = makeBook(QStringLiteral("Flow"))}, environment(), QSize(1200, 800));
    QApplication::setActiveWindow(home.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(home.get()));
    // Takes the first section of the open book; front() needs the book to have at least one.
    const qint64 one = home->state().services().projectSession().nodes().front().id;
    PageWatch watch([](QWidget *page) {
        if (auto *screen = qobject_cast<ContinuousEditorScreen *>(page))
            screen->requestClose();
    });
    awaitTask(home->state().controllers().companions().showContinuousEditor(one));
    ASSERT_FALSE(watch.name.isNull()) << "no page opened";
    expectCovers(watch, home->size());
}

// The pinned section docks beside the editor only where both keep their
// controls whole; on the default window it floats over the editor.
TEST_F(WorkspaceWindowTest, ThePinnedSectionLeavesTheEditorItsMinimumOrFloats)
{
    const struct {
        const char *name;
        QSize window;
        bool floating;
    } cases[] = {{"the default window", {1200, 800}, true}, {"a wide window", {2200, 900}, false}};
    // Each round has its own window and a book named after the case, so neither the pinned section
    // nor the pane sizes carry over to the next width.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto home = showWindow({.initialProjectPath = makeBook(QString::fromLatin1(c.name))}, environment(), c.window);
        WorkspaceWindowState &state = home->state();
        // Pins the section being edited and then moves one section on, so the pane and the editor
        // hold different sections. The book needs a second section for this.
        awaitTask(state.controllers().companions().togglePinnedCurrentNode());
        awaitTask(state.controllers().navigation().goToAdjacentNode(1));
        settle();
        auto *pinned = home->findChild<PinnedChapterPane *>();
        ASSERT_TRUE(pinned);
        ASSERT_TRUE(waitUntil([&] { return pinned->isVisible(); }));
        EditorPane *editor = home->editorPane();
        auto *shell = home->findChild<EditorWorkspaceShell *>();
        ASSERT_TRUE(shell);
        // The handle between the two panes is visible only when the pane is docked, which is how
        // the test tells docked from floating.
        EXPECT_EQ(shell->pinnedHandle()->isVisible(), !c.floating);
        if (!c.floating) {
            EXPECT_GE(editor->width(), editor->minimumSizeHint().width());
            EXPECT_GE(pinned->width(), pinned->minimumSizeHint().width());
            // QRect::right() is the last column inside the rectangle, so an editor 600 wide at 0
            // ends at 599 and a pane starting at 600 does not overlap it.
            EXPECT_LE(editor->geometry().right(), pinned->geometry().left());
        } else {
            // The editor keeps the whole width under the floating pane.
            EXPECT_EQ(editor->width(), shell->width());
        }
        // Nothing on the status line is cut.
        MetricChip *saved = editor->statusBar()->saveChip();
        // A chip narrower than its size hint would cut its text; the text is printed on failure to
        // show which state did not fit.
        EXPECT_GE(saved->width(), saved->sizeHint().width()) << saved->text().toStdString();
    }
}

// The update banner seen end to end: the environment points the update
// check at a loopback server that offers a newer release.
TEST_F(WorkspaceWindowTest, TheUpdateBannerShowsAReleaseOfTheServerTheEnvironmentNames)
{
    TestHttpServer server;
    // The version and the address in this answer are the ones looked for below, in the banner's
    // text and in what the opener received.
    server.respondJson(QByteArrayLiteral(R"({"releases": {"linux": {"version": "0.14.0", "build": 30, "available": true,
        "url": "https://downloads.example.org/zembra/"}}})"));
    // A variable that is not set reads as a null array and one set to nothing as an empty array.
    // The difference decides below whether it is removed or written back.
    const QByteArray previous = qgetenv(AppUpdateService::serverVariable);
    qputenv(AppUpdateService::serverVariable, server.url(QString()).toUtf8());
    FakeUrlOpener opener;
    // Built while the variable names the test server, which is put back right afterwards. The test
    // thus relies on the checker taking the address at construction. Checker and opener are
    // declared before the window, so they outlive it.
    AppUpdateChecker checker(opener);
    if (previous.isNull())
        qunsetenv(AppUpdateService::serverVariable);
    else
        qputenv(AppUpdateService::serverVariable, previous);

    auto home = showWindow({.initialProjectPath = makeBook(QStringLiteral("Update")), .updateService = &checker},
                           environment(), QSize(1200, 800));
    AppUpdateBanner *banner = nullptr;
    // The banner is looked up anew on each try, because it may not exist until the server's answer
    // has arrived.
    ASSERT_TRUE(waitUntil([&] {
        banner = home->findChild<AppUpdateBanner *>(QStringLiteral("app-update-banner"));
        return banner && banner->isVisible();
    }));
    EXPECT_TRUE(banner->textLabel()->text().contains(QStringLiteral("0.14.0")));
    ASSERT_EQ(server.requests().size(), 1u);
    // The 29 characters are the length of the expected path, so whatever follows it in the request
    // is not compared.
    EXPECT_EQ(server.requests().front().path.left(29), QByteArrayLiteral("/downloads/zembra/update.json"));
    QTest::mouseClick(banner->downloadButton(), Qt::LeftButton);
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl(QStringLiteral("https://downloads.example.org/zembra/"))});
}

// A message of the window shows on the page the user looks at: the topmost
// modal page over the window, else the window itself.
TEST_F(WorkspaceWindowTest, AMessageShowsOnThePageOverTheWindow)
{
    auto home = showWindow({.initialProjectPath = makeBook(QStringLiteral("Messages"))}, environment(),
                           QSize(1200, 800));
    MessageBar *own = home->messageBar();

    // The page has both an owner here and a parent window. It is destroyed before the window,
    // which removes it from the parent's children, so it is not deleted twice.
    auto page = std::make_unique<QDialog>(home.get());
    page->setObjectName(QStringLiteral("ReportPreview"));
    // Modal but opened with show(), which returns at once, so the test can post a message while
    // the page is up.
    page->setModal(true);
    fillWindow(*page, home.get());
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    home->state().showMessage(UiText("Report note created"));
    // Searches direct children only, so a bar nested deeper in the page would not count as the
    // page's own.
    auto *onPage = page->findChild<MessageBar *>(QStringLiteral("MessageBar"), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(onPage);
    EXPECT_TRUE(onPage->isVisible());
    EXPECT_EQ(onPage->text(), QStringLiteral("Report note created"));
    EXPECT_FALSE(own->isVisible());
    // It stands at the page's bottom, inside the page.
    EXPECT_TRUE(page->rect().contains(onPage->geometry())) << onPage->geometry().y();
    // The window's bar takes the text as well, although it stays hidden while the page is up.
    EXPECT_EQ(own->text(), QStringLiteral("Report note created"));

    // Once the page is gone the window shows its messages itself.
    page.reset();
    home->state().showMessage(UiText("Project opened"));
    EXPECT_TRUE(own->isVisible());
    EXPECT_EQ(own->text(), QStringLiteral("Project opened"));
}

} // namespace zembra::test
