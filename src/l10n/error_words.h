#pragma once

#include "l10n/ui_text.h"

#include <exception>

namespace zembra {

// A caught error as the message that names it shows it, in the interface
// language: an error of the program that carries its parts as values (a
// book's file that could not be written back, and why) is worded from them;
// the fixed English message of any other error of the program is translated
// as a whole where the table has it; the rest (SQLite's, the system's, a
// message with values in it) is shown as it is.
UiText errorWords(const std::exception_ptr &error);

// The same for the exception being handled; call it inside a catch block.
UiText currentErrorWords();

// Why a book could not be opened, always in the program's own words: an
// error of SQLite is named by what it means for the file (damaged, not
// readable, a full disk), never by SQLite's own text; any other error as
// errorWords words it.
UiText openingErrorWords(const std::exception_ptr &error);

} // namespace zembra
