#pragma once

#include "data/store/repositories/project_manuscript_repository.h"

#include "data/checks/manuscript_check_report.h"
#include "data/records/records.h"

#include <QString>
#include <optional>

namespace zembra {


// Checks a manuscript before export, for the whole book or one subtree: the
// project-level rules (title, structure, versions, empty sections, leftover
// draft markers, statuses, cover, images) plus the proofreader on each
// section. Read-only.
class ManuscriptValidator
{
public:
    // Loads metadata, nodes, scope and images, then walks the sections' current
    // versions one by one. Store errors, and the scope's refusal of a missing,
    // folder or note root, are not caught here.
    static ManuscriptCheckReport check(ProjectManuscriptRepository &database, std::optional<qint64> rootNodeId = std::nullopt);

    // The span with up to 48 code units on either side, white space collapsed
    // and trimmed, with "... " / " ..." where the text goes on.
    static QString _excerpt(const QString &content, qsizetype offset, qsizetype length);

    // The excerpt and where the span stands in it.
    struct Excerpt
    {
        QString text;
        qsizetype spanOffset = 0;
        qsizetype spanLength = 0;
    };
    static Excerpt _excerptWithSpan(const QString &content, qsizetype offset, qsizetype length);

    // Node types whose exported section is expected to hold text.
    static bool _expectsText(BookNodeType type);
};

} // namespace zembra
