#pragma once

#include "data/store/repositories/project_manuscript_repository.h"

#include "data/checks/manuscript_check_report.h"
#include "data/records/records.h"

#include <QString>
#include <optional>

namespace zembra {


// The pre-export check of a manuscript: the project rules (title, structure,
// versions, empty sections, draft markers, status, cover, images) and the
// editorial proofreader over every section of the whole book or of one
// subtree. It only reads the project.
class ManuscriptValidator
{
public:
    // Reads the metadata, the nodes, the scope, the images and then each
    // section's current version, one after the other. Errors of those reads
    // and of the scope ("The selected structure item no longer exists.",
    // "Folders cannot be exported.", "Notes cannot be exported.") reach the
    // caller unchanged.
    static ManuscriptCheckReport check(ProjectManuscriptRepository &database, std::optional<qint64> rootNodeId = std::nullopt);

    // The span with up to 48 code units on either side, white space collapsed
    // and trimmed, with "... " / " ..." where the text goes on.
    static QString _excerpt(const QString &content, qsizetype offset, qsizetype length);

    // Node types whose exported section is expected to hold text.
    static bool _expectsText(BookNodeType type);
};

} // namespace zembra
