// Counts take the plural form of the interface language: English one and
// other, Russian one, few and many.
#include "l10n/plural.h"
#include "l10n/app_localizations.h"
#include "localization_scope_guard.h"

#include <gtest/gtest.h>

using namespace zembra;

namespace {

// Hands counts and a pair of English phrases to countedText, which picks the form for the current
// language and puts the number in place of {count}. The same English pair serves both languages:
// under Russian it leads to a plural table row with three forms. Chosen samples come first, then a
// walk over the whole table, and last the number rule of AppLocalizations::text is held to the
// same results. The language is no argument of countedText, so it must be set before the call.
class CountedText : public LocalizationTest
{
};

TEST_F(CountedText, takesTheLanguagesPluralForm)
{
    // The last digit alone does not decide the Russian form: 21 and 101 take the form of 1, but 11
    // and 111 take the many form, as do 12, 14 and 112 although 2 and 4 take few. Numbers from a
    // thousand up are also shown in groups of three digits, so 1004 checks the grouping and the
    // few form at once.
    const struct {
        qint64 count;
        const char *english;
        const char *russian;
    } cases[] = {
        {0, "0 notes", "0 заметок"},     {1, "1 note", "1 заметка"},       {2, "2 notes", "2 заметки"},
        {4, "4 notes", "4 заметки"},     {5, "5 notes", "5 заметок"},      {11, "11 notes", "11 заметок"},
        {12, "12 notes", "12 заметок"},  {14, "14 notes", "14 заметок"},   {21, "21 notes", "21 заметка"},
        {22, "22 notes", "22 заметки"},  {25, "25 notes", "25 заметок"},   {101, "101 notes", "101 заметка"},
        {111, "111 notes", "111 заметок"}, {112, "112 notes", "112 заметок"}, {1004, "1 004 notes", "1 004 заметки"},
        {600000, "600 000 notes", "600 000 заметок"},
    };
    for (const auto &c : cases) {
        useEnglish();
        EXPECT_EQ(countedText(c.count, QStringLiteral("{count} note"), QStringLiteral("{count} notes")),
                  QString::fromUtf8(c.english));
        useRussian();
        EXPECT_EQ(countedText(c.count, QStringLiteral("{count} note"), QStringLiteral("{count} notes")),
                  QString::fromUtf8(c.russian));
    }
}

TEST_F(CountedText, phrasesAgreeWithTheirCountAndKeepTheShownNumber)
{
    useRussian();
    EXPECT_EQ(countedText(3, QStringLiteral("{count} section"), QStringLiteral("{count} sections")),
              QStringLiteral("3 раздела"));
    // The table holds whole phrases, not nouns: after "из" the noun for 1 is "карточки", not the
    // "карточка" a bare count would have.
    EXPECT_EQ(countedText(1, QStringLiteral("Created ordered structure from {count} card"),
                          QStringLiteral("Created ordered structure from {count} cards")),
              QStringLiteral("Создана упорядоченная структура из 1 карточки"));
    // The fourth argument is the number as it is to be shown. The form still comes from the first
    // one: 12345 ends in 45, so it takes the many form "слов".
    EXPECT_EQ(countedText(12345, QStringLiteral("{count} word"), QStringLiteral("{count} words"), QStringLiteral("12 345")),
              QStringLiteral("12 345 слов"));
    useEnglish();
    EXPECT_EQ(countedText(1, QStringLiteral("Created ordered structure from {count} card"),
                          QStringLiteral("Created ordered structure from {count} cards")),
              QStringLiteral("Created ordered structure from 1 card"));
    EXPECT_EQ(countedText(1, QStringLiteral("{count} group"), QStringLiteral("{count} groups")), QStringLiteral("1 group"));
    // A phrase without a Russian row stays English, in its English form.
    useRussian();
    EXPECT_EQ(countedText(1, QStringLiteral("{count} widget"), QStringLiteral("{count} widgets")),
              QStringLiteral("1 widget"));
}

// Every count text of the interface, fed the numbers whose forms differ, in
// both languages: the English one form for 1 alone, the Russian one form for
// 1 and 21, few for 2 and 22, many for 0, 5 and 11.
TEST_F(CountedText, everyCountTextTakesTheFormOfItsNumber)
{
    // The values index the russian[] array built below, so their order must stay one, few, many.
    enum Russian { one, few, many };
    const struct {
        qint64 count;
        bool englishOne;
        Russian russian;
    } numbers[] = {{0, false, many}, {1, true, one}, {2, false, few}, {5, false, many},
                   {11, false, many}, {21, false, one}, {22, false, few}};
    // Stops here if the table comes back nearly empty; the loop would otherwise pass without
    // checking much.
    ASSERT_GT(pluralTable().size(), 40u);
    for (const PluralRow &row : pluralTable()) {
        const QString englishOne = QString::fromUtf8(row.englishOne);
        const QString englishOther = QString::fromUtf8(row.englishOther);
        const QString russian[] = {QString::fromUtf8(row.russianOne), QString::fromUtf8(row.russianFew),
                                   QString::fromUtf8(row.russianMany)};
        for (const auto &n : numbers) {
            // Plain digits match what countedText shows only because the numbers above stay below
            // a thousand, where nothing is grouped.
            const QString number = QString::number(n.count);
            // Works on a copy of the form, since QString::replace changes the string it is called
            // on and the forms are used again for the next number.
            const auto filled = [&](const QString &form) {
                return QString(form).replace(QStringLiteral("{count}"), number);
            };
            useEnglish();
            EXPECT_EQ(countedText(n.count, englishOne, englishOther), filled(n.englishOne ? englishOne : englishOther))
                << row.englishOther << " " << n.count;
            useRussian();
            EXPECT_EQ(countedText(n.count, englishOne, englishOther), filled(russian[n.russian]))
                << row.englishOther << " " << n.count;
        }
        // A noun after its number agrees with it: "1 слово" is not "5 слов".
        // Only a count after a colon ("Использований: 5") keeps one form.
        if (!row.russianMany[0] || QString::fromUtf8(row.russianMany).contains(QLatin1String(": {count}")))
            continue;
        EXPECT_NE(russian[0], russian[2]) << row.englishOther;
        EXPECT_NE(englishOne, englishOther) << row.englishOther;
    }
}

TEST_F(CountedText, theCountRuleOfTheLookupAgreesLikeEveryOtherCount)
{
    // This object carries its own language, so the four lookups below do not depend on the shared
    // scope.
    const AppLocalizations russian(QStringLiteral("ru"));
    // The lookup gets a finished English text, number included, and takes the plural noun even
    // after 1, which English itself would not write: "1 words" still gives the singular "слово".
    EXPECT_EQ(russian.text(QStringLiteral("1 words")), QStringLiteral("1 слово"));
    EXPECT_EQ(russian.text(QStringLiteral("2 characters")), QStringLiteral("2 знака"));
    EXPECT_EQ(russian.text(QStringLiteral("21 tokens")), QStringLiteral("21 токен"));
    EXPECT_EQ(russian.text(QStringLiteral("11 paragraphs")), QStringLiteral("11 абзацев"));
    // countedText reads the shared scope, so it needs the switch before its results can be
    // compared with those of the object above.
    useRussian();
    for (const qint64 n : {0, 1, 2, 5, 11, 21, 22}) {
        EXPECT_EQ(russian.text(QString::number(n) + QStringLiteral(" words")),
                  countedText(n, QStringLiteral("{count} word"), QStringLiteral("{count} words")));
        EXPECT_EQ(russian.text(QString::number(n) + QStringLiteral(" structure items")),
                  countedText(n, QStringLiteral("{count} structure item"), QStringLiteral("{count} structure items")));
    }
}

} // namespace
