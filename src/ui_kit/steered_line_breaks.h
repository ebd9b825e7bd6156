#pragma once

#include <QString>

#include <vector>

namespace zembra {

// Names and paths of most any length break somewhere: a run of this many
// characters without a place to break gets one.
inline constexpr qsizetype kLongestUnbrokenRun = 64;

// What a text shows, its line breaks steered by invisible marks: after a
// folder separator, a space and nowhere else in a path (never after a hyphen
// inside a name); somewhere in a very long run. `sourceAt`, when given, gets
// for each position of the result (and its end) the position of the text it
// stands at. Shown in a label that wraps words, for texts that name files.
QString withSteeredBreaks(const QString &text, std::vector<qsizetype> *sourceAt = nullptr);

} // namespace zembra
