#pragma once

#include "data/records/records.h"

#include <QString>
#include <optional>
#include <vector>

namespace zembra {

// Values of a new version that the caller may leave to their defaults.
struct CreateVersionOptions
{
    std::optional<QString> changeNote;
    VersionSource source = VersionSource::manual;
    bool makeCurrent = true;
};

// The changes of updateVersionComment: only the given fields change.
struct CommentChanges
{
    std::optional<QString> body;
    std::optional<bool> resolved;
};

// Operations on versions and their comments.
// ProjectDatabase implements this interface; callers that need only this
// concern hold the project under this type.
class ProjectVersionRepository
{
public:
    virtual ~ProjectVersionRepository() = default;
    // --- operations ---
    virtual std::vector<NodeVersion> listVersions(qint64 nodeId) = 0;
    virtual std::optional<NodeVersion> getCurrentVersion(qint64 nodeId) = 0;
    virtual std::optional<NodeVersion> getVersion(qint64 versionId) = 0;
    virtual qint64 createVersion(const QString &content, const QString &label, qint64 nodeId,
                                 const CreateVersionOptions &options = {}) = 0;
    virtual void updateVersionContent(const QString &content, qint64 versionId) = 0;
    virtual qint64 duplicateVersion(qint64 versionId) = 0;
    virtual void deleteVersion(qint64 versionId) = 0;
    virtual void makeVersionCurrent(qint64 versionId) = 0;
    virtual void updateVersionLabel(const QString &label, qint64 versionId) = 0;
    virtual void setVersionLocked(bool locked, qint64 versionId) = 0;

    virtual std::vector<VersionComment> listVersionComments(qint64 versionId, bool includeResolved = true) = 0;
    virtual qint64 createVersionComment(qint64 versionId, const QString &body,
                                        const std::optional<QString> &anchorText = std::nullopt,
                                        std::optional<qint64> anchorStart = std::nullopt,
                                        std::optional<qint64> anchorEnd = std::nullopt) = 0;
    virtual void updateVersionComment(qint64 commentId, const CommentChanges &changes) = 0;
    virtual void deleteVersionComment(qint64 commentId) = 0;
};

} // namespace zembra
