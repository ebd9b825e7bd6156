#pragma once

class QWidget;

namespace zembra {

// Makes a full-window page (a modal dialog standing for a whole screen) cover
// the window it opens over. The page first takes that window's place and
// size, so it opens large where nothing maximises it (no window manager, or
// one that ignores the request), and then asks to be maximised. Without a
// given window it covers the active window of the program, else its largest
// window shown.
void fillWindow(QWidget &page, const QWidget *over = nullptr);

} // namespace zembra
