#pragma once

#include "data/text/manuscript_formatting.h"
#include "data/text/word_count.h"

#include <QString>

namespace zembra {

// Words, characters and reading minutes of a stored text, by the one rule
// every count of the editor uses: taken from the content text (markup and
// markers removed, images and dividers dropped), trimmed; words are the
// pieces between runs of ECMAScript white space, characters are grapheme
// clusters (an emoji of several code points counts once), and reading time
// is words / 220 rounded up, at least 1 for any word.
struct EditorTextMetrics
{
    qint64 words = 0;
    qint64 characters = 0;
    qint64 readingMinutes = 0;

    static EditorTextMetrics calculate(const QString &storedText);
    // The same counts for a text that is already content text.
    static EditorTextMetrics ofContentText(const QString &contentText);
    // The counts from a measure of the stored text (the text itself is read
    // again only when the measure could not count its graphemes).
    static EditorTextMetrics fromMeasure(const ContentTextMeasure &measure, const QString &storedText);

    bool operator==(const EditorTextMetrics &) const = default;
};

} // namespace zembra
