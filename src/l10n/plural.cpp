/*
 * Picks the wording of a counted phrase and puts the number into it. countedText reads the
 * interface language, looks the phrase up by its English other form and hands the row to
 * pluralRowText, which lets the count choose a form and then fills the placeholder. A phrase with
 * no row is filled from the caller's two English texts instead. The rows are constant data, and
 * the lookup index over them is built once, on first use, holding pointers into the array.
 */
#include "l10n/plural.h"

#include "l10n/app_localizations.h"
#include "l10n/number_text.h"

#include <QHash>

namespace zembra {

namespace {

// One row per counted phrase of the interface, grouped by the screen that
// shows it.
const PluralRow rows[] = {
    // Counts of words, paragraphs and sections
    {"{count} word", "{count} words", "{count} слово", "{count} слова", "{count} слов"},
    {"+{count} word", "+{count} words", "+{count} слово", "+{count} слова", "+{count} слов"},
    {"-{count} word", "-{count} words", "-{count} слово", "-{count} слова", "-{count} слов"},
    {"{count} paragraph", "{count} paragraphs", "{count} абзац", "{count} абзаца", "{count} абзацев"},
    {"{count} section", "{count} sections", "{count} раздел", "{count} раздела", "{count} разделов"},
    {"{count} word · no target", "{count} words · no target", "{count} слово · без цели", "{count} слова · без цели",
     "{count} слов · без цели"},
    {"{words} of {count} word", "{words} of {count} words", "{words} из {count} слова", "{words} из {count} слов",
     "{words} из {count} слов"},
    {"{count} word/day to finish", "{count} words/day to finish", "{count} слово в день до завершения",
     "{count} слова в день до завершения", "{count} слов в день до завершения"},
    {"{count} character", "{count} characters", "{count} знак", "{count} знака", "{count} знаков"},
    {"{count} character without spaces", "{count} characters without spaces", "{count} знак без пробелов",
     "{count} знака без пробелов", "{count} знаков без пробелов"},
    {"{count} sentence", "{count} sentences", "{count} предложение", "{count} предложения", "{count} предложений"},
    {"{count} version", "{count} versions", "{count} версия", "{count} версии", "{count} версий"},
    {"{count} link", "{count} links", "{count} связь", "{count} связи", "{count} связей"},
    {"{count} page", "{count} pages", "{count} страница", "{count} страницы", "{count} страниц"},
    {"{count} character per page", "{count} characters per page", "{count} знак на страницу",
     "{count} знака на страницу", "{count} знаков на страницу"},
    {"{count} word per minute", "{count} words per minute", "{count} слово в минуту", "{count} слова в минуту",
     "{count} слов в минуту"},
    {"{count} structure item", "{count} structure items", "{count} элемент структуры", "{count} элемента структуры",
     "{count} элементов структуры"},
    {"{count} token", "{count} tokens", "{count} токен", "{count} токена", "{count} токенов"},
    // Findings of the book analytics
    {"{count} unresolved editorial comment.", "{count} unresolved editorial comments.",
     "{count} нерешённый редакторский комментарий.", "{count} нерешённых редакторских комментария.",
     "{count} нерешённых редакторских комментариев."},
    {"{count} long paragraph over 120 words.", "{count} long paragraphs over 120 words.",
     "{count} длинный абзац (более 120 слов).", "{count} длинных абзаца (более 120 слов).",
     "{count} длинных абзацев (более 120 слов)."},
    {"{count} long sentence over 35 words.", "{count} long sentences over 35 words.",
     "{count} длинное предложение (более 35 слов).", "{count} длинных предложения (более 35 слов).",
     "{count} длинных предложений (более 35 слов)."},
    {"{count} possible filler-word occurrence found.", "{count} possible filler-word occurrences found.",
     "Найдено возможных слов-паразитов: {count}.", "Найдено возможных слов-паразитов: {count}.",
     "Найдено возможных слов-паразитов: {count}."},
    // Idea map
    {"{count} note", "{count} notes", "{count} заметка", "{count} заметки", "{count} заметок"},
    {"{count} note will be created in visual order", "{count} notes will be created in visual order",
     "В визуальном порядке будет создана {count} заметка", "В визуальном порядке будут созданы {count} заметки",
     "В визуальном порядке будет создано {count} заметок"},
    {"Created ordered structure from {count} card", "Created ordered structure from {count} cards",
     "Создана упорядоченная структура из {count} карточки", "Создана упорядоченная структура из {count} карточек",
     "Создана упорядоченная структура из {count} карточек"},
    {"{count} card", "{count} cards", "{count} карточка", "{count} карточки", "{count} карточек"},
    {"{count} group", "{count} groups", "{count} группа", "{count} группы", "{count} групп"},
    {"Imported {count} card", "Imported {count} cards", "Импортировано карточек: {count}",
     "Импортировано карточек: {count}", "Импортировано карточек: {count}"},
    {", {count} group", ", {count} groups", ", групп: {count}", ", групп: {count}", ", групп: {count}"},
    {"{count} connection", "{count} connections", "{count} связь", "{count} связи", "{count} связей"},
    {"{count} card selected", "{count} cards selected", "{count} карточка выбрана", "{count} карточки выбраны",
     "{count} карточек выбрано"},
    {"{count} card in group", "{count} cards in group", "{count} карточка в группе", "{count} карточки в группе",
     "{count} карточек в группе"},
    {"{count} image", "{count} images", "{count} изображение", "{count} изображения", "{count} изображений"},
    {", {count} reference resolved", ", {count} references resolved", ", разрешено ссылок: {count}",
     ", разрешено ссылок: {count}", ", разрешено ссылок: {count}"},
    {"{count} unresolved reference will become a note", "{count} unresolved references will become notes",
     "Неразрешённые ссылки станут заметками: {count}", "Неразрешённые ссылки станут заметками: {count}",
     "Неразрешённые ссылки станут заметками: {count}"},
    {"Structure branch added: {count} item", "Structure branch added: {count} items",
     "Добавлена ветка структуры: {count} элемент", "Добавлена ветка структуры: {count} элемента",
     "Добавлена ветка структуры: {count} элементов"},
    // Structure and publishing
    {"Imported {count} structure item", "Imported {count} structure items", "Импортирован {count} элемент структуры",
     "Импортировано {count} элемента структуры", "Импортировано {count} элементов структуры"},
    {"{done} of {count} required item complete", "{done} of {count} required items complete",
     "{done} из {count} обязательного пункта готово", "{done} из {count} обязательных пунктов готово",
     "{done} из {count} обязательных пунктов готово"},
    // Find and replace
    {"{count} occurrence", "{count} occurrences", "{count} вхождение", "{count} вхождения", "{count} вхождений"},
    {", {count} locked", ", {count} locked", ", заблокировано: {count}", ", заблокировано: {count}",
     ", заблокировано: {count}"},
    {"Replace {count} occurrence", "Replace {count} occurrences", "Заменить {count} вхождение",
     "Заменить {count} вхождения", "Заменить {count} вхождений"},
    {" in {count} version?", " in {count} versions?", " в {count} версии?", " в {count} версиях?",
     " в {count} версиях?"},
    {"Replaced {count} occurrence", "Replaced {count} occurrences", "Заменено {count} вхождение",
     "Заменено {count} вхождения", "Заменено {count} вхождений"},
    {" in {count} version", " in {count} versions", " в {count} версии", " в {count} версиях", " в {count} версиях"},
    // Images
    {"{count} use", "{count} uses", "Использований: {count}", "Использований: {count}", "Использований: {count}"},
    {"This image is used {count} time across manuscript versions",
     "This image is used {count} times across manuscript versions",
     "Изображение используется в версиях рукописи: {count}", "Изображение используется в версиях рукописи: {count}",
     "Изображение используется в версиях рукописи: {count}"},
};

} // namespace

// Minus one counts as singular too, so a change of -1 reads like a change of 1; zero takes the
// other form, as in "0 words".
PluralForm englishPluralForm(qint64 count)
{
    return count == 1 || count == -1 ? PluralForm::one : PluralForm::other;
}

// The last digit chooses the form, and the last two digits overrule it for the teens. 21 ends in 1
// and is one, 22 is few and 25 is many, while 11 and 12 are many although they end in 1 and 2.
PluralForm russianPluralForm(qint64 count)
{
    // Drops the sign first because % keeps the sign of its left operand in C++: -21 % 10 is -1,
    // which would match neither test below.
    const qint64 n = count < 0 ? -count : count;
    const qint64 lastTwo = n % 100;
    const qint64 last = n % 10;
    // 101 has 1 as its last two digits and passes; 111 has 11, fails here and, ending in 1, also
    // misses the few range, so it becomes many.
    if (last == 1 && lastTwo != 11)
        return PluralForm::one;
    // Excludes 12 to 14 only, since a last digit of 2 to 4 leaves no other teens to rule out: 113
    // is many, 103 is few.
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        return PluralForm::few;
    return PluralForm::many;
}

// The span views the constant array itself, so it stays valid for the whole run and callers need
// not copy the rows.
std::span<const PluralRow> pluralTable()
{
    return rows;
}

// Matches the exact text of the other form, placeholder and punctuation included, so "{count}
// words" and "+{count} words" are separate keys. Rewording a call without its row turns the lookup
// into null, and countedText then falls back to English.
const PluralRow *pluralRow(const QString &englishOther)
{
    // Built at the first call and then shared; initialization of a function's static runs once
    // even when threads arrive together.
    static const QHash<QString, const PluralRow *> byEnglish = [] {
        QHash<QString, const PluralRow *> map;
        // Iterates by reference because the address of each row is stored; a copy would leave
        // pointers to a dead loop variable. The englishOther texts must differ between rows, as
        // insert replaces an earlier entry with the same key.
        for (const PluralRow &row : rows)
            map.insert(QString::fromUtf8(row.englishOther), &row);
        return map;
    }();
    // QHash::value gives a default-constructed value for a missing key, which for a pointer is
    // null.
    return byEnglish.value(englishOther);
}

// The count alone chooses the form; shownNumber changes just the digits printed, so 21 shown as
// "21+" still takes the Russian one form.
QString pluralRowText(const PluralRow &row, qint64 count, bool russian, const QString &shownNumber)
{
    const char *form = nullptr;
    if (russian) {
        switch (russianPluralForm(count)) {
        case PluralForm::one: form = row.russianOne; break;
        case PluralForm::few: form = row.russianFew; break;
        // Covers many, the one other value russianPluralForm returns.
        default: form = row.russianMany; break;
        }
    } else {
        form = englishPluralForm(count) == PluralForm::one ? row.englishOne : row.englishOther;
    }
    // Only count gets a value here. A row such as "{words} of {count} words" has a second
    // placeholder, for which this call supplies nothing.
    return fillTemplate(QString::fromUtf8(form),
                        {{QStringLiteral("count"), shownNumber.isEmpty() ? formatGroupedInteger(count) : shownNumber}});
}

// With a row found, the wording comes from the row, in English too; englishOne then goes unused
// and matters only for a phrase outside the table.
QString countedText(qint64 count, const QString &englishOne, const QString &englishOther, const QString &shownNumber)
{
    const bool russian = AppLocalizations::current().isRussian();
    if (const PluralRow *row = pluralRow(englishOther))
        return pluralRowText(*row, count, russian, shownNumber);
    // A pair without a row stays English, in its English form.
    const QString &form = englishPluralForm(count) == PluralForm::one ? englishOne : englishOther;
    // Without a row the English rule applies even when the interface is Russian: 21 gives the
    // other form, not the Russian one form.
    return fillTemplate(form, {{QStringLiteral("count"), shownNumber.isEmpty() ? formatGroupedInteger(count) : shownNumber}});
}

} // namespace zembra
