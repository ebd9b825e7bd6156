#pragma once

#include "data/records/records.h"

#include <QWidget>
#include <vector>

namespace zembra {

// "Used in": the sections an item is linked to, as chips in the store's
// order, or a line saying it is linked nowhere yet.
class UsedInNodesStrip : public QWidget
{
    Q_OBJECT
public:

    explicit UsedInNodesStrip(const std::vector<BookNode> &nodes, QWidget *parent = nullptr);
};

} // namespace zembra
