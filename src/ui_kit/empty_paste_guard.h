#pragma once

#include <QClipboard>

namespace zembra {

// Whether the clipboard (or, for Selection, the text selected elsewhere)
// offers nothing at all to paste: no data, or data of no format. With no
// owner on an X display the clipboard answers with such empty data.
bool clipboardOffersNothing(QClipboard::Mode mode = QClipboard::Clipboard);

// From now on a paste into any text field of the program (the Paste keys,
// Ctrl+V and Shift+Insert among them, and the middle button's paste of the
// selection) does nothing while the clipboard offers nothing: Qt 6.4's text
// fields read the first of the clipboard's formats without asking whether
// there is one. Installing again does nothing.
void refuseEmptyPastes();

} // namespace zembra
