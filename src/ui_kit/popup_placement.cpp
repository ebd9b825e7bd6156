#include "ui_kit/popup_placement.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QHoverEvent>
#include <QList>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace zembra {

namespace {

struct Span
{
    int start;
    int length;
    int end() const { return start + length; }
};

// One axis of placePopup: the popup's span, its anchor's, the window's and
// the screen's.
int place(Span popup, std::optional<Span> anchor, Span window, Span screen)
{
    // The window's part on the screen, unless the popup is larger than it.
    const int boundStart = std::max(window.start, screen.start);
    const int boundEnd = std::min(window.end(), screen.end());
    Span bounds = screen;
    if (boundEnd - boundStart >= popup.length)
        bounds = {boundStart, boundEnd - boundStart};
    if (popup.start >= bounds.start && popup.end() <= bounds.end())
        return popup.start;
    if (anchor) {
        // Opened after the anchor (below, to the right): before it instead.
        if (popup.end() > bounds.end() && popup.start >= anchor->end() &&
            anchor->start - popup.length >= bounds.start)
            return anchor->start - popup.length;
        // Opened before the anchor: after it instead.
        if (popup.start < bounds.start && popup.end() <= anchor->start &&
            anchor->end() + popup.length <= bounds.end())
            return anchor->end();
    }
    return std::clamp(popup.start, bounds.start, std::max(bounds.start, bounds.end() - popup.length));
}

// The widget a popup opened from: the control that owns it (a button, a
// drop-down, the menu a submenu belongs to).
QWidget *anchorOf(const QWidget &popup)
{
    return popup.parentWidget();
}

// The window a popup opens over: the first window up its owners that is not
// itself a popup, else the window the user works in.
QWidget *windowOf(const QWidget &popup)
{
    for (QWidget *owner = popup.parentWidget(); owner; owner = owner->window()->parentWidget()) {
        QWidget *window = owner->window();
        if (window->windowType() != Qt::Popup)
            return window;
    }
    return QApplication::activeWindow();
}

class PopupKeeper : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Show || type == QEvent::Hide) && watched->isWidgetType()) {
            auto *popup = static_cast<QWidget *>(watched);
            if (popup->isWindow() && popup->windowType() == Qt::Popup) {
                if (type == QEvent::Show)
                    keepInside(*popup);
                else
                    forgetHoverLater(*popup);
            }
        }
        return false;
    }

private:
    // A popup keeps the pointer to itself while it is open, and the window
    // under it may not be told when the pointer left the control that opened
    // it (the real window server reports the pointer's return to the window,
    // not which control it left): the button would stay drawn as hovered
    // after its menu closed. Once the last popup is gone, every control of
    // the window that believes the pointer over it, and is not, is told that
    // the pointer left.
    static void forgetHoverLater(QWidget &popup)
    {
        QPointer<QWidget> window = windowOf(popup);
        if (!window)
            return;
        QMetaObject::invokeMethod(
            window,
            [window] {
                if (window && !QApplication::activePopupWidget())
                    forgetHover(*window);
            },
            Qt::QueuedConnection);
    }

    static void forgetHover(QWidget &window)
    {
        const QPoint pointer = QCursor::pos();
        QList<QWidget *> widgets = window.findChildren<QWidget *>();
        widgets.prepend(&window);
        for (const QPointer<QWidget> widget : widgets) {
            if (!widget || !widget->testAttribute(Qt::WA_UnderMouse))
                continue;
            const QPoint local = widget->mapFromGlobal(pointer);
            if (widget->rect().contains(local))
                continue;
            widget->setAttribute(Qt::WA_UnderMouse, false);
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(widget, &leave);
            if (widget && widget->testAttribute(Qt::WA_Hover)) {
                QHoverEvent hoverLeave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(pointer), QPointF(local));
                QCoreApplication::sendEvent(widget, &hoverLeave);
            }
            if (widget)
                widget->update();
        }
    }

    static void keepInside(QWidget &popup)
    {
        const QWidget *window = windowOf(popup);
        if (!window || window == &popup)
            return;
        const QScreen *screen = window->screen();
        if (!screen)
            return;
        QRect anchor;
        if (const QWidget *owner = anchorOf(popup); owner && owner->isVisible())
            anchor = QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size());
        const QRect placed = placePopup(popup.geometry(), anchor, window->frameGeometry(), screen->availableGeometry());
        if (placed.topLeft() != popup.pos())
            popup.move(placed.topLeft());
    }
};

} // namespace

QRect placePopup(QRect popup, QRect anchor, QRect window, QRect screen)
{
    const auto span = [](int start, int length) { return Span{start, length}; };
    std::optional<Span> anchorX;
    std::optional<Span> anchorY;
    if (!anchor.isEmpty()) {
        anchorX = span(anchor.x(), anchor.width());
        anchorY = span(anchor.y(), anchor.height());
    }
    const int x = place(span(popup.x(), popup.width()), anchorX, span(window.x(), window.width()),
                        span(screen.x(), screen.width()));
    const int y = place(span(popup.y(), popup.height()), anchorY, span(window.y(), window.height()),
                        span(screen.y(), screen.height()));
    return QRect(QPoint(x, y), popup.size());
}

void keepPopupsInsideWindows()
{
    static QPointer<PopupKeeper> keeper;
    if (keeper || !qApp)
        return;
    keeper = new PopupKeeper(qApp);
    keeper->setObjectName(QStringLiteral("PopupKeeper"));
    qApp->installEventFilter(keeper);
}

} // namespace zembra
