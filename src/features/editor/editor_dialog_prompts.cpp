/*
 * Asks the editor's questions through modal dialogs and hands the answers back as coroutine
 * results. Each method first checks that the window still exists and answers nullopt without one.
 * The two text questions build a dialog on the stack and run it through execKeepingInput with the
 * save registry; the other three pass their arguments on to a function that shows the dialog. No
 * body contains a co_await, so a question does not suspend halfway.
 */
#include "features/editor/editor_dialog_prompts.h"

#include "features/editor/comment_body_dialog.h"
#include "features/editor/planning_links_picker_dialog.h"
#include "features/editor/version_comparison_dialog.h"
#include "features/media/image_picker_dialog.h"
#include "ui_kit/dialog_input_keeper.h"

namespace zembra {

DialogEditorPrompts::DialogEditorPrompts(QWidget *window, FilePanels *panels, MediaPrompts *mediaPrompts,
                                         std::function<void(const QString &)> showMessage)
    : _window(window)
    , _panels(panels)
    , _mediaPrompts(mediaPrompts)
    , _showMessage(std::move(showMessage))
{
}

QCoro::Task<std::optional<QString>> DialogEditorPrompts::askText(QString title, QString label, QString initialValue)
{
    if (!_window)
        co_return std::nullopt;
    TextPromptDialog dialog(title, label, initialValue, _window);
    // The lambda refers to the dialog on this stack, so it may run only while this call is open.
    // _saves is still null here if setSaves was not called.
    execKeepingInput(dialog, _saves, [&dialog]() { dialog.save(); });
    co_return dialog.result();
}

QCoro::Task<std::optional<QString>> DialogEditorPrompts::askCommentBody(std::optional<QString> quotedText,
                                                                        QString initialValue)
{
    if (!_window)
        co_return std::nullopt;
    CommentBodyDialog dialog(quotedText, initialValue, _window);
    execKeepingInput(dialog, _saves, [&dialog]() { dialog.save(); });
    co_return dialog.result();
}

QCoro::Task<std::optional<VersionComparisonAction>>
DialogEditorPrompts::compareVersions(std::optional<qint64> currentVersionId, std::vector<NodeVersion> versions,
                                     double textScale)
{
    if (!_window)
        co_return std::nullopt;
    co_return showVersionComparisonDialog(_window, currentVersionId, std::move(versions), textScale);
}

QCoro::Task<std::optional<std::set<qint64>>> DialogEditorPrompts::pickPlanningLinks(std::vector<PlanningItem> items,
                                                                                   std::set<qint64> selectedIds,
                                                                                   PlanningItemType type)
{
    if (!_window)
        co_return std::nullopt;
    co_return showPlanningLinksPicker(_window, std::move(items), std::move(selectedIds), type);
}

QCoro::Task<std::optional<BookImageAsset>>
DialogEditorPrompts::pickProjectImage(std::shared_ptr<ProjectImagesRepository> project)
{
    // The picker gets the repository, panels and media prompts dereferenced, so a missing one ends
    // the question first. The shared pointer stays in the coroutine frame and keeps the repository
    // alive while the picker is open.
    if (!_window || !project || !_panels || !_mediaPrompts)
        co_return std::nullopt;
    co_return showBookImagePicker(_window, *project, *_panels, *_mediaPrompts, _showMessage);
}

} // namespace zembra
