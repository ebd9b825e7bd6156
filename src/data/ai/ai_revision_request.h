#pragma once

#include "data/ai/ai_settings.h"

#include <QString>
#include <QStringList>
#include <array>
#include <set>

namespace zembra {

// Whether a revision covers the whole text or only the selected range.
enum class AiRevisionScope { wholeChapter, selection };

// The quick presets of a revision, in the order of their chips, of the
// instructions sent and of the labels in the change note.
enum class AiRevisionPreset {
    proofread,
    improveClarity,
    improveStyle,
    shorten,
    expand,
    strengthenDialogue,
    showDontTell,
    articleScaffold,
};

constexpr std::array<AiRevisionPreset, 8> allAiRevisionPresets{
    AiRevisionPreset::proofread, AiRevisionPreset::improveClarity, AiRevisionPreset::improveStyle,
    AiRevisionPreset::shorten, AiRevisionPreset::expand, AiRevisionPreset::strengthenDialogue,
    AiRevisionPreset::showDontTell, AiRevisionPreset::articleScaffold};

// The English label shown on the preset's chip and used in the change note.
QString label(AiRevisionPreset preset);
// The instruction sent to the model.
QString instruction(AiRevisionPreset preset);

// One revision as the request dialog closed with it.
struct AiRevisionRequest
{
    static constexpr qsizetype maxSummaryLength = 240;

    AiRevisionScope scope = AiRevisionScope::wholeChapter;
    std::set<AiRevisionPreset> presets;
    // Trimmed by the dialog; may be empty.
    QString customInstruction;
    QString model;
    AiReasoningEffort reasoningEffort = AiReasoningEffort::modelDefault;

    // The preset instructions in declaration order, then the custom one.
    QStringList instructions() const;
    // The labels in declaration order and the custom instruction joined with
    // "; ", at most 240 UTF-16 code units.
    QString summary() const;
    // The stored settings with this request's model and effort.
    AiSettings applyTo(const AiSettings &settings) const;
};

} // namespace zembra
