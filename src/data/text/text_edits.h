#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace zembra {

// One changed stretch between two texts: the characters [oldStart, oldEnd) of
// the old text became [newStart, newEnd) of the new one (either may be empty).
struct TextEdit
{
    qsizetype oldStart = 0;
    qsizetype oldEnd = 0;
    qsizetype newStart = 0;
    qsizetype newEnd = 0;
    bool operator==(const TextEdit &) const = default;
};

namespace text_edits {

// How much comparing two texts may cost before it gives up (steps of the
// comparison; a few per character of a changed stretch).
inline constexpr qint64 kDefaultBudget = 10'000'000;

// The changes that turn `before` into `after`, sorted and apart from one
// another. Lines are compared first, then the words of changed lines, then
// the characters of changed words, so that a long insertion costs about as
// much as one changed line. A changed stretch too costly to compare finer is
// reported whole. None when even the lines cost more than the budget: where
// the text went is then unknown.
std::optional<std::vector<TextEdit>> between(QStringView before, QStringView after,
                                             qint64 budget = kDefaultBudget);

// The edits of replacing the stretches that start at `starts` (sorted, apart
// from one another), each `length` long, by a text `replacementLength` long.
std::vector<TextEdit> ofReplacements(const std::vector<qsizetype> &starts, qsizetype length,
                                     qsizetype replacementLength);

// Where the passage [start, end) of the old text starts in the new one: moved
// by the edits wholly before it (an insertion right at its start is before
// it, one right at its end after it); none when an edit deletes, changes or
// inserts into any of its characters.
std::optional<qsizetype> mappedStart(const std::vector<TextEdit> &edits, qsizetype start, qsizetype end);

// Adds to `edits` (sorted and apart, from a text A to a text B) the edit
// `next` of B into a text C, so that they then lead from A to C. Edits that
// `next` overlaps or touches in B become one edit with it.
void append(std::vector<TextEdit> &edits, const TextEdit &next);

// Whether `edits` (sorted and apart) lead from `before` to `after`: every
// stretch outside them reads the same in both texts.
bool fit(const std::vector<TextEdit> &edits, QStringView before, QStringView after);

} // namespace text_edits

} // namespace zembra
