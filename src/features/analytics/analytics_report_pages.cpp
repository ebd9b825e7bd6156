/*
 * Turns a finished analysis report into the widgets of the analysis pages. pageParts picks a
 * builder for the page asked for; the builder makes the page's frame at once and queues its
 * heavier content as closures, which a caller can run one after another, while the functions at
 * the end run them all before they return. The parts have to run in order, because widgets are
 * appended as they run and some parts fill a panel that an earlier one made. They share ownership
 * of the report but hold plain pointers to the page's layouts, so the page must stay alive until
 * the last part has run.
 */
#include "features/analytics/analytics_report_pages.h"

#include "features/analytics/analytics_row_list.h"

#include "l10n/number_text.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_text.h"
#include "l10n/plural.h"
#include "l10n/tooltip.h"
#include "l10n/translation_table.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"
#include "theme/book_node_style.h"
#include "ui_kit/chip_flow_layout.h"
#include "ui_kit/number_format.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace zembra::analytics_pages {

namespace {

constexpr int pagePadding = 16;
// The least width of a card; metricCardWidth widens a whole row of cards when a figure or a label
// needs more.
constexpr int cardWidth = 190;
constexpr int cardHeight = 104;
constexpr int cardGap = 10;
// The border of a card's frame, inside which its layout lies.
constexpr int cardBorder = 1;
constexpr int cardIconGap = 8;
constexpr int summaryWidth = 154;
constexpr int panelWidth = 340;
constexpr int panelMinHeight = 200;
constexpr int panelGap = 12;
constexpr int countColumn = 36;
constexpr int emptyIconSize = 52;
constexpr int rowIconSize = 24;
// Frequency rows added to a panel per turn.
constexpr std::size_t frequencyRowsPerPart = 5;

QColor themeColor(ColorRole role)
{
    // Read at the moment of the call: a pixmap or style sheet made from the colour keeps it until
    // the widget is built again.
    return ThemeScope::instance().theme().color(role);
}

QLabel *iconLabel(const QString &name, int size, const QColor &color)
{
    auto *label = new QLabel;
    label->setPixmap(app_icons::pixmap(name, size, color, label->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

// A label of one line, cut with an ellipsis to its width.
class ElidedLabel : public QLabel
{
public:
    // The whole text is kept apart from the label's own, because each resize overwrites what the
    // label shows.
    explicit ElidedLabel(QString text) : _full(std::move(text))
    {
        setMinimumWidth(0);
        // With the width hint ignored, the layout may make the label narrower than its text.
        // Otherwise a long text would push its neighbours aside instead of being cut.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setToolTip(QString());
        QLabel::setText(_full);
    }
    QString fullText() const { return _full; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // Cut from the full text, not from the one shown, so that words come back when the label
        // grows wider again.
        QLabel::setText(fontMetrics().elidedText(_full, Qt::ElideRight, width()));
    }

private:
    QString _full;
};

// A label of at most two lines broken between words; a text longer than that
// ends with an ellipsis on its second line. Its height is always the two
// lines, so that cards side by side keep their figures in line.
class TwoLineLabel : public QLabel
{
public:
    static constexpr int lines = 2;

    explicit TwoLineLabel(QString text) : _full(std::move(text))
    {
        setWordWrap(true);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // The layout gives the label its width without regard to the text, and the height stays at
        // the hint. A change of the shown text in fit() therefore cannot move the other widgets of
        // a card.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        QLabel::setText(_full);
    }
    QString fullText() const { return _full; }
    // Depends on the font alone, not on the text: a line spacing of 15 pixels gives a height of 30
    // for a label of one word as well.
    QSize sizeHint() const override { return {0, lines * fontMetrics().lineSpacing()}; }
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Whether a text fits the lines at a width, broken between words.
    static bool fitsAt(const QFontMetrics &metrics, const QString &text, int width)
    {
        // Keeps the rectangle valid for a width of zero or less.
        width = std::max(1, width);
        // The rectangle is made far taller than two lines, so that the measured height is what the
        // wrapped text really needs at this width.
        const QRect needed = metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text);
        // The height alone is not enough: a single word longer than the width cannot be wrapped,
        // stays on one line and sticks out at the side, which the width test catches.
        return needed.height() <= lines * metrics.lineSpacing() && needed.width() <= width;
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        fit();
    }
    void changeEvent(QEvent *event) override
    {
        QLabel::changeEvent(event);
        // A new font changes the line spacing and with it the size hint, so the layout has to be
        // told, and the text has to be cut anew for the new letter widths.
        if (event->type() == QEvent::FontChange) {
            updateGeometry();
            fit();
        }
    }

private:
    bool fits(const QString &text) const { return fitsAt(fontMetrics(), text, width()); }
    // Starts from the full text each time, so the result depends on the present width and font and
    // not on earlier cuts.
    void fit()
    {
        if (width() <= 0)
            return;
        QString shown = _full;
        if (!fits(shown)) {
            // Whole words off the end until the rest and the ellipsis fit; a
            // single word too long for the width is cut inside.
            QString rest = _full;
            while (!rest.isEmpty() && !fits(rest + QChar(0x2026))) {
                const qsizetype space = rest.lastIndexOf(u' ');
                // Each turn removes at least one character, so the loop ends: "Long plot threads"
                // becomes "Long plot", then "Long", then "Lon". A space at index 0 counts as no
                // space, since cutting there would throw away the whole rest. If nothing fits, the
                // ellipsis stands alone.
                rest = space > 0 ? rest.left(space) : rest.left(rest.size() - 1);
            }
            shown = rest + QChar(0x2026);
        }
        // Setting a text makes the label ask for a new layout, so an unchanged text is left as it
        // is.
        if (text() != shown)
            QLabel::setText(shown);
    }

    QString _full;
};

QWidget *divider(int indent = 0)
{
    // The line sits inside a holder because the indent is a layout margin; the coloured widget
    // itself begins only after it.
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(indent, 0, 0, 0);
    auto *line = new QWidget;
    line->setFixedHeight(1);
    setThemeBackground(line, ColorRole::outlineVariant);
    row->addWidget(line);
    return holder;
}

// A scrolling column of the page; answers the column's layout.
QVBoxLayout *scrollingColumn(QScrollArea *&area, const QString &objectName)
{
    area = new QScrollArea;
    area->setObjectName(objectName);
    // Lets the content follow the width of the visible area, which the wrapping rows need in order
    // to know where to break.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(pagePadding, pagePadding, pagePadding, pagePadding);
    column->setSpacing(16);
    // The layout is set on the content before this call, as Qt requires for the content to be laid
    // out and seen. From here on the area owns the content.
    area->setWidget(content);
    return column;
}

QWidget *wrappingRow(int gap, ChipFlowLayout *&flow)
{
    // The row owns its layout; the caller gets the layout through the second parameter to add
    // items later, without keeping the row itself.
    auto *row = new QWidget;
    flow = new ChipFlowLayout(gap, row);
    return row;
}

QWidget *heading(const char *english)
{
    auto *label = new LocalizedText(UiText(english));
    applyTextStyle(label, AppTextStyle::titleMedium);
    return label;
}

QFrame *cardFrame(const QString &objectName)
{
    auto *frame = new QFrame;
    frame->setObjectName(objectName);
    // ".QFrame": the frame itself, not the labels (frames too) inside it.
    frame->setStyleSheet(QStringLiteral(".QFrame { background: %1; border: %3px solid %2; border-radius: 8px; }")
                             .arg(themeColor(ColorRole::surfaceContainerLowest).name(),
                                  themeColor(ColorRole::outline).name())
                             .arg(cardBorder));
    return frame;
}

// One figure of a card: its icon, English label (translated when shown),
// the value as shown and the English caption of its tooltip.
struct Metric
{
    QString icon;
    QString label;
    QString value;
    QString caption;
};

constexpr int cardPaddingX = 14;
constexpr int cardPaddingY = 12;

// Used both to measure the value in metricCardWidth and to draw it in metricCard. If the two fonts
// differed, a width found to be enough could still cut the figure.
QFont metricValueFont()
{
    QFont font = textFont(AppTextStyle::titleLarge, QApplication::font());
    font.setBold(true);
    return font;
}

QFont metricLabelFont()
{
    return textFont(AppTextStyle::bodySmall, QApplication::font());
}

// The width the cards of one row share: the standard width, or wider where
// a value ("4 страницы", "12 ч 30 мин") would not fit beside its icon or a
// label would need a third line. Every card of the row takes it, so that
// they stay one grid.
int metricCardWidth(const std::vector<Metric> &metrics)
{
    const QFontMetricsF valueMetrics(metricValueFont());
    const QFontMetrics labelMetrics(metricLabelFont());
    // Works on the space inside border and padding: 190 - 2 * (14 + 1) leaves 160 pixels to start
    // from.
    int inner = cardWidth - 2 * (cardPaddingX + cardBorder);
    for (const Metric &metric : metrics) {
        // A pixel to spare: the elision measures the run as it is shaped.
        const int value = int(std::ceil(valueMetrics.horizontalAdvance(metric.value))) + 1;
        // Icon and gap take 24 + 8 = 32 pixels, so the standard card has room for 128. A value
        // measured as 151 with its spare pixel raises the inner width to 183, and the row's cards
        // to 213.
        inner = std::max(inner, rowIconSize + cardIconGap + value);
        // Measured in the interface language, as it is drawn; the English label could need fewer
        // lines than its translation.
        const QString label = uiText(metric.label);
        // Widens pixel by pixel until the label takes two lines. The limit of 4 * 190 = 760 ends
        // the search for a label that no width would make fit, such as one with line breaks of its
        // own.
        while (!TwoLineLabel::fitsAt(labelMetrics, label, inner) && inner < 4 * cardWidth)
            ++inner;
    }
    return inner + 2 * (cardPaddingX + cardBorder);
}

QWidget *metricCard(const Metric &metric, int width)
{
    QFrame *card = cardFrame(metricCardName(metric.label));
    card->setFixedSize(width, cardHeight);
    // The whole value stays readable here even when the label shows it cut.
    card->setProperty("value", metric.value);
    card->setProperty("caption", metric.caption);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(cardPaddingX, cardPaddingY, cardPaddingX, cardPaddingY);
    column->setSpacing(4);
    // The icon beside the figure leaves the label two lines: a long label
    // ("Средняя длина предложения") is read whole instead of cut.
    auto *top = new QHBoxLayout;
    top->setSpacing(cardIconGap);
    top->addWidget(iconLabel(metric.icon, rowIconSize, themeColor(ColorRole::primary)), 0, Qt::AlignVCenter);
    auto *valueText = new ElidedLabel(metric.value);
    valueText->setObjectName(QStringLiteral("metricValue"));
    valueText->setFont(metricValueFont());
    // The stretch hands the value all the width the icon leaves; its own size hint is ignored and
    // asks for none.
    top->addWidget(valueText, 1);
    column->addLayout(top);
    // Takes up the spare height, so the figure stays at the top and the label at the bottom of the
    // fixed card height.
    column->addStretch(1);
    auto *labelText = new TwoLineLabel(uiText(metric.label));
    labelText->setObjectName(QStringLiteral("metricLabel"));
    labelText->setFont(metricLabelFont());
    column->addWidget(labelText);
    if (!metric.caption.isEmpty())
        Tooltip::attach(card, metric.caption);
    return card;
}

// Adds the cards from..to of a row, all at the row's shared width.
void addMetricCards(ChipFlowLayout *cards, const std::vector<Metric> &metrics, std::size_t from, std::size_t to)
{
    // Measured over all the metrics, not just from..to. Cards of one row may be added by several
    // parts, and each part has to arrive at the same width.
    const int width = metricCardWidth(metrics);
    // The upper bound is clipped to the list, so a part may name a range that reaches past the
    // end.
    for (std::size_t i = from; i < std::min(to, metrics.size()); ++i)
        cards->addWidget(metricCard(metrics[i], width));
}

struct Tint
{
    const char *label;
    QColor color;
    QString icon;
};

Tint severityTint(ManuscriptIssueSeverity severity)
{
    switch (severity) {
    case ManuscriptIssueSeverity::error:
        return {"Errors", QColor(0xB3, 0x3A, 0x3A), QStringLiteral("error")};
    case ManuscriptIssueSeverity::warning:
        return {"Warnings", QColor(0x9A, 0x6B, 0x16), QStringLiteral("warning")};
    case ManuscriptIssueSeverity::info:
        // Leaves the switch for the return below, which also serves any value outside the named
        // cases.
        break;
    }
    return {"Notes", QColor(0x52, 0x6F, 0xA4), QStringLiteral("info")};
}

Tint statusTint(BookNodeStatus status)
{
    // The default is the label for hidden, so that case only has to break.
    const char *label = "Hidden";
    switch (status) {
    case BookNodeStatus::planned:
        label = "Planned";
        break;
    case BookNodeStatus::drafting:
        label = "Drafting";
        break;
    case BookNodeStatus::needsRevision:
        label = "Needs revision";
        break;
    case BookNodeStatus::ready:
        label = "Ready";
        break;
    case BookNodeStatus::hidden:
        break;
    }
    return {label, bookNodeStatusBaseColor(status), nodeStatusIcon(status)};
}

// The tints are fixed colours chosen for light pages; where they are drawn as
// text or marks they are moved in lightness until they read on the page shown
// (text 4.5:1, marks 3:1).
QColor countBoxBackground(const QColor &tint)
{
    // The opaque colour that the box's translucent fill gives on the page, needed because contrast
    // can only be worked out between opaque colours. The 0.08 has to match the opacity of the fill
    // in countBox; otherwise the figures are checked against a background that is not the one
    // drawn.
    return compositeOver(tint, 0.08, themeColor(ColorRole::surface));
}

QString rgba(QColor color, double opacity)
{
    // The opacity is written with a point in every locale, as a style sheet needs, because the
    // marker carries no L. The error tint at 0.35 gives "rgba(179, 58, 58, 0.35)".
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(opacity, 0, 'f', 2);
}

// A severity count (bordered, bold) or a status count.
QWidget *countBox(const Tint &tint, qint64 count, bool bordered, const QString &objectName)
{
    auto *box = new QFrame;
    box->setObjectName(objectName);
    box->setProperty("count", count);
    // At least the common width; a longer label widens its box instead of
    // being cut.
    box->setMinimumWidth(summaryWidth);
    const QString border =
        bordered ? QStringLiteral("border: 1px solid %1;").arg(rgba(tint.color, 0.35)) : QStringLiteral("border: none;");
    // The selector names this one box because the labels inside are QFrames too and would
    // otherwise get the fill and the border as well. The object name goes into it as it is, so it
    // must hold no space or colon. All three texts are filled in by one call, so a percent sign in
    // one of them is not taken for a marker.
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; %3 border-radius: 8px; }")
                           .arg(objectName, rgba(tint.color, 0.08), border));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    // A little above 4.5:1, so the rounding of the drawn fill cannot take it under.
    const QColor shown = readableOn(tint.color, countBoxBackground(tint.color), 4.6);
    row->addWidget(iconLabel(tint.icon, 20, shown));
    row->addWidget(new LocalizedText(UiText(tint.label)), 1);
    auto *number = new QLabel(formatGroupedInteger(qint64(count)));
    QFont font = number->font();
    font.setBold(bordered);
    number->setFont(font);
    number->setObjectName(QStringLiteral("analyticsCount"));
    number->setStyleSheet(QStringLiteral("color: %1;").arg(shown.name()));
    row->addWidget(number);
    return box;
}

QWidget *noIssuesLine(const char *english, const QString &objectName)
{
    auto *line = new QWidget;
    line->setObjectName(objectName);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(iconLabel(QStringLiteral("check_circle"), 20, themeColor(ColorRole::primary)));
    row->addWidget(new LocalizedText(UiText(english)), 1);
    return line;
}

// The page shown when there is nothing to list.
QWidget *emptyState(const QString &icon, const QString &text, const QString &objectName)
{
    auto *page = new QWidget;
    page->setObjectName(objectName);
    auto *column = new QVBoxLayout(page);
    // Equal stretches above and below hold the icon and its text in the middle of the page's
    // height.
    column->addStretch(1);
    column->addWidget(iconLabel(icon, emptyIconSize, themeColor(ColorRole::primary)), 0, Qt::AlignHCenter);
    auto *label = new LocalizedText(UiText(text));
    label->setObjectName(QStringLiteral("analyticsEmptyText"));
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    column->addStretch(1);
    return page;
}

// Answers the English key, not the text shown; findingRow passes it through the translation.
QString categoryLabel(BookAnalyticsCategory category)
{
    switch (category) {
    case BookAnalyticsCategory::structure:
        return QStringLiteral("Structure");
    case BookAnalyticsCategory::text:
        return QStringLiteral("Text");
    case BookAnalyticsCategory::story:
        return QStringLiteral("Story");
    case BookAnalyticsCategory::versions:
        return QStringLiteral("Versions");
    case BookAnalyticsCategory::exportCheck:
        break;
    }
    return QStringLiteral("Export");
}

// A finding's message in the interface language. The analysis writes its
// messages in English, counts and names built in; the fixed ones are keys of
// the table, and the built ones are taken apart and put together again from
// the interface's own templates. (The manuscript check's messages are its
// own: the fixed ones are keys too.)
QString findingText(const QString &message)
{
    struct Counted {
        QRegularExpression pattern;
        const char *one;
        const char *other;
    };
    // Built on the first call and kept, so the expressions are not compiled again for each
    // finding. They are anchored at both ends and must match the English message to the letter:
    // after a change of its wording, the message would go past them to the plain lookup at the
    // end.
    static const Counted counted[] = {
        {QRegularExpression(QStringLiteral("\\A([0-9]+) unresolved editorial comments?\\.\\z")),
         "{count} unresolved editorial comment.", "{count} unresolved editorial comments."},
        {QRegularExpression(QStringLiteral("\\A([0-9]+) long paragraphs? over 120 words\\.\\z")),
         "{count} long paragraph over 120 words.", "{count} long paragraphs over 120 words."},
        {QRegularExpression(QStringLiteral("\\A([0-9]+) long sentences? over 35 words\\.\\z")),
         "{count} long sentence over 35 words.", "{count} long sentences over 35 words."},
        {QRegularExpression(QStringLiteral("\\A([0-9]+) possible filler-word occurrences? found\\.\\z")),
         "{count} possible filler-word occurrence found.", "{count} possible filler-word occurrences found."},
    };
    for (const Counted &phrase : counted) {
        // The optional letter in the pattern accepts both English forms, and the form shown is
        // then chosen anew from the number. "3 long sentences over 35 words." gives 3 and the pair
        // of sentence templates.
        if (const auto match = phrase.pattern.match(message); match.hasMatch())
            return countedText(match.captured(1).toLongLong(), QString::fromUtf8(phrase.one),
                               QString::fromUtf8(phrase.other));
    }
    // The name is taken greedily up to the last closing quote before the fixed ending, so quotes
    // inside it survive: from Character "The "Old" King" the name is The "Old" King. The option
    // lets the dot match line breaks, which a name could contain.
    static const QRegularExpression unused(
        QStringLiteral("\\A(Character|Plot thread) \"(.*)\" is not used in the manuscript structure\\.\\z"),
        QRegularExpression::DotMatchesEverythingOption);
    if (const auto match = unused.match(message); match.hasMatch()) {
        const QString englishTemplate = match.captured(1) == QLatin1String("Character")
                                            ? QString::fromUtf8(uiKey("Character \"{name}\" is not used in the manuscript structure."))
                                            : QString::fromUtf8(uiKey("Plot thread \"{name}\" is not used in the manuscript structure."));
        // The name goes in as the author wrote it; only the sentence around it is translated.
        return uiTemplate(englishTemplate, {{QStringLiteral("name"), match.captured(2)}});
    }
    return uiText(message);
}

AnalyticsListRow findingRow(const BookAnalyticsFinding &finding)
{
    const Tint tint = severityTint(finding.severity);
    QString subtitle = uiText(categoryLabel(finding.category));
    // The dot is added together with the title, so a finding without a node, or with an untitled
    // one, shows its category alone and no separator at the end.
    if (finding.nodeTitle && !finding.nodeTitle->isEmpty())
        subtitle += QStringLiteral(" · ") + *finding.nodeTitle;
    // The closing 0 takes the place in which sectionRow puts its number of open comments; findings
    // have none to show.
    return {findingText(finding.message), subtitle, tint.icon, tint.color, finding.nodeId, 0};
}

// The report's findings (all, or those picked by index) as one list view
// over the report; fitToRows inside a page that scrolls.
QWidget *findingList(std::shared_ptr<const BookAnalyticsReport> report,
                     std::shared_ptr<const std::vector<std::size_t>> picked, const OpenNode &openNode, bool fitToRows)
{
    const int count = int(picked ? picked->size() : report->findings.size());
    // The rows are made when the view asks for them, long after this function has returned. The
    // closures therefore share ownership of the report and of the picked indexes instead of
    // referring to the caller's.
    AnalyticsListModel::RowAt rowAt;
    // Two steps: the row leads to an index and the index to the finding. With picked = {2, 5}, row
    // 1 shows the report's finding 5.
    if (picked)
        rowAt = [report, picked](int row) { return findingRow(report->findings[(*picked)[std::size_t(row)]]); };
    else
        rowAt = [report](int row) { return findingRow(report->findings[std::size_t(row)]); };
    auto *list = new AnalyticsListView(count, std::move(rowAt), openNode, fitToRows);
    list->setObjectName(QStringLiteral("analyticsFindingList"));
    return list;
}

// The findings of one category, or the line saying there are none.
QWidget *categoryFindings(const std::shared_ptr<const BookAnalyticsReport> &report, BookAnalyticsCategory category,
                          const OpenNode &openNode, const char *none, const QString &noneName)
{
    // Holds indexes instead of copies of the findings, in the order of the report.
    auto picked = std::make_shared<std::vector<std::size_t>>();
    for (std::size_t i = 0; i < report->findings.size(); ++i)
        if (report->findings[i].category == category)
            picked->push_back(i);
    if (picked->empty())
        return noIssuesLine(none, noneName);
    return findingList(report, std::move(picked), openNode, true);
}

// A scrolling page whose parts each add widgets above its closing stretch.
struct ScrollingPage
{
    // Plain pointers, so a copy captured by a part adds to the same page as the original. The
    // widgets belong to the area, and the copies own nothing.
    QScrollArea *area = nullptr;
    QVBoxLayout *column = nullptr;

    explicit ScrollingPage(const QString &objectName)
    {
        column = scrollingColumn(area, objectName);
        column->addStretch(1);
    }
    // The last item is the closing stretch, so count() - 1 is the place just above it: 0 on a new
    // page, 2 once two widgets are in. It is const because the parts are lambdas that hold their
    // copy of the page as const.
    void add(QWidget *widget) const { column->insertWidget(column->count() - 1, widget); }
};

// A page that is one list scrolling itself.
QWidget *listPage(const QString &objectName, QWidget *list)
{
    auto *page = new QWidget;
    page->setObjectName(objectName);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(0);
    column->addWidget(list);
    return page;
}

// The frame of a frequency panel: header, divider and, without entries, the
// empty text; its rows come in through addFrequencyRows.
QFrame *frequencyPanel(const QString &objectName, const QString &title, const QString &icon,
                       const std::vector<BookTextFrequency> &entries, const QString &emptyText)
{
    QFrame *panel = cardFrame(objectName);
    panel->setFixedWidth(panelWidth);
    panel->setMinimumHeight(panelMinHeight);
    panel->setProperty("entries", qsizetype(entries.size()));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(14, 12, 14, 10);
    header->setSpacing(8);
    header->addWidget(iconLabel(icon, 20, themeColor(ColorRole::primary)));
    auto *titleText = new QLabel(uiText(title));
    QFont bold = titleText->font();
    bold.setBold(true);
    titleText->setFont(bold);
    header->addWidget(titleText, 1);
    column->addLayout(header);
    column->addWidget(divider());
    if (entries.empty()) {
        auto *empty = new QLabel(uiText(emptyText));
        empty->setWordWrap(true);
        empty->setContentsMargins(14, 10, 14, 0);
        setThemeForeground(empty, ColorRole::onSurfaceVariant);
        column->addWidget(empty);
    }
    // Has to remain the last item of the column: addFrequencyRows inserts just before it. It also
    // keeps the rows at the top when the panel is taller than they are.
    column->addStretch(1);
    return panel;
}

// Adds the rows of entries [from, to) to a panel, above its closing stretch.
void addFrequencyRows(QFrame *panel, const std::vector<BookTextFrequency> &entries, std::size_t from, std::size_t to,
                      bool shares)
{
    // The cast is unchecked: the panel must come from frequencyPanel, which gives it this kind of
    // layout.
    auto *column = static_cast<QVBoxLayout *>(panel->layout());
    const auto add = [column](QWidget *widget) { column->insertWidget(column->count() - 1, widget); };
    for (std::size_t i = from; i < std::min(to, entries.size()); ++i) {
        const BookTextFrequency &entry = entries[i];
        // The index counts through the whole list and not through this part, so the first row of a
        // later part gets its divider too, and the joins between parts do not show.
        if (i > 0)
            add(divider(14));
        auto *line = new QWidget;
        line->setObjectName(QStringLiteral("analyticsFrequencyRow"));
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(14, 5, 14, 5);
        row->addWidget(new ElidedLabel(entry.text), 1);
        if (shares) {
            // The share is a fraction of one: 0.125 is handed over as 12.5 percent.
            auto *share = new QLabel(percentText(entry.share * 100, 1));
            setThemeForeground(share, ColorRole::onSurfaceVariant);
            row->addWidget(share);
        }
        auto *count = new QLabel(formatGroupedInteger(qint64(entry.count)));
        QFont font = count->font();
        font.setBold(true);
        count->setFont(font);
        // The same width in each row keeps the counts, and the shares before them, in straight
        // columns.
        count->setFixedWidth(countColumn);
        count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(count);
        add(line);
    }
}

// The parts of a frequency panel: its frame with the first rows, then the
// other rows a few at a time.
void addFrequencyPanelParts(PageParts &built, ChipFlowLayout *panels, std::shared_ptr<const BookAnalyticsReport> report,
                            const std::vector<BookTextFrequency> BookTextAnalytics::*list, const QString &objectName,
                            const QString &title, const QString &icon, const QString &emptyText, bool shares)
{
    // Made by the first part, filled by the others.
    auto panel = std::make_shared<QFrame *>(nullptr);
    // The parts share the holder of the pointer and not its value, which is still null while they
    // are being queued. A row part run before this one would work on a null panel.
    built.parts.push_back([report, list, panel, panels, objectName, title, icon, emptyText, shares]() {
        const std::vector<BookTextFrequency> &entries = report->text.*list;
        *panel = frequencyPanel(objectName, title, icon, entries, emptyText);
        // The panel appears with its first rows already in it, so a short list is complete after a
        // single part.
        addFrequencyRows(*panel, entries, 0, frequencyRowsPerPart, shares);
        panels->addWidget(*panel);
    });
    // Counted now although the parts run later; this holds because the report they share is const.
    // The pointer to member says which of the report's frequency lists is meant, so one function
    // serves them all.
    const std::size_t count = (report->text.*list).size();
    // For 12 entries the first part adds rows 0 to 4, and this loop queues two more, from 5 and
    // from 10; the last one is clipped to the two rows left. Up to five entries queue nothing
    // here.
    for (std::size_t from = frequencyRowsPerPart; from < count; from += frequencyRowsPerPart)
        built.parts.push_back([report, list, panel, from, shares]() {
            addFrequencyRows(*panel, report->text.*list, from, from + frequencyRowsPerPart, shares);
        });
}

AnalyticsListRow sectionRow(const BookNodeAnalytics &section)
{
    const QString dot = QStringLiteral(" · ");
    const QString figures =
        countedText(section.words, QStringLiteral("{count} word"), QStringLiteral("{count} words"),
                    formatGroupedInteger(section.words))
        + dot
        + countedText(section.characters, QStringLiteral("{count} character"), QStringLiteral("{count} characters"),
                      formatGroupedInteger(section.characters))
        + dot + countedText(section.versionCount, QStringLiteral("{count} version"), QStringLiteral("{count} versions"))
        + dot + countedText(section.linkCount, QStringLiteral("{count} link"), QStringLiteral("{count} links"));
    // Limited before the conversion: 3,000,000,000 open comments would become 2,147,483,647
    // instead of wrapping round to a negative number.
    return {section.title, figures, nodeTypeIcon(section.type, BookNodeIconSet::analytics), QColor(), section.nodeId,
            int(std::min<qint64>(section.openComments, std::numeric_limits<int>::max()))};
}

QString pages(qint64 count)
{
    return countedText(count, QStringLiteral("{count} page"), QStringLiteral("{count} pages"));
}

QString perPage(qint64 characters)
{
    return countedText(characters, QStringLiteral("{count} character per page"),
                       QStringLiteral("{count} characters per page"));
}

QString wordsOnAverage(double words)
{
    return uiTemplate(QStringLiteral("{count} w"), {{QStringLiteral("count"), decimalText(words, 1)}});
}

} // namespace

QString metricCardName(const QString &label)
{
    // Made from the English label, before translation, so a card has the same name whatever the
    // interface language is.
    return QStringLiteral("analyticsMetric:") + textWithoutContext(label);
}

namespace {

// Builds the parts of the overview page: the cards in two rows' worth, the
// severity summaries, the status counts with the line of counts.
PageParts overviewParts(std::shared_ptr<const BookAnalyticsReport> report)
{
    const ScrollingPage page(QStringLiteral("analyticsOverviewPage"));
    ChipFlowLayout *cards = nullptr;
    // The row for the cards is placed before any part runs, which settles its position at the top;
    // the parts only fill it.
    page.add(wrappingRow(cardGap, cards));
    PageParts built{page.area, {}};
    const BookAnalyticsSettings &settings = report->settings;
    // The figures are formatted here, once, and then shared: both card parts need the complete
    // list, because the common width is measured over all of it.
    auto metrics = std::make_shared<const std::vector<Metric>>(std::vector<Metric>{
        {QStringLiteral("notes"), QStringLiteral("Words"), formatGroupedInteger(report->words), {}},
        {QStringLiteral("text_fields"), QStringLiteral("Characters with spaces"),
         formatGroupedInteger(report->characters), {}},
        {QStringLiteral("auto_stories"), QStringLiteral("Author sheets"), decimalText(report->authorSheets, 2),
         QStringLiteral("40,000 characters with spaces per author sheet")},
        {QStringLiteral("description"), QStringLiteral("Standard pages"), decimalText(report->standardPages, 1),
         QStringLiteral("1,800 characters per standard manuscript page")},
        {QStringLiteral("crop_portrait"), QStringLiteral("Estimated A4"), pages(report->a4Pages),
         perPage(settings.a4CharactersPerPage)},
        {QStringLiteral("crop_portrait"), QStringLiteral("Estimated A5"), pages(report->a5Pages),
         perPage(settings.a5CharactersPerPage)},
        {QStringLiteral("schedule"), QStringLiteral("Reading time"), translatedReadingTime(report->readingMinutes),
         countedText(settings.wordsPerMinute, QStringLiteral("{count} word per minute"),
                     QStringLiteral("{count} words per minute"))},
        {QStringLiteral("comment"), QStringLiteral("Open comments|count"), formatGroupedInteger(qint64(report->openComments)), {}},
    });
    // The two ranges together have to cover the list above. A ninth metric would widen the cards
    // through the measurement but would not be shown until a range includes it.
    built.parts.push_back([metrics, cards]() { addMetricCards(cards, *metrics, 0, 4); });
    built.parts.push_back([metrics, cards]() { addMetricCards(cards, *metrics, 4, 8); });
    built.parts.push_back([report, page]() {
        page.add(heading("Checks"));
        ChipFlowLayout *severities = nullptr;
        page.add(wrappingRow(cardGap, severities));
        // Goes through the severities themselves and not through the findings, so a severity
        // without any findings still gets its box, with 0.
        for (const ManuscriptIssueSeverity severity :
             {ManuscriptIssueSeverity::error, ManuscriptIssueSeverity::warning, ManuscriptIssueSeverity::info})
            severities->addWidget(countBox(severityTint(severity), report->count(severity), true,
                                           QStringLiteral("analyticsSeverity_") + enumName(severity)));
    });
    built.parts.push_back([report, page]() {
        page.add(heading("Manuscript status"));
        ChipFlowLayout *statuses = nullptr;
        page.add(wrappingRow(cardGap, statuses));
        for (const BookNodeStatus status : {BookNodeStatus::planned, BookNodeStatus::drafting,
                                            BookNodeStatus::needsRevision, BookNodeStatus::ready,
                                            BookNodeStatus::hidden}) {
            // A status that no node has may be missing from the map and counts as 0. The report is
            // const, so a lookup that inserts the missing entry is not possible here.
            const auto found = report->statusCounts.find(status);
            statuses->addWidget(countBox(statusTint(status), found == report->statusCounts.end() ? 0 : found->second,
                                         false, QStringLiteral("analyticsStatus_") + enumName(status)));
        }

        const QString dot = QStringLiteral(" · ");
        // One label for all three counts, so the line can wrap as running text on a narrow page.
        auto *line = new QLabel(
            countedText(report->paragraphs, QStringLiteral("{count} paragraph"), QStringLiteral("{count} paragraphs"),
                        formatGroupedInteger(report->paragraphs))
            + dot
            + countedText(report->sentences, QStringLiteral("{count} sentence"), QStringLiteral("{count} sentences"),
                          formatGroupedInteger(report->sentences))
            + dot
            + countedText(report->charactersWithoutSpaces, QStringLiteral("{count} character without spaces"),
                          QStringLiteral("{count} characters without spaces"),
                          formatGroupedInteger(report->charactersWithoutSpaces)));
        line->setObjectName(QStringLiteral("analyticsCountsLine"));
        line->setWordWrap(true);
        setThemeForeground(line, ColorRole::onSurfaceVariant);
        page.add(line);
    });
    return built;
}

// The text page: the cards in two parts, each frequency panel on its own,
// then the text findings.
PageParts textParts(std::shared_ptr<const BookAnalyticsReport> report, OpenNode openNode)
{
    const ScrollingPage page(QStringLiteral("analyticsTextPage"));
    ChipFlowLayout *cards = nullptr;
    page.add(wrappingRow(cardGap, cards));
    ChipFlowLayout *panels = nullptr;
    // Both rows are put in place before the parts run: cards go to the upper one and panels to the
    // lower, and what the last part adds to the page comes below them.
    page.add(wrappingRow(panelGap, panels));
    PageParts built{page.area, {}};
    // A short name for use during this call only. The parts capture the shared report or the
    // finished metrics, never this reference.
    const BookTextAnalytics &analysis = report->text;
    auto metrics = std::make_shared<const std::vector<Metric>>(std::vector<Metric>{
        {QStringLiteral("short_text"), QStringLiteral("Average sentence"),
         wordsOnAverage(analysis.averageSentenceWords), {}},
        {QStringLiteral("subject"), QStringLiteral("Average paragraph"), wordsOnAverage(analysis.averageParagraphWords),
         {}},
        {QStringLiteral("notes"), QStringLiteral("Long sentences"), formatGroupedInteger(qint64(analysis.longSentences)),
         QStringLiteral("Sentences over 35 words")},
        {QStringLiteral("segment"), QStringLiteral("Long paragraphs"), formatGroupedInteger(qint64(analysis.longParagraphs)),
         QStringLiteral("Paragraphs over 120 words")},
        {QStringLiteral("forum"), QStringLiteral("Dialogue share"), percentText(analysis.dialogueShare * 100, 1),
         QStringLiteral("Estimated from paragraphs beginning with dialogue")},
        {QStringLiteral("menu_book"), QStringLiteral("Readability"), decimalText(analysis.readability, 0),
         uiText(QStringLiteral("Approximate Flesch-style score: ")) + uiText(readabilityLabel(analysis.readability))},
    });
    // Three and three cover the six metrics; both parts measure the full list and so reach the
    // same width.
    built.parts.push_back([metrics, cards]() { addMetricCards(cards, *metrics, 0, 3); });
    built.parts.push_back([metrics, cards]() { addMetricCards(cards, *metrics, 3, 6); });
    // The queue now holds this panel's frame and all its rows before the next panel's, so the
    // panels fill from first to last. The closing argument turns on the share beside each count,
    // which the phrases panel leaves out.
    addFrequencyPanelParts(built, panels, report, &BookTextAnalytics::frequentWords,
                           QStringLiteral("analyticsFrequentWords"), QStringLiteral("Frequent words"),
                           QStringLiteral("text_fields"), QStringLiteral("No words repeated at least three times"),
                           true);
    addFrequencyPanelParts(built, panels, report, &BookTextAnalytics::repeatedPhrases,
                           QStringLiteral("analyticsRepeatedPhrases"), QStringLiteral("Repeated phrases"),
                           QStringLiteral("link"), QStringLiteral("No two-word phrases repeated at least three times"),
                           false);
    addFrequencyPanelParts(built, panels, report, &BookTextAnalytics::fillerWords,
                           QStringLiteral("analyticsFillerWords"), QStringLiteral("Possible filler words"),
                           QStringLiteral("auto_awesome"), QStringLiteral("No possible filler words found"), true);
    // Queued last because it appends to the page itself, under the rows placed above. The list
    // inside is sized to its rows, leaving the scrolling to the page.
    built.parts.push_back([report, page, openNode]() {
        page.add(heading("Text checks"));
        page.add(categoryFindings(report, BookAnalyticsCategory::text, openNode, "No text issues found",
                                  QStringLiteral("analyticsNoTextIssues")));
    });
    return built;
}

PageParts storyParts(std::shared_ptr<const BookAnalyticsReport> report, OpenNode openNode)
{
    const ScrollingPage page(QStringLiteral("analyticsStoryPage"));
    PageParts built{page.area, {}};
    // The row for the cards is made inside the part, so until the first part has run this page is
    // an empty scrolling frame.
    built.parts.push_back([report, page]() {
        ChipFlowLayout *cards = nullptr;
        page.add(wrappingRow(cardGap, cards));
        // Local to the part, unlike the shared lists of the other pages, because a single call
        // adds all the cards. Linked against total reads as "3 / 5" for three linked characters
        // out of five.
        const std::vector<Metric> metrics{
            {QStringLiteral("people_alt"), QStringLiteral("Linked characters"),
             formatGroupedInteger(qint64(report->linkedCharacterCount)) + QStringLiteral(" / ")
                 + formatGroupedInteger(qint64(report->characterCount)),
             {}},
            {QStringLiteral("timeline"), QStringLiteral("Linked plot threads"),
             formatGroupedInteger(qint64(report->linkedPlotThreadCount)) + QStringLiteral(" / ")
                 + formatGroupedInteger(qint64(report->plotThreadCount)),
             {}},
            {QStringLiteral("task_alt"), QStringLiteral("Included sections"), formatGroupedInteger(qint64(report->includedNodes)),
             {}},
        };
        addMetricCards(cards, metrics, 0, metrics.size());
    });
    built.parts.push_back([report, page, openNode]() {
        page.add(heading("Story checks"));
        page.add(categoryFindings(report, BookAnalyticsCategory::story, openNode, "No story-link issues found",
                                  QStringLiteral("analyticsNoStoryIssues")));
    });
    return built;
}

// A page of one part: built whole.
PageParts whole(QWidget *page)
{
    return {page, {}};
}

QWidget *finished(PageParts built)
{
    // Runs the parts in the order they were queued, which the frequency panels depend on. For a
    // page made by whole() there is nothing to run.
    for (const std::function<void()> &part : built.parts)
        part();
    return built.page;
}

std::shared_ptr<const BookAnalyticsReport> shared(const BookAnalyticsReport &report)
{
    // A full copy, because the list rows are made on demand after the caller's reference may have
    // gone; the copy lives as long as some closure holds it.
    return std::make_shared<const BookAnalyticsReport>(report);
}

} // namespace

PageParts pageParts(Page page, std::shared_ptr<const BookAnalyticsReport> report, OpenNode openNode)
{
    // The page is the caller's to place and own: what comes back has no parent yet. The pages made
    // of one list, or of the text shown in its stead, come back complete with no parts, since the
    // list makes its rows on request.
    switch (page) {
    case Page::overview: return overviewParts(std::move(report));
    case Page::text: return textParts(std::move(report), std::move(openNode));
    case Page::story: return storyParts(std::move(report), std::move(openNode));
    case Page::structure: {
        if (report->sections.empty())
            return whole(emptyState(QStringLiteral("account_tree"), QStringLiteral("No manuscript sections"),
                                    QStringLiteral("analyticsNoSections")));
        const std::size_t count = report->sections.size();
        // The row function holds its own share of the report, so the list can outlive this call.
        auto *list = new AnalyticsListView(
            int(count), [report](int row) { return sectionRow(report->sections[std::size_t(row)]); }, openNode,
            false);
        list->setObjectName(QStringLiteral("analyticsSectionList"));
        return whole(listPage(QStringLiteral("analyticsStructurePage"), list));
    }
    // Leaves the switch for the code below it, which builds the findings page.
    case Page::findings: break;
    }
    if (report->findings.empty())
        return whole(emptyState(QStringLiteral("check_circle"), QStringLiteral("No issues found"),
                                QStringLiteral("analyticsNoFindings")));
    return whole(listPage(QStringLiteral("analyticsChecksPage"), findingList(report, nullptr, openNode, false)));
}

QWidget *overview(const BookAnalyticsReport &report)
{
    // No callback is needed, as nothing on this page opens a node.
    return finished(pageParts(Page::overview, shared(report), {}));
}

QWidget *text(const BookAnalyticsReport &report, const OpenNode &openNode)
{
    return finished(pageParts(Page::text, shared(report), openNode));
}

QWidget *structure(const BookAnalyticsReport &report, const OpenNode &openNode)
{
    return finished(pageParts(Page::structure, shared(report), openNode));
}

QWidget *story(const BookAnalyticsReport &report, const OpenNode &openNode)
{
    return finished(pageParts(Page::story, shared(report), openNode));
}

QWidget *findings(const std::vector<BookAnalyticsFinding> &findings, const OpenNode &openNode)
{
    // Wraps the bare list in a report that is otherwise at its defaults; the findings page reads
    // nothing but this list from it.
    auto report = std::make_shared<BookAnalyticsReport>();
    report->findings = findings;
    return finished(pageParts(Page::findings, std::move(report), openNode));
}

} // namespace zembra::analytics_pages
