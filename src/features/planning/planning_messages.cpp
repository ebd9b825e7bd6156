/*
 * Joins a translated prefix and the exception's own text into one message, if a receiver is set.
 */
#include "features/planning/planning_messages.h"

#include "l10n/app_localizations.h"

namespace zembra {

void reportPlanningError(const PlanningMessages &messages, const char *englishPrefix, const std::exception &error)
{
    if (messages)
        messages(uiText(QString::fromUtf8(englishPrefix)) + QString::fromUtf8(error.what()));
}

} // namespace zembra
