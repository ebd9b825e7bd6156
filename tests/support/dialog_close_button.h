// The button that closes a dialog without its main action, as the tests that
// walk dialogs find it.
#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QString>
#include <QStringList>

#include <functional>

namespace zembra::test {

// The dialog's own close or cancel button: the rejecting button of a button
// box, or a button that says Cancel or Close (in its text, its tool tip or
// its name, as the ✕ of a full-window page does). `usable` says which
// buttons count (shown and enabled, say).
inline QAbstractButton *closeButtonOf(QDialog *dialog, const std::function<bool(const QWidget *)> &usable)
{
    for (auto *box : dialog->findChildren<QDialogButtonBox *>()) {
        for (QAbstractButton *button : box->buttons()) {
            if (box->buttonRole(button) == QDialogButtonBox::RejectRole && usable(button))
                return button;
        }
    }
    const QStringList words{QStringLiteral("cancel"), QStringLiteral("close")};
    for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
        if (button->window() != dialog || !usable(button))
            continue;
        const QString text = button->text().remove(u'&').trimmed().toLower();
        const QString tip = button->toolTip().trimmed().toLower();
        const QString name = button->objectName().toLower();
        for (const QString &word : words) {
            if (text == word || tip == word || name.contains(word))
                return button;
        }
    }
    return nullptr;
}

} // namespace zembra::test
