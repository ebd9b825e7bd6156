#pragma once

#include <QByteArrayView>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace SQLite { class Database; }
struct sqlite3;

namespace zembra {

// How long a statement waits for a lock another connection holds before it
// fails with "database is locked".
inline constexpr int kBusyTimeoutMilliseconds = 5000;

// How long a connection waits for a lock another connection holds, told
// apart by what it waits for. A write waits for the readers of the file to
// let go before it commits, and another program (a backup tool, a copy in
// progress) may read for as long as it likes: it waits at most `whileWriting`
// and then fails with "database is locked", changing nothing. A read waits
// only for a writer's commit, which ends soon, and keeps the usual
// kBusyTimeoutMilliseconds. It serves one connection at a time and outlives
// it.
class BusyWait
{
public:
    explicit BusyWait(std::chrono::milliseconds whileWriting);
    BusyWait(const BusyWait &) = delete;
    BusyWait &operator=(const BusyWait &) = delete;

    void setWhileWriting(std::chrono::milliseconds wait) { m_whileWriting = wait; }
    std::chrono::milliseconds whileWriting() const { return m_whileWriting; }
    // Replaces the connection's busy timeout with this wait.
    void install(SQLite::Database &db);

private:
    static int retry(void *wait, int attempts);

    std::chrono::milliseconds m_whileWriting;
    sqlite3 *m_handle = nullptr;
};

// Opens the SQLite file at path for reading and writing (SQLite creates an
// empty file when none exists) and applies the settings every connection of
// the program uses: defensive mode, an untrusted schema, no extension loading,
// foreign keys on and a busy timeout of kBusyTimeoutMilliseconds. The journal
// stays SQLite's default rollback journal, so a database is always one file.
std::unique_ptr<SQLite::Database> openSqliteConnection(const QString &path);

// The file's user_version, which is its schema version.
int readUserVersion(SQLite::Database &db);

// True when the file already holds tables, indexes or other schema objects.
bool hasSchemaObjects(SQLite::Database &db);

// The schema of a database file that carries its version in user_version.
struct VersionedSchema
{
    int version = 0;
    // Builds the schema of a new file (version 0, no schema objects).
    std::function<void(SQLite::Database &)> create;
    // Brings a file of the given older version to the current schema.
    std::function<void(SQLite::Database &, int)> upgrade;
    // Why a file of a newer version, or a non-empty database of another
    // program, is refused.
    QString newerVersionMessage;
    QString foreignFileMessage;
};

// What a database file's header says about it (SQLite's file format: the
// first 100 bytes of the file, the numbers most significant byte first).
struct DatabaseHeader
{
    // Offset 16; 65536 where the file says 1.
    int pageSize = 0;
    // Offset 40: raised by every change of the schema, so 0 while the file
    // never held a table, an index, a view or a trigger.
    qint32 schemaCookie = 0;
    // Offset 60: the file's user_version, its schema version.
    qint32 userVersion = 0;
    // Offset 68: the program that made the file, for programs that say so.
    qint32 applicationId = 0;

    static constexpr qsizetype size = 100;
    // The header of the bytes a file starts with; none when they do not
    // start as an SQLite database does, or are fewer than a header.
    static std::optional<DatabaseHeader> read(QByteArrayView bytes);
};

// How openVersionedDatabase takes a file of these header values.
enum class DatabaseVerdict {
    // New (version 0 with nothing in it), older, or of this version.
    opens,
    // Of a later version of the program.
    newerVersion,
    // Another program's: it names itself, carries a version below 0, or is
    // a database of version 0 whose schema was ever written to.
    foreign,
};

// The opening's rules on the header's values alone, so that a file handed
// over from outside is judged as its opening would judge it before anything
// else is done with it. The program's files carry no application id.
DatabaseVerdict judgeDatabase(const DatabaseHeader &header, int schemaVersion);

// Opens the file with openSqliteConnection and brings it to schema.version:
// a new file gets the schema, an older one is upgraded, and the new version is
// written, all in one exclusive transaction, so a failure leaves the file as
// it was. A file judgeDatabase does not open, or one of version 0 that holds
// schema objects, is refused with StateError and left untouched.
std::unique_ptr<SQLite::Database> openVersionedDatabase(const QString &path, const VersionedSchema &schema);

} // namespace zembra
