/*
 * Changes which manual collections hold a section. showAddToCollectionDialog() reads the current
 * memberships, asks for the wanted ones, creates a collection if asked to and stores the complete
 * new set. AddToCollectionCommand wraps this for one node, copied when the command is built, and
 * turns the counts or a standard exception into a message.
 */
#include "features/collections/add_to_collection_command.h"

#include "data/store/repositories/project_collections_repository.h"
#include "features/collections/collections_prompts.h"
#include "l10n/app_localizations.h"
#include "l10n/number_text.h"
#include "session/workspace_window_context.h"

#include <QPointer>
#include <QWidget>

namespace zembra {

std::optional<AddToCollectionResult> showAddToCollectionDialog(QWidget *parent, const BookNode &node,
                                                               ProjectCollectionsRepository &collections,
                                                               CollectionsPrompts &prompts)
{
    const QPointer<QWidget> caller(parent);
    // A null parent is allowed and never counts as gone. Only a widget that was passed in and
    // destroyed since, for example while a prompt was open, stops the work.
    const auto gone = [&]() { return parent && !caller; };

    std::vector<ProjectCollection> manual;
    // Saved searches are left out, so only manual collections are offered for ticking.
    for (ProjectCollection &collection : collections.listCollections()) {
        if (collection.kind == ProjectCollectionKind::manual)
            manual.push_back(std::move(collection));
    }
    const std::set<qint64> initial = collections.listManualCollectionIdsForNode(node.id);
    if (gone())
        return std::nullopt;

    const std::optional<CollectionMembershipDraft> draft = prompts.chooseMemberships(parent, node.title, manual, initial);
    if (!draft || gone())
        return std::nullopt;
    std::set<qint64> ticked = draft->selectedIds;
    if (draft->createNew) {
        // Cancelling the name drops the ticks too, as nothing has been stored yet.
        const std::optional<QString> name = prompts.newCollectionName(parent);
        if (!name || gone())
            return std::nullopt;
        ticked.insert(collections.createCollection(*name));
    }

    // Counts both differences against the memberships read before the prompt. With {1, 2} before
    // and {2, 5, 7} ticked, 5 and 7 are added and 1 is removed: 2 and 1.
    AddToCollectionResult result;
    for (const qint64 id : ticked)
        result.added += initial.contains(id) ? 0 : 1;
    for (const qint64 id : initial)
        result.removed += ticked.contains(id) ? 0 : 1;
    // Takes the full set of memberships, not the difference, so ids the author left ticked must be
    // in it.
    collections.updateNodeCollections(node.id, ticked);
    return result;
}

UiText addToCollectionMessage(const AddToCollectionResult &result)
{
    if (result.added <= 0 && result.removed <= 0)
        return UiText(uiKey("Collection membership unchanged"));
    QStringList parts;
    if (result.added > 0)
        parts << u'+' + formatGroupedInteger(qint64(result.added));
    if (result.removed > 0)
        parts << u'-' + formatGroupedInteger(qint64(result.removed));
    return UiText(uiKey("Collections updated")) + QStringLiteral(": ") + parts.join(QStringLiteral(" / "));
}

// The message callback holds the context by reference, so the context must outlive the command.
AddToCollectionCommand::AddToCollectionCommand(WorkspaceWindowContext &context, CollectionsPrompts *prompts,
                                               WorkspaceSaveRegistry *saves)
    : AddToCollectionCommand(context.repository<ProjectCollectionsRepository>(), context.selectedNode(),
                             [&context](const UiText &text) { context.showMessage(text.translated()); }, prompts,
                             saves)
{
}

// _ownPrompts is declared before _prompts and so is initialised first, which lets _prompts point
// into it. With prompts from the caller nothing is owned, and `saves` goes unused.
AddToCollectionCommand::AddToCollectionCommand(std::shared_ptr<ProjectCollectionsRepository> collections,
                                               std::optional<BookNode> node, CollectionsMessageSink showMessage,
                                               CollectionsPrompts *prompts, WorkspaceSaveRegistry *saves)
    : _collections(std::move(collections))
    , _node(std::move(node))
    , _showMessage(std::move(showMessage))
    , _ownPrompts(prompts ? nullptr : std::make_unique<DialogCollectionsPrompts>(saves))
    , _prompts(prompts ? prompts : _ownPrompts.get())
{
}

// Defined here because destroying _ownPrompts needs the complete CollectionsPrompts, which the
// header only declares.
AddToCollectionCommand::~AddToCollectionCommand() = default;

bool AddToCollectionCommand::availableFor(const std::optional<BookNode> &node)
{
    return node && node->nodeType != BookNodeType::folder;
}

void AddToCollectionCommand::run(QWidget *parent)
{
    if (!_collections || !availableFor(_node))
        return;
    // The failure message is skipped when the given parent was destroyed during the prompts; a
    // null parent still gets it.
    const QPointer<QWidget> window(parent);
    try {
        const std::optional<AddToCollectionResult> result =
            showAddToCollectionDialog(parent, *_node, *_collections, *_prompts);
        if (result && _showMessage)
            _showMessage(addToCollectionMessage(*result));
    } catch (const std::exception &error) {
        if ((!parent || window) && _showMessage)
            _showMessage(UiText(uiKey("Could not add the section to a collection")) + QStringLiteral(": ")
                         + QString::fromUtf8(error.what()));
    }
}

} // namespace zembra
