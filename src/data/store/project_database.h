#pragma once

#include "data/records/records.h"
#include "data/store/project_context.h"
#include "data/store/repositories/project_analytics_repository.h"
#include "data/store/repositories/project_audience_report_repository.h"
#include "data/store/repositories/project_collections_repository.h"
#include "data/store/repositories/project_draft_repository.h"
#include "data/store/repositories/project_file_repository.h"
#include "data/store/repositories/project_goals_repository.h"
#include "data/store/repositories/project_idea_map_repository.h"
#include "data/store/repositories/project_images_repository.h"
#include "data/store/repositories/project_manuscript_repository.h"
#include "data/store/repositories/project_planning_repository.h"
#include "data/store/repositories/project_publishing_repository.h"
#include "data/store/repositories/project_search_repository.h"
#include "data/store/repositories/project_session_repository.h"
#include "data/store/repositories/project_structure_repository.h"
#include "data/store/repositories/project_trash_repository.h"
#include "data/store/repositories/project_version_repository.h"

#include <QDate>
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
                        public ProjectImagesRepository,
                        public ProjectPublishingRepository,
                        public ProjectGoalsRepository,
                        public ProjectCollectionsRepository,
                        public ProjectIdeaMapRepository,
                        public ProjectVersionRepository,
                        public ProjectSearchRepository,
                        public ProjectSessionRepository,
                        public ProjectManuscriptRepository,
                        public ProjectFileRepository,
                        public ProjectAudienceReportRepository,
                        public ProjectAnalyticsRepository
{
public:
    using Clock = ProjectContext::Clock;
    using RandomBytes = ProjectContext::RandomBytes;

    explicit ProjectDatabase(QString path);
    ~ProjectDatabase() override;
    ProjectDatabase(const ProjectDatabase &) = delete;
    ProjectDatabase &operator=(const ProjectDatabase &) = delete;

    const QString &path() const override { return m_context.path(); }

    // The open connection; opens (and creates or upgrades) the file on first
    // use. Throws SQLite's error for a file that is not a database, and
    // StateError for a file of a newer version or one that is not a project.
    SQLite::Database &database() { return m_context.database(); }
    bool isOpen() const { return m_context.isOpen(); }
    bool isReadOnly() override { return m_context.isReadOnly(); }
    // Closes the connection and lets go of the claim on the file.
    void close() override { m_context.close(); }
    void closeConnection() override { m_context.closeConnection(); }
    // Makes this opening claim its file against other programs (see
    // ProjectFileClaim), before the first query opens it and again at each
    // opening after close(). Throws ProjectFileClaimedException when another
    // program has the book. Openings that do not claim (backups, the
    // background jobs' own connections) are never refused.
    void claimFile(UnprovenClaim unproven = UnprovenClaim::refuse) { m_context.claimFile(unproven); }
    // Makes this opening follow its file when it is renamed, moved, deleted
    // or sent to the Trash while open (see ProjectContext::followFile); the
    // listener hears of each change. path() names the file's place now.
    void followFile(ProjectContext::FileChangeListener listener = {}) { m_context.followFile(std::move(listener)); }
    void setFileChangeListener(ProjectContext::FileChangeListener listener)
    {
        m_context.setFileChangeListener(std::move(listener));
    }
    // Looks at the followed file without using the book otherwise (see
    // ProjectContext::checkFile), and which file that is.
    void checkFile() { m_context.checkFile(); }
    std::optional<OpenedFileIdentity> openedFileIdentity() const { return m_context.openedFileIdentity(); }
    // How long a write waits for other programs reading the file (see
    // ProjectContext::setWriteBusyWait).
    void setWriteBusyWait(std::chrono::milliseconds wait) { m_context.setWriteBusyWait(wait); }
    std::chrono::milliseconds writeBusyWait() const { return m_context.writeBusyWait(); }
    // Another connection holds the book's file locked now (see ProjectContext).
    bool lockedByAnotherConnection() { return m_context.lockedByAnotherConnection(); }
    // Writes the book as the connection reads it to a new file at copyPath
    // and from then on uses that file (see ProjectContext::continueInCopy).
    void continueInCopy(const QString &copyPath) { m_context.continueInCopy(copyPath); }

    // True only when PRAGMA quick_check answers exactly one row "ok".
    bool checkIntegrity() override;
    // Writes a consistent copy to targetPath; fails when the target exists.
    void createSnapshot(const QString &targetPath) override;

    // The shared state of the area files: connection, clock and UUID source.
    ProjectContext &context() { return m_context; }
    // Time and randomness can be replaced so that tests are exact.
    void setClock(Clock clock) { m_context.setClock(std::move(clock)); }
    void setRandomBytes(RandomBytes source) { m_context.setRandomBytes(std::move(source)); }
    // Test hook: runs inside the opening's schema transaction, after the
    // schema was created or upgraded and before the version is written.
    void setSchemaHookForTesting(std::function<void(SQLite::Database &)> hook)
    {
        m_context.setSchemaHook(std::move(hook));
    }

    // ===== Book tree and trash =====
    void initializeProject(const QString &title, const QString &languageCode = QStringLiteral("ru"),
                           WritingMood writingMood = WritingMood::neutral) override;
    std::optional<ProjectMetadata> getMetadata() override;
    void updateMetadata(const MetadataChanges &changes) override;
    // Every node in the book (not trashed): top-level nodes first, then by
    // parent, position and id.
    std::vector<BookNode> listNodes() override;
    std::optional<BookNode> getNode(qint64 nodeId) override;
    qint64 createNode(const QString &title, BookNodeType nodeType, const CreateNodeOptions &options = {}) override;
    void updateNode(qint64 nodeId, const NodeChanges &changes) override;
    void setNodeIncludeInExport(bool includeInExport, qint64 nodeId) override;
    // Gives the listed nodes the parent and the positions 0..n-1 of the list.
    // Refuses (ArgumentError, nothing changed) a move that would put a node
    // under itself or one of its descendants.
    void reorderNodes(qint64 movedNodeId, const std::vector<qint64> &orderedSiblingIds,
                      std::optional<qint64> parentId) override;
    void inStructureTransaction(const std::function<void()> &steps) override;
    void trashNode(qint64 nodeId) override;
    // Nodes the user trashed, most recent first.
    std::vector<BookNode> listTrashedRoots() override;
    // Brings back the nodes trashed with the root. A root whose parent is still
    // in the trash (or gone) comes back as the last top-level node.
    void restoreNode(qint64 rootId) override;
    void deleteNode(qint64 nodeId) override;


    // ===== Versions, comments and writing activity =====
    // Current first, then most recently updated.
    std::vector<NodeVersion> listVersions(qint64 nodeId) override;
    std::optional<NodeVersion> getCurrentVersion(qint64 nodeId) override;
    std::vector<std::optional<NodeVersion>> getCurrentVersions(const std::vector<qint64> &nodeIds) override;
    std::optional<NodeVersion> getVersion(qint64 versionId) override;
    qint64 createVersion(const QString &content, const QString &label, qint64 nodeId,
                         const CreateVersionOptions &options = {}) override;
    void updateVersionContent(const QString &content, qint64 versionId) override;
    qint64 duplicateVersion(qint64 versionId) override;
    void deleteVersion(qint64 versionId) override;
    void makeVersionCurrent(qint64 versionId) override;
    void updateVersionLabel(const QString &label, qint64 versionId) override;
    void setVersionLocked(bool locked, qint64 versionId) override;
    // Open comments first, then by creation.
    std::vector<VersionComment> listVersionComments(qint64 versionId, bool includeResolved = true) override;
    qint64 createVersionComment(qint64 versionId, const QString &body,
                                const std::optional<QString> &anchorText = std::nullopt,
                                std::optional<qint64> anchorStart = std::nullopt,
                                std::optional<qint64> anchorEnd = std::nullopt) override;
    void updateVersionComment(qint64 commentId, const CommentChanges &changes) override;
    void deleteVersionComment(qint64 commentId) override;
    void recordWritingActivity(qint64 nodeId, qint64 wordsAdded, qint64 charactersAdded) override;
    qint64 saveDraft(const DraftWrite &draft) override;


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

    // ===== Idea map =====
    std::vector<IdeaMapBoard> listIdeaMapBoards() override;
    IdeaMapBoard getOrCreateIdeaMapBoard() override;
    IdeaMapBoard createIdeaMapBoard(const QString &title) override;
    void updateIdeaMapBoard(qint64 id, const std::optional<QString> &title = std::nullopt,
                            std::optional<bool> isDefault = std::nullopt) override;
    void deleteIdeaMapBoard(qint64 id) override;
    std::vector<IdeaMapCard> listIdeaMapCards(qint64 boardId) override;
    qint64 createIdeaMapCard(qint64 boardId, IdeaMapCardKind kind, QAnyStringView title, QAnyStringView body,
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
    void inIdeaMapTransaction(const std::function<void()> &steps) override;

    // ===== Images =====
    std::vector<BookImageAsset> listImages() override;
    std::map<qint64, QByteArray> listImageThumbnails() override;
    // The same list without the bytes and thumbnails, which are never read.
    std::vector<BookImageSummary> listImageSummaries() override;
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
    // Rewrites the chosen current versions that match, in one transaction;
    // locked versions are left as they are.
    ProjectReplaceResult replaceProjectText(const QString &query, const QString &replacement, bool caseSensitive,
                                            const QSet<qint64> &versionIds) override;
    // The Markdown or plain-text export of the whole book (no root) or of one
    // subtree; fails with the scope's errors for a root that cannot be exported.
    QString buildExportText(bool markdown, std::optional<qint64> rootNodeId) override;

    // ===== AI audience reports =====
    std::vector<SqlRow> listAudienceReportRows() override;
    std::optional<SqlRow> getAudienceReportRow(qint64 id) override;
    qint64 insertAudienceReport(const AudienceReportRowValues &values) override;
    void deleteAudienceReport(qint64 id) override;
    qint64 createReportNote(const QString &title, std::optional<qint64> parentId, const QString &summary,
                            const QString &content, const QString &label, const QString &changeNote) override;

    // ===== Whole-book counts for the analytics =====
    std::map<qint64, qint64> countVersionsByNode() override;
    std::map<qint64, qint64> countOpenCommentsByNode() override;

private:
    ProjectContext m_context;
};

} // namespace zembra
