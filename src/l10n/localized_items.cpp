/*
 * Adds combo box entries that are retranslated in place, each from the English text stored with
 * it.
 */
#include "l10n/localized_items.h"

#include "l10n/app_localizations.h"

#include <QComboBox>

namespace zembra {

namespace {

// The English text of an entry, kept beside its data.
constexpr int englishRole = Qt::UserRole + 0x4c31;
constexpr const char *followsLanguage = "zembraItemsFollowLanguage";

} // namespace

void addLocalizedItem(QComboBox *box, const QString &english, const QVariant &data)
{
    box->addItem(uiText(english), data);
    box->setItemData(box->count() - 1, english, englishRole);
    // One connection serves the whole box; without this mark each added entry would connect
    // another.
    if (box->property(followsLanguage).toBool())
        return;
    box->setProperty(followsLanguage, true);
    QObject::connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, box, [box]() {
        for (int i = 0; i < box->count(); ++i) {
            // Entries added by other means carry no English text and keep the caption they have.
            const QVariant kept = box->itemData(i, englishRole);
            if (kept.isValid())
                box->setItemText(i, uiText(kept.toString()));
        }
    });
}

} // namespace zembra
