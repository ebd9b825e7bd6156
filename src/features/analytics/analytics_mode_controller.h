#pragma once

#include "ui_kit/book_mode_controller.h"

namespace zembra {

// The book analysis mode.
class AnalyticsModeController : public BookModeController
{
public:
    explicit AnalyticsModeController(WorkspaceWindowContext &context);

protected:
    QWidget *makeScreen(QWidget *parent) override;
    void refreshScreen(QWidget *screen) override;
};

} // namespace zembra
