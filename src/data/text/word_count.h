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
bool isStandaloneGrapheme(char16_t c);

// Grapheme clusters of a text (an emoji of several code points counts once).
qint64 countGraphemes(const QString &text);

// The local calendar day of a time as "2026-03-07".
QString dayKey(qint64 millisecondsSinceEpoch);
// The same key for a local calendar date.
QString dayKeyOfDate(QDate date);

} // namespace zembra
