#include "features/workspace/library_pane.h"

#include "features/workspace/reading_order.h"
#include "theme/app_theme.h"

#include <QHash>
#include <QLayout>
#include <QListWidget>

namespace zembra {

LibraryPane::LibraryPane(LibraryPaneInputs inputs, QWidget *parent)
    : InputsPlaceholder(QStringLiteral("LibraryPane"), std::move(inputs), parent)
{
    QLayout *layout = replaceContent();
    layout->setContentsMargins(8, 8, 8, 8);
    setThemeBackground(this, ColorRole::surfaceContainerLow);
    _list = new QListWidget(this);
    _list->setObjectName(QStringLiteral("LibraryPaneNodeList"));
    _list->setFrameShape(QFrame::NoFrame);
    layout->addWidget(_list);
    QObject::connect(_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int row = _list->row(item);
        if (row >= 0 && std::size_t(row) < _shownIds.size() && this->inputs().selectNode)
            this->inputs().selectNode(_shownIds[std::size_t(row)]);
    });
    rebuild();
}

void LibraryPane::refresh(LibraryPaneInputs inputs)
{
    setInputs(std::move(inputs));
    rebuild();
}

void LibraryPane::rebuild()
{
    const std::vector<BookNode> ordered = flattenBookNodes(inputs().nodes);
    std::vector<qint64> ids;
    QStringList labels;
    QHash<qint64, int> depth;
    for (const BookNode &node : ordered) {
        const int level = node.parentId ? depth.value(*node.parentId) + 1 : 0;
        depth.insert(node.id, level);
        ids.push_back(node.id);
        labels << QString(level * 4, QLatin1Char(' ')) + node.title;
    }
    if (ids != _shownIds || _list->count() != labels.size()) {
        _list->clear();
        _list->addItems(labels);
        _shownIds = ids;
    } else {
        for (int i = 0; i < labels.size(); ++i) {
            if (_list->item(i)->text() != labels[i])
                _list->item(i)->setText(labels[i]);
        }
    }
    const auto selected = std::find(_shownIds.begin(), _shownIds.end(), inputs().selectedNodeId.value_or(-1));
    const int row = selected == _shownIds.end() ? -1 : int(selected - _shownIds.begin());
    if (_list->currentRow() != row) {
        const QSignalBlocker block(_list);
        _list->setCurrentRow(row);
    }
}

} // namespace zembra
