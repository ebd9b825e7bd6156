#pragma once

#include "ui_kit/book_mode_controller.h"

#include <memory>

namespace zembra {

class CollectionsPrompts;
class WorkspaceSaveRegistry;

// The collections mode: the book's saved selections of sections.
class CollectionsModeController : public BookModeController
{
public:
    // The real dialogs when no prompts are given.
    explicit CollectionsModeController(WorkspaceWindowContext &context, CollectionsPrompts *prompts = nullptr,
                                       WorkspaceSaveRegistry *saves = nullptr);
    ~CollectionsModeController() override;

    CollectionsPrompts &prompts() const { return *_prompts; }

protected:
    QWidget *makeScreen(QWidget *parent) override;
    void refreshScreen(QWidget *screen) override;

private:
    std::unique_ptr<CollectionsPrompts> _ownPrompts;
    CollectionsPrompts *_prompts;
};

} // namespace zembra
