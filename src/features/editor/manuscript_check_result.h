#pragma once

#include "data/checks/manuscript_check_report.h"

#include <QString>
#include <optional>

namespace zembra {

// The answer of the manuscript check dialog: go on with the export, or open
// (and perhaps correct) one issue in the editor.
struct ManuscriptCheckResult
{
    bool proceed = false;
    std::optional<qint64> nodeId;
    std::optional<ManuscriptIssue> issue;
    // The suggestion to apply; none when the issue is only opened.
    std::optional<QString> suggestion;
};

} // namespace zembra
