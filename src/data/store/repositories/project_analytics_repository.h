#pragma once

#include <QtGlobal>
#include <map>

namespace zembra {

// Counts over the whole book in one read each, for the readers that look at
// every node at once (the book analytics). ProjectDatabase implements it.
class ProjectAnalyticsRepository
{
public:
    virtual ~ProjectAnalyticsRepository() = default;
    // The number of versions of each node; nodes without versions are absent.
    virtual std::map<qint64, qint64> countVersionsByNode() = 0;
    // The unresolved comments of each node's current version; nodes without
    // any are absent.
    virtual std::map<qint64, qint64> countOpenCommentsByNode() = 0;
};

} // namespace zembra
