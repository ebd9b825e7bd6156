/*
 * Declares the structure prompts that are answered by dialogs over one window.
 */
#pragma once

#include "features/structure/structure_prompts.h"

#include <QPointer>
#include <QWidget>

namespace zembra {

class WorkspacePrompts;

// The structure dialogs as modal dialogs over the window.
class StructureDialogPrompts : public StructurePrompts
{
public:
    StructureDialogPrompts(QWidget *window, WorkspacePrompts *prompts);

    QCoro::Task<std::optional<NodeDraft>> askNodeDraft(QString initialTitle, BookNodeType initialType) override;
    QCoro::Task<std::optional<StructureImportPlacement>>
    askImportPlacement(int sectionCount, std::optional<BookNode> selectedNode, QString documentTitle) override;
    QCoro::Task<FindReplaceResult> findAndReplace(std::shared_ptr<ProjectSearchRepository> project) override;

private:
    // Turns null when the window is destroyed; the methods test it before they build a dialog.
    QPointer<QWidget> _window;
    // Used by the find and replace dialog only; a plain pointer, so it must stay valid until then.
    WorkspacePrompts *_prompts;
};

} // namespace zembra
