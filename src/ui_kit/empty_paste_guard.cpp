#include "ui_kit/empty_paste_guard.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace zembra {

namespace {

// The text fields whose paste goes through Qt's text control; a line edit
// pastes the clipboard's text and takes an empty one.
bool isEditableTextField(const QObject *object)
{
    if (const auto *text = qobject_cast<const QTextEdit *>(object))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(object))
        return !plain->isReadOnly();
    return false;
}

class EmptyPasteGuard final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            // The keys go to the field itself.
            if (static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste) && isEditableTextField(watched)
                && clipboardOffersNothing(QClipboard::Clipboard)) {
                event->accept();
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            // The button goes to the field's viewport, and pastes the
            // selection where the system keeps one.
            if (static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton && watched->isWidgetType()
                && isEditableTextField(watched->parent()) && QGuiApplication::clipboard()->supportsSelection()
                && clipboardOffersNothing(QClipboard::Selection)) {
                event->accept();
                return true;
            }
            break;
        default:
            break;
        }
        return false;
    }
};

} // namespace

bool clipboardOffersNothing(QClipboard::Mode mode)
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData(mode);
    return !data || data->formats().isEmpty();
}

void refuseEmptyPastes()
{
    static const char *const installedName = "ZembraEmptyPasteGuard";
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || app->findChild<QObject *>(QString::fromLatin1(installedName), Qt::FindDirectChildrenOnly))
        return;
    auto *guard = new EmptyPasteGuard(app);
    guard->setObjectName(QString::fromLatin1(installedName));
    app->installEventFilter(guard);
}

} // namespace zembra
