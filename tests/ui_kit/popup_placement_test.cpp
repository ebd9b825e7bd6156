// Popups stay inside the window they open over: menus of buttons at a
// window's edge, submenus and drop-down lists.
#include "ui_kit/popup_placement.h"

#include "support/event_wait.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QStyleOptionToolButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

using namespace zembra;
using namespace zembra::test;

namespace {

// A screen of 1440 by 900 with a window of 1200 by 800 in its middle.
const QRect screen(0, 0, 1440, 900);
const QRect window(120, 50, 1200, 800);

TEST(PlacePopup, KeepsInsideTheWindowWhereItFitsElseTheScreen)
{
    struct Case
    {
        const char *name;
        QRect popup;
        QRect anchor;
        QPoint expected;
    };
    const Case cases[] = {
        {"inside stays", {400, 300, 200, 150}, {400, 270, 30, 30}, {400, 300}},
        // A ⋮ button 10 pixels from the window's right edge: the menu's
        // right edge meets the window's.
        {"past the right edge slides left", {1280, 300, 180, 150}, {1280, 270, 30, 30}, {1140, 300}},
        {"past the left edge slides right", {80, 300, 180, 150}, {130, 270, 30, 30}, {120, 300}},
        // Below a button near the bottom: above the button instead.
        {"past the bottom opens above", {400, 760, 200, 150}, {400, 730, 30, 30}, {400, 580}},
        // No room above either: slides up to the window's bottom.
        {"past the bottom with no room above slides", {400, 110, 200, 760}, {400, 80, 30, 30}, {400, 90}},
        // Taller than the window: kept on the screen only.
        {"taller than the window keeps to the screen", {400, 300, 200, 850}, {400, 270, 30, 30}, {400, 50}},
        // A submenu past the right edge opens on the left of its menu.
        {"submenu opens on the other side", {1250, 300, 150, 100}, {1050, 280, 200, 300}, {900, 300}},
        {"without an anchor slides", {400, 760, 200, 150}, {}, {400, 700}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QRect placed = placePopup(c.popup, c.anchor, window, screen);
        EXPECT_EQ(placed.topLeft(), c.expected);
        EXPECT_EQ(placed.size(), c.popup.size());
    }
    // A window partly off the screen: the popup keeps to the part on it.
    EXPECT_EQ(placePopup({1380, 300, 180, 150}, {1380, 270, 30, 30}, {600, 50, 1200, 800}, screen).topLeft(),
              QPoint(1260, 300));
}

// A button's menu at the right edge of a window that leaves room on the
// screen beside it: the toolkit alone would open the menu half outside.
TEST(PopupPlacement, AMenuOfAButtonAtTheWindowsEdgeOpensInsideTheWindow)
{
    keepPopupsInsideWindows();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget host;
    host.setGeometry(QRect(available.topLeft() + QPoint(20, 20), QSize(available.width() / 2, available.height() / 2)));
    auto *more = new QToolButton(&host);
    more->setText(QStringLiteral("⋮"));
    more->setPopupMode(QToolButton::InstantPopup);
    more->setGeometry(host.width() - 30, 10, 24, 24);
    auto *menu = new QMenu(more);
    for (const char *entry : {"Rename version", "Duplicate version", "Lock version", "Delete version"})
        menu->addAction(QString::fromLatin1(entry));
    more->setMenu(menu);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    menu->popup(more->mapToGlobal(QPoint(0, more->height())));
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    EXPECT_TRUE(host.frameGeometry().contains(menu->geometry()))
        << menu->geometry().x() << "," << menu->geometry().y() << " " << menu->width() << "x" << menu->height();
    // Still under its button.
    EXPECT_GT(menu->geometry().top(), more->mapToGlobal(QPoint(0, 0)).y());
    menu->hide();

    // Opened from the button's foot at the window's bottom: above the button.
    more->move(host.width() - 30, host.height() - 30);
    menu->popup(more->mapToGlobal(QPoint(0, more->height())));
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    EXPECT_TRUE(host.frameGeometry().contains(menu->geometry()));
    EXPECT_EQ(menu->geometry().bottom() + 1, more->mapToGlobal(QPoint(0, 0)).y());
    menu->hide();
}

// How the user closes a toolbar button's menu, the pointer ending away from
// the button: choosing an entry (the pointer rests on it, below the button)
// or clicking elsewhere in the window, which the menu receives while it
// holds the pointer.
enum class Closing { choosingAnEntry, clickingElsewhere };

// The toolbar button as the style paints it.
class PaintedToolButton : public QToolButton
{
public:
    using QToolButton::QToolButton;
    QStyle::State paintedState() const
    {
        QStyleOptionToolButton option;
        initStyleOption(&option);
        return option.state;
    }
};

// A window with one flat text-style button, popups kept inside windows.
struct ButtonHost
{
    ButtonHost()
    {
        keepPopupsInsideWindows();
        host.resize(400, 300);
        styles = new PaintedToolButton(&host);
        styles->setText(QStringLiteral("Text styles"));
        styles->setAutoRaise(true);
    }

    QWidget host;
    PaintedToolButton *styles = nullptr;
};

class ClosedMenuTest : public testing::TestWithParam<Closing>
{
};

// Once the menu has closed with the pointer elsewhere, the button is drawn
// plain again: neither under the pointer nor pressed.
TEST_P(ClosedMenuTest, leavesItsButtonDrawnPlain)
{
    ButtonHost fixture;
    QWidget &host = fixture.host;
    PaintedToolButton *styles = fixture.styles;
    styles->setPopupMode(QToolButton::InstantPopup);
    styles->setGeometry(20, 20, 40, 40);
    auto *menu = new QMenu(styles);
    int chosen = -1;
    for (int i = 0; i < 4; ++i)
        QObject::connect(menu->addAction(QStringLiteral("Entry %1").arg(i)), &QAction::triggered, [&chosen, i] { chosen = i; });
    styles->setMenu(menu);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    QTest::mouseMove(styles, styles->rect().center());
    ASSERT_TRUE(waitUntil([&] { return styles->underMouse(); }));
    ASSERT_TRUE(styles->paintedState() & QStyle::State_MouseOver);
    // The menu runs its own loop inside the press; it is closed from there.
    const Closing closing = GetParam();
    const QPoint elsewhere = host.mapToGlobal(QPoint(300, 250));
    QTimer::singleShot(0, menu, [menu, closing, elsewhere] {
        if (!QTest::qWaitForWindowExposed(menu)) {
            menu->close();
            return;
        }
        QPoint at = menu->actionGeometry(menu->actions().at(2)).center();
        if (closing == Closing::clickingElsewhere)
            at = menu->mapFromGlobal(elsewhere);
        QCursor::setPos(menu->mapToGlobal(at));
        QTest::mouseMove(menu, at);
        QTest::mouseClick(menu, Qt::LeftButton, {}, at);
    });
    QTest::mousePress(styles, Qt::LeftButton, {}, styles->rect().center());
    ASSERT_EQ(chosen, closing == Closing::choosingAnEntry ? 2 : -1);
    ASSERT_TRUE(waitUntil([&] { return !menu->isVisible(); }));
    ASSERT_FALSE(styles->rect().contains(styles->mapFromGlobal(QCursor::pos())));

    EXPECT_TRUE(waitUntil([&] { return !styles->underMouse() && !styles->isDown(); }))
        << "under the pointer: " << styles->underMouse() << ", down: " << styles->isDown();
    EXPECT_FALSE(styles->paintedState() & (QStyle::State_MouseOver | QStyle::State_Sunken));
}

INSTANTIATE_TEST_SUITE_P(PopupPlacement, ClosedMenuTest,
                         testing::Values(Closing::choosingAnEntry, Closing::clickingElsewhere),
                         [](const testing::TestParamInfo<Closing> &way) {
                             return way.param == Closing::choosingAnEntry ? "choosingAnEntry" : "clickingElsewhere";
                         });

// On the real window server a popup holds the pointer while it is open, and
// the pointer's crossings out of the window under it are reported as the
// grab's, which the toolkit leaves aside: the control the pointer was over
// when the popup opened is never told that the pointer left. Here the control
// is left in that state (entered, and nothing after) and a popup opens and
// closes with the pointer moved away meanwhile; once closed, the control is
// told the pointer left and is painted plain.
TEST(PopupPlacement, AControlThePointerLeftWhileAPopupHeldItIsPaintedPlainOnceThePopupCloses)
{
    ButtonHost fixture;
    QWidget &host = fixture.host;
    PaintedToolButton *styles = fixture.styles;
    styles->setGeometry(20, 20, 40, 40);
    auto *other = new QWidget(&host);
    other->setGeometry(200, 200, 100, 60);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    const QPoint inside = styles->rect().center();
    QCursor::setPos(styles->mapToGlobal(inside));
    // The crossing into the button, as the toolkit delivers it.
    styles->setAttribute(Qt::WA_UnderMouse, true);
    QEnterEvent enter(QPointF(inside), QPointF(styles->mapTo(&host, inside)), QPointF(styles->mapToGlobal(inside)));
    QCoreApplication::sendEvent(styles, &enter);
    ASSERT_TRUE(styles->paintedState() & QStyle::State_MouseOver);

    QMenu menu(styles);
    menu.addAction(QStringLiteral("Heading 1"));
    menu.popup(styles->mapToGlobal(QPoint(0, styles->height())));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QCursor::setPos(other->mapToGlobal(other->rect().center()));
    menu.close();

    EXPECT_TRUE(waitUntil([&] { return !styles->underMouse(); }));
    EXPECT_FALSE(styles->paintedState() & QStyle::State_MouseOver);
}
} // namespace
