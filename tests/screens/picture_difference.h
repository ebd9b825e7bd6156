// Two pictures of a screen compared as the eye sees them.
#pragma once

#include <QString>

class QImage;

namespace zembra::test {

// How two pictures differ to the eye ("N pixels differ within x,y WxH"), or
// nothing when they look the same. A pixel on an edge (its neighbours in the
// `reference` picture are not all of its colour) may take another shade of
// antialiasing, up to kShade in each channel: a line of the idea map
// repainted in part is cut at another place than one painted whole. A
// colour or a text that differs, differs by more, or off the edges.
inline constexpr int kShade = 8;
QString pictureDifference(const QImage &shown, const QImage &reference);

} // namespace zembra::test
