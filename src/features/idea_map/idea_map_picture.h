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
// The picture is drawn in bands of this many pixel rows, several at a time on
// threads of their own, each with a painter routine of its own; the bands
// are encoded in order as they are done, so the whole picture is never held.
inline constexpr int kBandRows = 256;
// Threads that draw bands at most (fewer on a machine with fewer cores).
inline constexpr int kMaxBandThreads = 4;

// sqrt(kMaxPixels / (W x H)), at most 1.
double pixelRatio(const QSizeF &canvas);
// The picture's size for a canvas: each side the canvas side times the
// ratio, rounded down. None when the bound leaves a side without a pixel.
std::optional<QSize> pictureSize(const QSizeF &canvas);
// Draws the board's canvas and encodes it, on the calling thread (the
// interface's) while threads draw the bands; the board must not change
// meanwhile. Throws StateError when the canvas cannot be drawn within the
// bound, or the encoder fails.
QByteArray renderPng(const IdeaMapBoardController &board, const IdeaMapColors &colors);
// The same with the bands drawn by this many threads; the pixels do not
// depend on it.
QByteArray renderPng(const IdeaMapBoardController &board, const IdeaMapColors &colors, int bandThreads);

} // namespace idea_map_picture

} // namespace zembra
