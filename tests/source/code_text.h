// Reading C++ source text for the tests that check rules over it.
#pragma once

#include <QChar>
#include <QString>

namespace zembra::test {

inline bool isIdentifierChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// The text of the braces opening at `open`, found by matching braces; the
// rest of the text when they never close.
inline QString bracesFrom(const QString &text, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        if (text[i] == u'{')
            ++depth;
        else if (text[i] == u'}' && --depth == 0)
            return text.mid(open, i - open + 1);
    }
    return text.mid(open);
}

// The text with comments and string and character literals blanked out;
// line breaks stay, so positions keep their line numbers.
inline QString codeOnly(const QString &text)
{
    QString out = text;
    const qsizetype n = text.size();
    const auto blank = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to && k < n; ++k) {
            if (out[k] != u'\n')
                out[k] = u' ';
        }
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        if (c == u'/' && next == u'/') {
            const qsizetype end = text.indexOf(u'\n', i);
            const qsizetype stop = end < 0 ? n : end;
            blank(i, stop);
            i = stop;
        } else if (c == u'/' && next == u'*') {
            const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            blank(i, stop);
            i = stop;
        } else if (c == u'"' && i > 0 && text[i - 1] == u'R'
                   && (i < 2 || !isIdentifierChar(text[i - 2]) || text[i - 2] == u'u' || text[i - 2] == u'U'
                       || text[i - 2] == u'L' || text[i - 2] == u'8')) {
            const qsizetype open = text.indexOf(u'(', i);
            const QString close = u')' + text.mid(i + 1, open - i - 1) + u'"';
            const qsizetype end = open < 0 ? -1 : text.indexOf(close, open);
            const qsizetype stop = end < 0 ? n : end + close.size();
            blank(i, stop);
            i = stop;
        } else if (c == u'"' || c == u'\'') {
            if (c == u'\'') {
                // A digit separator (1'000) is no character literal.
                qsizetype start = i;
                while (start > 0 && (isIdentifierChar(text[start - 1]) || text[start - 1] == u'\''))
                    --start;
                if (start < i && text[start].isDigit()) {
                    ++i;
                    continue;
                }
            }
            qsizetype k = i + 1;
            while (k < n && text[k] != c && text[k] != u'\n')
                k += text[k] == u'\\' ? 2 : 1;
            blank(i, k + 1);
            i = k + 1;
        } else {
            ++i;
        }
    }
    return out;
}

inline bool isOpen(QChar c) { return c == u'(' || c == u'[' || c == u'{'; }
inline bool isClose(QChar c) { return c == u')' || c == u']' || c == u'}'; }

} // namespace zembra::test
