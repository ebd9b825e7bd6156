/*
 * Declares the dialog-backed answers to the editor's questions, each a coroutine with an optional
 * result that is empty when there is no answer. The object borrows the pointers it is given and
 * holds no dialog between calls. setSaves has to come before a question if the dialog of that
 * question is to get the registry.
 */
#pragma once

#include "features/editor/editor_prompts.h"

#include <QPointer>
#include <QWidget>

namespace zembra {

class FilePanels;
class MediaPrompts;
class WorkspaceSaveRegistry;

// The editor mode's questions as real modal dialogs over the window.
class DialogEditorPrompts : public EditorPrompts
{
public:
    DialogEditorPrompts(QWidget *window, FilePanels *panels, MediaPrompts *mediaPrompts,
                        std::function<void(const QString &)> showMessage);

    // Where an open dialog keeps its typed input when the program ends.
    void setSaves(WorkspaceSaveRegistry *saves) { _saves = saves; }

    // The arguments come by value because a coroutine keeps its parameters in its own frame, where
    // a reference could outlive the caller's object.
    QCoro::Task<std::optional<QString>> askText(QString title, QString label, QString initialValue) override;
    QCoro::Task<std::optional<QString>> askCommentBody(std::optional<QString> quotedText,
                                                       QString initialValue) override;
    QCoro::Task<std::optional<VersionComparisonAction>> compareVersions(std::optional<qint64> currentVersionId,
                                                                        std::vector<NodeVersion> versions,
                                                                        double textScale) override;
    QCoro::Task<std::optional<std::set<qint64>>> pickPlanningLinks(std::vector<PlanningItem> items,
                                                                  std::set<qint64> selectedIds,
                                                                  PlanningItemType type) override;
    QCoro::Task<std::optional<BookImageAsset>> pickProjectImage(std::shared_ptr<ProjectImagesRepository> project) override;

private:
    // Turns null by itself when the window is destroyed; the methods test it before they open a
    // dialog.
    QPointer<QWidget> _window;
    FilePanels *_panels;
    MediaPrompts *_mediaPrompts;
    std::function<void(const QString &)> _showMessage;
    WorkspaceSaveRegistry *_saves = nullptr;
};

} // namespace zembra
