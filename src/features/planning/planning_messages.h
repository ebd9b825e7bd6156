#pragma once

#include <QString>
#include <exception>
#include <functional>

namespace zembra {

// Shows a message in the window's message bar (already translated).
using PlanningMessages = std::function<void(const QString &message)>;

// Reports a failed store operation: the translated English prefix (ending in
// ": ") and the store's own message.
void reportPlanningError(const PlanningMessages &messages, const char *englishPrefix, const std::exception &error);

} // namespace zembra
