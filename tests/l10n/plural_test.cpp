// Counts take the plural form of the interface language: English one and
// other, Russian one, few and many.
#include "l10n/plural.h"
#include "localization_scope_guard.h"

#include <gtest/gtest.h>

using namespace zembra;

namespace {

class CountedText : public LocalizationTest
{
};

TEST_F(CountedText, takesTheLanguagesPluralForm)
{
    const struct {
        qint64 count;
        const char *english;
        const char *russian;
    } cases[] = {
        {0, "0 notes", "0 заметок"},     {1, "1 note", "1 заметка"},       {2, "2 notes", "2 заметки"},
        {4, "4 notes", "4 заметки"},     {5, "5 notes", "5 заметок"},      {11, "11 notes", "11 заметок"},
        {12, "12 notes", "12 заметок"},  {14, "14 notes", "14 заметок"},   {21, "21 notes", "21 заметка"},
        {22, "22 notes", "22 заметки"},  {25, "25 notes", "25 заметок"},   {101, "101 notes", "101 заметка"},
        {111, "111 notes", "111 заметок"}, {112, "112 notes", "112 заметок"}, {1004, "1004 notes", "1004 заметки"},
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
    EXPECT_EQ(countedText(1, QStringLiteral("Created ordered structure from {count} card"),
                          QStringLiteral("Created ordered structure from {count} cards")),
              QStringLiteral("Создана упорядоченная структура из 1 карточки"));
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

} // namespace
