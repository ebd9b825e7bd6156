// The end of a structure row, left to right: the status chip, the markers,
// the drag handle.
#include "features/structure/structure_tree_delegate.h"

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
