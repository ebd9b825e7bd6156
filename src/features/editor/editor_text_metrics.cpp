#include "features/editor/editor_text_metrics.h"

#include "data/text/manuscript_formatting.h"
#include "data/text/word_count.h"
#include "data/util/ecma_whitespace.h"

#include <QTextBoundaryFinder>

namespace zembra {

namespace {

constexpr qint64 kWordsPerMinute = 220;

bool isPlainAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

} // namespace

qint64 countGraphemes(const QString &text)
{
    if (text.isEmpty())
        return 0;
    // Printable ASCII has one cluster per code unit except CR LF, which is one.
    if (isPlainAscii(text))
        return text.size() - text.count(QLatin1String("\r\n"));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qint64 clusters = 0;
    while (finder.toNextBoundary() > 0)
        ++clusters;
    return clusters;
}

EditorTextMetrics EditorTextMetrics::ofContentText(const QString &contentText)
{
    const QString text = ecma::trim(contentText);
    EditorTextMetrics metrics;
    if (text.isEmpty())
        return metrics;
    metrics.words = wordCount(text);
    metrics.characters = countGraphemes(text);
    metrics.readingMinutes =
        metrics.words == 0 ? 0 : std::max<qint64>(1, (metrics.words + kWordsPerMinute - 1) / kWordsPerMinute);
    return metrics;
}

EditorTextMetrics EditorTextMetrics::calculate(const QString &storedText)
{
    return ofContentText(ManuscriptFormatting::toContentText(storedText));
}

} // namespace zembra
