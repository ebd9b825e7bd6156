// Parsing of the stored text format: the comment markers become internal
// tokens, cmark-gfm parses the Markdown, and the blocks and runs are built
// from its tree.
#include "data/text/manuscript_formatting.h"
#include "data/text/manuscript_markers.h"
#include "data/text/word_count.h"
#include "data/text/manuscript_markdown.h"

#include "data/util/ecma_whitespace.h"

#include <QRegularExpression>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace zembra {

namespace {

// ---- Internal tokens ---------------------------------------------------
//
// Markers are replaced before the Markdown parse by tokens that Markdown
// passes through as literal text. A token is enclosed in "<" and ">": these
// are punctuation to the emphasis rules, so a delimiter beside a marker reads
// as it would beside the marker's own "<!--" or "-->" (a bold "Stop!" between
// colour markers stays bold); "<" also ends a bare web address, so a marker
// after an address never becomes part of the link. Between them the token
// holds only letters, digits and underscores, which no HTML, autolink or
// emphasis rule can take for syntax.

const QString kTokenPrefix = QStringLiteral("<ZEMBRA_INTERNAL_");
const QString kTokenSuffix = QStringLiteral("_7F3A9C>");
const QString kAlignPrefix = QStringLiteral("<ZEMBRA_INTERNAL_ALIGN_");

QString alignmentName(ManuscriptTextAlignment alignment)
{
    return enumName(alignment);
}

std::optional<ManuscriptTextAlignment> alignmentFromUpperName(QStringView upper)
{
    for (size_t i = 0; i < enumCount<ManuscriptTextAlignment>(); ++i) {
        const auto value = ManuscriptTextAlignment(i);
        if (upper.compare(alignmentName(value), Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

bool isUpperHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
}

enum class TokenKind { align, color, colorEnd, background, backgroundEnd };

struct Token
{
    TokenKind kind;
    qsizetype length = 0;
    QString value; // alignment name in upper case, or six hex digits
};

// Reads the token that starts at `from` (which must hold kTokenPrefix).
std::optional<Token> tokenAt(QStringView text, qsizetype from)
{
    QStringView rest = text.mid(from + kTokenPrefix.size());
    auto finish = [&](TokenKind kind, qsizetype bodyLength, QString value) -> std::optional<Token> {
        if (!rest.mid(bodyLength).startsWith(kTokenSuffix))
            return std::nullopt;
        return Token{kind, kTokenPrefix.size() + bodyLength + kTokenSuffix.size(), std::move(value)};
    };
    auto hexAfter = [&](qsizetype at) -> std::optional<QString> {
        if (rest.size() < at + 6)
            return std::nullopt;
        for (qsizetype i = 0; i < 6; ++i) {
            if (!isUpperHex(rest[at + i]))
                return std::nullopt;
        }
        return rest.mid(at, 6).toString();
    };
    if (rest.startsWith(u"COLOR_END"))
        return finish(TokenKind::colorEnd, 9, {});
    if (rest.startsWith(u"BACKGROUND_END"))
        return finish(TokenKind::backgroundEnd, 14, {});
    if (rest.startsWith(u"COLOR_")) {
        if (auto hex = hexAfter(6))
            return finish(TokenKind::color, 12, *hex);
        return std::nullopt;
    }
    if (rest.startsWith(u"BACKGROUND_")) {
        if (auto hex = hexAfter(11))
            return finish(TokenKind::background, 17, *hex);
        return std::nullopt;
    }
    if (rest.startsWith(u"ALIGN_")) {
        for (size_t i = 0; i < enumCount<ManuscriptTextAlignment>(); ++i) {
            const QString upper = alignmentName(ManuscriptTextAlignment(i)).toUpper();
            if (rest.mid(6).startsWith(upper))
                return finish(TokenKind::align, 6 + upper.size(), upper);
        }
    }
    return std::nullopt;
}

QString tokenFor(TokenKind kind, const QString &value)
{
    switch (kind) {
    case TokenKind::align: return kTokenPrefix + QStringLiteral("ALIGN_") + value + kTokenSuffix;
    case TokenKind::color: return kTokenPrefix + QStringLiteral("COLOR_") + value + kTokenSuffix;
    case TokenKind::background: return kTokenPrefix + QStringLiteral("BACKGROUND_") + value + kTokenSuffix;
    case TokenKind::colorEnd: return kTokenPrefix + QStringLiteral("COLOR_END") + kTokenSuffix;
    case TokenKind::backgroundEnd: return kTokenPrefix + QStringLiteral("BACKGROUND_END") + kTokenSuffix;
    }
    return {};
}

// The canonical stored marker for a token.
QString markerFor(const Token &token)
{
    switch (token.kind) {
    case TokenKind::align:
        return ManuscriptFormatting::alignmentMarker(*alignmentFromUpperName(token.value));
    case TokenKind::color: return ManuscriptFormatting::colorStartMarker(u'#' + token.value);
    case TokenKind::background: return ManuscriptFormatting::backgroundStartMarker(u'#' + token.value);
    case TokenKind::colorEnd: return ManuscriptFormatting::colorEndMarker();
    case TokenKind::backgroundEnd: return ManuscriptFormatting::backgroundEndMarker();
    }
    return {};
}

// Turns every token left in a text back into its marker, so that no token
// reaches a caller: markers where they carry no meaning (an alignment marker
// inside a paragraph, markers in an image's texts or in code that is not
// fenced with backticks) stay as the literal text they were.
// Where `prefix` next occurs in `text` from `from` on, or -1. Prefixes are
// rare and most texts searched are short pieces of a paragraph: looking for
// the prefix's first character and comparing there costs far less than a
// substring search set up anew for every piece.
qsizetype indexOfPrefix(QStringView text, QStringView prefix, qsizetype from = 0)
{
    if (prefix.isEmpty())
        return from <= text.size() ? from : -1;
    for (qsizetype at = text.indexOf(prefix.front(), from); at >= 0; at = text.indexOf(prefix.front(), at + 1)) {
        if (text.sliced(at).startsWith(prefix))
            return at;
    }
    return -1;
}

QString restoreMarkers(const QString &text, const QString &prefix = kTokenPrefix)
{
    qsizetype at = indexOfPrefix(text, prefix);
    if (at < 0)
        return text;
    QString result;
    result.reserve(text.size());
    qsizetype copied = 0;
    while (at >= 0) {
        if (auto token = tokenAt(text, at)) {
            result += QStringView(text).mid(copied, at - copied);
            result += markerFor(*token);
            copied = at + token->length;
            at = indexOfPrefix(text, prefix, copied);
        } else {
            at = indexOfPrefix(text, prefix, at + 1);
        }
    }
    result += QStringView(text).mid(copied);
    return result;
}

const QRegularExpression &markerPattern()
{
    static const QRegularExpression pattern = ecma::regex(
        uR"(<!--\s*(?:zembra-align:(left|center|right|justify)|zembra-color:#([0-9a-f]{6})|zembra-background:#([0-9a-f]{6})|/zembra-(color|background))\s*-->)",
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// True when position `at` of the line lies inside a code span: after a run of
// backticks that a run of the same length closes later on the line.
bool insideCodeSpan(QStringView line, qsizetype at)
{
    qsizetype i = 0;
    while (i < at) {
        if (line[i] == u'\\') {
            i += 2;
            continue;
        }
        if (line[i] != u'`') {
            ++i;
            continue;
        }
        qsizetype run = 0;
        while (i + run < line.size() && line[i + run] == u'`')
            ++run;
        // Look for the closing run of the same length.
        qsizetype j = i + run;
        qsizetype close = -1;
        while (j < line.size()) {
            if (line[j] != u'`') {
                ++j;
                continue;
            }
            qsizetype other = 0;
            while (j + other < line.size() && line[j + other] == u'`')
                ++other;
            if (other == run) {
                close = j;
                break;
            }
            j += other;
        }
        if (close < 0)
            return false; // an unmatched run is literal text
        if (at < close + run && at >= i + run)
            return true;
        i = close + run;
    }
    return false;
}

// A token begins with "<", which Markdown lets a backslash escape. A backslash
// the author wrote right before a marker is text of their own, not an escape
// of the marker: when the text so far ends in an odd run of backslashes, one
// more is written so that the run stays literal and the token stays whole.
void protectTrailingBackslash(QStringView line, qsizetype at, QString &out)
{
    qsizetype run = 0;
    while (run < out.size() && out[out.size() - 1 - run] == u'\\')
        ++run;
    if (run % 2 == 1 && !insideCodeSpan(line, at))
        out += u'\\';
}

void replaceMarkersInLine(QStringView line, QString &out)
{
    if (!line.contains(u"<!--")) {
        out += line;
        return;
    }
    qsizetype copied = 0;
    auto it = markerPattern().globalMatch(line);
    while (it.hasNext()) {
        const auto match = it.next();
        out += line.mid(copied, match.capturedStart() - copied);
        protectTrailingBackslash(line, match.capturedStart(), out);
        if (match.hasCaptured(1))
            out += tokenFor(TokenKind::align, match.captured(1).toUpper());
        else if (match.hasCaptured(2))
            out += tokenFor(TokenKind::color, match.captured(2).toUpper());
        else if (match.hasCaptured(3))
            out += tokenFor(TokenKind::background, match.captured(3).toUpper());
        else if (match.captured(4).compare(u"color", Qt::CaseInsensitive) == 0)
            out += tokenFor(TokenKind::colorEnd, {});
        else
            out += tokenFor(TokenKind::backgroundEnd, {});
        copied = match.capturedEnd();
    }
    out += line.mid(copied);
}

// ---- cmark helpers -----------------------------------------------------------

QString literalOf(cmark_node *node)
{
    const char *literal = cmark_node_get_literal(node);
    return literal ? QString::fromUtf8(literal) : QString();
}

bool typeStringIs(cmark_node *node, const char *name)
{
    const char *type = cmark_node_get_type_string(node);
    return type && std::strcmp(type, name) == 0;
}

// ---- Runs --------------------------------------------------------------------

struct Formatting
{
    bool bold = false;
    bool italic = false;
    bool code = false;
    bool strikethrough = false;
    std::optional<QString> link;
};

// Builds the runs of one call: the colour and highlight set by tokens hold
// from the token to the end of the call, across elements.
class RunBuilder
{
public:
    QList<ManuscriptTextRun> runs;

    void appendText(QStringView text, const Formatting &formatting)
    {
        qsizetype copied = 0;
        qsizetype at = indexOfPrefix(text, kTokenPrefix);
        while (at >= 0) {
            const auto token = tokenAt(text, at);
            if (!token || token->kind == TokenKind::align) {
                // Alignment tokens stay in the text until the block decides.
                at = indexOfPrefix(text, kTokenPrefix, at + 1);
                continue;
            }
            appendChunk(text.mid(copied, at - copied), formatting);
            switch (token->kind) {
            case TokenKind::color: m_color = u'#' + token->value; break;
            case TokenKind::colorEnd: m_color.reset(); break;
            case TokenKind::background: m_background = u'#' + token->value; break;
            case TokenKind::backgroundEnd: m_background.reset(); break;
            case TokenKind::align: break;
            }
            copied = at + token->length;
            at = indexOfPrefix(text, kTokenPrefix, copied);
        }
        appendChunk(text.mid(copied), formatting);
    }

    // Visits the children of `parent` and everything below them. The walk
    // keeps its own stack instead of recursing, so that text nested however
    // deeply (thousands of emphasis or quote levels) cannot exhaust the stack.
    void visitChildren(cmark_node *parent, const Formatting &formatting)
    {
        QList<Formatting> outer;
        Formatting current = formatting;
        cmark_node *node = cmark_node_first_child(parent);
        while (node) {
            Formatting inner;
            cmark_node *child = enter(node, current, inner) ? cmark_node_first_child(node) : nullptr;
            if (child) {
                outer.append(current);
                current = std::move(inner);
                node = child;
                continue;
            }
            while (!cmark_node_next(node)) {
                node = cmark_node_parent(node);
                if (node == parent || !node)
                    return;
                current = outer.takeLast();
            }
            node = cmark_node_next(node);
        }
    }

    // Visits one node and everything below it.
    void visit(cmark_node *node, const Formatting &formatting)
    {
        Formatting inner;
        if (enter(node, formatting, inner))
            visitChildren(node, inner);
    }

    // Takes in a leaf node; for a node whose children carry text, answers
    // true with the formatting in force for them.
    bool enter(cmark_node *node, const Formatting &formatting, Formatting &inner)
    {
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_HTML_INLINE:
        case CMARK_NODE_HTML_BLOCK: {
            QString text = literalOf(node);
            if (cmark_node_get_type(node) == CMARK_NODE_HTML_BLOCK)
                chopLineFeeds(text);
            appendText(text, formatting);
            return false;
        }
        case CMARK_NODE_SOFTBREAK:
        case CMARK_NODE_LINEBREAK:
            appendText(u"\n", formatting);
            return false;
        case CMARK_NODE_CODE:
        case CMARK_NODE_CODE_BLOCK: {
            Formatting code = formatting;
            code.code = true;
            QString text = literalOf(node);
            if (cmark_node_get_type(node) == CMARK_NODE_CODE_BLOCK)
                chopLineFeeds(text);
            appendText(text, code);
            return false;
        }
        case CMARK_NODE_IMAGE:
        case CMARK_NODE_THEMATIC_BREAK:
            // An image inside running text contributes nothing.
            return false;
        case CMARK_NODE_EMPH:
            inner = formatting;
            inner.italic = true;
            return true;
        case CMARK_NODE_STRONG:
            inner = formatting;
            inner.bold = true;
            return true;
        case CMARK_NODE_LINK:
            inner = formatting;
            inner.link = linkTarget(node);
            return true;
        default:
            inner = formatting;
            if (typeStringIs(node, "strikethrough"))
                inner.strikethrough = true;
            return true;
        }
    }

    static std::optional<QString> linkTarget(cmark_node *node)
    {
        const char *url = cmark_node_get_url(node);
        // A link without a target ("[text]()") reads as plain text, as the
        // writers never write one.
        if (!url || !*url)
            return std::nullopt;
        // The target as the author wrote it (escapes and character references
        // resolved): writing it back gives the same text again. The exports
        // percent-encode it where their formats need a URI.
        return restoreMarkers(QString::fromUtf8(url));
    }

    static void chopLineFeeds(QString &text)
    {
        while (text.endsWith(u'\n'))
            text.chop(1);
    }

private:
    void appendChunk(QStringView chunk, const Formatting &formatting)
    {
        if (chunk.isEmpty())
            return;
        if (!runs.isEmpty()) {
            ManuscriptTextRun &last = runs.last();
            if (last.bold == formatting.bold && last.italic == formatting.italic
                && last.code == formatting.code && last.strikethrough == formatting.strikethrough
                && last.link == formatting.link && last.color == m_color
                && last.background == m_background) {
                last.text += chunk;
                return;
            }
        }
        ManuscriptTextRun run;
        run.text = chunk.toString();
        run.bold = formatting.bold;
        run.italic = formatting.italic;
        run.code = formatting.code;
        run.strikethrough = formatting.strikethrough;
        run.link = formatting.link;
        run.color = m_color;
        run.background = m_background;
        runs.append(std::move(run));
    }

    std::optional<QString> m_color;
    std::optional<QString> m_background;
};

// Alignment tokens that did not open their block become their literal marker.
void restoreAlignmentTokens(QList<ManuscriptTextRun> &runs)
{
    for (auto &run : runs) {
        if (run.text.contains(kAlignPrefix))
            run.text = restoreMarkers(run.text, kAlignPrefix);
    }
}

QList<ManuscriptTextRun> inlineRuns(cmark_node *parent)
{
    RunBuilder builder;
    builder.visitChildren(parent, {});
    restoreAlignmentTokens(builder.runs);
    return std::move(builder.runs);
}

struct AlignedRuns
{
    QList<ManuscriptTextRun> runs;
    std::optional<ManuscriptTextAlignment> alignment;
};

AlignedRuns alignedRuns(QList<ManuscriptTextRun> runs)
{
    AlignedRuns result;
    if (!runs.isEmpty() && runs.first().text.startsWith(kAlignPrefix)) {
        if (auto token = tokenAt(runs.first().text, 0); token && token->kind == TokenKind::align) {
            result.alignment = alignmentFromUpperName(token->value);
            runs.first().text.remove(0, token->length);
            if (runs.first().text.isEmpty())
                runs.removeFirst();
        }
    }
    restoreAlignmentTokens(runs);
    result.runs = std::move(runs);
    return result;
}

AlignedRuns alignedRunsOfChildren(cmark_node *parent)
{
    RunBuilder builder;
    builder.visitChildren(parent, {});
    return alignedRuns(std::move(builder.runs));
}

bool hasVisibleText(const QList<ManuscriptTextRun> &runs)
{
    for (const auto &run : runs) {
        if (!ecma::isBlank(run.text))
            return true;
    }
    return false;
}

ManuscriptBlock textBlock(ManuscriptBlockType type, AlignedRuns aligned)
{
    ManuscriptBlock block;
    block.type = type;
    block.runs = std::move(aligned.runs);
    block.alignment = aligned.alignment;
    return block;
}

// ---- Images ----------------------------------------------------------------

// The plain text below a node (an image's alternative text), read without
// recursion.
QString plainTextOf(cmark_node *parent)
{
    QString text;
    cmark_iter *iter = cmark_iter_new(parent);
    cmark_event_type event;
    while ((event = cmark_iter_next(iter)) != CMARK_EVENT_DONE) {
        if (event != CMARK_EVENT_ENTER)
            continue;
        cmark_node *node = cmark_iter_get_node(iter);
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_CODE:
        case CMARK_NODE_HTML_INLINE:
            text += literalOf(node);
            break;
        case CMARK_NODE_SOFTBREAK:
        case CMARK_NODE_LINEBREAK:
            text += u'\n';
            break;
        default:
            break;
        }
    }
    cmark_iter_free(iter);
    return text;
}

// The one image of a paragraph that holds nothing else but white space.
cmark_node *standaloneImage(cmark_node *paragraph)
{
    cmark_node *image = nullptr;
    for (cmark_node *child = cmark_node_first_child(paragraph); child; child = cmark_node_next(child)) {
        switch (cmark_node_get_type(child)) {
        case CMARK_NODE_TEXT:
            if (!ecma::isBlank(literalOf(child)))
                return nullptr;
            break;
        case CMARK_NODE_SOFTBREAK:
            break;
        case CMARK_NODE_IMAGE:
            if (image)
                return nullptr;
            image = child;
            break;
        default:
            return nullptr;
        }
    }
    return image;
}

std::optional<ManuscriptBlock> imageBlock(cmark_node *image)
{
    static const QString prefix = QStringLiteral("zembra-image:");
    const char *url = cmark_node_get_url(image);
    const QString source = restoreMarkers(QString::fromUtf8(url ? url : ""));
    if (!source.startsWith(prefix) || source.size() == prefix.size())
        return std::nullopt;
    const QStringView digits = QStringView(source).mid(prefix.size());
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    ManuscriptBlock block;
    block.type = ManuscriptBlockType::image;
    bool ok = false;
    const qint64 id = digits.toLongLong(&ok);
    if (ok)
        block.imageId = id;
    block.altText = restoreMarkers(plainTextOf(image));
    const char *title = cmark_node_get_title(image);
    if (title && *title)
        block.caption = restoreMarkers(QString::fromUtf8(title));
    return block;
}

// ---- Callouts --------------------------------------------------------------

// Cheap test before building a quote's runs: the first text must open with
// "[" or with a colour token (which leaves no text behind). A header buried
// under more than a few dozen containers is not looked for, which keeps
// reading quotes nested thousands deep linear.
bool mayBeImportant(cmark_node *quote)
{
    constexpr int kMaxDepth = 32;
    cmark_node *node = cmark_node_first_child(quote);
    for (int depth = 0; node && cmark_node_first_child(node); ++depth) {
        if (depth == kMaxDepth)
            return false;
        node = cmark_node_first_child(node);
    }
    if (!node)
        return false;
    const char *literal = cmark_node_get_literal(node);
    return !literal || !*literal || *literal == '[' || std::strncmp(literal, "<ZEMBRA_INTERNAL_", 17) == 0;
}

std::optional<ManuscriptBlock> importantBlock(cmark_node *quote)
{
    if (!mayBeImportant(quote))
        return std::nullopt;
    RunBuilder builder;
    bool first = true;
    for (cmark_node *child = cmark_node_first_child(quote); child; child = cmark_node_next(child)) {
        if (!first)
            builder.appendText(u"\n\n", {});
        first = false;
        if (cmark_node_get_type(child) == CMARK_NODE_PARAGRAPH)
            builder.visitChildren(child, {});
        else
            builder.visit(child, {});
    }
    QString joined;
    for (const auto &run : builder.runs)
        joined += run.text;
    static const QRegularExpression header(QStringLiteral(R"(^\[!IMPORTANT\](?:[ \t]*\n[ \t]*|[ \t]+)?)"));
    const auto match = header.match(joined);
    if (!match.hasMatch())
        return std::nullopt;
    qsizetype cut = match.capturedLength();
    QList<ManuscriptTextRun> runs = std::move(builder.runs);
    while (cut > 0 && !runs.isEmpty()) {
        if (runs.first().text.size() <= cut) {
            cut -= runs.first().text.size();
            runs.removeFirst();
        } else {
            runs.first().text.remove(0, cut);
            cut = 0;
        }
    }
    restoreAlignmentTokens(runs);
    ManuscriptBlock block;
    block.type = ManuscriptBlockType::important;
    block.runs = std::move(runs);
    return block;
}

// ---- Lists and tables ------------------------------------------------------

// One container whose children are being read: a document, quote or other
// block container, or a list. Block building keeps these on a stack of its own
// rather than recursing, so quotes or lists nested however deeply cannot
// exhaust the call stack.
struct BlockFrame
{
    cmark_node *next = nullptr; // the next child to read
    bool quote = false;
    bool list = false;
    bool ordered = false;
    int depth = 0;  // lists: the nesting depth of their items
    int number = 1; // ordered lists: the number of the next item
};

BlockFrame listFrame(cmark_node *list, int depth)
{
    BlockFrame frame;
    frame.next = cmark_node_first_child(list);
    frame.list = true;
    frame.ordered = cmark_node_get_list_type(list) == CMARK_ORDERED_LIST;
    frame.depth = depth;
    frame.number = frame.ordered ? cmark_node_get_list_start(list) : 1;
    return frame;
}

// Appends the block of one list item and answers its nested lists, in order.
QList<cmark_node *> appendListItem(cmark_node *item, const BlockFrame &list, int number,
                                   QList<ManuscriptBlock> &blocks)
{
    RunBuilder builder;
    QList<cmark_node *> nested;
    for (cmark_node *child = cmark_node_first_child(item); child; child = cmark_node_next(child)) {
        switch (cmark_node_get_type(child)) {
        case CMARK_NODE_LIST: nested.append(child); break;
        case CMARK_NODE_PARAGRAPH: builder.visitChildren(child, {}); break;
        default: builder.visit(child, {}); break;
        }
    }
    ManuscriptBlock block = textBlock(list.ordered ? ManuscriptBlockType::orderedListItem
                                                   : ManuscriptBlockType::unorderedListItem,
                                      alignedRuns(std::move(builder.runs)));
    block.indent = list.depth;
    if (list.ordered)
        block.number = number;
    blocks.append(std::move(block));
    return nested;
}

std::optional<ManuscriptTable> parseTable(cmark_node *tableNode)
{
    QList<cmark_node *> candidates;
    for (cmark_node *child = cmark_node_first_child(tableNode); child; child = cmark_node_next(child))
        candidates.append(child);
    ManuscriptTable table;
    const uint16_t columns = cmark_gfm_extensions_get_table_columns(tableNode);
    const uint8_t *alignments = cmark_gfm_extensions_get_table_alignments(tableNode);
    static const QString br = QStringLiteral("<br>");
    for (cmark_node *row : candidates) {
        if (!typeStringIs(row, "table_row") && !typeStringIs(row, "table_header"))
            continue;
        QList<ManuscriptTableCell> cells;
        for (cmark_node *cell = cmark_node_first_child(row); cell; cell = cmark_node_next(cell)) {
            if (!typeStringIs(cell, "table_cell"))
                continue;
            ManuscriptTableCell tableCell;
            tableCell.runs = inlineRuns(cell);
            for (auto &run : tableCell.runs)
                run.text.replace(br, QStringLiteral("\n"));
            cells.append(std::move(tableCell));
        }
        if (cells.isEmpty())
            continue;
        if (table.rows.isEmpty()) {
            for (qsizetype i = 0; i < cells.size(); ++i) {
                std::optional<ManuscriptTextAlignment> alignment;
                const char code = (alignments && i < columns) ? char(alignments[i]) : 0;
                if (code == 'l')
                    alignment = ManuscriptTextAlignment::left;
                else if (code == 'c')
                    alignment = ManuscriptTextAlignment::center;
                else if (code == 'r')
                    alignment = ManuscriptTextAlignment::right;
                table.columnAlignments.append(alignment);
            }
        }
        table.rows.append(std::move(cells));
    }
    if (table.rows.isEmpty())
        return std::nullopt;
    return table;
}

// A line that opens or closes a backtick code fence: "```" and no further
// backtick (a code span such as "``` `` ```" at the start of a line is no
// fence, and the markers after it are still markers).
bool isFenceLine(QStringView trimmed)
{
    if (!trimmed.startsWith(u"```"))
        return false;
    qsizetype i = 3;
    while (i < trimmed.size() && trimmed[i] == u'`')
        ++i;
    return !trimmed.mid(i).contains(u'`');
}

std::once_flag extensionsRegistered;

} // namespace

// ---- Parse -------------------------------------------------------------------

void ManuscriptMarkdown::DocumentDeleter::operator()(cmark_node *node) const
{
    if (node)
        cmark_node_free(node);
}

ManuscriptMarkdown::Document ManuscriptMarkdown::parse(const QString &markdown)
{
    std::call_once(extensionsRegistered, [] { cmark_gfm_core_extensions_ensure_registered(); });
    const QByteArray bytes = markdown.toUtf8();
    // The parser switches a process-wide table of special characters on and
    // off around every parse, so two parses at once on different threads
    // could misread each other's text: parses run one at a time.
    static std::mutex parsing;
    const std::lock_guard lock(parsing);
    cmark_parser *parser = cmark_parser_new(CMARK_OPT_DEFAULT);
    for (const char *name : {"table", "strikethrough", "autolink", "tasklist"}) {
        if (cmark_syntax_extension *extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser, extension);
    }
    cmark_parser_feed(parser, bytes.constData(), size_t(bytes.size()));
    cmark_node *document = cmark_parser_finish(parser);
    cmark_parser_free(parser);
    return Document(document);
}

QString ManuscriptMarkdown::replaceStorageMarkers(const QString &storedText)
{
    QString text = storedText;
    if (text.contains(u'\r')) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
    }
    if (!text.contains(u"<!--"))
        return text;
    QString out;
    out.reserve(text.size() + text.size() / 8);
    bool inFence = false;
    const QStringView view(text);
    qsizetype lineStart = 0;
    while (lineStart <= view.size()) {
        qsizetype lineEnd = view.indexOf(u'\n', lineStart);
        if (lineEnd < 0)
            lineEnd = view.size();
        const QStringView line = view.mid(lineStart, lineEnd - lineStart);
        qsizetype first = 0;
        while (first < line.size() && ecma::isWhiteSpace(line[first]))
            ++first;
        if (isFenceLine(line.mid(first))) {
            inFence = !inFence;
            out += line;
        } else if (inFence) {
            out += line;
        } else {
            replaceMarkersInLine(line, out);
        }
        if (lineEnd == view.size())
            break;
        out += u'\n';
        lineStart = lineEnd + 1;
    }
    return out;
}

void ManuscriptMarkdown::appendBlocks(cmark_node *parent, QList<ManuscriptBlock> &blocks, bool quote)
{
    QList<BlockFrame> stack;
    stack.append(BlockFrame{cmark_node_first_child(parent), quote});
    while (!stack.isEmpty()) {
        cmark_node *node = stack.last().next;
        if (!node) {
            stack.removeLast();
            continue;
        }
        stack.last().next = cmark_node_next(node);
        if (stack.last().list) {
            // Sub-lists come right after the item that holds them, and numbering
            // restarts in every list.
            if (cmark_node_get_type(node) != CMARK_NODE_ITEM)
                continue;
            const BlockFrame list = stack.last();
            ++stack.last().number;
            const QList<cmark_node *> nested = appendListItem(node, list, list.number, blocks);
            for (qsizetype i = nested.size() - 1; i >= 0; --i)
                stack.append(listFrame(nested[i], list.depth + 1));
            continue;
        }
        const bool inQuote = stack.last().quote;
        const auto textType = inQuote ? ManuscriptBlockType::quote : ManuscriptBlockType::paragraph;
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_HTML_BLOCK: {
            // Raw HTML is literal text.
            RunBuilder builder;
            builder.visit(node, {});
            auto aligned = alignedRuns(std::move(builder.runs));
            if (hasVisibleText(aligned.runs))
                blocks.append(textBlock(textType, std::move(aligned)));
            break;
        }
        case CMARK_NODE_PARAGRAPH:
            if (cmark_node *image = standaloneImage(node)) {
                if (auto block = imageBlock(image)) {
                    blocks.append(std::move(*block));
                    break;
                }
            }
            blocks.append(textBlock(textType, alignedRunsOfChildren(node)));
            break;
        case CMARK_NODE_HEADING: {
            ManuscriptBlock block = textBlock(ManuscriptBlockType::heading, alignedRunsOfChildren(node));
            block.level = cmark_node_get_heading_level(node);
            blocks.append(std::move(block));
            break;
        }
        case CMARK_NODE_BLOCK_QUOTE:
            if (auto block = importantBlock(node))
                blocks.append(std::move(*block));
            else
                stack.append(BlockFrame{cmark_node_first_child(node), true});
            break;
        case CMARK_NODE_LIST:
            stack.append(listFrame(node, 0));
            break;
        case CMARK_NODE_CODE_BLOCK: {
            ManuscriptTextRun run;
            run.text = ecma::trimRight(restoreMarkers(literalOf(node)));
            run.code = true;
            ManuscriptBlock block;
            block.type = ManuscriptBlockType::code;
            block.runs.append(std::move(run));
            blocks.append(std::move(block));
            break;
        }
        case CMARK_NODE_THEMATIC_BREAK: {
            ManuscriptBlock block;
            block.type = ManuscriptBlockType::divider;
            blocks.append(std::move(block));
            break;
        }
        default:
            if (typeStringIs(node, "table")) {
                if (auto table = parseTable(node)) {
                    ManuscriptBlock block;
                    block.type = ManuscriptBlockType::table;
                    block.table = std::move(*table);
                    blocks.append(std::move(block));
                }
                break;
            }
            if (cmark_node_get_type(node) & CMARK_NODE_TYPE_BLOCK)
                stack.append(BlockFrame{cmark_node_first_child(node), inQuote});
            break;
        }
    }
}

// ---- Counts of the content text ------------------------------------------------
//
// The word and character counts of the content text, taken while walking the
// Markdown tree once, without building blocks, runs or the text itself. Each
// block the content text would hold is tallied on its own from the UTF-8
// literals of the tree; a block whose literals hold an internal token (a
// marker), a table and a quote that may be a callout are read the usual way
// and their texts counted, so the counts always equal those of toContentText.

namespace {

// Words and UTF-16 code units of one block's text, fed piece by piece.
class TextTally
{
public:
    qint64 units = 0;
    qint64 words = 0;
    // Code units of white space at the end of what was fed.
    qint64 trailingSpace = 0;
    // Code units of white space before the first word.
    qint64 leadingSpace = 0;
    // Every character fed is a grapheme cluster of its own, and none is a
    // carriage return (which would join a line feed after it).
    bool standalone = true;

    void reset() { *this = TextTally(); }

    void addUtf8(const unsigned char *p, const unsigned char *end)
    {
        while (p < end) {
            const unsigned lead = *p;
            if (lead < 0x80) {
                addCharacter(lead == 0x20 || (lead >= 0x09 && lead <= 0x0D), 1, char16_t(lead));
                ++p;
                continue;
            }
            // A multi-byte sequence: decode it for the white-space test. cmark
            // hands out valid UTF-8; a stray byte counts as one character,
            // as the replacement character it would become.
            qsizetype length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            length = std::min<qsizetype>(length, end - p);
            char32_t code = 0;
            if (length == 2)
                code = char32_t(((lead & 0x1Fu) << 6) | (p[1] & 0x3Fu));
            else if (length == 3)
                code = char32_t(((lead & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu));
            const bool space = code != 0 && code < 0x10000 && ecma::isWhiteSpace(char16_t(code));
            // A character outside the basic plane or a stray byte (read as
            // U+FFFD) is never standalone.
            addCharacter(space, lead >= 0xF0 && length == 4 ? 2 : 1, code != 0 ? char16_t(code) : char16_t(0xFFFD));
            p += length;
        }
    }

    void addUtf8(const char *text, qsizetype length)
    {
        const auto *p = reinterpret_cast<const unsigned char *>(text);
        addUtf8(p, p + length);
    }

    void addText(QStringView text)
    {
        for (const QChar c : text)
            addCharacter(ecma::isWhiteSpace(c), 1, c.unicode());
    }

    void addRuns(const QList<ManuscriptTextRun> &runs)
    {
        for (const auto &run : runs)
            addText(run.text);
    }

private:
    void addCharacter(bool space, int codeUnits, char16_t code)
    {
        units += codeUnits;
        if (standalone && (code == u'\r' || !isStandaloneGrapheme(code)))
            standalone = false;
        if (space) {
            m_inWord = false;
            trailingSpace += codeUnits;
            if (words == 0)
                leadingSpace += codeUnits;
        } else {
            if (!m_inWord)
                ++words;
            m_inWord = true;
            trailingSpace = 0;
        }
    }

    bool m_inWord = false;
};

// The totals over the blocks: a block without any word is left out of the
// content text, the others are joined by a blank line.
struct ContentTally
{
    qint64 words = 0;
    qint64 units = 0;
    qint64 blocks = 0;
    // White space at the start of the first block and at the end of the last
    // one: what trimming the content text removes.
    qint64 leadingSpace = 0;
    qint64 trailingSpace = 0;
    bool standalone = true;

    // Adds a block of which the content text takes the first `keptUnits`
    // code units (a code block loses its trailing white space).
    void add(const TextTally &block, qint64 keptUnits)
    {
        if (block.words == 0)
            return;
        if (blocks == 0)
            leadingSpace = block.leadingSpace;
        trailingSpace = std::max<qint64>(0, block.trailingSpace - (block.units - keptUnits));
        standalone = standalone && block.standalone;
        words += block.words;
        units += keptUnits;
        ++blocks;
    }
    void add(const TextTally &block) { add(block, block.units); }
    void addRuns(const QList<ManuscriptTextRun> &runs)
    {
        TextTally block;
        block.addRuns(runs);
        add(block);
    }
    void addText(QStringView text)
    {
        TextTally block;
        block.addText(text);
        add(block);
    }
};

bool holdsToken(const char *literal)
{
    return std::strstr(literal, "<ZEMBRA_INTERNAL_") != nullptr;
}

// Feeds a node's literal, without its trailing line feeds when chop is set;
// answers false, feeding nothing, when the literal holds a token.
bool tallyLiteral(cmark_node *node, TextTally &tally, bool chop)
{
    const char *literal = cmark_node_get_literal(node);
    if (!literal)
        return true;
    if (holdsToken(literal))
        return false;
    qsizetype length = qsizetype(std::strlen(literal));
    if (chop) {
        while (length > 0 && literal[length - 1] == '\n')
            --length;
    }
    tally.addUtf8(literal, length);
    return true;
}

// Feeds the text that the run builder would take from `root` (itself too
// when includeRoot is set) and everything below it. Answers false when a
// literal holds a token: the caller then reads the block the usual way.
bool tallySubtree(cmark_node *root, TextTally &tally, bool includeRoot)
{
    // A walk by the tree's own links, without recursion (texts may nest
    // thousands deep) and without an iterator object.
    cmark_node *node = includeRoot ? root : cmark_node_first_child(root);
    while (node) {
        bool descend = false;
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_HTML_INLINE:
        case CMARK_NODE_CODE:
            if (!tallyLiteral(node, tally, false))
                return false;
            break;
        case CMARK_NODE_HTML_BLOCK:
        case CMARK_NODE_CODE_BLOCK:
            if (!tallyLiteral(node, tally, true))
                return false;
            break;
        case CMARK_NODE_SOFTBREAK:
        case CMARK_NODE_LINEBREAK:
            tally.addUtf8("\n", 1);
            break;
        case CMARK_NODE_IMAGE:
        case CMARK_NODE_THEMATIC_BREAK:
            // Contribute nothing, nor does an image's alternative text.
            break;
        default:
            descend = true;
            break;
        }
        if (cmark_node *child = descend ? cmark_node_first_child(node) : nullptr) {
            node = child;
            continue;
        }
        while (node != root && !cmark_node_next(node))
            node = cmark_node_parent(node);
        if (node == root)
            break;
        node = cmark_node_next(node);
    }
    return true;
}

ContentTally tallyBlocks(cmark_node *document)
{
    ContentTally content;
    TextTally block;
    QList<BlockFrame> stack;
    stack.append(BlockFrame{cmark_node_first_child(document), false});
    while (!stack.isEmpty()) {
        cmark_node *node = stack.last().next;
        if (!node) {
            stack.removeLast();
            continue;
        }
        stack.last().next = cmark_node_next(node);
        block.reset();
        if (stack.last().list) {
            if (cmark_node_get_type(node) != CMARK_NODE_ITEM)
                continue;
            const BlockFrame list = stack.last();
            ++stack.last().number;
            QList<cmark_node *> nested;
            bool plain = true;
            for (cmark_node *child = cmark_node_first_child(node); child && plain; child = cmark_node_next(child)) {
                switch (cmark_node_get_type(child)) {
                case CMARK_NODE_LIST: nested.append(child); break;
                case CMARK_NODE_PARAGRAPH: plain = tallySubtree(child, block, false); break;
                default: plain = tallySubtree(child, block, true); break;
                }
            }
            if (plain) {
                content.add(block);
            } else {
                QList<ManuscriptBlock> item;
                nested = appendListItem(node, list, list.number, item);
                content.addRuns(item.first().runs);
            }
            for (qsizetype i = nested.size() - 1; i >= 0; --i)
                stack.append(listFrame(nested[i], list.depth + 1));
            continue;
        }
        const bool inQuote = stack.last().quote;
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_HTML_BLOCK:
            if (tallyLiteral(node, block, true)) {
                content.add(block);
            } else {
                RunBuilder builder;
                builder.visit(node, {});
                content.addRuns(alignedRuns(std::move(builder.runs)).runs);
            }
            break;
        case CMARK_NODE_PARAGRAPH:
        case CMARK_NODE_HEADING:
            // An image alone in its paragraph gives no text either way.
            if (tallySubtree(node, block, false))
                content.add(block);
            else
                content.addRuns(alignedRunsOfChildren(node).runs);
            break;
        case CMARK_NODE_BLOCK_QUOTE:
            if (auto important = importantBlock(node))
                content.addRuns(important->runs);
            else
                stack.append(BlockFrame{cmark_node_first_child(node), true});
            break;
        case CMARK_NODE_LIST:
            stack.append(listFrame(node, 0));
            break;
        case CMARK_NODE_CODE_BLOCK:
            if (tallyLiteral(node, block, false))
                content.add(block, block.units - block.trailingSpace); // the code is trimmed at its end
            else
                content.addText(ecma::trimRight(restoreMarkers(literalOf(node))));
            break;
        case CMARK_NODE_THEMATIC_BREAK:
            break;
        default:
            if (typeStringIs(node, "table")) {
                if (auto table = parseTable(node))
                    content.addText(table->plainText());
                break;
            }
            if (cmark_node_get_type(node) & CMARK_NODE_TYPE_BLOCK)
                stack.append(BlockFrame{cmark_node_first_child(node), inQuote});
            break;
        }
    }
    return content;
}

} // namespace

ContentTextCounts ManuscriptFormatting::contentCounts(const QString &storedText)
{
    return measureContent(storedText).counts;
}

ContentTextMeasure ManuscriptFormatting::measureContent(const QString &storedText)
{
    ContentTextMeasure measure;
    measure.graphemes = 0;
    if (ecma::isBlank(storedText))
        return measure;
    const ManuscriptMarkdown::Document document =
        ManuscriptMarkdown::parse(ManuscriptMarkdown::replaceStorageMarkers(storedText));
    const ContentTally tally = tallyBlocks(document.get());
    if (tally.blocks == 0)
        return measure;
    measure.counts.words = tally.words;
    measure.counts.characters = tally.units + 2 * (tally.blocks - 1);
    if (tally.standalone)
        measure.graphemes = measure.counts.characters - tally.leadingSpace - tally.trailingSpace;
    else
        measure.graphemes.reset();
    return measure;
}

QList<ManuscriptBlock> ManuscriptFormatting::parse(const QString &storedText)
{
    QList<ManuscriptBlock> blocks;
    if (ecma::isBlank(storedText))
        return blocks;
    const ManuscriptMarkdown::Document document =
        ManuscriptMarkdown::parse(ManuscriptMarkdown::replaceStorageMarkers(storedText));
    ManuscriptMarkdown::appendBlocks(document.get(), blocks, false);
    return blocks;
}

// ---- Markers -------------------------------------------------------------------

QString withoutFormatMarkers(const QString &storedText)
{
    if (!storedText.contains(u"<!--"))
        return storedText;
    return QString(storedText).remove(markerPattern());
}

QString ManuscriptFormatting::alignmentMarker(ManuscriptTextAlignment alignment)
{
    return QStringLiteral("<!-- zembra-align:") + alignmentName(alignment) + QStringLiteral(" -->");
}

QString ManuscriptFormatting::colorStartMarker(const QString &color)
{
    return QStringLiteral("<!-- zembra-color:") + color.toUpper() + QStringLiteral(" -->");
}

QString ManuscriptFormatting::backgroundStartMarker(const QString &color)
{
    return QStringLiteral("<!-- zembra-background:") + color.toUpper() + QStringLiteral(" -->");
}

QString ManuscriptFormatting::colorEndMarker()
{
    return QStringLiteral("<!-- /zembra-color -->");
}

QString ManuscriptFormatting::backgroundEndMarker()
{
    return QStringLiteral("<!-- /zembra-background -->");
}

} // namespace zembra
