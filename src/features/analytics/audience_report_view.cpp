/*
 * Builds the on-screen form of one stored AI report and the full-window dialog around it. The view
 * is a scrolling column that runs from title, badges and summary through optional score and
 * audience cards to insights and positioning. Its widgets start without a parent and are owned
 * once a parented layout takes them in. Colours and translated texts are set in followTheme and
 * followLanguage callbacks, which keep copies of the data they show. The dialog's buttons call the
 * actions it was given, an empty action does nothing, and only a confirmed deletion closes the
 * dialog as accepted.
 */
#include "features/analytics/audience_report_view.h"

#include "data/analytics/ai_audience_report_labels.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_text.h"
#include "l10n/number_text.h"
#include "l10n/plural.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"
#include "ui_kit/chip_flow_layout.h"
#include "ui_kit/full_window_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zembra {

namespace {

constexpr int badgeIconSize = 16;
constexpr int titleIconSize = 20;
constexpr int barHeight = 8;
// Applies to all four sides of the authorship card, but only to the left and right of dimension
// and segment cards, which use 12 above and below.
constexpr int cardPadding = 16;
constexpr int itemGap = 8;

// Reads the theme in force at the moment of the call. A caller that stores the result, for example
// in a style sheet, must ask again after a theme change.
QColor themeColor(ColorRole role)
{
    return ThemeScope::instance().theme().color(role);
}

QLabel *iconLabel(const QString &name, int size, ColorRole role)
{
    auto *label = new QLabel;
    setThemeIcon(label, name, size, role);
    return label;
}

// Writes a colour for a style sheet together with its opacity, which QColor::name() would leave
// out.
QString rgba(QColor color, double opacity)
{
    color.setAlphaF(float(opacity));
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF());
}

QLabel *textLabel(const QString &text, AppTextStyle style, bool selectable = false)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    // Report texts are shown literally. With QLabel's automatic detection, a text containing tags
    // could be rendered as rich text instead.
    label->setTextFormat(Qt::PlainText);
    applyTextStyle(label, style);
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

// An outlined rounded box with an icon and a translated text.
QWidget *badge(const QString &icon, const UiText &text, std::optional<ColorRole> role = std::nullopt)
{
    const ColorRole shade = role.value_or(ColorRole::onSurfaceVariant);
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("reportBadge"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(6);
    row->addWidget(iconLabel(icon, badgeIconSize, shade));
    auto *label = new LocalizedText(text);
    applyTextStyle(label, AppTextStyle::labelMedium);
    setThemeForeground(label, shade);
    row->addWidget(label);
    // The style sheet holds the colour as text, so it is written anew for each theme. The selector
    // includes the object name because QLabel is a QFrame too: a bare QFrame rule would also draw
    // the border around the labels inside.
    followTheme(box, [box, shade]() {
        box->setStyleSheet(QStringLiteral("QFrame#reportBadge { border: 1px solid %1; border-radius: 6px; }")
                               .arg(rgba(themeColor(shade), 0.35)));
    });
    return box;
}

QWidget *sectionTitle(const QString &icon, const QString &english)
{
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(iconLabel(icon, titleIconSize, ColorRole::onSurface));
    auto *title = new LocalizedText(UiText(english));
    applyTextStyle(title, AppTextStyle::titleMedium);
    row->addWidget(title, 1);
    return holder;
}

// A horizontal bar filled to a share, on the colour at 16 % opacity.
class FillBar : public QWidget
{
public:
    // The share is clamped to 0..100, and the "percent" property holds the clamped value. The
    // number printed beside a bar is not clamped: a score of 130 would read "130/100" next to a
    // full bar.
    FillBar(int percent, ColorRole role)
        : _percent(std::clamp(percent, 0, 100)), _role(role)
    {
        setFixedHeight(barHeight);
        setMinimumWidth(40);
        setProperty("percent", _percent);
        // The colour is looked up while painting, so a repaint is all that a theme change needs.
        connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QColor color = themeColor(_role);
        QColor ground = color;
        ground.setAlphaF(0.16f);
        // Half the height makes the ends semicircles: 8 pixels high gives a radius of 4.
        const double radius = height() / 2.0;
        painter.setBrush(ground);
        painter.drawRoundedRect(rect(), radius, radius);
        // At 0 only the pale ground is painted.
        if (_percent > 0) {
            painter.setBrush(color);
            QRectF filled = rect();
            // The product is an integer, and dividing by 100.0 keeps the fraction: 33 percent of
            // 250 pixels is 82.5.
            filled.setWidth(width() * _percent / 100.0);
            painter.drawRoundedRect(filled, radius, radius);
        }
    }

private:
    int _percent;
    ColorRole _role;
};

// The object name is both the name of the frame and the selector of its style. This keeps
// background and border off the labels inside the card, which are QFrames as well. A name passed
// in must therefore be usable as a style sheet id.
QFrame *card(const QString &objectName = QStringLiteral("reportCard"))
{
    auto *frame = new QFrame;
    frame->setObjectName(objectName);
    followTheme(frame, [frame, objectName]() {
        frame->setStyleSheet(
            QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                .arg(objectName, themeColor(ColorRole::surfaceContainerLow).name(),
                     themeColor(ColorRole::outlineVariant).name()));
    });
    return frame;
}

// A name with its value at the right.
QHBoxLayout *valueRow(const QString &name, const QString &value, AppTextStyle style)
{
    // The layout has no parent yet, so the caller must add it to one. The name takes the spare
    // width and wraps, while the value keeps its own width and stays level with the name's first
    // line.
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(textLabel(name, style), 1);
    auto *shown = new QLabel(value);
    applyTextStyle(shown, AppTextStyle::labelLarge);
    row->addWidget(shown, 0, Qt::AlignTop);
    return row;
}

QWidget *likelihoodBar(const char *english, int percent, ColorRole role, const QString &objectName)
{
    auto *holder = new QWidget;
    holder->setObjectName(objectName);
    // The holder carries the percentage as given; the bar inside has its own property of the same
    // name with the clamped value.
    holder->setProperty("percent", percent);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *row = new QHBoxLayout;
    auto *name = new LocalizedText(UiText(english));
    applyTextStyle(name, AppTextStyle::bodyMedium);
    row->addWidget(name, 1);
    auto *value = new QLabel(QString::number(percent) + u'%');
    applyTextStyle(value, AppTextStyle::labelLarge);
    row->addWidget(value);
    column->addLayout(row);
    column->addWidget(new FillBar(percent, role));
    return holder;
}

// The score is taken as a value out of 100 and used twice: 72 is printed as "72/100" and fills 72
// percent of the bar.
QWidget *dimensionCard(const AiAnalysisDimension &dimension)
{
    QFrame *frame = card(QStringLiteral("dimensionCard"));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(cardPadding, 12, cardPadding, 12);
    column->setSpacing(8);
    column->addLayout(valueRow(dimension.name, QString::number(dimension.score) + QStringLiteral("/100"),
                               AppTextStyle::titleSmall));
    column->addWidget(new FillBar(dimension.score, ColorRole::primary));
    column->addWidget(textLabel(dimension.details, AppTextStyle::bodyMedium, true));
    return frame;
}

// Puts a semi-bold label and its value into one wrapping paragraph, which needs rich text. Label
// and value are therefore both escaped, so that a "<" in the report is shown as typed. The
// callback keeps the pointer and not a copy of the English text, so callers must pass text that
// outlives the label, such as a literal.
QWidget *labelledText(const char *english, const QString &value)
{
    auto *label = new QLabel;
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    applyTextStyle(label, AppTextStyle::bodyMedium);
    followLanguage(label, [label, english, value]() {
        // The two-argument arg() fills both places in one pass, so a "%1" inside the value is left
        // alone.
        label->setText(QStringLiteral("<span style=\"font-weight:600\">%1: </span>%2")
                           .arg(uiText(QString::fromUtf8(english)).toHtmlEscaped(), value.toHtmlEscaped()));
    });
    return label;
}

// The fit is a percentage: 80 is printed as "80%" and fills the bar to the same share.
// Expectations and risks keep their labels even when their texts are empty.
QWidget *segmentCard(const AudienceSegment &segment)
{
    QFrame *frame = card(QStringLiteral("segmentCard"));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(cardPadding, 12, cardPadding, 12);
    column->setSpacing(8);
    column->addLayout(valueRow(segment.name, QString::number(segment.fit) + u'%', AppTextStyle::titleSmall));
    column->addWidget(new FillBar(segment.fit, ColorRole::primary));
    column->addWidget(textLabel(segment.why, AppTextStyle::bodyMedium, true));
    column->addWidget(labelledText(uiKey("Expects"), segment.expectations));
    column->addWidget(labelledText(uiKey("Risk"), segment.risks));
    return frame;
}

// Lays out one insight with its confidence badge, and its evidence if there is any. The two
// buttons appear only when the insight names a section, since one opens that section and the other
// creates a note for it. Without a callback the buttons are still shown but do nothing.
QWidget *insightTile(const AudienceInsight &insight, const std::function<void(qint64)> &openSection,
                     const std::function<void(const AudienceInsight &)> &createInsightNote)
{
    auto *tile = new QWidget;
    tile->setObjectName(QStringLiteral("insightTile"));
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(12);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    titleRow->addWidget(textLabel(insight.title, AppTextStyle::titleSmall, true), 1);
    titleRow->addWidget(badge(QStringLiteral("insights"), UiText(label(insight.confidence))), 0, Qt::AlignTop);
    column->addLayout(titleRow);
    column->addSpacing(4);
    QLabel *details = textLabel(insight.details, AppTextStyle::bodyMedium, true);
    setThemeForeground(details, ColorRole::onSurfaceVariant);
    column->addWidget(details);
    if (insight.evidence) {
        column->addSpacing(6);
        QLabel *evidence = textLabel(QStringLiteral("“") + *insight.evidence + QStringLiteral("”"),
                                     AppTextStyle::bodySmall, true);
        evidence->setObjectName(QStringLiteral("insightEvidence"));
        // font() gives back a copy, so the italic font has to be set on the label again.
        QFont font = evidence->font();
        font.setItalic(true);
        evidence->setFont(font);
        column->addWidget(evidence);
    }
    row->addLayout(column, 1);
    if (insight.nodeId) {
        const qint64 nodeId = *insight.nodeId;
        // The callback and the insight are captured by value, because the button can be pressed
        // long after the references passed to this function have ended.
        auto *note = new IconButton(QStringLiteral("note_add"), QStringLiteral("Create working note"),
                                    [createInsightNote, insight]() {
                                        if (createInsightNote)
                                            createInsightNote(insight);
                                    });
        note->setObjectName(QStringLiteral("create-working-note"));
        row->addWidget(note, 0, Qt::AlignTop);
        auto *open = new IconButton(QStringLiteral("open_in_new"), QStringLiteral("Open manuscript section"),
                                    [openSection, nodeId]() {
                                        if (openSection)
                                            openSection(nodeId);
                                    });
        open->setObjectName(QStringLiteral("open-manuscript-section"));
        row->addWidget(open, 0, Qt::AlignTop);
    }
    return tile;
}

// The heading is shown even when the list is empty, unlike in a report note, where an empty list
// drops its heading.
QWidget *insightSection(const QString &icon, const QString &heading, const std::vector<AudienceInsight> &insights,
                        const std::function<void(qint64)> &openSection,
                        const std::function<void(const AudienceInsight &)> &createInsightNote)
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(sectionTitle(icon, heading));
    for (const AudienceInsight &insight : insights)
        column->addWidget(insightTile(insight, openSection, createInsightNote));
    return holder;
}

QWidget *authorshipCard(const AiAuthorshipAssessment &assessment)
{
    QFrame *frame = card(QStringLiteral("authorship-assessment"));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(iconLabel(QStringLiteral("search"), 20, ColorRole::onSurface));
    auto *title = new LocalizedText(UiText("Authorship estimate"));
    applyTextStyle(title, AppTextStyle::titleMedium);
    header->addWidget(title, 1);
    header->addWidget(badge(QStringLiteral("info"), UiText(label(assessment.confidence))));
    column->addLayout(header);
    column->addSpacing(16);
    // The two likelihoods are drawn as stored, independently of each other; nothing here makes
    // them add up to 100.
    column->addWidget(likelihoodBar(uiKey("Likely human-written"), assessment.humanLikelihood, ColorRole::primary,
                                    QStringLiteral("human-likelihood")));
    column->addSpacing(12);
    column->addWidget(likelihoodBar(uiKey("Likely AI-assisted"), assessment.aiAssistedLikelihood,
                                    ColorRole::tertiary, QStringLiteral("ai-likelihood")));
    column->addSpacing(14);
    column->addWidget(textLabel(assessment.explanation, AppTextStyle::bodyMedium, true));
    return frame;
}

// Adds a heading and its cards to a column whose own spacing is 0, so the gaps are set here: 20
// above the heading, 8 below it and 8 between cards. Three cards get two gaps between them and
// none after the last. Callers skip empty lists, which would otherwise leave a heading with
// nothing under it.
void addCards(QVBoxLayout *column, const char *heading, const QString &icon, const std::vector<QWidget *> &cards)
{
    column->addSpacing(20);
    column->addWidget(sectionTitle(icon, QString::fromUtf8(heading)));
    column->addSpacing(8);
    for (std::size_t i = 0; i < cards.size(); ++i) {
        if (i > 0)
            column->addSpacing(itemGap);
        column->addWidget(cards[i]);
    }
}

} // namespace

namespace audience_report_view {

// A missing count is shown as a dash, which sets it apart from a real 0. In English, 900 input
// tokens and no output count give "Input tokens: 900 · Output tokens: -".
QString tokenUsageDetails(const AiAudienceReport &report)
{
    const auto count = [](const std::optional<qint64> &value) {
        return value ? formatGroupedInteger(*value) : QStringLiteral("-");
    };
    return uiText(QStringLiteral("Input tokens")) + QStringLiteral(": ") + count(report.inputTokens) +
           QStringLiteral(" · ") + uiText(QStringLiteral("Output tokens")) + QStringLiteral(": ") +
           count(report.outputTokens);
}

// Returns a scroll area without a parent, which the caller has to place in a layout or delete. The
// report is only borrowed during the call; callbacks that run later hold their own copies. Either
// function may be empty.
QWidget *view(const AiAudienceReport &report, bool stale, const std::function<void(qint64)> &openSection,
              const std::function<void(const AudienceInsight &)> &createInsightNote)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("audienceReportView"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 16, 20, 32);
    // With no automatic spacing, each gap in this column is an explicit addSpacing, so a part that
    // is left out must take its gap with it.
    column->setSpacing(0);
    const AiAudienceReportData &data = report.report;
    const AiAudienceReportHeadings headings = AiAudienceReportHeadings::of(report.analysisKind);

    // The title and its badges.
    auto *head = new QWidget;
    auto *flow = new ChipFlowLayout(itemGap, head);
    auto *scope = new QLabel(report.scopeTitle);
    applyTextStyle(scope, AppTextStyle::titleLarge);
    flow->addWidget(scope);
    flow->addWidget(badge(QStringLiteral("auto_awesome"), UiText(label(report.analysisKind))));
    // The stale flag comes from the caller; nothing here compares the report with the book. It is
    // also kept as a property on the badge.
    QWidget *status = stale ? badge(QStringLiteral("update"), UiText("Report is outdated"), ColorRole::error)
                            : badge(QStringLiteral("check_circle"), UiText("Current snapshot"), ColorRole::primary);
    status->setProperty("stale", stale);
    status->setObjectName(QStringLiteral("reportStatus"));
    flow->addWidget(status);
    flow->addWidget(badge(QStringLiteral("description"),
                          UiText::counted(report.sourceWordCount, QStringLiteral("{count} word"),
                                          QStringLiteral("{count} words"))));
    // The tooltip with input and output counts hangs on this badge, so without a total neither
    // count is shown, even if the report has them.
    if (report.totalTokens) {
        QWidget *tokens =
            badge(QStringLiteral("data_usage"),
                  UiText::counted(*report.totalTokens, QStringLiteral("{count} token"), QStringLiteral("{count} tokens")));
        tokens->setObjectName(QStringLiteral("reportTokens"));
        // Captures the report by value: the tooltip is composed again on a language change, long
        // after the reference passed in may have ended.
        followLanguage(tokens, [tokens, report]() { tokens->setToolTip(tokenUsageDetails(report)); });
        flow->addWidget(tokens);
    }
    if (report.sourceTruncated) {
        QWidget *excerpt = badge(QStringLiteral("content_cut"), UiText("Excerpt analyzed"));
        excerpt->setObjectName(QStringLiteral("reportExcerpt"));
        flow->addWidget(excerpt);
    }
    column->addWidget(head);

    column->addSpacing(8);
    // Starts empty and gets its text only from the callback below. The whole line is composed
    // there, so kind, effort and date all change with the language while the model name stays as
    // stored.
    QLabel *facts = textLabel({}, AppTextStyle::bodySmall);
    followLanguage(facts, [facts, report]() {
        facts->setText(uiText(label(report.documentKind)) + QStringLiteral(" · ") + report.model +
                       QStringLiteral(" · ") + uiText(label(report.reasoningEffort)) + QStringLiteral(" · ") +
                       formatReportDate(report.createdAt));
    });
    setThemeForeground(facts, ColorRole::onSurfaceVariant);
    column->addWidget(facts);
    column->addSpacing(6);
    // The authorship analysis estimates who wrote the text and not how it will be received, so it
    // carries a disclaimer of its own.
    auto *disclaimer = new LocalizedText(report.analysisKind == AiAnalysisKind::authorshipSignals
                                             ? UiText("Stylistic estimate, not proof of authorship")
                                             : UiText("AI hypotheses, not a market forecast"));
    disclaimer->setObjectName(QStringLiteral("reportDisclaimer"));
    disclaimer->setWordWrap(true);
    applyTextStyle(disclaimer, AppTextStyle::bodySmall);
    setThemeForeground(disclaimer, ColorRole::onSurfaceVariant);
    column->addWidget(disclaimer);
    column->addSpacing(20);
    QLabel *summary = textLabel(data.summary, AppTextStyle::bodyLarge, true);
    summary->setObjectName(QStringLiteral("reportSummary"));
    column->addWidget(summary);

    // From here to the secondary audience, the data decides what is shown and not the analysis
    // kind: a part that is absent or empty leaves neither heading nor gap.
    if (data.authorshipAssessment) {
        column->addSpacing(24);
        column->addWidget(authorshipCard(*data.authorshipAssessment));
    }
    if (!data.dimensions.empty()) {
        std::vector<QWidget *> cards;
        for (const AiAnalysisDimension &dimension : data.dimensions)
            cards.push_back(dimensionCard(dimension));
        // Together with the 20 that addCards puts above its heading this makes 24, the same gap as
        // above the authorship card.
        column->addSpacing(4);
        addCards(column, uiKey("Analysis dimensions"), QStringLiteral("analytics"), cards);
    }
    if (!data.primaryAudience.empty()) {
        std::vector<QWidget *> cards;
        for (const AudienceSegment &segment : data.primaryAudience)
            cards.push_back(segmentCard(segment));
        addCards(column, uiKey("Primary audience"), QStringLiteral("people"), cards);
    }
    if (!data.secondaryAudience.empty()) {
        std::vector<QWidget *> cards;
        for (const AudienceSegment &segment : data.secondaryAudience)
            cards.push_back(segmentCard(segment));
        addCards(column, uiKey("Secondary audience"), QStringLiteral("group"), cards);
    }
    // The three insight sections and the positioning are shown for every report, under headings
    // that depend on the analysis kind.
    column->addSpacing(20);
    column->addWidget(insightSection(QStringLiteral("thumb_up"), headings.strengths, data.strengths, openSection,
                                     createInsightNote));
    column->addSpacing(20);
    column->addWidget(
        insightSection(QStringLiteral("warning"), headings.risks, data.risks, openSection, createInsightNote));
    column->addSpacing(20);
    column->addWidget(insightSection(QStringLiteral("checklist"), headings.recommendations, data.recommendations,
                                     openSection, createInsightNote));
    column->addSpacing(20);
    column->addWidget(sectionTitle(QStringLiteral("campaign"), headings.positioning));
    column->addSpacing(8);
    column->addWidget(textLabel(data.positioning, AppTextStyle::bodyMedium, true));
    // Takes up the spare height, so that a short report stays at the top instead of being spread
    // over the window.
    column->addStretch(1);
    // Done last, when the body has its layout and contents; the scroll area then owns the body and
    // everything in it.
    scroll->setWidget(body);
    return scroll;
}

} // namespace audience_report_view

// Takes its own copy of the report and the actions, so the dialog does not depend on the caller's
// objects for them. The stale flag is fixed at construction and is not updated while the dialog is
// open.
AudienceReportPreview::AudienceReportPreview(AiAudienceReport report, bool stale,
                                             AudienceReportPreviewActions actions, QWidget *parent)
    : QDialog(parent)
    , _report(std::move(report))
    , _stale(stale)
    , _actions(std::move(actions))
{
    setObjectName(QStringLiteral("ai-report-preview"));
    followLanguage(this, [this]() { setWindowTitle(uiText(label(_report.analysisKind))); });
    setThemeBackground(this, ColorRole::surface);
    // Over the whole window, as every full-window page.
    fillWindow(*this, parent);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    setThemeBackground(bar, ColorRole::surfaceContainer);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(4);
    // Closes as rejected, as opening a section does. Accepted is kept for a deleted report, so the
    // caller can tell the two apart by the result.
    auto *close = new IconButton(QStringLiteral("close"), QStringLiteral("Close"), [this]() { done(Rejected); }, bar);
    close->setObjectName(QStringLiteral("ai-report-close"));
    row->addWidget(close);
    row->addSpacing(8);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto *kind = new LocalizedText(UiText(label(_report.analysisKind)), bar);
    kind->setElided(true);
    applyTextStyle(kind, AppTextStyle::titleMedium);
    titles->addWidget(kind);
    // The scope title is the author's text, so it is passed verbatim and not looked up as a
    // translation key.
    auto *scope = new LocalizedText(UiText::verbatim(_report.scopeTitle), bar);
    scope->setElided(true);
    applyTextStyle(scope, AppTextStyle::bodySmall);
    setThemeForeground(scope, ColorRole::onSurfaceVariant);
    titles->addWidget(scope);
    row->addLayout(titles, 1);
    // Adding a note or exporting does not close the dialog here, so several of these actions can
    // follow one another on the same report.
    auto *note = new IconButton(QStringLiteral("note_add"), QStringLiteral("Add report as note"), [this]() {
        if (_actions.addReportNote)
            _actions.addReportNote();
    }, bar);
    note->setObjectName(QStringLiteral("create-ai-report-note"));
    row->addWidget(note);
    auto *pdf = new IconButton(QStringLiteral("picture_as_pdf"), QStringLiteral("Save PDF and open"), [this]() {
        if (_actions.exportPdf)
            _actions.exportPdf();
    }, bar);
    pdf->setObjectName(QStringLiteral("ai-report-export-pdf"));
    row->addWidget(pdf);
    // Created without a handler, because opening the menu needs the pointer to this very button;
    // the handler is set below once the menu is attached.
    auto *more = new IconButton(QStringLiteral("more_vert"), QStringLiteral("More export formats"), {}, bar);
    more->setObjectName(QStringLiteral("ai-report-more-formats"));
    // The button is the menu's parent and so deletes it; setMenu() alone would not transfer
    // ownership.
    auto *menu = new QMenu(more);
    // The format's name is given as plain text and stays the same in every language.
    QAction *markdown = menu->addAction(QStringLiteral("Markdown"));
    followTheme(markdown, [markdown]() {
        markdown->setIcon(app_icons::icon(QStringLiteral("code"), themeColor(ColorRole::onSurfaceVariant)));
    });
    markdown->setObjectName(QStringLiteral("ai-report-export-markdown"));
    connect(markdown, &QAction::triggered, this, [this]() {
        if (_actions.exportMarkdown)
            _actions.exportMarkdown();
    });
    more->setMenu(menu);
    more->setPopupMode(QToolButton::InstantPopup);
    more->setOnPressed([more]() { more->showMenu(); });
    row->addWidget(more);
    auto *remove =
        new IconButton(QStringLiteral("delete"), QStringLiteral("Delete report"), [this]() { deleteReport(); }, bar);
    remove->setObjectName(QStringLiteral("ai-report-delete"));
    row->addWidget(remove);
    column->addWidget(bar);

    // The view gets wrappers that are never empty, so its own checks pass and the check for a
    // missing action happens here at the click. Section links go through openSection() so that the
    // dialog closes first. The stretch of 1 gives the view all the height below the bar.
    column->addWidget(audience_report_view::view(
                          _report, _stale, [this](qint64 nodeId) { openSection(nodeId); },
                          [this](const AudienceInsight &insight) {
                              if (_actions.createInsightNote)
                                  _actions.createInsightNote(insight);
                          }),
                      1);
}

// Starts the deletion and lets go of the task. A QCoro task begins at once and keeps running after
// its Task object is destroyed, so the button's handler returns as soon as the coroutine first
// suspends.
void AudienceReportPreview::deleteReport()
{
    QCoro::Task<> running = runDelete();
}

// Waits for the delete action and closes the dialog as accepted only if it answers true. On false
// the report stays open and the button can be used again.
QCoro::Task<> AudienceReportPreview::runDelete()
{
    // The dialog can be closed and destroyed while the action is awaited. After the co_await no
    // member may be touched until this pointer has been checked.
    QPointer<AudienceReportPreview> self(this);
    if (!_actions.deleteReport)
        co_return;
    // The copy lives in the coroutine's frame. If the dialog went away during the wait, _actions
    // would go with it, and a coroutine lambda still running must not lose its captures.
    const std::function<QCoro::Task<bool>()> remove = _actions.deleteReport;
    const bool deleted = co_await remove();
    if (deleted && self)
        self->done(Accepted);
}

// Leaves the report before moving to the section, so that the section is not opened behind a
// dialog covering the window.
void AudienceReportPreview::openSection(qint64 nodeId)
{
    // Copied before done(), because closing may lead to the dialog's destruction; after that call
    // only the local copy and the id are used.
    const std::function<void(qint64)> open = _actions.openSection;
    done(Rejected);
    if (open)
        open(nodeId);
}

} // namespace zembra
