#pragma once

#include <QByteArray>
#include <QSize>
#include <QSizeF>
#include <optional>

namespace zembra {

class IdeaMapBoardController;
struct IdeaMapColors;

// The whole canvas of a board as a PNG picture, whatever the view's zoom and
// scroll: drawn by the board's paint routine at a pixel ratio that keeps the
// picture within a bound of pixels, and never enlarged.
namespace idea_map_picture {

inline constexpr double kMaxPixels = 16'000'000;
// The picture is drawn in bands of this many pixel rows, so that the card
// pictures the routine keeps can be let go of between them.
inline constexpr int kBandRows = 512;

// sqrt(kMaxPixels / (W x H)), at most 1.
double pixelRatio(const QSizeF &canvas);
// The picture's size for a canvas: each side the canvas side times the
// ratio, rounded down. None when the bound leaves a side without a pixel.
std::optional<QSize> pictureSize(const QSizeF &canvas);
// Draws the board's canvas and encodes it. Throws StateError when the canvas
// cannot be drawn within the bound, or the encoder fails.
QByteArray renderPng(const IdeaMapBoardController &board, const IdeaMapColors &colors);

} // namespace idea_map_picture

} // namespace zembra
