#pragma once

#include "ui_kit/book_mode_controller.h"

namespace zembra {

// The collections mode: the book's saved selections of sections.
class CollectionsModeController : public BookModeController
{
public:
    explicit CollectionsModeController(WorkspaceWindowContext &context);

protected:
    QWidget *makeScreen(QWidget *parent) override;
    void refreshScreen(QWidget *screen) override;
};

} // namespace zembra
