/*
 * Covers the root with a child widget that paints a snapshot of it at an opacity driven from 1 to
 * 0. begin() grabs the snapshot, removes overlays still running and creates the new one, whose
 * constructor starts the animation. The overlay deletes itself at the end, so a caller need not
 * keep the pointer.
 */
#include "app/theme_cross_fade.h"

#include "ui_kit/display_timer.h"

#include <QPainter>
#include <QVariantAnimation>

namespace zembra {

namespace {

// begin() finds running overlays by this object name, which the constructor sets.
const char *const fadeName = "ThemeCrossFade";

} // namespace

ThemeCrossFade *ThemeCrossFade::begin(QWidget *root)
{
    if (!root || !root->isVisible() || root->size().isEmpty())
        return nullptr;
    // The half-faded picture of a change still running is part of what
    // the user sees, so it goes into the new picture before it goes.
    const QList<ThemeCrossFade *> running = root->findChildren<ThemeCrossFade *>(QString::fromLatin1(fadeName),
                                                                                  Qt::FindDirectChildrenOnly);
    QPixmap picture = root->grab();
    for (ThemeCrossFade *old : running)
        delete old;
    return new ThemeCrossFade(root, std::move(picture));
}

ThemeCrossFade::ThemeCrossFade(QWidget *root, QPixmap picture)
    : QWidget(root)
    , _picture(std::move(picture))
{
    setObjectName(QString::fromLatin1(fadeName));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(root->rect());
    _animation = new QVariantAnimation(this);
    _animation->setDuration(durationMs);
    _animation->setStartValue(1.0);
    _animation->setEndValue(0.0);
    // Slow at both ends: 50 ms into the 200 the opacity is 0.875, not 0.75.
    _animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _opacity = value.toDouble();
        update();
    });
    connect(_animation, &QVariantAnimation::finished, this, [this]() {
        hide();
        // Deferred because the animation, a child of this widget, is still emitting its signal
        // here.
        deleteLater();
    });
    show();
    raise();
    startDisplayAnimation(_animation);
}

void ThemeCrossFade::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(_opacity);
    painter.drawPixmap(rect(), _picture);
}

} // namespace zembra
