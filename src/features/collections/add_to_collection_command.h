#pragma once

#include "data/records/records.h"
#include "l10n/ui_text.h"

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace zembra {

class CollectionsPrompts;
class ProjectCollectionsRepository;
class WorkspaceSaveRegistry;
class WorkspaceWindowContext;

// How many manual collections a section joined and left; both 0 when
// nothing changed.
struct AddToCollectionResult
{
    int added = 0;
    int removed = 0;

    bool operator==(const AddToCollectionResult &) const = default;
};

// Shows in the window's message bar.
using CollectionsMessageSink = std::function<void(const UiText &)>;

// Lets the author tick the manual collections that hold the section (and
// create one on the way), then stores the memberships in one call. Answers
// nothing when the author cancelled or `parent` went away meanwhile; a store
// failure leaves as the store's exception. A collection created on the way
// stays even when the memberships cannot be stored.
std::optional<AddToCollectionResult> showAddToCollectionDialog(QWidget *parent, const BookNode &node,
                                                               ProjectCollectionsRepository &collections,
                                                               CollectionsPrompts &prompts);

// "Collections updated: +2 / -1", only the parts above 0, or "Collection
// membership unchanged".
UiText addToCollectionMessage(const AddToCollectionResult &result);

// The editor's "Add to collection" command for the selected section: runs
// the dialog and reports the outcome (or the failure) in the message bar.
class AddToCollectionCommand
{
public:
    // The open book's collections, the selected section and the message bar
    // of the window; the real dialogs when no prompts are given.
    explicit AddToCollectionCommand(WorkspaceWindowContext &context, CollectionsPrompts *prompts = nullptr,
                                    WorkspaceSaveRegistry *saves = nullptr);
    AddToCollectionCommand(std::shared_ptr<ProjectCollectionsRepository> collections, std::optional<BookNode> node,
                           CollectionsMessageSink showMessage, CollectionsPrompts *prompts = nullptr,
                           WorkspaceSaveRegistry *saves = nullptr);
    ~AddToCollectionCommand();

    // Whether the command is offered for the selection: any node but a folder.
    static bool availableFor(const std::optional<BookNode> &node);

    // Never throws.
    void run(QWidget *parent);

private:
    std::shared_ptr<ProjectCollectionsRepository> _collections;
    std::optional<BookNode> _node;
    CollectionsMessageSink _showMessage;
    std::unique_ptr<CollectionsPrompts> _ownPrompts;
    CollectionsPrompts *_prompts;
};

} // namespace zembra
