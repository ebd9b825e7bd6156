#pragma once

#include "data/ai/ai_settings.h"
#include "data/ai/secure_key_value_store.h"

#include <memory>

namespace zembra {

// Loads and saves the AI settings in a secure key/value store, never anywhere
// else. It caches nothing: every load reads the store again.
class AiSettingsStore
{
public:
    static constexpr const char16_t *endpointKey = u"gpt.endpoint";
    static constexpr const char16_t *modelKey = u"gpt.model";
    static constexpr const char16_t *apiKeyKey = u"gpt.api_key";
    static constexpr const char16_t *timeoutKey = u"gpt.timeout_seconds";
    static constexpr const char16_t *reasoningEffortKey = u"gpt.reasoning_effort";

    explicit AiSettingsStore(std::shared_ptr<SecureKeyValueStore> store);

    // Missing or blank values read as their defaults; the key reads as empty.
    // A failure of the store reaches the caller unchanged.
    QCoro::Task<AiSettings> load() const;
    // ArgumentError with the validation message for invalid settings (nothing
    // is written). The five writes are not undone when one of them fails.
    QCoro::Task<> save(AiSettings settings) const;

private:
    std::shared_ptr<SecureKeyValueStore> m_store;
};

} // namespace zembra
