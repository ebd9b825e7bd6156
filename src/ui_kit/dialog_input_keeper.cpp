#include "ui_kit/dialog_input_keeper.h"

#include "session/workspace_save_registry.h"

#include <QDialog>
#include <QPointer>

namespace zembra {

int execKeepingInput(QDialog &dialog, WorkspaceSaveRegistry *saves, std::function<void()> save)
{
    if (saves && save) {
        QPointer<QDialog> open(&dialog);
        saves->add(&dialog, [open, save]() {
            // Only a dialog still waiting for its answer.
            if (open && open->isVisible())
                save();
        });
    }
    return dialog.exec();
}

} // namespace zembra
