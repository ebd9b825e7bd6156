#pragma once

#include "data/records/records.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace zembra {

// Values of a new node that the caller may leave to their defaults. The two
// flags left empty take the default of the node's type.
struct CreateNodeOptions
{
    std::optional<qint64> parentId;
    std::optional<QString> summary;
    BookNodeStatus status = BookNodeStatus::planned;
    bool includeInExport = true;
    std::optional<bool> includeTitleInExport;
    std::optional<bool> startOnNewPage;
};

// The changes of updateNode: only the given fields change.
struct NodeChanges
{
    std::optional<QString> title;
    std::optional<QString> summary;
    std::optional<BookNodeStatus> status;
    std::optional<bool> includeInExport;
    std::optional<bool> includeTitleInExport;
    std::optional<bool> startOnNewPage;
};

// The changes of updateMetadata: only the given fields change.
struct MetadataChanges
{
    std::optional<QString> languageCode;
    std::optional<WritingMood> writingMood;
};

// Operations on the book tree, its metadata and node export flags.
// ProjectDatabase implements this interface; callers that need only this
// concern hold the project under this type.
class ProjectStructureRepository
{
public:
    virtual ~ProjectStructureRepository() = default;
    // --- operations ---
    virtual void initializeProject(const QString &title, const QString &languageCode = QStringLiteral("ru"),
                                   WritingMood writingMood = WritingMood::neutral) = 0;
    virtual std::optional<ProjectMetadata> getMetadata() = 0;
    virtual void updateMetadata(const MetadataChanges &changes) = 0;
    virtual std::vector<BookNode> listNodes() = 0;
    // One node of the tree by id; none when it does not exist or is in the trash.
    virtual std::optional<BookNode> getNode(qint64 nodeId) = 0;
    virtual qint64 createNode(const QString &title, BookNodeType nodeType, const CreateNodeOptions &options = {}) = 0;
    virtual void updateNode(qint64 nodeId, const NodeChanges &changes) = 0;
    virtual void setNodeIncludeInExport(bool includeInExport, qint64 nodeId) = 0;
    virtual void reorderNodes(qint64 movedNodeId, const std::vector<qint64> &orderedSiblingIds,
                              std::optional<qint64> parentId) = 0;

    // Runs steps, which may call any operation of the project, in one
    // transaction (a savepoint when one is already running): either every
    // write of the steps stays, or, when they throw, none does and the error
    // passes on. For commands that write a whole branch of the book.
    virtual void inStructureTransaction(const std::function<void()> &steps) = 0;
};

} // namespace zembra
