#pragma once

#include <QString>
#include <QtGlobal>
#include <span>

namespace zembra {

// The plural form a count takes: English has one and other; Russian has one
// (1, 21, 101), few (2-4, 22-24) and many (0, 5-20, 25-30, 11-14).
enum class PluralForm { one, few, many, other };

PluralForm englishPluralForm(qint64 count);
PluralForm russianPluralForm(qint64 count);

// The Russian forms of one counted phrase, keyed by its English forms. Each
// text holds "{count}" where the number goes.
struct PluralRow {
    const char *englishOne;
    const char *englishOther;
    const char *russianOne;
    const char *russianFew;
    const char *russianMany;
};

std::span<const PluralRow> pluralTable();

// The row whose English forms are these (its other form decides), or null.
const PluralRow *pluralRow(const QString &englishOther);

// One row's form for a count, in Russian or English, with "{count}" replaced
// by `shownNumber` (the count's grouped digits when empty).
QString pluralRowText(const PluralRow &row, qint64 count, bool russian, const QString &shownNumber = {});

// A count with its words in the plural form of the interface language in
// force; every count the interface shows is built here: countedText(3, "{count} note", "{count} notes") is "3 notes", or
// "3 заметки" in Russian. The number is shown as `shownNumber` when given,
// else in grouped digits (formatGroupedInteger: "600 000 words"). A pair
// without a Russian row stays English.
QString countedText(qint64 count, const QString &englishOne, const QString &englishOther,
                    const QString &shownNumber = {});

} // namespace zembra
