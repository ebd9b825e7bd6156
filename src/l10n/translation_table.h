#pragma once

#include <QString>
#include <QStringList>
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

// An English text without its context: a key that reads alike in English but
// needs two Russian texts carries the place it is shown after a bar
// ("Appearance|character" for a person's looks, "Appearance" for the
// settings); English shows the text before the bar.
QString textWithoutContext(const QString &english);

// A text the Russian interface shows in English on purpose, with where it is
// shown: the object name of the widget that shows it or of one of its parents
// (empty: anywhere). An empty text keeps every text of that widget English.
struct KeptEnglishText {
    const char *text;
    const char *where;
    const char *note; // why it stays English
};

std::span<const KeptEnglishText> keptEnglishTexts();

// Names written alike in every language: the product, file formats, units
// and marks that are not English words.
std::span<const char *const> namesInEveryLanguage();

// Templates of the program's error messages that carry one value, each a
// key of the table with one placeholder: an error's message, which is the
// template with the value in its place, is translated through its template.
std::span<const char *const> errorMessagesWithValue();

// Whether a text (or every text of the widget) named `objectNames` (the
// widget's and its parents') is one the Russian interface keeps English.
bool isKeptEnglish(const QString &text, const QStringList &objectNames);

} // namespace zembra
