#pragma once

#include "data/store/repositories/project_structure_repository.h"
#include "data/store/repositories/project_version_repository.h"

#include <QString>

namespace zembra {

// Operations on saving a draft: version content, node titles and writing activity.
// ProjectDatabase implements this interface; callers that need only this
// concern hold the project under this type.
class ProjectDraftRepository
{
public:
    virtual ~ProjectDraftRepository() = default;
    // --- operations ---
    virtual qint64 createVersion(const QString &content, const QString &label, qint64 nodeId,
                                 const CreateVersionOptions &options = {}) = 0;
    virtual void updateVersionContent(const QString &content, qint64 versionId) = 0;
    virtual void updateNode(qint64 nodeId, const NodeChanges &changes) = 0;
    // Adds the positive deltas to the node's writing session of today.
    virtual void recordWritingActivity(qint64 nodeId, qint64 wordsAdded, qint64 charactersAdded) = 0;
};

} // namespace zembra
