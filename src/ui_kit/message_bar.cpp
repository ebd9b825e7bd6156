#include "ui_kit/message_bar.h"

#include "l10n/app_localizations.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace zembra {

MessageBar::MessageBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MessageBar"));
    setAttribute(Qt::WA_StyledBackground);
    setThemeBackground(this, ColorRole::inverseSurface);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    _label = new QLabel(this);
    _label->setObjectName(QStringLiteral("MessageBarText"));
    _label->setWordWrap(true);
    setThemeForeground(_label, ColorRole::inverseOnSurface);
    row->addWidget(_label);
    _timer = new QTimer(this);
    _timer->setSingleShot(true);
    _timer->setInterval(displayMs);
    connect(_timer, &QTimer::timeout, this, &QWidget::hide);
    if (parent)
        parent->installEventFilter(this);
    followLanguage(this, [this]() {
        _label->setText(_text.translated());
        if (isVisible())
            reposition();
    });
    hide();
}

void MessageBar::showMessage(const UiText &text)
{
    _text = text;
    _label->setText(text.translated());
    // A modal page or dialog over the window (a full-window screen, a
    // preview) would hide the bar: the message goes to that page instead,
    // on a bar of its own that goes away with it.
    QWidget *top = QApplication::activeModalWidget();
    if (top && top != window() && !top->isAncestorOf(this)) {
        auto *bar = top->findChild<MessageBar *>(QStringLiteral("MessageBar"), Qt::FindDirectChildrenOnly);
        if (!bar)
            bar = new MessageBar(top);
        if (bar != this) {
            hide();
            bar->showMessage(text);
            return;
        }
    }
    reposition();
    show();
    raise();
    _timer->start();
}

QString MessageBar::text() const
{
    return _label->text();
}

void MessageBar::reposition()
{
    if (!parentWidget())
        return;
    const int width = std::min(parentWidget()->width() - 2 * margin, 640);
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry((parentWidget()->width() - width) / 2, parentWidget()->height() - height - margin, width, height);
}

bool MessageBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        reposition();
    return QWidget::eventFilter(watched, event);
}

} // namespace zembra
