/*
 * Turns a caught exception into the text a message shows. Errors that carry a loss are worded from
 * its reason and code, the program's other errors from their own message. Opening a book has a
 * separate entry, which words SQLite errors itself and hands what remains to the general one.
 */
#include "l10n/error_words.h"

#include "data/store/project_context.h"
#include "data/util/error_text.h"
#include "data/util/errors.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <cerrno>

namespace zembra {

namespace {

// The number travels as a value beside the template, so one translated template serves every code.
UiText withCode(const char *englishTemplate, int code)
{
    return UiText::withValues(QString::fromUtf8(englishTemplate), {{QStringLiteral("code"), QString::number(code)}});
}

// The system's refusals a user can act on by name, any other by its number.
UiText systemReason(int code)
{
    switch (code) {
    case ENOENT: return UiText("its folder no longer exists");
    case EEXIST: return UiText("another file has that name now");
    case ENOSPC: return UiText("the disk is full");
    case EDQUOT: return UiText("the disk quota is used up");
    case EACCES:
    case EPERM: return UiText("Zembra may not write in its folder");
    case EROFS: return UiText("its disk is read-only");
    case EIO: return UiText("the disk could not be read or written");
    default: break;
    }
    return withCode("the system reported error {code}", code);
}

// SQLite's, by its primary result code.
UiText databaseReason(int code)
{
    // The low byte is the primary code; extended codes add detail above it. SQLITE_IOERR_READ is
    // 266, and 266 & 0xff is 10, SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_FULL: return UiText("the disk is full");
    case SQLITE_READONLY: return UiText("its disk is read-only");
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_CANTOPEN: return UiText("Zembra may not write in its folder");
    case SQLITE_IOERR: return UiText("the disk could not be read or written");
    default: break;
    }
    return withCode("the database reported error {code}", code);
}

// Why a book's file could not be written back.
UiText lossReason(const ProjectFileLoss &loss)
{
    using Reason = ProjectFileLoss::Reason;
    // The code of the loss is read only for system and database errors.
    switch (loss.reason) {
    case Reason::folderGone: return UiText("its folder no longer exists");
    case Reason::nameTaken: return UiText("another file has that name now");
    case Reason::systemError: return systemReason(loss.code);
    case Reason::databaseError: return databaseReason(loss.code);
    case Reason::other: break;
    }
    return UiText("the copy could not be written");
}

} // namespace

UiText errorWords(const std::exception_ptr &error)
{
    // The pointer must not be null, since rethrow_exception needs an exception to throw. Handlers
    // are tried from the top, so the two errors that carry a loss are worded from it before the
    // general ZembraError handler.
    try {
        std::rethrow_exception(error);
    } catch (const ProjectFileLostException &lost) {
        return UiText::withValues(
                   QStringLiteral("The book's file was deleted or moved to the Trash, and it could not be written back "
                                  "at {path}: "),
                   {{QStringLiteral("path"), lost.path()}})
               + lossReason(lost.loss());
    } catch (const ProjectCopyNotWrittenException &notWritten) {
        return lossReason(notWritten.loss());
    } catch (const ZembraError &own) {
        // Translated where the table has the whole message.
        return UiText(own.message());
    } catch (...) {
        // SQLite's "database is locked" where the window's connection met a
        // reader: said in the program's own, translated words.
        if (isDatabaseBusy(error))
            return UiText(databaseBusyText());
        return UiText::verbatim(errorText(error));
    }
}

UiText currentErrorWords()
{
    return errorWords(std::current_exception());
}

UiText openingErrorWords(const std::exception_ptr &error)
{
    // Asked before the switch, which has no case for SQLITE_BUSY: that code would reach
    // databaseReason and read as error 5.
    if (isDatabaseBusy(error))
        return UiText(databaseBusyText());
    try {
        std::rethrow_exception(error);
    } catch (const SQLite::Exception &database) {
        switch (database.getErrorCode() & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_FORMAT:
        case SQLITE_SCHEMA:
        case SQLITE_ERROR:
            return UiText("the file is damaged or is not a Zembra book");
        // databaseReason words these three as a refusal to write in the folder, which would
        // mislead about a file being opened.
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return UiText("the file could not be opened");
        case SQLITE_NOMEM:
            return UiText("there was not enough memory");
        default:
            break;
        }
        return databaseReason(database.getErrorCode());
    } catch (...) {
    }
    // Errors of other types end up here, and the same pointer is thrown a second time inside
    // errorWords.
    return errorWords(error);
}

} // namespace zembra
