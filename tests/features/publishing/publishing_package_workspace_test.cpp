// The publishing package screen on a real project file: defaults, edits,
// the readiness list, and saving (a failed save keeps the edits).
#include "../feature_fixture.h"

#include "data/store/sql_helpers.h"
#include "l10n/app_localizations.h"
#include "features/publishing/publishing_package_requirements.h"
#include "features/publishing/publishing_package_workspace.h"
#include "session/workspace_save_handle.h"
#include "session/workspace_save_registry.h"
#include "support/event_wait.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QTabBar>
#include <QTest>

#include <algorithm>

namespace zembra::test {
namespace {

// Holds what the screen needs from its window: the project, a save handle, the save registry and a
// place for messages. Tests save through the handle or the registry, not through the screen
// itself.
class PublishingPackageWorkspaceTest : public ::testing::Test
{
protected:
    // The genre goes straight into the table before a test opens the screen, so a new package can
    // take it over as its default.
    PublishingPackageWorkspaceTest()
    {
        sql::execute(db->database(), "UPDATE project_metadata SET genre = 'Maritime mystery'");
    }

    // The screen gets raw pointers to key and saves and a callback using this. Tests keep it in a
    // local variable, so it is gone before the fixture's members are.
    std::unique_ptr<PublishingPackageWorkspace> open()
    {
        return std::make_unique<PublishingPackageWorkspace>(PublishingPackageWorkspaceInputs{
            db, &key, &saves, [this](const QString &text) { messages << text; }});
    }

    ProjectFiles files;
    // The initializer uses files, so files has to be declared above it.
    std::shared_ptr<ProjectDatabase> db = files.create(QStringLiteral("Book"));
    WorkspaceSaveHandle key;
    WorkspaceSaveRegistry saves;
    QStringList messages;
};

TEST_F(PublishingPackageWorkspaceTest, ANewPackageIsFictionWithTheBooksGenreAndNothingUnsaved)
{
    auto screen = open();
    EXPECT_FALSE(screen->dirty());
    EXPECT_EQ(screen->currentValue().submissionKind, SubmissionKind::fiction);
    EXPECT_EQ(screen->field(QStringLiteral("genre"))->text(), QStringLiteral("Maritime mystery"));
    const auto items = publishingRequirements(screen->currentValue(), db->getMetadata());
    // The fiction count; the children's kind in the next test has one more, 12.
    EXPECT_EQ(items.size(), 11u);
    // Nothing changed: leaving writes nothing.
    EXPECT_EQ(awaitTask(key.saveIfNeeded()), std::optional<bool>(true));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(PublishingPackageWorkspaceTest, TheReadinessListFollowsTheKindTheTextsAndTheConfirmations)
{
    // Starts from a default package, not from a screen, so the rules of the list are tested on
    // their own.
    PublishingPackage package;
    std::optional<ProjectMetadata> metadata = db->getMetadata();
    // Captures by reference and rebuilds the list on each call, so every check sees the latest
    // package and metadata. A finished item ends in " +", which means that finding the bare label
    // proves the item is present and still open.
    const auto labels = [&] {
        QStringList shown;
        for (const PackageRequirement &item : publishingRequirements(package, metadata))
            shown << item.label + (item.done ? QStringLiteral(" +") : QString());
        return shown;
    };
    EXPECT_TRUE(labels().contains(QStringLiteral("Book title +")));
    package.submissionKind = SubmissionKind::children;
    EXPECT_EQ(labels().size(), 12);
    EXPECT_TRUE(labels().contains(QStringLiteral("Reader age")));
    package.submissionKind = SubmissionKind::nonfiction;
    EXPECT_TRUE(labels().contains(QStringLiteral("Author expertise")));
    EXPECT_TRUE(labels().contains(QStringLiteral("Complete plan-prospect")));
    // The synopsis needs both its text and its confirmation; blanks count as missing.
    package.synopsis = QStringLiteral("Everything happens.");
    // The text alone leaves the item open; only with synopsisComplete set as well does the label
    // gain its mark.
    EXPECT_TRUE(labels().contains(QStringLiteral("Complete plan-prospect")));
    package.synopsisComplete = true;
    EXPECT_TRUE(labels().contains(QStringLiteral("Complete plan-prospect +")));
    package.aiUsage = QStringLiteral(" \u00a0 ");
    // The statement consists of two ordinary spaces around a no-break space, and it still counts
    // as blank.
    EXPECT_TRUE(labels().contains(QStringLiteral("AI usage statement")));
    // Changes only the local copy of the metadata; the project file keeps its title.
    metadata->title.clear();
    EXPECT_TRUE(labels().contains(QStringLiteral("Book title")));
}

TEST_F(PublishingPackageWorkspaceTest, EditsMarkThePackageUnsavedAndSavingWritesItWhole)
{
    auto screen = open();
    screen->show();
    auto *logline = screen->field(QStringLiteral("logline"))->editor();
    logline->setFocus();
    QTest::keyClicks(logline, QStringLiteral("A keeper must light the lamp."));
    EXPECT_TRUE(screen->dirty());
    screen->setKind(SubmissionKind::children);
    // The pointer to member tells the screen which yes/no field of the package to set.
    screen->setFlag(&PublishingPackage::rightsConfirmed, true);

    // The handle also answers true when there was nothing to write, so the checks on dirty(), the
    // message and the stored package are what prove a save took place.
    EXPECT_EQ(awaitTask(key.saveIfNeeded()), std::optional<bool>(true));
    EXPECT_FALSE(screen->dirty());
    EXPECT_EQ(messages, QStringList{QStringLiteral("Publishing package saved")});
    // Opens the project a second time, so the values compared come from the file and not from the
    // screen's memory.
    auto other = files.open(QStringLiteral("Book"));
    const PublishingPackage stored = other->getPublishingPackage();
    EXPECT_EQ(stored.logline, QStringLiteral("A keeper must light the lamp."));
    EXPECT_EQ(stored.submissionKind, SubmissionKind::children);
    EXPECT_TRUE(stored.rightsConfirmed);
    // The genre was not edited here. It came from the book's metadata and must be stored along
    // with the edited fields.
    EXPECT_EQ(stored.genre, QStringLiteral("Maritime mystery"));

    // Choosing the kind it already has changes nothing.
    screen->setKind(SubmissionKind::children);
    // The kind was stored as children just above, so setting it again must not mark the package as
    // edited.
    EXPECT_FALSE(screen->dirty());
}

TEST_F(PublishingPackageWorkspaceTest, AFailedSaveKeepsTheEditsAndRefusesToLeave)
{
    auto screen = open();
    screen->setFlag(&PublishingPackage::manuscriptComplete, true);
    // The table goes only after the screen is open and edited, so it is the save that runs into
    // the error.
    sql::execute(db->database(), "DROP TABLE publishing_package");
    // False tells the caller that the edits are not stored and the screen must not be left.
    EXPECT_EQ(awaitTask(key.saveIfNeeded()), std::optional<bool>(false));
    EXPECT_TRUE(screen->dirty());
    // Stops here if no message came, since front() on an empty list is invalid.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().startsWith(QStringLiteral("Could not save publishing package: ")));
}

TEST_F(PublishingPackageWorkspaceTest, TabLeavesAMultiLineFieldForTheNextOne)
{
    auto screen = open();
    screen->show();
    // A widget reports focus only inside the active window, so without this the focus checks below
    // could fail whatever Tab does.
    QApplication::setActiveWindow(screen.get());
    auto *pitch = screen->field(QStringLiteral("pitch"))->editor();
    auto *comparables = screen->field(QStringLiteral("comparables"))->editor();
    pitch->setFocus();
    QTest::keyClicks(pitch, QStringLiteral("Maritime mysteries"));
    QTest::keyClick(pitch, Qt::Key_Tab);
    EXPECT_TRUE(comparables->hasFocus());
    // Types into whichever widget holds the focus now. The two texts then show that Tab moved on
    // without leaving a tab character in the pitch.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("A woman returns"));
    EXPECT_EQ(screen->field(QStringLiteral("pitch"))->text(), QStringLiteral("Maritime mysteries"));
    EXPECT_EQ(screen->field(QStringLiteral("comparables"))->text(), QStringLiteral("A woman returns"));
}

TEST_F(PublishingPackageWorkspaceTest, TypedTextIsSavedThroughTheWindowsRegistryWhenTheProgramEnds)
{
    auto screen = open();
    screen->show();
    auto *pitch = screen->field(QStringLiteral("pitch"))->editor();
    QTest::keyClicks(pitch, QStringLiteral("She finds the keeper alive."));
    ASSERT_TRUE(screen->dirty());

    // The flush runs as the window is taken down, when no widget may be made
    // or deleted: it writes and leaves every widget of the screen as it is,
    // which then catches up on a later turn.
    QList<QPointer<QWidget>> before;
    // A QPointer turns null when its widget is deleted. Together with the count below this catches
    // both directions: the pointers reveal a deleted widget, the count a new one, and a
    // replacement cannot hide behind an unchanged number.
    for (QWidget *widget : screen->findChildren<QWidget *>())
        before << widget;
    const QStringList messagesBefore = messages;
    // The result is the number of saves that failed, so 0 means all went well.
    EXPECT_EQ(saves.flushAll(), 0);
    EXPECT_FALSE(screen->dirty());
    EXPECT_EQ(files.open(QStringLiteral("Book"))->getPublishingPackage().pitch,
              QStringLiteral("She finds the keeper alive."));
    EXPECT_EQ(screen->findChildren<QWidget *>().size(), before.size());
    EXPECT_TRUE(std::all_of(before.begin(), before.end(), [](const QPointer<QWidget> &w) { return !w.isNull(); }));
    // Saving through the registry is silent, unlike the save through the handle, which reports
    // success.
    EXPECT_EQ(messages, messagesBefore);
    // A package that cannot be written is counted as a failed save.
    QTest::keyClicks(pitch, QStringLiteral(" Again."));
    sql::execute(db->database(), "DROP TABLE publishing_package");
    EXPECT_EQ(saves.flushAll(), 1);
    // The registration ends with the screen.
    screen.reset();
    // The registry belongs to the fixture and outlives the screen, so an entry left behind would
    // refer to a destroyed object.
    EXPECT_EQ(saves.size(), 0);
}

TEST_F(PublishingPackageWorkspaceTest, ALiveLanguageSwitchTranslatesTheFormAndKeepsWhatWasTyped)
{
    auto screen = open();
    screen->show();
    QApplication::setActiveWindow(screen.get());
    // Picks a tab other than the first, so that falling back to the first one after the switch
    // would be noticed.
    screen->tabBar()->setCurrentIndex(2);
    auto *contacts = screen->field(QStringLiteral("contacts"))->editor();
    contacts->setFocus();
    QTest::keyClicks(contacts, QStringLiteral("keeper@lighthouse"));
    // The keys are sent straight to this editor without moving the focus, which stays in the
    // contacts field for the check at the end.
    QTest::keyClicks(screen->field(QStringLiteral("logline"))->editor(), QStringLiteral("A keeper lights the lamp."));
    screen->setKind(SubmissionKind::nonfiction);

    // The localization is shared by the whole process. The guard is set up before the switch and
    // brings English back however the test ends, so later tests are not run in Russian.
    const auto english = qScopeGuard([] { LocalizationScope::instance().setLocalizations(AppLocalizations()); });
    LocalizationScope::instance().setLocalizations(AppLocalizations(QStringLiteral("ru")));

    QStringList texts;
    // The search goes through all levels of children, so labels on tabs that are not open are
    // included.
    for (const QLabel *label : screen->findChildren<QLabel *>())
        texts << label->text();
    for (const char *russian : {"Логлайн", "Контактные данные", "Название книги", "Несохранённые изменения"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(russian))) << russian;
    // Finding the Russian texts is not enough: old labels left beside the new ones would show up
    // here.
    for (const char *untranslated : {"Logline", "Contact details", "Unsaved changes"})
        EXPECT_FALSE(texts.contains(QString::fromUtf8(untranslated))) << untranslated;
    EXPECT_EQ(screen->tabBar()->tabText(0), QString::fromUtf8("Позиционирование"));

    // What was typed and chosen stays, still unsaved, on the tab that was open.
    EXPECT_EQ(screen->field(QStringLiteral("contacts"))->text(), QStringLiteral("keeper@lighthouse"));
    // Fields are looked up by name again after the switch, so the checks do not rely on editor
    // pointers taken before it.
    EXPECT_EQ(screen->field(QStringLiteral("logline"))->text(), QStringLiteral("A keeper lights the lamp."));
    EXPECT_EQ(screen->currentValue().submissionKind, SubmissionKind::nonfiction);
    EXPECT_EQ(screen->tabBar()->currentIndex(), 2);
    EXPECT_TRUE(screen->dirty());
    // Typing goes on in the field that had the focus.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(".org"));
    // The cursor must have kept its place too: with it back at the start, the new letters would
    // land in front of the old text.
    EXPECT_EQ(screen->currentValue().contacts, QStringLiteral("keeper@lighthouse.org"));
}

} // namespace
} // namespace zembra::test
