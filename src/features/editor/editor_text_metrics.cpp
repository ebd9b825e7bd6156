#include "features/editor/editor_text_metrics.h"

#include "data/text/manuscript_formatting.h"
#include "data/text/word_count.h"
#include "data/util/ecma_whitespace.h"

#include <QTextBoundaryFinder>

namespace zembra {

namespace {

constexpr qint64 kWordsPerMinute = 220;

// Characters that always form a grapheme cluster of their own and never join
// the one before: ASCII, Latin, Greek and Cyrillic letters, general
// punctuation and currency signs, without any combining mark, joiner,
// prepended mark, Hangul jamo or regional indicator. A text made only of them
// has one cluster per code unit, except that CR LF is one.
bool isStandalone(char16_t c)
{
    if (c < 0x0300)
        return true; // ASCII, Latin-1, Latin Extended-A/B, IPA, spacing modifiers
    if (c >= 0x0370 && c <= 0x03FF)
        return true; // Greek
    if ((c >= 0x0400 && c <= 0x0482) || (c >= 0x048A && c <= 0x052F))
        return true; // Cyrillic without its combining marks
    if (c >= 0x1E00 && c <= 0x1EFF)
        return true; // Latin Extended Additional
    if ((c >= 0x2000 && c <= 0x200B) || (c >= 0x200E && c <= 0x206F))
        return true; // general punctuation without the two joiners
    return c >= 0x20A0 && c <= 0x20BF; // currency signs
}

bool isAllStandalone(const QString &text)
{
    for (const QChar c : text) {
        if (!isStandalone(c.unicode()))
            return false;
    }
    return true;
}

} // namespace

qint64 countGraphemes(const QString &text)
{
    if (text.isEmpty())
        return 0;
    if (isAllStandalone(text))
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
