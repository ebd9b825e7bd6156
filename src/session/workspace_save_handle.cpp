#include "session/workspace_save_handle.h"

namespace zembra {

QCoro::Task<std::optional<bool>> WorkspaceSaveHandle::saveIfNeeded()
{
    if (!isAttached())
        co_return std::nullopt;
    // Copied: the pane may go away while its save runs.
    const Save save = _save;
    co_return co_await save();
}

} // namespace zembra
