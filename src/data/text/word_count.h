#pragma once

#include <QDate>
#include <QString>

namespace zembra {

// Words of a content text: pieces between runs of white space.
qint64 wordCount(const QString &contentText);

// A character that always forms a grapheme cluster of its own and never joins
// the one before (Latin, Greek and Cyrillic letters, general punctuation and
// currency signs, without combining marks or joiners). A text made only of
// them has one cluster per code unit, except that CR LF is one.
constexpr bool isStandaloneGrapheme(char16_t c) noexcept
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

// Grapheme clusters of a text (an emoji of several code points counts once).
qint64 countGraphemes(const QString &text);

// The local calendar day of a time as "2026-03-07".
QString dayKey(qint64 millisecondsSinceEpoch);
// The same key for a local calendar date.
QString dayKeyOfDate(QDate date);

} // namespace zembra
