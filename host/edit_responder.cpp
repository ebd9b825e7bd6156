/*
 * Performs edit actions such as undo or paste on whichever widget can take them, finding slots by
 * name at run time through Qt's meta-objects. canPerform and perform share one search, send, and a
 * flag tells it whether to act or only to answer. The search climbs from the first responder to
 * its window, then tries a visible edit target of the same window. Those targets come from a
 * shared list that noteShownWidget fills, so the fallback works only for widgets passed there.
 */
#include "edit_responder.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMetaMethod>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>

namespace zembra::edit_responder {
namespace {

const QString deleteAction = QStringLiteral("delete");
const QString pasteAndMatchStyleAction = QStringLiteral("pasteAndMatchStyle");

int invokableIndex(const QObject *object, const QString &action)
{
    // "copy" is looked up as "copy()", so an overload that needs arguments is not found.
    const QByteArray signature = QMetaObject::normalizedSignature((action + QStringLiteral("()")).toLatin1());
    const int index = object->metaObject()->indexOfMethod(signature.constData());
    if (index < 0)
        return -1;
    const QMetaMethod method = object->metaObject()->method(index);
    // Signals are in the same method list, and one named like the action must not count as a
    // handler.
    if (method.methodType() != QMetaMethod::Slot && method.methodType() != QMetaMethod::Method)
        return -1;
    // Protected and private slots are listed too and could be invoked by name, so access is
    // checked here.
    if (method.access() != QMetaMethod::Public)
        return -1;
    return index;
}

// Actions Qt's text widgets offer without a slot of that name.
bool builtInAction(QWidget *widget, const QString &action, bool perform)
{
    // Each text widget answers true even when it is read-only or has no selection: it claims the
    // action, which then goes no further up.
    if (action == deleteAction) {
        if (auto *line = qobject_cast<QLineEdit *>(widget)) {
            // Without a selection del() would remove the character after the cursor, hence the
            // test for selected text.
            if (perform && !line->isReadOnly() && line->hasSelectedText())
                line->del();
            return true;
        }
        if (auto *text = qobject_cast<QTextEdit *>(widget)) {
            if (perform && !text->isReadOnly())
                text->textCursor().removeSelectedText();
            return true;
        }
        if (auto *plain = qobject_cast<QPlainTextEdit *>(widget)) {
            if (perform && !plain->isReadOnly())
                plain->textCursor().removeSelectedText();
            return true;
        }
        return false;
    }
    if (action == pasteAndMatchStyleAction) {
        if (auto *line = qobject_cast<QLineEdit *>(widget)) {
            if (perform)
                line->paste(); // a line edit holds plain text only
            return true;
        }
        if (auto *text = qobject_cast<QTextEdit *>(widget)) {
            // Only the clipboard's text is taken, which drops its formatting. insertPlainText also
            // changes a read-only edit, hence the check.
            if (perform && !text->isReadOnly())
                text->insertPlainText(QApplication::clipboard()->text());
            return true;
        }
        if (auto *plain = qobject_cast<QPlainTextEdit *>(widget)) {
            if (perform)
                plain->paste();
            return true;
        }
    }
    return false;
}

// The slot an action calls: its own name, except for "delete", which no slot
// can be called.
QString slotName(const QString &action)
{
    return action == deleteAction ? QStringLiteral("deleteSelection") : action;
}

// The edit targets shown so far; a destroyed one is an empty place, dropped
// when the next is noted.
QList<QPointer<QWidget>> &shownEditTargets()
{
    static QList<QPointer<QWidget>> targets;
    return targets;
}

// The shown widget of the responder's window that takes the actions no widget
// on the focus chain handled.
QWidget *editTarget(const QWidget *firstResponder)
{
    // Without a first responder the window is null, which no target's window() equals, so no
    // target is found.
    const QWidget *window = firstResponder ? firstResponder->window() : nullptr;
    for (const QPointer<QWidget> &target : std::as_const(shownEditTargets())) {
        if (target && target->isVisible() && target->window() == window)
            return target;
    }
    return nullptr;
}

bool sendTo(const QString &action, QWidget *firstResponder, bool perform)
{
    for (QWidget *widget = firstResponder; widget; widget = widget->parentWidget()) {
        const int index = invokableIndex(widget, slotName(action));
        if (index >= 0) {
            // A direct call runs the slot before this returns. Finding the slot counts as
            // handling, whatever the slot then does.
            if (perform)
                widget->metaObject()->method(index).invoke(widget, Qt::DirectConnection);
            return true;
        }
        if (builtInAction(widget, action, perform))
            return true;
        // A dialog can have a parent in another window. Stopping here, after the window itself was
        // tried, keeps the dialog's actions out of that parent.
        if (widget->isWindow())
            break;
    }
    return false;
}

bool send(const QString &action, QWidget *firstResponder, bool perform)
{
    if (action.isEmpty())
        return false;
    if (sendTo(action, firstResponder, perform))
        return true;
    QWidget *target = editTarget(firstResponder);
    return target && sendTo(action, target, perform);
}

} // namespace

std::optional<QString> slotForEditAction(const QString &action)
{
    // The fixed list keeps a caller from naming other slots: "close", a public slot of every
    // widget, gives nothing.
    static const QStringList actions{QStringLiteral("undo"), QStringLiteral("redo"), QStringLiteral("cut"),
                                     QStringLiteral("copy"), QStringLiteral("paste"), QStringLiteral("selectAll")};
    if (!actions.contains(action))
        return std::nullopt;
    return action;
}

void noteShownWidget(QObject *shown)
{
    // The property is read at the moment of showing, so it must be set before; set later, it
    // counts from the next show.
    if (!shown->isWidgetType() || !shown->property(editTargetProperty).toBool())
        return;
    QList<QPointer<QWidget>> &targets = shownEditTargets();
    targets.removeIf([](const QPointer<QWidget> &target) { return target.isNull(); });
    auto *widget = static_cast<QWidget *>(shown);
    // A widget hidden and shown again keeps its one entry and its place. The place matters, as
    // editTarget takes the first match.
    if (!targets.contains(widget))
        targets.append(widget);
}

QWidget *firstResponder(QWidget *window)
{
    if (QWidget *focused = QApplication::focusWidget())
        return focused;
    if (!window)
        return nullptr;
    // A window remembers its focus widget while it is inactive, so actions still start there when
    // the application has no focus.
    return window->focusWidget() ? window->focusWidget() : window;
}

bool canPerform(const QString &action, QWidget *firstResponder)
{
    return send(action, firstResponder, false);
}

bool perform(const QString &action, QWidget *firstResponder)
{
    // Nothing on the clipboard pastes nothing: Qt 6.4's text fields would
    // read the first of its no formats.
    if (action == QStringLiteral("paste") || action == pasteAndMatchStyleAction) {
        const QMimeData *data = QApplication::clipboard()->mimeData();
        // The answer still tells whether a widget would take the paste, so true does not mean that
        // text was inserted.
        if (!data || data->formats().isEmpty())
            return canPerform(action, firstResponder);
    }
    return send(action, firstResponder, true);
}

} // namespace zembra::edit_responder
