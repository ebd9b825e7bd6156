#pragma once

#include "data/ai/ai_cancellation.h"
#include "data/ai/ai_settings.h"
#include "data/records/structure_branch.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace zembra {

// An article as the article dialog asks for it.
struct AiArticleGenerationRequest
{
    static constexpr int minTargetWords = 300;
    static constexpr int maxTargetWords = 10000;

    QString topic;
    // The English name of the language.
    QString language;
    int targetWords = 1500;
    QString brief;
    QString model;
    AiReasoningEffort reasoningEffort = AiReasoningEffort::modelDefault;

    AiSettings applyTo(const AiSettings &settings) const { return settings.copyWith(model, reasoningEffort); }
};

// A branch translation as the translation dialog asks for it.
struct AiBranchTranslationRequest
{
    // The English name of the language.
    QString targetLanguage;
    QString model;
    AiReasoningEffort reasoningEffort = AiReasoningEffort::modelDefault;

    AiSettings applyTo(const AiSettings &settings) const { return settings.copyWith(model, reasoningEffort); }
};

// Turns two AI tasks into portable subtrees of the book: a complete article,
// and the translation of a captured branch. The model is asked for strict
// JSON, and the answer is decoded and checked completely before a branch is
// built, so nothing half-formed reaches the book. The service never touches
// the project; its failures are FormatErrors with fixed English messages,
// and errors of the AI client pass through unchanged.
class AiStructureService
{
public:
    static constexpr int minOutputTokens = 2048;
    static constexpr int maxOutputTokens = 32768;

    // The settings are the request's (its model and effort already applied).
    // A cancelled token aborts the request under way.
    QCoro::Task<StructureBranch> generateArticle(AiSettings settings, QString brief, QString language,
                                                 int targetWords, QString topic,
                                                 AiCancellation cancellation = {}) const;
    QCoro::Task<StructureBranch> translateBranch(AiSettings settings, StructureBranch branch,
                                                 QString targetLanguage, AiCancellation cancellation = {}) const;

    // The two halves of each task that need no network: the branch an
    // article answer describes, and the translated copy of a branch.
    static StructureBranch articleFromAnswer(const QString &answer);
    static StructureBranch translationFromAnswer(const StructureBranch &source, const QString &answer);
};

} // namespace zembra
