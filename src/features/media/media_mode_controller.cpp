#include "features/media/media_mode_controller.h"

#include "data/store/repositories/project_images_repository.h"
#include "features/media/media_library_workspace.h"
#include "l10n/app_localizations.h"

namespace zembra {

MediaModeController::MediaModeController(WorkspaceWindowContext &context, FilePanels *panels,
                                         MediaPrompts *prompts)
    : BookModeController(context, {QStringLiteral("media"), QString::fromUtf8(uiKey("Cover and images")),
                                   QStringLiteral("photo_library"), QStringLiteral("photo_library"),
                                   QString::fromUtf8(uiKey("Open a book to manage images"))})
    , _panels(panels)
    , _prompts(prompts)
{
}

QWidget *MediaModeController::makeScreen(QWidget *parent)
{
    // The library reads and writes the images of the book it was made for;
    // another book gets a new one.
    WorkspaceWindowContext &ctx = context();
    return new MediaLibraryWorkspace(*ctx.repository<ProjectImagesRepository>(), *_panels, *_prompts,
                                     [&ctx](const QString &text) { ctx.showMessage(text); }, parent);
}

} // namespace zembra
