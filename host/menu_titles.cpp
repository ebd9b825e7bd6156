/*
 * Switches menu titles between English and Russian in place. One list of title pairs feeds two
 * hashes, one for each direction. A title is first brought back to English and then, if wanted,
 * turned into Russian, so switching works from either language and can be repeated. localizeMenu
 * and localizeMenuItem call each other to reach nested submenus, and a title outside the list
 * stays as it is.
 */
#include "menu_titles.h"

#include <QAction>
#include <QHash>
#include <QMenu>

using namespace Qt::StringLiterals;

namespace zembra {

const QList<QPair<QString, QString>> &menuTitleTranslations()
{
    // Titles match as whole strings, so "Find" and "Find…" need separate entries, and "&File"
    // would not match "File". Each column must stay free of duplicates: both become hash keys,
    // where a later pair replaces an earlier one.
    static const QList<QPair<QString, QString>> table{
        {u"About Zembra"_s, u"О Zembra"_s},
        {u"Settings…"_s, u"Настройки…"_s},
        {u"Services"_s, u"Службы"_s},
        {u"Hide Zembra"_s, u"Скрыть Zembra"_s},
        {u"Hide Others"_s, u"Скрыть остальные"_s},
        {u"Show All"_s, u"Показать все"_s},
        {u"Quit Zembra"_s, u"Завершить Zembra"_s},
        {u"File"_s, u"Файл"_s},
        {u"New Project"_s, u"Новый проект"_s},
        {u"Open…"_s, u"Открыть…"_s},
        {u"Open Demo Books…"_s, u"Открыть демо-книги…"_s},
        {u"Save"_s, u"Сохранить"_s},
        {u"Export"_s, u"Экспорт"_s},
        {u"Markdown…"_s, u"Markdown…"_s},
        {u"Plain Text…"_s, u"Обычный текст…"_s},
        {u"Word Document…"_s, u"Документ Word…"_s},
        {u"Edit"_s, u"Правка"_s},
        {u"Undo"_s, u"Отменить"_s},
        {u"Redo"_s, u"Повторить"_s},
        {u"Cut"_s, u"Вырезать"_s},
        {u"Copy"_s, u"Копировать"_s},
        {u"Paste"_s, u"Вставить"_s},
        {u"Paste and Match Style"_s, u"Вставить в текущем стиле"_s},
        {u"Delete"_s, u"Удалить"_s},
        {u"Select All"_s, u"Выбрать все"_s},
        {u"Find"_s, u"Найти"_s},
        {u"Find…"_s, u"Найти…"_s},
        {u"Find and Replace…"_s, u"Найти и заменить…"_s},
        {u"Find Next"_s, u"Найти далее"_s},
        {u"Find Previous"_s, u"Найти ранее"_s},
        {u"Use Selection for Find"_s, u"Использовать выделение для поиска"_s},
        {u"Jump to Selection"_s, u"Перейти к выделению"_s},
        {u"Spelling and Grammar"_s, u"Правописание и грамматика"_s},
        {u"Spelling"_s, u"Правописание"_s},
        {u"Substitutions"_s, u"Подстановки"_s},
        {u"Transformations"_s, u"Преобразования"_s},
        {u"Speech"_s, u"Речь"_s},
        {u"View"_s, u"Вид"_s},
        {u"Enter Full Screen"_s, u"Перейти в полноэкранный режим"_s},
        {u"Window"_s, u"Окно"_s},
        {u"Minimize"_s, u"Свернуть"_s},
        {u"Zoom"_s, u"Масштаб"_s},
        {u"Bring All to Front"_s, u"Все окна на передний план"_s},
        {u"Help"_s, u"Справка"_s},
    };
    return table;
}

namespace {

struct TitleTables
{
    QHash<QString, QString> russianByEnglish;
    QHash<QString, QString> englishByRussian;
};

const TitleTables &titleTables()
{
    // Built once, at the first translation, and shared from then on.
    static const TitleTables tables = [] {
        TitleTables built;
        for (const auto &[english, russian] : menuTitleTranslations()) {
            built.russianByEnglish.insert(english, russian);
            built.englishByRussian.insert(russian, english);
        }
        return built;
    }();
    return tables;
}

QString translatedTitle(const QString &title, bool useRussian)
{
    const TitleTables &tables = titleTables();
    // Unknown titles fall back to themselves. "Файл" becomes "File" here, and with useRussian it
    // turns into "Файл" again below; "File" passes through unchanged.
    const QString english = tables.englishByRussian.value(title, title);
    if (!useRussian)
        return english;
    return tables.russianByEnglish.value(english, english);
}

} // namespace

void localizeMenu(QMenu *menu, bool useRussian)
{
    if (!menu)
        return;
    // A submenu's title is the text of its own action, so localizeMenuItem has already translated
    // it. The second pass changes nothing, since it starts from English again.
    menu->setTitle(translatedTitle(menu->title(), useRussian));
    for (QAction *item : menu->actions())
        localizeMenuItem(item, useRussian);
}

void localizeMenuItem(QAction *item, bool useRussian)
{
    // Separators are left alone, and a null item is allowed.
    if (!item || item->isSeparator())
        return;
    item->setText(translatedTitle(item->text(), useRussian));
    if (QMenu *submenu = item->menu())
        localizeMenu(submenu, useRussian);
}

bool prefersRussian(QStringView languageCode)
{
    // Only the beginning counts, in either case: "ru", "RU" and "ru_RU" choose Russian, while "en"
    // and an empty code do not.
    return languageCode.toString().toLower().startsWith(QLatin1String("ru"));
}

} // namespace zembra
