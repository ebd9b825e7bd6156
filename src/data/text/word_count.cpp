#include "data/text/word_count.h"

#include "data/util/ecma_whitespace.h"

#include <QDateTime>

namespace zembra {

qint64 wordCount(const QString &contentText)
{
    // Splitting the trimmed text at runs of white space: the number of pieces
    // is the number of runs of other characters.
    qint64 words = 0;
    bool inWord = false;
    for (const QChar c : contentText) {
        if (ecma::isWhiteSpace(c)) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++words;
        }
    }
    return words;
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
