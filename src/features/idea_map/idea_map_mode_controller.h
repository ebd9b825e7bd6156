#pragma once

#include "features/idea_map/idea_map_focus_target.h"
#include "ui_kit/book_mode_controller.h"

#include <memory>
#include <optional>

namespace zembra {

class BackgroundJobs;
class FilePanels;
class IdeaMapPrompts;
class MediaPrompts;
class RichClipboard;
class WorkspaceSaveRegistry;

// The idea map mode. A jump with a section or a planning item becomes the
// card the map reveals; the map reports when it has.
class IdeaMapModeController : public BookModeController
{
public:
    // Without panels and media prompts the map offers no image to pick;
    // without prompts it shows the real dialogs.
    explicit IdeaMapModeController(WorkspaceWindowContext &context, FilePanels *panels = nullptr,
                                   MediaPrompts *mediaPrompts = nullptr, IdeaMapPrompts *prompts = nullptr,
                                   RichClipboard *clipboard = nullptr, BackgroundJobs *jobs = nullptr,
                                   WorkspaceSaveRegistry *saves = nullptr);

    // The card the map is to reveal, until it reports it revealed.
    const std::optional<IdeaMapFocusTarget> &focusTarget() const { return _focusTarget; }
    void focusHandled();

protected:
    void takeRequest(const WorkspaceModeRequest &request) override;
    void forgetRequests() override { _focusTarget.reset(); }
    QWidget *makeScreen(QWidget *parent) override;
    void refreshScreen(QWidget *screen) override;

private:
    FilePanels *_panels;
    MediaPrompts *_mediaPrompts;
    IdeaMapPrompts *_prompts;
    RichClipboard *_clipboard;
    BackgroundJobs *_jobs;
    WorkspaceSaveRegistry *_saves;
    std::optional<IdeaMapFocusTarget> _focusTarget;
};

} // namespace zembra
