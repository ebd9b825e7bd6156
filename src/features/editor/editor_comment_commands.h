#pragma once

#include "data/records/records.h"

#include <QString>
#include <optional>

namespace zembra {

class ProjectSessionController;

// A span of the stored text a comment is tied to: UTF-16 offsets, start
// inclusive, end exclusive, start below end.
struct VersionCommentAnchor
{
    QString text;
    qint64 start = 0;
    qint64 end = 0;

    // The anchor of a selection (its two ends in either order) in text; none
    // for a negative or collapsed selection, or one wholly past the end.
    static std::optional<VersionCommentAnchor> fromSelection(qint64 baseOffset, qint64 extentOffset,
                                                             const QString &text);
    bool operator==(const VersionCommentAnchor &) const = default;
};

enum class CommentCommandStatus {
    completed,
    rejected, // a blank body, or no current version
    failed,   // the session or the store raised an error
};

struct CommentCommandResult
{
    CommentCommandStatus status = CommentCommandStatus::rejected;
    std::optional<QString> error; // only with failed

    bool ok() const { return status == CommentCommandStatus::completed; }
};

// Adds, edits, resolves or reopens and deletes the comments of the current
// version through the project session. Errors never reach the caller.
class EditorCommentCommands
{
public:
    explicit EditorCommentCommands(ProjectSessionController &session);

    CommentCommandResult addComment(const std::optional<VersionCommentAnchor> &anchor, const QString &body);
    CommentCommandResult editComment(const VersionComment &comment, const QString &body);
    CommentCommandResult toggleResolved(const VersionComment &comment);
    CommentCommandResult deleteComment(const VersionComment &comment);

private:
    ProjectSessionController &_session;
};

} // namespace zembra
