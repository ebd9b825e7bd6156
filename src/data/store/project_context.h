#pragma once

#include "data/records/image_records.h"
#include "data/store/project_file_claim.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace SQLite { class Database; }

namespace zembra {

// The state every area of a project file shares: its path, its one
// connection (opened on first use, which creates or upgrades the schema), the
// opening's claim on the file, the clock and the source of UUIDs. Each
// ProjectDatabase owns one.
class ProjectContext
{
public:
    using Clock = std::function<qint64()>;
    using RandomBytes = std::function<void(std::array<quint8, 16> &)>;

    explicit ProjectContext(QString path);
    ~ProjectContext();
    ProjectContext(const ProjectContext &) = delete;
    ProjectContext &operator=(const ProjectContext &) = delete;

    const QString &path() const { return m_path; }

    // Throws SQLite's error for a file that is not a database, and StateError
    // for a file of a newer version or one that is not a project; on failure
    // nothing is cached and the next call tries again. An opening that
    // claims its file throws ProjectFileClaimedException, before the file is
    // touched, when another program has the book.
    SQLite::Database &database();
    bool isOpen() const { return m_connection != nullptr; }
    // Closes the connection and lets go of the claim.
    void close();
    // Closes the connection but keeps the claim, for a caller that replaces
    // the file and opens it again at once: no other program can take the
    // book in between.
    void closeConnection();

    // Makes this an opening that claims its file (ProjectFileClaim): now, and
    // again whenever the connection opens after close() or finds another file
    // at the path (a restore renames a new file into place). Throws
    // ProjectFileClaimedException when another program has the book; with
    // UnprovenClaim::takeOver the first claim takes over one that cannot be
    // proven live.
    void claimFile(UnprovenClaim unproven = UnprovenClaim::refuse);

    // Milliseconds since the epoch, taken once per operation.
    qint64 now() const;
    // A random version-4 UUID in lower case with hyphens.
    QString newUuidV4() const;
    static QString formatUuidV4(std::array<quint8, 16> bytes);

    // The image listing without bytes, kept between calls: reading it means
    // walking past every image's bytes in the file, so it is read again only
    // when the image table may have changed, through this connection (any
    // statement, or a rollback) or through another one.
    struct ImageSummaryCache
    {
        std::vector<BookImageSummary> images;
        quint64 changes = 0;
        qint64 dataVersion = 0;
    };
    std::optional<ImageSummaryCache> &imageSummaryCache() { return m_imageSummaries; }
    // Counts row changes of the image table made through this connection and
    // rollbacks of its transactions.
    quint64 imageTableChanges() const { return m_imageTableChanges; }

    // Time and randomness can be replaced so that tests are exact.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setRandomBytes(RandomBytes source) { m_randomBytes = std::move(source); }
    // Runs inside the opening's schema transaction, after the schema was
    // created or upgraded and before the version is written.
    void setSchemaHook(std::function<void(SQLite::Database &)> hook) { m_schemaHook = std::move(hook); }

private:
    std::unique_ptr<SQLite::Database> openConnection();

    void takeClaim();

    QString m_path;
    bool m_claimsFile = false;
    UnprovenClaim m_unprovenClaim = UnprovenClaim::refuse;
    ProjectFileClaim m_claim;
    std::unique_ptr<SQLite::Database> m_connection;
    Clock m_clock;
    RandomBytes m_randomBytes;
    std::function<void(SQLite::Database &)> m_schemaHook;
    std::optional<ImageSummaryCache> m_imageSummaries;
    quint64 m_imageTableChanges = 0;
};

} // namespace zembra
