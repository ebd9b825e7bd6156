// What runs while a dialog of the program runs: another book opened under a
// screen's dialog leaves that screen (and the dialog on its handler's stack)
// in place until the dialog is closed, and a background job that ends while
// a dialog the user opened runs opens its own dialog only once that one is
// closed.
#include "export_road_fixture.h"

#include "controller_fixture.h"
#include "feature_fixture.h"

#include "data/store/project_database.h"
#include "features/collections/collection_editor_dialog.h"
#include "features/collections/collections_mode_controller.h"
#include "features/collections/collections_workspace.h"
#include "features/workspace/workspace_export_commands.h"
#include "jobs/background_job_gate.h"
#include "jobs/background_jobs.h"
#include "l10n/icon_button.h"
#include "session/workspace_command_ids.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace zembra;
using namespace zembra::test;
using namespace Qt::StringLiterals;

namespace {

// A book with one saved search, which the Collections screen selects.
std::shared_ptr<ProjectDatabase> bookWithSavedSearch(ProjectFiles &files, const QString &name, const FakeClock &clock)
{
    auto book = files.create(name, clock);
    addNode(*book, u"Rain"_s, BookNodeType::chapter, std::nullopt, u"It rains."_s);
    book->createCollection(u"Rainy"_s, ProjectCollectionKind::savedSearch, u"rain"_s);
    return book;
}

} // namespace

// Another book opened while the Collections screen's "Edit collection"
// dialog runs (as a command of the host or a job's result may open one): the
// screen and its dialog stay until the dialog is closed and its handler has
// returned; then the old screen goes and the new book's screen shows.
TEST(DialogUnderBookSwitch, TheScreenOfARunningDialogStaysUntilTheDialogIsClosed)
{
    ProjectFiles files;
    FakeClock clock;
    RecordingWindowContext context;
    context.book = bookWithSavedSearch(files, u"First"_s, clock);
    context.bookNodes = context.book->listNodes();
    CollectionsModeController mode(context);
    QWidget parent;
    mode.activate({});
    mode.createWidget(&parent);
    parent.show();

    QPointer<QWidget> screen = mode.content();
    ASSERT_TRUE(qobject_cast<CollectionsWorkspace *>(screen.data()));
    auto *edit = screen->findChild<IconButton *>(u"collectionsEdit"_s);
    ASSERT_TRUE(edit);
    ASSERT_TRUE(waitUntil([&] { return edit->isEnabled(); }));

    bool dialogRan = false;
    bool screenKeptUnderDialog = false;
    bool dialogStillOpen = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<CollectionEditorDialog *>(QApplication::activeModalWidget());
        dialogRan = dialog != nullptr;
        if (!dialog)
            return;
        // The other book opens inside the dialog's loop.
        context.book = bookWithSavedSearch(files, u"Second"_s, clock);
        context.bookNodes = context.book->listNodes();
        emit context.projectChanged();
        settle();
        screenKeptUnderDialog = !screen.isNull();
        dialogStillOpen = QApplication::activeModalWidget() == dialog;
        dialog->reject();
    });
    edit->click();

    EXPECT_TRUE(dialogRan);
    EXPECT_TRUE(screenKeptUnderDialog);
    EXPECT_TRUE(dialogStillOpen);
    // The new book's screen shows at once; the old one is gone once the
    // click is over.
    ASSERT_TRUE(mode.content());
    EXPECT_NE(mode.content(), screen.data());
    // (Deferred deletions wait for an event loop, which the test runs
    // through processEvents only: they are sent as the program's loop would.)
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return screen.isNull();
    }));
    EXPECT_TRUE(qobject_cast<CollectionsWorkspace *>(mode.content()));
    EXPECT_TRUE(mode.content()->isVisible());
}

namespace {

class LateJobDialogTest : public ExportRoadTest
{
};

} // namespace

// The check of "Check manuscript" ends while a dialog the user opened runs:
// its review opens only once that dialog is closed, not inside its loop.
TEST_F(LateJobDialogTest, ACheckEndingUnderAnotherDialogReviewsOnlyOnceItIsClosed)
{
    const QString path = files.pathOf(u"Late"_s);
    {
        auto book = files.create(u"Late"_s, clock);
        addNode(*book, u"Opening"_s, BookNodeType::chapter, std::nullopt, u"They utilize the map."_s);
    }
    auto state = openRoad(path);
    std::optional<BackgroundJobGate> gate(std::in_place);
    BackgroundJobs &jobs = state->services().backgroundJobs();
    ASSERT_TRUE(state->commands().run(QString::fromLatin1(command_ids::showManuscriptCheck)));
    ASSERT_TRUE(waitUntil([&] { return gate->waiting() == 1; }));

    QDialog other;
    bool reviewedUnderDialog = true;
    QTimer::singleShot(0, &other, [&] {
        gate->open();
        // The job's end is taken inside this dialog's loop.
        if (!waitUntil([&] { return !jobs.busy(); }))
            ADD_FAILURE() << "the check never ended";
        settle();
        reviewedUnderDialog = !dialogs.reviews.empty();
        other.reject();
    });
    other.exec();

    EXPECT_FALSE(reviewedUnderDialog);
    EXPECT_TRUE(waitUntil([&] { return dialogs.reviews.size() == 1; }));
}
