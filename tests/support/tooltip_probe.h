// What a pointer resting on a point of an item view shows as its tooltip.
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QString>
#include <QToolTip>

namespace zembra::test {

// Sends the view's viewport the tooltip event that a pointer resting at the
// point (in viewport coordinates) brings, as the application does once the
// pointer has rested, and answers the tooltip it shows; empty when it shows
// none. A tooltip of no text is shown first, so that one the event does not
// replace (hidden, or never shown) is told from one it shows.
inline QString tooltipAt(QAbstractItemView *view, const QPoint &at)
{
    QWidget *viewport = view->viewport();
    const QString none = QStringLiteral("(no tooltip)");
    QToolTip::showText(viewport->mapToGlobal(at), none, viewport);
    QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &help);
    const QString shown = QToolTip::text();
    QToolTip::hideText();
    return shown == none ? QString() : shown;
}

} // namespace zembra::test
