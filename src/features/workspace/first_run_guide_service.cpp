#include "features/workspace/first_run_guide_service.h"

#include "data/library/app_preferences.h"
#include "data/library/database_location.h"
#include "data/util/error_text.h"

#include <QFileInfo>

namespace zembra {

FirstRunGuideService::FirstRunGuideService(LibraryDatabase &library, ProjectLibraryCoordinator &projectLibrary,
                                           AssetLoader loadAsset)
    : _library(library), _projectLibrary(projectLibrary), _loadAsset(std::move(loadAsset))
{
}

FirstRunGuideDefinition FirstRunGuideService::definitionFor(const QLocale &locale)
{
    // QLocale keeps the language as a canonical code, so old spellings of
    // Russian resolve to it as well.
    const QString language = locale.language() == QLocale::Russian ? QStringLiteral("ru") : QStringLiteral("en");
    const QString fileName = QStringLiteral("zembra_user_guide_") + language + QStringLiteral(".zembra");
    return {QStringLiteral("assets/samples/") + fileName, fileName};
}

void FirstRunGuideService::markHandled()
{
    // Every start with a document marks the guide handled: only the first
    // writes, since each write of the library waits for the disk before the
    // first section can show.
    const QString key = QString::fromLatin1(preference_keys::guideOpened);
    const QString handled = QString::fromLatin1(guideOpenedValue);
    if (_library.getPreference(key) != handled)
        _library.setPreference(key, handled);
}

FirstRunGuideResult FirstRunGuideService::openIfNeeded(const std::vector<LibraryProject> &knownProjects,
                                                       const QLocale &locale)
{
    FirstRunGuideResult result;
    try {
        if (_library.getPreference(QString::fromLatin1(preference_keys::guideOpened))
            == QString::fromLatin1(guideOpenedValue)) {
            result.status = FirstRunGuideStatus::skipped;
            return result;
        }
        // A user who already has projects never gets the guide.
        if (!knownProjects.empty()) {
            markHandled();
            result.status = FirstRunGuideStatus::skipped;
            return result;
        }

        const FirstRunGuideDefinition definition = definitionFor(locale);
        const QString path = _library.pathInFolder(definition.fileName);
        const QFileInfo installed(path);
        ProjectLibraryResult library = installed.exists() || installed.isSymLink()
                                           ? _projectLibrary.openProject(path)
                                           : _projectLibrary.installBundledProject(_loadAsset(definition.assetPath), path);
        if (library.status == ProjectLibraryStatus::completed) {
            markHandled();
            result.status = FirstRunGuideStatus::opened;
            result.libraryResult = std::move(library);
            return result;
        }
        // The preference stays unset: the guide is tried again at the next start.
        result.status = FirstRunGuideStatus::failed;
        result.error = library.error;
        result.libraryResult = std::move(library);
        return result;
    } catch (...) {
        result.status = FirstRunGuideStatus::failed;
        result.error = currentErrorText();
        return result;
    }
}

} // namespace zembra
