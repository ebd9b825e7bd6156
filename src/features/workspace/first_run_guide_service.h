#pragma once

#include "data/library/library_database.h"
#include "features/workspace/project_library_coordinator.h"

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

// Opens the built-in user guide once, on the first start of a user who has
// no projects yet. The guide is installed in the databases folder (beside the
// library) and opened from there; once handled, the preference
// "onboarding.guide_opened.v1" keeps it from being offered again.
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
