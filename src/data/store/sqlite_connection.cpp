#include "data/store/sqlite_connection.h"

#include "data/util/errors.h"
#include "data/util/file_bytes.h"
#include "data/store/sql_helpers.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <mutex>

namespace zembra {

namespace {

// SQLite assembles a row of tens of megabytes (a long card text on its way
// into the file) in one allocation of its own; faulting that memory in page
// by page costs more than copying the row into it, most of all on a virtual
// machine. Its allocations of many megabytes are backed by huge pages.
constexpr int kLargeAllocationBytes = 4 * 1024 * 1024;

sqlite3_mem_methods systemAllocator{};

void *allocateWithHugePages(int bytes)
{
    void *memory = systemAllocator.xMalloc(bytes);
    if (memory && bytes >= kLargeAllocationBytes)
        adviseHugePages(memory, bytes);
    return memory;
}

// Before SQLite's first use only: once SQLite runs (a test that opened a
// database of its own first), its allocator stays as it is.
void adviseLargeSqliteAllocations()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_mem_methods methods{};
        if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &methods) != SQLITE_OK || !methods.xMalloc)
            return;
        systemAllocator = methods;
        methods.xMalloc = allocateWithHugePages;
        if (sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) != SQLITE_OK)
            systemAllocator = {};
    });
}

// The connection writes: it holds a write transaction (its commit waits for
// the readers), or the statement that waits is one that writes.
bool writes(sqlite3 *handle)
{
    if (sqlite3_txn_state(handle, nullptr) == SQLITE_TXN_WRITE)
        return true;
    for (sqlite3_stmt *statement = sqlite3_next_stmt(handle, nullptr); statement;
         statement = sqlite3_next_stmt(handle, statement)) {
        if (sqlite3_stmt_busy(statement) && !sqlite3_stmt_readonly(statement))
            return true;
    }
    return false;
}

} // namespace

BusyWait::BusyWait(std::chrono::milliseconds whileWriting)
    : m_whileWriting(whileWriting)
{
}

void BusyWait::install(SQLite::Database &db)
{
    m_handle = db.getHandle();
    sqlite3_busy_handler(m_handle, &BusyWait::retry, this);
}

int BusyWait::retry(void *context, int attempts)
{
    const auto *wait = static_cast<const BusyWait *>(context);
    const qint64 limit = wait->m_handle && writes(wait->m_handle) ? qint64(wait->m_whileWriting.count())
                                                                 : qint64(kBusyTimeoutMilliseconds);
    // SQLite's own steps: short sleeps first, as most locks go at once.
    static constexpr int delays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    constexpr int steps = int(std::size(delays));
    qint64 waited = 0;
    for (int i = 0; i < std::min(attempts, steps); ++i)
        waited += delays[i];
    if (attempts > steps)
        waited += qint64(attempts - steps) * delays[steps - 1];
    const qint64 delay = std::min<qint64>(delays[std::min(attempts, steps - 1)], limit - waited);
    if (delay <= 0)
        return 0;
    sqlite3_sleep(int(delay));
    return 1;
}

std::unique_ptr<SQLite::Database> openSqliteConnection(const QString &path)
{
    adviseLargeSqliteAllocations();
    auto db = std::make_unique<SQLite::Database>(path.toStdString(),
                                                 SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // Database files come from outside: keep their schema from running
    // functions or corrupting the file on purpose, and never load extensions.
    sqlite3 *handle = db->getHandle();
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // Another process may hold the file's lock for a moment (the same book
    // open twice, a backup while another instance writes): wait for it
    // instead of failing at once with "database is locked".
    sqlite3_busy_timeout(handle, kBusyTimeoutMilliseconds);
    db->exec("PRAGMA trusted_schema = OFF");
    // SQLite keeps this per connection; every ON DELETE rule depends on it.
    db->exec("PRAGMA foreign_keys = ON");
    return db;
}

int readUserVersion(SQLite::Database &db)
{
    return db.execAndGet("PRAGMA user_version").getInt();
}

bool hasSchemaObjects(SQLite::Database &db)
{
    return db.execAndGet("SELECT count(*) FROM sqlite_schema").getInt() > 0;
}

std::optional<DatabaseHeader> DatabaseHeader::read(QByteArrayView bytes)
{
    // Every SQLite database starts with these 16 bytes, its end byte included.
    static constexpr char magic[] = "SQLite format 3";
    if (bytes.size() < size || bytes.first(sizeof magic) != QByteArrayView(magic, sizeof magic))
        return std::nullopt;
    const auto byteAt = [&](qsizetype offset) { return static_cast<quint32>(static_cast<quint8>(bytes[offset])); };
    const auto number = [&](qsizetype offset) {
        return static_cast<qint32>(byteAt(offset) << 24 | byteAt(offset + 1) << 16 | byteAt(offset + 2) << 8
                                   | byteAt(offset + 3));
    };
    DatabaseHeader header;
    const auto pageSize = static_cast<int>(byteAt(16) << 8 | byteAt(17));
    header.pageSize = pageSize == 1 ? 65536 : pageSize;
    header.schemaCookie = number(40);
    header.userVersion = number(60);
    header.applicationId = number(68);
    return header;
}

DatabaseVerdict judgeDatabase(const DatabaseHeader &header, int schemaVersion)
{
    // Never write a schema into someone else's database: one that names
    // another program, one numbered as no version of this one is, or one
    // without a version that has had a schema (emptied since, it is still
    // theirs).
    if (header.applicationId != 0 || header.userVersion < 0 || (header.userVersion == 0 && header.schemaCookie != 0))
        return DatabaseVerdict::foreign;
    if (header.userVersion > schemaVersion)
        return DatabaseVerdict::newerVersion;
    return DatabaseVerdict::opens;
}

std::unique_ptr<SQLite::Database> openVersionedDatabase(const QString &path, const VersionedSchema &schema)
{
    auto db = openSqliteConnection(path);

    DatabaseHeader header;
    header.userVersion = readUserVersion(*db);
    header.applicationId = db->execAndGet("PRAGMA application_id").getInt();
    header.schemaCookie = db->execAndGet("PRAGMA schema_version").getInt();
    switch (judgeDatabase(header, schema.version)) {
    case DatabaseVerdict::opens:
        break;
    case DatabaseVerdict::newerVersion:
        throw StateError(schema.newerVersionMessage);
    case DatabaseVerdict::foreign:
        throw StateError(schema.foreignFileMessage);
    }
    const int version = header.userVersion;
    if (version == schema.version)
        return db;
    // A header written by hand may say nothing of the schema it holds.
    if (version == 0 && hasSchemaObjects(*db))
        throw StateError(schema.foreignFileMessage);

    sql::Transaction transaction(*db, sql::Transaction::Kind::exclusive);
    if (version == 0)
        schema.create(*db);
    else
        schema.upgrade(*db, version);
    db->exec("PRAGMA user_version = " + std::to_string(schema.version));
    transaction.commit();
    return db;
}

} // namespace zembra
