#pragma once

#include <QString>
#include <exception>

namespace zembra {

// The text of a caught error as commands report it: the fixed message of the
// program's own errors, SQLite's message for database errors, and the
// description of anything else.
QString errorText(const std::exception_ptr &error);

// The same for the exception being handled; call it inside a catch block.
QString currentErrorText();

} // namespace zembra
