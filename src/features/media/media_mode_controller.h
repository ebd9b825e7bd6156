#pragma once

#include "ui_kit/book_mode_controller.h"

namespace zembra {

class FilePanels;
class MediaPrompts;

// The cover and images mode: the book's media library.
class MediaModeController : public BookModeController
{
public:
    // The panels and prompts must be there by the time the mode is shown.
    MediaModeController(WorkspaceWindowContext &context, FilePanels *panels, MediaPrompts *prompts);

protected:
    QWidget *makeScreen(QWidget *parent) override;

private:
    FilePanels *_panels;
    MediaPrompts *_prompts;
};

} // namespace zembra
