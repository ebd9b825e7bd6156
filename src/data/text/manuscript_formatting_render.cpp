// Renderers of the stored text format: content text, plain text and the
// writers of inline Markdown and pipe tables.
#include "data/text/manuscript_formatting.h"

#include "data/util/ecma_whitespace.h"

#include <QStringList>

namespace zembra {

// ---- Content and plain text ----------------------------------------------------

namespace {

// The renderers write each text twice over the same blocks: first into a
// Measure, which only adds up the length, then into a buffer reserved to
// exactly that length, so a long text is written once with no regrowth and no
// final copy.
struct Measure
{
    qsizetype size = 0;
    void append(QStringView text) { size += text.size(); }
    void append(QChar) { ++size; }
};

struct Writer
{
    QString &text;
    void append(QStringView part) { text.append(part); }
    void append(QChar c) { text.append(c); }
};

template<typename Out>
void writeRuns(Out &out, const QList<ManuscriptTextRun> &runs)
{
    for (const auto &run : runs)
        out.append(run.text);
}

// A block's plainText, written without building it.
template<typename Out>
void writeBlockText(Out &out, const ManuscriptBlock &block)
{
    if (!block.table) {
        writeRuns(out, block.runs);
        return;
    }
    bool firstRow = true;
    for (const auto &row : block.table->rows) {
        if (!firstRow)
            out.append(u'\n');
        firstRow = false;
        bool firstCell = true;
        for (const auto &cell : row) {
            if (!firstCell)
                out.append(u'\t');
            firstCell = false;
            writeRuns(out, cell.runs);
        }
    }
}

bool isBlankBlockText(const ManuscriptBlock &block)
{
    if (block.table) {
        // Tabs and line feeds between the cells are white space themselves.
        for (const auto &row : block.table->rows) {
            for (const auto &cell : row) {
                for (const auto &run : cell.runs) {
                    if (!ecma::isBlank(run.text))
                        return false;
                }
            }
        }
        return true;
    }
    for (const auto &run : block.runs) {
        if (!ecma::isBlank(run.text))
            return false;
    }
    return true;
}

template<typename Out>
void writeContentText(Out &out, const QList<ManuscriptBlock> &blocks)
{
    bool first = true;
    for (const auto &block : blocks) {
        if (block.type == ManuscriptBlockType::divider || block.type == ManuscriptBlockType::image)
            continue;
        if (isBlankBlockText(block))
            continue;
        if (!first)
            out.append(u"\n\n");
        first = false;
        writeBlockText(out, block);
    }
}

template<typename Out>
void writeIndent(Out &out, int levels)
{
    for (int i = 0; i < levels * 2; ++i)
        out.append(u' ');
}

template<typename Out>
void writePlainText(Out &out, const QList<ManuscriptBlock> &blocks)
{
    for (const auto &block : blocks) {
        switch (block.type) {
        case ManuscriptBlockType::paragraph:
        case ManuscriptBlockType::heading:
        case ManuscriptBlockType::code:
        case ManuscriptBlockType::table:
            writeBlockText(out, block);
            out.append(u'\n');
            break;
        case ManuscriptBlockType::quote:
            out.append(u"> ");
            writeBlockText(out, block);
            out.append(u'\n');
            break;
        case ManuscriptBlockType::unorderedListItem:
            writeIndent(out, block.indent);
            out.append(u"- ");
            writeBlockText(out, block);
            out.append(u'\n');
            break;
        case ManuscriptBlockType::orderedListItem:
            writeIndent(out, block.indent);
            out.append(QString::number(block.number.value_or(1)));
            out.append(u". ");
            writeBlockText(out, block);
            out.append(u'\n');
            break;
        case ManuscriptBlockType::divider:
            out.append(u"---\n");
            break;
        case ManuscriptBlockType::image: {
            const QString caption = ecma::trim(block.caption.value_or(QString()));
            const QString alt = ecma::trim(block.altText.value_or(QString()));
            const QString &shown = caption.isEmpty() ? alt : caption;
            if (!shown.isEmpty()) {
                out.append(u"[Image: ");
                out.append(shown);
                out.append(u"]\n");
            }
            break;
        }
        case ManuscriptBlockType::important:
            out.append(u"IMPORTANT: ");
            writeBlockText(out, block);
            out.append(u'\n');
            break;
        }
        out.append(u'\n');
    }
}

template<typename Render>
QString renderPresized(const QList<ManuscriptBlock> &blocks, Render render)
{
    Measure measure;
    render(measure, blocks);
    QString text;
    text.reserve(measure.size);
    Writer writer{text};
    render(writer, blocks);
    return text;
}

} // namespace

QString ManuscriptFormatting::toContentText(const QString &storedText)
{
    return renderPresized(parse(storedText), [](auto &out, const auto &blocks) { writeContentText(out, blocks); });
}

QString ManuscriptFormatting::toPlainText(const QString &storedText)
{
    QString text =
        renderPresized(parse(storedText), [](auto &out, const auto &blocks) { writePlainText(out, blocks); });
    qsizetype end = text.size();
    while (end > 0 && ecma::isWhiteSpace(text.at(end - 1)))
        --end;
    text.truncate(end); // in place, no copy
    return text;
}

QString ManuscriptFormatting::sectionToPlainText(const QString &title, const QString &storedText)
{
    QStringList parts;
    const QString trimmedTitle = ecma::trim(title);
    if (!trimmedTitle.isEmpty())
        parts.append(trimmedTitle);
    const QString body = ecma::trim(toPlainText(storedText));
    if (!body.isEmpty())
        parts.append(body);
    return parts.join(QStringLiteral("\n\n"));
}

// ---- Runs to Markdown -----------------------------------------------------------
//
// Each run is written as its own piece: highlight and colour markers outermost,
// then the link, the strikethrough and the bold/italic delimiters or the code
// span. So that every text the writer produces reads back as the same runs:
//  - white space at the edges of bold, italic or struck text stands outside
//    the delimiters (a delimiter beside white space does not open or close);
//  - two struck neighbours share one "~~" pair ("~~~~" is no delimiter),
//    emphasis that would touch the neighbour's "*" is written with "_"
//    (bold italic text is written "***text***", or "___text___" there);
//  - where a delimiter beside punctuation would not open or close because the
//    neighbouring character is a letter, that letter is written as a numeric
//    character reference (which Markdown sees as punctuation);
//  - characters that would start a block at the beginning of a line, spaces
//    that Markdown strips at the edges of a line, "&" before an entity name,
//    "!" before a link and bare web addresses are escaped.

namespace {

bool isMarkdownSpace(char32_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r'
        || QChar::category(c) == QChar::Separator_Space;
}

bool isMarkdownPunctuation(char32_t c)
{
    if (c < 128)
        return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
    return QChar::isPunct(c);
}

bool isLetterClass(char32_t c)
{
    return !isMarkdownSpace(c) && !isMarkdownPunctuation(c);
}

enum class SegmentKind { text, delimiter, syntax };

struct Segment
{
    SegmentKind kind = SegmentKind::text;
    QString value;          // raw text, delimiter string or literal syntax
    bool opener = false;    // delimiters
    bool emphasis = false;  // "*"/"_" delimiters (not "~~")
    qsizetype partner = -1; // delimiters: the index of the matching one
    bool removed = false;
    bool encodeFirst = false; // text: write the first character as a reference
    bool encodeLast = false;  // text: write the last character as a reference
};

QString codeSpan(const QString &text)
{
    qsizetype longest = 0;
    qsizetype current = 0;
    for (QChar c : text) {
        current = c == u'`' ? current + 1 : 0;
        longest = std::max(longest, current);
    }
    const QString fence(longest + 1, u'`');
    bool allSpaces = true;
    for (QChar c : text)
        allSpaces = allSpaces && c == u' ';
    const bool pad = text.startsWith(u'`') || text.endsWith(u'`')
        || (!allSpaces && text.startsWith(u' ') && text.endsWith(u' '));
    const QString padding = pad ? QStringLiteral(" ") : QString();
    return fence + padding + text + padding + fence;
}

bool looksLikeEntity(QStringView text, qsizetype ampersand)
{
    qsizetype i = ampersand + 1;
    if (i < text.size() && text[i] == u'#') {
        ++i;
        if (i < text.size() && (text[i] == u'x' || text[i] == u'X'))
            ++i;
    }
    const qsizetype nameStart = i;
    while (i < text.size() && i - nameStart < 40 && text[i].unicode() < 128 && text[i].isLetterOrNumber())
        ++i;
    return i > nameStart && i < text.size() && text[i] == u';';
}

QString linkDestination(const QString &target)
{
    bool needsBrackets = false;
    for (QChar c : target) {
        if (c.unicode() <= 0x20 || c == u'<' || c == u'>' || c.unicode() == 0x7F)
            needsBrackets = true;
    }
    QString out;
    for (qsizetype i = 0; i < target.size(); ++i) {
        const QChar c = target[i];
        // Character references are decoded before backslash escapes in a
        // destination, so "&" before an entity name is written "&amp;".
        if (c == u'&' && looksLikeEntity(target, i)) {
            out += QStringLiteral("&amp;");
            continue;
        }
        if (c == u'\\' || (needsBrackets ? (c == u'<' || c == u'>') : (c == u'(' || c == u')')))
            out += u'\\';
        out += c;
    }
    return needsBrackets ? u'<' + out + u'>' : out;
}

char32_t codePointAt(QStringView text, qsizetype i)
{
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[i], text[i + 1]);
    return text[i].unicode();
}

char32_t codePointBefore(QStringView text, qsizetype end)
{
    if (end >= 2 && text[end - 1].isLowSurrogate() && text[end - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[end - 2], text[end - 1]);
    return text[end - 1].unicode();
}

enum class Mark : quint8 { none, backslash, entity };

void markEntity(QList<Mark> &marks, QStringView text, qsizetype i)
{
    marks[i] = Mark::entity;
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        marks[i + 1] = Mark::none;
}

bool isLineEdgeSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f';
}

// Escapes one line of plain text (no line feed inside).
void markLine(QStringView text, qsizetype from, qsizetype to, bool lineStart, bool lineEnd, QList<Mark> &marks)
{
    if (from == to)
        return;
    const QStringView line = text.mid(from, to - from);
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        switch (c.unicode()) {
        case u'\\': case u'`': case u'*': case u'_': case u'~':
        case u'[': case u']': case u'<': case u'>':
            marks[from + i] = Mark::backslash;
            break;
        case u'&':
            if (looksLikeEntity(line, i))
                marks[from + i] = Mark::backslash;
            break;
        case u':':
            // Bare addresses ("https://...", "mailto:...") would become links.
            if (line.mid(i + 1).startsWith(u"//")
                || line.left(i).endsWith(u"mailto", Qt::CaseInsensitive)
                || line.left(i).endsWith(u"xmpp", Qt::CaseInsensitive))
                marks[from + i] = Mark::backslash;
            break;
        case u'.':
            if (i >= 3 && line.mid(i - 3, 3).compare(u"www", Qt::CaseInsensitive) == 0)
                marks[from + i] = Mark::backslash;
            break;
        default:
            break;
        }
    }
    if (lineStart) {
        const QChar first = line[0];
        if (ecma::isWhiteSpace(first)) {
            // Spaces and tabs would be stripped; a line of other white space
            // would make a text that reads as blank.
            marks[from] = Mark::entity;
        } else if (first == u'#' || first == u'-' || first == u'+' || first == u'=') {
            marks[from] = Mark::backslash;
        } else if (first.isDigit() && first.unicode() < 128) {
            qsizetype i = 0;
            while (i < line.size() && line[i].unicode() < 128 && line[i].isDigit())
                ++i;
            if (i < line.size() && (line[i] == u'.' || line[i] == u')'))
                marks[from + i] = Mark::backslash;
        }
        // A line that could be the delimiter row of a table.
        bool delimiterRow = line.contains(u'-') && (line.contains(u'|') || line.contains(u':'));
        for (QChar c : line)
            delimiterRow = delimiterRow && (c == u'|' || c == u':' || c == u'-' || isLineEdgeSpace(c));
        if (delimiterRow) {
            for (qsizetype i = 0; i < line.size(); ++i) {
                if (line[i] == u'-')
                    marks[from + i] = Mark::backslash;
            }
        }
    }
    if (lineEnd) {
        const qsizetype last = line.size() - 1;
        if (isLineEdgeSpace(line[last])) {
            marks[from + last] = Mark::entity;
        } else if (line[last] == u'#') {
            // A closing "#" sequence of a heading would be cut off.
            qsizetype i = last;
            while (i > 0 && line[i - 1] == u'#')
                --i;
            if (i == 0 || line[i - 1] == u' ' || line[i - 1] == u'\t') {
                if (marks[from + i] == Mark::none)
                    marks[from + i] = Mark::backslash;
            }
        }
    }
}

QString renderText(const Segment &segment, bool lineStart, bool lineEnd, bool beforeLink)
{
    const QStringView text(segment.value);
    if (text.isEmpty())
        return {};
    QList<Mark> marks(text.size(), Mark::none);
    qsizetype from = 0;
    bool first = true;
    while (true) {
        qsizetype to = text.indexOf(u'\n', from);
        const bool last = to < 0;
        if (last)
            to = text.size();
        markLine(text, from, to, first ? lineStart : true, last ? lineEnd : true, marks);
        if (last)
            break;
        from = to + 1;
        first = false;
    }
    // A line feed that would leave an empty line (which ends the paragraph),
    // or stand at the start or end of the text (where Markdown drops it), is
    // written as a character reference.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\n')
            continue;
        const bool emptyLine = i == 0 ? lineStart : (text[i - 1] == u'\n' && marks[i - 1] != Mark::entity);
        if (emptyLine || (i == text.size() - 1 && lineEnd))
            marks[i] = Mark::entity;
    }
    if (beforeLink && text.endsWith(u'!') && marks.last() == Mark::none)
        marks.last() = Mark::backslash;
    if (segment.encodeFirst)
        markEntity(marks, text, 0);
    if (segment.encodeLast) {
        qsizetype i = text.size() - 1;
        if (i > 0 && text[i].isLowSurrogate() && text[i - 1].isHighSurrogate())
            --i;
        markEntity(marks, text, i);
    }
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        switch (marks[i]) {
        case Mark::none:
            out += text[i];
            break;
        case Mark::backslash:
            out += u'\\';
            out += text[i];
            break;
        case Mark::entity: {
            const char32_t c = codePointAt(text, i);
            out += QStringLiteral("&#") + QString::number(quint32(c)) + u';';
            if (c > 0xFFFF)
                ++i;
            break;
        }
        }
    }
    return out;
}

// The character that Markdown sees on either side of segment k.
struct Neighbour
{
    char32_t character = u'\n';
    qsizetype textSegment = -1; // the text segment it belongs to, if any
};

// A text of one character written as a reference is ";" to what follows it
// and "&" to what precedes it.
bool singleCharacter(const QString &text)
{
    return text.size() == 1 || (text.size() == 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate());
}

Neighbour neighbourBefore(const QList<Segment> &segments, qsizetype k)
{
    for (qsizetype i = k - 1; i >= 0; --i) {
        const Segment &s = segments[i];
        if (s.removed || s.value.isEmpty())
            continue;
        if (s.kind == SegmentKind::text && (s.encodeLast || (s.encodeFirst && singleCharacter(s.value))))
            return {u';', -1};
        return {codePointBefore(s.value, s.value.size()), s.kind == SegmentKind::text ? i : -1};
    }
    return {};
}

Neighbour neighbourAfter(const QList<Segment> &segments, qsizetype k)
{
    for (qsizetype i = k + 1; i < segments.size(); ++i) {
        const Segment &s = segments[i];
        if (s.removed || s.value.isEmpty())
            continue;
        if (s.kind == SegmentKind::text && (s.encodeFirst || (s.encodeLast && singleCharacter(s.value))))
            return {u'&', -1};
        return {codePointAt(s.value, 0), s.kind == SegmentKind::text ? i : -1};
    }
    return {};
}

bool canOpen(QChar delimiter, char32_t before, char32_t after)
{
    const bool left = !isMarkdownSpace(after)
        && (!isMarkdownPunctuation(after) || isMarkdownSpace(before) || isMarkdownPunctuation(before));
    const bool right = !isMarkdownSpace(before)
        && (!isMarkdownPunctuation(before) || isMarkdownSpace(after) || isMarkdownPunctuation(after));
    if (delimiter == u'_')
        return left && (!right || isMarkdownPunctuation(before));
    return left;
}

bool canClose(QChar delimiter, char32_t before, char32_t after)
{
    const bool left = !isMarkdownSpace(after)
        && (!isMarkdownPunctuation(after) || isMarkdownSpace(before) || isMarkdownPunctuation(before));
    const bool right = !isMarkdownSpace(before)
        && (!isMarkdownPunctuation(before) || isMarkdownSpace(after) || isMarkdownPunctuation(after));
    if (delimiter == u'_')
        return right && (!left || isMarkdownPunctuation(after));
    return right;
}

void addDelimiters(QList<Segment> &segments, const QString &value, bool emphasis, QList<qsizetype> &closers)
{
    Segment opener;
    opener.kind = SegmentKind::delimiter;
    opener.value = value;
    opener.opener = true;
    opener.emphasis = emphasis;
    segments.append(opener);
    closers.prepend(segments.size() - 1);
}

void appendRun(QList<Segment> &segments, const ManuscriptTextRun &run)
{
    auto syntax = [&](QString value) {
        Segment s;
        s.kind = SegmentKind::syntax;
        s.value = std::move(value);
        segments.append(std::move(s));
    };
    auto text = [&](QString value) {
        if (value.isEmpty())
            return;
        Segment s;
        s.kind = SegmentKind::text;
        s.value = std::move(value);
        segments.append(std::move(s));
    };

    if (run.background)
        syntax(ManuscriptFormatting::backgroundStartMarker(*run.background));
    if (run.color)
        syntax(ManuscriptFormatting::colorStartMarker(*run.color));
    const QString target = run.link ? ecma::trim(*run.link) : QString();
    if (!target.isEmpty())
        syntax(QStringLiteral("["));

    QString leading;
    QString core = run.text;
    QString trailing;
    const bool emphasis = run.bold || run.italic;
    bool wrapped = emphasis || run.strikethrough;
    if (wrapped && !run.code) {
        qsizetype start = 0;
        while (start < core.size() && ecma::isWhiteSpace(core[start]))
            ++start;
        qsizetype end = core.size();
        while (end > start && ecma::isWhiteSpace(core[end - 1]))
            --end;
        leading = core.left(start);
        trailing = core.mid(end);
        core = core.mid(start, end - start);
        if (core.isEmpty()) {
            // Only white space: nothing for the delimiters to hold.
            wrapped = false;
            core = leading + trailing;
            leading.clear();
            trailing.clear();
        }
    }

    text(leading);
    QList<qsizetype> openers;
    if (wrapped && run.strikethrough)
        addDelimiters(segments, QStringLiteral("~~"), false, openers);
    if (wrapped && run.bold)
        addDelimiters(segments, QStringLiteral("**"), true, openers);
    // Bold and italic together are written "***text***".
    if (wrapped && run.italic)
        addDelimiters(segments, QStringLiteral("*"), true, openers);
    if (run.code)
        syntax(codeSpan(core));
    else
        text(core);
    for (qsizetype openerIndex : openers) {
        Segment closer = segments[openerIndex];
        closer.opener = false;
        closer.partner = openerIndex;
        segments.append(closer);
        segments[openerIndex].partner = segments.size() - 1;
    }
    text(trailing);

    if (!target.isEmpty())
        syntax(QStringLiteral("](") + linkDestination(target) + u')');
    if (run.color)
        syntax(ManuscriptFormatting::colorEndMarker());
    if (run.background)
        syntax(ManuscriptFormatting::backgroundEndMarker());
}

void setDelimiterCharacter(Segment &segment, QChar c)
{
    segment.value = QString(segment.value.size(), c);
}

} // namespace

QString ManuscriptFormatting::runsToMarkdown(const QList<ManuscriptTextRun> &runs)
{
    QList<Segment> segments;
    for (const auto &run : runs)
        appendRun(segments, run);

    // Neighbouring struck runs share one strikethrough.
    for (qsizetype i = 0; i + 1 < segments.size(); ++i) {
        Segment &closer = segments[i];
        Segment &opener = segments[i + 1];
        if (closer.kind == SegmentKind::delimiter && !closer.opener && !closer.emphasis
            && opener.kind == SegmentKind::delimiter && opener.opener && !opener.emphasis) {
            closer.removed = true;
            opener.removed = true;
        }
    }

    // Emphasis that would touch the neighbour's delimiter of the same character
    // switches between "*" and "_".
    for (qsizetype i = 0; i < segments.size(); ++i) {
        Segment &s = segments[i];
        if (s.removed || s.kind != SegmentKind::delimiter || !s.opener || !s.emphasis)
            continue;
        qsizetype previous = i - 1;
        while (previous >= 0 && segments[previous].removed)
            --previous;
        // The bold opener of the same run stands directly before its italic
        // opener: together they make the "***" of bold italic text.
        if (previous < 0 || segments[previous].kind != SegmentKind::delimiter || segments[previous].opener)
            continue;
        if (segments[previous].value.back() == s.value.front()) {
            // Flip this run's emphasis delimiters (both of bold and italic).
            for (qsizetype j = i; j < segments.size() && segments[j].kind == SegmentKind::delimiter
                 && segments[j].opener && segments[j].emphasis; ++j) {
                const QChar other = segments[j].value.front() == u'*' ? u'_' : u'*';
                setDelimiterCharacter(segments[j], other);
                setDelimiterCharacter(segments[segments[j].partner], other);
            }
        }
    }

    // Delimiters that would not open or close because of a neighbouring letter.
    // A letter written as a reference is punctuation on both of its sides, so
    // this repeats until nothing changes (each round only adds references).
    for (bool changed = true; changed;) {
        changed = false;
        for (qsizetype i = 0; i < segments.size(); ++i) {
            const Segment &s = segments[i];
            if (s.removed || s.kind != SegmentKind::delimiter)
                continue;
            const Neighbour before = neighbourBefore(segments, i);
            const Neighbour after = neighbourAfter(segments, i);
            const QChar c = s.value.front();
            if (s.opener && !canOpen(c, before.character, after.character)) {
                if (before.textSegment >= 0 && isLetterClass(before.character)) {
                    segments[before.textSegment].encodeLast = true;
                    changed = true;
                }
            } else if (!s.opener && !canClose(c, before.character, after.character)) {
                if (after.textSegment >= 0 && isLetterClass(after.character)) {
                    segments[after.textSegment].encodeFirst = true;
                    changed = true;
                }
            }
        }
    }

    QString out;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const Segment &s = segments[i];
        if (s.removed)
            continue;
        if (s.kind != SegmentKind::text) {
            out += s.value;
            if (s.kind == SegmentKind::delimiter && !s.opener) {
                // cmark-gfm can lose the delimiters of two neighbouring runs
                // when a "~~" directly meets a "*" or "_" (one run closing,
                // the next opening). Neither run has a colour here (its marker
                // would stand between them), so a colour end marker separates
                // them without changing anything.
                qsizetype next = i + 1;
                while (next < segments.size() && (segments[next].removed || segments[next].value.isEmpty()))
                    ++next;
                if (next < segments.size() && segments[next].kind == SegmentKind::delimiter
                    && segments[next].opener && segments[next].emphasis != s.emphasis)
                    out += ManuscriptFormatting::colorEndMarker();
            }
            continue;
        }
        const bool lineStart = out.isEmpty() || out.endsWith(u'\n');
        qsizetype next = i + 1;
        while (next < segments.size() && (segments[next].removed || segments[next].value.isEmpty()))
            ++next;
        const bool lineEnd = next == segments.size()
            || (segments[next].kind == SegmentKind::text && segments[next].value.startsWith(u'\n'));
        const bool beforeLink = next < segments.size() && segments[next].kind == SegmentKind::syntax
            && segments[next].value.startsWith(u'[');
        out += renderText(s, lineStart, lineEnd, beforeLink);
    }
    return out;
}

// ---- Tables --------------------------------------------------------------------

QString ManuscriptFormatting::tableToMarkdown(const ManuscriptTable &table)
{
    const int columns = table.columnCount();
    if (columns == 0 || table.rows.isEmpty())
        return {};
    auto row = [&](const QList<ManuscriptTableCell> &cells) {
        QStringList written;
        for (int i = 0; i < columns; ++i) {
            QString cell;
            if (i < cells.size()) {
                cell = runsToMarkdown(cells[i].runs);
                cell.replace(u'|', QStringLiteral("\\|"));
                cell.replace(u'\n', QStringLiteral("<br>"));
            }
            written.append(cell);
        }
        return QStringLiteral("| ") + written.join(QStringLiteral(" | ")) + QStringLiteral(" |");
    };
    QStringList lines;
    lines.append(row(table.rows.first()));
    QStringList delimiters;
    for (int i = 0; i < columns; ++i) {
        const auto alignment = i < table.columnAlignments.size() ? table.columnAlignments[i] : std::nullopt;
        if (alignment == ManuscriptTextAlignment::center)
            delimiters.append(QStringLiteral(":---:"));
        else if (alignment == ManuscriptTextAlignment::right)
            delimiters.append(QStringLiteral("---:"));
        else if (alignment == ManuscriptTextAlignment::left)
            delimiters.append(QStringLiteral(":---"));
        else
            delimiters.append(QStringLiteral("---"));
    }
    lines.append(QStringLiteral("| ") + delimiters.join(QStringLiteral(" | ")) + QStringLiteral(" |"));
    for (qsizetype i = 1; i < table.rows.size(); ++i)
        lines.append(row(table.rows[i]));
    return lines.join(u'\n');
}

} // namespace zembra
