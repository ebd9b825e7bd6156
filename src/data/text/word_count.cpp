/*
 * Counts words and grapheme clusters in one pass over a text, and turns instants or dates into day
 * keys through one shared formatter.
 */
#include "data/text/word_count.h"

#include "data/util/ecma_whitespace.h"

#include <algorithm>

#include <QDateTime>
#include <QTextBoundaryFinder>

namespace zembra {

qint64 wordCount(const QString &contentText)
{
    // Splitting the trimmed text at runs of white space: the number of pieces
    // is the number of runs of other characters.
    qint64 words = 0;
    bool inWord = false;
    for (const QChar c : contentText) {
        // " a  b" gives 2: only the step from white space to another character counts, so leading,
        // trailing and repeated spaces add nothing.
        if (ecma::isWhiteSpace(c)) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++words;
        }
    }
    return words;
}

qint64 countGraphemes(const QString &text)
{
    if (text.isEmpty())
        return 0;
    // Skips the slower boundary search; "ab\r\n" is 4 code units less one CR LF pair, so 3.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return isStandaloneGrapheme(c.unicode()); }))
        return text.size() - text.count(QLatin1String("\r\n"));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qint64 clusters = 0;
    // The finder starts at 0 and returns -1 past the end, so each cluster is counted at its end.
    while (finder.toNextBoundary() > 0)
        ++clusters;
    return clusters;
}

QString dayKey(qint64 millisecondsSinceEpoch)
{
    return dayKeyOfDate(QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch).toLocalTime().date());
}

QString dayKeyOfDate(QDate date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

} // namespace zembra
