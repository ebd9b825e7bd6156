#pragma once

#include "data/records/records.h"

#include <QString>
#include <optional>
#include <vector>

namespace zembra {

// One item of a portable subtree of the book.
struct StructureBranchNode
{
    // Unique inside the branch. Items captured from the book use "node-"
    // plus the id of the node they came from.
    QString key;
    // None for the root.
    std::optional<QString> parentKey;
    BookNodeType type = BookNodeType::chapter;
    QString title;
    std::optional<QString> summary;
    // The section text in the stored text format.
    QString content;
    bool includeInExport = true;
    bool includeTitleInExport = true;
    bool startOnNewPage = false;
    BookNodeStatus status = BookNodeStatus::planned;

    bool operator==(const StructureBranchNode &) const = default;
};

// A portable subtree of the book: its items with parents before children and
// one root. It is captured from the book or made by the AI structure service,
// and inserted as a new top-level subtree. The list cannot change once made.
class StructureBranch
{
public:
    StructureBranch() = default;
    explicit StructureBranch(std::vector<StructureBranchNode> nodes)
        : m_nodes(std::move(nodes)) {}

    const std::vector<StructureBranchNode> &nodes() const { return m_nodes; }
    qsizetype size() const { return qsizetype(m_nodes.size()); }
    bool empty() const { return m_nodes.empty(); }
    auto begin() const { return m_nodes.cbegin(); }
    auto end() const { return m_nodes.cend(); }

    // The single item without a parent key; FormatError "A structure branch
    // must contain exactly one root." when there is none or more than one.
    const StructureBranchNode &root() const;

    bool operator==(const StructureBranch &) const = default;

private:
    std::vector<StructureBranchNode> m_nodes;
};

} // namespace zembra
