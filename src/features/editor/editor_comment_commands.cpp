/*
 * Turns adding, editing, resolving and deleting comments into write calls on the project session,
 * and reports each outcome as a status. A selection can first be made into an anchor, which
 * addComment passes on with the body. An exception from a write call comes back as a failed result
 * carrying its error text. The commands keep no state beyond the session reference, so they can be
 * called in any order.
 */
#include "features/editor/editor_comment_commands.h"

#include "data/util/ecma_whitespace.h"
#include "l10n/error_words.h"
#include "session/project_session_controller.h"

#include <algorithm>

namespace zembra {

namespace {

// Called only inside the catch blocks below, while the caught exception is still the current one.
CommentCommandResult failure()
{
    return {CommentCommandStatus::failed, currentErrorWords().translated()};
}

const CommentCommandResult kCompleted{CommentCommandStatus::completed, std::nullopt};
const CommentCommandResult kRejected{CommentCommandStatus::rejected, std::nullopt};

} // namespace

std::optional<VersionCommentAnchor> VersionCommentAnchor::fromSelection(qint64 baseOffset, qint64 extentOffset,
                                                                        const QString &text)
{
    if (baseOffset < 0 || extentOffset < 0 || baseOffset == extentOffset)
        return std::nullopt;
    const qint64 length = text.size();
    // Clamping trims a selection that runs past the text: offsets 9 and 4 in a text of length 6
    // give start 4 and end 6.
    const qint64 start = std::clamp<qint64>(std::min(baseOffset, extentOffset), 0, length);
    const qint64 end = std::clamp<qint64>(std::max(baseOffset, extentOffset), 0, length);
    // Two ends past the text both clamp to its length, and in an empty text both become 0.
    if (start >= end)
        return std::nullopt;
    return VersionCommentAnchor{text.mid(start, end - start), start, end};
}

EditorCommentCommands::EditorCommentCommands(ProjectSessionController &session)
    : _session(session)
{
}

CommentCommandResult EditorCommentCommands::addComment(const std::optional<VersionCommentAnchor> &anchor,
                                                       const QString &body)
{
    const QString trimmed = ecma::trim(body);
    // Checked after trimming, so a body of whitespace alone is rejected before the session is
    // asked to write.
    if (trimmed.isEmpty() || !_session.currentVersionId())
        return kRejected;
    try {
        if (anchor)
            _session.addVersionComment(trimmed, anchor->text, anchor->start, anchor->end);
        else
            _session.addVersionComment(trimmed);
    } catch (...) {
        return failure();
    }
    return kCompleted;
}

CommentCommandResult EditorCommentCommands::editComment(const VersionComment &comment, const QString &body)
{
    const QString trimmed = ecma::trim(body);
    if (trimmed.isEmpty() || !_session.currentVersionId())
        return kRejected;
    try {
        _session.updateVersionCommentBody(trimmed, comment.id);
    } catch (...) {
        return failure();
    }
    return kCompleted;
}

// Has no precondition of its own, so it ends only in completed or failed.
CommentCommandResult EditorCommentCommands::toggleResolved(const VersionComment &comment)
{
    try {
        // The new state is the opposite of the flag in the record passed in, so the caller's copy
        // must be up to date.
        _session.setVersionCommentResolved(comment.id, !comment.resolved);
    } catch (...) {
        return failure();
    }
    return kCompleted;
}

CommentCommandResult EditorCommentCommands::deleteComment(const VersionComment &comment)
{
    try {
        _session.deleteVersionComment(comment.id);
    } catch (...) {
        return failure();
    }
    return kCompleted;
}

} // namespace zembra
