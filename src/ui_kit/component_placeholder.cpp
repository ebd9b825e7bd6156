/*
 * Shows a component's name and detail lines in the middle of a themed frame until real content
 * replaces them. replaceContent() empties the frame's own layout and returns it for the caller to
 * fill, so the widget and its object name stay the same.
 */
#include "ui_kit/component_placeholder.h"

#include "theme/app_theme.h"

#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

namespace zembra {

ComponentPlaceholder::ComponentPlaceholder(const QString &componentName, QWidget *parent)
    : QFrame(parent)
    , _name(componentName)
{
    setObjectName(componentName);
    setFrameShape(QFrame::NoFrame);
    setThemeBackground(this, ColorRole::surface);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    // Equal stretches above and below keep the two labels centred vertically.
    layout->addStretch(1);
    // The component's name is a developer's marker, not an interface text.
    _titleLabel = new QLabel(componentName, this);
    _titleLabel->setAlignment(Qt::AlignCenter);
    applyTextStyle(_titleLabel, AppTextStyle::titleMedium);
    setThemeForeground(_titleLabel, ColorRole::onSurfaceVariant);
    layout->addWidget(_titleLabel);
    _detailsLabel = new QLabel(this);
    _detailsLabel->setAlignment(Qt::AlignCenter);
    _detailsLabel->setWordWrap(true);
    applyTextStyle(_detailsLabel, AppTextStyle::bodySmall);
    setThemeForeground(_detailsLabel, ColorRole::outline);
    layout->addWidget(_detailsLabel);
    layout->addStretch(1);
}

QLayout *ComponentPlaceholder::replaceContent()
{
    QLayout *content = layout();
    // Deleting a layout item does not delete its widget: the labels remain children of the frame,
    // so they must be hidden, and setDetails() can still be called.
    while (QLayoutItem *item = content->takeAt(0))
        delete item;
    _titleLabel->hide();
    _detailsLabel->hide();
    return content;
}

void ComponentPlaceholder::setDetails(const QStringList &lines)
{
    if (lines == _details)
        return;
    _details = lines;
    _detailsLabel->setText(lines.join(QLatin1Char('\n')));
}

} // namespace zembra
