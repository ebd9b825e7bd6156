#pragma once

#include "data/records/records.h"
#include "theme/color_scheme.h"

#include <QColor>
#include <QPainterPath>
#include <QString>

#include <array>
#include <vector>

namespace zembra {

// The colours of the workspace's top bar for a project's writing mood: the
// bar's background, its titles and icons (foreground), its second lines and
// dividers (secondary), and the strokes of the painted pattern (accent).
struct WritingMoodHeaderPalette
{
    QColor background;
    QColor foreground;
    QColor secondary;
    QColor accent;

    // The mood's fixed colours for the scheme's brightness; the neutral mood
    // takes the scheme's own surface colours and paints no pattern.
    static WritingMoodHeaderPalette resolve(WritingMood mood, const ColorScheme &scheme);

    friend bool operator==(const WritingMoodHeaderPalette &, const WritingMoodHeaderPalette &) = default;
};

// Every mood in the enumeration's order.
inline constexpr std::array<WritingMood, 11> allWritingMoods{
    WritingMood::neutral,  WritingMood::novel,      WritingMood::romance, WritingMood::detective,
    WritingMood::horror,   WritingMood::fantasy,    WritingMood::articles, WritingMood::research,
    WritingMood::technology, WritingMood::history, WritingMood::poetry};

// How a mood is named and shown: English name and description (translated
// when shown) and the Material icon of its symbol.
struct WritingMoodDescription
{
    QString name;
    QString description;
    QString icon;
};

WritingMoodDescription describeWritingMood(WritingMood mood);

// The mood's line pattern: stroked outlines only, repeated along the width.
namespace writing_mood_pattern {

// The stroke width of the pattern's lines.
double lineWidth(WritingMood mood);
// The x of every motif in an area w wide (the last ones may run past the
// right edge); none for the neutral mood.
std::vector<double> motifPositions(WritingMood mood, double w);
// The whole pattern for an area of w by h, as one path to be stroked.
QPainterPath path(WritingMood mood, double w, double h);

} // namespace writing_mood_pattern

} // namespace zembra
