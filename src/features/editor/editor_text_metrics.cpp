/*
 * Counts words, characters and reading minutes along two paths that share one rule for reading
 * time. calculate() measures the stored text and passes the measure to fromMeasure(), which uses
 * its counts directly or, when it has no grapheme count, builds the content text and counts that
 * in ofContentText().
 */
#include "features/editor/editor_text_metrics.h"

#include "data/text/manuscript_formatting.h"
#include "data/text/word_count.h"
#include "data/util/ecma_whitespace.h"

#include <algorithm>

namespace zembra {

namespace {

constexpr qint64 kWordsPerMinute = 220;

qint64 minutesToRead(qint64 words)
{
    // Rounds up in whole numbers: 220 words give 439 / 220 = 1, and 221 give 440 / 220 = 2. Zero
    // is handled apart because the minimum of 1 would otherwise apply to an empty text.
    return words == 0 ? 0 : std::max<qint64>(1, (words + kWordsPerMinute - 1) / kWordsPerMinute);
}

} // namespace

EditorTextMetrics EditorTextMetrics::ofContentText(const QString &contentText)
{
    const QString text = ecma::trim(contentText);
    EditorTextMetrics metrics;
    if (text.isEmpty())
        return metrics;
    metrics.words = wordCount(text);
    metrics.characters = countGraphemes(text);
    metrics.readingMinutes = minutesToRead(metrics.words);
    return metrics;
}

EditorTextMetrics EditorTextMetrics::calculate(const QString &storedText)
{
    return fromMeasure(ManuscriptFormatting::measureContent(storedText), storedText);
}

// The measure must come from this same stored text, as either of the two may supply the counts.
EditorTextMetrics EditorTextMetrics::fromMeasure(const ContentTextMeasure &measure, const QString &storedText)
{
    // Most texts are counted without building their content text; the others
    // (an emoji, a combining mark, a carriage return) go the long way.
    if (!measure.graphemes)
        return ofContentText(ManuscriptFormatting::toContentText(storedText));
    EditorTextMetrics metrics;
    metrics.words = measure.counts.words;
    metrics.characters = *measure.graphemes;
    metrics.readingMinutes = minutesToRead(metrics.words);
    return metrics;
}

} // namespace zembra
