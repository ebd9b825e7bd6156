#pragma once

#include "ui_kit/book_mode_controller.h"

namespace zembra {

class AiSettingsStore;
class FilePanels;

// The book analysis mode.
class AnalyticsModeController : public BookModeController
{
public:
    // settings: the AI settings of the AI analysis tab (none: it runs no
    // analysis); filePanels: the save panels of its exports.
    AnalyticsModeController(WorkspaceWindowContext &context, AiSettingsStore *settings = nullptr,
                            FilePanels *filePanels = nullptr);

protected:
    QWidget *makeScreen(QWidget *parent) override;
    void refreshScreen(QWidget *screen) override;
    // The calculation settings stay while the screen shows another book.
    bool screenFollowsBook() const override { return true; }

private:
    AiSettingsStore *_settings;
    FilePanels *_filePanels;
};

} // namespace zembra
