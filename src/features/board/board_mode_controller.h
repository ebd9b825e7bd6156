#pragma once

#include "ui_kit/book_mode_controller.h"

namespace zembra {

// The manuscript board mode: the sections as cards in status columns.
class BoardModeController : public BookModeController
{
public:
    explicit BoardModeController(WorkspaceWindowContext &context);

protected:
    QWidget *makeScreen(QWidget *parent) override;
    void refreshScreen(QWidget *screen) override;
};

} // namespace zembra
