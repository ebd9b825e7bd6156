/*
 * Applies one definition of white space to trimming, blank checks and regular expressions. The
 * trimming functions and isBlank share two scans, one from each end, that return positions in the
 * text. The regex builder rewrites the white-space escapes of a pattern into explicit character
 * classes before Qt compiles it.
 */
#include "data/util/ecma_whitespace.h"

namespace zembra::ecma {

namespace {
qsizetype firstNonSpace(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && isWhiteSpace(text[i]))
        ++i;
    return i;
}

qsizetype endWithoutSpace(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && isWhiteSpace(text[end - 1]))
        --end;
    return end;
}
} // namespace

QString trim(QStringView text)
{
    const qsizetype start = firstNonSpace(text);
    // For blank text the scan from the end would give 0, and the length below would turn negative.
    if (start == text.size())
        return QString();
    return text.mid(start, endWithoutSpace(text) - start).toString();
}

QString trimLeft(QStringView text)
{
    return text.mid(firstNonSpace(text)).toString();
}

QString trimRight(QStringView text)
{
    return text.left(endWithoutSpace(text)).toString();
}

bool isBlank(QStringView text) noexcept
{
    return firstNonSpace(text) == text.size();
}

const QString &whiteSpaceClass()
{
    static const QString body = QStringLiteral(
        "\\x{0009}-\\x{000D}\\x{0020}\\x{00A0}\\x{1680}\\x{2000}-\\x{200A}"
        "\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}");
    return body;
}

QRegularExpression regex(QStringView pattern, QRegularExpression::PatternOptions options)
{
    QString translated;
    translated.reserve(pattern.size() + 64);
    bool inClass = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'\\' && i + 1 < pattern.size()) {
            const QChar next = pattern[i + 1];
            if (next == u's') {
                // Inside brackets only the bare class body fits; outside, it needs brackets of its
                // own.
                translated += inClass ? whiteSpaceClass() : u'[' + whiteSpaceClass() + u']';
            } else if (next == u'S' && !inClass) {
                translated += QStringLiteral("[^") + whiteSpaceClass() + u']';
            } else {
                // Other escapes are copied as a pair, so an escaped bracket does not switch
                // inClass and the second backslash of a pair does not start a new escape.
                translated += c;
                translated += next;
            }
            ++i;
            continue;
        }
        if (c == u'[' && !inClass)
            inClass = true;
        else if (c == u']' && inClass)
            inClass = false;
        translated += c;
    }
    QRegularExpression expression(translated, options);
    expression.optimize();
    return expression;
}

} // namespace zembra::ecma
