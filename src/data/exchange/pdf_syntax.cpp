/*
 * Turns numbers, strings and byte blocks into forms that PDF syntax accepts. The append functions
 * extend the caller's buffer, while the others return a new array.
 */
#include "data/exchange/pdf_syntax.h"

#include "data/util/errors.h"

#include <charconv>
#include <cmath>

#include <zlib.h>

namespace zembra::pdfsyntax {

void appendInteger(QByteArray &out, long long value)
{
    // The longest value, the lowest 64-bit integer, takes 20 characters, so the conversion cannot
    // run out of room.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr - buffer);
}

void appendNumber(QByteArray &out, double value)
{
    // Rounding comes before the sign test, so -0.0004 gives "0", not "-0". The sign is written
    // apart because -0.5 has a whole part of 0; 12.05 becomes 12050, then "12" and ".050", trimmed
    // to ".05".
    long long thousandths = std::llround(value * 1000);
    if (thousandths < 0) {
        out += '-';
        thousandths = -thousandths;
    }
    appendInteger(out, thousandths / 1000);
    long long fraction = thousandths % 1000;
    if (fraction == 0)
        return;
    char digits[4] = {'.', char('0' + fraction / 100), char('0' + fraction / 10 % 10), char('0' + fraction % 10)};
    int length = 4;
    while (digits[length - 1] == '0')
        --length;
    out.append(digits, length);
}

void appendHex4(QByteArray &out, quint32 value)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    const char digits[4] = {hex[(value >> 12) & 15], hex[(value >> 8) & 15], hex[(value >> 4) & 15], hex[value & 15]};
    out.append(digits, 4);
}

QByteArray literalString(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size() + 2);
    out += '(';
    for (const char c : bytes) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        // A PDF reader takes a bare carriage return in a literal as a line feed, which would
        // corrupt UTF-16 bytes.
        if (c == '\r') {
            out += "\\r";
            continue;
        }
        out += c;
    }
    out += ')';
    return out;
}

QByteArray textString(const QString &text)
{
    QByteArray utf16("\xFE\xFF", 2);
    utf16.reserve(2 + text.size() * 2);
    for (const QChar c : text) {
        utf16 += char(c.unicode() >> 8);
        utf16 += char(c.unicode() & 0xFF);
    }
    return literalString(utf16);
}

QByteArray deflate(const QByteArray &bytes, int level)
{
    // size goes in as the worst-case capacity and comes back as the packed length, which the
    // truncation relies on.
    uLongf size = compressBound(uLong(bytes.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(bytes.constData()),
                  uLong(bytes.size()), level)
        != Z_OK)
        throw StateError(QStringLiteral("The PDF could not be written."));
    out.truncate(qsizetype(size));
    return out;
}

} // namespace zembra::pdfsyntax
