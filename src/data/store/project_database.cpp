#include "data/store/project_database.h"
#include "data/store/project_context.h"
#include "data/store/project_database_internal.h"

#include "data/util/ecma_whitespace.h"
#include "data/util/errors.h"
#include "data/util/owned_files.h"
#include "data/store/project_schema.h"
#include "data/store/sql_helpers.h"
#include "data/store/sqlite_connection.h"

#include <QFile>
#include <QRandomGenerator>
#include <SQLiteCpp/Database.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zembra {

ProjectContext::ProjectContext(QString path)
    : m_path(std::move(path))
{
}

ProjectContext::~ProjectContext()
{
    // The connection goes before the claim does.
    close();
}

void ProjectContext::claimFile(UnprovenClaim unproven)
{
    m_claimsFile = true;
    m_unprovenClaim = unproven;
    takeClaim();
}

void ProjectContext::takeClaim()
{
    if (!m_claimsFile || (m_claim.holds() && m_claim.isOn(m_path)))
        return;
    // A file put in place of the claimed one is claimed before the old
    // claim is let go of.
    m_claim = ProjectFileClaim::take(m_path, m_unprovenClaim);
    // Taking over was the user's answer for that one claim only. An opening
    // that only reads takes nothing over and leaves that claim where it is:
    // the answer stands for it.
    if (m_claim.holds())
        m_unprovenClaim = UnprovenClaim::refuse;
}

std::unique_ptr<SQLite::Database> ProjectContext::openConnection()
{
    VersionedSchema schema;
    schema.version = kProjectSchemaVersion;
    schema.create = [this](SQLite::Database &db) {
        createSchema(db);
        if (m_schemaHook)
            m_schemaHook(db);
    };
    schema.upgrade = [this](SQLite::Database &db, int oldVersion) {
        upgradeSchema(db, oldVersion, [this] { return newUuidV4(); });
        if (m_schemaHook)
            m_schemaHook(db);
    };
    schema.newerVersionMessage = QStringLiteral("This project was created by a newer version of Zembra.");
    schema.foreignFileMessage = QStringLiteral("This file is not a Zembra project.");
    return openVersionedDatabase(m_path, schema);
}

SQLite::Database &ProjectContext::database()
{
    // SQLite looks for a journal to replay whenever it takes the file's lock
    // anew, so the side files are checked before every use outside a
    // transaction, and before the file is opened at all.
    if (m_connection && !detail::connectionInUse(m_connection->getHandle()))
        checkSideFiles(ProjectSideFileException::When::inUse);
    if (m_connection)
        checkOpenedFile();
    if (!m_connection) {
        takeClaim();
        checkSideFiles(m_openedOnce ? ProjectSideFileException::When::inUse
                                    : ProjectSideFileException::When::opening);
        m_connection = openConnection(); // on failure nothing is cached
        noteOpenedFile();
        if (m_busyWait)
            m_busyWait->install(*m_connection);
        watchOpenedFile();
        sqlite3 *handle = m_connection->getHandle();
        sqlite3_update_hook(
            handle,
            [](void *context, int, const char *, const char *table, sqlite3_int64) {
                if (std::strcmp(table, "project_images") == 0)
                    ++static_cast<ProjectContext *>(context)->m_imageTableChanges;
            },
            this);
        // A rollback may undo image changes the cache has seen.
        sqlite3_rollback_hook(
            handle, [](void *context) { ++static_cast<ProjectContext *>(context)->m_imageTableChanges; }, this);
    }
    return *m_connection;
}

bool ProjectContext::isReadOnly()
{
    return sqlite3_db_readonly(database().getHandle(), "main") == 1;
}

void ProjectContext::setWriteBusyWait(std::chrono::milliseconds wait)
{
    if (!m_busyWait)
        m_busyWait = std::make_unique<BusyWait>(wait);
    m_busyWait->setWhileWriting(wait);
    if (m_connection)
        m_busyWait->install(*m_connection);
}

std::chrono::milliseconds ProjectContext::writeBusyWait() const
{
    return m_busyWait ? m_busyWait->whileWriting() : std::chrono::milliseconds(kBusyTimeoutMilliseconds);
}

void ProjectContext::closeConnection()
{
    forgetOpenedFile();
    m_connection.reset();
    m_imageSummaries.reset();
}

void ProjectContext::close()
{
    closeConnection();
    m_claim.release();
}

ProjectDatabase::ProjectDatabase(QString path)
    : m_context(std::move(path))
{
}

ProjectDatabase::~ProjectDatabase() = default;

bool ProjectDatabase::checkIntegrity()
{
    const auto rows = sql::queryRows(database(), "PRAGMA quick_check");
    if (rows.size() != 1)
        return false;
    const SqlValue *value = rows.front().find(u"quick_check");
    const QString *text = value ? std::get_if<QString>(value) : nullptr;
    return text && *text == QLatin1String("ok");
}

void ProjectDatabase::createSnapshot(const QString &targetPath)
{
    SQLite::Database &db = database();
    // SQLite writes into an empty file that is there: the copy is made
    // first, with the book's permission bits, so it is never readable by
    // more users than the book, not even while it is written. Once written
    // it has exactly the book's bits, and from the start the book's group.
    const FilePermissions permissions = m_context.bookPermissions();
    const int descriptor = createFileWithPermissions(targetPath, whileWritten(permissions));
    if (descriptor < 0) {
        if (errno == EEXIST)
            throw SQLite::Exception("output file already exists", SQLITE_ERROR);
        throw SQLite::Exception(std::string("unable to create the copy: ") + std::strerror(errno), SQLITE_CANTOPEN);
    }
    try {
        sql::execute(db, "VACUUM INTO ?", targetPath);
    } catch (...) {
        ::close(descriptor);
        QFile::remove(targetPath);
        throw;
    }
    // SQLite has let go of the copy: this descriptor holds no lock of it.
    setFinalPermissions(descriptor, permissions);
    ::close(descriptor);
}

qint64 ProjectContext::now() const
{
    if (m_clock)
        return m_clock();
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    // Floor division: rounds towards negative infinity for times before 1970.
    return qint64(micros / 1000 - (micros % 1000 < 0 ? 1 : 0));
}

QString ProjectContext::newUuidV4() const
{
    std::array<quint8, 16> bytes{};
    if (m_randomBytes) {
        m_randomBytes(bytes);
    } else {
        // QRandomGenerator::system() draws from the operating system's
        // cryptographically secure source.
        for (auto &byte : bytes)
            byte = quint8(QRandomGenerator::system()->bounded(256));
    }
    return formatUuidV4(bytes);
}

QString ProjectContext::formatUuidV4(std::array<quint8, 16> bytes)
{
    bytes[6] = quint8((bytes[6] & 0x0F) | 0x40);
    bytes[8] = quint8((bytes[8] & 0x3F) | 0x80);
    static const char digits[] = "0123456789abcdef";
    QString uuid;
    uuid.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            uuid += QLatin1Char('-');
        uuid += QLatin1Char(digits[bytes[size_t(i)] >> 4]);
        uuid += QLatin1Char(digits[bytes[size_t(i)] & 0x0F]);
    }
    return uuid;
}

std::optional<QString> detail::nonEmptyIdentifier(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString trimmed = ecma::trim(*text);
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QString> detail::nullableText(const std::optional<QString> &text)
{
    return detail::nonEmptyIdentifier(text);
}

} // namespace zembra
