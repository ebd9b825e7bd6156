/*
 * Holds the fixed list of welcome slides and works out which of them are still to be shown. The
 * seen identifiers are kept in one text preference, which two helpers turn into a set and back.
 * Both methods of the service read it anew on each call and cache nothing, so slides passed to
 * markSeen are absent from the next pendingSlides result.
 */
#include "features/onboarding/welcome_onboarding_service.h"

#include "data/library/app_preferences.h"
#include "data/library/library_database.h"
#include "l10n/app_localizations.h"

namespace zembra {

const std::vector<WelcomeOnboardingSlide> &welcomeOnboardingSlides()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference. Only the identifier counts as seen: editing a text alone does not bring its slide
    // back.
    static const std::vector<WelcomeOnboardingSlide> slides{
        {QStringLiteral("local-files-v3"), QString::fromUtf8(uiKey("Your work stays local")),
         QString::fromUtf8(uiKey("Each book is a portable .zembra file stored on your device. Zembra works offline "
                                 "and does not require an account or cloud storage: you choose where the file "
                                 "lives, when it is copied, and how it is backed up.")),
         WelcomeOnboardingVisual::localFiles},
        {QStringLiteral("privacy-v1"), QString::fromUtf8(uiKey("Private by default")),
         QString::fromUtf8(uiKey("Your manuscript is not sent to a Zembra server and the app does not require an "
                                 "account. If you choose an external AI feature, only the text you explicitly "
                                 "submit is sent to the provider configured in GPT settings.")),
         WelcomeOnboardingVisual::privacy},
        {QStringLiteral("just-write-v1"), QString::fromUtf8(uiKey("Just write")),
         QString::fromUtf8(uiKey("Open a chapter and start typing. You do not have to configure the whole project "
                                 "first: add structure, characters, idea maps, goals, and analytics gradually, "
                                 "when they become useful.")),
         WelcomeOnboardingVisual::writing},
        {QStringLiteral("revisions-v1"), QString::fromUtf8(uiKey("Every draft stays within reach")),
         QString::fromUtf8(uiKey("Create named versions before a rewrite, compare changes side by side, and restore "
                                 "an earlier draft without losing the current one. Lock an important version when "
                                 "it should remain read-only.")),
         WelcomeOnboardingVisual::revisions},
    };
    return slides;
}

WelcomeOnboardingService::WelcomeOnboardingService(LibraryDatabase &library)
    : _library(library)
{
}

std::vector<WelcomeOnboardingSlide> WelcomeOnboardingService::pendingSlides()
{
    const QSet<QString> seen = welcomeSeenIdsFromText(_library.getPreference(seenIdsKey));
    // Stays empty once every slide was seen; the welcome screen needs at least one, so a caller
    // has to check.
    std::vector<WelcomeOnboardingSlide> pending;
    for (const WelcomeOnboardingSlide &slide : welcomeOnboardingSlides()) {
        if (!seen.contains(slide.id))
            pending.push_back(slide);
    }
    return pending;
}

void WelcomeOnboardingService::markSeen(const QStringList &ids)
{
    // Starts from the stored set, so earlier identifiers are kept, even those that no built-in
    // slide uses now.
    QSet<QString> seen = welcomeSeenIdsFromText(_library.getPreference(seenIdsKey));
    for (const QString &id : ids)
        seen.insert(id);
    _library.setPreference(seenIdsKey, welcomeSeenIdsText(seen));
}

} // namespace zembra
