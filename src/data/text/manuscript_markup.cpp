/*
 * Finds the stretches of a stored text that are Markdown notation or embedded comments rather than
 * readable words, and answers whether a position or a range touches one. A single forward pass
 * cuts the text into lines, settles each line's block structure first (quotes, lists, fences,
 * tables, headings) and hands what remains to an inline scan. Fence, table and open-comment state
 * carries over from line to line, so lines have to be scanned in order from the top. Finds are
 * collected as half-open spans whose ends rise, which the binary searches of the lookup functions
 * depend on. The character reference functions keep no state, and the inline scan uses one of them
 * to measure references.
 */
#include "data/text/manuscript_markup.h"

#include <QStringView>
#include <algorithm>

namespace zembra {

namespace {

// Carriage return is not included, which is why run() cuts it off before a line is scanned.
constexpr bool isSpaceOrTab(char16_t c) noexcept { return c == u' ' || c == u'\t'; }

constexpr bool isAsciiLetter(char16_t c) noexcept
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

constexpr bool isAsciiDigit(char16_t c) noexcept { return c >= u'0' && c <= u'9'; }

// The characters a backslash escapes in Markdown.
constexpr bool isAsciiPunctuation(char16_t c) noexcept
{
    return (c >= u'!' && c <= u'/') || (c >= u':' && c <= u'@') || (c >= u'[' && c <= u'`')
        || (c >= u'{' && c <= u'~');
}

// Good for one run over one text: it refers to the caller's string without copying it, so that
// string must outlive the scanner and stay unchanged. The offsets in the spans are positions in
// that string.
class MarkupScanner
{
public:
    explicit MarkupScanner(const QString &text)
        : m_text(text), m_data(text.constData()), m_size(text.size())
    {
    }

    std::vector<TextSpan> run()
    {
        qsizetype lineStart = 0;
        // The bound is inclusive so that an empty last line is scanned too. A line without a
        // newline sets next to m_size + 1, which ends the loop and also tells scanLine that no
        // line follows.
        while (lineStart <= m_size) {
            qsizetype lineEnd = m_text.indexOf(u'\n', lineStart);
            const qsizetype next = lineEnd < 0 ? m_size + 1 : lineEnd + 1;
            if (lineEnd < 0)
                lineEnd = m_size;
            qsizetype contentEnd = lineEnd;
            // The carriage return of a "\r\n" ending is kept out of the content, as "---\r" would
            // otherwise fail the divider test.
            if (contentEnd > lineStart && m_data[contentEnd - 1] == u'\r')
                --contentEnd;
            // Lines lying wholly inside a comment that began earlier are skipped. In "a <!-- b\nc
            // --> d" the comment ends at 14, so the second line, 9 to 16, is scanned from 14 as a
            // resumed line.
            if (contentEnd >= m_resumeAt)
                scanLine(std::max(lineStart, m_resumeAt), lineStart < m_resumeAt, contentEnd, next);
            lineStart = next;
        }
        // A member is not moved by a plain return, so without std::move the whole list would be
        // copied.
        return std::move(m_spans);
    }

private:
    // Adds a half-open span, ignoring empty ones so that callers need not test for them. Only the
    // last span is compared, so callers have to mark roughly left to right; a start that lies
    // further back widens that span. Touching spans join: [0,2) and then [2,4) become [0,4). A new
    // span is added only beyond the last end, so the ends strictly rise.
    void mark(qsizetype start, qsizetype end)
    {
        if (start >= end)
            return;
        if (!m_spans.empty() && m_spans.back().end >= start) {
            m_spans.back().start = std::min(m_spans.back().start, start);
            m_spans.back().end = std::max(m_spans.back().end, end);
        } else
            m_spans.push_back({start, end});
    }

    qsizetype skipSpaces(qsizetype at, qsizetype end) const
    {
        while (at < end && isSpaceOrTab(m_data[at].unicode()))
            ++at;
        return at;
    }

    // The end of a list marker ("-", "*", "+", "1." or "1)") and the one
    // space after it at `at`, or -1.
    qsizetype listMarkerEnd(qsizetype at, qsizetype end) const
    {
        qsizetype k = at;
        const char16_t c = at < end ? m_data[at].unicode() : 0;
        if (c == u'-' || c == u'*' || c == u'+') {
            k = at + 1;
        } else {
            // At most nine digits count as a list number; with ten, the character after the ninth
            // is a digit and the marker is refused.
            while (k < end && k - at < 9 && isAsciiDigit(m_data[k].unicode()))
                ++k;
            if (k == at || k >= end || (m_data[k] != u'.' && m_data[k] != u')'))
                return -1;
            ++k;
        }
        // A marker may end its line, as in an empty list item. Otherwise a blank has to follow:
        // "12) x" gives 4, while "-x" gives -1.
        if (k == end)
            return k;
        return isSpaceOrTab(m_data[k].unicode()) ? k + 1 : -1;
    }

    // "- - -", "***", "___" and "===" lines: dividers and heading underlines.
    bool isRuleLine(qsizetype at, qsizetype end) const
    {
        at = skipSpaces(at, end);
        if (at >= end)
            return false;
        const char16_t c = m_data[at].unicode();
        if (c != u'-' && c != u'*' && c != u'_' && c != u'=')
            return false;
        int count = 0;
        for (qsizetype k = at; k < end; ++k) {
            const char16_t d = m_data[k].unicode();
            // Dashes, asterisks and underscores may have blanks between them and need three in
            // all, so "- - -" passes and "--" does not. For "=" one is enough, but the first blank
            // must start the trailing blanks, so "= =" fails.
            if (d == c)
                ++count;
            else if (!isSpaceOrTab(d) || c == u'=')
                return c == u'=' && skipSpaces(k, end) == end && count >= 1;
        }
        return c == u'=' ? count >= 1 : count >= 3;
    }

    // A table's delimiter row: cells of "-" with optional ":" at either end,
    // separated by pipes.
    bool isDelimiterRow(qsizetype at, qsizetype end) const
    {
        bool pipe = false;
        bool dash = false;
        for (qsizetype k = at; k < end; ++k) {
            const char16_t c = m_data[k].unicode();
            if (c == u'|')
                pipe = true;
            else if (c == u'-')
                dash = true;
            else if (c != u':' && !isSpaceOrTab(c))
                return false;
        }
        // The pipe is required, since a bare "---" is a divider or heading underline instead. "|
        // --- | :-: |" passes.
        return pipe && dash;
    }

    // Where the quote marks at the start of a line end (none: `at`).
    qsizetype afterQuoteMarks(qsizetype at, qsizetype end) const
    {
        // Each mark takes the blanks before it and one blank after it, so "> > x" gives 4. Blanks
        // that no mark follows are left alone, since they may be the indentation of a list marker.
        for (;;) {
            const qsizetype k = skipSpaces(at, end);
            if (k >= end || m_data[k] != u'>')
                return at;
            at = k + 1;
            if (at < end && isSpaceOrTab(m_data[at].unicode()))
                ++at;
        }
    }

    bool hasPipe(qsizetype at, qsizetype end) const
    {
        return QStringView(m_data + at, end - at).contains(u'|');
    }

    // Settles the block structure of one line, then passes the remaining text to scanInline. `end`
    // excludes the line ending, and `nextLine` is where the following line starts, needed for the
    // table look-ahead and the hard break test.
    void scanLine(qsizetype start, bool resumed, qsizetype end, qsizetype nextLine)
    {
        // What follows a comment carried over from an earlier line is not at the start of a line,
        // so a "#" or "-" there must not be read as a heading or list marker.
        if (resumed) {
            scanInline(start, end);
            return;
        }
        // Inside a fence everything but quote marks and the closing line is literal, so this test
        // has to come before all other block and inline rules.
        if (m_fence) {
            const qsizetype body = afterQuoteMarks(start, end);
            mark(start, body);
            const qsizetype k = skipSpaces(body, end);
            qsizetype run = 0;
            while (k + run < end && m_data[k + run] == QChar(m_fence))
                ++run;
            // The closing run must be at least as long as the opening one, with only blanks after
            // it. A block opened with four backticks can therefore contain a line of three.
            if (run >= m_fenceLength && skipSpaces(k + run, end) == end) {
                mark(body, end);
                m_fence = 0;
            }
            return;
        }

        // Container prefixes: quote marks, list markers with their
        // indentation, task boxes.
        qsizetype at = start;
        bool quote = false;
        // Prefixes nest in any order, as in "> - > text", so both kinds are tried again after each
        // find. Every repeat moves `at` forward, so the loop ends.
        for (;;) {
            const qsizetype afterQuotes = afterQuoteMarks(at, end);
            if (afterQuotes != at) {
                quote = true;
                mark(at, afterQuotes);
                at = afterQuotes;
                continue;
            }
            const qsizetype k = skipSpaces(at, end);
            // This has to precede the list marker test, or "- - -" would be consumed as three
            // nested list markers instead of a divider.
            if (isRuleLine(k, end))
                break;
            const qsizetype marker = listMarkerEnd(k, end);
            if (marker < 0)
                break;
            mark(at, marker);
            at = marker;
            // A box counts only directly after a list marker and before a blank or the line's end.
            // In "- [x] done" the marker ends at 2, the box and its blank are marked up to 6, and
            // the text starts there; std::min covers a box that ends the line.
            if (at + 3 <= end && m_data[at] == u'[' && m_data[at + 2] == u']'
                && (m_data[at + 1] == u' ' || m_data[at + 1] == u'x' || m_data[at + 1] == u'X')
                && (at + 3 == end || isSpaceOrTab(m_data[at + 3].unicode()))) {
                mark(at, std::min(at + 4, end));
                at = std::min(at + 4, end);
            }
        }

        const qsizetype body = skipSpaces(at, end);
        // A line with nothing after its prefixes ends the table, so pipes further down are
        // ordinary text again.
        if (body == end) {
            m_table = false;
            return;
        }

        // Fences.
        const char16_t first = m_data[body].unicode();
        if (first == u'`' || first == u'~') {
            qsizetype run = 0;
            while (body + run < end && m_data[body + run] == QChar(first))
                ++run;
            // A backtick later on the line means inline code, such as "```a```", not an opening
            // fence; taking it for one would turn the following lines into literal text. Tilde
            // fences have no such limit.
            const bool backtickInInfo
                = first == u'`' && QStringView(m_data + body + run, end - body - run).contains(u'`');
            if (run >= 3 && !backtickInInfo) {
                // The whole line is marked, including any language name after the run.
                mark(at, end);
                m_fence = first;
                m_fenceLength = run;
                return;
            }
        }

        if (isRuleLine(body, end)) {
            mark(at, end);
            return;
        }

        // Tables: the header row before a delimiter row, the delimiter row and
        // the rows after it up to a blank line.
        if (!m_table && hasPipe(body, end) && nextLine < m_size) {
            qsizetype nextEnd = m_text.indexOf(u'\n', nextLine);
            if (nextEnd < 0)
                nextEnd = m_size;
            const qsizetype nextBody = afterQuoteMarks(nextLine, nextEnd);
            // The header row is recognised only by looking one line ahead. It then falls through
            // with m_table already set, so that scanInline marks its own pipes too.
            m_table = isDelimiterRow(nextBody, nextEnd);
        } else if (m_table && isDelimiterRow(body, end)) {
            mark(at, end);
            return;
        }

        qsizetype inlineStart = body;
        // Heading marks.
        if (first == u'#') {
            qsizetype run = 0;
            while (body + run < end && m_data[body + run] == u'#')
                ++run;
            // Seven or more marks, or a mark directly followed by text as in "#tag", leave the
            // line as ordinary text.
            if (run <= 6 && (body + run == end || isSpaceOrTab(m_data[body + run].unicode()))) {
                inlineStart = skipSpaces(body + run, end);
                mark(at, inlineStart);
                // A closing run of "#" after a space.
                qsizetype close = end;
                while (close > inlineStart && isSpaceOrTab(m_data[close - 1].unicode()))
                    --close;
                qsizetype hashes = close;
                while (hashes > inlineStart && m_data[hashes - 1] == u'#')
                    --hashes;
                // The closing run needs a blank before it, so "# C#" keeps its last character. In
                // "## Title ##" the opening marks end at 3, hashes is 9 and spaceStart is 8:
                // "Title" is scanned as 3 to 8, and 8 to 11 is marked.
                if (hashes < close && (hashes == inlineStart || isSpaceOrTab(m_data[hashes - 1].unicode()))) {
                    qsizetype spaceStart = hashes;
                    while (spaceStart > inlineStart && isSpaceOrTab(m_data[spaceStart - 1].unicode()))
                        --spaceStart;
                    // The title is scanned before its closing run is marked because mark() expects
                    // finds in text order.
                    scanInline(inlineStart, spaceStart);
                    mark(spaceStart, end);
                    return;
                }
            }
        }

        // A callout header opening a quote, possibly after colour markers.
        if (quote) {
            qsizetype k = inlineStart;
            // Complete comments before the header are stepped over to reach the "[!". One that
            // does not close on this line stops the search and is left to scanInline.
            while (k + 4 <= end && QStringView(m_data + k, 4) == u"<!--") {
                const qsizetype close = QStringView(m_data + k, end - k).indexOf(u"-->");
                if (close < 0)
                    break;
                mark(k, k + close + 3);
                k = skipSpaces(k + close + 3, end);
            }
            if (k + 3 < end && m_data[k] == u'[' && m_data[k + 1] == u'!') {
                qsizetype name = k + 2;
                while (name < end && isAsciiLetter(m_data[name].unicode()))
                    ++name;
                // The name must be one or more ASCII letters. In "> [!NOTE] Mind" k is 2 and name
                // stops at 8, so the header is marked up to 9 and the inline scan goes on from
                // there.
                if (name > k + 2 && name < end && m_data[name] == u']') {
                    mark(inlineStart, name + 1);
                    inlineStart = name + 1;
                }
            }
        }

        // A hard line break: two spaces or more at the end of a line that
        // another line follows.
        qsizetype textEnd = end;
        while (textEnd > inlineStart && m_data[textEnd - 1] == u' ')
            --textEnd;
        // A single trailing space is no break and goes back into the scanned text, as do any
        // trailing spaces on a last line without a newline.
        if (end - textEnd < 2 || nextLine > m_size)
            textEnd = end;
        scanInline(inlineStart, textEnd);
        mark(textEnd, end);
    }

    // The end of a link's tail after its text's closing bracket at `close`:
    // "(target "title")" or "[label]"; -1 when none follows on the line.
    qsizetype linkTailEnd(qsizetype close, qsizetype end) const
    {
        // The tail has to touch the closing bracket; a space between them means there is no link.
        qsizetype k = close + 1;
        if (k >= end)
            return -1;
        if (m_data[k] == u'[') {
            const qsizetype label = QStringView(m_data + k, end - k).indexOf(u']');
            return label < 0 ? -1 : k + label + 1;
        }
        if (m_data[k] != u'(')
            return -1;
        // Parentheses are counted so that a target may contain pairs: for "[x](a(b)c)" with
        // `close` at 2 the result is 10. Escaped characters and quoted titles are stepped over, so
        // parentheses in them do not count.
        int depth = 1;
        for (++k; k < end; ++k) {
            const char16_t c = m_data[k].unicode();
            if (c == u'\\') {
                ++k;
            } else if (c == u'"') {
                const qsizetype quote = QStringView(m_data + k + 1, end - k - 1).indexOf(u'"');
                if (quote < 0)
                    return -1;
                k += quote + 1;
            } else if (c == u'(') {
                ++depth;
            } else if (c == u')' && --depth == 0) {
                return k + 1;
            }
        }
        return -1;
    }

    // The bracket that closes the one at `open`, or -1.
    qsizetype closingBracket(qsizetype open, qsizetype end) const
    {
        // The bracket at `open` raises the depth to 1 itself, so `open` must point at a "[". In
        // "[a [b] c]" the inner pair cancels out and the result is 8. Escaped brackets are
        // skipped.
        int depth = 0;
        for (qsizetype k = open; k < end; ++k) {
            const char16_t c = m_data[k].unicode();
            if (c == u'\\')
                ++k;
            else if (c == u'[')
                ++depth;
            else if (c == u']' && --depth == 0)
                return k;
        }
        return -1;
    }

    // The end of an autolink or HTML tag at `at` ("<"), or -1.
    qsizetype angleEnd(qsizetype at, qsizetype end) const
    {
        qsizetype k = at + 1;
        if (k < end && m_data[k] == u'/')
            ++k;
        // Requiring a letter keeps "a < b" and "<3" as text, while tags, closing tags and
        // addresses that begin with a scheme pass.
        if (k >= end || !isAsciiLetter(m_data[k].unicode()))
            return -1;
        for (; k < end; ++k) {
            const char16_t c = m_data[k].unicode();
            if (c == u'>')
                return k + 1;
            if (c == u'<')
                return -1;
        }
        return -1;
    }

    // Marks the inline notation between two offsets of one line, looking at each position once and
    // jumping over what it has settled. A comment may run past `end`; the scan then stops and
    // leaves the place to go on in m_resumeAt.
    void scanInline(qsizetype at, qsizetype end)
    {
        // Closing brackets of links whose opening one was seen, with the end
        // of each link's tail; innermost last.
        std::vector<std::pair<qsizetype, qsizetype>> links;
        qsizetype k = at;
        while (k < end) {
            // A code span or another jump may have passed a link's closing bracket. Dropping such
            // entries keeps the top of the stack at or ahead of k.
            while (!links.empty() && links.back().first < k)
                links.pop_back();
            // For "[a](b)" the opening bracket was marked at 0 with close 2 and tail 6; on
            // reaching 2, "](b)" is marked and scanning goes on at 6. The link text in between is
            // scanned normally, so emphasis in it is found.
            if (!links.empty() && links.back().first == k) {
                mark(k, links.back().second);
                k = links.back().second;
                links.pop_back();
                continue;
            }
            const char16_t c = m_data[k].unicode();
            switch (c) {
            case u'\\':
                // Only the backslash is notation; the escaped character stays readable and is
                // stepped over so that "\*" does not start emphasis. A backslash at the very end
                // is marked as well.
                if (k + 1 == end || isAsciiPunctuation(m_data[k + 1].unicode()))
                    mark(k, k + 1);
                k += 2;
                break;
            case u'&': {
                // A character reference reads as the one character it
                // stands for; its own characters are syntax.
                const qsizetype length
                    = ManuscriptMarkup::characterReferenceLength(QStringView(m_data, end), k);
                if (length > 0)
                    mark(k, k + length);
                k += std::max<qsizetype>(length, 1);
                break;
            }
            case u'`': {
                qsizetype run = 1;
                while (k + run < end && m_data[k + run] == u'`')
                    ++run;
                const QStringView fence(m_data + k, run);
                qsizetype close = k + run;
                // Code closes only at a run of exactly the same length, and other runs are skipped
                // whole. In "``a`b``" the single backtick is passed over and the run at 5 closes.
                // The content between is not scanned, so asterisks in it stay text.
                for (;;) {
                    close = QStringView(m_data, end).indexOf(fence, close);
                    if (close < 0)
                        break;
                    qsizetype closeRun = 0;
                    while (close + closeRun < end && m_data[close + closeRun] == u'`')
                        ++closeRun;
                    if (closeRun == run)
                        break;
                    close += closeRun;
                }
                // Without a closing run the backticks are plain characters, and scanning continues
                // right after them.
                if (close < 0) {
                    k += run;
                } else {
                    mark(k, k + run);
                    mark(close, close + run);
                    k = close + run;
                }
                break;
            }
            case u'<': {
                if (k + 4 <= end && QStringView(m_data + k, 4) == u"<!--") {
                    // The search covers the whole text, not just this line, because comments may
                    // span lines. An unclosed comment reaches to the end of the text.
                    const qsizetype close = m_text.indexOf(QStringLiteral("-->"), k + 4);
                    const qsizetype commentEnd = close < 0 ? m_size : close + 3;
                    mark(k, commentEnd);
                    if (commentEnd > end) {
                        m_resumeAt = commentEnd;
                        return;
                    }
                    k = commentEnd;
                    break;
                }
                const qsizetype tagEnd = angleEnd(k, end);
                if (tagEnd > 0) {
                    mark(k, tagEnd);
                    k = tagEnd;
                } else {
                    ++k;
                }
                break;
            }
            case u'!':
                if (k + 1 < end && m_data[k + 1] == u'[') {
                    const qsizetype close = closingBracket(k + 1, end);
                    const qsizetype tail = close < 0 ? -1 : linkTailEnd(close, end);
                    // An image is marked whole, its description included, unlike a link, whose
                    // text stays readable.
                    if (tail > 0) {
                        mark(k, tail);
                        k = tail;
                        break;
                    }
                }
                ++k;
                break;
            case u'[': {
                const qsizetype close = closingBracket(k, end);
                const qsizetype tail = close < 0 ? -1 : linkTailEnd(close, end);
                // An inner link must end before the outer one's closing bracket, so that the stack
                // unwinds from the inside out. A bracket without a tail is ordinary text.
                if (tail > 0 && (links.empty() || tail <= links.back().first)) {
                    mark(k, k + 1);
                    links.emplace_back(close, tail);
                }
                ++k;
                break;
            }
            case u'*':
            case u'_':
            case u'~': {
                qsizetype run = k + 1;
                while (run < end && m_data[run] == QChar(c))
                    ++run;
                mark(k, run);
                k = run;
                break;
            }
            case u'|':
                // Pipes separate cells only while a table is open. An escaped pipe does not get
                // here, since the backslash case steps over it.
                if (m_table)
                    mark(k, k + 1);
                ++k;
                break;
            default: ++k; break;
            }
        }
    }

    const QString &m_text;
    const QChar *m_data;
    const qsizetype m_size;
    std::vector<TextSpan> m_spans;
    // Inside a fence: its character and length.
    char16_t m_fence = 0;
    qsizetype m_fenceLength = 0;
    // Set from the header row until a line with no content, and kept between calls of scanLine.
    bool m_table = false;
    // The end of a comment that ran past its line: scanning goes on there.
    qsizetype m_resumeAt = 0;
};

} // namespace

std::vector<TextSpan> ManuscriptMarkup::spans(const QString &storedText)
{
    return MarkupScanner(storedText).run();
}

// The search finds the first span ending after `at`, and the second test rejects it if it starts
// later. With [0,2) and [7,9), 8 is found while 2 gives null, since ends are exclusive. The
// pointer refers into the caller's vector and is valid only as long as that is unchanged.
const TextSpan *ManuscriptMarkup::spanAt(const std::vector<TextSpan> &spans, qsizetype at)
{
    auto it = std::upper_bound(spans.begin(), spans.end(), at,
                               [](qsizetype value, const TextSpan &span) { return value < span.end; });
    return it != spans.end() && it->start <= at ? &*it : nullptr;
}

// Checks the form alone and returns the length from "&" to ";", or 0. Names are not looked up, so
// any letter followed by up to 31 letters or digits counts. "&#x1F600;" gives 9.
qsizetype ManuscriptMarkup::characterReferenceLength(QStringView text, qsizetype at)
{
    if (at >= text.size() || text[at] != u'&')
        return 0;
    qsizetype k = at + 1;
    qsizetype longest = 0;
    bool hex = false;
    if (k < text.size() && text[k] == u'#') {
        ++k;
        hex = k < text.size() && (text[k] == u'x' || text[k] == u'X');
        if (hex)
            ++k;
        longest = hex ? 6 : 7;
    } else {
        // A name begins with a letter.
        if (k >= text.size() || !isAsciiLetter(text[k].unicode()))
            return 0;
        longest = 32;
    }
    const qsizetype digits = k;
    while (k < text.size() && k - digits < longest) {
        const char16_t c = text[k].unicode();
        // The limit 32 also serves as the sign for a named reference, so the numeric limits must
        // stay different from it.
        const bool fits = longest == 32 ? (isAsciiLetter(c) || isAsciiDigit(c))
                          : hex         ? (isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))
                                        : isAsciiDigit(c);
        if (!fits)
            break;
        ++k;
    }
    // Rejects a reference without digits, such as "&#;", and one over the limit, where the loop
    // stops before the ";" is reached.
    if (k == digits || k >= text.size() || text[k] != u';')
        return 0;
    return k + 1 - at;
}

// Expects the offsets of a whole reference within `text`: "&#65;" and "&#x41;" both give 65. Named
// references, failed conversions and values above 0x10FFFF give 0, and so does "&#0;", so 0 cannot
// be told apart from failure.
char32_t ManuscriptMarkup::numericReferenceValue(QStringView text, qsizetype start, qsizetype end)
{
    if (end - start < 4 || text[start] != u'&' || text[start + 1] != u'#' || text[end - 1] != u';')
        return 0;
    const bool hex = text[start + 2] == u'x' || text[start + 2] == u'X';
    bool ok = false;
    const uint value = text.mid(start + (hex ? 3 : 2), end - 1 - start - (hex ? 3 : 2)).toUInt(&ok, hex ? 16 : 10);
    return ok && value <= 0x10FFFF ? char32_t(value) : 0;
}

// Touching is not overlapping: the span [2,4) does not meet the range 4 to 6. An empty range
// counts only strictly inside a span, so 3 to 3 overlaps [2,4) but 2 to 2 does not.
bool ManuscriptMarkup::overlaps(const std::vector<TextSpan> &spans, qsizetype start, qsizetype end)
{
    auto it = std::upper_bound(spans.begin(), spans.end(), start,
                               [](qsizetype value, const TextSpan &span) { return value < span.end; });
    return it != spans.end() && it->start < end;
}

} // namespace zembra
