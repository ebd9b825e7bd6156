#pragma once

#include <QString>

#include <array>

class QComboBox;
class QWidget;

namespace zembra {

// The languages offered for articles and translations, by their English
// names (the value a request keeps); the drop-downs show them translated.
inline constexpr std::array<const char *, 20> articleLanguages{
    "English", "Russian",  "Spanish", "Chinese (Simplified)", "Hindi",   "Arabic",     "Portuguese",
    "French",  "German",   "Japanese", "Korean",              "Italian", "Turkish",    "Polish",
    "Bengali", "Dutch",    "Indonesian", "Vietnamese",        "Persian", "Hebrew"};

// Fills a drop-down with the languages and selects the given one.
void fillArticleLanguages(QComboBox *box, const QString &selected);
// A drop-down of the languages showing *language; a choice is written back to it.
QComboBox *articleLanguageBox(const QString &objectName, QString *language, QWidget *parent);

} // namespace zembra
