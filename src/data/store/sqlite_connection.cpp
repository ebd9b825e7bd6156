#include "data/store/sqlite_connection.h"

#include "data/util/errors.h"
#include "data/util/file_bytes.h"
#include "data/store/sql_helpers.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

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

} // namespace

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

std::unique_ptr<SQLite::Database> openVersionedDatabase(const QString &path, const VersionedSchema &schema)
{
    auto db = openSqliteConnection(path);

    const int version = readUserVersion(*db);
    if (version == schema.version)
        return db;
    if (version > schema.version)
        throw StateError(schema.newerVersionMessage);
    // Never write a schema into someone else's database.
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
