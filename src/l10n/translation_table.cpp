// The Russian translation table. One row per English interface text, grouped
// by the screen that shows it. The user is addressed with the polite plural;
// a book's parts are книга, часть, глава, подглава, раздел, сцена; версия is a
// stored version, редакция a draft in running text; AI is ИИ in running text.
#include "l10n/translation_table.h"

#include <QHash>

namespace zembra {

namespace {

const TranslationRow rows[] = {
    // Application root and welcome navigation
    {"System default", "Язык системы"},
    {"Opening library", "Открываем библиотеку"},
    {"Skip", "Пропустить"},
    {"Next", "Далее"},
    {"Back", "Назад"},
    {"Start writing", "Начать писать"},
    {"Create a book", "Создать книгу"},
    {"Create an article collection", "Создать сборник статей"},
    // Idea map templates
    {"Selected notes will become structure items: {count}", "Выбранные заметки станут элементами структуры: {count}"},
    {"Created structure items: {count}", "Создано элементов структуры: {count}"},
    {"{cards} cards, {groups} groups, {links} connections", "{cards} карточек, {groups} групп, {links} связей"},
    {"{images} images, {resolved} references resolved", "{images} изображений, разрешено ссылок: {resolved}"},
    {"{count} unresolved references will become notes", "Неразрешённые ссылки станут заметками: {count}"},
    {"Imported {cards} cards, {groups} groups", "Импортировано карточек: {cards}, групп: {groups}"},
    {"Structure branch added: {count} items", "Добавлена ветка структуры: {count} элементов"},
    {"Created ordered structure from {count} cards", "Создана упорядоченная структура из {count} карточек"},
    {"{count} notes will be created in visual order", "Заметки будут созданы в визуальном порядке: {count}"},
    // Fragments
    {"words", "слов"},
    {"sections", "разделов"},
    {"cards selected", "карточек выбрано"},
    {"cards in group", "карточек в группе"},
    {"Copy of", "Копия"},
    {"Approximate Flesch-style score: ", "Приблизительная оценка читаемости: "},
    // Common actions
    {"Cancel", "Отмена"},
    {"Save", "Сохранить"},
    {"Close", "Закрыть"},
    {"Apply", "Применить"},
};

} // namespace

std::span<const TranslationRow> translationTable()
{
    return rows;
}

const QString *russianTranslation(const QString &english)
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> map;
        map.reserve(std::size(rows));
        for (const TranslationRow &row : rows)
            map.insert(QString::fromUtf8(row.english), QString::fromUtf8(row.russian));
        return map;
    }();
    const auto found = table.constFind(english);
    return found == table.constEnd() ? nullptr : &found.value();
}

} // namespace zembra
