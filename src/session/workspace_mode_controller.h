#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace zembra {

// What a jump to a mode asks it to show; an empty request shows the mode as
// the user left it.
struct WorkspaceModeRequest
{
    // A section of the book to reveal.
    std::optional<qint64> nodeId;
    // A planning item to reveal or preselect.
    std::optional<qint64> planningItemId;

    bool operator==(const WorkspaceModeRequest &) const = default;
};

// One mode of the workspace: a button on the rail and the screen shown beside
// it. The window asks for the widget only when the mode is first shown, hands
// every jump to activate(), and leaves the mode only when aboutToLeave()
// agrees. A controller owns its mode's state; the window state never holds it.
class WorkspaceModeController
{
public:
    virtual ~WorkspaceModeController() = default;

    // Stable name of the mode ("editor", "ideaMap", ...).
    virtual QString id() const = 0;
    // The rail button's English tooltip (translated when shown) and icon.
    virtual QString titleKey() const = 0;
    virtual QString icon() const = 0;
    // Whether the rail offers the mode only while a book is open.
    virtual bool needsBook() const { return true; }

    // Called once, the first time the mode is shown; the window owns the
    // widget from then on.
    virtual QWidget *createWidget(QWidget *parent) = 0;
    // The mode is now the current one, with what the jump asked for.
    virtual void activate(const WorkspaceModeRequest &request) = 0;
    // Another mode became the current one.
    virtual void deactivate() {}
    // Whether the window may leave this mode now (it may save first); a mode
    // that refuses has told the user why.
    virtual QCoro::Task<bool> aboutToLeave() { co_return true; }
};

} // namespace zembra
