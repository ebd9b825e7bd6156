/*
 * Checks and unescapes long JSON strings in the file's own buffer and lets a reader pass over
 * them. Spans are noted with add(), decoded by decodeIn(), and then jumped over by the iterators
 * that begin() and end() hand out; decoded() and text() give the result afterwards. The iterators
 * move a position kept in the shared LongStrings object, so only one pass can run at a time, and
 * begin() starts it afresh. Positions in the list count from decodeIn() on, since that call drops
 * refused strings and so renumbers the rest.
 */
#include "features/idea_map/idea_map_json_text.h"

#include <charconv>
#include <cstring>

namespace zembra::idea_map_json {

namespace {

bool between(unsigned char c, unsigned char low, unsigned char high)
{
    return c >= low && c <= high;
}

// The length of the well-formed UTF-8 sequence of more than one byte at `at`
// (the ranges the JSON reader accepts: no overlong forms, no surrogates,
// nothing past U+10FFFF), or 0.
std::ptrdiff_t sequenceLength(const unsigned char *at, const unsigned char *end)
{
    const unsigned char lead = at[0];
    const std::ptrdiff_t room = end - at;
    const auto tail = [&](std::ptrdiff_t from, std::ptrdiff_t to) {
        for (std::ptrdiff_t i = from; i < to; ++i) {
            if (!between(at[i], 0x80, 0xBF))
                return false;
        }
        return true;
    };
    if (between(lead, 0xC2, 0xDF))
        return room >= 2 && tail(1, 2) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (room < 3)
            return 0;
        // The second byte carries the limits. After 0xE0 it starts at 0xA0, as 0xE0 0x9F 0xBF
        // would spell U+07FF, which fits in two bytes; after 0xED it stops at 0x9F, as 0xED 0xA0
        // 0x80 would be the surrogate U+D800.
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return between(at[1], low, high) && tail(2, 3) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (room < 4)
            return 0;
        // The same for four bytes: below 0x90 after 0xF0 the point would fit in three bytes, and
        // above 0x8F after 0xF4 it would pass U+10FFFF.
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return between(at[1], low, high) && tail(2, 4) ? 4 : 0;
    }
    return 0;
}

int hexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The code unit of the "\uXXXX" at `at` (its backslash), or -1.
int escapedUnit(const unsigned char *at, const unsigned char *end)
{
    if (end - at < 6 || at[0] != '\\' || at[1] != 'u')
        return -1;
    int unit = 0;
    for (int i = 2; i < 6; ++i) {
        const int digit = hexValue(at[i]);
        if (digit < 0)
            return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

// One escape at `at` (its backslash): its length in the text and the code
// point it stands for, or a length of 0 when the reader refuses it.
struct Escape
{
    std::ptrdiff_t length = 0;
    char32_t codePoint = 0;
};

Escape readEscape(const unsigned char *at, const unsigned char *end)
{
    if (end - at < 2)
        return {};
    switch (at[1]) {
    case '"':
        return {2, U'"'};
    case '\\':
        return {2, U'\\'};
    case '/':
        return {2, U'/'};
    case 'b':
        return {2, U'\b'};
    case 'f':
        return {2, U'\f'};
    case 'n':
        return {2, U'\n'};
    case 'r':
        return {2, U'\r'};
    case 't':
        return {2, U'\t'};
    case 'u':
        break;
    default:
        return {};
    }
    const int unit = escapedUnit(at, end);
    // A low surrogate may only follow a high one, so it is refused when it comes first.
    if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF))
        return {};
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        // A high surrogate needs its low one in the very next escape.
        const int low = escapedUnit(at + 6, end);
        // A missing or broken second escape gives -1, which the lower bound refuses too.
        if (low < 0xDC00 || low > 0xDFFF)
            return {};
        return {12, char32_t(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00))};
    }
    return {6, char32_t(unit)};
}

// Writes one to four bytes and answers the place after them. U+00E9 becomes 0xC3 0xA9: the top
// bits 3 go into the lead byte, the low six bits 0x29 into the next.
char *writeUtf8(char32_t point, char *out)
{
    if (point < 0x80) {
        *out++ = char(point);
    } else if (point < 0x800) {
        *out++ = char(0xC0 | (point >> 6));
        *out++ = char(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        *out++ = char(0xE0 | (point >> 12));
        *out++ = char(0x80 | ((point >> 6) & 0x3F));
        *out++ = char(0x80 | (point & 0x3F));
    } else {
        *out++ = char(0xF0 | (point >> 18));
        *out++ = char(0x80 | ((point >> 12) & 0x3F));
        *out++ = char(0x80 | ((point >> 6) & 0x3F));
        *out++ = char(0x80 | (point & 0x3F));
    }
    return out;
}

} // namespace

char *decodeString(const char *begin, const char *end, char *out)
{
    const auto *const first = reinterpret_cast<const unsigned char *>(begin);
    const auto *const last = reinterpret_cast<const unsigned char *>(end);
    // First the check, so that a refused string is left untouched.
    bool escaped = false;
    for (const unsigned char *at = first; at < last;) {
        const unsigned char c = *at;
        if (c < 0x80) {
            if (c < 0x20 || c == '"')
                return nullptr;
            if (c == '\\') {
                const Escape escape = readEscape(at, last);
                if (escape.length == 0)
                    return nullptr;
                escaped = true;
                at += escape.length;
            } else {
                ++at;
            }
            continue;
        }
        const std::ptrdiff_t length = sequenceLength(at, last);
        if (length == 0)
            return nullptr;
        at += length;
    }
    // Without escapes the decoded text equals the source, so in place there is nothing to move.
    if (!escaped && out == begin)
        return out + (end - begin);
    // Then the text, run by run between escapes.
    const char *at = begin;
    while (at < end) {
        // A byte search is enough, because no byte of a multi-byte UTF-8 sequence can equal a
        // backslash.
        const auto *slash = static_cast<const char *>(std::memchr(at, '\\', std::size_t(end - at)));
        const char *runEnd = slash != nullptr ? slash : end;
        // In place the two ranges may overlap, hence memmove. The output never overtakes the
        // input, as an escape of 2, 6 or 12 bytes yields at most 1, 3 or 4, so the escape at slash
        // is still intact when it is read next.
        std::memmove(out, at, std::size_t(runEnd - at));
        out += runEnd - at;
        if (slash == nullptr)
            break;
        const Escape escape =
            readEscape(reinterpret_cast<const unsigned char *>(slash), last);
        out = writeUtf8(escape.codePoint, out);
        at = slash + escape.length;
    }
    return out;
}

// The length stays 0 until decodeIn() sets it. File order is needed because skip() and fileByte()
// walk the spans from front to back.
void LongStrings::add(qsizetype open, qsizetype close)
{
    m_spans.push_back({open, close, 0});
}

void LongStrings::decodeIn(QByteArray &bytes)
{
    if (m_spans.empty())
        return;
    char *base = bytes.data();
    std::vector<Span> decoded;
    decoded.reserve(m_spans.size());
    for (Span span : m_spans) {
        char *text = base + span.open + 1;
        if (const char *textEnd = decodeString(text, base + span.close, text)) {
            // The bytes between the decoded end and the closing quote keep old content; this
            // length keeps them out of decoded(), and the iterator jumps over them.
            span.length = textEnd - text;
            decoded.push_back(span);
        }
    }
    m_spans = std::move(decoded);
}

LongStrings::Iterator LongStrings::begin(const QByteArray &bytes)
{
    m_base = bytes.constData();
    m_size = bytes.size();
    m_next = 0;
    m_skipped = -1;
    // With no spans this is null, which no iterator inside the bytes equals, so each step moves
    // one byte.
    m_nextOpen = m_spans.empty() ? nullptr : m_base + m_spans.front().open;
    return Iterator(m_base, this);
}

LongStrings::Iterator LongStrings::end(const QByteArray &bytes)
{
    return Iterator(bytes.constData() + bytes.size(), this);
}

// Called by the iterator when it leaves an opening quote. Landing on the closing quote makes the
// reader see two quotes in a row, an empty string, while m_skipped records which one it was until
// takeSkipped() collects it.
const char *LongStrings::skip()
{
    const Span &span = m_spans[m_next];
    m_skipped = std::ptrdiff_t(m_next);
    ++m_next;
    m_nextOpen = m_next < m_spans.size() ? m_base + m_spans[m_next].open : nullptr;
    return m_base + span.close;
}

std::string LongStrings::marker(std::size_t index)
{
    return kMarkerByte + std::to_string(index);
}

// The index is not checked, and the view points into the bytes given to begin().
std::string_view LongStrings::decoded(std::size_t index) const
{
    const Span &span = m_spans[index];
    return {m_base + span.open + 1, std::size_t(span.length)};
}

std::string_view LongStrings::text(const std::string &value) const
{
    if (value.empty() || value.front() != kMarkerByte)
        return value;
    std::size_t index = 0;
    std::from_chars(value.data() + 1, value.data() + value.size(), index);
    return decoded(index);
}

bool LongStrings::holds(std::string_view text) const
{
    return m_base != nullptr && text.data() >= m_base && text.data() < m_base + m_size;
}

std::size_t LongStrings::fileByte(std::size_t readerByte) const
{
    // Each string jumped over before the reader's byte moves it on by the
    // length of that string's text.
    std::size_t skipped = 0;
    for (std::size_t i = 0; i < m_next; ++i) {
        const Span &span = m_spans[i];
        // Where the opening quote falls in the reader's count, which starts at 1. With quotes at
        // offsets 10 and 2000, the opening one is byte 11 and stays 11; the closing one is byte 12
        // and becomes 12 + 1989 = 2001.
        const std::size_t jumpAt = std::size_t(span.open) + 1 - skipped;
        if (readerByte <= jumpAt)
            break;
        skipped += std::size_t(span.close - span.open - 1);
    }
    return readerByte + skipped;
}

} // namespace zembra::idea_map_json
