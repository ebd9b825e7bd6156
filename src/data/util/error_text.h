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

// The error is SQLite's "database is locked": a lock another connection held
// (another program reading the book) outlasted this connection's wait for it.
// What failed changed nothing and may be tried again.
bool isDatabaseBusy(const std::exception_ptr &error);
bool isCurrentErrorDatabaseBusy();

// What the user reads for such an error, in place of SQLite's words.
QString databaseBusyText();

} // namespace zembra
