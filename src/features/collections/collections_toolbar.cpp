/*
 * Builds the bar's icon, title and five buttons, and ties each button to one of the callbacks in
 * _actions. The bar knows nothing of the collections themselves: its owner calls setHasSelection()
 * whenever the selection may have changed, and that gives or takes the callbacks of the edit and
 * delete buttons.
 */
#include "features/collections/collections_toolbar.h"

#include "l10n/icon_button.h"
#include "l10n/localized_text.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace zembra {

namespace {

constexpr int sidePadding = 16;
constexpr int titleIconSize = 22;

} // namespace

CollectionsToolbar::CollectionsToolbar(Actions actions, QWidget *parent)
    : QWidget(parent)
    , _actions(std::move(actions))
{
    setObjectName(QStringLiteral("collectionsToolbar"));
    setFixedHeight(height);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(sidePadding, 0, sidePadding / 2, 0);
    row->setSpacing(10);
    auto *icon = new QLabel;
    // The theme colour is baked into the pixmap, so it has to be drawn again on each theme change.
    // With the label as the connection's context, the connection ends when the label does.
    const auto paintIcon = [icon]() {
        icon->setPixmap(app_icons::pixmap(QStringLiteral("bookmarks"), titleIconSize,
                                          ThemeScope::instance().theme().color(ColorRole::primary),
                                          icon->devicePixelRatioF()));
    };
    paintIcon();
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, icon, paintIcon);
    row->addWidget(icon);
    auto *title = new LocalizedText(QStringLiteral("Collections"));
    applyTextStyle(title, AppTextStyle::titleMedium);
    row->addWidget(title);
    row->addStretch(1);

    // Returns the button so that the two that depend on the selection can be kept; the others are
    // reached through button() by object name.
    auto add = [&](const char *name, const char *iconName, const QString &tooltip, const std::function<void()> &run) {
        auto *button = new IconButton(QString::fromLatin1(iconName), tooltip, run);
        button->setObjectName(QString::fromLatin1(name));
        row->addWidget(button);
        return button;
    };
    add("collectionsNew", "bookmark_add", QStringLiteral("New collection"), _actions.newCollection);
    add("collectionsNewSavedSearch", "saved_search", QStringLiteral("New saved search"), _actions.newSavedSearch);
    _edit = add("collectionsEdit", "edit", QStringLiteral("Edit collection"), _actions.editCollection);
    _delete = add("collectionsDelete", "delete_outline", QStringLiteral("Delete collection"), _actions.deleteCollection);
    add("collectionsRefresh", "refresh", QStringLiteral("Refresh collections"), _actions.refresh);
    // Nothing is selected yet, so the callbacks just given to edit and delete are taken away
    // again.
    setHasSelection(false);
}

void CollectionsToolbar::setHasSelection(bool selected)
{
    // An empty function stands for "no action"; the full one is taken from _actions each time, so
    // switching back and forth loses nothing.
    _edit->setOnPressed(selected ? _actions.editCollection : nullptr);
    _delete->setOnPressed(selected ? _actions.deleteCollection : nullptr);
}

IconButton *CollectionsToolbar::button(const QString &objectName) const
{
    // Null when no button has that name.
    return findChild<IconButton *>(objectName);
}

} // namespace zembra
