// The "Insert image" picker over a book with a dozen pictures, and the
// details dialog of one of them.
#include "features/media/image_details_dialog.h"
#include "features/media/image_picker_dialog.h"
#include "features/media/media_prompts.h"
#include "platform/file_panels.h"
#include "sample_media_project.h"
#include "screen_registry.h"

namespace zembra::screens {

namespace {

// Two builders over the same sample project, each registered before main by a constant that
// appends its recipe to the shared list. A builder runs only when showScreen calls it, and
// showScreen then owns the returned widget. The picker works on the project by reference, so the
// project is handed to keepAlive with it; the details dialog needs only one image record.
QWidget *buildImagePicker(const ScreenContext &context)
{
    // Static because the dialog uses them by reference after this function returns.
    static QtFilePanels panels;
    static DialogMediaPrompts prompts;
    const auto project = sampleMediaProject(context.workDir, context.russian);
    auto *dialog = new ImagePickerDialog(*project, panels, prompts, [](const QString &) {});
    keepAlive(dialog, project);
    return dialog;
}

QWidget *buildImageDetails(const ScreenContext &context)
{
    const auto project = sampleMediaProject(context.workDir, context.russian);
    // The second image, so the sample must list at least two.
    BookImageAsset image = project->listImages().at(1);
    image.altText = context.russian ? QStringLiteral("Белый маяк на скале над морем")
                                    : QStringLiteral("A white lighthouse on a cliff above the sea");
    image.caption = context.russian ? QStringLiteral("Маяк в ноябре") : QStringLiteral("The lighthouse in November");
    return new ImageDetailsDialog(QString(), image);
}

const RegisterScreen imagePickerScreen{{QStringLiteral("image_picker"), {808, 0}, &buildImagePicker}};
const RegisterScreen imageDetailsScreen{{QStringLiteral("image_details_dialog"), {600, 0}, &buildImageDetails}};

} // namespace

} // namespace zembra::screens
