/*
 * Fills language drop-downs whose items carry the English name as data, and writes the user's
 * choice into a string owned by the caller.
 */
#include "features/ai/ai_article_languages.h"

#include "l10n/app_localizations.h"
#include "l10n/localized_items.h"

#include <QComboBox>

namespace zembra {

namespace {

// The drop-down's list is at most this tall.
constexpr int menuMaxHeight = 360;

} // namespace

void fillArticleLanguages(QComboBox *box, const QString &selected)
{
    box->clear();
    for (const char *language : articleLanguages)
        addLocalizedItem(box, QString::fromUtf8(language), QString::fromUtf8(language));
    box->setCurrentIndex(box->findData(selected));
    // With a font height of 16 a row counts as 24, so 360 / 24 = 15 rows.
    box->setMaxVisibleItems(std::max(1, menuMaxHeight / std::max(1, box->fontMetrics().height() + 8)));
}

QComboBox *articleLanguageBox(const QString &objectName, QString *language, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(objectName);
    fillArticleLanguages(box, *language);
    // The pointer is kept by the connection, so *language has to live as long as the box.
    QObject::connect(box, &QComboBox::activated, parent, [box, language](int index) {
        const QString chosen = box->itemData(index).toString();
        if (!chosen.isEmpty())
            *language = chosen;
    });
    return box;
}

} // namespace zembra
