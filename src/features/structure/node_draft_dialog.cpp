/*
 * Builds a small modal form with a title field and a type list, and turns what the user enters
 * into a draft that the caller reads after the dialog closes. The constructor lays out the widgets
 * and fills the list from one fixed table. Changing the type may rewrite the title, depending on
 * the remembered initial title and previous type. Create, or Enter in the title field, stores the
 * draft and accepts; Cancel rejects and leaves the draft empty.
 */
#include "features/structure/node_draft_dialog.h"

#include "data/util/ecma_whitespace.h"
#include "l10n/app_localizations.h"
#include "session/book_node_labels.h"
#include "l10n/localized_button.h"
#include "l10n/localized_items.h"
#include "l10n/localized_text.h"
#include "theme/app_theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zembra {

namespace {

// The list shows the types in this order. A type left out of the table could neither be chosen nor
// be preselected by the constructor.
constexpr BookNodeType kTypes[] = {BookNodeType::book,        BookNodeType::folder,     BookNodeType::part,
                                   BookNodeType::introduction, BookNodeType::authorNote, BookNodeType::section,
                                   BookNodeType::chapter,     BookNodeType::subchapter, BookNodeType::scene,
                                   BookNodeType::note,        BookNodeType::appendix};

} // namespace

NodeDraftDialog::NodeDraftDialog(const QString &initialTitle, BookNodeType initialType, QWidget *parent)
    : QDialog(parent)
    , _initialTitle(initialTitle)
    , _previousType(initialType)
{
    setObjectName(QStringLiteral("NodeDraftDialog"));
    setModal(true);
    setMinimumWidth(420);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 16);
    auto *heading = new LocalizedText(QStringLiteral("New structure item"), this);
    applyTextStyle(heading, AppTextStyle::headlineSmall);
    setWindowTitle(heading->text());
    column->addWidget(heading);
    column->addSpacing(8);
    column->addWidget(new LocalizedText(QStringLiteral("Title"), this));
    _title = new QLineEdit(initialTitle, this);
    _title->setObjectName(QStringLiteral("NodeDraftTitle"));
    column->addWidget(_title);
    column->addSpacing(8);
    column->addWidget(new LocalizedText(QStringLiteral("Type"), this));
    _type = new QComboBox(this);
    _type->setObjectName(QStringLiteral("NodeDraftType"));
    for (const BookNodeType type : kTypes) {
        // The enum value travels as the item's data, because an item's index follows the table
        // above and need not equal the enum value.
        addLocalizedItem(_type, nodeTypeLabel(type), int(type));
        if (type == initialType)
            _type->setCurrentIndex(_type->count() - 1);
    }
    column->addWidget(_type);
    column->addSpacing(16);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto *cancel = new LocalizedButton(QStringLiteral("Cancel"), ButtonKind::text, this);
    cancel->setObjectName(QStringLiteral("NodeDraftCancel"));
    _create = new LocalizedButton(QStringLiteral("Create"), ButtonKind::filled, this);
    _create->setObjectName(QStringLiteral("NodeDraftCreate"));
    _create->setIconName(QStringLiteral("add"));
    _create->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(_create);
    column->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_create, &QPushButton::clicked, this, &NodeDraftDialog::create);
    connect(_title, &QLineEdit::returnPressed, this, &NodeDraftDialog::create);
    // Connected after the list is filled and preselected; otherwise those index changes would
    // already run typeChanged while the dialog is being built.
    connect(_type, &QComboBox::currentIndexChanged, this, &NodeDraftDialog::typeChanged);
    _title->setFocus(Qt::OtherFocusReason);
    _title->selectAll();
}

void NodeDraftDialog::typeChanged(int index)
{
    const auto type = BookNodeType(_type->itemData(index).toInt());
    // Both sides of the test ignore outer spaces the user typed, so a proposed title with a
    // trailing space still counts as untouched.
    const QString typed = ecma::trim(_title->text());
    // Only a title the dialog proposed is replaced; the user's own stays.
    if (typed == _initialTitle || typed == defaultNodeTitle(_previousType)) {
        _title->setText(defaultNodeTitle(type));
        _title->setCursorPosition(int(_title->text().size()));
    }
    // Updated even when the title was kept, so that the next change compares against the type just
    // left and not an older one.
    _previousType = type;
}

void NodeDraftDialog::create()
{
    const QString title = ecma::trim(_title->text());
    if (title.isEmpty())
        return;
    // Set before accept, so that code reacting to the dialog's closing already finds the draft.
    _draft = NodeDraft{title, BookNodeType(_type->currentData().toInt())};
    accept();
}

} // namespace zembra
