#pragma once

#include "data/util/enum_names.h"

#include <QSet>
#include <QString>
#include <optional>
#include <span>

namespace zembra {

// How preference values are written and read back. Every preference is text;
// a value that is absent or not acceptable leaves the reader's default.

// An enumeration preference holds the value name; only an exact match counts.
template<typename E>
E preferenceEnum(const std::optional<QString> &stored, E fallback)
{
    if (!stored)
        return fallback;
    return enumFromName<E>(*stored).value_or(fallback);
}

// The accepted editor numbers and their defaults.
namespace editor_preferences {
inline constexpr double lineHeights[] = {1.2, 1.45, 1.7, 2.0};
inline constexpr double defaultLineHeight = 1.45;
inline constexpr double paragraphSpacings[] = {0, 8, 12, 18};
inline constexpr double defaultParagraphSpacing = 8;
inline constexpr double textScales[] = {0.75, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 3.5, 4.0};
inline constexpr double defaultTextScale = 1.0;
} // namespace editor_preferences

// The decimal text of an editor number with at least one fractional digit
// ("1.45", "8.0").
QString editorNumberText(double value);
// The stored number when it parses and equals one of the accepted values,
// else the fallback.
double editorNumberFromText(const std::optional<QString> &stored, std::span<const double> accepted,
                            double fallback);

// The ids of the welcome slides already seen, written as a JSON array sorted
// in ascending text order; a value that is not a JSON array reads as no slide
// seen, and elements that are not strings are skipped.
QSet<QString> welcomeSeenIdsFromText(const std::optional<QString> &stored);
QString welcomeSeenIdsText(const QSet<QString> &ids);

// The first-run guide stores this text once the built-in guide was handled.
inline constexpr const char *guideOpenedValue = "true";

} // namespace zembra
