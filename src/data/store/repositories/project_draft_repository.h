#pragma once

#include "data/store/repositories/project_structure_repository.h"
#include "data/store/repositories/project_version_repository.h"
#include "data/text/manuscript_formatting.h"
#include "data/text/text_edits.h"

#include <QString>
#include <optional>
#include <vector>

namespace zembra {

// One save of the editor's draft.
struct DraftWrite
{
    qint64 nodeId = 0;
    // The version written; none creates a new current version.
    std::optional<qint64> versionId;
    QString newVersionLabel = QStringLiteral("Draft 1");
    QString content;
    QString title; // stored as given
    qint64 wordsAdded = 0;
    qint64 charactersAdded = 0;
    // The content's counts when the caller has already taken them from its
    // content text (ManuscriptFormatting::contentCounts gives the same); the
    // store counts the content itself otherwise.
    std::optional<ContentTextCounts> contentCounts;
    // What the writer changed, when it kept a record: the edits that lead from
    // the version's stored content to `content`. The comments' anchors follow
    // them; without them (or when they do not lead there) the store compares
    // the two texts.
    std::optional<std::vector<TextEdit>> contentEdits;
};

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
    // The content (into the version, or a new current one), the node's title
    // and the writing activity in one transaction; answers the version id.
    // Fails like updateVersionContent for a missing or locked version.
    virtual qint64 saveDraft(const DraftWrite &draft) = 0;
};

} // namespace zembra
