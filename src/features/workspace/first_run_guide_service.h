#pragma once

#include "data/library/library_database.h"
#include "session/project_library_coordinator.h"

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace zembra {

// Where the built-in user guide of one language is found and installed.
struct FirstRunGuideDefinition
{
    QString assetPath; // among the built-in assets
    QString fileName;  // in the databases folder

    bool operator==(const FirstRunGuideDefinition &) const = default;
};

enum class FirstRunGuideStatus { opened, skipped, failed };

struct FirstRunGuideResult
{
    FirstRunGuideStatus status = FirstRunGuideStatus::skipped;
    std::optional<ProjectLibraryResult> libraryResult;
    std::optional<QString> error; // only with failed
};

// Shows the bundled guide to a new user exactly once: when the library has no
// projects yet, the guide is copied next to the library database and opened
// from that copy, and a preference flag ("onboarding.guide_opened.v1")
// records that it was dealt with.
class FirstRunGuideService
{
public:
    // Reads the bytes of a built-in asset by its path; raises when missing.
    using AssetLoader = std::function<QByteArray(const QString &assetPath)>;

    FirstRunGuideService(LibraryDatabase &library, ProjectLibraryCoordinator &projectLibrary, AssetLoader loadAsset);

    // Russian for a Russian locale, English for every other.
    static FirstRunGuideDefinition definitionFor(const QLocale &locale);

    FirstRunGuideResult openIfNeeded(const std::vector<LibraryProject> &knownProjects, const QLocale &locale);
    void markHandled();

private:
    LibraryDatabase &_library;
    ProjectLibraryCoordinator &_projectLibrary;
    AssetLoader _loadAsset;
};

} // namespace zembra
