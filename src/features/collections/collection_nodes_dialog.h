#pragma once

#include "data/records/records.h"
#include "ui_kit/collection_dialog_frame.h"

#include <set>
#include <vector>

class QLineEdit;
class QStackedWidget;

namespace zembra {

class CollectionCheckList;
class LocalizedButton;

// "Choose chapters": the sections of the book (folders left out) with a
// tick each, filtered by a search of their titles. Apply shows how many are
// chosen, hidden ones included, and closes with the chosen ids.
class CollectionNodesDialog : public CollectionDialogFrame
{
    Q_OBJECT
public:
    static constexpr int contentWidth = 620;
    static constexpr int contentHeight = 500;

    CollectionNodesDialog(const std::vector<BookNode> &nodes, const std::set<qint64> &initial,
                          QWidget *parent = nullptr);

    const std::set<qint64> &chosenIds() const { return _chosen; }
    QLineEdit *search() const { return _search; }
    CollectionCheckList *list() const { return _list; }
    LocalizedButton *applyButton() const { return _apply; }
    // True while "No matching chapters" stands in for the list.
    bool showsNoMatches() const;

private:
    void _filter();
    void _showCount();

    std::set<qint64> _chosen;
    QLineEdit *_search = nullptr;
    QStackedWidget *_pages = nullptr;
    CollectionCheckList *_list = nullptr;
    LocalizedButton *_apply = nullptr;
};

} // namespace zembra
