#pragma once

#include "data/checks/manuscript_check_report.h"
#include "features/editor/editor_text_model.h"

#include <QString>
#include <optional>

namespace zembra {

// stale: the text under the span is no longer what the check found; markup:
// the replacement would change the book's formatting syntax, not its words.
enum class ProofreadingApplyStatus { applied, locked, stale, markup };

struct ProofreadingApplyResult
{
    ProofreadingApplyStatus status = ProofreadingApplyStatus::stale;
    // With applied: the new text and the selection to show.
    std::optional<QString> content;
    std::optional<qint64> selectionStart;
    std::optional<qint64> selectionEnd;
};

// Applying one replacement that the manuscript check proposed to the
// editor's text, after making sure the text is still the text it checked and
// that the span holds words, not markup.
class ProofreadingCommands
{
public:
    // Pure. The selection of the result is the inserted replacement, unless
    // the author's selection is given and lies clear of the replaced span:
    // then it is kept where it was (moved by the change in length when it
    // lies after the span).
    static ProofreadingApplyResult applySuggestion(const QString &content, std::optional<qint64> currentVersionId,
                                                   bool currentVersionLocked, const ManuscriptIssue &issue,
                                                   const QString &replacement,
                                                   std::optional<TextSelection> authorSelection = std::nullopt);
};

} // namespace zembra
