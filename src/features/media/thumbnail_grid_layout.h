#pragma once

#include <QLayout>
#include <QList>

namespace zembra {

// A grid of equal tiles in reading order: as many columns as fit tiles of at
// most maxTileWidth, each tile exactly tileHeight high, spacing apart in both
// directions. The tiles share the width evenly.
class ThumbnailGridLayout : public QLayout
{
public:
    ThumbnailGridLayout(int maxTileWidth, int tileHeight, int spacing, QWidget *parent = nullptr);
    ~ThumbnailGridLayout() override;

    // The number of columns for a width.
    int columnsFor(int width) const;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override;

private:
    int _maxTileWidth;
    int _tileHeight;
    int _spacing;
    QList<QLayoutItem *> _items;
};

// Lays its items out in rows that wrap to the next line when the width runs
// out, each item at its preferred size.
class FlowLayout : public QLayout
{
public:
    FlowLayout(int horizontalSpacing, int verticalSpacing, QWidget *parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override;

private:
    int arrange(const QRect &rect, bool apply) const;

    int _horizontalSpacing;
    int _verticalSpacing;
    QList<QLayoutItem *> _items;
};

} // namespace zembra
