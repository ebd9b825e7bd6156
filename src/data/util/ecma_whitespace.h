#pragma once

#include <QChar>
#include <QRegularExpression>
#include <QString>
#include <QStringView>

namespace zembra {

// White space as ECMAScript defines it (the `\s` class and String.trim):
// tab, LF, VT, FF, CR, space, U+00A0, U+1680, U+2000–U+200A, U+2028, U+2029,
// U+202F, U+205F, U+3000 and U+FEFF. Qt's own notion differs (it adds U+0085
// and leaves out U+FEFF), so every text rule goes through these helpers.
namespace ecma {

constexpr bool isWhiteSpace(char16_t c) noexcept
{
    switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F:
    case 0x205F: case 0x3000: case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

inline bool isWhiteSpace(QChar c) noexcept { return isWhiteSpace(char16_t(c.unicode())); }

// The same as String.prototype.trim / trimLeft / trimRight.
QString trim(QStringView text);
QString trimLeft(QStringView text);
QString trimRight(QStringView text);

// True when the text is empty or holds only white space.
bool isBlank(QStringView text) noexcept;

// A QRegularExpression character class body for white space, to be placed
// inside brackets: "[" + ecma::whiteSpaceClass() + "]" matches one ECMAScript
// white-space character; "[^" ... "]" its complement.
const QString &whiteSpaceClass();

// Builds a regular expression in which "\\s" and "\\S" mean ECMAScript white
// space and its complement (also inside a bracket class, for "\\s").
QRegularExpression regex(QStringView pattern,
                         QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption);

} // namespace ecma
} // namespace zembra
