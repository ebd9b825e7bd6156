#pragma once

#include <QPointF>
#include <QtGlobal>

namespace zembra::idea_map_board {

// Sizes a card and a group may be resized to by their handles.
inline constexpr double kCardMinWidth = 148;
inline constexpr double kCardMaxWidth = 560;
inline constexpr double kCardMinHeight = 88;
inline constexpr double kCardMaxHeight = 420;
inline constexpr double kGroupMinWidth = 280;
inline constexpr double kGroupMaxWidth = 1400;
inline constexpr double kGroupMinHeight = 160;
inline constexpr double kGroupMaxHeight = 1000;
// A new note.
inline constexpr double kNoteWidth = 232;
inline constexpr double kNoteHeight = 132;
inline constexpr qint64 kNoteColor = 0xFFFFF2B8;
// Drags divide the pointer's movement by the scale, never by less than this.
inline constexpr double kMinDragScale = 0.01;
// A dropped reference's card lies with the pointer at the middle of its
// width and this far below its top edge.
inline constexpr QPointF kDropOffset{116, 28};

// Steps of the inspector's size controls; a step adds, then clamps.
inline constexpr double kCardSizeStep = 16;
inline constexpr double kGroupSizeStep = 32;
// A new image card.
inline constexpr double kImageCardWidth = 260;
inline constexpr double kImageCardHeight = 220;
inline constexpr qint64 kImageCardColor = 0xFFF1F1F1;
// The visible centre keeps a new note this far from the canvas's left
// and top edges, and its right and bottom edges this far from the canvas's.
inline constexpr double kCentreMargin = 80;
inline constexpr double kCentreEndMargin = 40;
// Focusing a card keeps the zoom within this range.
inline constexpr double kFocusMinScale = 0.6;
inline constexpr double kFocusMaxScale = 1.4;

// A new card placed where it would cover another moves beside it, keeping
// this gap to every card; it looks this many rings of places around the one
// asked for before it goes below all the cards.
inline constexpr double kPlacementGap = 16;
inline constexpr int kPlacementRings = 6;

} // namespace zembra::idea_map_board
