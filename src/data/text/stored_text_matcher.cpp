/*
 * Finds literal matches of a query in stored text while keeping clear of format markers and image
 * references, and builds the text with the matches replaced. The search looks for a first
 * candidate, then collects the protected spans, sorted and merged, and steps through candidates
 * and spans together from left to right. Replacing relies on start offsets that are ascending, do
 * not overlap and come from the same content and query.
 */
#include "data/text/stored_text_matcher.h"

#include "data/util/ecma_whitespace.h"

#include <algorithm>
#include <array>

namespace zembra {

namespace {

using Range = std::pair<qsizetype, qsizetype>;

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isHexDigit(QChar c)
{
    return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// White space that may stand inside a marker. The text format reads markers
// line by line, and only line feeds and carriage returns end a line there, so
// the other line separators count as white space inside a marker.
bool isMarkerSpace(QChar c)
{
    const char16_t u = c.unicode();
    return ecma::isWhiteSpace(u) && u != u'\n' && u != u'\r';
}

qsizetype skipMarkerSpace(const QString &text, qsizetype i)
{
    while (i < text.size() && isMarkerSpace(text.at(i)))
        ++i;
    return i;
}

bool startsWithAt(const QString &text, qsizetype i, QLatin1StringView word)
{
    // sliced needs i to be no larger than the text's size. The callers keep to this by passing
    // offsets just past characters already matched or skipped.
    return QStringView(text).sliced(i).startsWith(word, Qt::CaseInsensitive);
}

// The end of a valid marker that begins with "<!--" at start, or -1. Markers
// are read in any letter case and with any white space inside the comment.
qsizetype markerEnd(const QString &text, qsizetype start)
{
    qsizetype i = skipMarkerSpace(text, start + 4);
    qsizetype afterValue = -1;
    static const std::array<QLatin1StringView, 4> alignments{
        QLatin1StringView("left"), QLatin1StringView("center"), QLatin1StringView("right"),
        QLatin1StringView("justify")};
    const auto colourEnd = [&](qsizetype from) -> qsizetype {
        // Seven characters are "#" and six hex digits. The size test comes first so that no read
        // passes the end.
        if (from + 7 > text.size() || text.at(from) != u'#')
            return -1;
        for (qsizetype k = from + 1; k < from + 7; ++k) {
            if (!isHexDigit(text.at(k)))
                return -1;
        }
        return from + 7;
    };
    if (startsWithAt(text, i, QLatin1StringView("zembra-align:"))) {
        const qsizetype valueStart = i + 13;
        // No name is the beginning of another, so the first hit decides. A longer word such as
        // "leftover" gets past this loop but fails the test for "-->" below.
        for (const auto name : alignments) {
            if (startsWithAt(text, valueStart, name)) {
                afterValue = valueStart + name.size();
                break;
            }
        }
    } else if (startsWithAt(text, i, QLatin1StringView("zembra-color:"))) {
        // The offsets 13 and 18 are the lengths of the words just matched; the end markers have a
        // leading slash in place of the colon and so come to the same lengths.
        afterValue = colourEnd(i + 13);
    } else if (startsWithAt(text, i, QLatin1StringView("zembra-background:"))) {
        afterValue = colourEnd(i + 18);
    } else if (startsWithAt(text, i, QLatin1StringView("/zembra-color"))) {
        afterValue = i + 13;
    } else if (startsWithAt(text, i, QLatin1StringView("/zembra-background"))) {
        afterValue = i + 18;
    }
    if (afterValue < 0)
        return -1;
    i = skipMarkerSpace(text, afterValue);
    if (!startsWithAt(text, i, QLatin1StringView("-->")))
        return -1;
    return i + 3;
}

bool isEscaped(const QString &text, qsizetype i)
{
    // Backslashes pair up from the left, so only an odd number before the character escapes it:
    // after two of them a bracket is a real bracket.
    qsizetype backslashes = 0;
    while (i - backslashes - 1 >= 0 && text.at(i - backslashes - 1) == u'\\')
        ++backslashes;
    return backslashes % 2 == 1;
}

// The span of the image reference around "zembra-image:" + digits at
// [tokenStart, tokenEnd): the whole "![alt](zembra-image:<id> "caption")"
// when it has that shape, else the bare token.
Range imageReferenceRange(const QString &text, qsizetype tokenStart, qsizetype tokenEnd)
{
    constexpr qsizetype scanLimit = 4096; // alternative texts and captions are short
    qsizetype start = tokenStart;
    qsizetype end = tokenEnd;
    // In "![a](zembra-image:7)" the token is [5, 19). The scan back moves the start from 3 to 0,
    // the closing parenthesis moves the end to 20, and the span is [0, 20).
    if (tokenStart >= 2 && text.at(tokenStart - 1) == u'(' && text.at(tokenStart - 2) == u']') {
        // This start stays when the scan finds no "![", so the span then begins at "]".
        start = tokenStart - 2;
        // Stops at 1 because the body also reads the character before j.
        for (qsizetype j = tokenStart - 3; j >= 1 && tokenStart - j < scanLimit; --j) {
            const QChar c = text.at(j);
            if (c == u'\n' || (c == u']' && !isEscaped(text, j)))
                break;
            if (c == u'[' && text.at(j - 1) == u'!' && !isEscaped(text, j - 1) && !isEscaped(text, j)) {
                start = j - 1;
                break;
            }
        }
        if (end < text.size() && text.at(end) == u')') {
            end += 1;
        } else if (end + 1 < text.size() && text.at(end) == u' ' && text.at(end + 1) == u'"') {
            for (qsizetype k = end + 2; k + 1 < text.size() && k - end < scanLimit; ++k) {
                const QChar c = text.at(k);
                // Skips the escaped character too, so an escaped quote cannot end the caption.
                if (c == u'\\') {
                    ++k;
                    continue;
                }
                if (c == u'\n')
                    break;
                // A quote without ")" after it counts as part of the caption. If no closing pair
                // is found, the end stays behind the digits.
                if (c == u'"' && text.at(k + 1) == u')') {
                    end = k + 2;
                    break;
                }
            }
        }
    }
    return {start, end};
}

} // namespace

StoredTextMatcher::StoredTextMatcher(QString query, bool caseSensitive)
    : m_query(std::move(query))
    , m_case(caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive)
{
}

std::vector<Range> StoredTextMatcher::protectedRanges(const QString &content)
{
    std::vector<Range> ranges;
    static const QString commentOpen = QStringLiteral("<!--");
    for (qsizetype i = content.indexOf(commentOpen); i >= 0; i = content.indexOf(commentOpen, i + 1)) {
        const qsizetype end = markerEnd(content, i);
        if (end > 0)
            ranges.emplace_back(i, end);
    }
    static const QString imageTarget = QStringLiteral("zembra-image:");
    for (qsizetype i = content.indexOf(imageTarget); i >= 0; i = content.indexOf(imageTarget, i + 1)) {
        qsizetype end = i + imageTarget.size();
        while (end < content.size() && isDigit(content.at(end)))
            ++end;
        // Without at least one digit the word is ordinary text and stays open to matches.
        if (end > i + imageTarget.size())
            ranges.push_back(imageReferenceRange(content, i, end));
    }
    if (ranges.empty())
        return ranges;
    // Markers and images come from two separate passes, so their ranges must be sorted before one
    // sweep can merge them.
    std::sort(ranges.begin(), ranges.end());
    std::vector<Range> merged{ranges.front()};
    for (size_t k = 1; k < ranges.size(); ++k) {
        // Touching ranges merge as well: [0, 5) and [5, 9) become [0, 9).
        if (ranges[k].first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, ranges[k].second);
        else
            merged.push_back(ranges[k]);
    }
    return merged;
}

std::vector<qsizetype> StoredTextMatcher::matches(const QString &content) const
{
    std::vector<qsizetype> starts;
    // An empty query would be found again at the same offset each time, and the loop below would
    // not end.
    if (m_query.isEmpty())
        return starts;
    qsizetype found = content.indexOf(m_query, 0, m_case);
    if (found < 0)
        return starts;
    // Only texts that hold a candidate pay for the scan of their markers.
    const std::vector<Range> ranges = protectedRanges(content);
    const qsizetype length = m_query.size();
    size_t next = 0;
    while (found >= 0) {
        const qsizetype end = found + length;
        // Candidates only move forward, so a range that ends at or before one can be passed for
        // good.
        while (next < ranges.size() && ranges[next].second <= found)
            ++next;
        // With a range [4, 10) and a query of length 3, a candidate at 1 ends at 4 and is kept,
        // while one at 2 ends at 5 and is dropped, and the search resumes at 10.
        if (next < ranges.size() && ranges[next].first < end) {
            // Every candidate that starts before this range ends overlaps it.
            found = content.indexOf(m_query, std::max(found + 1, ranges[next].second), m_case);
            continue;
        }
        starts.push_back(found);
        // Resuming at the end keeps matches apart: "aa" in "aaaa" is found at 0 and 2, not at 1.
        found = content.indexOf(m_query, end, m_case);
    }
    return starts;
}

QString StoredTextMatcher::replaced(const QString &content, const std::vector<qsizetype> &starts,
                                    const QString &replacement) const
{
    QString result;
    // This is the exact final size: replacing "ab" by "x" in "abcab" gives 5 + 2 * (1 - 2) = 3,
    // for "xcx".
    result.reserve(content.size() + qsizetype(starts.size()) * (replacement.size() - length()));
    qsizetype copied = 0;
    for (const qsizetype start : starts) {
        result.append(QStringView(content).sliced(copied, start - copied));
        result.append(replacement);
        copied = start + length();
    }
    // Adds the text after the last match, or the whole content when there are no starts.
    result.append(QStringView(content).sliced(copied));
    return result;
}

} // namespace zembra
