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
    std::vector<PlanningItem> listPlanningItems(std::optional<PlanningItemType> type = std::nullopt) override;
    std::vector<PlanningItem> listPlanningItemsForNode(qint64 nodeId) override;
    std::vector<BookNode> listNodesForPlanningItem(qint64 itemId) override;
    std::set<qint64> listPlanningItemIdsForNode(qint64 nodeId) override;
    std::map<qint64, std::set<qint64>> listPlanningItemIdsByNode(const std::set<PlanningItemType> &types = {}) override;
    void setPlanningItemLinked(qint64 nodeId, qint64 itemId, bool linked) override;
    qint64 createPlanningItem(PlanningItemType type, const QString &name, const std::optional<QString> &summary,
                              const std::optional<QString> &details = std::nullopt,
                              const StringMap &attributes = {}) override;
    void updatePlanningItem(qint64 id, PlanningItemType type, const QString &name,
                            const std::optional<QString> &summary, const std::optional<QString> &details,
                            const StringMap &attributes) override;
    void deletePlanningItem(qint64 id) override;
    std::vector<CharacterRelationship> listCharacterRelationships(qint64 characterId) override;
    qint64 createCharacterRelationship(qint64 firstCharacterId, qint64 secondCharacterId, const QString &label,
                                       const std::optional<QString> &details) override;
    void deleteCharacterRelationship(qint64 id) override;
    std::vector<CharacterArcPoint> listCharacterArcPoints() override;
    void setCharacterArcPoint(qint64 characterId, qint64 nodeId, const QString &note) override;
    void deleteCharacterArcPoint(qint64 characterId, qint64 nodeId) override;
    std::vector<PlotGridCell> listPlotGridCells() override;
    void setPlotGridCell(qint64 nodeId, qint64 itemId, const QString &note) override;
    void deletePlotGridCell(qint64 nodeId, qint64 itemId) override;

    // ===== Collections =====
    std::vector<ProjectCollection> listCollections() override;
    std::vector<ProjectCollectionEntry> listCollectionEntries(qint64 collectionId) override;
    qint64 createCollection(const QString &title, ProjectCollectionKind kind = ProjectCollectionKind::manual,
                            const QString &query = QString(), std::optional<BookNodeStatus> status = std::nullopt,
                            std::optional<BookNodeType> nodeType = std::nullopt) override;
    void updateCollection(qint64 id, const QString &title, const QString &query,
                          std::optional<BookNodeStatus> status, std::optional<BookNodeType> nodeType,
                          bool clearStatus, bool clearNodeType) override;
    void deleteCollection(qint64 id) override;
    void reorderCollectionNodes(qint64 collectionId, const std::vector<qint64> &nodeIds) override;
    void replaceCollectionNodes(qint64 collectionId, const std::vector<qint64> &nodeIds) override;
    std::set<qint64> listManualCollectionIdsForNode(qint64 nodeId) override;
    void updateNodeCollections(qint64 nodeId, const std::set<qint64> &collectionIds) override;
    // Inside the caller's transaction: fails unless the id names a manual collection.
    void _requireManualCollection(qint64 collectionId);

    // ===== Idea map =====
    std::vector<IdeaMapBoard> listIdeaMapBoards() override;
    IdeaMapBoard getOrCreateIdeaMapBoard() override;
    IdeaMapBoard createIdeaMapBoard(const QString &title) override;
    void updateIdeaMapBoard(qint64 id, const std::optional<QString> &title = std::nullopt,
                            std::optional<bool> isDefault = std::nullopt) override;
    void deleteIdeaMapBoard(qint64 id) override;
    std::vector<IdeaMapCard> listIdeaMapCards(qint64 boardId) override;
    qint64 createIdeaMapCard(qint64 boardId, IdeaMapCardKind kind, const QString &title, const QString &body,
                             double x, double y, double width, double height,
                             std::optional<qint64> referenceId = std::nullopt,
                             std::optional<qint64> imageId = std::nullopt,
                             qint64 colorValue = kDefaultIdeaMapCardColor) override;
    void updateIdeaMapCard(qint64 id, const IdeaMapCardChanges &changes) override;
    void setIdeaMapCardImage(qint64 cardId, std::optional<qint64> imageId = std::nullopt) override;
    void convertIdeaMapCardToNode(qint64 cardId, qint64 nodeId) override;
    void deleteIdeaMapCard(qint64 id) override;
    std::vector<IdeaMapConnection> listIdeaMapConnections(qint64 boardId) override;
    qint64 createIdeaMapConnection(qint64 boardId, qint64 fromCardId, qint64 toCardId, const QString &label,
                                   bool directed = true) override;
    void updateIdeaMapConnection(qint64 id, bool directed, const QString &label) override;
    void deleteIdeaMapConnection(qint64 id) override;
    std::vector<IdeaMapGroup> listIdeaMapGroups(qint64 boardId) override;
    qint64 createIdeaMapGroup(qint64 boardId, const QString &title, double x, double y,
                              double width = kDefaultIdeaMapGroupWidth, double height = kDefaultIdeaMapGroupHeight,
                              qint64 colorValue = kDefaultIdeaMapGroupColor) override;
    void updateIdeaMapGroup(qint64 id, const IdeaMapGroupChanges &changes) override;
    void deleteIdeaMapGroup(qint64 id) override;
    void replaceIdeaMapState(qint64 boardId, const std::vector<IdeaMapCard> &cards,
                             const std::vector<IdeaMapConnection> &connections,
                             const std::vector<IdeaMapGroup> &groups) override;
    // A note card comes without a reference, a node or planning-item card with one.
    static void _validateIdeaMapCardReference(IdeaMapCardKind kind, std::optional<qint64> referenceId);

    // ===== Images =====

    // ===== Publishing package =====

    // ===== Writing goals and statistics =====

    // ===== Search, find and replace, export text =====

private:
    std::unique_ptr<SQLite::Database> openConnection();

    QString m_path;
    std::unique_ptr<SQLite::Database> m_connection;
    Clock m_clock;
    RandomBytes m_randomBytes;
    std::function<void(SQLite::Database &)> m_schemaHook;
};

} // namespace zembra
