/*
 * Checks one proposed replacement against the current text and either refuses it or returns the
 * changed text with a selection. The checks run in order: lock, span and version, matched text,
 * markup. The text is copied only after all have passed, and a refusal carries no content.
 */
#include "features/editor/proofreading_commands.h"

#include "data/text/manuscript_markup.h"

namespace zembra {

ProofreadingApplyResult ProofreadingCommands::applySuggestion(const QString &content,
                                                              std::optional<qint64> currentVersionId,
                                                              bool currentVersionLocked, const ManuscriptIssue &issue,
                                                              const QString &replacement,
                                                              std::optional<TextSelection> authorSelection)
{
    if (currentVersionLocked || issue.versionLocked)
        return {ProofreadingApplyStatus::locked, std::nullopt, std::nullopt, std::nullopt};
    const ProofreadingApplyResult stale{ProofreadingApplyStatus::stale, std::nullopt, std::nullopt, std::nullopt};
    if (!issue.offset || !issue.length || *issue.offset < 0 || *issue.length < 0)
        return stale;
    const qint64 offset = *issue.offset;
    const qint64 length = *issue.length;
    // An issue without a version is stale even when the current version is also empty.
    if (offset + length > content.size() || !issue.versionId || issue.versionId != currentVersionId)
        return stale;
    if (issue.matchedText && QStringView(content).mid(offset, length) != *issue.matchedText)
        return stale;
    // An insertion has length 0, so it is tested as one character: offset 5 checks [5, 6).
    if (ManuscriptMarkup::overlaps(ManuscriptMarkup::spans(content), offset, offset + std::max<qint64>(length, 1)))
        return {ProofreadingApplyStatus::markup, std::nullopt, std::nullopt, std::nullopt};

    QString changed = content;
    changed.replace(offset, length, replacement);
    qint64 start = offset;
    qint64 end = offset + replacement.size();
    if (authorSelection && authorSelection->isValid()) {
        const qint64 from = authorSelection->start();
        const qint64 to = authorSelection->end();
        // Replacing 3 characters at 10 with 5 gives a shift of 2, so a selection 20 to 24 becomes
        // 22 to 26. One that overlaps the span falls through both branches and yields to the
        // replacement.
        const qint64 shift = replacement.size() - length;
        if (to <= offset && to <= content.size()) {
            start = from;
            end = to;
        } else if (from >= offset + length && to <= content.size()) {
            start = from + shift;
            end = to + shift;
        }
    }
    return {ProofreadingApplyStatus::applied, changed, start, end};
}

} // namespace zembra
