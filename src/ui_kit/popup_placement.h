#pragma once

#include <QRect>

namespace zembra {

// Where a popup goes so that it stays inside the window it opens over.
// `popup` is the place the toolkit chose (global coordinates), `anchor` the
// control it opened from (empty when unknown), `window` the window's frame and
// `screen` the available area of the screen that window is on. Along each
// axis the popup keeps inside the window where it fits there, else inside
// the screen; one that would cross an edge first moves to the other side of
// its anchor when it fits there, and else slides along the edge.
QRect placePopup(QRect popup, QRect anchor, QRect window, QRect screen);

// From now on every popup of the program (menus, their submenus, the lists of
// drop-downs) is moved by placePopup as it shows, and once it closes no
// control of its window stays drawn as hovered that the pointer is not over.
// Installing again does nothing.
void keepPopupsInsideWindows();

} // namespace zembra
