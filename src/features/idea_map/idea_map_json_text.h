#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace zembra::idea_map_json {

// The JSON reader decodes a string one character at a time and keeps two
// growing copies of it, which costs seconds for a card text of tens of
// megabytes. Long strings are therefore decoded here instead: found with a
// search for a byte, checked and unescaped in place in the file's own bytes,
// and skipped by the reader, which sees an empty string and gets the decoded
// text from here. A string this code does not take exactly as the reader
// would (an ill-formed one included) is left to the reader, so its errors
// stay the reader's own.
class LongStrings
{
public:
    // Strings of at least this many bytes in the file are decoded here.
    static constexpr qsizetype kMinBytes = 1024;

    // Notes a string of the file: the offsets of its opening and closing
    // quotes, in file order.
    void add(qsizetype open, qsizetype close);

    // Checks and unescapes every noted string in place in the bytes (bytes
    // shared with another array are copied first); a string the reader would
    // refuse is dropped from the list and left as it is.
    void decodeIn(QByteArray &bytes);

    bool empty() const { return m_spans.empty(); }

    // The string the reader has just skipped (its place in the list), once,
    // or -1 when the string it read was its own.
    std::ptrdiff_t takeSkipped()
    {
        const std::ptrdiff_t skipped = m_skipped;
        m_skipped = -1;
        return skipped;
    }
    // What the parsed value holds in place of a long string: a value no file
    // can hold (a JSON string is well-formed UTF-8; this is not).
    static std::string marker(std::size_t index);
    // The decoded text of a marker, or the string itself for any other value.
    std::string_view text(const std::string &value) const;
    std::string_view decoded(std::size_t index) const;
    // Whether the text lies in the file's bytes (a decoded long string).
    bool holds(std::string_view text) const;

    // The offset in the file of what the reader counts as its nth byte.
    std::size_t fileByte(std::size_t readerByte) const;

    // The file's bytes as the reader reads them: each long string's text is
    // jumped over, from its opening quote to its closing one.
    class Iterator
    {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = char;
        using difference_type = std::ptrdiff_t;
        using pointer = const char *;
        using reference = const char &;

        Iterator() = default;
        Iterator(const char *at, LongStrings *strings) : m_at(at), m_strings(strings) {}
        const char &operator*() const { return *m_at; }
        Iterator &operator++()
        {
            if (m_at == m_strings->m_nextOpen)
                m_at = m_strings->skip();
            else
                ++m_at;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator &other) const { return m_at == other.m_at; }
        bool operator!=(const Iterator &other) const { return m_at != other.m_at; }

    private:
        const char *m_at = nullptr;
        LongStrings *m_strings = nullptr;
    };

    // The range the reader reads; the bytes must outlive it and stay as
    // decodeIn left them.
    Iterator begin(const QByteArray &bytes);
    Iterator end(const QByteArray &bytes);

private:
    static constexpr char kMarkerByte = '\xFF';

    struct Span
    {
        qsizetype open = 0;
        qsizetype close = 0;
        // The decoded text's length: it starts right after the opening quote.
        qsizetype length = 0;
    };

    // Jumps from the next span's opening quote to its closing quote.
    const char *skip();

    std::vector<Span> m_spans;
    const char *m_base = nullptr;
    const char *m_nextOpen = nullptr;
    std::size_t m_next = 0;
    qsizetype m_size = 0;
    std::ptrdiff_t m_skipped = -1;
};

// Decodes the text of a JSON string (between its quotes) as the JSON reader
// does, writing it from `out` on; `out` may be `begin` itself (the text only
// shrinks). Answers the end of the decoded text, or nullptr when the reader
// would refuse the string: a control character, a quote, an ill-formed
// escape or UTF-8 sequence, or a lone surrogate. Writes only once the whole
// text has been checked.
char *decodeString(const char *begin, const char *end, char *out);

} // namespace zembra::idea_map_json
