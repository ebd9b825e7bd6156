#pragma once

#include "data/records/records.h"
#include "features/structure/structure_store.h"
#include "data/records/structure_branch.h"

#include <QString>
#include <optional>
#include <vector>

namespace zembra {

// Copies a branch item, replacing its title and any of content, status and
// summary that are given; its identity, place and type are kept.
StructureBranchNode copyBranchNodeWith(const StructureBranchNode &node, const QString &title,
                                       std::optional<QString> content = std::nullopt,
                                       std::optional<BookNodeStatus> status = std::nullopt,
                                       std::optional<QString> summary = std::nullopt);

struct CreatedStructureBranch
{
    qint64 rootNodeId = 0;
};

// Turns a subtree into a branch, checks a branch, and writes a branch back as
// a new subtree at the top of the book. It writes to the project it is given;
// reloading the session is left to the caller.
class StructureBranchService
{
public:
    static constexpr size_t kMaxItems = 100;

    // StateError("The selected structure item no longer exists.") for a node
    // that is not in the book.
    static StructureBranch capture(const StructureStore &store, qint64 nodeId);
    // Validates first (nothing is written for an invalid branch); writes the
    // whole branch in one transaction, so on any failure nothing stays and
    // the error passes on.
    static CreatedStructureBranch create(const StructureStore &store, const StructureBranch &branch,
                                         const QString &changeNote, VersionSource source);
    // The subtree copied as a new top-level branch whose root has the title.
    static CreatedStructureBranch duplicate(const StructureStore &store, qint64 nodeId, const QString &title);
    // FormatError with the first rule the branch breaks.
    static void validate(const StructureBranch &branch);
};

} // namespace zembra
