// Word documents into manuscript documents: the package is opened in
// docx_package_reader.cpp; here paragraphs become headings, the title or
// blocks of stored text.
#include "data/exchange/docx_paragraphs.h"

#include "data/exchange/manuscript_import.h"
#include "data/text/manuscript_formatting.h"
#include "data/util/ecma_whitespace.h"
#include "data/util/errors.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <optional>

namespace zembra {

// Compares every field except the text. docxParagraphRuns joins neighbouring runs when this is
// true and keeps only the first run's fields, so a formatting field missing from this comparison
// would be lost in the join.
bool DocxImportedRun::hasSameFormatting(const DocxImportedRun &other) const
{
    return bold == other.bold && italic == other.italic && code == other.code && strike == other.strike
        && link == other.link && color == other.color && background == other.background;
}

namespace detail {

namespace {

[[noreturn]] void tooLarge()
{
    throw FormatError(QStringLiteral("The DOCX document is too large to import."));
}

// The counter belongs to the whole conversion, not to one block, so many small blocks reach the
// limit just as one huge block does. A total equal to the limit still passes. The exception ends
// the import without a partial result.
void spend(qsizetype &used, qsizetype characters)
{
    used += characters;
    if (used > docxMaxOutputCharacters)
        tooLarge();
}

// Deliberately narrower than QChar::isDigit, which also accepts digits of other scripts:
// numberPrefix hands these characters on unchanged as a Markdown list number.
bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The runs' texts joined.
QString runsText(const QList<DocxImportedRun> &runs)
{
    QString text;
    for (const auto &run : runs)
        text += run.text;
    return text;
}

// Removes the first count characters of the runs' joined text.
void dropLeading(QList<DocxImportedRun> &runs, qsizetype count)
{
    // Works across run borders, so formatting after the prefix stays with its run. With the runs
    // "1" and ". Text" and a count of 3, the first run is removed whole, leaving 2, and the second
    // is cut to "Text".
    while (count > 0 && !runs.isEmpty()) {
        QString &text = runs.first().text;
        if (text.size() <= count) {
            count -= text.size();
            runs.removeFirst();
        } else {
            text.remove(0, count);
            count = 0;
        }
    }
}

// White space at both ends of the joined text removed.
void trimRuns(QList<DocxImportedRun> &runs)
{
    // A run of nothing but white space is removed and the next one is examined, until a run starts
    // with a visible character. The loop also stops at an empty run, which docxParagraphRuns never
    // produces.
    while (!runs.isEmpty() && !runs.first().text.isEmpty() && ecma::isWhiteSpace(runs.first().text.front())) {
        runs.first().text = ecma::trimLeft(runs.first().text);
        if (runs.first().text.isEmpty())
            runs.removeFirst();
    }
    while (!runs.isEmpty() && !runs.last().text.isEmpty() && ecma::isWhiteSpace(runs.last().text.back())) {
        runs.last().text = ecma::trimRight(runs.last().text);
        if (runs.last().text.isEmpty())
            runs.removeLast();
    }
}

// A leading "•" and the white space after it.
void dropBullet(QList<DocxImportedRun> &runs)
{
    const QString text = runsText(runs);
    if (!text.startsWith(u'•'))
        return;
    // The count starts at 1 for the bullet itself. It is measured on the joined text because the
    // bullet and its white space may lie in different runs.
    qsizetype count = 1;
    while (count < text.size() && ecma::isWhiteSpace(text[count]))
        ++count;
    dropLeading(runs, count);
}

// Digits, "." or ")" and white space at the start of the text: the length of
// that prefix and the digits, or zero.
qsizetype numberPrefix(const QString &text, QString &digits)
{
    // For "12) Text" the digits end at 2, the white space ends at 4, and the result is 4 with
    // digits "12". For "1.5 km" the character after the point is not white space, so the result is
    // 0 and digits is left untouched.
    qsizetype i = 0;
    while (i < text.size() && isAsciiDigit(text[i]))
        ++i;
    if (i == 0 || i >= text.size() || (text[i] != u'.' && text[i] != u')'))
        return 0;
    qsizetype end = i + 1;
    // White space is required after the delimiter. A trimmed paragraph that reads just "3."
    // therefore has no prefix and keeps its text.
    if (end >= text.size() || !ecma::isWhiteSpace(text[end]))
        return 0;
    while (end < text.size() && ecma::isWhiteSpace(text[end]))
        ++end;
    digits = text.left(i);
    return end;
}

// An ordered-list number as Markdown reads one (at most nine digits).
QString listNumber(qint64 number)
{
    // A negative start value becomes 0, and a counter that runs past nine digits stays at the
    // largest number.
    return QString::number(std::clamp<qint64>(number, 0, 999'999'999));
}

QString listNumber(const QString &digits)
{
    // Decided by length alone, without converting, so a digit string of any size cannot overflow.
    // Up to nine digits are passed through as written, leading zeros included.
    return digits.size() <= 9 ? digits : listNumber(qint64(999'999'999));
}

QString fencedCode(const QString &text)
{
    // The fence must be longer than any row of backticks inside the text, or that row could close
    // the block early. Text containing three in a row gets a fence of four; text without backticks
    // gets the minimum of three.
    qsizetype longest = 0;
    qsizetype current = 0;
    for (QChar c : text) {
        current = c == u'`' ? current + 1 : 0;
        longest = std::max(longest, current);
    }
    const QString fence(std::max<qsizetype>(3, longest + 1), u'`');
    return fence + u'\n' + text + u'\n' + fence;
}

ManuscriptTextRun storedRun(const DocxImportedRun &run)
{
    ManuscriptTextRun stored;
    stored.text = run.text;
    stored.bold = run.bold;
    stored.italic = run.italic;
    stored.code = run.code;
    stored.strikethrough = run.strike;
    stored.link = run.link;
    stored.color = run.color;
    stored.background = run.background;
    return stored;
}

QString alignmentText(std::optional<ManuscriptTextAlignment> alignment)
{
    // No alignment gives an empty marker, so callers can put the result in front of the content
    // without a test.
    return alignment ? ManuscriptFormatting::alignmentMarker(*alignment) : QString();
}

// Word lists become Markdown lists. A nested item is indented four blanks per
// level, or as far as its parent's text when the parent's marker is wider, and
// never more than one level below the item before it: an item indented past
// its parent (or without any) would read back as a code block.
class ListLayout
{
public:
    // Returns the finished line and records where its text starts, so items must be passed in
    // document order. After "100. " at the top level the text starts at column 5; a child at depth
    // 1 is then indented by max(4, 5) = 5, and with the marker "- " its own text starts at 7. A
    // depth of 5 with no open list becomes level 0.
    QString item(int depth, const QString &marker, const QString &content)
    {
        // A negative depth is the top level.
        const std::size_t level = std::min(static_cast<std::size_t>(std::max(depth, 0)), _columns.size());
        // Closes the previous item of the same level together with everything below it. Afterwards
        // there are exactly as many columns as parent levels, so _columns[level - 1] is the direct
        // parent.
        _columns.resize(level);
        const qsizetype indent =
            level == 0 ? 0 : std::max<qsizetype>(4 * static_cast<qsizetype>(level), _columns[level - 1]);
        _columns.push_back(indent + marker.size());
        return QString(indent, u' ') + marker + content;
    }
    // Must be called when other content interrupts a list; otherwise the next item could be
    // indented under a parent from before the interruption.
    void end() { _columns.clear(); }

private:
    std::vector<qsizetype> _columns; // where each open level's text starts
};

// A paragraph's facts, gathered once for the statistics and the main pass.
struct ParagraphFacts
{
    // The facts are stored by block index. Table entries keep these defaults, so the indices of
    // facts and blocks stay in step.
    QString plain; // trimmed plain text
    std::optional<QString> styleId;
    std::optional<int> styledLevel;
    bool manualHeading = false;
};

} // namespace

// The level found in the styles part wins over the style's name. The name serves when the style is
// not in the table or has no level there, so style may be null while styleId is set.
std::optional<int> docxHeadingLevel(const std::optional<QString> &styleId, const DocxStyleInfo *style)
{
    if (style && style->headingLevel)
        return std::clamp(*style->headingLevel, 1, 6);
    if (!styleId)
        return std::nullopt;
    // Blanks, underscores and hyphens are dropped before matching, so "Heading 2", "heading_2" and
    // "Heading-2" all give 2. "Heading7" does not match and gives no level.
    QString compact;
    for (QChar c : *styleId) {
        if (!ecma::isWhiteSpace(c) && c != u'_' && c != u'-')
            compact += c;
    }
    static const QRegularExpression pattern(QStringLiteral("^(?:heading|headingstyle)([1-6])$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(compact);
    if (!match.hasMatch())
        return std::nullopt;
    return match.capturedView(1).toInt();
}

// Expects trimmed text, because the tests look at the very first and last characters. The empty
// text is turned down as well, which matters to the statistics in docxDocument. Closing question
// marks, exclamation marks and colons are accepted.
bool docxTextLooksLikeHeading(QStringView text)
{
    if (text.isEmpty() || text.size() > 100)
        return false;
    // A clock time ("9:30", "12:05:59").
    {
        qsizetype i = 0;
        while (i < text.size() && isAsciiDigit(text[i]))
            ++i;
        auto twoDigits = [&](qsizetype at) {
            return at + 2 <= text.size() && isAsciiDigit(text[at]) && isAsciiDigit(text[at + 1]);
        };
        // Only a text that is a time and nothing more is turned down. In "9:30" the position after
        // the minutes is 4, the end of the text; in "12:05:59" it is 5, where a colon and two last
        // digits follow. "9:30 Arrival" goes on with a blank and may still be a heading.
        if (i >= 1 && i <= 2 && i < text.size() && text[i] == u':' && twoDigits(i + 1)) {
            const qsizetype after = i + 3;
            if (after == text.size() || (text[after] == u':' && twoDigits(after + 1) && after + 3 == text.size()))
                return false;
        }
    }
    const QChar first = text.front();
    // An en dash, an em dash, a hyphen or one of three ballot boxes at the start rules the line
    // out, even when it is short and entirely bold.
    if (first == u'\u2013' || first == u'\u2014' || first == u'-' || first == u'\u2610' || first == u'\u2611'
        || first == u'\u2612')
        return false;
    const QChar last = text.back();
    return last != u'.' && last != u',' && last != u';';
}

// Recognises a heading made by hand: a short line without paragraph style or numbering in which
// every run with visible text is bold. The verdict is only a candidate; docxDocument decides from
// the whole document whether such lines count.
bool docxParagraphIsManualHeading(const DocxXmlDocument &xml, int paragraph)
{
    if (!docxTextLooksLikeHeading(ecma::trim(docxParagraphPlainText(xml, paragraph))))
        return false;
    if (docxParagraphStyle(xml, paragraph) || xml.firstDescendant(paragraph, DocxName::numPr) >= 0)
        return false;
    bool anyRun = false;
    // Visits every descendant, so runs nested inside another run must be bold too. Blank runs are
    // passed over because their formatting cannot be seen, and a paragraph with no visible run at
    // all gives false.
    for (int e = paragraph + 1, last = xml.end(paragraph); e < last; ++e) {
        if (xml.name(e) != DocxName::r)
            continue;
        if (ecma::isBlank(docxParagraphPlainText(xml, e)))
            continue;
        if (!docxBooleanProperty(xml, xml.firstChild(e, DocxName::rPr), DocxName::b))
            return false;
        anyRun = true;
    }
    return anyRun;
}

// Climbs from the run to the nearest hyperlink. The climb stops at the run's own paragraph, so a
// paragraph nested inside an outer link does not take that link over.
std::optional<QString> docxRunLink(const DocxXmlDocument &xml, int run, const DocxHyperlinkTargets &targets)
{
    for (int e = xml.parent(run); e >= 0; e = xml.parent(e)) {
        const DocxName name = xml.name(e);
        if (name == DocxName::p)
            return std::nullopt;
        if (name == DocxName::hyperlink) {
            const auto id = xml.attribute(e, DocxAttributeName::id);
            if (!id)
                return std::nullopt; // an anchor inside the document
            // The attribute holds a relationship id, not the address itself. An id missing from
            // the table leaves the text unlinked instead of failing the import.
            const auto target = targets.constFind(id->toString());
            if (target == targets.constEnd())
                return std::nullopt;
            return *target;
        }
    }
    return std::nullopt;
}

QList<DocxImportedRun> docxParagraphRuns(const DocxXmlDocument &xml, int element,
                                         const DocxHyperlinkTargets &targets)
{
    QList<DocxImportedRun> runs;
    // A run's text takes in everything below it, so runs nested inside a run
    // (a text box drawn in a run) are not visited again: their text would
    // otherwise appear twice.
    for (int e = element + 1, last = xml.end(element); e < last; e = xml.name(e) == DocxName::r ? xml.end(e) : e + 1) {
        if (xml.name(e) != DocxName::r)
            continue;
        DocxImportedRun run;
        run.text = docxParagraphPlainText(xml, e);
        // Runs without text, such as those holding only a drawing, are dropped before the
        // comparison below, so they do not keep two equal neighbours apart.
        if (run.text.isEmpty())
            continue;
        const int properties = xml.firstChild(e, DocxName::rPr);
        run.bold = docxBooleanProperty(xml, properties, DocxName::b);
        run.italic = docxBooleanProperty(xml, properties, DocxName::i);
        run.strike = docxBooleanProperty(xml, properties, DocxName::strike);
        if (properties >= 0) {
            // Any font attribute will do, whichever script it applies to, and the comparison
            // ignores case: "Courier New" marks the run as code. Only the run's own properties are
            // read here, not those of its style.
            for (int f = properties + 1, end = xml.end(properties); f < end && !run.code; ++f) {
                if (xml.name(f) != DocxName::rFonts)
                    continue;
                for (QStringView value : xml.attributeValues(f)) {
                    if (value.contains(u"courier", Qt::CaseInsensitive)) {
                        run.code = true;
                        break;
                    }
                }
            }
        }
        run.color = docxRunHexProperty(xml, properties, DocxName::color, DocxAttributeName::val);
        run.background = docxRunHexProperty(xml, properties, DocxName::shd, DocxAttributeName::fill);
        run.link = docxRunLink(xml, e, targets);
        // Word often splits evenly formatted text into several runs. Joining them lets the
        // Markdown conversion see each stretch of formatting whole.
        if (!runs.isEmpty() && runs.last().hasSameFormatting(run))
            runs.last().text += run.text;
        else
            runs.append(std::move(run));
    }
    return runs;
}

QString docxRunsMarkdown(const QList<DocxImportedRun> &runs)
{
    // Works on a copy, so the caller's runs keep their outer white space. Runs that are already
    // trimmed pass through unchanged.
    QList<DocxImportedRun> trimmed = runs;
    trimRuns(trimmed);
    QList<ManuscriptTextRun> stored;
    stored.reserve(trimmed.size());
    for (const auto &run : trimmed)
        stored.append(storedRun(run));
    return ManuscriptFormatting::runsToMarkdown(stored);
}

QString docxParagraphMarkdown(const DocxXmlDocument &xml, int element, const DocxHyperlinkTargets &targets)
{
    return docxRunsMarkdown(docxParagraphRuns(xml, element, targets));
}

// Builds a Markdown table whose first row with cells becomes the header, and returns an empty
// string when no row has cells. It charges its output to used itself, first per cell paragraph and
// then for the finished table, so the caller must not charge it again.
QString docxTableMarkdown(const DocxXmlDocument &xml, int table, const DocxHyperlinkTargets &targets,
                          qsizetype &used)
{
    auto cellText = [&](int cell) {
        QStringList parts;
        // Paragraphs of nested tables count too; a paragraph's own subtree is
        // read once, as that paragraph.
        for (int e = cell + 1, last = xml.end(cell); e < last;) {
            if (xml.name(e) != DocxName::p) {
                ++e;
                continue;
            }
            QString markdown = docxParagraphMarkdown(xml, e, targets);
            if (!markdown.isEmpty()) {
                // Charged while the cells are being read, so an oversized table stops the import
                // before all of it has been gathered.
                spend(used, markdown.size());
                parts.append(std::move(markdown));
            }
            e = xml.end(e);
        }
        // A Markdown table row must stay on one line, so paragraph borders and line breaks both
        // become <br>. A bare "|" would start a new cell and is therefore escaped.
        QString text = parts.join(QStringLiteral("<br>"));
        text.replace(u'\n', QStringLiteral("<br>"));
        text.replace(u'|', QStringLiteral("\\|"));
        return text;
    };

    std::vector<QStringList> rows;
    int firstRow = -1;
    qsizetype columns = 0;
    // Stepping from the end of one element to the next visits direct children only. Rows of a
    // table nested in a cell are not taken for rows of this one; their paragraphs reach the result
    // through cellText.
    for (int row = table + 1, last = xml.end(table); row < last; row = xml.end(row)) {
        if (xml.name(row) != DocxName::tr)
            continue;
        if (firstRow < 0)
            firstRow = row;
        QStringList cells;
        for (int cell = row + 1, rowEnd = xml.end(row); cell < rowEnd; cell = xml.end(cell)) {
            if (xml.name(cell) == DocxName::tc)
                cells.append(cellText(cell));
        }
        if (cells.isEmpty())
            continue;
        columns = std::max(columns, cells.size());
        rows.push_back(std::move(cells));
    }
    if (rows.empty())
        return {};

    QStringList alignments;
    if (firstRow >= 0) {
        for (int cell = firstRow + 1, rowEnd = xml.end(firstRow); cell < rowEnd; cell = xml.end(cell)) {
            if (xml.name(cell) != DocxName::tc)
                continue;
            // Markdown has one alignment per column, so the first paragraph of each cell in the
            // first row speaks for the whole column. Any other alignment, or none, gives the
            // neutral "---".
            const int paragraph = xml.firstDescendant(cell, DocxName::p);
            const auto alignment = paragraph >= 0 ? docxParagraphAlignment(xml, paragraph) : std::nullopt;
            if (alignment == ManuscriptTextAlignment::center)
                alignments.append(QStringLiteral(":---:"));
            else if (alignment == ManuscriptTextAlignment::right)
                alignments.append(QStringLiteral("---:"));
            else if (alignment == ManuscriptTextAlignment::left)
                alignments.append(QStringLiteral(":---"));
            else
                alignments.append(QStringLiteral("---"));
        }
    }
    // The delimiter row needs as many cells as the header, and both are filled up to the widest
    // row. If the first row has two cells and a later one three, the third column gets "---".
    while (alignments.size() < columns)
        alignments.append(QStringLiteral("---"));
    alignments = alignments.mid(0, columns);

    auto line = [&](QStringList cells) {
        // Short rows are filled with empty cells: with three columns, "a" and "b" become "| a | b
        // |  |".
        while (cells.size() < columns)
            cells.append(QString());
        return QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |");
    };
    QStringList lines;
    lines.append(line(rows.front()));
    lines.append(line(alignments));
    for (std::size_t i = 1; i < rows.size(); ++i)
        lines.append(line(rows[i]));
    QString markdown = lines.join(u'\n');
    spend(used, markdown.size());
    return markdown;
}

// Works in two passes over the same blocks. The first gathers facts and decides which kinds of
// heading to believe, which needs the whole document; the second walks the blocks in order, closes
// a section at each heading and collects Markdown for the rest.
ManuscriptDocument docxDocument(const DocxXmlDocument &xml, const DocxHyperlinkTargets &targets,
                                const DocxStyles &styles, const DocxNumbering &numbering,
                                const QString &baseName)
{
    int body = -1;
    for (int e = 0; e < xml.size(); ++e) {
        if (xml.name(e) == DocxName::body) {
            body = e;
            break;
        }
    }
    const std::vector<int> blocks = docxDocumentBlocks(xml, body);

    // Facts and statistics over the paragraphs (tables do not count).
    std::vector<ParagraphFacts> facts(blocks.size());
    qsizetype styledCount = 0;
    qsizetype styledFailing = 0;
    qsizetype nonEmpty = 0;
    qsizetype manualCount = 0;
    std::optional<std::size_t> firstParagraph; // the first paragraph with text, as a block index
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        if (xml.name(blocks[b]) != DocxName::p)
            continue;
        ParagraphFacts &fact = facts[b];
        fact.plain = ecma::trim(docxParagraphPlainText(xml, blocks[b]));
        fact.styleId = docxParagraphStyle(xml, blocks[b]);
        const auto style = fact.styleId ? styles.constFind(*fact.styleId) : styles.constEnd();
        // An id that is not in the style table gives a null style, and then the id's name alone
        // decides.
        fact.styledLevel = docxHeadingLevel(fact.styleId, style != styles.constEnd() ? &*style : nullptr);
        // The text test first: it turns down long paragraphs at once.
        fact.manualHeading = docxTextLooksLikeHeading(fact.plain) && docxParagraphIsManualHeading(xml, blocks[b]);
        // More than half of at least four styled headings must fail before the styles are doubted:
        // 3 of 5 is enough (6 > 5), 2 of 4 is not (4 > 4). Empty heading paragraphs count as
        // failing, since the text test turns down empty text.
        if (fact.styledLevel) {
            ++styledCount;
            if (!docxTextLooksLikeHeading(fact.plain))
                ++styledFailing;
        }
        if (!fact.plain.isEmpty()) {
            ++nonEmpty;
            if (!firstParagraph)
                firstParagraph = b;
        }
        if (fact.manualHeading)
            ++manualCount;
    }
    // Styled headings whose texts mostly read like prose are not trusted.
    const bool distrust = styledCount >= 4 && 2 * styledFailing > styledCount;
    // A single styled heading anywhere switches manual headings off: with a count of 0, useManual
    // below cannot become true. The flags in facts stay set, so later code must test useManual as
    // well.
    if (styledCount > 0)
        manualCount = 0;
    // A centred bold line that opens the document becomes its title, not a section, so two further
    // manual headings are required besides it.
    const bool firstIsCentredManual = firstParagraph && facts[*firstParagraph].manualHeading
        && docxParagraphAlignment(xml, blocks[*firstParagraph]) == ManuscriptTextAlignment::center;
    const qsizetype required = firstIsCentredManual ? 3 : 2;
    // Bold lines may make up at most a third of the paragraphs with text: 4 candidates need at
    // least 12 such paragraphs. Above that share, bold is treated as ordinary emphasis.
    const bool useManual = manualCount >= required && nonEmpty >= 3 * manualCount;

    QString documentTitle = baseName;
    // Stays empty until the first heading. Text collected before that forms a section named after
    // the document, with its title not included.
    std::optional<QString> headingTitle;
    int headingLevel = 1;
    bool headingNewPage = false;
    QStringList blockStrings;
    std::vector<ManuscriptSection> sections;
    // The last number given out, keyed by list id and level. The entries outlive headings and
    // interruptions, so a Word list that resumes after other text goes on counting.
    QHash<QString, qint64> counters;
    // A page break that has been read but not yet applied. Only sections can start on a new page,
    // so it waits here for the next heading.
    bool pendingPageBreak = false;
    ListLayout lists;
    qsizetype used = 0;

    // Closes the section described by the heading variables, so it must run before they are
    // overwritten with the next heading. Without a heading and without text nothing is added,
    // which keeps a document that opens with a heading from getting an empty first section. A
    // heading with no text under it still makes a section.
    auto finishSection = [&] {
        const QString text = ecma::trim(blockStrings.join(QStringLiteral("\n\n")));
        lists.end();
        if (!headingTitle && text.isEmpty())
            return;
        ManuscriptSection section;
        section.title = headingTitle.value_or(documentTitle);
        section.level = headingLevel;
        section.text = text;
        section.includeTitle = headingTitle.has_value();
        section.startsOnNewPage = headingNewPage;
        sections.push_back(std::move(section));
        blockStrings.clear();
        headingNewPage = false;
    };
    // Every block other than a list item closes the open list. Tables bypass this function because
    // docxTableMarkdown has already charged their size, and so they end the list themselves.
    auto addBlock = [&](QString block, bool listItem) {
        if (!listItem)
            lists.end();
        spend(used, block.size());
        blockStrings.append(std::move(block));
    };

    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const int element = blocks[b];
        if (xml.name(element) == DocxName::tbl) {
            QString table = docxTableMarkdown(xml, element, targets, used);
            if (!table.isEmpty()) {
                lists.end();
                blockStrings.append(std::move(table));
            }
            continue;
        }

        const ParagraphFacts &fact = facts[b];
        const QString &plain = fact.plain;
        const auto styleEntry = fact.styleId ? styles.constFind(*fact.styleId) : styles.constEnd();
        const DocxStyleInfo *style = styleEntry != styles.constEnd() ? &*styleEntry : nullptr;
        const bool manual = useManual && fact.manualHeading;
        const auto alignment = docxParagraphAlignment(xml, element);
        const bool startsNewPage = pendingPageBreak || xml.firstDescendant(element, DocxName::pageBreakBefore) >= 0;
        // Page breaks, and whether one stands before all of the text (as
        // some writers put a heading's break-before) or after some of it.
        bool hasPageBreak = false;
        bool leadingBreak = false;
        bool trailingBreak = false;
        bool seenText = false;
        for (int e = element + 1, last = xml.end(element); e < last; ++e) {
            const DocxName name = xml.name(e);
            if (name == DocxName::br && xml.attribute(e, DocxAttributeName::type).value_or(QStringView()) == u"page") {
                hasPageBreak = true;
                (seenText ? trailingBreak : leadingBreak) = true;
            } else if (name == DocxName::t && !seenText) {
                // White space does not count as text, so a break after leading blanks is still a
                // leading one. A paragraph with breaks on both sides of its text sets both flags.
                seenText = !ecma::isBlank(xml.text(e));
            }
        }

        // The document title: a title-styled paragraph, or a centred manual
        // heading opening the document, before anything else is collected.
        const bool nothingCollected = sections.empty() && !headingTitle && blockStrings.isEmpty();
        // Empty paragraphs before the title do no harm, because they are not recorded while
        // nothing has been collected. Taking a title collects nothing either, so when several
        // title-styled paragraphs open the document, the last one wins.
        if (nothingCollected) {
            const bool titleStyle = (fact.styleId == QStringLiteral("Title") || (style && style->isTitle))
                && !plain.isEmpty();
            const bool centredManual = manual && b == firstParagraph
                && alignment == ManuscriptTextAlignment::center;
            if (titleStyle || centredManual) {
                documentTitle = plain;
                pendingPageBreak = hasPageBreak;
                continue;
            }
        }

        // When styles are doubted, only headings whose text reads like prose lose their level.
        // They become body text, since manual headings are off whenever styled ones exist. Manual
        // headings get level 2.
        std::optional<int> level = fact.styledLevel;
        if (!level || (distrust && !docxTextLooksLikeHeading(plain)))
            level = manual ? std::optional<int>(2) : std::nullopt;

        if (level && !plain.isEmpty()) {
            // A break before the heading's text opens the heading's own page
            // instead of the next one's.
            finishSection();
            headingTitle = plain;
            headingLevel = *level;
            headingNewPage = startsNewPage || leadingBreak;
            // A break after the heading's text belongs to whatever comes next, so it is held over
            // instead of being applied to this section.
            pendingPageBreak = trailingBreak;
            continue;
        }

        if (!plain.isEmpty()) {
            const QString marker = alignmentText(alignment);
            QList<DocxImportedRun> runs = docxParagraphRuns(xml, element, targets);
            // Must happen before the list prefixes are examined, since dropBullet and numberPrefix
            // look at the very first character.
            trimRuns(runs);
            static const QRegularExpression writerList(QStringLiteral("^Zembra(Bullet|Number)(\\d+)$"));
            const QRegularExpressionMatch writerMatch =
                fact.styleId ? writerList.match(*fact.styleId) : QRegularExpressionMatch();
            // Word numbering is consulted only when the style name does not already say which list
            // the paragraph belongs to, so one item cannot be numbered from two sources.
            std::optional<DocxListReference> wordList;
            if (!writerMatch.hasMatch())
                wordList = docxParagraphList(xml, element, numbering);

            // The first matching branch wins: a quote that also carries numbering is stored as a
            // quote, not as a list item.
            if (fact.styleId == QStringLiteral("Quote") || (style && style->isQuote)) {
                addBlock(QStringLiteral("> ") + marker + docxRunsMarkdown(runs), false);
            } else if (fact.styleId == QStringLiteral("Important")) {
                addBlock(QStringLiteral("> [!IMPORTANT]\n> ") + docxRunsMarkdown(runs), false);
            } else if (fact.styleId == QStringLiteral("Code")) {
                // Uses the plain text, not the runs, because Markdown marks for bold or links
                // would show up literally inside a fence.
                addBlock(fencedCode(plain), false);
            } else if (fact.styleId == QStringLiteral("Divider")) {
                addBlock(QStringLiteral("---"), false);
            } else if (writerMatch.hasMatch()) {
                // The DOCX writer's own list styles carry the level in the name;
                // it writes 0 to 8, and larger numbers count as 8.
                const QStringView digits = writerMatch.capturedView(2);
                // The length is tested first because toInt gives 0 for a number that does not fit,
                // which would move a very deep item to the top level.
                const int depth = digits.size() > 9 ? 8 : std::min(digits.toInt(), 8);
                if (writerMatch.capturedView(1) == u"Bullet") {
                    dropBullet(runs);
                    addBlock(lists.item(depth, QStringLiteral("- "), marker + docxRunsMarkdown(runs)), true);
                } else {
                    // The number typed in the text becomes the marker and is cut from the content,
                    // or it would appear twice: "3. Text" gives the marker "3. " and the content
                    // "Text". Without a prefix the item is numbered 1.
                    QString number = QStringLiteral("1");
                    QString found;
                    if (const qsizetype prefix = numberPrefix(runsText(runs), found); prefix > 0) {
                        number = listNumber(found);
                        dropLeading(runs, prefix);
                    }
                    addBlock(lists.item(depth, number + QStringLiteral(". "), marker + docxRunsMarkdown(runs)),
                             true);
                }
            } else if (wordList) {
                if (wordList->listLevel.ordered) {
                    // The first item of a level takes the start value as it is and later ones add
                    // one, so a start of 3 gives 3, 4, 5.
                    const QString key = wordList->numId + u':' + QString::number(wordList->level);
                    auto counter = counters.find(key);
                    if (counter == counters.end())
                        counter = counters.insert(key, wordList->listLevel.start);
                    else
                        ++*counter;
                    addBlock(lists.item(wordList->level, listNumber(*counter) + QStringLiteral(". "),
                                        marker + docxRunsMarkdown(runs)),
                             true);
                } else {
                    addBlock(lists.item(wordList->level, QStringLiteral("- "), marker + docxRunsMarkdown(runs)),
                             true);
                }
            } else if (plain.startsWith(QStringLiteral("• "))) {
                // A bullet typed by hand carries no level, so the item always goes to the top
                // level.
                dropBullet(runs);
                addBlock(lists.item(0, QStringLiteral("- "), marker + docxRunsMarkdown(runs)), true);
            } else {
                addBlock(marker + docxRunsMarkdown(runs), false);
            }
            // Assigned, not combined: this text already stands after any earlier break, so a
            // heading that follows must not start a new page because of it.
            pendingPageBreak = hasPageBreak;
            continue;
        }

        // An empty paragraph: a wider gap between the blocks around it.
        if (!startsNewPage && !hasPageBreak && !blockStrings.isEmpty())
            blockStrings.append(QString());
        // Combined here, unlike after text: a break in an empty paragraph has to survive further
        // empty paragraphs until a heading can use it.
        pendingPageBreak = pendingPageBreak || hasPageBreak;
    }
    // No heading follows the last section, so it has to be closed here.
    finishSection();

    // A document without any text would make an empty book.
    if (sections.empty())
        throw FormatError(noSections());

    ManuscriptDocument document;
    // The text of the title paragraph if one was found, otherwise the base name given by the
    // caller.
    document.title = documentTitle;
    document.languageCode = QStringLiteral("ru");
    document.sections = std::move(sections);
    return document;
}

// The main part is required, and each of its failures has its own message. The relationships,
// styles and numbering are optional: a missing or malformed one gives an empty table, and the text
// is imported without links, style information or list numbering. Exceeding the archive's limits
// ends the import in either case.
ManuscriptDocument manuscriptFromDocx(const QByteArray &bytes, const QString &baseName)
{
    DocxPackageReader package(bytes);

    std::optional<QByteArray> mainPart = package.readEntry(QStringLiteral("word/document.xml"));
    if (!mainPart || mainPart->isEmpty())
        throw FormatError(QStringLiteral("DOCX does not contain word/document.xml."));
    qsizetype badOffset = 0;
    // Checked before parsing so that the message can name the exact byte offset.
    if (!isStrictUtf8(*mainPart, &badOffset)) {
        throw FormatError(QStringLiteral("DOCX document XML is invalid: the part is not UTF-8 (invalid byte at "
                                         "offset %1).")
                              .arg(badOffset));
    }
    QString error;
    bool tooLarge = false;
    std::optional<DocxXmlDocument> xml = DocxXmlDocument::parse(*mainPart, error, {}, &tooLarge);
    mainPart.reset(); // the tree holds all that is needed
    // Must come before the general test below, which would otherwise report an oversized document
    // as invalid XML.
    if (!xml && tooLarge)
        throw FormatError(QStringLiteral("The DOCX document is too large to import: ") + error + u'.');
    if (!xml)
        throw FormatError(QStringLiteral("DOCX document XML is invalid: ") + error);

    const auto relationships = docxPartXml(package, QStringLiteral("word/_rels/document.xml.rels"));
    const DocxHyperlinkTargets targets = docxHyperlinkTargets(relationships ? &*relationships : nullptr);
    const auto stylesXml = docxPartXml(package, QStringLiteral("word/styles.xml"));
    const DocxStyles styles = docxStyles(stylesXml ? &*stylesXml : nullptr);
    const auto numberingXml = docxPartXml(package, QStringLiteral("word/numbering.xml"));
    const DocxNumbering numbering = docxNumbering(numberingXml ? &*numberingXml : nullptr);

    return docxDocument(*xml, targets, styles, numbering, baseName);
}

} // namespace detail
} // namespace zembra
