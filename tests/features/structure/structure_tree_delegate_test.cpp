// The end of a structure row, left to right: the status chip, the markers,
// the drag handle; the row's colours and drop strips as they animate.
#include "features/structure/structure_tree_delegate.h"
#include "features/structure/structure_tree_model.h"
#include "features/structure/structure_tree_view.h"
#include "support/event_wait.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QTest>
#include <QVariantAnimation>
#include <gtest/gtest.h>

using namespace zembra;

TEST(StructureTreeDelegate, ARowEndsWithTheChipThenTheMarkersThenTheHandle)
{
    const QRect row(0, 0, 320, 44);
    const QRect handle = StructureTreeDelegate::handleRect(row);

    BookNode chapter;
    chapter.nodeType = BookNodeType::chapter;
    chapter.includeInExport = true;
    chapter.includeTitleInExport = false;
    chapter.startOnNewPage = true;
    ASSERT_EQ(StructureTreeDelegate::markers(chapter).size(), 2u);
    const std::vector<QRect> markers = StructureTreeDelegate::markerRects(row, chapter);
    const QRect chip = StructureTreeDelegate::chipRect(row, chapter);
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_LT(chip.right(), markers[0].left());
    EXPECT_LT(markers[0].right(), markers[1].left());
    EXPECT_LT(markers[1].right(), handle.left());
    EXPECT_FALSE(chip.intersects(markers[0]));

    // Without markers the chip sits next to the handle.
    BookNode plain = chapter;
    plain.includeTitleInExport = true;
    plain.startOnNewPage = false;
    EXPECT_TRUE(StructureTreeDelegate::markers(plain).empty());
    const QRect nextToHandle = StructureTreeDelegate::chipRect(row, plain);
    EXPECT_LT(nextToHandle.right(), handle.left());
    EXPECT_GT(nextToHandle.left(), chip.left());
}

namespace {

std::vector<BookNode> twoChapters()
{
    std::vector<BookNode> nodes(2);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        nodes[i].id = qint64(i) + 1;
        nodes[i].position = qint64(i);
        nodes[i].title = QStringLiteral("Chapter %1").arg(i + 1);
    }
    return nodes;
}

// A point of a row's card where nothing but the card's colour is drawn.
QPoint plainCardPoint(const StructureTreeView &view, qint64 nodeId)
{
    const QRect card = StructureTreeDelegate::cardRect(view.rowRect(nodeId));
    return QPoint(card.left() + 3, card.center().y());
}

} // namespace

TEST(StructureTreeView, ASelectionIsAppliedAtOnceAndTheRowColoursFollowIt)
{
    StructureTreeView view;
    std::vector<qint64> selected;
    StructureTreeView::Callbacks callbacks;
    callbacks.select = [&](const BookNode &node) { selected.push_back(node.id); };
    view.setCallbacks(callbacks);
    view.resize(320, 300);
    view.setState(twoChapters(), {}, 1);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    // The click selects at once; the window hands the new state back.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, plainCardPoint(view, 2));
    ASSERT_EQ(selected, std::vector<qint64>{2});
    view.setState(twoChapters(), {}, 2);
    QVariantAnimation *fade = view.selectionAnimation();
    EXPECT_EQ(fade->duration(), StructureTreeView::colourDurationMs);
    EXPECT_EQ(fade->state(), QAbstractAnimation::Running);
    EXPECT_LT(view.rowDelegate()->selectionWeight(2), 1.0);
    EXPECT_GT(view.rowDelegate()->selectionWeight(1), 0.0);

    ASSERT_TRUE(test::waitUntil([&] { return fade->state() == QAbstractAnimation::Stopped; }))
        << "the fade lasts " << StructureTreeView::colourDurationMs << " ms";
    EXPECT_EQ(view.rowDelegate()->selectionWeight(2), 1.0);
    EXPECT_EQ(view.rowDelegate()->selectionWeight(1), 0.0);
    const QImage shown = view.viewport()->grab().toImage();
    const AppTheme &theme = ThemeScope::instance().theme();
    EXPECT_EQ(shown.pixelColor(plainCardPoint(view, 2)), theme.color(ColorRole::secondaryContainer));
    EXPECT_EQ(shown.pixelColor(plainCardPoint(view, 1)), theme.color(ColorRole::surfaceContainerLowest));
}

TEST(StructureTreeView, ADropStripGrowsWhileHoveredAndShrinksWhenLeft)
{
    StructureTreeView view;
    view.resize(320, 300);
    view.setState(twoChapters(), {}, std::nullopt);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QMimeData mime;
    mime.setData(StructureTreeModel::nodeIdMimeType(), QByteArray("1"));
    bool entered = false;
    const auto dragTo = [&](QPoint at) {
        if (!entered) {
            QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view.viewport(), &enter);
            entered = true;
        }
        QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
    };
    const auto stripOf = [&](qint64 nodeId) -> std::optional<StructureDropStrip> {
        for (const StructureDropStrip &strip : view.rowDelegate()->dropStrips()) {
            if (strip.nodeId == nodeId)
                return strip;
        }
        return std::nullopt;
    };
    const auto settled = [&] {
        // The strip moves for stripDurationMs; the bound only ends a hang.
        return test::waitUntil([&] { return view.stripAnimation()->state() == QAbstractAnimation::Stopped; });
    };

    // Over the top edge of the second row: the drop goes before it, at once.
    const QRect row = view.rowRect(2);
    dragTo(QPoint(60, row.top() + 2));
    ASSERT_TRUE(view.dropHover());
    EXPECT_EQ(view.dropHover()->targetNodeId, 2);
    EXPECT_EQ(view.dropHover()->zone, StructureDropZone::before);
    EXPECT_EQ(view.stripAnimation()->duration(), StructureTreeView::stripDurationMs);
    ASSERT_TRUE(stripOf(2));
    EXPECT_LT(stripOf(2)->shown, 1.0);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(stripOf(2));
    EXPECT_EQ(stripOf(2)->shown, 1.0);
    EXPECT_EQ(StructureTreeDelegate::stripRect(row, StructureDropZone::before, 1.0).height(),
              StructureTreeDelegate::stripHoverHeight);
    EXPECT_EQ(StructureTreeDelegate::stripRect(row, StructureDropZone::after, 0.0),
              QRectF(row.left(), row.top() + row.height() - 4, row.width() - 4, 4));

    // Into the middle of the row: a drop inside, and the strip shrinks away.
    dragTo(row.center());
    EXPECT_EQ(view.dropHover()->zone, StructureDropZone::inside);
    ASSERT_TRUE(test::waitUntil([&] { return !stripOf(2); }))
        << "the strip shrinks in " << StructureTreeView::stripDurationMs << " ms";
    QDragLeaveEvent leave;
    QApplication::sendEvent(view.viewport(), &leave);
    EXPECT_FALSE(view.dropHover());
}

// The card that follows the pointer shows a short title whole ("Буфет" was
// cut to "Буф…" when the title's fractional advance was rounded down), and
// cuts a title only at the card's greatest width.
TEST(StructureTreeView, ADraggedRowCarriesItsWholeTitleUpToTheCardsGreatestWidth)
{
    StructureTreeView view;
    QStringList titles;
    // Every start of a few titles: many advances, whole and fractional.
    for (const QString &title : {QStringLiteral("Буфет у вокзала"), QStringLiteral("Buffet by the station"),
                                 QStringLiteral("Глава 1. Туман над гаванью"), QStringLiteral("Ilium: fill it")}) {
        for (qsizetype length = 1; length <= title.size(); ++length)
            titles << title.left(length);
    }
    for (const QString &title : titles) {
        SCOPED_TRACE(title.toStdString());
        const StructureTreeView::DragCard card = view.dragCard(title);
        EXPECT_EQ(card.shownTitle, title);
        EXPECT_GE(card.titleRect.width(), QFontMetricsF(card.font).horizontalAdvance(title));
        EXPECT_LE(card.titleRect.right(), card.picture.deviceIndependentSize().width());
    }

    const QString longTitle =
        QStringLiteral("Глава, название которой длиннее любой карточки, что тянется за указателем");
    const StructureTreeView::DragCard card = view.dragCard(longTitle);
    EXPECT_EQ(card.picture.deviceIndependentSize().width(), 280);
    EXPECT_TRUE(card.shownTitle.endsWith(QChar(0x2026))) << card.shownTitle.toStdString();
    EXPECT_LE(QFontMetricsF(card.font).horizontalAdvance(card.shownTitle), card.titleRect.width());
}
