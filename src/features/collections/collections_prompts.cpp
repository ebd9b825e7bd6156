/*
 * Answers each question of the collection screens by running a modal dialog built on the stack and
 * reading its result before it is destroyed. The two dialogs with typed input run through
 * execKeepingInput() with the save registry, the others through plain exec(). A dialog that isn't
 * accepted gives no value, or false for the delete question.
 */
#include "features/collections/collections_prompts.h"

#include "features/collections/collection_editor_dialog.h"
#include "features/collections/collection_membership_dialog.h"
#include "features/collections/collection_nodes_dialog.h"
#include "features/collections/delete_collection_dialog.h"
#include "features/collections/new_collection_dialog.h"
#include "ui_kit/dialog_input_keeper.h"

namespace zembra {

std::optional<CollectionDraft> DialogCollectionsPrompts::editCollection(
    QWidget *parent, ProjectCollectionKind kind, const std::optional<ProjectCollection> &collection)
{
    CollectionEditorDialog dialog(kind, collection, parent);
    // The lambda holds the dialog by reference, which is valid because the dialog outlives this
    // call.
    const int result = execKeepingInput(dialog, _saves, [&dialog]() { dialog.save(); });
    return result == QDialog::Accepted ? dialog.draft() : std::nullopt;
}

std::optional<std::set<qint64>> DialogCollectionsPrompts::chooseMembers(QWidget *parent,
                                                                        const std::vector<BookNode> &nodes,
                                                                        const std::set<qint64> &initial)
{
    CollectionNodesDialog dialog(nodes, initial, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The set is copied out before the dialog goes. An accepted empty set is a real answer, "no
    // members", and differs from nullopt, which means cancelled.
    return dialog.chosenIds();
}

bool DialogCollectionsPrompts::confirmDelete(QWidget *parent)
{
    DeleteCollectionDialog dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}

std::optional<CollectionMembershipDraft> DialogCollectionsPrompts::chooseMemberships(
    QWidget *parent, const QString &sectionTitle, const std::vector<ProjectCollection> &manual,
    const std::set<qint64> &initial)
{
    CollectionMembershipDialog dialog(sectionTitle, manual, initial, parent);
    // draft() is filled only on the accepting path, by New collection as well as by Apply.
    return dialog.exec() == QDialog::Accepted ? dialog.draft() : std::nullopt;
}

std::optional<QString> DialogCollectionsPrompts::newCollectionName(QWidget *parent)
{
    NewCollectionDialog dialog(parent);
    const int result = execKeepingInput(dialog, _saves, [&dialog]() { dialog.save(); });
    return result == QDialog::Accepted ? dialog.name() : std::nullopt;
}

} // namespace zembra
