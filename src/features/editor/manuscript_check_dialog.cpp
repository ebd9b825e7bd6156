/*
 * Shows a finished manuscript check in a modal dialog with summary figures, category filter chips,
 * the issue list and, when the window is wide enough, a pane on the selected issue. The
 * constructor sorts the report's issues once and lays out the fixed widgets; after that rebuild()
 * derives the visible rows, chip states and context pane from the sorted issues, the chosen
 * category, the selection and the wide flag. Choosing a chip, selecting an issue, crossing the
 * width threshold and changing theme or language all lead back to rebuild(). Opening an issue,
 * applying a suggestion or continuing to export goes through finish(), which stores the result
 * before the dialog is accepted; closing goes through reject() and stores nothing.
 */
#include "features/editor/manuscript_check_dialog.h"

#include "features/editor/manuscript_issue_list.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "l10n/number_text.h"
#include "l10n/tooltip.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace zembra {

namespace {

constexpr int barPadding = 16;
constexpr int severityIconSize = 22;
constexpr int metricIconSize = 20;
constexpr int emptyIconSize = 72;
constexpr double excerptLineHeight = 1.55;

const QColor noIssuesColor(0x2F, 0x6F, 0x50);

// The order of the chips after "All". buildChips walks this array, so a category that is not
// listed here gets no chip and its issues can be seen under "All" alone.
constexpr EditorialIssueCategory categoryOrder[] = {
    EditorialIssueCategory::project,    EditorialIssueCategory::spelling, EditorialIssueCategory::punctuation,
    EditorialIssueCategory::typography, EditorialIssueCategory::style,    EditorialIssueCategory::dialogue,
};

// Sort key for sortedIssues: the smaller number comes first in the list. Info leaves the switch
// and takes the final return, as would a value the switch does not name.
int severityRank(ManuscriptIssueSeverity severity)
{
    switch (severity) {
    case ManuscriptIssueSeverity::error: return 0;
    case ManuscriptIssueSeverity::warning: return 1;
    case ManuscriptIssueSeverity::info: break;
    }
    return 2;
}

// No category stands for the "All" chip and gets the filter icon. Dialogue breaks out of the
// switch to the last return, so the function returns a name on every path.
QString categoryIcon(std::optional<EditorialIssueCategory> category)
{
    if (!category)
        return QStringLiteral("filter_list");
    switch (*category) {
    case EditorialIssueCategory::project: return QStringLiteral("rule_folder");
    case EditorialIssueCategory::spelling: return QStringLiteral("spellcheck");
    case EditorialIssueCategory::punctuation: return QStringLiteral("format_quote");
    case EditorialIssueCategory::typography: return QStringLiteral("text_format");
    case EditorialIssueCategory::style: return QStringLiteral("menu_book");
    case EditorialIssueCategory::dialogue: break;
    }
    return QStringLiteral("record_voice_over");
}

// Looks the colour up at the moment of the call. A caller that keeps the QColor keeps the old
// shade after a theme change, so it must call again or be rebuilt.
QColor themeColor(ColorRole role)
{
    return ThemeScope::instance().theme().color(role);
}

// An icon in a colour taken from the theme in force, drawn again when it
// changes.
QLabel *iconLabel(const QString &name, int size, std::function<QColor()> color)
{
    auto *label = new QLabel;
    label->setFixedSize(size, size);
    // The colour arrives as a function, not a value, so that each drawing asks for the shade then
    // in force. The label's pixel ratio is read at the same moment, to give the pixmap enough
    // pixels for the screen.
    followTheme(label, [label, name, size, shade = std::move(color)]() {
        label->setPixmap(app_icons::pixmap(name, size, shade(), label->devicePixelRatioF()));
    });
    return label;
}

// Captures the role and not its colour, which leaves the lookup to the time of drawing. iconLabel
// and followTextColor depend on this to pick up a new theme.
std::function<QColor()> roleColor(ColorRole role)
{
    return [role]() { return themeColor(role); };
}

// The counterpart of roleColor for severities: the shade is asked for again on each call.
std::function<QColor()> severityShade(ManuscriptIssueSeverity severity)
{
    return [severity]() { return issue_look::severityColor(severity); };
}

// A label's text colour taken from the theme in force.
void followTextColor(QLabel *label, std::function<QColor()> color)
{
    followTheme(label, [label, shade = std::move(color)]() {
        label->setStyleSheet(QStringLiteral("color: %1;").arg(shade().name()));
    });
}

QWidget *divider(Qt::Orientation orientation)
{
    auto *line = new QFrame;
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    followTheme(line, [line]() {
        line->setStyleSheet(
            QStringLiteral("color: %1; background: %1;").arg(themeColor(ColorRole::outlineVariant).name()));
    });
    line->setFixedHeight(orientation == Qt::Horizontal ? 1 : QWIDGETSIZE_MAX);
    if (orientation == Qt::Vertical)
        line->setFixedWidth(1);
    return line;
}

// Where the issue's span stands in its excerpt: the place the check
// recorded, or, for an issue that has none, the first case-insensitive
// occurrence of the trimmed matched text. Empty when there is nothing to
// stress.
std::pair<qsizetype, qsizetype> excerptSpan(const ManuscriptIssue &issue, const QString &excerpt)
{
    // A recorded place is final: if it does not fit the excerpt, nothing is stressed and the text
    // search below is not tried, since it might mark another occurrence of the same words.
    if (issue.excerptOffset && issue.excerptLength) {
        const qsizetype at = *issue.excerptOffset;
        const qsizetype length = *issue.excerptLength;
        if (at >= 0 && length > 0 && at + length <= excerpt.size())
            return {at, length};
        return {0, 0};
    }
    const QString matched = issue.matchedText.value_or(QString()).trimmed();
    // For the excerpt "He said Teh word" and the matched text " teh ", trimming leaves "teh",
    // which is found at 8, so the result is {8, 3}. An empty match is kept from indexOf, which
    // would report it at 0.
    const qsizetype at = matched.isEmpty() ? -1 : excerpt.indexOf(matched, 0, Qt::CaseInsensitive);
    return at < 0 ? std::pair<qsizetype, qsizetype>{0, 0} : std::pair{at, matched.size()};
}

// The excerpt with the issue's span stressed.
QString highlightedExcerpt(const ManuscriptIssue &issue)
{
    // Offsets count characters of the raw excerpt, so the text is cut first and each piece is
    // escaped afterwards. Escaping the whole first would shift them: one "&" before the span
    // becomes "&amp;" and moves it by four places.
    const QString excerpt = issue.excerpt.value_or(QString());
    const auto [at, length] = excerptSpan(issue, excerpt);
    QString html = QStringLiteral("<div style=\"line-height:%1%;\">").arg(int(excerptLineHeight * 100));
    if (length == 0) {
        // A zero length is excerptSpan's sign for "nothing to stress", whatever the offset beside
        // it.
        html += excerpt.toHtmlEscaped();
    } else {
        html += excerpt.left(at).toHtmlEscaped();
        // Theme colours are written into the HTML as fixed values. They stay right because
        // rebuildContext makes the excerpt again when the theme changes.
        html += QStringLiteral("<span style=\"font-weight:bold; background-color:%1; color:%2;\">")
                    .arg(themeColor(ColorRole::tertiaryContainer).name(),
                         themeColor(ColorRole::onTertiaryContainer).name());
        html += excerpt.mid(at, length).toHtmlEscaped() + QStringLiteral("</span>");
        html += excerpt.mid(at + length).toHtmlEscaped();
    }
    // Done after escaping, so that the inserted tags are not escaped themselves. The markup added
    // above holds no line breaks, so just those of the excerpt are replaced.
    html.replace(u'\n', QStringLiteral("<br/>"));
    return html + QStringLiteral("</div>");
}

void clearLayout(QLayout *layout)
{
    // takeAt hands over ownership of the item, which is why it is deleted below. Taking index 0
    // until null comes back empties the layout without an index that shifts as items leave.
    while (QLayoutItem *item = layout->takeAt(0)) {
        // Hidden at once: a widget waiting for its deletion must not stay
        // on screen under the new ones.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        // A nested layout does not own its widgets, so they must be cleared before the item, which
        // is that layout itself, is deleted. Otherwise the rows of the old context would stay
        // behind as children of the pane.
        if (QLayout *child = item->layout())
            clearLayout(child);
        delete item;
    }
}

} // namespace

ManuscriptCheckDialog::ManuscriptCheckDialog(ManuscriptCheckReport report, bool beforeExport, QWidget *parent)
    : QDialog(parent)
    , _report(std::move(report))
    , _beforeExport(beforeExport)
{
    setObjectName(QStringLiteral("manuscriptCheckDialog"));
    followLanguage(this, [this]() { setWindowTitle(uiText(QStringLiteral("Manuscript check"))); });
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // App bar.
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(barPadding / 2, barPadding / 2, barPadding, barPadding / 2);
    auto *close = new IconButton(QStringLiteral("close"), QStringLiteral("Close"), [this]() { reject(); });
    close->setObjectName(QStringLiteral("checkDialogClose"));
    bar->addWidget(close);
    auto *title = new LocalizedText(QStringLiteral("Manuscript check"));
    applyTextStyle(title, AppTextStyle::titleLarge);
    bar->addWidget(title, 1);
    layout->addLayout(bar);

    // Header band: the figures, then the category chips.
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("checkDialogHeader"));
    header->setAutoFillBackground(true);
    setThemeBackground(header, ColorRole::surfaceContainerLow);
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(barPadding, barPadding, barPadding, barPadding);
    auto *figures = new QHBoxLayout;
    figures->setSpacing(28);
    // The label is the untranslated text: it serves as the key for LocalizedText and, without
    // spaces, as part of the object name. A figure without a severity is drawn in the neutral text
    // colour.
    struct Metric
    {
        const char *icon;
        QString value;
        const char *label;
        std::optional<ManuscriptIssueSeverity> severity;
    };
    const Metric metrics[] = {
        {"article", formatGroupedInteger(qint64(_report.sectionCount)), "Exported sections", std::nullopt},
        {"notes", formatGroupedInteger(qint64(_report.wordCount)), "Words", std::nullopt},
        {"translate", languageLabel(_report.languageCode), "Text language", std::nullopt},
        {"error_outline", formatGroupedInteger(qint64(_report.count(ManuscriptIssueSeverity::error))), "Errors",
         ManuscriptIssueSeverity::error},
        {"warning_amber", formatGroupedInteger(qint64(_report.count(ManuscriptIssueSeverity::warning))), "Warnings",
         ManuscriptIssueSeverity::warning},
        {"info_outline", formatGroupedInteger(qint64(_report.count(ManuscriptIssueSeverity::info))), "Notes",
         ManuscriptIssueSeverity::info},
    };
    for (const Metric &metric : metrics) {
        // One colour function is shared by the icon, the value and the label of a figure, so the
        // three change together with the theme.
        const std::function<QColor()> color =
            metric.severity ? severityShade(*metric.severity) : roleColor(ColorRole::onSurfaceVariant);
        auto *cell = new QHBoxLayout;
        cell->setSpacing(8);
        cell->addWidget(iconLabel(QString::fromLatin1(metric.icon), metricIconSize, color), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *value = new QLabel(metric.value);
        // Built from the untranslated label, so the name is the same in all languages: "Exported
        // sections" gives "metricExportedsections".
        value->setObjectName(QStringLiteral("metric") + QString::fromLatin1(metric.label).remove(u' '));
        applyTextStyle(value, AppTextStyle::titleMedium);
        QFont bold = value->font();
        bold.setBold(true);
        value->setFont(bold);
        followTextColor(value, color);
        auto *label = new LocalizedText(UiText(QString::fromLatin1(metric.label)));
        applyTextStyle(label, AppTextStyle::labelMedium);
        followTextColor(label, color);
        texts->addWidget(value);
        texts->addWidget(label);
        cell->addLayout(texts);
        figures->addLayout(cell);
    }
    figures->addStretch(1);
    headerLayout->addLayout(figures);

    auto *chips = new QWidget;
    _chipRow = new QHBoxLayout(chips);
    _chipRow->setContentsMargins(0, 0, 0, 0);
    _chipRow->setSpacing(8);
    auto *chipScroll = new QScrollArea;
    chipScroll->setObjectName(QStringLiteral("checkDialogChips"));
    chipScroll->setWidget(chips);
    // Lets the row of chips fill the width when it is short and scroll sideways when it is not.
    // Vertical scrolling is off because the area has a fixed height for one row.
    chipScroll->setWidgetResizable(true);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setFixedHeight(48);
    chipScroll->setStyleSheet(QStringLiteral("background: transparent;"));
    headerLayout->addWidget(chipScroll);
    layout->addWidget(header);

    // Body: the empty state, or the list with the context pane.
    _body = new QStackedWidget;
    auto *empty = new QWidget;
    empty->setObjectName(QStringLiteral("checkDialogEmpty"));
    auto *emptyLayout = new QVBoxLayout(empty);
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(iconLabel(QStringLiteral("check_circle"), emptyIconSize, []() { return noIssuesColor; }), 0,
                           Qt::AlignHCenter);
    auto *noIssues = new LocalizedText(QStringLiteral("No manuscript issues found"));
    applyTextStyle(noIssues, AppTextStyle::titleMedium);
    QFont boldFont = noIssues->font();
    boldFont.setBold(true);
    noIssues->setFont(boldFont);
    emptyLayout->addWidget(noIssues, 0, Qt::AlignHCenter);
    emptyLayout->addStretch(1);
    // The empty state must be added first and the content second: rebuild() switches between them
    // by the indexes 0 and 1.
    _body->addWidget(empty);

    auto *content = new QWidget;
    auto *contentLayout = new QHBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    _list = new ManuscriptIssueListView;
    _list->setObjectName(QStringLiteral("checkDialogList"));
    // The delegate reports a row number, which has meaning just for the rows the model holds now;
    // it is turned into the issue at once, before a rebuild can change the rows.
    connect(_list->issueDelegate(), &ManuscriptIssueDelegate::rowTapped, this,
            [this](int row) { tapIssue(_list->issueModel()->issue(row)); });
    connect(_list->issueDelegate(), &ManuscriptIssueDelegate::applyTapped, this,
            [this](int row) { applyIssue(_list->issueModel()->issue(row)); });
    contentLayout->addWidget(_list, 1);
    _divider = divider(Qt::Vertical);
    contentLayout->addWidget(_divider);
    auto *contextScroll = new QScrollArea;
    contextScroll->setWidgetResizable(true);
    contextScroll->setFrameShape(QFrame::NoFrame);
    _contextPane = contextScroll;
    auto *context = new QWidget;
    context->setObjectName(QStringLiteral("checkDialogContext"));
    _contextLayout = new QVBoxLayout(context);
    _contextLayout->setContentsMargins(24, 24, 24, 24);
    _contextLayout->setSpacing(12);
    contextScroll->setWidget(context);
    contentLayout->addWidget(contextScroll, 1);
    _body->addWidget(content);
    layout->addWidget(_body, 1);

    // Bottom bar.
    layout->addWidget(divider(Qt::Horizontal));
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(barPadding, barPadding / 2, barPadding, barPadding / 2);
    bottom->addStretch(1);
    auto *back = new LocalizedButton(beforeExport ? QStringLiteral("Back to editor") : QStringLiteral("Close"),
                                     ButtonKind::text);
    back->setObjectName(QStringLiteral("checkDialogBack"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // one of them. It is turned off for the buttons made here, so that Enter does not close the
    // dialog or start an export by accident.
    back->setAutoDefault(false);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(back);
    // The button to go on exists just for a check made before an export. Errors do not block the
    // export; they change the wording to "Export anyway".
    if (beforeExport) {
        const bool hasErrors = _report.count(ManuscriptIssueSeverity::error) > 0;
        auto *proceed = new LocalizedButton(hasErrors ? QStringLiteral("Export anyway") : QStringLiteral("Continue"),
                                            ButtonKind::filled);
        proceed->setObjectName(QStringLiteral("checkDialogContinue"));
        proceed->setIconName(QStringLiteral("ios_share"));
        proceed->setAutoDefault(false);
        // The first field is true here and false in openIssue and applyIssue, which is how the
        // caller tells going on with the export from a jump to an issue. No node, issue or
        // suggestion goes with it.
        connect(proceed, &QPushButton::clicked, this, [this]() { finish({true, {}, {}, {}}); });
        bottom->addWidget(proceed);
    }
    layout->addLayout(bottom);

    // Sorted once: filtering keeps the order.
    _sorted = sortedIssues(_report.issues);
    // The chips must exist before the first rebuild(), which marks the chosen one through
    // updateChips.
    buildChips();
    // Opens exactly at the threshold. resizeEvent compares with >=, so this width already counts
    // as wide and shows both panes.
    resize(wideLayoutWidth, 720);
    rebuild();
    // The chips, the list's rows and the issue in context are drawn from the
    // theme and written in the language in force: both are redone on a change.
    const auto redo = [this]() {
        dressChips();
        rebuild();
        _list->viewport()->update();
    };
    // The dialog is given as the context object, so Qt drops both connections when it is destroyed
    // and the long-lived scopes do not call into a dead dialog.
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, redo);
    connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, this, redo);
}

std::vector<ManuscriptIssue> ManuscriptCheckDialog::sortedIssues(std::vector<ManuscriptIssue> issues)
{
    // The stable sort keeps the report's order within a severity: info A, error B, warning C,
    // error D becomes B, D, C, A.
    std::stable_sort(issues.begin(), issues.end(), [](const ManuscriptIssue &a, const ManuscriptIssue &b) {
        return severityRank(a.severity) < severityRank(b.severity);
    });
    return issues;
}

// Keeps the part before the first hyphen or underscore: "pt-BR" gives "PT" and "en_US" gives "EN".
// A code without either is put in capitals whole, and an empty one stays empty.
QString ManuscriptCheckDialog::languageLabel(const QString &languageCode)
{
    QString code = languageCode;
    const qsizetype cut = code.indexOf(QRegularExpression(QStringLiteral("[-_]")));
    if (cut >= 0)
        code.truncate(cut);
    return code.toUpper();
}

// Returns the untranslated text on purpose: dressChips passes it through uiText, while buildChips
// uses it in object names that must not vary with the language.
QString ManuscriptCheckDialog::categoryLabel(std::optional<EditorialIssueCategory> category)
{
    if (!category)
        return QStringLiteral("All");
    switch (*category) {
    case EditorialIssueCategory::project: return QStringLiteral("Project");
    case EditorialIssueCategory::spelling: return QStringLiteral("Spelling");
    case EditorialIssueCategory::punctuation: return QStringLiteral("Punctuation");
    case EditorialIssueCategory::typography: return QStringLiteral("Typography");
    case EditorialIssueCategory::style: return QStringLiteral("Style");
    case EditorialIssueCategory::dialogue: break;
    }
    return QStringLiteral("Dialogue");
}

QString ManuscriptCheckDialog::severityLabel(ManuscriptIssueSeverity severity)
{
    return issue_look::severityLabel(severity);
}

// The selection is left alone. If the new filter hides the selected issue, selectionIn falls back
// to the first row, and the earlier choice returns once a filter shows it again.
void ManuscriptCheckDialog::chooseCategory(std::optional<EditorialIssueCategory> category)
{
    _category = category;
    rebuild();
}

// Gives access to the rows held by the list's model, so the reference must not be kept across a
// rebuild(), which resets that model.
const std::vector<ManuscriptIssue> &ManuscriptCheckDialog::shownIssues() const
{
    return _list->issueModel()->issues();
}

std::optional<ManuscriptIssue> ManuscriptCheckDialog::shownSelection() const
{
    return selectionIn(shownIssues());
}

// Takes the rows as an argument because rebuild() needs the answer for a new set before the model
// holds it. The stored selection counts if an equal issue is among the rows; otherwise the first
// row stands in, and no rows give no selection. _selected itself is not changed.
std::optional<ManuscriptIssue> ManuscriptCheckDialog::selectionIn(const std::vector<ManuscriptIssue> &shown) const
{
    if (_selected && std::find(shown.begin(), shown.end(), *_selected) != shown.end())
        return _selected;
    if (!shown.empty())
        return shown.front();
    return std::nullopt;
}

void ManuscriptCheckDialog::tapIssue(const ManuscriptIssue &issue)
{
    // In the narrow layout there is no context pane to show the issue in, so a tap goes straight
    // to the editor and closes the dialog. An issue of the project as a whole has no node to open
    // and is merely selected.
    if (!_wide && issue.nodeId) {
        openIssue(issue);
        return;
    }
    // Stored by value before rebuild() resets the model the tapped issue came from.
    _selected = issue;
    rebuild();
}

void ManuscriptCheckDialog::openIssue(const ManuscriptIssue &issue)
{
    finish({false, issue.nodeId, issue, std::nullopt});
}

void ManuscriptCheckDialog::applyIssue(const ManuscriptIssue &issue)
{
    // The result carries the first suggestion, and the change to the text is left to the caller.
    // value(0) yields a default-constructed entry for an empty list, where at(0) would be out of
    // range.
    finish({false, issue.nodeId, issue, issue.suggestions.value(0)});
}

void ManuscriptCheckDialog::finish(ManuscriptCheckResult result)
{
    // Stored first, because accept() ends the dialog and emits its signals, and those who listen
    // may read the result right away. Continuing, opening and applying all end as accepted, so the
    // dialog code alone does not tell them apart.
    _result = std::move(result);
    accept();
}

void ManuscriptCheckDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    const bool wide = event->size().width() >= wideLayoutWidth;
    // Rebuilding remakes the context pane, so it is done when the threshold is crossed and not for
    // every pixel of a drag.
    if (wide != _wide) {
        _wide = wide;
        rebuild();
    }
}

// Brings the whole view in line with the category, the selection and the width. It filters the
// sorted issues into a new vector, so their order holds and _sorted stays complete for the next
// filter.
void ManuscriptCheckDialog::rebuild()
{
    std::vector<ManuscriptIssue> shown;
    for (const ManuscriptIssue &issue : _sorted) {
        if (!_category || issue.category == *_category)
            shown.push_back(issue);
    }
    updateChips();
    _body->setCurrentIndex(shown.empty() ? 0 : 1);
    // Worked out on its own line before the rows are moved into the model. Inside the call below,
    // the order of evaluating the arguments is not fixed and the vector might already be empty.
    std::optional<ManuscriptIssue> selection = selectionIn(shown);
    _list->issueModel()->reset(std::move(shown), _wide, std::move(selection));
    _contextPane->setVisible(_wide);
    _divider->setVisible(_wide);
    if (_wide) {
        _list->setFixedWidth(issueListWidth);
    } else {
        // setFixedWidth sets both the minimum and the maximum, so both have to be lifted before
        // the list can fill the narrow window.
        _list->setMinimumWidth(0);
        _list->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    // Comes last because it reads the selection through shownSelection, from the rows the model
    // has just been given.
    rebuildContext();
}

void ManuscriptCheckDialog::buildChips()
{
    // "All" is there even for a report without issues, and a category gets a chip if it has at
    // least one. Three spelling issues and one of style give "All (4)", "Spelling (3)" and "Style
    // (1)".
    std::vector<std::optional<EditorialIssueCategory>> chips{std::nullopt};
    for (EditorialIssueCategory category : categoryOrder) {
        if (std::any_of(_report.issues.begin(), _report.issues.end(),
                        [category](const ManuscriptIssue &issue) { return issue.category == category; }))
            chips.push_back(category);
    }
    for (const std::optional<EditorialIssueCategory> &category : chips) {
        // Counted over the whole report, not the filtered rows, so the numbers on the chips stay
        // the same whichever chip is chosen.
        const auto count = category ? std::count_if(_report.issues.begin(), _report.issues.end(),
                                                     [&](const ManuscriptIssue &i) { return i.category == *category; })
                                    : qsizetype(_report.issues.size());
        auto *chip = new QPushButton;
        chip->setObjectName(QStringLiteral("chip") + categoryLabel(category));
        chip->setCheckable(true);
        chip->setAutoDefault(false);
        chip->setProperty("chip", true);
        // Kept on the button so that dressChips can write the label again in another language
        // without counting anew.
        chip->setProperty("issueCount", qint64(count));
        // The category is captured by value, because the loop's vector is gone by the time the
        // chip is clicked.
        connect(chip, &QPushButton::clicked, this, [this, category]() { chooseCategory(category); });
        _chipRow->addWidget(chip);
        _chips.push_back({category, chip});
    }
    _chipRow->addStretch(1);
    dressChips();
}

// Sets what depends on the language and on the icon colour. The checked state and the style sheet
// belong to updateChips, which rebuild() runs.
void ManuscriptCheckDialog::dressChips()
{
    for (const auto &[category, chip] : _chips) {
        chip->setText(uiText(categoryLabel(category)) + QStringLiteral(" (")
                      + formatGroupedInteger(chip->property("issueCount").toLongLong()) + QStringLiteral(")"));
        chip->setIcon(app_icons::icon(categoryIcon(category), themeColor(ColorRole::onSurfaceVariant)));
    }
}

void ManuscriptCheckDialog::updateChips()
{
    for (const auto &[category, chip] : _chips) {
        // A checkable button flips itself when clicked, so a click on the chosen chip would leave
        // it unchecked. Setting the state from _category puts it back, and setChecked does not
        // emit clicked, so chooseCategory is not entered again.
        chip->setChecked(category == _category);
        const QColor background =
            chip->isChecked() ? themeColor(ColorRole::secondaryContainer) : themeColor(ColorRole::surface);
        chip->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 8px; padding: 4px 12px;"
                                           " background: %2; color: %3; }")
                                .arg(themeColor(ColorRole::outline).name(), background.name(),
                                     themeColor(chip->isChecked() ? ColorRole::onSecondaryContainer
                                                                  : ColorRole::onSurfaceVariant)
                                         .name()));
    }
}

void ManuscriptCheckDialog::rebuildContext()
{
    // Cleared before the early return below, so that a narrow window or an empty list does not
    // keep the details of an earlier issue.
    clearLayout(_contextLayout);
    const std::optional<ManuscriptIssue> selection = shownSelection();
    if (!_wide || !selection)
        return;
    // A copy of its own, which the button handlers below capture in turn; they stay valid after
    // the model's rows are replaced.
    const ManuscriptIssue issue = *selection;
    // A fixed colour is enough here, unlike in the header: a theme change runs rebuild(), which
    // makes this pane again from nothing.
    const QColor color = issue_look::severityColor(issue.severity);

    auto *severity = new QHBoxLayout;
    severity->addWidget(iconLabel(issue_look::severityIcon(issue.severity), severityIconSize,
                                  [color]() { return color; }));
    auto *severityText = new QLabel(severityLabel(issue.severity));
    severityText->setObjectName(QStringLiteral("contextSeverity"));
    severityText->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    applyTextStyle(severityText, AppTextStyle::labelLarge);
    severity->addWidget(severityText);
    severity->addStretch(1);
    if (issue.versionLocked) {
        severity->addWidget(iconLabel(QStringLiteral("lock"), 18, roleColor(ColorRole::onSurfaceVariant)));
        auto *readOnly = new LocalizedText(QStringLiteral("Read only"));
        readOnly->setObjectName(QStringLiteral("contextReadOnly"));
        severity->addWidget(readOnly);
    }
    _contextLayout->addLayout(severity);

    const QString nodeTitle = issue.nodeTitle.value_or(QString());
    // An issue without a node title, or with a blank one, is headed as a check of the project.
    // That heading follows the language, while a title is shown as it was written.
    QLabel *heading = nodeTitle.trimmed().isEmpty() ? new LocalizedText(QStringLiteral("Project check"))
                                                    : new QLabel(nodeTitle);
    heading->setObjectName(QStringLiteral("contextHeading"));
    heading->setWordWrap(true);
    applyTextStyle(heading, AppTextStyle::titleLarge);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    _contextLayout->addWidget(heading);
    auto *message = new QLabel(issue.message);
    message->setWordWrap(true);
    applyTextStyle(message, AppTextStyle::bodyLarge);
    _contextLayout->addWidget(message);

    if (issue.excerpt && !issue.excerpt->isEmpty()) {
        auto *contextTitle = new LocalizedText(QStringLiteral("Context in manuscript"));
        applyTextStyle(contextTitle, AppTextStyle::titleSmall);
        _contextLayout->addWidget(contextTitle);
        auto *excerpt = new QLabel(highlightedExcerpt(issue));
        excerpt->setObjectName(QStringLiteral("contextExcerpt"));
        // highlightedExcerpt always returns HTML, so the format is stated and not left to QLabel's
        // detection.
        excerpt->setTextFormat(Qt::RichText);
        excerpt->setWordWrap(true);
        applyTextStyle(excerpt, AppTextStyle::bodyLarge);
        excerpt->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: 8px; padding: 12px; }")
                                   .arg(themeColor(ColorRole::outlineVariant).name()));
        _contextLayout->addWidget(excerpt);
    }
    if (!issue.suggestions.isEmpty()) {
        auto *suggestion = new QLabel(issue_look::suggestionLine(issue));
        suggestion->setObjectName(QStringLiteral("contextSuggestion"));
        QFont font = suggestion->font();
        font.setWeight(QFont::DemiBold);
        suggestion->setFont(font);
        _contextLayout->addWidget(suggestion);
    }
    auto *buttons = new QHBoxLayout;
    // A suggestion may be shown above and still not be applicable, so the button depends on the
    // issue's own test and not on the list of suggestions being filled.
    if (issue.canApplySuggestion()) {
        auto *apply = new LocalizedButton(QStringLiteral("Apply suggestion"), ButtonKind::filled);
        apply->setObjectName(QStringLiteral("contextApply"));
        apply->setIconName(QStringLiteral("auto_fix_high"));
        apply->setAutoDefault(false);
        connect(apply, &QPushButton::clicked, this, [this, issue]() { applyIssue(issue); });
        buttons->addWidget(apply);
    }
    // Same condition as in tapIssue: without a node there is nowhere in the editor to go.
    if (issue.nodeId) {
        auto *open = new LocalizedButton(QStringLiteral("Open in editor"), ButtonKind::outlined);
        open->setObjectName(QStringLiteral("contextOpen"));
        open->setAutoDefault(false);
        connect(open, &QPushButton::clicked, this, [this, issue]() { openIssue(issue); });
        buttons->addWidget(open);
    }
    buttons->addStretch(1);
    _contextLayout->addLayout(buttons);
    // Takes up the spare height, so a short issue stays at the top of the pane and its parts are
    // not spread apart.
    _contextLayout->addStretch(1);
}

} // namespace zembra
