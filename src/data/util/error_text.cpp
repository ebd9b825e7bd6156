/*
 * Turns a caught exception into text to show, and recognises a busy database, by rethrowing it and
 * letting the catch clauses sort it by type.
 */
#include "data/util/error_text.h"

#include "data/util/errors.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <stdexcept>

namespace zembra {

QString errorText(const std::exception_ptr &error)
{
    // SQLite::Exception derives from std::exception, so its handler must stand before the general
    // one, or the busy text would never be chosen.
    try {
        std::rethrow_exception(error);
    } catch (const ZembraError &e) {
        return e.message();
    } catch (const SQLite::Exception &e) {
        // SQLite's "database is locked" says nothing of who holds the book.
        if ((e.getErrorCode() & 0xff) == SQLITE_BUSY)
            return databaseBusyText();
        return QString::fromUtf8(e.what());
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// Call it from within a catch block, while an exception is being handled.
QString currentErrorText()
{
    return errorText(std::current_exception());
}

bool isDatabaseBusy(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const SQLite::Exception &e) {
        // The low byte holds the primary code, so extended codes match too: 517 & 0xff is 5,
        // SQLITE_BUSY.
        return (e.getErrorCode() & 0xff) == SQLITE_BUSY;
    } catch (...) {
        return false;
    }
}

bool isCurrentErrorDatabaseBusy()
{
    return isDatabaseBusy(std::current_exception());
}

QString databaseBusyText()
{
    return QStringLiteral("Another program is reading the book");
}

} // namespace zembra
