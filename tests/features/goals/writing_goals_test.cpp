// The writing goals dashboard and its dialogs on a real project file: the
// tiles, the words a day still needed, the sessions, the numbers the dialogs
// accept, the writes and a failed one, read back from the file.
#include "feature_fixture.h"
#include "data/util/errors.h"
#include "features/goals/writing_goal_dialog.h"
#include "features/goals/writing_goals_controller.h"
#include "features/goals/writing_goals_dashboard.h"
#include "features/goals/writing_goals_prompts.h"
#include "features/goals/writing_goals_rules.h"
#include "features/goals/writing_goals_views.h"
#include "session/command_registry.h"
#include "session/project_repositories.h"
#include "session/workspace_save_registry.h"
#include "l10n/app_localizations.h"
#include "support/event_wait.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTest>

#include <deque>

using namespace zembra;
using namespace zembra::test;

namespace {

// Stands in for the goal dialogs without opening any: each call records what it was asked and
// answers at once with what the test put in place.
class FakeGoalsPrompts : public WritingGoalsPrompts
{
public:
    QCoro::Task<> showDashboard(std::shared_ptr<ProjectGoalsRepository> goals) override
    {
        shown.push_back(std::move(goals));
        co_return;
    }
    std::optional<WritingGoalDraft> editGoal(QWidget *, const WritingGoal &goal) override
    {
        asked.push_back(goal);
        return goalDraft;
    }
    // The current target is dropped; tests read it from the project instead.
    std::optional<qint64> editNodeGoal(QWidget *, const QString &title, std::optional<qint64>) override
    {
        nodeTitles << title;
        return nodeAnswer;
    }

    std::vector<std::shared_ptr<ProjectGoalsRepository>> shown;
    std::vector<WritingGoal> asked;
    std::optional<WritingGoalDraft> goalDraft;
    // Empty and 0 are different answers: 0 removes the chapter's target, as the test of written
    // targets shows.
    std::optional<qint64> nodeAnswer;
    QStringList nodeTitles;
};

// A real project whose goal write can be made to fail. Only the book's goal is affected; chapter
// targets are still written.
class FlakyGoalsProject : public ProjectDatabase
{
public:
    using ProjectDatabase::ProjectDatabase;
    void updateWritingGoal(std::optional<qint64> target, std::optional<qint64> daily,
                           std::optional<qint64> deadline) override
    {
        // Thrown before the base class is reached, so the goal already in the file stays as it
        // was.
        if (failWrites)
            throw StateError(QStringLiteral("The disk is full."));
        ProjectDatabase::updateWritingGoal(target, daily, deadline);
    }
    bool failWrites = false;
};

// Text of exactly count words with single spaces between them: 3 gives "word word word", 0 gives
// an empty string.
QString words(int count)
{
    QStringList all;
    for (int i = 0; i < count; ++i)
        all << QStringLiteral("word");
    return all.join(u' ');
}

// Each test gets a fresh project file on a clock that stands at 09:00 on 5 March 2025 until it is
// advanced. The database is built here and not through ProjectFiles::create, which would make a
// plain ProjectDatabase with no failure switch.
class WritingGoalsTest : public ::testing::Test
{
protected:
    WritingGoalsTest()
    {
        db = std::make_shared<FlakyGoalsProject>(files.pathOf(QStringLiteral("Goals")));
        // Set before the project is initialized, so that anything stamped from then on uses the
        // fake time.
        db->setClock(clock.function());
        db->initializeProject(QStringLiteral("Goals"), QStringLiteral("en"));
    }

    // Tests put their data into the project first and open the dashboard afterwards. The helpers
    // value and caption dereference the dashboard, so they need this call before them.
    WritingGoalsDashboard &open()
    {
        dashboard = std::make_unique<WritingGoalsDashboard>(db, prompts);
        dashboard->setClock(clock.function());
        dashboard->resize(1200, 800);
        return *dashboard;
    }
    QString value(int tile) const { return dashboard->tile(WritingGoalsDashboard::overviewTab, tile)->value(); }
    QString caption(int tile) const { return dashboard->tile(WritingGoalsDashboard::overviewTab, tile)->caption(); }

    // Declared first and so destroyed last: the temporary folder outlives the database in it, and
    // the dashboard goes before the project and the prompts it was given.
    ProjectFiles files;
    FakeClock clock;
    std::shared_ptr<FlakyGoalsProject> db;
    FakeGoalsPrompts prompts;
    std::unique_ptr<WritingGoalsDashboard> dashboard;
};

TEST_F(WritingGoalsTest, ANewProjectShowsNoTargetsAndEmptyLists)
{
    open();
    EXPECT_FALSE(dashboard->isLoading());
    EXPECT_EQ(value(0), QStringLiteral("0 words"));
    EXPECT_EQ(caption(0), QStringLiteral("No target"));
    EXPECT_EQ(value(1), QStringLiteral("0 words"));
    EXPECT_EQ(caption(1), QStringLiteral("No daily goal"));
    EXPECT_EQ(value(2), QStringLiteral("Not set"));
    EXPECT_EQ(caption(2), QStringLiteral("Set one in goal settings"));
    for (int tile = 0; tile < 3; ++tile)
        EXPECT_FALSE(dashboard->tile(WritingGoalsDashboard::overviewTab, tile)->progress());
    // The chart covers fourteen days even when nothing was ever recorded.
    ASSERT_EQ(dashboard->dayStats().size(), 14u);
    // With no words and no daily target the scale is worked out from zeros alone, and each bar
    // must still come out 2 high rather than vanish.
    const qint64 scale = writing_goals::chartScale(dashboard->dayStats(), std::nullopt);
    for (const WritingDayStat &day : dashboard->dayStats())
        EXPECT_EQ(writing_goals::chartBarHeight(day.wordsAdded, scale), 2);
    EXPECT_TRUE(dashboard->progress().empty());
    EXPECT_TRUE(dashboard->sessions().empty());
}

TEST_F(WritingGoalsTest, TheDeadlineTileAsksForTheWordsADayStillNeeded)
{
    // 80,000 words wanted, 20,000 written, the deadline 29 whole days away:
    // 60,000 over 30 days, today counted.
    const qint64 chapter = addNode(*db, QStringLiteral("One"), BookNodeType::chapter, std::nullopt, words(20000));
    (void)chapter;
    // The six hours beyond the 29th day must not add a day: 29 whole days plus today make 30, and
    // 60,000 / 30 = 2,000.
    db->updateWritingGoal(80000, 500, *clock.now + 29 * writing_goals::dayMs + 6 * 3'600'000);
    open();
    EXPECT_EQ(value(0), QStringLiteral("20 000 words"));
    EXPECT_EQ(caption(0), QStringLiteral("of 80 000"));
    // 20,000 of 80,000.
    EXPECT_DOUBLE_EQ(*dashboard->tile(WritingGoalsDashboard::overviewTab, 0)->progress(), 0.25);
    EXPECT_EQ(caption(2), QStringLiteral("2 000 words/day to finish"));

    const qint64 now = *clock.now;
    // The days are the whole days left plus one for today, and never fewer than one. Nine days and
    // nine hours give 9 + 1 = 10, so 1,000 words become 100 a day; one day gives 2, so 1,001 words
    // become 500.5, rounded up to 501. Five days past would give a negative count and is held at
    // 1. With the target reached or missing the answer is 0.
    const struct {
        std::optional<qint64> target;
        qint64 written;
        std::optional<qint64> deadline;
        qint64 perDay;
    } cases[] = {
        {80000, 20000, now + 29 * writing_goals::dayMs, 2000},
        {1000, 0, now + 9 * writing_goals::dayMs + 9 * 3'600'000, 100}, // midnight ten days on, 3 p.m.: 10 days
        {1000, 0, now + writing_goals::dayMs / 2, 1000},                // tomorrow: 1 day
        {1000, 0, now - 5 * writing_goals::dayMs, 1000},                // past: 1 day
        {1000, 1500, now + 3 * writing_goals::dayMs, 0},                // reached
        {std::nullopt, 0, now + 3 * writing_goals::dayMs, 0},           // no target
        {1001, 0, now + 1 * writing_goals::dayMs, 501},                 // rounded up
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.perDay);
        EXPECT_EQ(writing_goals::wordsPerDayToFinish({c.target, std::nullopt, c.deadline}, c.written, now), c.perDay);
    }
}

TEST_F(WritingGoalsTest, SessionsAndTheChartShowTheRecordedActivity)
{
    const qint64 chapter = addNode(*db, QStringLiteral("Written"));
    const qint64 gone = addNode(*db, QStringLiteral("Gone"));
    // Recorded while the node still exists; the activity must outlive the node, both in the
    // session list and in today's total.
    db->recordWritingActivity(gone, 30, 150);
    db->trashNode(gone);
    db->deleteNode(gone);
    clock.advance(60'000);
    db->recordWritingActivity(chapter, 650, 3000);
    clock.advance(20'000);
    // Twenty seconds after the previous entry and in the same chapter, so it joins that session:
    // three records make two sessions.
    db->recordWritingActivity(chapter, 1, 5);
    db->updateWritingGoal(std::nullopt, 500, std::nullopt);
    open();
    ASSERT_EQ(dashboard->sessions().size(), 2u);
    // The newest session comes first, although it was recorded after the one of the deleted node.
    EXPECT_EQ(dashboard->sessions()[0].nodeTitle, QStringLiteral("Written"));
    // The session starts at 09:01, a minute after the fixture's 09:00. Its two records are only 20
    // seconds apart, yet it is shown as 1 min, not 0.
    EXPECT_EQ(WritingSessions::subtitle(dashboard->sessions()[0]), QStringLiteral("05.03.2025 09:01 · 1 min"));
    // A deleted node leaves its session without a title, and the row puts its own wording in that
    // place.
    EXPECT_FALSE(dashboard->sessions()[1].nodeTitle);
    // The number in the object name is the session's index, counted from zero.
    auto *deleted = dashboard->findChild<QLabel *>(QStringLiteral("writingSession1Title"));
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->text(), QStringLiteral("Deleted chapter"));
    // 30 + 650 + 1: the words of the deleted chapter still count for the day.
    EXPECT_EQ(dashboard->todayWords(), 681);
    EXPECT_EQ(value(1), QStringLiteral("681 words"));
    EXPECT_EQ(caption(1), QStringLiteral("of 500"));
    // Today met the daily target; the scale is the best day.
    EXPECT_TRUE(writing_goals::metDailyTarget(681, 500));
    EXPECT_FALSE(writing_goals::metDailyTarget(499, 500));
    // The day's 681 words exceed the target of 500, so the target does not set the scale.
    EXPECT_EQ(writing_goals::chartScale(dashboard->dayStats(), 500), 681);
    // A day equal to the scale gets the full bar height, 170.
    EXPECT_EQ(writing_goals::chartBarHeight(681, 681), 170);
    // The days run from oldest to newest, so the last one is today; day and month carry no leading
    // zeros.
    EXPECT_EQ(writing_goals::formatChartDay(dashboard->dayStats().back().day), QStringLiteral("5.3"));
}

TEST_F(WritingGoalsTest, TheFieldsAcceptWholeNumbersOfAtLeastOne)
{
    // Surrounding spaces, a plus sign and a 0x prefix are accepted. A space between digits is not,
    // although the dashboard itself groups thousands that way. The last text has twenty digits,
    // more than a qint64 can hold, and must give no value rather than a wrapped one.
    const struct {
        const char *text;
        std::optional<qint64> value;
    } cases[] = {{"1200", 1200},  {"  1200  ", 1200}, {"+300", 300}, {"0x10", 16},        {"1 200", std::nullopt},
                 {"abc", std::nullopt}, {"0", std::nullopt}, {"-5", std::nullopt}, {"", std::nullopt},
                 {"12.5", std::nullopt}, {"99999999999999999999", std::nullopt}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(writing_goals::positiveInt(QString::fromUtf8(c.text)), c.value);
    }

    // Starts with a deadline in place, so that clearing it below has something to remove.
    WritingGoalDialog dialog(WritingGoal{5000, std::nullopt, *clock.now});
    EXPECT_EQ(dialog.findChild<QLineEdit *>(QStringLiteral("writingGoalTotal"))->text(), QStringLiteral("5000"));
    dialog.findChild<QLineEdit *>(QStringLiteral("writingGoalTotal"))->setText(QStringLiteral(" +300 "));
    // Text that is no number does not block Save: the draft further down has an empty daily goal.
    dialog.findChild<QLineEdit *>(QStringLiteral("writingGoalDaily"))->setText(QStringLiteral("abc"));
    std::optional<std::tuple<QDate, QDate, QDate>> asked;
    // This picker only notes the range it was offered and answers as if cancelled, so the deadline
    // has to remain cleared afterwards.
    dialog.setDatePicker([&](QWidget *, QDate first, QDate initial, QDate last) -> std::optional<QDate> {
        asked = std::tuple{first, initial, last};
        return std::nullopt;
    });
    dialog.clearDeadline();
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("writingGoalDeadline"))->text(), QStringLiteral("No deadline"));
    dialog.chooseDeadline();
    ASSERT_TRUE(asked);
    // The dialog is given no clock, so its range is checked against the system's date and not
    // against the fixture's fake one.
    const QDate today = QDate::currentDate();
    EXPECT_EQ(std::get<0>(*asked), today);
    // With the deadline cleared, the picker is offered a day 90 days ahead, inside a range that
    // ends 3650 days from today.
    EXPECT_EQ(std::get<1>(*asked), today.addDays(90));
    EXPECT_EQ(std::get<2>(*asked), today.addDays(3650));
    EXPECT_FALSE(dialog.deadline());
    dialog.setDatePicker([](QWidget *, QDate, QDate, QDate) { return std::optional<QDate>(QDate(2031, 1, 2)); });
    dialog.chooseDeadline();
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("writingGoalDeadline"))->text(), QStringLiteral("02.01.2031"));
    dialog.findChild<QPushButton *>(QStringLiteral("writingGoalSave"))->click();
    ASSERT_TRUE(dialog.draft());
    // A picked day is stored as its midnight in local time, in milliseconds. " +300 " became 300
    // and "abc" became no daily goal.
    EXPECT_EQ(*dialog.draft(), (WritingGoalDraft{300, std::nullopt, QDateTime(QDate(2031, 1, 2), QTime(0, 0)).toMSecsSinceEpoch()}));

    // Save answers 0 for an empty field and for an unusable number alike, and Clear answers 0 even
    // with a valid 750 typed in the field.
    const struct {
        const char *text;
        const char *button;
        qint64 answer;
    } nodeCases[] = {{"750", "nodeGoalSave", 750}, {"", "nodeGoalSave", 0}, {"-5", "nodeGoalSave", 0},
                     {"750", "nodeGoalClear", 0}};
    for (const auto &c : nodeCases) {
        SCOPED_TRACE(c.text);
        // Opened with a target of 100, so an answer of 0 or 750 cannot be the old value left over.
        NodeGoalDialog node(QStringLiteral("Chapter"), 100);
        EXPECT_EQ(node.findChild<QLabel *>(QStringLiteral("nodeGoalTitle"))->text(), QStringLiteral("Chapter · target"));
        node.findChild<QLineEdit *>(QStringLiteral("nodeGoalTarget"))->setText(QString::fromUtf8(c.text));
        node.findChild<QPushButton *>(QString::fromLatin1(c.button))->click();
        EXPECT_EQ(node.answer(), c.answer);
    }
}

TEST_F(WritingGoalsTest, TheDeadlineCalendarStartsTheKeyboardOnTheSelectedDayAndKeepsAKeyboardPick)
{
    const QDate first(2027, 3, 1);
    const QDate last(2027, 12, 31);
    // A first day inside the range is selected as it is. 10 February lies before the range, so the
    // calendar opens on its first day, 1 March, and one step right gives 2 March.
    const struct {
        const char *language;
        QDate initial;
        // The day selected when the calendar opens, and after one step right.
        QDate shown;
        QDate picked;
    } cases[] = {{"en", QDate(2027, 3, 15), QDate(2027, 3, 15), QDate(2027, 3, 16)},
                 {"ru", QDate(2027, 3, 15), QDate(2027, 3, 15), QDate(2027, 3, 16)},
                 // A stored deadline already past: the calendar starts at the
                 // first day, and a day picked with the keyboard is kept.
                 {"en", QDate(2027, 2, 10), first, QDate(2027, 3, 2)},
                 {"ru", QDate(2027, 2, 10), first, QDate(2027, 3, 2)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.initial.toString(Qt::ISODate).toStdString());
        // The language is shared by the whole process and has to be set before the dialog is
        // built; the last line of the test puts English back for the tests after it.
        LocalizationScope::instance().setLocalizations(AppLocalizations(QString::fromLatin1(c.language)));
        DeadlinePickerDialog dialog(first, c.initial, last);
        dialog.show();
        auto *calendar = dialog.findChild<QCalendarWidget *>(QStringLiteral("deadlineCalendar"));
        ASSERT_TRUE(calendar);
        EXPECT_EQ(calendar->selectedDate(), c.shown);
        // The day grid is QCalendarWidget's own table view, so it is looked up by type.
        auto *days = calendar->findChild<QTableView *>();
        ASSERT_TRUE(days);
        // The highlighted cell is the selected day.
        EXPECT_EQ(days->currentIndex().data().toInt(), c.shown.day());
        days->setFocus();
        QTest::keyClick(days, Qt::Key_Right);
        // Moving with the arrow key is enough to pick a day; no Enter or click follows.
        EXPECT_EQ(dialog.date(), c.picked);
        // Digits typed into the days change nothing and leave nothing behind
        // when the dialog goes at once (the sanitizer's leak check).
        QTest::keyClicks(days, QStringLiteral("12"));
        EXPECT_EQ(dialog.date(), c.picked);
    }
    LocalizationScope::instance().setLocalizations(AppLocalizations(QStringLiteral("en")));
}

TEST_F(WritingGoalsTest, ASwitchOfLanguageKeepsTheDeadlineCalendarOnItsDay)
{
    const QDate first(2027, 3, 1);
    const QDate last(2027, 12, 31);
    const struct {
        QDate initial;
        bool stepRight;
        // What the dialog answers after the switch.
        QDate answer;
    } cases[] = {// A past deadline left alone stays the answer: the switch picks no day.
                 {QDate(2027, 2, 10), false, QDate(2027, 2, 10)},
                 {QDate(2027, 3, 15), false, QDate(2027, 3, 15)},
                 // A day picked before the switch stays picked.
                 {QDate(2027, 3, 15), true, QDate(2027, 3, 16)}};
    // A failed ASSERT returns from the test at once, so the language is put back by a guard that
    // runs on that path too.
    const auto restore = qScopeGuard(
        []() { LocalizationScope::instance().setLocalizations(AppLocalizations(QStringLiteral("en"))); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.initial.toString(Qt::ISODate).toStdString() + (c.stepRight ? " picked" : ""));
        // The previous round left Russian set; without this the dialog would open in Russian and
        // the later call would switch nothing.
        LocalizationScope::instance().setLocalizations(AppLocalizations(QStringLiteral("en")));
        DeadlinePickerDialog dialog(first, c.initial, last);
        dialog.show();
        auto *calendar = dialog.findChild<QCalendarWidget *>(QStringLiteral("deadlineCalendar"));
        ASSERT_TRUE(calendar);
        auto *days = calendar->findChild<QTableView *>();
        ASSERT_TRUE(days);
        if (c.stepRight) {
            days->setFocus();
            QTest::keyClick(days, Qt::Key_Right);
        }
        // Kept apart from the dialog's answer because the two can differ: for the deadline of 10
        // February the calendar can only select from 1 March on, while the dialog goes on
        // answering 10 February.
        const QDate selected = calendar->selectedDate();
        LocalizationScope::instance().setLocalizations(AppLocalizations(QStringLiteral("ru")));
        // Monday first, as in a calendar opened in Russian, and the
        // highlighted cell still on the selected day.
        EXPECT_EQ(calendar->firstDayOfWeek(), Qt::Monday);
        // A selection moved by the rebuilt calendar would count as a pick and overwrite the old
        // deadline, so neither the selected day nor the answer may change.
        EXPECT_EQ(calendar->selectedDate(), selected);
        EXPECT_EQ(days->currentIndex().data().toInt(), selected.day());
        EXPECT_EQ(dialog.date(), c.answer);
    }
}

TEST_F(WritingGoalsTest, AnOpenGoalDialogKeepsWhatWasTypedWhenTheProgramEnds)
{
    // The window saves what every screen holds through one registry; an
    // open goal dialog answers what was typed, as Save would, and the caller
    // stores it as usual.
    WorkspaceSaveRegistry saves;
    DialogWritingGoalsPrompts dialogs(nullptr, &saves);
    const auto typeThenEnd = [&](const char *field, const char *text) {
        // editGoal and editNodeGoal do not return until their dialog closes, so the typing is
        // queued beforehand and runs inside the dialog's own event loop.
        QTimer::singleShot(0, [&saves, field, text]() {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            auto *edit = dialog->findChild<QLineEdit *>(QString::fromLatin1(field));
            // The typed digits have to replace the present text: the 100 already in the chapter's
            // field would otherwise stay beside the new 1200.
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromLatin1(text));
            // Stands for the program's end: the flush makes the open dialog accept what is in its
            // fields and close, which lets the waiting call return.
            saves.flushAll();
            // Never hangs: a dialog the registry did not close is cancelled.
            if (dialog->isVisible())
                dialog->reject();
        });
    };
    typeThenEnd("writingGoalDaily", "750");
    const std::optional<WritingGoalDraft> goal = dialogs.editGoal(nullptr, WritingGoal{5000, std::nullopt, std::nullopt});
    ASSERT_TRUE(goal);
    // The total was not touched, so the 5000 the dialog was opened with comes back next to the
    // typed 750.
    EXPECT_EQ(*goal, (WritingGoalDraft{5000, 750, std::nullopt}));
    // The dialog took itself out of the registry when it closed, so a later flush cannot reach a
    // dialog that is gone.
    EXPECT_EQ(saves.size(), 0);

    typeThenEnd("nodeGoalTarget", "1200");
    EXPECT_EQ(dialogs.editNodeGoal(nullptr, QStringLiteral("Chapter"), 100), std::optional<qint64>(1200));
}

TEST_F(WritingGoalsTest, GoalAndTargetsAreWrittenAndAFailedWriteIsShownAndReloaded)
{
    const qint64 chapter = addNode(*db, QStringLiteral("One"), BookNodeType::chapter, std::nullopt, words(10));
    open();
    ASSERT_EQ(dashboard->progress().size(), 1u);
    EXPECT_EQ(ChapterGoalRow::subtitle(dashboard->progress()[0]), QStringLiteral("10 words · no target"));
    prompts.nodeAnswer = 40;
    // The dashboard reloads its rows after the write, so the checks below fetch the row again
    // instead of keeping a reference to it.
    dashboard->editNodeGoal(dashboard->progress()[0]);
    EXPECT_EQ(prompts.nodeTitles, QStringList{QStringLiteral("One")});
    EXPECT_EQ(db->getNode(chapter)->targetWordCount, 40);
    EXPECT_EQ(ChapterGoalRow::subtitle(dashboard->progress()[0]), QStringLiteral("10 of 40 words"));
    prompts.nodeAnswer = 0;
    dashboard->editNodeGoal(dashboard->progress()[0]);
    // An answer of 0 is stored as no target at all, not as a target of zero words.
    EXPECT_FALSE(db->getNode(chapter)->targetWordCount);

    prompts.goalDraft = WritingGoalDraft{1000, 100, std::nullopt};
    dashboard->editGoal();
    EXPECT_EQ(db->getWritingGoal(), (WritingGoal{1000, 100, std::nullopt}));
    EXPECT_EQ(caption(0), QStringLiteral("of 1 000"));

    // Switched on only after one goal was saved, so there is an earlier goal for the dashboard to
    // fall back to.
    db->failWrites = true;
    prompts.goalDraft = WritingGoalDraft{5, 5, std::nullopt};
    dashboard->editGoal();
    EXPECT_EQ(dashboard->messageText(), QStringLiteral("Writing goal could not be saved: The disk is full."));
    // The rejected 5 and 5 must not linger on screen: the dashboard shows what the file still
    // holds.
    EXPECT_EQ(dashboard->goal(), (WritingGoal{1000, 100, std::nullopt}));
    EXPECT_EQ(caption(0), QStringLiteral("of 1 000"));
}

// The window as the controller sees it: the open book, the save of the current section and the
// running of a command. A null book means that none is open.
class FakeGoalsWindow : public GoalsWindow
{
public:
    std::shared_ptr<ProjectFileRepository> project() const override { return book; }
    QCoro::Task<> saveSection(bool showFeedback) override
    {
        // Noted before the possible failure, so a save that fails still counts as attempted.
        saves.push_back(showFeedback);
        if (failSave)
            throw StateError(QStringLiteral("Nope."));
        // Makes the function a coroutine even though it awaits nothing, so the error above reaches
        // whoever awaits the task and is not thrown by the call itself.
        co_return;
    }
    // Waits for the task to finish, so a test can check the results right after running the
    // command.
    void runCommand(QCoro::Task<> task) override { awaitTask(std::move(task)); }

    std::shared_ptr<ProjectFileRepository> book;
    std::vector<bool> saves;
    bool failSave = false;
};

TEST_F(WritingGoalsTest, TheCommandSavesQuietlyAndShowsTheDashboardOfTheOpenBook)
{
    FakeGoalsWindow window;
    WritingGoalsController controller(prompts, window);
    CommandRegistry commands;
    controller.registerCommands(commands);
    ASSERT_TRUE(commands.contains(QStringLiteral("showWritingGoals")));
    // Without a book nothing happens.
    commands.run(QStringLiteral("showWritingGoals"));
    // The command stops before the save, not merely before the dashboard.
    EXPECT_TRUE(window.saves.empty());
    EXPECT_TRUE(prompts.shown.empty());
    // A failed save does not keep the dashboard shut.
    window.book = db;
    window.failSave = true;
    commands.run(QStringLiteral("showWritingGoals"));
    // Exactly one save, asked for without feedback to the user.
    EXPECT_EQ(window.saves, std::vector<bool>{false});
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_TRUE(sameProject(prompts.shown.front(), db));
}

} // namespace
