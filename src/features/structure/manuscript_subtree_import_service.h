#pragma once

#include "data/exchange/manuscript_document.h"
#include "data/util/enum_names.h"
#include "features/structure/structure_store.h"

#include <optional>
#include <vector>

namespace zembra {

// Where an imported branch goes relative to the selected item.
enum class StructureImportPlacement { root, insideSelected, afterSelected };

template<> struct EnumNames<StructureImportPlacement> {
    static constexpr const char *typeName = "StructureImportPlacement";
    static constexpr std::array<const char *, 3> names{"root", "insideSelected", "afterSelected"};
};

struct ManuscriptSubtreeImportResult
{
    std::vector<qint64> rootNodeIds; // created top-level items, in document order
    std::vector<qint64> allNodeIds;  // every created item, in document order

    // The first created top-level item. StateError when there is none.
    qint64 primaryNodeId() const;
};

// Adds an imported document to the open book as a branch: headings become
// chapters, subchapters and scenes by their level relative to the first
// section, each with a first version "Imported draft". Stateless.
class ManuscriptSubtreeImportService
{
public:
    // parentId: the destination parent (none: the top level); afterNodeId:
    // a child of that parent after which the new top-level items go (none:
    // they go last). Checks and writes run in one transaction: on any
    // failure nothing of the import stays and the error passes on.
    static ManuscriptSubtreeImportResult importDocument(const StructureStore &store, const ManuscriptDocument &document,
                                                        std::optional<qint64> parentId,
                                                        std::optional<qint64> afterNodeId);

private:
    static void placeRootsAfter(qint64 afterNodeId, std::optional<qint64> parentId, const StructureStore &store,
                                const std::vector<qint64> &rootIds);
};

} // namespace zembra
