#pragma once

#include <QLayout>
#include <QList>

namespace zembra {

// Lays its widgets out in lines, wrapping to a new line when the width is
// used up.
class ChipFlowLayout : public QLayout
{
public:
    explicit ChipFlowLayout(int spacing, QWidget *parent = nullptr);
    ~ChipFlowLayout() override;

    // Centres each line in the width instead of starting it at the left.
    void setCentred(bool centred) { _centred = centred; }

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(_items.size()); }
    QLayoutItem *itemAt(int index) const override { return _items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> _items;
    int _gap;
    bool _centred = false;
};

} // namespace zembra
