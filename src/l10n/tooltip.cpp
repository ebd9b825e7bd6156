/*
 * Keeps one helper object per widget as its direct child, so a tooltip can be found again without
 * a separate registry and goes away with its widget.
 */
#include "l10n/tooltip.h"

#include "l10n/app_localizations.h"

namespace zembra {

Tooltip::Tooltip(QWidget *widget) : QObject(widget), _widget(widget)
{
    connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, this,
            &Tooltip::retranslate);
}

void Tooltip::attach(QWidget *widget, const QString &englishMessage)
{
    // Direct children only: a deeper search could return the helper of a nested widget and
    // overwrite its message.
    auto *tooltip = widget->findChild<Tooltip *>(QString(), Qt::FindDirectChildrenOnly);
    if (englishMessage.isEmpty()) {
        delete tooltip;
        widget->setToolTip({});
        return;
    }
    if (!tooltip)
        tooltip = new Tooltip(widget);
    tooltip->_message = englishMessage;
    tooltip->retranslate();
}

QString Tooltip::englishMessage(const QWidget *widget)
{
    const auto *tooltip = widget->findChild<Tooltip *>(QString(), Qt::FindDirectChildrenOnly);
    return tooltip ? tooltip->_message : QString();
}

void Tooltip::retranslate()
{
    if (_widget)
        _widget->setToolTip(uiText(_message));
}

} // namespace zembra
