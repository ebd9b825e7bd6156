#pragma once

#include "data/records/records.h"
#include "features/editor/editor_controller.h"
#include "features/editor/editor_text_metrics.h"

#include <optional>

namespace zembra {

class ProjectDraftRepository;

// The draft of an editing session that lives beside the main editor (the
// pinned section, a section of the continuous editor) written straight to
// the project: the content into the version (a new current "Draft 1" when
// there is none), the title trimmed ("Untitled chapter" when blank) and the
// writing activity counted against the version's stored counts, all in one
// transaction. Answers the version written.
qint64 writeCompanionDraft(ProjectDraftRepository &project, qint64 nodeId, const std::optional<NodeVersion> &version,
                           const EditorDraft &draft);

} // namespace zembra
