#pragma once

#include "data/records/search_records.h"

#include <QSet>
#include <QString>
#include <vector>

namespace zembra {

// Operations on quick search and project-wide find and replace.
// ProjectDatabase implements this interface; callers that need only this
// concern hold the project under this type.
class ProjectSearchRepository
{
public:
    virtual ~ProjectSearchRepository() = default;
    // --- operations ---
    virtual std::vector<SearchHit> searchCurrentVersions(const QString &query) = 0;
    virtual std::vector<ProjectTextMatch> findProjectTextMatches(const QString &query, bool caseSensitive) = 0;
    virtual ProjectReplaceResult replaceProjectText(const QString &query, const QString &replacement,
                                                    bool caseSensitive, const QSet<qint64> &versionIds) = 0;
};

} // namespace zembra
