/*
 * Turns an analysis report into Markdown text or an A4 PDF and hands the bytes to a save callback
 * under a file name derived from the scope title. Both formats draw their metadata lines and
 * kind-dependent headings from the same helpers and go through the sections in the same order. The
 * PDF is made in two passes: PdfFlow measures and places the content on pages held in memory, then
 * paintPage draws them, because each footer shows the total page count. The font faces have to be
 * registered before the layout starts.
 */
#include "data/analytics/ai_audience_report_export_service.h"

#include "data/records/records.h"
#include "data/util/ecma_whitespace.h"
#include "data/util/errors.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QPageSize>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>
#include <vector>

namespace zembra {

// The ":/" prefix makes these Qt resource paths, which loadResource can open through QFile.
// buildPdf passes the same keys to the asset callback and tells the base face by comparing with
// this one.
const QString AiAudienceReportExportService::regularFontKey = QStringLiteral(":/fonts/NotoSans-Regular.ttf");
const QString AiAudienceReportExportService::boldFontKey = QStringLiteral(":/fonts/NotoSans-Bold.ttf");
const QString AiAudienceReportExportService::italicFontKey = QStringLiteral(":/fonts/NotoSans-Italic.ttf");
const QString AiAudienceReportExportService::boldItalicFontKey = QStringLiteral(":/fonts/NotoSans-BoldItalic.ttf");

// Fields are filled by name, so their order in the struct does not matter here. The exports take
// the labels as a parameter, so another language needs another filled struct and no change to the
// layout.
AiAudienceReportExportLabels AiAudienceReportExportLabels::english()
{
    AiAudienceReportExportLabels l;
    l.title = QStringLiteral("AI analysis");
    l.disclaimer = QStringLiteral("AI hypotheses, not a market forecast");
    l.authorshipDisclaimer = QStringLiteral("Stylistic estimate, not proof of authorship");
    l.created = QStringLiteral("Created");
    l.scope = QStringLiteral("Scope");
    l.analysisType = QStringLiteral("Analysis type");
    l.textType = QStringLiteral("Text type");
    l.model = QStringLiteral("Model");
    l.reasoningEffort = QStringLiteral("Reasoning effort");
    l.sourceWords = QStringLiteral("Source words");
    l.tokenUsage = QStringLiteral("Token usage (input / output)");
    l.status = QStringLiteral("Status");
    l.currentSnapshot = QStringLiteral("Current snapshot");
    l.outdated = QStringLiteral("Report is outdated");
    l.excerptAnalyzed = QStringLiteral("Excerpt analyzed");
    l.summary = QStringLiteral("Summary");
    l.authorshipEstimate = QStringLiteral("Authorship estimate");
    l.likelyHuman = QStringLiteral("Likely human-written");
    l.likelyAiAssisted = QStringLiteral("Likely AI-assisted");
    l.dimensions = QStringLiteral("Analysis dimensions");
    l.score = QStringLiteral("Score");
    l.primaryAudience = QStringLiteral("Primary audience");
    l.secondaryAudience = QStringLiteral("Secondary audience");
    l.resonates = QStringLiteral("What may resonate");
    l.audienceRisks = QStringLiteral("Audience risks");
    l.strengths = QStringLiteral("Strengths");
    l.risks = QStringLiteral("Risks");
    l.humanSignals = QStringLiteral("Human-writing signals");
    l.aiSignals = QStringLiteral("AI-like signals");
    l.recommendations = QStringLiteral("Recommendations");
    l.positioning = QStringLiteral("Positioning");
    l.conclusion = QStringLiteral("Conclusion");
    l.limitationsConclusion = QStringLiteral("Limitations and conclusion");
    l.fit = QStringLiteral("Fit");
    l.why = QStringLiteral("Why");
    l.expects = QStringLiteral("Expects");
    l.risk = QStringLiteral("Risk");
    l.confidence = QStringLiteral("Confidence");
    l.sectionId = QStringLiteral("Section ID");
    l.evidence = QStringLiteral("Evidence");
    l.intendedAudience = QStringLiteral("Intended audience");
    l.languageOrMarket = QStringLiteral("Language or market");
    return l;
}

namespace {

// The headings and the disclaimer that depend on the report's kind.
struct KindTexts
{
    QString disclaimer;
    QString strengths;
    QString risks;
    QString recommendations;
    // The heading over the report's positioning text, which closes both documents.
    QString closing;
};

// Starts from the general labels and replaces what differs for the kind: publishingPosition
// changes just the closing heading, authorshipSignals also the disclaimer and two section
// headings. The brace list follows the field order of KindTexts. As all fields are strings,
// swapping two of them would compile and mix up headings. A kind without a case of its own keeps
// the general labels.
KindTexts kindTexts(const AiAudienceReportExportLabels &labels, AiAnalysisKind kind)
{
    KindTexts t{labels.disclaimer, labels.strengths, labels.risks, labels.recommendations, labels.conclusion};
    switch (kind) {
    case AiAnalysisKind::audience:
        t.strengths = labels.resonates;
        t.risks = labels.audienceRisks;
        t.closing = labels.positioning;
        break;
    case AiAnalysisKind::authorshipSignals:
        t.disclaimer = labels.authorshipDisclaimer;
        t.strengths = labels.humanSignals;
        t.risks = labels.aiSignals;
        t.closing = labels.limitationsConclusion;
        break;
    case AiAnalysisKind::publishingPosition:
        t.closing = labels.positioning;
        break;
    default:
        break;
    }
    return t;
}

// 2025-03-07 09:05 in local time.
QString exportDate(qint64 millisecondsSinceEpoch)
{
    return localDateTime(millisecondsSinceEpoch).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Shows an unknown count as "-", so that it is not mistaken for 0.
QString countOrDash(const std::optional<qint64> &count)
{
    return count ? QString::number(*count) : QStringLiteral("-");
}

// The metadata lines shared by both documents: a label and its value. A line
// with an empty value is the label alone (the shortened-source line of the PDF).
std::vector<std::pair<QString, QString>> metadataLines(const QString &analysisKindLabel,
                                                       const QString &documentKindLabel,
                                                       const AiAudienceReportExportLabels &labels,
                                                       const QString &reasoningEffortLabel,
                                                       const AiAudienceReport &report, bool stale,
                                                       const QString &excerptValue)
{
    // The order of these entries is the order of the lines in both documents; the optional ones
    // follow after the fixed ones.
    std::vector<std::pair<QString, QString>> lines{
        {labels.created, exportDate(report.createdAt)},
        {labels.scope, report.scopeTitle},
        {labels.analysisType, analysisKindLabel},
        {labels.textType, documentKindLabel},
        {labels.model, report.model},
        {labels.reasoningEffort, reasoningEffortLabel},
        {labels.sourceWords, QString::number(report.sourceWordCount)},
        {labels.status, stale ? labels.outdated : labels.currentSnapshot},
    };
    // The line depends on the total alone; a missing part is shown as a dash. A total of 1500 with
    // 1200 input tokens and no output count reads "1500 (1200 / -)".
    if (report.totalTokens) {
        lines.emplace_back(labels.tokenUsage, QString::number(*report.totalTokens) + QStringLiteral(" (")
                                                  + countOrDash(report.inputTokens) + QStringLiteral(" / ")
                                                  + countOrDash(report.outputTokens) + QStringLiteral(")"));
    }
    if (report.sourceTruncated)
        lines.emplace_back(labels.excerptAnalyzed, excerptValue);
    if (!report.intendedAudience.isEmpty())
        lines.emplace_back(labels.intendedAudience, report.intendedAudience);
    if (!report.market.isEmpty())
        lines.emplace_back(labels.languageOrMarket, report.market);
    return lines;
}

// ----- Markdown -----

class MarkdownWriter
{
public:
    // Called without text it writes an empty line, which is what ends a paragraph or list in
    // Markdown.
    void line(const QString &text = QString())
    {
        m_text += text;
        m_text += QLatin1Char('\n');
    }
    // Adds no empty line, so consecutive calls form one list. The caller ends the list with
    // line().
    void labelled(const QString &label, const QString &value)
    {
        line(QStringLiteral("- **") + label + QStringLiteral(":** ") + value);
    }
    // The prefix includes its trailing space and need not be a heading mark: buildMarkdown passes
    // "> " to set the disclaimer as a quote.
    void heading(const QString &prefix, const QString &text)
    {
        line(prefix + text);
        line();
    }
    QString text() const { return m_text; }

private:
    QString m_text;
};

void writeSegments(MarkdownWriter &md, const QString &heading, const std::vector<AudienceSegment> &segments,
                   const AiAudienceReportExportLabels &labels)
{
    // Without segments the heading is left out too, unlike in writeInsights, which keeps its
    // heading and puts a dash under it.
    if (segments.empty())
        return;
    md.heading(QStringLiteral("## "), heading);
    for (const AudienceSegment &segment : segments) {
        md.heading(QStringLiteral("### "), segment.name);
        md.labelled(labels.fit, QString::number(segment.fit) + QLatin1Char('%'));
        md.labelled(labels.why, segment.why);
        md.labelled(labels.expects, segment.expectations);
        md.labelled(labels.risk, segment.risks);
        md.line();
    }
}

void writeInsights(MarkdownWriter &md, const QString &heading, const std::vector<AudienceInsight> &insights,
                   const AiAudienceReportExportService::ConfidenceLabel &confidenceLabel,
                   const AiAudienceReportExportLabels &labels)
{
    md.heading(QStringLiteral("## "), heading);
    if (insights.empty()) {
        md.line(QStringLiteral("-"));
        md.line();
        return;
    }
    for (const AudienceInsight &insight : insights) {
        md.heading(QStringLiteral("### "), insight.title);
        md.line(insight.details);
        md.line();
        md.labelled(labels.confidence, confidenceLabel(insight.confidence));
        if (insight.nodeId)
            md.labelled(labels.sectionId, QString::number(*insight.nodeId));
        // The empty line sets the quote apart from the list of labelled values above it.
        if (insight.evidence) {
            md.line();
            md.line(QStringLiteral("> **") + labels.evidence + QStringLiteral(":** ") + *insight.evidence);
        }
        md.line();
    }
}

// ----- PDF -----

constexpr qreal pageWidth = 595.28;
// Width and height are A4 in points: 297 mm / 25.4 * 72 gives 841.89. They have to agree with the
// page size and the resolution of 72 set on the writer in buildPdf, since the layout is computed
// from these constants and not asked of the device.
constexpr qreal pageHeight = 841.89;
constexpr qreal marginLeft = 48;
constexpr qreal marginTop = 48;
constexpr qreal marginRight = 48;
constexpr qreal marginBottom = 52;
// 595.28 less two margins of 48 leaves 499.28 points for text.
constexpr qreal contentWidth = pageWidth - marginLeft - marginRight;
// The lowest point content may reach, 841.89 - 52 = 789.89. The footer's baseline lies below it at
// 815.89, so the two do not meet.
constexpr qreal contentBottom = pageHeight - marginBottom;
// The size of the base style, in which running text is set.
constexpr qreal baseSize = 11;
// The footer's baseline sits in the middle of the bottom margin.
constexpr qreal footerBaseline = pageHeight - marginBottom / 2;

const QColor black(0x21, 0x21, 0x21);
const QColor grey42(0x42, 0x42, 0x42);
const QColor grey61(0x61, 0x61, 0x61);
const QColor lightGrey(0xEE, 0xEE, 0xEE);
const QColor humanColour(0x45, 0x5A, 0x64);
const QColor aiColour(0x00, 0x79, 0x6B);

// The registered family of each set of font bytes: every face is added to
// the font database once per run of the program.
QString registerFace(const QByteArray &bytes, const QString &key)
{
    // The cache is shared by all instances of the service and keyed by the bytes, not by the asset
    // key, so two keys with equal bytes yield the same family.
    static QHash<QByteArray, QString> families;
    if (const auto found = families.constFind(bytes); found != families.constEnd())
        return found.value();
    // Qt reports a font it cannot load with the id -1. Empty bytes are given the same id, so both
    // cases reach the exception below. A failure is not cached, and the next export tries again.
    const int id = bytes.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(bytes);
    const QStringList names = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (names.isEmpty())
        throw FormatError(QStringLiteral("The font ") + key + QStringLiteral(" could not be loaded."));
    families.insert(bytes, names.front());
    return names.front();
}

// Text at its final place on a page, in points from the top left corner of the paper. It is
// painted as it stands and not wrapped again.
struct TextRun
{
    QPointF baseline;
    QString text;
    QFont font;
    QColor colour;
};

// A rectangle that lies behind the page's text: a filled background from box() or an outlined
// frame from figurePair().
struct Box
{
    QRectF rect;
    QColor fill;   // invalid: not filled
    QColor border; // invalid: no border
    qreal borderWidth = 0;
};

// Boxes and texts are kept apart so that paintPage can draw the boxes first. box() learns the
// height of a background only after placing the text on it, so painting in the order of recording
// would cover that text.
struct Page
{
    std::vector<Box> boxes;
    std::vector<TextRun> runs;
};

// One wrapped line of a paragraph.
struct Line
{
    QString text;
    // Distance from the top of the line to its baseline. Positions are tracked by line top, but
    // QPainter draws text from the baseline, so the ascent is added on placing.
    qreal ascent = 0;
    qreal height = 0;
};

// A piece of a box's content: wrapped lines in one font and colour, or an
// empty gap.
struct BoxItem
{
    // Must already be wrapped in `font` and to the box's inner width, because box() places the
    // lines as they are.
    std::vector<Line> lines;
    QFont font;
    QColor colour;
    // Space above the lines; an item without lines is just this gap.
    qreal gap = 0;
};

// Flows the content top to bottom over as many A4 pages as it needs; a line
// never splits, a box splits between its lines only when it is taller than a
// page.
class PdfFlow
{
public:
    // Opens the first page at once, because page() takes the last element and must not meet an
    // empty vector. The device is kept as a bare pointer and has to outlive the flow.
    PdfFlow(QPaintDevice *device, QString family) : m_device(device), m_family(std::move(family))
    {
        m_pages.emplace_back();
    }

    // Works with the single family name given to the constructor; bold and italic are requested as
    // styles of it, which is why buildPdf registers those faces under that family beforehand.
    QFont font(qreal size, bool bold = false, bool italic = false) const
    {
        QFont f(m_family);
        f.setPointSizeF(size);
        f.setBold(bold);
        f.setItalic(italic);
        return f;
    }

    // Breaks the text into lines no wider than `width` where the words allow it and returns them
    // with their measures but without positions. The same call gives the same lines, so callers
    // may wrap once to measure and again to place.
    std::vector<Line> wrap(const QString &text, const QFont &font, qreal width) const
    {
        std::vector<Line> lines;
        // Every line feed starts a paragraph of its own; an empty one keeps
        // its height.
        for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
            // Passing the device makes the layout use the metrics of the PDF writer instead of the
            // screen, so that the measured lines match the painted ones.
            QTextLayout layout(paragraph, font, m_device);
            layout.beginLayout();
            // createLine() returns an invalid line once the paragraph is used up. The width must
            // be set before the line is read, as it decides how many characters the line takes and
            // thereby its length and height.
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                lines.push_back(Line{paragraph.mid(line.textStart(), line.textLength()), line.ascent(), line.height()});
            }
            layout.endLayout();
        }
        return lines;
    }

    // Does not check for the page end. If the gap passes it, the next line moves to a new page and
    // the gap is dropped: from 785, a gap of 10 leads to 795, beyond 789.89, and the following
    // text starts at 48.
    void gap(qreal height) { m_y += height; }

    // Room is checked line by line, so a long paragraph continues on the next page between two of
    // its lines.
    void text(const QString &text, const QFont &font, const QColor &colour = black)
    {
        for (const Line &line : wrap(text, font, contentWidth)) {
            ensureRoom(line.height);
            page().runs.push_back(TextRun{QPointF(marginLeft, m_y + line.ascent), line.text, font, colour});
            m_y += line.height;
        }
    }

    void heading(const QString &text)
    {
        const QFont headingFont = font(15, true);
        const std::vector<Line> lines = wrap(text, headingFont, contentWidth);
        // The heading is measured before it is placed, to decide whether it still fits with an
        // allowance of 2 * 11 * 1.4 = 30.8 points for two lines of running text. A heading 20
        // points high needs 18 + 20 + 7 + 30.8 = 75.8, so it moves to a new page once m_y exceeds
        // 714.09.
        qreal height = 0;
        for (const Line &line : lines)
            height += line.height;
        // A heading stays with the first lines of what follows it.
        if (!atTop() && m_y + 18 + height + 7 + 2 * baseSize * 1.4 > contentBottom)
            newPage();
        // Tested again because the step above may have opened a new page, where the space above
        // the heading is dropped.
        if (!atTop())
            m_y += 18;
        // The parameter hides the method of the same name, hence `this->`. The method wraps with
        // the same font and width, so the height measured above holds.
        this->text(text, headingFont);
        m_y += 7;
    }

    // A full-width box of the given content.
    void box(const std::vector<BoxItem> &items, const QColor &fill, qreal padX, qreal padY)
    {
        // Full height of the box: the padding above and below plus the gaps and lines of its
        // items.
        qreal height = 2 * padY;
        for (const BoxItem &item : items)
            height += item.gap + linesHeight(item.lines);
        // A box that fits on an empty page, up to 789.89 - 48 = 741.89 points, is moved there
        // whole. A taller one would have to split anyway, so it starts right here and the loop
        // divides it.
        if (m_y + height > contentBottom && height <= contentBottom - marginTop)
            newPage();
        // Top of the part of the box on the current page; it is set anew after each split.
        qreal segmentTop = m_y;
        m_y += padY;
        for (const BoxItem &item : items) {
            m_y += item.gap;
            for (const Line &line : item.lines) {
                // The lower padding counts as well, so that the background still ends above the
                // bottom margin when this line is the last on its page.
                if (m_y + line.height + padY > contentBottom) {
                    // The finished part gets its background, reaching one padding below its last
                    // line. This has to happen before newPage(), after which page() means the next
                    // page.
                    page().boxes.push_back(Box{QRectF(marginLeft, segmentTop, contentWidth, m_y + padY - segmentTop),
                                               fill, QColor(), 0});
                    newPage();
                    segmentTop = m_y;
                    m_y += padY;
                }
                page().runs.push_back(TextRun{QPointF(marginLeft + padX, m_y + line.ascent), line.text, item.font,
                                              item.colour});
                m_y += line.height;
            }
        }
        m_y += padY;
        // Background of the last part, or of the whole box if it was not split. m_y already
        // includes the lower padding here, so nothing is added to the height.
        page().boxes.push_back(Box{QRectF(marginLeft, segmentTop, contentWidth, m_y - segmentTop), fill, QColor(), 0});
    }

    // Two bordered boxes of equal width side by side, each with a label over a
    // large figure in the box's colour.
    void figurePair(const QString &leftLabel, const QString &leftFigure, const QColor &leftColour,
                    const QString &rightLabel, const QString &rightFigure, const QColor &rightColour)
    {
        constexpr qreal spacing = 10;
        constexpr qreal padding = 10;
        // (499.28 - 10) / 2 = 244.64 points for each box, of which 224.64 remain for text inside
        // the padding.
        const qreal width = (contentWidth - spacing) / 2;
        const QFont labelFont = font(9);
        const QFont figureFont = font(20, true);
        // Adds up the same paddings, texts and gap of 4 that `place` walks through below. A change
        // to one must be made in the other, or the text will not fit its frame.
        const auto heightOf = [&](const QString &label, const QString &figure) {
            return 2 * padding + linesHeight(wrap(label, labelFont, width - 2 * padding)) + 4
                   + linesHeight(wrap(figure, figureFont, width - 2 * padding));
        };
        // The taller side sets the height of both frames, so they stay level when just one label
        // wraps.
        const qreal height = std::max(heightOf(leftLabel, leftFigure), heightOf(rightLabel, rightFigure));
        // The pair is never split: room for the whole height is secured before either box is
        // placed.
        ensureRoom(height);
        // Moves a local `y` and leaves m_y alone, so that the second call starts at the same top
        // as the first. m_y advances once, after both boxes.
        const auto place = [&](qreal x, const QString &label, const QString &figure, const QColor &colour) {
            page().boxes.push_back(Box{QRectF(x, m_y, width, height), QColor(), colour, 0.8});
            qreal y = m_y + padding;
            for (const Line &line : wrap(label, labelFont, width - 2 * padding)) {
                page().runs.push_back(TextRun{QPointF(x + padding, y + line.ascent), line.text, labelFont, black});
                y += line.height;
            }
            y += 4;
            for (const Line &line : wrap(figure, figureFont, width - 2 * padding)) {
                page().runs.push_back(TextRun{QPointF(x + padding, y + line.ascent), line.text, figureFont, colour});
                y += line.height;
            }
        };
        place(marginLeft, leftLabel, leftFigure, leftColour);
        place(marginLeft + width + spacing, rightLabel, rightFigure, rightColour);
        m_y += height;
    }

    // To be read once all content has been added: a later page break can move the vector's
    // elements, and the page count goes into every footer.
    const std::vector<Page> &pages() const { return m_pages; }

    static qreal linesHeight(const std::vector<Line> &lines)
    {
        qreal height = 0;
        for (const Line &line : lines)
            height += line.height;
        return height;
    }

private:
    Page &page() { return m_pages.back(); }
    // True until something, even a gap, has moved m_y down the page. It keeps content too tall for
    // any page from leaving an empty page behind.
    bool atTop() const { return m_y <= marginTop; }

    // Growing the vector can invalidate references to earlier pages, which is why the methods call
    // page() anew instead of holding on to its result.
    void newPage()
    {
        m_pages.emplace_back();
        m_y = marginTop;
    }

    // At the top of a page nothing is done even if the height does not fit, since another page
    // would offer no more room.
    void ensureRoom(qreal height)
    {
        if (!atTop() && m_y + height > contentBottom)
            newPage();
    }

    // Not owned, and used for measuring only; the flow itself draws nothing.
    QPaintDevice *m_device;
    QString m_family;
    std::vector<Page> m_pages;
    // Top of the next piece of content on the last page, in points, growing downwards.
    qreal m_y = marginTop;
};

// Draws one laid-out page onto the painter's current page and adds the footer. `number` counts
// from 1, so the second of three pages shows "2 / 3". Changing pages is left to the caller.
void paintPage(QPainter &painter, const Page &page, int number, int count, const QFont &footerFont)
{
    for (const Box &box : page.boxes) {
        if (box.fill.isValid())
            painter.fillRect(box.rect, box.fill);
        if (box.border.isValid()) {
            painter.setPen(QPen(box.border, box.borderWidth));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(box.rect);
        }
    }
    for (const TextRun &run : page.runs) {
        painter.setFont(run.font);
        painter.setPen(run.colour);
        painter.drawText(run.baseline, run.text);
    }
    const QString footer = QString::number(number) + QStringLiteral(" / ") + QString::number(count);
    painter.setFont(footerFont);
    painter.setPen(grey61);
    // The footer is right-aligned: its width is measured on the painter's device and taken off the
    // right margin, so a footer 20 points wide starts at 595.28 - 48 - 20 = 527.28.
    const qreal width = QFontMetricsF(footerFont, painter.device()).horizontalAdvance(footer);
    painter.drawText(QPointF(pageWidth - marginRight - width, footerBaseline), footer);
}

} // namespace

// The callbacks are stored here and later called without a test for being set. A Markdown export
// uses only the save callback; a PDF export needs the asset callback for the fonts and, after a
// successful save, the open callback.
AiAudienceReportExportService::AiAudienceReportExportService(SaveFile saveFile, LoadAsset loadAsset,
                                                             OpenExportedFile openExportedFile)
    : m_saveFile(std::move(saveFile)), m_loadAsset(std::move(loadAsset)),
      m_openExportedFile(std::move(openExportedFile))
{
}

// Builds a file name without an extension; the export methods append their own ending. "My: Book?"
// becomes "My_Book_" in the loop, as the colon and the space share one "_", and "My_Book" after
// the trimming at the end.
QString AiAudienceReportExportService::safeFileName(const QString &scopeTitle)
{
    // Characters that Windows does not allow in file names; the slashes would also be read as path
    // separators.
    static const QString refused = QStringLiteral("<>:\"/\\|?*");
    const QString trimmed = ecma::trim(scopeTitle);
    // Both kinds of run become one "_", and runs of "_" collapse, so every
    // run of refused characters, white space and "_" gives a single "_".
    QString name;
    name.reserve(trimmed.size());
    for (const QChar c : trimmed) {
        const bool separator = refused.contains(c) || ecma::isWhiteSpace(c) || c == QLatin1Char('_');
        if (!separator)
            name += c;
        else if (!name.endsWith(QLatin1Char('_')))
            name += QLatin1Char('_');
    }
    // Removing one character on each side is enough, because the loop leaves no two "_" in a row.
    // A title of nothing but separators is empty after this and gets the fallback name.
    if (name.startsWith(QLatin1Char('_')))
        name.remove(0, 1);
    if (name.endsWith(QLatin1Char('_')))
        name.chop(1);
    return name.isEmpty() ? QStringLiteral("ai_analysis_report") : name;
}

// Returns the whole content of the resource or file; one that cannot be opened raises a StateError
// that names the key.
QByteArray AiAudienceReportExportService::loadResource(const QString &key)
{
    QFile file(key);
    if (!file.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("The asset ") + key + QStringLiteral(" could not be read."));
    return file.readAll();
}

// Composes the document in memory and calls neither the save nor the open callback. Its sections
// match those of buildPdf one for one, so a section added here needs its counterpart there.
QString AiAudienceReportExportService::buildMarkdown(const QString &analysisKindLabel,
                                                     const ConfidenceLabel &confidenceLabel,
                                                     const QString &documentKindLabel,
                                                     const AiAudienceReportExportLabels &labels,
                                                     const QString &reasoningEffortLabel,
                                                     const AiAudienceReport &report, bool stale)
{
    const KindTexts texts = kindTexts(labels, report.analysisKind);
    const AiAudienceReportData &data = report.report;
    MarkdownWriter md;
    md.heading(QStringLiteral("# "), labels.title + QStringLiteral(": ") + report.scopeTitle);
    md.heading(QStringLiteral("> "), texts.disclaimer);
    for (const auto &[label, value] : metadataLines(analysisKindLabel, documentKindLabel, labels,
                                                    reasoningEffortLabel, report, stale, QStringLiteral("yes")))
        md.labelled(label, value);
    md.line();

    md.heading(QStringLiteral("## "), labels.summary);
    md.line(data.summary);
    md.line();

    // Shown whenever the report holds an assessment, whatever the analysis kind; the kind changes
    // just the headings and the disclaimer.
    if (const auto &assessment = data.authorshipAssessment) {
        md.heading(QStringLiteral("## "), labels.authorshipEstimate);
        md.labelled(labels.likelyHuman, QString::number(assessment->humanLikelihood) + QLatin1Char('%'));
        md.labelled(labels.likelyAiAssisted, QString::number(assessment->aiAssistedLikelihood) + QLatin1Char('%'));
        md.labelled(labels.confidence, confidenceLabel(assessment->confidence));
        md.line();
        md.line(assessment->explanation);
        md.line();
    }
    if (!data.dimensions.empty()) {
        md.heading(QStringLiteral("## "), labels.dimensions);
        for (const AiAnalysisDimension &dimension : data.dimensions) {
            md.heading(QStringLiteral("### "), dimension.name);
            md.labelled(labels.score, QString::number(dimension.score) + QStringLiteral("/100"));
            md.line();
            md.line(dimension.details);
            md.line();
        }
    }
    writeSegments(md, labels.primaryAudience, data.primaryAudience, labels);
    writeSegments(md, labels.secondaryAudience, data.secondaryAudience, labels);
    writeInsights(md, texts.strengths, data.strengths, confidenceLabel, labels);
    writeInsights(md, texts.risks, data.risks, confidenceLabel, labels);
    writeInsights(md, texts.recommendations, data.recommendations, confidenceLabel, labels);
    md.heading(QStringLiteral("## "), texts.closing);
    md.line(data.positioning);
    return md.text();
}

std::optional<QString> AiAudienceReportExportService::exportMarkdown(
    const QString &analysisKindLabel, const ConfidenceLabel &confidenceLabel, const QString &documentKindLabel,
    const AiAudienceReportExportLabels &labels, const QString &reasoningEffortLabel, const AiAudienceReport &report,
    bool stale) const
{
    const QString markdown = buildMarkdown(analysisKindLabel, confidenceLabel, documentKindLabel, labels,
                                           reasoningEffortLabel, report, stale);
    // The callback's answer is returned unchanged. Unlike exportPdf, this does not open the saved
    // file.
    return m_saveFile(markdown.toUtf8(), safeFileName(report.scopeTitle) + QStringLiteral("_analysis.md"));
}

// Registers the fonts, lays out the whole document, then paints it into a memory buffer. Failing
// fonts or a painter that cannot start raise an exception, so no partial document is returned.
QByteArray AiAudienceReportExportService::buildPdf(const QString &analysisKindLabel,
                                                   const ConfidenceLabel &confidenceLabel,
                                                   const QString &documentKindLabel,
                                                   const AiAudienceReportExportLabels &labels,
                                                   const QString &reasoningEffortLabel,
                                                   const AiAudienceReport &report, bool stale) const
{
    // Regular is the base face; the other three are registered so that the
    // bold and italic styles come from the same embedded family.
    QString family;
    // All four assets are loaded on every call; the cache in registerFace spares only the repeated
    // registration. The family of the regular face becomes the one the flow asks for.
    for (const QString &key : {regularFontKey, boldFontKey, italicFontKey, boldItalicFontKey}) {
        const QString registered = registerFace(m_loadAsset(key), key);
        if (key == regularFontKey)
            family = registered;
    }

    // Declared before the writer, so that it is destroyed after the writer that holds a pointer to
    // it.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // The page set-up has to come before the flow is used, because wrap() measures with this
    // writer. The margins are zero since PdfFlow adds its own to the positions; margins here would
    // shift everything a second time.
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // One device unit is one point.
    writer.setResolution(72);
    writer.setTitle(labels.title + QStringLiteral(": ") + report.scopeTitle);
    writer.setCreator(QStringLiteral("Zembra"));

    const KindTexts texts = kindTexts(labels, report.analysisKind);
    const AiAudienceReportData &data = report.report;
    PdfFlow flow(&writer, family);
    const QFont base = flow.font(baseSize);
    const QFont itemTitle = flow.font(11, true);

    flow.text(labels.title, flow.font(24, true));
    flow.gap(4);
    flow.text(report.scopeTitle, flow.font(16, true), grey42);
    flow.gap(14);
    {
        const QFont italic = flow.font(9, false, true);
        // The wrapping width is the content width less twice the horizontal padding of 10 given to
        // box(). The two must change together, or the lines would overrun the box or stop short of
        // its padding.
        flow.box({BoxItem{flow.wrap(texts.disclaimer, italic, contentWidth - 20), italic, black, 0}}, lightGrey, 10,
                 10);
    }
    flow.gap(14);
    const QFont metadataFont = flow.font(9);
    for (const auto &[label, value] : metadataLines(analysisKindLabel, documentKindLabel, labels,
                                                    reasoningEffortLabel, report, stale, QString())) {
        flow.text(value.isEmpty() ? label : label + QStringLiteral(": ") + value, metadataFont);
        flow.gap(3);
    }

    flow.heading(labels.summary);
    flow.text(data.summary, base);

    if (const auto &assessment = data.authorshipAssessment) {
        flow.heading(labels.authorshipEstimate);
        flow.figurePair(labels.likelyHuman, QString::number(assessment->humanLikelihood) + QLatin1Char('%'),
                        humanColour, labels.likelyAiAssisted,
                        QString::number(assessment->aiAssistedLikelihood) + QLatin1Char('%'), aiColour);
        flow.gap(8);
        flow.text(labels.confidence + QStringLiteral(": ") + confidenceLabel(assessment->confidence),
                  flow.font(9, true));
        flow.gap(5);
        flow.text(assessment->explanation, base);
    }
    if (!data.dimensions.empty()) {
        flow.heading(labels.dimensions);
        for (const AiAnalysisDimension &dimension : data.dimensions) {
            flow.text(dimension.name + QStringLiteral(" - ") + QString::number(dimension.score)
                          + QStringLiteral("/100"),
                      itemTitle);
            flow.gap(3);
            flow.text(dimension.details, base);
            flow.gap(10);
        }
    }
    // The PDF counterpart of writeSegments, likewise leaving out the heading when the list is
    // empty.
    const auto segments = [&](const QString &heading, const std::vector<AudienceSegment> &list) {
        if (list.empty())
            return;
        flow.heading(heading);
        for (const AudienceSegment &segment : list) {
            flow.text(segment.name, itemTitle);
            flow.gap(3);
            flow.text(labels.fit + QStringLiteral(": ") + QString::number(segment.fit) + QLatin1Char('%'), base);
            flow.text(labels.why + QStringLiteral(": ") + segment.why, base);
            flow.text(labels.expects + QStringLiteral(": ") + segment.expectations, base);
            flow.text(labels.risk + QStringLiteral(": ") + segment.risks, base);
            flow.gap(10);
        }
    };
    segments(labels.primaryAudience, data.primaryAudience);
    segments(labels.secondaryAudience, data.secondaryAudience);

    // The PDF counterpart of writeInsights: the heading stays for an empty list, with a dash below
    // it.
    const auto insights = [&](const QString &heading, const std::vector<AudienceInsight> &list) {
        flow.heading(heading);
        if (list.empty()) {
            flow.text(QStringLiteral("-"), base);
            return;
        }
        for (const AudienceInsight &insight : list) {
            flow.text(insight.title, itemTitle);
            flow.gap(3);
            flow.text(insight.details, base);
            flow.gap(3);
            // Confidence and section share one small line; with the English labels a node 42 adds
            // " - Section ID: 42" to it.
            QString line = labels.confidence + QStringLiteral(": ") + confidenceLabel(insight.confidence);
            if (insight.nodeId)
                line += QStringLiteral(" - ") + labels.sectionId + QStringLiteral(": ") + QString::number(*insight.nodeId);
            flow.text(line, flow.font(8), grey61);
            if (insight.evidence) {
                flow.gap(5);
                const QFont italic = flow.font(9, false, true);
                const QString evidence = labels.evidence + QStringLiteral(": ") + *insight.evidence;
                // Here the padding is 9 on each side, hence the 18 taken off the wrapping width.
                flow.box({BoxItem{flow.wrap(evidence, italic, contentWidth - 18), italic, black, 0}}, lightGrey, 9, 6);
            }
            flow.gap(10);
        }
    };
    insights(texts.strengths, data.strengths);
    insights(texts.risks, data.risks);
    insights(texts.recommendations, data.recommendations);
    flow.heading(texts.closing);
    flow.text(data.positioning, base);

    // Painting starts only now that the layout is complete. Until here the writer has served for
    // measuring alone.
    QPainter painter;
    if (!painter.begin(&writer))
        throw StateError(QStringLiteral("The PDF document could not be written."));
    const std::vector<Page> &pages = flow.pages();
    const QFont footerFont = flow.font(8);
    for (size_t i = 0; i < pages.size(); ++i) {
        // Beginning to paint already provides the first page, so a break is needed just before the
        // later ones: three pages take two calls. A call before the first would put a blank page
        // in front.
        if (i > 0)
            writer.newPage();
        paintPage(painter, pages[i], int(i + 1), int(pages.size()), footerFont);
    }
    // Ending the painter makes the writer finish the PDF. The buffer must not be read earlier, or
    // the closing part of the document would be absent.
    painter.end();
    return buffer.data();
}

std::optional<QString> AiAudienceReportExportService::exportPdf(
    const QString &analysisKindLabel, const ConfidenceLabel &confidenceLabel, const QString &documentKindLabel,
    const AiAudienceReportExportLabels &labels, const QString &reasoningEffortLabel, const AiAudienceReport &report,
    bool stale) const
{
    // Built completely before the save callback is called, so an error in the layout or the fonts
    // reaches the caller before anything is saved.
    const QByteArray pdf = buildPdf(analysisKindLabel, confidenceLabel, documentKindLabel, labels,
                                    reasoningEffortLabel, report, stale);
    const std::optional<QString> path =
        m_saveFile(pdf, safeFileName(report.scopeTitle) + QStringLiteral("_analysis.pdf"));
    // Without a path from the save callback there is nothing to open, and the empty result goes
    // back to the caller as it is.
    if (path)
        m_openExportedFile(*path);
    return path;
}

} // namespace zembra
