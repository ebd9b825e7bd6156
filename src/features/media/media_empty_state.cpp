/*
 * Builds a centred column with an icon above a wrapped, translated message. The icon is a pixmap
 * drawn in one theme colour, so it does not follow a theme change by itself: renderIcon fills
 * _icon once at the end of construction and again on each themeChanged.
 */
#include "features/media/media_empty_state.h"

#include "l10n/localized_text.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zembra {

MediaEmptyState::MediaEmptyState(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mediaEmptyState"));
    auto *layout = new QVBoxLayout(this);
    // This stretch and its equal below share the spare height, which keeps the pair in the
    // vertical middle.
    layout->addStretch(1);
    _icon = new QLabel;
    _icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(_icon);
    auto *message = new LocalizedText(QStringLiteral("Add a cover or manuscript illustration"));
    message->setObjectName(QStringLiteral("mediaEmptyMessage"));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    applyTextStyle(message, AppTextStyle::bodyLarge);
    setThemeForeground(message, ColorRole::onSurfaceVariant);
    layout->addWidget(message);
    layout->addStretch(1);
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, &MediaEmptyState::renderIcon);
    renderIcon();
}

void MediaEmptyState::renderIcon()
{
    _icon->setPixmap(app_icons::pixmap(u"photo_library", iconSize,
                                       ThemeScope::instance().theme().color(ColorRole::onSurfaceVariant),
                                       devicePixelRatioF()));
}

} // namespace zembra
