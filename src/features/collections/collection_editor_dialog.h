#pragma once

#include "ui_kit/collection_dialog_frame.h"
#include "features/collections/collections_prompts.h"

class QComboBox;
class QLineEdit;

namespace zembra {

// Names a new collection or edits a stored one; a saved search also takes
// its query text, a status and a section type. Titled "New collection",
// "New saved search" or "Edit collection". Save closes it with the draft
// unless the trimmed name is empty; Enter in the name saves only a manual
// collection.
class CollectionEditorDialog : public CollectionDialogFrame
{
    Q_OBJECT
public:
    static constexpr int contentWidth = 480;

    CollectionEditorDialog(ProjectCollectionKind kind, const std::optional<ProjectCollection> &collection,
                           QWidget *parent = nullptr);

    // What Save returned; nothing before.
    const std::optional<CollectionDraft> &draft() const { return _draft; }

    QLineEdit *nameField() const { return _name; }
    // The saved-search fields; none for a manual collection.
    QLineEdit *queryField() const { return _query; }
    QComboBox *statusChoice() const { return _status; }
    QComboBox *typeChoice() const { return _type; }

    // The section types the drop-down offers after "Any type": all but folders.
    static std::vector<BookNodeType> offeredTypes();

    // What the confirming button does; a blank name keeps the dialog open.
    void save() { _submit(); }

private:
    void _submit();

    QLineEdit *_name = nullptr;
    QLineEdit *_query = nullptr;
    QComboBox *_status = nullptr;
    QComboBox *_type = nullptr;
    QString _initialQuery;
    std::optional<BookNodeStatus> _initialStatus;
    std::optional<BookNodeType> _initialType;
    std::optional<CollectionDraft> _draft;
};

} // namespace zembra
