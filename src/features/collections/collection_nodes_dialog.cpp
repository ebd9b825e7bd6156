/*
 * Shows the book's sections as a check list with a search field and collects the ticked ids in
 * _chosen. Typing runs _filter(), which hides rows and swaps in the "no matches" page when none is
 * left; ticking a row updates _chosen and then the count on the Apply button. Filtering never
 * touches _chosen, so a section ticked earlier stays chosen while the search hides it. The caller
 * reads chosenIds() after the dialog is accepted.
 */
#include "features/collections/collection_nodes_dialog.h"

#include "data/util/ecma_whitespace.h"
#include "ui_kit/collection_check_list.h"
#include "features/collections/collection_labels.h"
#include "session/book_node_labels.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_text.h"
#include "l10n/number_text.h"
#include "theme/app_theme.h"
#include "theme/book_node_style.h"

#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zembra {

namespace {

// The values are the page indexes of _pages, so the pages are inserted in this order.
enum Page { listPage, noMatchesPage };

} // namespace

CollectionNodesDialog::CollectionNodesDialog(const std::vector<BookNode> &nodes, const std::set<qint64> &initial,
                                             QWidget *parent)
    : CollectionDialogFrame(QStringLiteral("collectionNodesDialog"), QString::fromUtf8(uiKey("Choose chapters")),
                            parent)
    , _chosen(initial)
{
    auto *body = new QWidget;
    body->setFixedSize(contentWidth, contentHeight);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    _search = searchField(QStringLiteral("collectionNodesSearch"), QStringLiteral("Search structure"));
    connect(_search, &QLineEdit::textChanged, this, &CollectionNodesDialog::_filter);
    column->addWidget(_search);

    _list = new CollectionCheckList;
    _list->setObjectName(QStringLiteral("collectionNodesList"));
    std::vector<CollectionCheckList::Row> rows;
    for (const BookNode &node : nodes) {
        // Folders get no row, so they can't be ticked here.
        if (node.nodeType == BookNodeType::folder)
            continue;
        rows.push_back({node.id, QString::number(node.id), node.title, nodeTypeLabel(node.nodeType),
                        nodeTypeIcon(node.nodeType, BookNodeIconSet::collections), _chosen.contains(node.id)});
    }
    _list->setRows(rows);
    // The row is turned into a node id at once, and the count is redrawn after the set has
    // changed, not before.
    connect(_list, &CollectionCheckList::toggled, this, [this](int row, bool checked) {
        if (checked)
            _chosen.insert(_list->rowId(row));
        else
            _chosen.erase(_list->rowId(row));
        _showCount();
    });
    auto *noMatches = new LocalizedText(QStringLiteral("No matching chapters"));
    noMatches->setObjectName(QStringLiteral("collectionNodesNoMatches"));
    noMatches->setAlignment(Qt::AlignCenter);
    setThemeForeground(noMatches, ColorRole::onSurfaceVariant);
    _pages = new QStackedWidget;
    _pages->insertWidget(listPage, _list);
    _pages->insertWidget(noMatchesPage, noMatches);
    column->addWidget(_pages, 1);
    content()->addWidget(body);

    addCancelButton(QStringLiteral("collectionNodesCancel"));
    _apply = addButton(QStringLiteral("collectionNodesApply"), UiText(), ButtonKind::filled);
    connect(_apply, &QPushButton::clicked, this, &QDialog::accept);
    // These calls come last because _filter() uses _list and _pages and _showCount() uses _apply.
    // They set the first page and the first button text, as no signal has done so yet.
    _filter();
    _showCount();
    _search->setFocus();
}

bool CollectionNodesDialog::showsNoMatches() const
{
    return _pages->currentIndex() == noMatchesPage;
}

void CollectionNodesDialog::_filter()
{
    // Case and outer spaces don't count: " Two " becomes "two" and finds "Chapter Two". A search
    // of spaces alone becomes empty and shows every row.
    const QString needle = ecma::trim(_search->text()).toLower();
    for (int row = 0; row < _list->count(); ++row) {
        QListWidgetItem *item = _list->item(row);
        item->setHidden(!needle.isEmpty() && !item->text().toLower().contains(needle));
    }
    // A book without any section to list also lands on the "no matches" page, even with an empty
    // search.
    _pages->setCurrentIndex(_list->visibleCount() == 0 ? noMatchesPage : listPage);
}

void CollectionNodesDialog::_showCount()
{
    // Counts the set rather than the visible rows, so three ticks give "Apply (3)" whatever the
    // search shows.
    _apply->setEnglishText(UiText(uiKey("Apply")) + (QStringLiteral(" (") + formatGroupedInteger(qint64(_chosen.size())) + u')'));
}

} // namespace zembra
