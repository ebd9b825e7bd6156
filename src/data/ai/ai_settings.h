#pragma once

#include <QString>
#include <array>
#include <optional>

namespace zembra {

// How much the model reasons before it answers; sent with every request
// except for the model's own default.
enum class AiReasoningEffort { modelDefault, none, minimal, low, medium, high, xhigh, max };

constexpr std::array<AiReasoningEffort, 8> allAiReasoningEfforts{
    AiReasoningEffort::modelDefault, AiReasoningEffort::none, AiReasoningEffort::minimal,
    AiReasoningEffort::low, AiReasoningEffort::medium, AiReasoningEffort::high,
    AiReasoningEffort::xhigh, AiReasoningEffort::max};

// The value stored and sent to the service; none for the model's default.
std::optional<QString> storageValue(AiReasoningEffort effort);
// The English label the interface translates.
QString label(AiReasoningEffort effort);
// The effort whose storage value equals the given one; modelDefault for none
// and for any text no effort has.
AiReasoningEffort aiReasoningEffortFromStorage(const std::optional<QString> &value);

// One of the model choices offered wherever a model is picked.
struct AiModelPreset
{
    const char16_t *label;
    const char16_t *description;
    const char16_t *modelId;
};

inline constexpr std::array<AiModelPreset, 4> aiModelPresets{{
    {u"Fast", u"Lower cost and latency", u"gpt-5.6-luna"},
    {u"Balanced", u"Quality and cost balance", u"gpt-5.6-terra"},
    {u"Best quality", u"Flagship editing quality", u"gpt-5.6-sol"},
    {u"GPT-6 Astra", u"Most capable model for complex analysis and writing", u"gpt-6-astra"},
}};

// The connection to the Responses service: where, which model, whose key,
// how long to wait and how hard the model should think.
struct AiSettings
{
    static constexpr int defaultTimeoutSeconds = 60;
    static constexpr int minTimeoutSeconds = 5;
    static constexpr int maxTimeoutSeconds = 300;
    static QString defaultEndpoint() { return QStringLiteral("https://api.openai.com/v1/responses"); }
    static QString defaultModel() { return QStringLiteral("gpt-5.6-sol"); }

    // The absolute URL requests are posted to, unchanged.
    QString endpoint = defaultEndpoint();
    QString model = defaultModel();
    // Sent as a bearer token; may be empty (validate refuses it then).
    QString apiKey;
    int timeoutSeconds = defaultTimeoutSeconds;
    AiReasoningEffort reasoningEffort = AiReasoningEffort::modelDefault;

    // None when the settings are usable, else the first failing message.
    std::optional<QString> validate() const;
    bool hasApiKey() const;
    // The settings of one request with another model and effort.
    AiSettings copyWith(const QString &model, AiReasoningEffort reasoningEffort) const;

    bool operator==(const AiSettings &) const = default;
};

} // namespace zembra
