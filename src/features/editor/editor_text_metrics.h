#pragma once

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

    bool operator==(const EditorTextMetrics &) const = default;
};

// Grapheme clusters of a text.
qint64 countGraphemes(const QString &text);

} // namespace zembra
