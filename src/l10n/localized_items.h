#pragma once

#include <QString>
#include <QVariant>

class QComboBox;

namespace zembra {

// Adds an entry to a drop-down that shows the translation of an English
// interface text and follows a change of interface language while shown.
void addLocalizedItem(QComboBox *box, const QString &english, const QVariant &data = {});

} // namespace zembra
