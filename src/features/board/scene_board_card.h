#pragma once

#include "features/board/scene_board_model.h"

#include <QFont>
#include <QRect>
#include <QStringList>
#include <QStyledItemDelegate>

#include <vector>

class QPainter;

namespace zembra {

// Where everything of one card goes, worked out once for its data: the
// lines of the title and the summary, the tags with their places, and the
// card's height.
struct SceneBoardCardGeometry
{
    QStringList titleLines;
    QString meta;
    QStringList summaryLines; // empty: "No summary"
    struct Tag
    {
        QRect rect;
        QString icon;
        QString text;
        bool character = false;
        bool more = false;
    };
    std::vector<Tag> tags;
    int summaryTop = 0;
    int bottomRowTop = 0;
    int height = 0; // the card without the space below it
};

// One card of a column, painted: the type icon, the bold title over
// "Chapter · Level 2", the drag handle, the summary, the planning tags and
// the bottom row with the export mark and the Edit and Open buttons.
class SceneBoardCard : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int width = 238;
    static constexpr int spacingBelow = 10;
    static constexpr int padding = 12;
    static constexpr int cornerRadius = 8;
    static constexpr int typeIconSize = 18;
    static constexpr int handleSize = 24;
    static constexpr int buttonSize = 28;
    static constexpr int titleMaxLines = 2;
    static constexpr int summaryMaxLines = 4;
    static constexpr int tagGap = 5;
    static constexpr int tagMaxWidth = 220;
    static constexpr int tagIconSize = 13;
    static constexpr int tagHeight = 22;
    static constexpr int tagRadius = 6;
    static constexpr int dragPreviewWidth = 252;

    enum class Part { card, handle, edit, open, excluded };

    using QStyledItemDelegate::QStyledItemDelegate;

    static SceneBoardCardGeometry layout(const SceneBoardCardData &card);
    // The part of a card whose rectangle (without the space below) is given.
    static Part partAt(const QRect &card, const QPoint &point, bool excluded);
    static QRect partRect(const QRect &card, Part part);
    static QString tooltipOf(Part part);
    // What follows the pointer during a drag: the type icon and the title.
    static QPixmap dragPreview(const BookNode &node, qreal devicePixelRatio);
    // The title's lines: the text wrapped at the width, at most maxLines, the
    // last one ending in an ellipsis when the text goes on.
    static QStringList wrappedLines(const QString &text, const QFont &font, int lineWidth, int maxLines);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
};

} // namespace zembra
