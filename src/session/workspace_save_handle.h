#pragma once

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zembra {

// A handle through which the window reaches the live state of a pane that
// saves on its own (the pinned section, the publishing package): the pane
// registers its save when it is built, and the handle forgets it with the
// pane. Without a pane there is nothing to save, which counts as success.
class WorkspaceSaveHandle
{
public:
    using Save = std::function<QCoro::Task<bool>()>;

    void attach(QObject *owner, Save save)
    {
        _owner = owner;
        _save = std::move(save);
    }
    bool isAttached() const { return !_owner.isNull() && bool(_save); }
    // None without a pane.
    QCoro::Task<std::optional<bool>> saveIfNeeded();

private:
    QPointer<QObject> _owner;
    Save _save;
};

} // namespace zembra
