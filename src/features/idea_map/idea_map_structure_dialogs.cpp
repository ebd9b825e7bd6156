/*
 * Builds three dialogs that ask how book structure and map notes should become each other, and
 * turns the answers into plain values; nothing is written to the book here. Each constructor fills
 * its widgets from the nodes it is given, and the caller reads chosen() or draft() once the dialog
 * is accepted. The combo boxes carry their values as item data: a node type as an int, a parent as
 * its id, the top level as an invalid variant. draft() therefore depends on what addTypes() and
 * parentChoice() stored.
 */
#include "features/idea_map/idea_map_structure_dialogs.h"

#include "data/util/ecma_whitespace.h"
#include "features/idea_map/idea_map_dialog_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"
#include "l10n/localized_items.h"
#include "l10n/localized_text.h"
#include "l10n/number_text.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace zembra {

namespace {

// Counted in UTF-16 units, without the ellipsis that marks a cut.
constexpr int kParentChars = 60;
constexpr int kIconSize = 18;

// The English name of a node type, the key of its translation.
const char *nodeTypeEnglish(BookNodeType type)
{
    // There is no default label, so a compiler that checks enum switches can report a type added
    // without a name here. The return after the switch serves values outside the enumeration.
    switch (type) {
    case BookNodeType::book:
        return uiKey("Book");
    case BookNodeType::folder:
        return uiKey("Folder");
    case BookNodeType::part:
        return uiKey("Part");
    case BookNodeType::introduction:
        return uiKey("Introduction");
    case BookNodeType::authorNote:
        return uiKey("Author note");
    case BookNodeType::section:
        return uiKey("Section");
    case BookNodeType::chapter:
        return uiKey("Chapter");
    case BookNodeType::subchapter:
        return uiKey("Subchapter");
    case BookNodeType::scene:
        return uiKey("Scene");
    case BookNodeType::note:
        return uiKey("Note");
    case BookNodeType::appendix:
        return uiKey("Appendix");
    }
    return "";
}

// Stores each type as an int, which draft() casts back. The type passed as first must be in the
// list: otherwise the box stays on its first entry. With chapter third of six, the count is 3 when
// it matches and index 2 becomes current.
void addTypes(QComboBox *box, std::initializer_list<BookNodeType> types, BookNodeType first)
{
    for (BookNodeType type : types) {
        addLocalizedItem(box, QString::fromUtf8(nodeTypeEnglish(type)), int(type));
        if (type == first)
            box->setCurrentIndex(box->count() - 1);
    }
}

// The box has no parent yet; the dialog that asks for it must place it in its layout.
QComboBox *parentChoice(const std::vector<BookNode> &nodes)
{
    auto *box = new QComboBox;
    box->setObjectName(QStringLiteral("ideaMapStructureParent"));
    // The invalid variant is what parentOf() reads as no parent, so this entry needs no reserved
    // id.
    addLocalizedItem(box, QStringLiteral("Top level"), QVariant());
    for (const BookNode &node : nodes) {
        // Long titles are cut; the list shows one line each.
        QString title = node.title.simplified();
        // Measured after simplified(), so runs of blanks do not use up the limit: 75 characters
        // become 60 and the ellipsis, while exactly 60 stay whole.
        if (title.size() > kParentChars)
            title = title.left(kParentChars) + QChar(0x2026);
        box->addItem(title, QVariant::fromValue(node.id));
    }
    return box;
}

// Tests whether there is data, not its value, so an id of 0 would still count as a parent. A box
// without a current entry gives invalid data too and reads as the top level.
std::optional<qint64> parentOf(const QComboBox *box)
{
    const QVariant data = box->currentData();
    return data.isValid() ? std::optional(data.toLongLong()) : std::nullopt;
}

QLabel *countLine(const UiText &text)
{
    auto *label = new LocalizedText(text);
    label->setObjectName(QStringLiteral("ideaMapStructureCount"));
    label->setWordWrap(true);
    applyTextStyle(label, AppTextStyle::bodyMedium);
    setThemeForeground(label, ColorRole::onSurfaceVariant);
    return label;
}

// Goes straight to accept() without checking anything. A dialog with a condition must disable the
// button, since a disabled one emits no click.
LocalizedButton *createAction(QDialog &dialog)
{
    auto *create = new LocalizedButton(UiText(uiKey("Create")), ButtonKind::filled);
    create->setObjectName(QStringLiteral("ideaMapStructureCreate"));
    QObject::connect(create, &QPushButton::clicked, &dialog, &QDialog::accept);
    return create;
}

} // namespace

// Translates at the moment of the call; a string already built from it does not follow a later
// change of language.
QString ideaMapNodeTypeLabel(BookNodeType type)
{
    return uiText(QString::fromUtf8(nodeTypeEnglish(type)));
}

// A click on a row is the whole answer, hence a Cancel button but no Create. Rows keep the order
// of the nodes passed in, and chosen() stays empty unless a row was clicked.
IdeaMapStructureBranchDialog::IdeaMapStructureBranchDialog(const std::vector<BookNode> &nodes, QWidget *parent)
    : QDialog(parent)
{
    QBoxLayout *layout =
        idea_map_dialog::frame(*this, "ideaMapStructureBranchDialog", UiText(uiKey("Add structure branch to map")));
    auto *list = new QListWidget;
    list->setObjectName(QStringLiteral("ideaMapStructureBranchList"));
    list->setFixedSize(kListSize);
    list->setIconSize(QSize(kIconSize, kIconSize));
    // Read once for all rows: the icons are made with this colour and keep it while the dialog is
    // open.
    const QColor iconColor = ThemeScope::instance().theme().color(ColorRole::primary);
    for (const BookNode &node : nodes) {
        auto *item = new QListWidgetItem(app_icons::icon(u"account_tree", iconColor),
                                         node.title + QStringLiteral("  \u00B7  ") + ideaMapNodeTypeLabel(node.nodeType));
        item->setData(Qt::UserRole, QVariant::fromValue(node.id));
        list->addItem(item);
    }
    connect(list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // Set before accept(), because whoever waits for the dialog to finish may read chosen() at
        // once.
        m_chosen = item->data(Qt::UserRole).toLongLong();
        accept();
    });
    layout->addWidget(list);
    QHBoxLayout *actions = idea_map_dialog::actionRow();
    actions->addWidget(idea_map_dialog::cancelButton(*this, "ideaMapStructureBranchCancel"));
    layout->addLayout(actions);
}

// The count only feeds the sentence shown; the dialog never sees the notes themselves.
IdeaMapStructureConversionDialog::IdeaMapStructureConversionDialog(qsizetype count, const std::vector<BookNode> &nodes,
                                                                   QWidget *parent)
    : QDialog(parent)
{
    QBoxLayout *layout =
        idea_map_dialog::frame(*this, "ideaMapStructureConversionDialog", UiText(uiKey("Create structure items")));
    setFixedWidth(kWidth);
    layout->addWidget(countLine(UiText::withValues(QStringLiteral("Selected notes will become structure items: {count}"),
                                                   {{QStringLiteral("count"), formatGroupedInteger(qint64(count))}})));
    m_type = new QComboBox;
    m_type->setObjectName(QStringLiteral("ideaMapStructureType"));
    addTypes(m_type,
             {BookNodeType::part, BookNodeType::section, BookNodeType::chapter, BookNodeType::subchapter,
              BookNodeType::scene, BookNodeType::note},
             BookNodeType::chapter);
    layout->addWidget(idea_map_dialog::labelled(uiKey("Type"), m_type));
    m_parent = parentChoice(nodes);
    layout->addWidget(idea_map_dialog::labelled(uiKey("Parent"), m_parent));
    QHBoxLayout *actions = idea_map_dialog::actionRow();
    actions->addWidget(idea_map_dialog::cancelButton(*this, "ideaMapStructureCancel"));
    actions->addWidget(createAction(*this));
    layout->addLayout(actions);
}

// Reads the boxes when called, so the dialog must still exist, and an answer taken before
// acceptance may yet change.
StructureConversionDraft IdeaMapStructureConversionDialog::draft() const
{
    return {BookNodeType(m_type->currentData().toInt()), parentOf(m_parent)};
}

IdeaMapGroupStructureDialog::IdeaMapGroupStructureDialog(qsizetype count, const QString &groupTitle,
                                                         const std::vector<BookNode> &nodes, QWidget *parent)
    : QDialog(parent)
{
    QBoxLayout *layout =
        idea_map_dialog::frame(*this, "ideaMapGroupStructureDialog", UiText(uiKey("Create structure from group")));
    setFixedWidth(kWidth);
    layout->addWidget(countLine(UiText::counted(count, QStringLiteral("{count} note will be created in visual order"),
                                                QStringLiteral("{count} notes will be created in visual order"))));
    // Starts from the group's own title, which may be blank; Create is then disabled from the
    // start.
    m_title = new QLineEdit(groupTitle);
    m_title->setObjectName(QStringLiteral("ideaMapGroupStructureTitle"));
    layout->addWidget(idea_map_dialog::labelled(uiKey("Title"), m_title));
    m_container = new QComboBox;
    m_container->setObjectName(QStringLiteral("ideaMapGroupStructureContainer"));
    addTypes(m_container, {BookNodeType::part, BookNodeType::section, BookNodeType::chapter, BookNodeType::folder},
             BookNodeType::section);
    layout->addWidget(idea_map_dialog::labelled(uiKey("Container type"), m_container));
    m_items = new QComboBox;
    m_items->setObjectName(QStringLiteral("ideaMapGroupStructureItems"));
    addTypes(m_items, {BookNodeType::chapter, BookNodeType::subchapter, BookNodeType::scene, BookNodeType::note},
             BookNodeType::chapter);
    layout->addWidget(idea_map_dialog::labelled(uiKey("Item type"), m_items));
    m_parent = parentChoice(nodes);
    layout->addWidget(idea_map_dialog::labelled(uiKey("Parent"), m_parent));
    QHBoxLayout *actions = idea_map_dialog::actionRow();
    actions->addWidget(idea_map_dialog::cancelButton(*this, "ideaMapStructureCancel"));
    m_create = createAction(*this);
    actions->addWidget(m_create);
    layout->addLayout(actions);
    // Trims exactly as draft() does, so an enabled Create means that the draft's title is not
    // empty. A title of three spaces counts as blank.
    const auto follow = [this] { m_create->setEnabled(!ecma::trim(m_title->text()).isEmpty()); };
    connect(m_title, &QLineEdit::textChanged, this, follow);
    // The title given to the field's constructor came before the connection, so the first state
    // has to be set by hand.
    follow();
}

void IdeaMapGroupStructureDialog::save()
{
    // A blank title keeps the dialog open, as it keeps Create disabled.
    if (m_create->isEnabled())
        accept();
}

// The title leaves without its outer blanks; the field itself keeps what was typed.
GroupStructureDraft IdeaMapGroupStructureDialog::draft() const
{
    return {ecma::trim(m_title->text()), BookNodeType(m_container->currentData().toInt()),
            BookNodeType(m_items->currentData().toInt()), parentOf(m_parent)};
}

} // namespace zembra
