/*
 * Keeps the full translation in _translated and derives the shown label text from it, so cutting
 * for one width never loses words needed at a wider one. Changes of text, language or form pass
 * through showFitted and then updateGeometry, because the size hints depend on the same state. For
 * an elided label, a resize or font change refits the text.
 */
#include "l10n/localized_text.h"

#include "l10n/app_localizations.h"

#include <QEvent>

namespace zembra {

LocalizedText::LocalizedText(const UiText &text, QWidget *parent)
    : QLabel(parent), _text(text)
{
    connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, this,
            &LocalizedText::retranslate);
    retranslate();
}

void LocalizedText::setEnglishText(const UiText &text)
{
    _text = text;
    retranslate();
}

void LocalizedText::setElided(bool elided)
{
    if (_elided == elided)
        return;
    _elided = elided;
    setWordWrap(false);
    showFitted();
    updateGeometry();
}

void LocalizedText::setShownForm(ShownForm form)
{
    _form = form;
    showFitted();
    updateGeometry();
}

void LocalizedText::retranslate()
{
    _translated = _text.translated();
    showFitted();
    updateGeometry();
}

void LocalizedText::showFitted()
{
    if (!_elided) {
        QLabel::setText(_form ? _form(_translated) : _translated);
        return;
    }
    const int room = contentsRect().width();
    // An elided label shows the plain translation; _form is applied only on the other path.
    QLabel::setText(fontMetrics().elidedText(_translated, Qt::ElideRight, room));
}

QSize LocalizedText::sizeHint() const
{
    if (!_elided)
        return QLabel::sizeHint();
    const QMargins margins = contentsMargins();
    const QFontMetrics metrics = fontMetrics();
    // Measured from the whole translation, not the cut text, so a layout can give the room back
    // later; a hint taken from the shown text would hold the label at its cut width.
    return QSize(metrics.horizontalAdvance(_translated) + margins.left() + margins.right()
                     + 2 * margin(),
                 metrics.height() + margins.top() + margins.bottom() + 2 * margin());
}

QSize LocalizedText::minimumSizeHint() const
{
    if (!_elided)
        return QLabel::minimumSizeHint();
    // An elided label may shrink to its ellipsis.
    const QSize full = sizeHint();
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("…")), full.height());
}

void LocalizedText::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    if (_elided)
        showFitted();
}

void LocalizedText::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (_elided && event->type() == QEvent::FontChange)
        showFitted();
}

} // namespace zembra
