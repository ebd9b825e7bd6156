#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace zembra {

class LibraryDatabase;

enum class WelcomeOnboardingVisual { localFiles, privacy, writing, revisions };
enum class WelcomeOnboardingAction { createBook, createArticleCollection };

// One welcome slide: a stable identifier (ending in a version number, so a
// rewritten slide is shown again), English title and body, and its artwork.
struct WelcomeOnboardingSlide
{
    QString id;
    QString title;
    QString body;
    WelcomeOnboardingVisual visual = WelcomeOnboardingVisual::localFiles;

    bool operator==(const WelcomeOnboardingSlide &) const = default;
};

// The built-in slides in the order shown.
const std::vector<WelcomeOnboardingSlide> &welcomeOnboardingSlides();

// Which welcome slides are still to be shown, and remembering the ones shown,
// in the preference "onboarding.welcome_seen_ids" of the library database.
// It opens and closes nothing itself.
class WelcomeOnboardingService
{
public:
    static inline const QString seenIdsKey = QStringLiteral("onboarding.welcome_seen_ids");

    explicit WelcomeOnboardingService(LibraryDatabase &library);

    // The built-in slides, in order, whose identifier was not seen yet.
    // Errors of the database propagate.
    std::vector<WelcomeOnboardingSlide> pendingSlides();
    // Adds the identifiers to the seen set, stored sorted and without
    // duplicates. Errors of the database propagate.
    void markSeen(const QStringList &ids);

private:
    LibraryDatabase &_library;
};

} // namespace zembra
