#pragma once

#include <QByteArray>
#include <QString>

namespace zembra::pdfsyntax {

// A number as PDF writes it: at most three decimals, no exponent, no
// trailing zeros ("12", "-0.5", "841.89").
void appendNumber(QByteArray &out, double value);
void appendInteger(QByteArray &out, long long value);
// Four hexadecimal digits, upper case.
void appendHex4(QByteArray &out, quint32 value);

// A literal string "(...)" with its parentheses and backslashes escaped.
QByteArray literalString(const QByteArray &bytes);
// A text string: UTF-16 big-endian with its byte order mark, as a literal.
QByteArray textString(const QString &text);

// The bytes compressed for /FlateDecode, by zlib's default or, for the bulk
// of the pages, at its fastest level, which packs text nearly as well.
constexpr int defaultCompression = -1;
constexpr int fastCompression = 1;
QByteArray deflate(const QByteArray &bytes, int level = defaultCompression);

} // namespace zembra::pdfsyntax
