#pragma once

#include <QString>
#include <span>

namespace zembra {

// The Russian translations of the interface: the English text, exactly as the
// calling code spells it, is the key. The rows are data, kept together in
// translation_table.cpp and grouped by the screen that shows them.
struct TranslationRow {
    const char *english; // UTF-8
    const char *russian; // UTF-8
};

std::span<const TranslationRow> translationTable();

// The Russian value of an English key, or null when the table has no row.
const QString *russianTranslation(const QString &english);

} // namespace zembra
