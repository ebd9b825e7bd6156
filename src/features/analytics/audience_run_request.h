#pragma once

#include "data/ai/ai_settings.h"
#include "data/analytics/ai_audience_report_data.h"

#include <QString>

#include <optional>
#include <vector>

namespace zembra {

// What the author asked for in the analysis dialog: the scope, the kinds
// (always in the order of AiAnalysisKind, never in the order they were
// ticked), how the text is to be read, and the model and effort of this run.
struct AudienceRunRequest
{
    // None: the whole book.
    std::optional<qint64> scopeNodeId;
    std::vector<AiAnalysisKind> kinds;
    AudienceDocumentKind documentKind = AudienceDocumentKind::fiction;
    // Trimmed; may be empty.
    QString intendedAudience;
    QString market;
    QString model;
    AiReasoningEffort reasoningEffort = AiReasoningEffort::modelDefault;

    // The stored settings with this run's model and effort (endpoint, key
    // and time-out kept).
    AiSettings applyTo(const AiSettings &settings) const
    {
        return settings.copyWith(model, reasoningEffort);
    }
    bool operator==(const AudienceRunRequest &) const = default;
};

} // namespace zembra
