/*
 * Turns the draft of a companion editor into one DraftWrite: it measures the content, settles the
 * title, works out how much was written since the given version and hands everything to the
 * repository.
 */
#include "features/editor/companion_draft.h"

#include "data/store/repositories/project_draft_repository.h"
#include "data/text/manuscript_formatting.h"
#include "data/util/ecma_whitespace.h"

#include <algorithm>

namespace zembra {

qint64 writeCompanionDraft(ProjectDraftRepository &project, qint64 nodeId, const std::optional<NodeVersion> &version,
                           const EditorDraft &draft)
{
    const ContentTextMeasure measured = ManuscriptFormatting::measureContent(draft.content);
    const EditorTextMetrics metrics = EditorTextMetrics::fromMeasure(measured, draft.content);
    QString title = ecma::trim(draft.title);
    if (title.isEmpty())
        title = QStringLiteral("Untitled chapter");
    DraftWrite write;
    write.nodeId = nodeId;
    if (version)
        write.versionId = version->id;
    write.content = draft.content;
    write.title = title;
    // Deleting text never counts as negative writing.
    write.wordsAdded = std::max<qint64>(0, metrics.words - (version ? version->wordCount : 0));
    // Without a version the whole text counts as added. Against a stored 1200 characters, a draft
    // of 1250 adds 50 and one of 1150 adds 0.
    write.charactersAdded = std::max<qint64>(0, metrics.characters - (version ? version->characterCount : 0));
    write.contentCounts = measured.counts;
    write.contentEdits = draft.contentEdits;
    return project.saveDraft(write);
}

} // namespace zembra
