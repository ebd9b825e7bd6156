/*
 * Lets the user tick planning items of one type and keeps the ticked ids in _selected, the
 * dialog's answer. The constructor builds the search field, a stack holding the check list and a
 * "No items" page, and the buttons. A tick runs _setChecked(), which changes _selected and then
 * the number on the apply button, while typing runs _filter(), which only hides rows and picks the
 * page.
 */
#include "features/board/board_filter_picker_dialog.h"

#include "data/util/ecma_whitespace.h"
#include "ui_kit/collection_check_list.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_text.h"
#include "l10n/number_text.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace zembra {

namespace {

// The values are the page indexes of the stack, so the list has to be inserted before the "No
// items" text.
enum Page { listPage, noItemsPage };
constexpr int titleGap = 10;
constexpr int titleIconSize = 24;

QString iconOf(PlanningItemType type)
{
    return type == PlanningItemType::character ? QStringLiteral("person") : QStringLiteral("timeline");
}

} // namespace

QString BoardFilterPickerDialog::titleOf(PlanningItemType type)
{
    return type == PlanningItemType::character ? QString::fromUtf8(uiKey("Filter by characters"))
                                               : QString::fromUtf8(uiKey("Filter by plot threads"));
}

BoardFilterPickerDialog::BoardFilterPickerDialog(PlanningItemType type, const std::vector<PlanningItem> &items,
                                                 const std::vector<qint64> &selected, QWidget *parent)
    : CollectionDialogFrame(QStringLiteral("boardFilterPickerDialog"), QString(), parent)
    , _selected(selected)
{
    // The title, with the type's icon before it.
    setWindowTitle(uiText(titleOf(type)));
    // The frame is given an empty title, and its own heading, found by the dialog's object name
    // plus "Title", is hidden so that the row with the icon is the only title shown.
    if (auto *heading = findChild<LocalizedText *>(objectName() + QStringLiteral("Title")))
        heading->hide();
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(titleGap);
    auto *icon = new QLabel;
    setThemeIcon(icon, iconOf(type), titleIconSize, ColorRole::primary);
    titleRow->addWidget(icon);
    auto *title = new LocalizedText(UiText(titleOf(type)));
    title->setObjectName(QStringLiteral("boardFilterTitle"));
    applyTextStyle(title, AppTextStyle::headlineSmall);
    titleRow->addWidget(title, 1);
    content()->addLayout(titleRow);
    auto *body = new QWidget;
    body->setFixedSize(contentWidth, contentHeight);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    _search = searchField(QStringLiteral("boardFilterSearch"), QStringLiteral("Search"));
    connect(_search, &QLineEdit::textChanged, this, &BoardFilterPickerDialog::_filter);
    column->addWidget(_search);

    _list = new CollectionCheckList;
    _list->setObjectName(QStringLiteral("boardFilterList"));
    std::vector<CollectionCheckList::Row> rows;
    for (const PlanningItem &item : items) {
        // An id in `selected` that matches no item gets no row but stays in _selected, so it is
        // counted and answered until Clear is pressed.
        const bool ticked = std::find(_selected.begin(), _selected.end(), item.id) != _selected.end();
        rows.push_back({item.id, QString::number(item.id), item.name, ecma::trim(item.summary.value_or(QString())),
                        iconOf(type), ticked});
    }
    _list->setRows(rows);
    // Connected after setRows(), so the ticks set there cannot run _setChecked() and change the
    // order of _selected.
    connect(_list, &CollectionCheckList::toggled, this,
            [this](int row, bool checked) { _setChecked(_list->rowId(row), checked); });
    auto *noItems = new LocalizedText(QStringLiteral("No items"));
    noItems->setObjectName(QStringLiteral("boardFilterNoItems"));
    noItems->setAlignment(Qt::AlignCenter);
    setThemeForeground(noItems, ColorRole::onSurfaceVariant);
    _pages = new QStackedWidget;
    _pages->insertWidget(listPage, _list);
    _pages->insertWidget(noItemsPage, noItems);
    column->addWidget(_pages, 1);
    content()->addWidget(body);

    LocalizedButton *clear = addButton(QStringLiteral("boardFilterClear"), UiText(uiKey("Clear")), ButtonKind::text);
    connect(clear, &QPushButton::clicked, this, [this]() {
        _selected.clear();
        // The view hears nothing of the single changes while the model is blocked, so the viewport
        // is repainted by hand and the count is written once at the end. The loop takes the rows
        // hidden by the search too.
        const QSignalBlocker quiet(_list->model());
        for (int row = 0; row < _list->count(); ++row)
            _list->setChecked(row, false);
        _list->viewport()->update();
        _showCount();
    });
    addCancelButton(QStringLiteral("boardFilterCancel"));
    _apply = addButton(QStringLiteral("boardFilterApply"), UiText(), ButtonKind::filled, QStringLiteral("check"));
    connect(_apply, &QPushButton::clicked, this, &QDialog::accept);
    // Both calls need widgets made above: _filter() picks the first page, which is "No items" for
    // an empty list, and _showCount() gives the apply button its words, as it was added without
    // any.
    _filter();
    _showCount();
    _search->setFocus();
}

bool BoardFilterPickerDialog::showsNoItems() const
{
    return _pages->currentIndex() == noItemsPage;
}

void BoardFilterPickerDialog::_setChecked(qint64 id, bool checked)
{
    // Erasing first keeps an id from being stored twice by a repeated tick. With 3, 5, 8 stored,
    // unticking 3 and ticking it again gives 5, 8, 3.
    std::erase(_selected, id);
    if (checked)
        _selected.push_back(id);
    _showCount();
}

void BoardFilterPickerDialog::_filter()
{
    // Both sides are lowercased and the needle is trimmed, so " AN " finds "Joanna"; a blank
    // search shows every row.
    const QString needle = ecma::trim(_search->text()).toLower();
    for (int row = 0; row < _list->count(); ++row) {
        QListWidgetItem *item = _list->item(row);
        item->setHidden(!needle.isEmpty() && !item->text().toLower().contains(needle));
    }
    // Asked after the loop, when the hidden flags are up to date.
    _pages->setCurrentIndex(_list->visibleCount() == 0 ? noItemsPage : listPage);
}

void BoardFilterPickerDialog::_showCount()
{
    // Counts _selected and not the visible ticks, so the number stays the same while a search
    // hides some of them.
    _apply->setEnglishText(UiText::withValues(QStringLiteral("Apply ({count})"),
                                              {{QStringLiteral("count"), formatGroupedInteger(qint64(std::ssize(_selected)))}}));
}

} // namespace zembra
