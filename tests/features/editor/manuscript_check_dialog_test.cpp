/*
 * Exercises the manuscript check dialog with GoogleTest, mostly on reports built in memory by the
 * helpers below. A report goes into the dialog, the test resizes it, filters it, taps an issue or
 * clicks, and then reads the outcome from child widgets found by object name, from the list
 * model's roles and from result(). Layout changes and deferred deletions arrive as Qt events, so
 * events have to be pumped between an action and the checks that depend on it. The interface
 * language is shared through LocalizationScope, so tests that change it restore it on leaving. The
 * last test runs the real validator over a temporary project instead.
 */
#include "features/editor/manuscript_check_dialog.h"
#include "data/checks/manuscript_validator.h"
#include "data/store/project_database.h"
#include "features/editor/manuscript_issue_list.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"

#include <QLabel>
#include <QPushButton>
#include <QApplication>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace zembra;

namespace {

// Builds one finding. With a node, by default 7, it also gets a version, a span, an excerpt and
// the single suggestion "use"; length 7 matches the seven characters of "utilize". Passing
// std::nullopt makes a project-level finding with none of these, so there is no place to open and
// nothing to apply.
ManuscriptIssue issue(ManuscriptIssueSeverity severity, EditorialIssueCategory category, const QString &message,
                      std::optional<qint64> nodeId = 7)
{
    ManuscriptIssue made;
    made.severity = severity;
    made.category = category;
    made.message = message;
    made.nodeId = nodeId;
    // The value branch is wrapped in std::optional explicitly because the two branches of the
    // conditional need a common type, which a bare QString and std::nullopt do not have.
    made.nodeTitle = nodeId ? std::optional<QString>(QStringLiteral("Chapter ") + QString::number(*nodeId))
                            : std::nullopt;
    if (nodeId) {
        made.versionId = 70;
        made.offset = 4;
        made.length = 7;
        made.matchedText = QStringLiteral("utilize");
        made.excerpt = QStringLiteral("We utilize it.");
        made.suggestions = {QStringLiteral("use")};
    }
    return made;
}

// The shared sample, left unsorted on purpose for the sorting checks: info, warning, error,
// warning. Other tests rely on both orders. In the report the error sits at index 2; in the dialog
// the rows are error 0, warning 1, spelling 2, note 3. Adding or moving an issue here shifts those
// indexes and the expected counts of one error and two style findings.
ManuscriptCheckReport report()
{
    ManuscriptCheckReport made;
    made.sectionCount = 3;
    made.wordCount = 1200;
    made.languageCode = QStringLiteral("pt-BR");
    made.issues = {
        issue(ManuscriptIssueSeverity::info, EditorialIssueCategory::style, QStringLiteral("note")),
        issue(ManuscriptIssueSeverity::warning, EditorialIssueCategory::style, QStringLiteral("warning")),
        issue(ManuscriptIssueSeverity::error, EditorialIssueCategory::project, QStringLiteral("error"), std::nullopt),
        issue(ManuscriptIssueSeverity::warning, EditorialIssueCategory::spelling, QStringLiteral("spelling")),
    };
    return made;
}

QStringList messages(const std::vector<ManuscriptIssue> &issues)
{
    QStringList list;
    for (const ManuscriptIssue &i : issues)
        list << i.message;
    return list;
}


} // namespace

TEST(ManuscriptCheckDialog, SortsFiltersAndCountsAndLabelsItsContinueButton)
{
    ManuscriptCheckDialog dialog(report(), true);
    // Severity decides the order, and equal severities keep the report's order: "warning" precedes
    // "spelling" as it does in the report, although the alphabet would put it second.
    EXPECT_EQ(messages(dialog.shownIssues()),
              (QStringList{QStringLiteral("error"), QStringLiteral("warning"), QStringLiteral("spelling"),
                           QStringLiteral("note")}));
    // The label keeps the part before the region and writes it in capitals, whether the separator
    // is a hyphen or an underscore: "pt-BR" gives "PT" and "ru_RU" gives "RU".
    EXPECT_EQ(ManuscriptCheckDialog::languageLabel(QStringLiteral("pt-BR")), QStringLiteral("PT"));
    EXPECT_EQ(ManuscriptCheckDialog::languageLabel(QStringLiteral("ru_RU")), QStringLiteral("RU"));
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("metricTextlanguage"))->text(), QStringLiteral("PT"));
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("metricErrors"))->text(), QStringLiteral("1"));
    EXPECT_EQ(dialog.findChild<LocalizedButton *>(QStringLiteral("checkDialogContinue"))->englishText(),
              QStringLiteral("Export anyway"));

    // The filter narrows the rows but not the chips' figures: two rows remain, while the chips
    // still count the whole report, with All at 4.
    dialog.chooseCategory(EditorialIssueCategory::style);
    EXPECT_EQ(messages(dialog.shownIssues()), (QStringList{QStringLiteral("warning"), QStringLiteral("note")}));
    QApplication::processEvents();
    QStringList chips;
    for (QPushButton *chip : dialog.findChildren<QPushButton *>(QRegularExpression(QStringLiteral("^chip"))))
        chips << chip->text();
    // processEvents alone does not deliver deferred deletions when no event loop is running, so
    // chips that were replaced but not yet deleted would still be found as children. Dropping
    // equal texts keeps them out of the comparison.
    chips.removeDuplicates();
    EXPECT_EQ(chips, (QStringList{QStringLiteral("All (4)"), QStringLiteral("Project (1)"),
                                  QStringLiteral("Spelling (1)"), QStringLiteral("Style (2)")}));

    ManuscriptCheckReport warningsOnly = report();
    // Index 2 is the error's place in the report's own order, not in the sorted list. Without an
    // error the button reads "Continue" instead of "Export anyway".
    warningsOnly.issues.erase(warningsOnly.issues.begin() + 2);
    ManuscriptCheckDialog noErrors(warningsOnly, true);
    EXPECT_EQ(noErrors.findChild<LocalizedButton *>(QStringLiteral("checkDialogContinue"))->englishText(),
              QStringLiteral("Continue"));
    QTest::mouseClick(noErrors.findChild<LocalizedButton *>(QStringLiteral("checkDialogContinue")), Qt::LeftButton);
    // An assertion rather than an expectation, because the next line dereferences the optional and
    // must not run when the click produced no result.
    ASSERT_TRUE(noErrors.result());
    EXPECT_TRUE(noErrors.result()->proceed);

    // With false as the second argument there is nothing to continue to: the continue button is
    // not created at all, and the back button reads "Close".
    ManuscriptCheckDialog standalone(report(), false);
    EXPECT_FALSE(standalone.findChild<LocalizedButton *>(QStringLiteral("checkDialogContinue")));
    EXPECT_EQ(standalone.findChild<LocalizedButton *>(QStringLiteral("checkDialogBack"))->englishText(),
              QStringLiteral("Close"));
}

TEST(ManuscriptCheckDialog, AnEmptyReportShowsTheCheckMark)
{
    ManuscriptCheckDialog dialog(ManuscriptCheckReport{}, false);
    EXPECT_TRUE(dialog.shownIssues().empty());
    // The dialog is never shown here, so isVisible() would be false for every child. isVisibleTo()
    // asks whether the widget would appear if the dialog did.
    EXPECT_TRUE(dialog.findChild<QWidget *>(QStringLiteral("checkDialogEmpty"))->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.findChild<QPushButton *>(QStringLiteral("chipAll")));
    EXPECT_EQ(dialog.findChild<QPushButton *>(QStringLiteral("chipAll"))->text(), QStringLiteral("All (0)"));
}

TEST(ManuscriptCheckDialog, NarrowTapsOpenWideTapsSelectAndTheContextPaneOpensOrApplies)
{
    ManuscriptCheckDialog narrow(report(), true);
    // The two dialogs stand on either side of the threshold: one pixel below wideLayoutWidth is
    // narrow, and exactly wideLayoutWidth is already wide.
    narrow.resize(ManuscriptCheckDialog::wideLayoutWidth - 1, 700);
    narrow.show();
    QApplication::processEvents();
    EXPECT_FALSE(narrow.isWide());
    // Row 0 is the project error, which has no node, so row 1 is taken to have a node that the
    // result can name.
    const ManuscriptIssue warning = narrow.shownIssues().at(1);
    narrow.tapIssue(warning);
    ASSERT_TRUE(narrow.result());
    EXPECT_EQ(narrow.result()->nodeId, 7);
    EXPECT_FALSE(narrow.result()->suggestion);
    EXPECT_FALSE(narrow.result()->proceed);

    ManuscriptCheckDialog wide(report(), true);
    wide.resize(ManuscriptCheckDialog::wideLayoutWidth, 700);
    wide.show();
    QApplication::processEvents();
    EXPECT_TRUE(wide.isWide());
    // The project error (no node) is shown first; a tap selects another.
    EXPECT_EQ(wide.shownSelection()->message, QStringLiteral("error"));
    EXPECT_EQ(wide.findChild<QLabel *>(QStringLiteral("contextHeading"))->text(), QStringLiteral("Project check"));
    wide.tapIssue(wide.shownIssues().at(1));
    // In the wide layout a tap only moves the selection and leaves the dialog without a result,
    // where the same tap in the narrow layout has already produced one.
    EXPECT_FALSE(wide.result());
    QApplication::processEvents();
    EXPECT_EQ(wide.shownSelection()->message, QStringLiteral("warning"));
    EXPECT_TRUE(wide.findChild<QLabel *>(QStringLiteral("contextExcerpt"))->text().contains(QStringLiteral(
        "utilize</span>")));
    auto *apply = wide.findChild<LocalizedButton *>(QStringLiteral("contextApply"));
    ASSERT_TRUE(apply);
    QTest::mouseClick(apply, Qt::LeftButton);
    ASSERT_TRUE(wide.result());
    EXPECT_EQ(wide.result()->suggestion, QStringLiteral("use"));

    // A locked version: "Read only", no apply button, a lock in the narrow row.
    ManuscriptCheckReport locked;
    locked.issues = {issue(ManuscriptIssueSeverity::warning, EditorialIssueCategory::style, QStringLiteral("w"))};
    locked.issues.front().versionLocked = true;
    // A list holding one empty string is not an empty list: it is a suggestion to replace the
    // match with nothing, and it is shown as "remove".
    locked.issues.front().suggestions = {QString()};
    ManuscriptCheckDialog lockedWide(locked, false);
    lockedWide.resize(1200, 700);
    lockedWide.show();
    QApplication::processEvents();
    EXPECT_TRUE(lockedWide.findChild<QWidget *>(QStringLiteral("contextReadOnly")));
    EXPECT_FALSE(lockedWide.findChild<QWidget *>(QStringLiteral("contextApply")));
    EXPECT_EQ(lockedWide.findChild<QLabel *>(QStringLiteral("contextSuggestion"))->text(),
              QStringLiteral("Suggestion: remove"));
    // The fixed widths 1200 and 900 assume that wideLayoutWidth lies between them. If that
    // constant moves past either one, these checks look at the wrong layout and the widths must
    // move too.
    lockedWide.resize(900, 700);
    QApplication::processEvents();
    auto *list = lockedWide.findChild<ManuscriptIssueListView *>(QStringLiteral("checkDialogList"));
    EXPECT_EQ(ManuscriptIssueListModel::Trailing(
                  list->issueModel()->index(0).data(ManuscriptIssueListModel::trailingRole).toInt()),
              ManuscriptIssueListModel::Trailing::lockAndChevron);
}

namespace {

// What the list shows now: title and message of each row in the viewport.
QStringList visibleTexts(const ManuscriptIssueListView &list)
{
    QStringList texts;
    for (int row : list.visibleRows()) {
        const QModelIndex index = list.issueModel()->index(row);
        texts << index.data(Qt::DisplayRole).toString() + QStringLiteral(" / ")
                     + index.data(ManuscriptIssueListModel::messageRole).toString();
    }
    return texts;
}

void settle()
{
    // The order matters. The first pass handles resizes and layout, which may schedule widgets for
    // deletion; deferred deletions are then sent explicitly, as processEvents leaves them queued
    // outside a running event loop; the last pass handles whatever those deletions posted.
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

ManuscriptIssueListModel::Trailing trailingOf(const ManuscriptIssueListView &list, int row)
{
    return ManuscriptIssueListModel::Trailing(
        list.issueModel()->index(row).data(ManuscriptIssueListModel::trailingRole).toInt());
}

} // namespace

TEST(ManuscriptCheckDialog, FilteringAndSwitchingLayoutsShowOnlyTheNewRows)
{
    // Many rows, so that the list scrolls and earlier rows could linger.
    ManuscriptCheckReport many = report();
    // Sixty more infos on nodes 100 to 159 bring the list to 4 + 60 = 64 rows. Being infos added
    // after the sample, they sort behind its four issues, so rows 0 to 3 stay as the other tests
    // know them.
    for (int i = 0; i < 60; ++i)
        many.issues.push_back(issue(ManuscriptIssueSeverity::info, EditorialIssueCategory::typography,
                                    QStringLiteral("typography %1").arg(i), 100 + i));
    ManuscriptCheckDialog dialog(many, true);
    dialog.resize(ManuscriptCheckDialog::wideLayoutWidth - 100, 700);
    dialog.show();
    settle();
    ASSERT_EQ(dialog.findChildren<QAbstractItemView *>().size(), 1);
    auto *list = dialog.findChild<ManuscriptIssueListView *>(QStringLiteral("checkDialogList"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->model()->rowCount(), 64);
    QStringList shown = visibleTexts(*list);
    ASSERT_GE(shown.size(), 3);
    // Some rows must lie outside the viewport. If all 64 fitted, nothing would scroll and the
    // later checks for lingering rows would prove little.
    EXPECT_LT(shown.size(), 64);
    EXPECT_EQ(shown.front(), QStringLiteral("Project error / error"));
    // The rows are painted, not widgets: nothing lives in the viewport.
    EXPECT_TRUE(list->viewport()->findChildren<QWidget *>().isEmpty());
    EXPECT_EQ(trailingOf(*list, 1), ManuscriptIssueListModel::Trailing::applyAndChevron);

    dialog.chooseCategory(EditorialIssueCategory::style);
    settle();
    // The list pointer taken before the filter is used to the end of this dialog's checks, so the
    // dialog has to keep one view and refill it across filters and layouts rather than create
    // another.
    EXPECT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(visibleTexts(*list),
              (QStringList{QStringLiteral("Chapter 7 / warning"), QStringLiteral("Chapter 7 / note")}));

    // Wide: the same two rows beside the context pane, no apply buttons, the
    // first one highlighted; back to narrow: the apply buttons return.
    dialog.resize(ManuscriptCheckDialog::wideLayoutWidth + 100, 700);
    settle();
    ASSERT_TRUE(dialog.isWide());
    EXPECT_EQ(dialog.findChildren<QAbstractItemView *>().size(), 1);
    EXPECT_EQ(visibleTexts(*list),
              (QStringList{QStringLiteral("Chapter 7 / warning"), QStringLiteral("Chapter 7 / note")}));
    // The row loses its apply button in the wide layout, where the context pane offers that action
    // instead.
    EXPECT_EQ(trailingOf(*list, 0), ManuscriptIssueListModel::Trailing::chevron);
    EXPECT_TRUE(list->issueModel()->index(0).data(ManuscriptIssueListModel::selectedRole).toBool());
    EXPECT_FALSE(list->issueModel()->index(1).data(ManuscriptIssueListModel::selectedRole).toBool());
    EXPECT_EQ(dialog.findChildren<QLabel *>(QStringLiteral("contextHeading")).size(), 1);

    // No category means the whole report again. The filter is cleared while the dialog is still
    // wide, so the narrow layout that follows has to show all 64 rows and not the two filtered
    // ones.
    dialog.chooseCategory(std::nullopt);
    dialog.resize(ManuscriptCheckDialog::wideLayoutWidth - 100, 700);
    settle();
    EXPECT_FALSE(dialog.isWide());
    EXPECT_EQ(list->model()->rowCount(), 64);
    shown = visibleTexts(*list);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.front(), QStringLiteral("Project error / error"));
    EXPECT_EQ(trailingOf(*list, 1), ManuscriptIssueListModel::Trailing::applyAndChevron);
    EXPECT_FALSE(list->issueModel()->index(0).data(ManuscriptIssueListModel::selectedRole).toBool());
    // The context pane's widgets are gone with the wide layout.
    EXPECT_TRUE(dialog.findChildren<QLabel *>(QStringLiteral("contextHeading")).isEmpty());
    EXPECT_TRUE(list->viewport()->findChildren<QWidget *>().isEmpty());

    // A click on a row's apply button applies, a click elsewhere on it opens.
    const QRect second = list->visualRect(list->issueModel()->index(1));
    // The click point comes from the delegate's own geometry, so the test follows the button when
    // the row's layout changes instead of holding coordinates of its own.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      ManuscriptIssueDelegate::trailingButtonRect(second.adjusted(0, 0, 0, -1)).center());
    ASSERT_TRUE(dialog.result());
    EXPECT_EQ(dialog.result()->suggestion, QStringLiteral("use"));
    EXPECT_EQ(dialog.result()->issue->message, QStringLiteral("warning"));

    // A second dialog is needed because the first already holds a result from the apply click,
    // which would hide whether this click set one.
    ManuscriptCheckDialog opened(many, true);
    opened.resize(ManuscriptCheckDialog::wideLayoutWidth - 100, 700);
    opened.show();
    settle();
    auto *openedList = opened.findChild<ManuscriptIssueListView *>(QStringLiteral("checkDialogList"));
    const QRect row = openedList->visualRect(openedList->issueModel()->index(2));
    // Sixty pixels from the left edge is well away from the trailing button, so the click opens
    // the issue: the result names it but carries no suggestion.
    QTest::mouseClick(openedList->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 60, row.center().y()));
    ASSERT_TRUE(opened.result());
    EXPECT_FALSE(opened.result()->suggestion);
    EXPECT_EQ(opened.result()->issue->message, QStringLiteral("spelling"));
}

TEST(ManuscriptCheckDialog, TheFiguresAndTheRowsSuggestionLineFollowTheInterfaceLanguage)
{
    LocalizationScope::instance().setLocalizations(AppLocalizations(QStringLiteral("ru")));
    // The guard puts the default language back on every way out, including the early return of a
    // failed assertion. Otherwise later tests in the same process would compare English texts with
    // Russian ones.
    const auto english = qScopeGuard([] { LocalizationScope::instance().setLocalizations(AppLocalizations()); });
    ManuscriptCheckDialog dialog(report(), false);
    QStringList labels;
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        labels << label->text();
    // Both checks are needed: the first catches a figure left in English, the second a missing
    // one. They also fail together for a word that uiText returns unchanged, since one text cannot
    // be both absent and present.
    for (const char *figure : {"Exported sections", "Words", "Text language", "Errors", "Warnings", "Notes"}) {
        EXPECT_FALSE(labels.contains(QString::fromLatin1(figure))) << figure;
        EXPECT_TRUE(labels.contains(uiText(QString::fromLatin1(figure)))) << figure;
    }
    ManuscriptIssueListModel rows;
    rows.reset({issue(ManuscriptIssueSeverity::warning, EditorialIssueCategory::style, QStringLiteral("w"))}, false,
               std::nullopt);
    EXPECT_EQ(rows.data(rows.index(0), ManuscriptIssueListModel::suggestionRole).toString(),
              QStringLiteral("Предложение: use"));
}

TEST(ManuscriptCheckDialog, ASuggestionOfWhiteSpaceShowsWhatItPutsInPlace)
{
    // White space at the ends of a suggestion is drawn as a visible mark, with a different mark
    // for a no-break space. A dash between two spaces therefore shows a mark on each side, while
    // the space inside "it is" stays as it is.
    const struct {
        QString suggestion;
        QString shown;
    } cases[] = {
        {QStringLiteral(" "), QStringLiteral("Suggestion: \u2423")},
        {QStringLiteral("\u00a0"), QStringLiteral("Suggestion: \u237d")},
        {QStringLiteral(" \u2014 "), QStringLiteral("Suggestion: \u2423\u2014\u2423")},
        // Inside a suggestion a space reads as it is.
        {QStringLiteral("it is"), QStringLiteral("Suggestion: it is")},
        {QString(), QStringLiteral("Suggestion: remove")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.suggestion.toStdString());
        ManuscriptCheckReport spaces;
        spaces.issues = {issue(ManuscriptIssueSeverity::warning, EditorialIssueCategory::typography,
                               QStringLiteral("Double space"))};
        spaces.issues.front().suggestions = {c.suggestion};
        // The row and the context pane say the same.
        ManuscriptIssueListModel rows;
        rows.reset(spaces.issues, false, std::nullopt);
        EXPECT_EQ(rows.data(rows.index(0), ManuscriptIssueListModel::suggestionRole).toString(), c.shown);
        ManuscriptCheckDialog dialog(spaces, false);
        // The width has to reach the wide layout, since contextSuggestion belongs to the context
        // pane.
        dialog.resize(1200, 700);
        dialog.show();
        QApplication::processEvents();
        const auto *context = dialog.findChild<QLabel *>(QStringLiteral("contextSuggestion"));
        ASSERT_TRUE(context);
        EXPECT_EQ(context->text(), c.shown);
    }
}

// The figures and the category chips write a count as the analytics overview
// does, grouped by three, in English and in Russian.
TEST(ManuscriptCheckDialog, CountsAreGroupedInEveryLanguage)
{
    const auto english = qScopeGuard([] { LocalizationScope::instance().setLocalizations(AppLocalizations()); });
    ManuscriptCheckReport many;
    many.sectionCount = 1200;
    many.wordCount = 600000;
    many.languageCode = QStringLiteral("en");
    // 1234 warnings and 2345 notes make 3579 issues in all, so each figure under test has four
    // digits and needs grouping. None of them has a node, as only the counts matter.
    many.issues.assign(1234, issue(ManuscriptIssueSeverity::warning, EditorialIssueCategory::style,
                                   QStringLiteral("warning"), std::nullopt));
    many.issues.insert(many.issues.end(), 2345,
                       issue(ManuscriptIssueSeverity::info, EditorialIssueCategory::typography,
                             QStringLiteral("note"), std::nullopt));
    for (const char *language : {"en", "ru"}) {
        SCOPED_TRACE(language);
        LocalizationScope::instance().setLocalizations(AppLocalizations(QString::fromLatin1(language)));
        ManuscriptCheckDialog dialog(many, true);
        const auto metric = [&](const char *name) {
            // The object names keep their English form in both languages, so one lookup serves
            // each pass of the loop.
            return dialog.findChild<QLabel *>(QString::fromLatin1(name))->text();
        };
        EXPECT_EQ(metric("metricExportedsections"), QStringLiteral("1 200"));
        EXPECT_EQ(metric("metricWords"), QStringLiteral("600 000"));
        EXPECT_EQ(metric("metricWarnings"), QStringLiteral("1 234"));
        EXPECT_EQ(metric("metricNotes"), QStringLiteral("2 345"));
        QStringList chips;
        // Only the text after the opening bracket is kept, which drops the translated category
        // name and leaves the closing bracket: a count of 3579 ends up as "3 579)". Sorting makes
        // the order of the chips irrelevant. Exactly three are expected, so a category without
        // issues gets no chip.
        for (const QPushButton *chip : dialog.findChildren<QPushButton *>())
            if (chip->objectName().startsWith(QStringLiteral("chip")))
                chips << chip->text().section(u'(', 1);
        chips.sort();
        EXPECT_EQ(chips, (QStringList{QStringLiteral("1 234)"), QStringLiteral("2 345)"), QStringLiteral("3 579)")}));
    }
}

namespace {

// The context pane's excerpt split at its stressed span: the text before it
// and the span itself.
std::pair<QString, QString> stressedSpan(const QString &html)
{
    // For "<div>We <span>utilize</span> it.</div>" this answers "We " and "utilize". The text
    // before the span is measured from the end of the first tag, so the excerpt must open with a
    // tag of its own ahead of the span. Without a span both parts are empty.
    const qsizetype open = html.indexOf(QStringLiteral("<span"));
    const qsizetype divEnd = html.indexOf(u'>') + 1;
    if (open < 0)
        return {};
    const qsizetype spanStart = html.indexOf(u'>', open) + 1;
    const qsizetype spanEnd = html.indexOf(QStringLiteral("</span>"), spanStart);
    return {html.mid(divEnd, open - divEnd), html.mid(spanStart, spanEnd - spanStart)};
}

} // namespace

// A word repeated in its own excerpt: the context pane stresses the finding's
// own place (the one the editor selects), not the first look-alike, also
// where the excerpt was cut and its white space collapsed before the span.
TEST(ManuscriptCheckDialog, TheExcerptStressesTheIssuesOwnSpanOfARepeatedWord)
{
    // In the first case the finding includes the space before the second "the", so the expected
    // span starts with that space. In the second, runs of line breaks, tabs and spaces precede the
    // word, so its offset in the content differs from its position in the excerpt.
    const struct {
        const char *rule;
        QString content;
        QString before; // how the excerpt ends before the span
        QString span;
    } cases[] = {
        {"adjacent_repetition", QStringLiteral("We walked to the the harbour at dawn."),
         QStringLiteral("We walked to the"), QStringLiteral(" the")},
        {"nearby_repetition",
         QStringLiteral("Rain fell.\n\n\n\t    Rain fell again on the quay.    \n\n  The harbour lights shone "
                        "while the harbour slept."),
         QStringLiteral("The harbour lights shone while the "), QStringLiteral("harbour")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rule);
        // Declared before the database so that it is destroyed after it: the directory is removed
        // only once the database object is gone.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ProjectDatabase db(dir.filePath(QStringLiteral("book.zembra")));
        db.initializeProject(QStringLiteral("Harbour"), QStringLiteral("en"));
        const qint64 chapter = db.createNode(QStringLiteral("Quay"), BookNodeType::chapter);
        db.createVersion(c.content, QStringLiteral("Draft 1"), chapter);
        ManuscriptCheckReport checked = ManuscriptValidator::check(db);
        // The report is held by value and the dialog is built from it alone, so the project can be
        // closed before any widget exists.
        db.close();

        const auto found = std::find_if(checked.issues.cbegin(), checked.issues.cend(), [&](const ManuscriptIssue &i) {
            return i.ruleCode == QString::fromLatin1(c.rule);
        });
        ASSERT_NE(found, checked.issues.cend());
        const ManuscriptIssue repeated = *found;
        // The editor would select this place.
        ASSERT_TRUE(repeated.offset && repeated.length);
        ASSERT_TRUE(c.content.mid(*repeated.offset, *repeated.length).endsWith(c.span.trimmed()));
        // Proves that the finding is the second occurrence. In the first case it ends at character
        // 20, and "We walked to the the" holds "the" twice; a finding on the first occurrence
        // would count one and make the excerpt check meaningless.
        ASSERT_EQ(c.content.left(*repeated.offset + *repeated.length).count(c.span.trimmed()), 2);

        ManuscriptCheckDialog dialog(checked, false);
        dialog.resize(ManuscriptCheckDialog::wideLayoutWidth + 100, 700);
        dialog.show();
        QApplication::processEvents();
        dialog.tapIssue(repeated);
        // The first issue's pane goes once its deletion is delivered.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto *excerpt = dialog.findChild<QLabel *>(QStringLiteral("contextExcerpt"));
        ASSERT_TRUE(excerpt);
        const auto [before, span] = stressedSpan(excerpt->text());
        EXPECT_EQ(span, c.span) << excerpt->text().toStdString();
        // Only the end of the leading text is compared, so the test does not depend on where the
        // excerpt was cut. The span above must match exactly, including a leading space.
        EXPECT_TRUE(before.endsWith(c.before)) << before.toStdString();
    }
}
