#include "ui_kit/dialog_input_keeper.h"

#include "session/workspace_save_registry.h"

#include <QDialog>
#include <QPointer>
#include <QVariant>

namespace zembra {

namespace {

constexpr char registryProperty[] = "workspaceSaveRegistry";

// The registry of the nearest window, from the dialog's parent up.
WorkspaceSaveRegistry *registryOver(const QDialog &dialog)
{
    for (const QWidget *widget = dialog.parentWidget(); widget; widget = widget->parentWidget()) {
        const QVariant value = widget->property(registryProperty);
        if (value.isValid())
            return static_cast<WorkspaceSaveRegistry *>(value.value<void *>());
    }
    return nullptr;
}

} // namespace

int execKeepingInput(QDialog &dialog, WorkspaceSaveRegistry *saves, std::function<void()> save)
{
    if (!saves)
        saves = registryOver(dialog);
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

void keepDialogInputIn(QWidget *window, WorkspaceSaveRegistry *saves)
{
    if (window)
        window->setProperty(registryProperty, saves ? QVariant::fromValue(static_cast<void *>(saves)) : QVariant());
}

} // namespace zembra
