/*
 * Lets the user tick planning items of one type in a modal dialog and hands back the set of chosen
 * ids. Ticks go into _selected, a working copy, and reach _result only through apply(), so a
 * cancelled dialog leaves _result empty. Each change of the search text makes redrawList() throw
 * the rows away and build them again from listed(); the ticks survive because they live in
 * _selected and not in the boxes. showPlanningLinksPicker() wraps the whole run in one call.
 */
#include "features/editor/planning_links_picker_dialog.h"

#include "data/util/ecma_whitespace.h"
#include "features/editor/editor_details_panel.h"
#include "ui_kit/dialog_enter_key.h"
#include "ui_kit/editor_widget_style.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zembra {

// The search field and _listHolder must exist before the first redrawList(), which reads the one
// and fills the other.
PlanningLinksPickerDialog::PlanningLinksPickerDialog(std::vector<PlanningItem> items, std::set<qint64> selectedIds,
                                                     PlanningItemType type, QWidget *parent)
    : QDialog(parent)
    , _items(std::move(items))
    , _selected(std::move(selectedIds))
    , _type(type)
{
    setObjectName(QStringLiteral("PlanningLinksPickerDialog"));
    setModal(true);
    setWindowTitle(uiText(QStringLiteral("Manage links")));
    resize(dialogWidth, dialogHeight);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(10);
    auto *title = new LocalizedText(QStringLiteral("Manage links"), this);
    applyTextStyle(title, AppTextStyle::headlineSmall);
    column->addWidget(title);
    const PlanningTypeLook look = planningTypeLook(type);
    auto *header = new QHBoxLayout;
    auto *icon = new QLabel(this);
    editor_style::setIconPixmap(icon, QString::fromLatin1(look.icon), 20, editor_style::color(ColorRole::primary));
    header->addWidget(icon);
    auto *label = new LocalizedText(QString::fromUtf8(look.label), this);
    applyTextStyle(label, AppTextStyle::titleSmall);
    header->addWidget(label, 1);
    column->addLayout(header);
    _search = new QLineEdit(this);
    _search->setObjectName(QStringLiteral("PlanningLinksSearch"));
    // The placeholder is plain text on the field, so it is set again when the language changes.
    followLanguage(_search, [field = _search]() { field->setPlaceholderText(uiText(QStringLiteral("Search"))); });
    _search->addAction(app_icons::icon(QStringLiteral("search"), editor_style::color(ColorRole::onSurfaceVariant)),
                       QLineEdit::LeadingPosition);
    connect(_search, &QLineEdit::textChanged, this, [this]() { redrawList(); });
    column->addWidget(_search);
    // Holds one widget at a time, either the scrolling rows or the text for an empty list, and
    // takes the spare height.
    _listHolder = new QVBoxLayout;
    column->addLayout(_listHolder, 1);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *cancel = new LocalizedButton(QStringLiteral("Cancel"), ButtonKind::text, this);
    cancel->setObjectName(QStringLiteral("PlanningLinksCancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *ok = new LocalizedButton(QStringLiteral("Apply"), ButtonKind::filled, this);
    ok->setObjectName(QStringLiteral("PlanningLinksApply"));
    ok->setIconName(QStringLiteral("check"));
    connect(ok, &QPushButton::clicked, this, &PlanningLinksPickerDialog::apply);
    actions->addWidget(cancel);
    actions->addWidget(ok);
    column->addLayout(actions);
    redrawList();
    // With no items there is nothing to search for, so the field does not take the focus.
    if (!_items.empty())
        _search->setFocus(Qt::OtherFocusReason);
    // Enter in a field presses none of the buttons.
    setEnterAction(*this, nullptr);
}

// Matches the trimmed query against name and summary without regard to case and keeps the order of
// _items. " Ann " becomes "ann" and finds "Joanna"; a query of blanks alone lists everything.
std::vector<PlanningItem> PlanningLinksPickerDialog::listed() const
{
    const QString query = ecma::trim(_search->text()).toLower();
    std::vector<PlanningItem> shown;
    for (const PlanningItem &item : _items) {
        if (query.isEmpty() || item.name.toLower().contains(query)
            || (item.summary && item.summary->toLower().contains(query)))
            shown.push_back(item);
    }
    return shown;
}

// Changes only the set; a box already drawn shows the change at the next redrawList().
void PlanningLinksPickerDialog::toggle(qint64 id)
{
    // erase() returns how many ids it removed. With {3, 5}, toggling 5 removes it and leaves {3};
    // toggling it again gets 0 back and inserts it.
    if (!_selected.erase(id))
        _selected.insert(id);
}

// The result is stored before accept() ends the dialog. It includes ticked items that the search
// hides at the moment, and an empty set is a real answer, "no links", unlike the missing result of
// a cancel.
void PlanningLinksPickerDialog::apply()
{
    _result = _selected;
    accept();
}

void PlanningLinksPickerDialog::redrawList()
{
    // Deleting at once also takes the widget out of the layout. That is possible here because the
    // call comes from the search field or the constructor, never from a widget inside the list.
    delete _list;
    _list = nullptr;
    const std::vector<PlanningItem> shown = listed();
    if (shown.empty()) {
        const PlanningTypeLook look = planningTypeLook(_type);
        // Two cases look alike but read differently: no items of this type at all, or items that
        // the query filters out.
        auto *empty = new LocalizedText(_items.empty() ? QString::fromUtf8(look.emptyAvailable)
                                                       : QStringLiteral("Nothing found"),
                                        this);
        empty->setObjectName(QStringLiteral("PlanningLinksEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        setThemeForeground(empty, ColorRole::onSurfaceVariant);
        _list = empty;
        _listHolder->addWidget(_list, 1);
        return;
    }
    auto *rows = new QWidget(this);
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    for (const PlanningItem &item : shown) {
        auto *tile = new QWidget(rows);
        auto *tileColumn = new QVBoxLayout(tile);
        tileColumn->setContentsMargins(0, 2, 0, 2);
        tileColumn->setSpacing(0);
        auto *box = new QCheckBox(item.name, tile);
        box->setObjectName(QStringLiteral("planning-link-choice-%1").arg(item.id));
        // Set before the connection is made: otherwise ticking a chosen item here would emit
        // toggled, and toggle() would take its id out of _selected.
        box->setChecked(_selected.count(item.id) > 0);
        // Copied, because item belongs to the local list, which is gone when the box is clicked.
        const qint64 id = item.id;
        connect(box, &QCheckBox::toggled, this, [this, id]() { toggle(id); });
        tileColumn->addWidget(box);
        if (item.summary && !ecma::trim(*item.summary).isEmpty()) {
            auto *summary = new QLabel(*item.summary, tile);
            summary->setWordWrap(true);
            // Two lines and 2 pixels to spare: a line spacing of 16 gives 34. Longer summaries are
            // cut off.
            summary->setMaximumHeight(QFontMetrics(textFont(AppTextStyle::bodySmall)).lineSpacing() * 2 + 2);
            applyTextStyle(summary, AppTextStyle::bodySmall);
            setThemeForeground(summary, ColorRole::onSurfaceVariant);
            // Indented to stand under the name and not under the tick mark.
            summary->setContentsMargins(26, 0, 0, 0);
            tileColumn->addWidget(summary);
        }
        column->addWidget(tile);
    }
    // Keeps a few rows together at the top and does not spread them over the height.
    column->addStretch(1);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The rows take the width of the view, which lets the summaries wrap.
    scroll->setWidgetResizable(true);
    scroll->setWidget(rows);
    _list = scroll;
    _listHolder->addWidget(_list, 1);
}

// Blocks in exec() until the dialog closes. No value means it was not applied and the links should
// stay as they are; the result is copied out before the dialog goes.
std::optional<std::set<qint64>> showPlanningLinksPicker(QWidget *parent, std::vector<PlanningItem> items,
                                                        std::set<qint64> selectedIds, PlanningItemType type)
{
    PlanningLinksPickerDialog dialog(std::move(items), std::move(selectedIds), type, parent);
    dialog.exec();
    return dialog.result();
}

} // namespace zembra
