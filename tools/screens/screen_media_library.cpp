// The media library of a book with a dozen pictures: the cover, used and
// unused images, small ones and ones without rights.
#include "features/media/media_library_workspace.h"
#include "features/media/media_prompts.h"
#include "platform/file_panels.h"
#include "sample_media_project.h"
#include "screen_registry.h"

namespace zembra::screens {

namespace {

QWidget *buildMediaLibrary(const ScreenContext &context)
{
    static QtFilePanels panels;
    static DialogMediaPrompts prompts;
    const auto project = sampleMediaProject(context.workDir, context.russian);
    auto *workspace = new MediaLibraryWorkspace(*project, panels, prompts, [](const QString &) {});
    keepAlive(workspace, project);
    return workspace;
}

const RegisterScreen mediaLibraryScreen{{QStringLiteral("media_library"), {1100, 820}, &buildMediaLibrary}};

} // namespace

} // namespace zembra::screens
