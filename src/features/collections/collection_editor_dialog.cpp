/*
 * Asks for the name of a collection and, for a saved search, its text, status and section type.
 * The constructor fills the fields from the collection being edited, or leaves them open for a new
 * one. _submit() turns them into the draft and accepts the dialog only when there is a name. The
 * search fields are created for saved searches alone, and _submit() uses the presence of _query to
 * tell the two forms apart.
 */
#include "features/collections/collection_editor_dialog.h"

#include "data/util/ecma_whitespace.h"
#include "session/book_node_labels.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_items.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zembra {

namespace {

// Editing takes precedence over the kind, so both kinds share one title when an existing
// collection is opened.
QString editorTitle(ProjectCollectionKind kind, bool editing)
{
    if (editing)
        return QString::fromUtf8(uiKey("Edit collection"));
    return QString::fromUtf8(kind == ProjectCollectionKind::savedSearch ? uiKey("New saved search")
                                                                         : uiKey("New collection"));
}

// The order here is the order of the entries in the status list.
constexpr std::array allStatuses{BookNodeStatus::planned, BookNodeStatus::drafting, BookNodeStatus::needsRevision,
                                 BookNodeStatus::ready, BookNodeStatus::hidden};

// The combo's item data: -1 for "any", else the enumeration's value.
template<typename Enum>
std::optional<Enum> chosen(const QComboBox *choice)
{
    // A negative number means no restriction, so this works only for enumerations whose values are
    // 0 or more. An entry holding 2 gives Enum(2), and -1 gives nothing.
    const int value = choice->currentData().toInt();
    return value < 0 ? std::nullopt : std::optional<Enum>(Enum(value));
}

} // namespace

// Walks the enumeration's own table of names, so a type added there is offered without a change
// here. A name that does not convert back to a type is skipped, and folders are left out.
std::vector<BookNodeType> CollectionEditorDialog::offeredTypes()
{
    std::vector<BookNodeType> types;
    for (const char *name : EnumNames<BookNodeType>::names) {
        const auto type = enumFromName<BookNodeType>(QString::fromLatin1(name));
        if (type && *type != BookNodeType::folder)
            types.push_back(*type);
    }
    return types;
}

CollectionEditorDialog::CollectionEditorDialog(ProjectCollectionKind kind,
                                               const std::optional<ProjectCollection> &collection, QWidget *parent)
    : CollectionDialogFrame(QStringLiteral("collectionEditorDialog"), editorTitle(kind, collection.has_value()),
                            parent)
{
    // Kept for manual collections too, which show no fields for them: _submit() then hands these
    // values on in the draft.
    if (collection) {
        _initialQuery = collection->queryText;
        _initialStatus = collection->nodeStatus;
        _initialType = collection->nodeType;
    }
    auto *fields = new QWidget;
    fields->setFixedWidth(contentWidth);
    auto *column = new QVBoxLayout(fields);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);

    _name = new QLineEdit(collection ? collection->title : QString());
    _name->setObjectName(QStringLiteral("collectionEditorName"));
    column->addWidget(labelled(uiKey("Name"), _name));
    // Return in the name field is connected only where the name is the sole field; a saved search
    // has more to fill in after it.
    if (kind == ProjectCollectionKind::manual)
        connect(_name, &QLineEdit::returnPressed, this, &CollectionEditorDialog::_submit);

    if (kind == ProjectCollectionKind::savedSearch) {
        _query = searchField(QStringLiteral("collectionEditorQuery"));
        _query->setText(_initialQuery);
        column->addWidget(labelled(uiKey("Text contains"), _query));

        _status = new QComboBox;
        _status->setObjectName(QStringLiteral("collectionEditorStatus"));
        // The first entry put into an empty combo box becomes the current one, so "Any status"
        // stays chosen unless the loop finds the collection's status.
        addLocalizedItem(_status, QStringLiteral("Any status"), -1);
        for (const BookNodeStatus status : allStatuses) {
            addLocalizedItem(_status, bookNodeStatusLabel(status), int(status));
            // The entry just added is the last one. For drafting, "Any status" is at 0, planned at
            // 1 and drafting at 2, so the count of 3 selects index 2.
            if (_initialStatus == status)
                _status->setCurrentIndex(_status->count() - 1);
        }
        column->addWidget(labelled(uiKey("Status"), _status));

        _type = new QComboBox;
        _type->setObjectName(QStringLiteral("collectionEditorType"));
        addLocalizedItem(_type, QStringLiteral("Any type"), -1);
        for (const BookNodeType type : offeredTypes()) {
            addLocalizedItem(_type, nodeTypeLabel(type), int(type));
            if (_initialType == type)
                _type->setCurrentIndex(_type->count() - 1);
        }
        column->addWidget(labelled(uiKey("Section type"), _type));
    }
    content()->addWidget(fields);

    addCancelButton(QStringLiteral("collectionEditorCancel"));
    QPushButton *save = addButton(QStringLiteral("collectionEditorSave"), UiText(uiKey("Save")), ButtonKind::filled,
                                  QStringLiteral("save"));
    connect(save, &QPushButton::clicked, this, &CollectionEditorDialog::_submit);
    _name->setFocus();
}

void CollectionEditorDialog::_submit()
{
    const QString title = ecma::trim(_name->text());
    // A name of white space alone is empty after trimming and is refused as well.
    if (title.isEmpty())
        return; // a collection needs a name: the dialog stays open
    // Starts from the values the dialog was opened with, which is all a manual collection has; for
    // a new one that means an empty query and no status or type.
    CollectionDraft draft{title, ecma::trim(_initialQuery), _initialStatus, _initialType};
    if (_query) {
        draft.queryText = ecma::trim(_query->text());
        draft.nodeStatus = chosen<BookNodeStatus>(_status);
        draft.nodeType = chosen<BookNodeType>(_type);
    }
    // Set before accept(), which ends the dialog, so the draft is ready when the caller looks for
    // it.
    _draft = draft;
    accept();
}

} // namespace zembra
