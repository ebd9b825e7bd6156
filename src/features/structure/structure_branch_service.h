#pragma once

#include "data/records/records.h"

#include <QString>
#include <optional>
#include <vector>

namespace zembra {

class ProjectDatabase;

// One item of a portable subtree.
struct StructureBranchNode
{
    QString key; // "node-<id>" when captured from the book
    std::optional<QString> parentKey; // none for the root
    BookNodeType type = BookNodeType::chapter;
    QString title;
    std::optional<QString> summary;
    QString content; // stored text; a folder's content is never used
    bool includeInExport = true;
    bool includeTitleInExport = true;
    bool startOnNewPage = false;
    BookNodeStatus status = BookNodeStatus::planned;

    // A copy with a new title and, where given, new content, status or summary.
    StructureBranchNode copyWith(const QString &newTitle, std::optional<QString> newContent = std::nullopt,
                                 std::optional<BookNodeStatus> newStatus = std::nullopt,
                                 std::optional<QString> newSummary = std::nullopt) const;
    bool operator==(const StructureBranchNode &) const = default;
};

// A portable subtree: items with parents before children and one root. The
// list cannot be changed once made.
class StructureBranch
{
public:
    explicit StructureBranch(std::vector<StructureBranchNode> nodes);

    const std::vector<StructureBranchNode> &nodes() const { return _nodes; }
    // The single item without a parent key; FormatError when there is not
    // exactly one.
    const StructureBranchNode &root() const;

private:
    std::vector<StructureBranchNode> _nodes;
};

struct CreatedStructureBranch
{
    qint64 rootNodeId = 0;
};

// Captures a subtree of the book, validates a branch and creates it as a new
// top-level subtree. Works on the given project directly; the caller reloads
// the session afterwards.
class StructureBranchService
{
public:
    static constexpr size_t kMaxItems = 100;

    // StateError("The selected structure item no longer exists.") for a node
    // that is not in the book.
    static StructureBranch capture(ProjectDatabase &database, qint64 nodeId);
    // Validates first (nothing is written for an invalid branch); on any later
    // failure the nodes created so far are deleted again and the error is
    // raised anew.
    static CreatedStructureBranch create(ProjectDatabase &database, const StructureBranch &branch,
                                         const QString &changeNote, VersionSource source);
    // The subtree copied as a new top-level branch whose root has the title.
    static CreatedStructureBranch duplicate(ProjectDatabase &database, qint64 nodeId, const QString &title);
    // FormatError with the first rule the branch breaks.
    static void validate(const StructureBranch &branch);
};

} // namespace zembra
