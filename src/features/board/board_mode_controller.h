#pragma once

#include "ui_kit/book_mode_controller.h"

#include <memory>

namespace zembra {

class SceneBoardPrompts;
class WorkspaceSaveRegistry;

// The manuscript board mode: the sections as cards in status columns.
class BoardModeController : public BookModeController
{
public:
    // The real dialogs when no prompts are given.
    // The real dialogs register with `saves` while open.
    explicit BoardModeController(WorkspaceWindowContext &context, SceneBoardPrompts *prompts = nullptr,
                                 WorkspaceSaveRegistry *saves = nullptr);
    ~BoardModeController() override;

protected:
    QWidget *makeScreen(QWidget *parent) override;
    void refreshScreen(QWidget *screen) override;

private:
    std::unique_ptr<SceneBoardPrompts> _ownPrompts;
    SceneBoardPrompts *_prompts;
};

} // namespace zembra
