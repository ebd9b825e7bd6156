// The keeper of a window's keys, in a window of the test's own on an X
// server (offscreen no widget takes the focus): a widget holding the keys
// that is hidden, disabled or deleted hands them to the heir the window
// names (its text, else its list), also when it goes under a dialog; a widget
// given the keys on purpose keeps them.
#include "ui_kit/keyboard_keeper.h"

#include "support/event_wait.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using namespace zembra;

namespace {

class KeyboardKeeperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "needs an X server: offscreen no widget takes the focus";
        // In the tab order the field and the button come first: Qt's own
        // choice is never the heir.
        auto *column = new QVBoxLayout(&window);
        field = new QLineEdit(&window);
        button = new QPushButton(QStringLiteral("Open"), &window);
        button->setFocusPolicy(Qt::StrongFocus);
        list = new QListWidget(&window);
        list->addItem(QStringLiteral("Chapter"));
        text = new QPlainTextEdit(&window);
        for (QWidget *widget : {static_cast<QWidget *>(text), static_cast<QWidget *>(list), static_cast<QWidget *>(field),
                                static_cast<QWidget *>(button)})
            column->addWidget(widget);
        // The heir: the text while it shows, else the list.
        new KeyboardKeeper(&window, [this]() -> QWidget * {
            if (text && text->isVisible())
                return text;
            return list;
        });
        window.resize(400, 400);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == &window; }));
    }

    void focusAndSettle(QWidget *widget)
    {
        widget->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(test::waitUntil([widget] { return QApplication::focusWidget() == widget; }));
    }

    // Once the keeper's turn has run.
    static QWidget *settledFocus()
    {
        test::settle();
        return QApplication::focusWidget();
    }

    QWidget window;
    QPointer<QPlainTextEdit> text;
    QPointer<QListWidget> list;
    QPointer<QLineEdit> field;
    QPointer<QPushButton> button;
};

} // namespace

TEST_F(KeyboardKeeperTest, AWidgetThatGoesHandsTheKeysToTheTextElseTheList)
{
    // Disabled, with the text hidden: Qt gives the keys to the next widget
    // of the tab order (the button); the keeper to the list.
    text->hide();
    focusAndSettle(field);
    field->setEnabled(false);
    EXPECT_EQ(settledFocus(), list);

    // Hidden: the text, shown again.
    field->setEnabled(true);
    text->show();
    focusAndSettle(field);
    field->hide();
    EXPECT_EQ(settledFocus(), text);

    // Deleted: Qt leaves the keys with no widget.
    focusAndSettle(button);
    delete button;
    EXPECT_EQ(settledFocus(), text);
}

TEST_F(KeyboardKeeperTest, KeysGivenOnPurposeAfterTheLossStay)
{
    focusAndSettle(button);
    button->hide();
    field->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(settledFocus(), field);

    // The user's own move after a while is never undone.
    focusAndSettle(list);
    EXPECT_EQ(settledFocus(), list);
}

TEST_F(KeyboardKeeperTest, AWidgetDeletedUnderADialogHandsTheKeysOnOnceTheWindowIsActiveAgain)
{
    focusAndSettle(button);
    QDialog dialog(&window);
    auto *answer = new QLineEdit(&dialog);
    (void)answer;
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == &dialog; }));
    delete button;
    dialog.hide();
    window.activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == &window; }));
    EXPECT_EQ(settledFocus(), text);
}

namespace {

// A part of the window that, as it goes, gives the keys to another widget,
// as a pane closing hands them back to where the user was.
class HandingPanel : public QWidget
{
public:
    HandingPanel(QWidget *parent, QWidget *next)
        : QWidget(parent)
        , _next(next)
        , _answer(new QLineEdit(this))
    {
        (new QVBoxLayout(this))->addWidget(_answer);
    }
    ~HandingPanel() override
    {
        if (_next)
            _next->setFocus(Qt::OtherFocusReason);
    }
    QLineEdit *answer() const { return _answer; }

private:
    QPointer<QWidget> _next;
    QLineEdit *_answer;
};

// A dialog that takes a widget of the window with it as it goes, as a
// question that removes what it asked about.
class TakingDialog : public QDialog
{
public:
    TakingDialog(QWidget *parent, QWidget *taken)
        : QDialog(parent)
        , _taken(taken)
    {
        new QLineEdit(this);
    }
    ~TakingDialog() override { delete _taken; }

private:
    QPointer<QWidget> _taken;
};

} // namespace

TEST_F(KeyboardKeeperTest, KeysMovedWhileAWidgetOrADialogGoesEndInALiveWidget)
{
    // A panel holding the keys gives them to the field in its last moment:
    // they stay there, and nothing of the panel is touched after it went.
    auto *panel = new HandingPanel(&window, field);
    window.layout()->addWidget(panel);
    focusAndSettle(panel->answer());
    delete panel;
    EXPECT_EQ(settledFocus(), field);

    // A dialog over the window deletes the window's holder as it goes: once
    // the window is active again, the text has the keys.
    focusAndSettle(button);
    auto *dialog = new TakingDialog(&window, button);
    dialog->show();
    dialog->activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == dialog; }));
    delete dialog;
    window.activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == &window; }));
    EXPECT_TRUE(button.isNull());
    EXPECT_EQ(settledFocus(), text);
}
