// A drop-down too narrow for its entry shows the entry cut with an ellipsis.
#include "ui_kit/elided_combo_box.h"

#include "theme/app_theme.h"

#include <QAbstractItemView>
#include <QScopeGuard>
#include <QTest>

#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <gtest/gtest.h>

using namespace zembra;

namespace {

TEST(ElidedComboBox, ShowsAnEntryTooWideForTheFieldCutWithAnEllipsis)
{
    ElidedComboBox box;
    const QString longName = QStringLiteral("Подробная карта второстепенных сюжетных линий");
    box.addItems({QStringLiteral("Plot"), longName});
    box.setFixedWidth(150);

    EXPECT_EQ(box.shownText(), QStringLiteral("Plot"));
    box.setCurrentIndex(1);
    const QString shown = box.shownText();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(longName.startsWith(shown.chopped(1))) << shown.toStdString();
    EXPECT_LT(box.fontMetrics().horizontalAdvance(shown), 150);
    // The entry itself keeps its whole text for the list.
    EXPECT_EQ(box.currentText(), longName);

    // Wide enough: whole.
    box.setFixedWidth(box.fontMetrics().horizontalAdvance(longName) + 80);
    EXPECT_EQ(box.shownText(), longName);
}

// The open list shows every entry whole under the program's theme (the
// board menu of the idea map showed one and a half of three boards).
TEST(ElidedComboBox, TheOpenListShowsEveryEntry)
{
    const AppTheme before = ThemeScope::instance().theme();
    const auto restore = qScopeGuard([before] { ThemeScope::instance().setTheme(before); });
    ThemeScope::instance().setTheme(AppTheme::build(AppThemePalette::graphite, Brightness::light));
    QWidget host;
    host.resize(600, 400);
    auto *boards = new ElidedComboBox(&host);
    boards->setFrame(false);
    applyTextStyle(boards, AppTextStyle::titleSmall);
    boards->addItems({QStringLiteral("Idea map"), QStringLiteral("Harbour chapters"), QStringLiteral("Side lines")});
    boards->setGeometry(20, 10, 240, 34);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    boards->showPopup();
    QAbstractItemView *list = boards->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    int rows = 0;
    for (int row = 0; row < boards->count(); ++row)
        rows += list->sizeHintForRow(row);
    EXPECT_GE(list->viewport()->height(), rows);
    boards->hidePopup();
}

} // namespace
