/*
 * Operates the find and replace dialog on a real book and checks its matches, its status line and
 * the section texts that end up stored. A search is typed and started with Return; a replace then
 * asks its question through scripted prompts, which record the wording and supply the answer.
 * Stored text is read by opening the book again, not from the dialog. Further tests cover the
 * field row in the light and dark looks, Russian wording, locked versions and a replace that the
 * database refuses halfway. Language is shared by the whole process, so tests that switch it must
 * switch it back.
 */
#include "features/editor/find_replace_dialog.h"

#include "feature_fixture.h"
#include "support/event_wait.h"
#include "support/theme_for_test.h"

#include "data/store/project_database.h"
#include "ui_kit/workspace_prompts.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <deque>

using namespace zembra;

namespace {

// Answers the dialog's questions from a queue, front first, and keeps each question in English and
// as translated. With the queue empty it returns no choice at once, so an unexpected question
// cannot leave a test waiting.
class AnswerPrompts : public WorkspacePrompts
{
public:
    QCoro::Task<std::optional<int>> choose(UiText title, UiText text, std::vector<PromptAction>) override
    {
        asked << title.english() + QStringLiteral(": ") + text.english();
        shown << title.translated() + QStringLiteral(": ") + text.translated();
        std::optional<int> answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        co_return answer;
    }

    // In these tests 1 goes ahead with the replace and 0 declines it.
    std::deque<std::optional<int>> answers;
    QStringList asked;
    // As the interface language in force showed them.
    QStringList shown;
};

class FindReplaceTest : public ::testing::Test
{
protected:
    test::ProjectFiles files;
    std::shared_ptr<ProjectDatabase> db = files.create(QStringLiteral("book"));
    // Dialogs hold a pointer to this; being locals of the test bodies, they are destroyed before
    // it.
    AnswerPrompts prompts;

    qint64 add(const QString &title, const QString &text) { return test::addNode(*db, title, BookNodeType::chapter, {}, text); }
    // Opens the book anew, so a replacement counts only once it has reached the store.
    QString text(qint64 nodeId) { return files.open(QStringLiteral("book"))->getCurrentVersion(nodeId)->content; }
    // The dialog ticks and locks versions, not sections, hence the step from section id to version
    // id.
    qint64 versionOf(qint64 nodeId) { return db->getCurrentVersion(nodeId)->id; }

    // Setting the text alone is not relied on to search; Return starts it. Callers read the
    // matches straight afterwards, so the search has to finish within the key press.
    void search(FindReplaceDialog &dialog, const QString &query)
    {
        dialog.findField()->setText(query);
        QTest::keyClick(dialog.findField(), Qt::Key_Return);
    }
    // Gives 0 for a section that is not listed, so absence can be compared like any other count.
    qint64 countFor(const FindReplaceDialog &dialog, qint64 nodeId)
    {
        for (const ProjectTextMatch &match : dialog.matches()) {
            if (match.nodeId == nodeId)
                return match.matchCount;
        }
        return 0;
    }
};

} // namespace

TEST_F(FindReplaceTest, SearchesTheLiteralTextWithOrWithoutCase)
{
    const qint64 dots = add(QStringLiteral("Dots"), QStringLiteral("a.b and axb"));
    const qint64 words = add(QStringLiteral("Words"), QStringLiteral("Word, word and WORD"));
    FindReplaceDialog dialog(db, &prompts);
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("FindReplaceEmpty"))->text(), QStringLiteral("Enter text to search"));

    // Read as a pattern, the dot would also match "axb" and the count would be 2.
    search(dialog, QStringLiteral("a.b"));
    ASSERT_EQ(dialog.matches().size(), 1u);
    EXPECT_EQ(countFor(dialog, dots), 1);

    search(dialog, QStringLiteral("Word"));
    EXPECT_EQ(countFor(dialog, words), 3);
    EXPECT_EQ(dialog.statusText(), QStringLiteral("1 version, 3 occurrences"));
    // The chip searches again at once.
    QTest::mouseClick(dialog.matchCaseChip(), Qt::LeftButton);
    // With case respected only the first of "Word", "word" and "WORD" is left.
    EXPECT_EQ(countFor(dialog, words), 1);

    // A single space is searched, not trimmed away.
    QTest::mouseClick(dialog.matchCaseChip(), Qt::LeftButton);
    search(dialog, QStringLiteral(" "));
    // Both texts contain spaces, so both sections are listed.
    EXPECT_EQ(dialog.matches().size(), 2u);

    search(dialog, QStringLiteral("nowhere"));
    EXPECT_TRUE(dialog.matches().empty());
    // The same label first invited a search; after one without matches it has to say so instead.
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("FindReplaceEmpty"))->text(), QStringLiteral("No matches found"));
}

TEST_F(FindReplaceTest, EnterInTheShownDialogFindsAndLeavesMatchCaseAlone)
{
    const qint64 words = add(QStringLiteral("Words"), QStringLiteral("Word, word and WORD"));
    FindReplaceDialog dialog(db, &prompts);
    dialog.show();
    // QDialog answers Enter by clicking its default button only if that button is visible, so a
    // hidden dialog would not exercise this path.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.findField()->setFocus();
    QTest::keyClicks(dialog.findField(), QStringLiteral("word"));
    QTest::keyClick(dialog.findField(), Qt::Key_Return);
    EXPECT_FALSE(dialog.matchCaseChip()->isChecked());
    EXPECT_EQ(countFor(dialog, words), 3);
    // Return must not close the dialog either.
    EXPECT_TRUE(dialog.isVisible());
    // Enter in the replacement field neither toggles the chip nor replaces.
    dialog.replaceField()->setFocus();
    QTest::keyClicks(dialog.replaceField(), QStringLiteral("x"));
    QTest::keyClick(dialog.replaceField(), Qt::Key_Return);
    EXPECT_FALSE(dialog.matchCaseChip()->isChecked());
    EXPECT_EQ(text(words), QStringLiteral("Word, word and WORD"));
}

TEST_F(FindReplaceTest, FilledFieldsKeepTheirLabelsAndTheRowHasOneControlHeight)
{
    // The style sheet of each look keeps the heights the row sets.
    test::ThemeForTest theme;
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        SCOPED_TRACE(brightness == Brightness::light ? "light" : "dark");
        theme.set(AppThemePalette::burgundy, brightness);
        FindReplaceDialog dialog(db, &prompts);
        dialog.resize(1200, 800);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClicks(dialog.findField(), QStringLiteral("word"));
        QTest::keyClicks(dialog.replaceField(), QStringLiteral("term"));
        // The widgets have different parents, so their positions can be compared only after
        // mapping them to the dialog.
        const auto inDialog = [&](QWidget *widget) { return QRect(widget->mapTo(&dialog, QPoint(0, 0)), widget->size()); };
        for (QLineEdit *field : {dialog.findField(), dialog.replaceField()}) {
            // The label names the field above it while the field holds text.
            auto *label = qobject_cast<QLabel *>(field->parentWidget()->findChildren<QLabel *>().value(0));
            // value(0) yields null when there is no label, and the lines below dereference it.
            ASSERT_NE(label, nullptr);
            EXPECT_TRUE(label->isVisible());
            EXPECT_EQ(label->buddy(), field);
            EXPECT_FALSE(label->text().isEmpty());
            // QRect::bottom is the last row inside the rectangle: a label at 0 with height 16 ends
            // at 15, above a field starting at 16.
            EXPECT_LE(inDialog(label).bottom(), inDialog(field).top());
        }
        EXPECT_EQ(dialog.findChild<QWidget *>(QStringLiteral("FindFieldLabelled"))->findChild<QLabel *>()->text(),
                  QStringLiteral("Find"));
        EXPECT_EQ(dialog.findChild<QWidget *>(QStringLiteral("ReplaceFieldLabelled"))->findChild<QLabel *>()->text(),
                  QStringLiteral("Replace with"));
        const QRect find = inDialog(dialog.findField());
        // The element type is spelled out because the braces mix pointers to different widget
        // classes. The find field is the reference for the top edge, so its own height is checked
        // after the loop.
        for (QWidget *control : std::initializer_list<QWidget *>{dialog.replaceField(), dialog.matchCaseChip(),
                                                                 dialog.findButton()}) {
            SCOPED_TRACE(control->objectName().toStdString());
            EXPECT_EQ(control->height(), FindReplaceDialog::controlHeight);
            EXPECT_EQ(inDialog(control).top(), find.top());
        }
        EXPECT_EQ(find.height(), FindReplaceDialog::controlHeight);
    }
}

TEST_F(FindReplaceTest, LockedVersionsAreListedButNeverTickedOrChanged)
{
    const qint64 open = add(QStringLiteral("Open"), QStringLiteral("the cat"));
    const qint64 locked = add(QStringLiteral("Locked"), QStringLiteral("the cat and the cat"));
    db->setVersionLocked(true, versionOf(locked));
    FindReplaceDialog dialog(db, &prompts);
    search(dialog, QStringLiteral("cat"));
    ASSERT_EQ(dialog.matches().size(), 2u);
    // A search ticks what it finds, except for locked versions.
    EXPECT_EQ(dialog.tickedVersionIds(), QSet<qint64>{versionOf(open)});
    // Counts everything found: one occurrence in the open version and two in the locked one. The
    // selected count below leaves the locked ones out and is 1.
    EXPECT_EQ(dialog.statusText(), QStringLiteral("2 versions, 3 occurrences, 1 locked"));
    // Each count takes the form of its number, in Russian too.
    LocalizationScope::instance().setLocalizations(AppLocalizations(QStringLiteral("ru")));
    // No new search has run, so the status must be worded again from the same counts.
    EXPECT_EQ(dialog.statusText(), QStringLiteral("2 версии, 3 вхождения, заблокировано: 1"));
    LocalizationScope::instance().setLocalizations(AppLocalizations());
    EXPECT_EQ(dialog.selectedOccurrences(), 1);
    EXPECT_EQ(dialog.replaceButton()->englishText(), QStringLiteral("Replace selected (1)"));

    // Rows are named after the version id, so the locked one is found whatever its place in the
    // list.
    QWidget *lockedRow = dialog.rows()->findChild<QWidget *>(QStringLiteral("FindReplaceRow_") + QString::number(versionOf(locked)));
    ASSERT_TRUE(lockedRow);
    EXPECT_TRUE(lockedRow->findChild<QWidget *>(QStringLiteral("FindReplaceLocked")));
    EXPECT_FALSE(lockedRow->findChild<QCheckBox *>()->isEnabled());
    // Ticking from code bypasses the disabled check box, so the dialog itself has to ignore the
    // request.
    dialog.setTicked(versionOf(locked), true);
    EXPECT_EQ(dialog.tickedVersionIds(), QSet<qint64>{versionOf(open)});

    dialog.replaceField()->setText(QStringLiteral("dog"));
    prompts.answers = {1};
    test::awaitTask(dialog.replaceSelected());
    EXPECT_EQ(text(open), QStringLiteral("the dog"));
    EXPECT_EQ(text(locked), QStringLiteral("the cat and the cat"));
    // One occurrence in one version reads in the singular.
    EXPECT_EQ(prompts.asked.last(), QStringLiteral("Replace selected matches: Replace 1 occurrence in 1 version?"));
    EXPECT_EQ(dialog.statusText(), QStringLiteral("Replaced 1 occurrence in 1 version"));
}

TEST_F(FindReplaceTest, ReplacesTheTickedVersionsLiterallyAndSearchesAgain)
{
    const qint64 one = add(QStringLiteral("One"), QStringLiteral("cat cat"));
    const qint64 two = add(QStringLiteral("Two"), QStringLiteral("a cat"));
    const qint64 three = add(QStringLiteral("Three"), QStringLiteral("cat in three"));
    FindReplaceDialog dialog(db, &prompts);
    search(dialog, QStringLiteral("cat"));
    // Leaves two occurrences in the first section and one in the second, the "3 occurrences in 2
    // versions" of the question below.
    dialog.setTicked(versionOf(three), false);

    // Identical texts ask nothing and change nothing.
    dialog.replaceField()->setText(QStringLiteral("cat"));
    // No answer is queued, and the empty record afterwards shows that the comparison comes before
    // the question.
    test::awaitTask(dialog.replaceSelected());
    EXPECT_EQ(dialog.statusText(), QStringLiteral("Find and replacement text are identical"));
    EXPECT_TRUE(prompts.asked.isEmpty());

    // Declining the question changes nothing.
    dialog.replaceField()->setText(QStringLiteral("$1 dog"));
    prompts.answers = {0};
    test::awaitTask(dialog.replaceSelected());
    EXPECT_EQ(prompts.asked.last(), QStringLiteral("Replace selected matches: Replace 3 occurrences in 2 versions?"));
    EXPECT_EQ(text(one), QStringLiteral("cat cat"));
    // In Russian the question's fixed words are translated around its numbers.
    LocalizationScope::instance().setLocalizations(AppLocalizations(QStringLiteral("ru")));
    prompts.answers = {0};
    // Asks again without a new search: declining kept the matches and the ticks.
    test::awaitTask(dialog.replaceSelected());
    // Restored before the check, which still works because the translated wording was stored when
    // the question was asked.
    LocalizationScope::instance().setLocalizations(AppLocalizations());
    EXPECT_EQ(prompts.shown.last(), QStringLiteral("Заменить выбранные совпадения: Заменить 3 вхождения в 2 версиях?"));

    prompts.answers = {1};
    test::awaitTask(dialog.replaceSelected());
    // A dollar sign and a digit are inserted as written.
    EXPECT_EQ(text(one), QStringLiteral("$1 dog $1 dog"));
    EXPECT_EQ(text(two), QStringLiteral("a $1 dog"));
    EXPECT_EQ(text(three), QStringLiteral("cat in three"));
    // Only what is left is listed, and the message replaces the counts.
    ASSERT_EQ(dialog.matches().size(), 1u);
    // The first two sections no longer contain "cat"; the unticked one still does.
    EXPECT_EQ(dialog.matches().front().nodeId, three);
    EXPECT_EQ(dialog.statusText(), QStringLiteral("Replaced 3 occurrences in 2 versions"));
    EXPECT_FALSE(dialog.busy());

    // Closing tells the window that text changed; "Open section" names the item.
    QTest::mouseClick(dialog.rows()->itemWidget(dialog.rows()->item(0))->findChild<QAbstractButton *>(QStringLiteral("FindReplaceOpen")),
                      Qt::LeftButton);
    // The changed flag comes from the earlier replace, and the id from the one row left.
    EXPECT_EQ(dialog.result(), (FindReplaceResult{true, three}));
}

TEST_F(FindReplaceTest, AReplaceThatFailsLeavesTheBookUnchanged)
{
    const qint64 one = add(QStringLiteral("One"), QStringLiteral("cat one"));
    const qint64 two = add(QStringLiteral("Two"), QStringLiteral("cat two"));
    const qint64 three = add(QStringLiteral("Three"), QStringLiteral("cat three"));
    {
        // The last version the replace writes refuses the change.
        SQLite::Database raw(files.pathOf(QStringLiteral("book")).toStdString(), SQLite::OPEN_READWRITE);
        // ABORT undoes only the statement that raised it. The earlier versions therefore keep
        // their text only if the replace is rolled back as a whole.
        raw.exec("CREATE TRIGGER refuse BEFORE UPDATE ON node_versions WHEN NEW.id = "
                 + std::to_string(versionOf(three)) + " BEGIN SELECT RAISE(ABORT, 'disk refused'); END");
    }
    FindReplaceDialog dialog(db, &prompts);
    search(dialog, QStringLiteral("cat"));
    // The refusing version must be among the ticked ones, or the replace would succeed.
    ASSERT_EQ(dialog.tickedVersionIds().size(), 3);
    dialog.replaceField()->setText(QStringLiteral("dog"));
    prompts.answers = {1};
    test::awaitTask(dialog.replaceSelected());
    EXPECT_TRUE(dialog.statusText().startsWith(QStringLiteral("Replace failed: "))) << qPrintable(dialog.statusText());
    EXPECT_TRUE(dialog.statusText().contains(QStringLiteral("disk refused")));
    EXPECT_FALSE(dialog.busy());
    // Nothing was stored, so the window must not be told that text changed.
    EXPECT_FALSE(dialog.result().changed);
    EXPECT_EQ(text(one), QStringLiteral("cat one"));
    EXPECT_EQ(text(two), QStringLiteral("cat two"));
    EXPECT_EQ(text(three), QStringLiteral("cat three"));
}
