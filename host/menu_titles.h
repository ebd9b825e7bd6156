#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

class QAction;
class QMenu;

namespace zembra {

// English menu titles with their Russian titles. Every Russian title occurs
// once, so the table also reads backwards.
const QList<QPair<QString, QString>> &menuTitleTranslations();

// Relabels a menu, its items and every submenu in the chosen language. Each
// title is first brought back to English through the reversed table, so any
// number of switches in any order gives the same titles; a title the table
// does not know stays as it is.
void localizeMenu(QMenu *menu, bool useRussian);
// The same for one top-level item of a menu bar (its text and its menu).
void localizeMenuItem(QAction *item, bool useRussian);

// Russian when the language code, lower-cased, begins with "ru".
bool prefersRussian(QStringView languageCode);

} // namespace zembra
