#include "ui_kit/dialog_enter_key.h"

#include <QAbstractButton>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>

namespace zembra {

namespace {

// Sits on the dialog and takes every Enter that a child passed up to it,
// before the dialog would hand it to its default button.
class EnterKeyFilter : public QObject
{
public:
    EnterKeyFilter(QDialog &dialog, QAbstractButton *submit)
        : QObject(&dialog), _watched(&dialog), _dialog(&dialog), _submit(submit)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Compared as objects: the dialog may be half destroyed when its
        // last events pass here.
        if (event->type() != QEvent::KeyPress || watched != _watched)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (modifiers != Qt::NoModifier)
            return false;
        // A focused button that left Enter to the dialog is not asking for
        // the dialog's action.
        if (!qobject_cast<QAbstractButton *>(_dialog->focusWidget()) && _submit && _submit->isVisible()
            && _submit->isEnabled())
            _submit->click();
        return true;
    }

private:
    const QObject *const _watched;
    QDialog *const _dialog;
    QPointer<QAbstractButton> _submit;
};

} // namespace

void setEnterAction(QDialog &dialog, QAbstractButton *submit)
{
    dialog.installEventFilter(new EnterKeyFilter(dialog, submit));
}

} // namespace zembra
