#include "ui_kit/dialog_input_keeper.h"

#include "session/workspace_save_registry.h"

#include <QDialog>
#include <QPointer>
#include <QVariant>

namespace zembra {

namespace {

constexpr char registryProperty[] = "workspaceSaveRegistry";

WorkspaceSaveRegistry *registryOf(const QWidget *widget)
{
    const QVariant value = widget->property(registryProperty);
    return value.isValid() ? static_cast<WorkspaceSaveRegistry *>(value.value<void *>()) : nullptr;
}

// The registry of the window the dialog is over: from the dialog's parent up,
// else anywhere in that window (a page over the whole window is the parent
// of its own dialogs, and the window holds the one that keeps the registry).
WorkspaceSaveRegistry *registryOver(const QDialog &dialog)
{
    const QWidget *top = nullptr;
    for (const QWidget *widget = dialog.parentWidget(); widget; widget = widget->parentWidget()) {
        if (WorkspaceSaveRegistry *saves = registryOf(widget))
            return saves;
        top = widget;
    }
    if (!top)
        return nullptr;
    const QList<QWidget *> inside = top->findChildren<QWidget *>();
    for (const QWidget *widget : inside) {
        if (WorkspaceSaveRegistry *saves = registryOf(widget))
            return saves;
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
