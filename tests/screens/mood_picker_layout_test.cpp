// The writing mood picker lays its cards out for the width it shows them in
// from the moment it is made. A first layout for the size its scroll area's
// viewport has before it is shown (a single column) showed a scroll bar that
// the picker's first pictures kept for a while, so that the picker pictured
// at once and pictured a little later differed.
#include "features/workspace/writing_mood_picker_dialog.h"

#include <QGridLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace zembra;

namespace {

int columnsOf(const QWidget &dialog)
{
    const auto *grid = dialog.findChild<QWidget *>(QStringLiteral("WritingMoodGrid"));
    const auto *layout = grid ? qobject_cast<const QGridLayout *>(grid->layout()) : nullptr;
    return layout ? layout->columnCount() : 0;
}

TEST(WritingMoodPickerLayoutTest, cardsTakeTheColumnsOfTheShownWidthFromTheStart)
{
    const int columns = WritingMoodPickerDialog::columnsFor(WritingMoodPickerDialog::contentWidth);
    ASSERT_GT(columns, 1);
    WritingMoodPickerDialog dialog(WritingMood::poetry);
    EXPECT_EQ(columnsOf(dialog), columns);
    dialog.setAttribute(Qt::WA_DontShowOnScreen);
    dialog.show();
    EXPECT_EQ(columnsOf(dialog), columns);
    const auto *scroll = dialog.findChild<QScrollArea *>();
    ASSERT_TRUE(scroll);
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << "every card fits: no scroll bar";
}

} // namespace
