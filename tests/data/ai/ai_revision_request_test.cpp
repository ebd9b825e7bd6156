#include "data/ai/ai_revision_request.h"

#include <gmock/gmock.h>

using namespace zembra;

namespace {

TEST(AiRevisionRequest, PresetsFollowDeclarationOrderAndTheCustomTextComesLast)
{
    AiRevisionRequest request;
    request.presets.insert(AiRevisionPreset::shorten);
    request.presets.insert(AiRevisionPreset::proofread);
    request.customInstruction = QStringLiteral("  Keep the jokes. ");
    EXPECT_EQ(request.instructions(),
              (QStringList{instruction(AiRevisionPreset::proofread), instruction(AiRevisionPreset::shorten),
                           QStringLiteral("Keep the jokes.")}));
    EXPECT_TRUE(request.instructions().front().startsWith(u"Correct spelling, grammar, punctuation"));
    EXPECT_EQ(request.summary(), QStringLiteral("Spelling, grammar, punctuation; Shorten; Keep the jokes."));

    request.customInstruction = QStringLiteral("   ");
    request.presets = {AiRevisionPreset::articleScaffold, AiRevisionPreset::improveClarity};
    EXPECT_EQ(request.summary(), QStringLiteral("Improve clarity; Article scaffold"));
    EXPECT_EQ(request.instructions().size(), 2);

    request.presets.clear();
    EXPECT_TRUE(request.instructions().isEmpty());
    EXPECT_EQ(request.summary(), QString());
}

TEST(AiRevisionRequest, SummaryIsCutAt240CodeUnits)
{
    struct Case
    {
        QString custom;
        QString summary;
    };
    const QString emoji = QStringLiteral("\U0001F600");
    const Case cases[] = {
        {QString(240, u'a'), QString(240, u'a')},
        {QString(241, u'a'), QString(237, u'a') + QStringLiteral("...")},
        // A character outside the basic plane is never split in two.
        {QString(236, u'a') + emoji + QStringLiteral("tail"), QString(236, u'a') + QStringLiteral("...")},
        {QString(235, u'a') + emoji + QStringLiteral("tail"), QString(235, u'a') + emoji + QStringLiteral("...")},
    };
    for (const Case &c : cases) {
        AiRevisionRequest request;
        request.customInstruction = c.custom;
        EXPECT_EQ(request.summary(), c.summary) << c.custom.size();
    }
}

TEST(AiRevisionRequest, AppliesItsModelAndEffortToTheStoredSettings)
{
    AiSettings stored;
    stored.apiKey = QStringLiteral("sk");
    AiRevisionRequest request;
    request.model = QStringLiteral("gpt-5.6-luna");
    request.reasoningEffort = AiReasoningEffort::minimal;
    const AiSettings applied = request.applyTo(stored);
    EXPECT_EQ(applied.model, QStringLiteral("gpt-5.6-luna"));
    EXPECT_EQ(applied.reasoningEffort, AiReasoningEffort::minimal);
    EXPECT_EQ(applied.apiKey, QStringLiteral("sk"));
    EXPECT_EQ(stored.model, AiSettings::defaultModel());
}

} // namespace
