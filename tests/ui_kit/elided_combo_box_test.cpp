// A drop-down too narrow for its entry shows the entry cut with an ellipsis.
#include "ui_kit/elided_combo_box.h"

#include "support/event_wait.h"
#include "theme/app_theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QScopeGuard>
#include <QTest>

#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <gtest/gtest.h>

#include <algorithm>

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

// The furthest right a widget ever reached while watched.
struct RightEdge : QObject
{
    explicit RightEdge(QWidget *watched) : furthest(watched->geometry().right()) { watched->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
            furthest = std::max(furthest, static_cast<QWidget *>(watched)->geometry().right());
        return false;
    }
    int furthest;
};

// The box sized to its entries takes its width through the layout only: a
// change of an entry (a theme change draws the entries' icons again) never
// leaves it wider than its place, over the buttons next to it, as the
// toolkit's own adjustment did for a moment after each change.
TEST(ElidedComboBox, SizedToItsEntriesItStaysInItsPlaceInTheRow)
{
    QWidget host;
    auto *row = new QHBoxLayout(&host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *boards = new ElidedComboBox;
    boards->setSizedToEntries(true);
    boards->setMinimumWidth(120);
    const QString wide = QStringLiteral("Research for the harbour chapters");
    boards->addItem(QStringLiteral("Plot"));
    boards->addItem(wide);
    row->addWidget(boards);
    auto *next = new QPushButton(QStringLiteral("+"));
    next->setFixedWidth(40);
    row->addWidget(next);
    row->addStretch();
    host.resize(200, 40);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // Squeezed below its entries' width: the layout gives it what is left.
    ASSERT_LT(boards->width(), boards->sizeHint().width());
    const int place = next->geometry().left();
    EXPECT_LE(boards->geometry().right(), place);

    RightEdge widest(boards);
    boards->setItemIcon(0, QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton));
    boards->setItemText(1, wide + QStringLiteral(" and more"));
    // Long enough for anything the box queued to have run.
    bool settled = false;
    QTimer::singleShot(200, &host, [&settled] { settled = true; });
    ASSERT_TRUE(test::waitUntil([&settled] { return settled; }));
    EXPECT_LE(widest.furthest, place);
    EXPECT_LE(boards->geometry().right(), place);

    // With room, it is as wide as its widest entry.
    host.resize(boards->sizeHint().width() + 200, 40);
    EXPECT_TRUE(test::waitUntil([boards] { return boards->width() == boards->sizeHint().width(); }))
        << boards->width() << " instead of " << boards->sizeHint().width();
    EXPECT_EQ(boards->shownText(), QStringLiteral("Plot"));
    boards->setCurrentIndex(1);
    EXPECT_EQ(boards->shownText(), wide + QStringLiteral(" and more"));
}

} // namespace
