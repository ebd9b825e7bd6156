/*
 * Abstract access to collections, which are filled by hand or described by a saved query with
 * optional status and type filters. Membership is written from either side: an ordered node list
 * for one collection, or a set of collection ids for one node.
 */
#pragma once

#include "data/records/collection_records.h"

#include <optional>
#include <set>
#include <vector>

namespace zembra {

// Operations on manual and saved-search collections.
// ProjectDatabase implements this interface; callers that need only this
// concern hold the project under this type.
class ProjectCollectionsRepository
{
public:
    virtual ~ProjectCollectionsRepository() = default;
    // --- operations ---
    virtual std::vector<ProjectCollection> listCollections() = 0;
    virtual std::vector<ProjectCollectionEntry> listCollectionEntries(qint64 collectionId) = 0;
    // A call with only a title passes kind manual, an empty query and no filters.
    virtual qint64 createCollection(const QString &title,
                                    ProjectCollectionKind kind = ProjectCollectionKind::manual,
                                    const QString &query = QString(),
                                    std::optional<BookNodeStatus> status = std::nullopt,
                                    std::optional<BookNodeType> nodeType = std::nullopt) = 0;
    // An empty optional alone cannot tell a filter left as it is from one removed, so each filter
    // has its own clear flag.
    virtual void updateCollection(qint64 id, const QString &title, const QString &query,
                                  std::optional<BookNodeStatus> status, std::optional<BookNodeType> nodeType,
                                  bool clearStatus, bool clearNodeType) = 0;
    virtual void deleteCollection(qint64 id) = 0;
    virtual void reorderCollectionNodes(qint64 collectionId, const std::vector<qint64> &nodeIds) = 0;
    virtual void replaceCollectionNodes(qint64 collectionId, const std::vector<qint64> &nodeIds) = 0;
    virtual std::set<qint64> listManualCollectionIdsForNode(qint64 nodeId) = 0;
    virtual void updateNodeCollections(qint64 nodeId, const std::set<qint64> &collectionIds) = 0;
};

} // namespace zembra
