#pragma once

#include "data/records.h"
#include "data/repositories/project_collections_repository.h"
#include "data/repositories/project_draft_repository.h"
#include "data/repositories/project_idea_map_repository.h"
#include "data/repositories/project_planning_repository.h"
#include "data/repositories/project_search_repository.h"
#include "data/repositories/project_session_repository.h"
#include "data/repositories/project_structure_repository.h"
#include "data/repositories/project_text_repository.h"
#include "data/repositories/project_trash_repository.h"
#include "data/repositories/project_version_repository.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace SQLite { class Database; }

namespace zembra {

// One opening of a project file (`.zembra`, an SQLite database). The
// connection is opened on first use, which creates the schema of a new file or
// upgrades an older one; every read and write of a project goes through this
// class. Instances are compared by identity: a project opened again is another
// project. Each instance owns its own connection, so closing one instance
// never closes a connection another instance is using.
class ProjectDatabase : public ProjectStructureRepository,
                        public ProjectDraftRepository,
                        public ProjectPlanningRepository,
                        public ProjectTrashRepository,
                        public ProjectTextRepository,
                        public ProjectCollectionsRepository,
                        public ProjectIdeaMapRepository,
                        public ProjectVersionRepository,
                        public ProjectSearchRepository,
                        public ProjectSessionRepository
{
public:
    using Clock = std::function<qint64()>;
    using RandomBytes = std::function<void(std::array<quint8, 16> &)>;

    explicit ProjectDatabase(QString path);
    ~ProjectDatabase() override;
    ProjectDatabase(const ProjectDatabase &) = delete;
    ProjectDatabase &operator=(const ProjectDatabase &) = delete;

    const QString &path() const { return m_path; }

    // The open connection; opens (and creates or upgrades) the file on first
    // use. Throws SQLite's error for a file that is not a database, and
    // StateError for a file of a newer version or one that is not a project.
    SQLite::Database &database();
    bool isOpen() const { return m_connection != nullptr; }
    void close();

    // True only when PRAGMA quick_check answers exactly one row "ok".
    bool checkIntegrity();
    // Writes a consistent copy to targetPath; fails when the target exists.
    void createSnapshot(const QString &targetPath);

    // --- shared helpers ---
    // Milliseconds since the epoch, taken once per operation.
    qint64 _now() const;
    // A random version-4 UUID in lower case with hyphens.
    QString _newUuidV4() const;
    static QString formatUuidV4(std::array<quint8, 16> bytes);
    // Trimmed text, or none when absent or blank.
    static std::optional<QString> _nonEmptyIdentifier(const std::optional<QString> &text);
    static std::optional<QString> _nullableText(const std::optional<QString> &text);

    // Time and randomness can be replaced so that tests are exact.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setRandomBytes(RandomBytes source) { m_randomBytes = std::move(source); }
    // Test hook: runs inside the opening's schema transaction, after the
    // schema was created or upgraded and before the version is written.
    void setSchemaHookForTesting(std::function<void(SQLite::Database &)> hook) { m_schemaHook = std::move(hook); }

    // ===== Book tree and trash =====

    // ===== Versions, comments and writing activity =====

    // ===== Planning records =====

    // ===== Collections =====

    // ===== Idea map =====

    // ===== Images =====
    std::vector<BookImageAsset> listImages() override;
    std::optional<BookImageAsset> getImage(qint64 id) override;
    qint64 createImage(const QString &name, const QString &mimeType, const QByteArray &data,
                       const QByteArray &thumbnail, qint64 width, qint64 height,
                       const std::optional<QString> &altText, const std::optional<QString> &caption,
                       const std::optional<QString> &rights, bool isCover = false) override;
    void updateImageMetadata(qint64 id, const QString &name, const std::optional<QString> &altText,
                             const std::optional<QString> &caption, const std::optional<QString> &rights) override;
    // Without an id the book is left without a cover.
    void setCoverImage(std::optional<qint64> id) override;
    // References "zembra-image:<id>" in the texts of all versions.
    qint64 countImageUsages(qint64 id) override;
    // Refuses an image that texts still refer to.
    void deleteImage(qint64 id) override;

    // ===== Publishing package =====
    PublishingPackage getPublishingPackage() override;
    void updatePublishingPackage(const PublishingPackage &package) override;

    // ===== Writing goals and statistics =====
    WritingGoal getWritingGoal() override;
    void updateWritingGoal(std::optional<qint64> targetWordCount, std::optional<qint64> dailyWordTarget,
                           std::optional<qint64> deadlineAt) override;
    void setNodeWordTarget(qint64 nodeId, std::optional<qint64> targetWordCount) override;
    qint64 getProjectWordCount() override;
    std::vector<NodeWritingProgress> listNodeWritingProgress() override;
    std::vector<WritingSessionStat> listRecentWritingSessions() override;
    // The 14 local calendar days ending today, oldest first.
    std::vector<WritingDayStat> listWritingDayStats() override;

    // ===== Search, find and replace, export text =====
    std::vector<SearchHit> searchCurrentVersions(const QString &query) override;
    std::vector<ProjectTextMatch> findProjectTextMatches(const QString &query, bool caseSensitive) override;

private:
    std::unique_ptr<SQLite::Database> openConnection();

    QString m_path;
    std::unique_ptr<SQLite::Database> m_connection;
    Clock m_clock;
    RandomBytes m_randomBytes;
    std::function<void(SQLite::Database &)> m_schemaHook;
};

} // namespace zembra
