#pragma once

class QWidget;

namespace zembra {

// A dialog field: its translated English label above its editor, the label
// the editor's buddy.
QWidget *labelledField(const char *englishLabel, QWidget *editor);

} // namespace zembra
