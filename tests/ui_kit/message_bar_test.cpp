// The window's message bar: what it shows of a text from outside (a name, a
// path, an error) is plain text of a bounded length, and a lasting message
// stays until it is closed or cleared, also across a passing message.
#include "l10n/icon_button.h"
#include "support/event_wait.h"
#include "ui_kit/message_bar.h"

#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

using namespace zembra;

namespace {

struct ShownBar
{
    ShownBar()
    {
        window.resize(900, 700);
        bar = new MessageBar(&window);
        window.show();
    }
    QLabel *label() const { return bar->findChild<QLabel *>(QStringLiteral("MessageBarText")); }
    IconButton *close() const { return bar->findChild<IconButton *>(QStringLiteral("MessageBarClose")); }

    QWidget window;
    MessageBar *bar = nullptr;
};

TEST(MessageBarTest, TextFromOutsideShowsAsPlainTextOfBoundedLength)
{
    ShownBar shown;
    const QString markup = QStringLiteral("<font size=6 color=red>HOST</font><img src=\"/tmp/picture.png\">");
    shown.bar->showMessage(UiText("Project could not be opened: ") + markup);
    ASSERT_NE(shown.label(), nullptr);
    EXPECT_EQ(shown.label()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(shown.bar->text().endsWith(markup)) << qPrintable(shown.bar->text());

    // A path of thousands of characters, with line breaks in it: a few lines
    // that keep its start and its end.
    QString path = QStringLiteral("/start");
    for (int i = 0; i < 400; ++i)
        path += QStringLiteral("/folder%1\n").arg(i);
    path += QStringLiteral("end.zembra");
    shown.bar->showMessage(UiText("Save failed: ") + path);
    const QString text = shown.bar->text();
    EXPECT_LE(text.size(), MessageBar::maxShownChars);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Save failed: /start"))) << qPrintable(text);
    EXPECT_TRUE(text.endsWith(QStringLiteral("end.zembra"))) << qPrintable(text);
    EXPECT_FALSE(text.contains(u'\n'));
    EXPECT_LE(shown.bar->width(), shown.window.width());
    EXPECT_LT(shown.bar->height(), shown.window.height() / 2);
}

TEST(MessageBarTest, ALastingMessageStaysUntilClosedOrClearedAndComesBackAfterAPassingOne)
{
    ShownBar shown;
    const UiText lasting = UiText("Save failed: ") + QStringLiteral("disk full");
    shown.bar->showLastingMessage(lasting);
    EXPECT_TRUE(shown.bar->isVisible());
    ASSERT_NE(shown.close(), nullptr);
    EXPECT_TRUE(shown.close()->isVisible());

    // A passing message shows over it, without the close button, and then
    // the lasting one again.
    shown.bar->showMessage(QStringLiteral("Saved"));
    EXPECT_EQ(shown.bar->text(), QStringLiteral("Saved"));
    EXPECT_FALSE(shown.close()->isVisible());
    ASSERT_TRUE(test::waitUntil([&] { return shown.bar->text() == lasting.translated(); }));
    EXPECT_TRUE(shown.bar->isVisible());
    EXPECT_TRUE(shown.close()->isVisible());

    // Clearing another text leaves it; clearing its own takes it away.
    shown.bar->clearLastingMessage(UiText("Save failed: ") + QStringLiteral("another error"));
    EXPECT_TRUE(shown.bar->isVisible());
    shown.bar->clearLastingMessage(lasting);
    EXPECT_FALSE(shown.bar->isVisible());

    // The user closes it.
    shown.bar->showLastingMessage(lasting);
    ASSERT_TRUE(shown.bar->isVisible());
    shown.close()->click();
    EXPECT_FALSE(shown.bar->isVisible());
    EXPECT_FALSE(shown.bar->showsLastingMessage());
}

} // namespace

// A notice that stays (a file that was not opened) shows at once, over a
// passing message, and covers the lasting messages of other kinds, which are
// not lost: closing it shows the one before it. One of the same kind (the
// same fixed text with other values) replaces the older.
TEST(MessageBarTest, LastingMessagesOfOtherKindsWaitBeneathTheNewest)
{
    ShownBar shown;
    const UiText recovery = UiText::withValues(QStringLiteral("Kept in a recovery copy: {path}"),
                                               {{QStringLiteral("path"), QStringLiteral("/r/a.zembra")}});
    const auto notOpened = [](const QString &path) {
        return UiText::withValues(QStringLiteral("Not opened: {path}"), {{QStringLiteral("path"), path}});
    };
    shown.bar->showLastingMessage(recovery);
    shown.bar->showMessage(QStringLiteral("Project opened"));
    shown.bar->showLastingMessage(notOpened(QStringLiteral("/b/first.zembra")));
    EXPECT_EQ(shown.bar->text(), QStringLiteral("Not opened: /b/first.zembra"));
    EXPECT_TRUE(shown.close()->isVisible());
    shown.bar->showLastingMessage(notOpened(QStringLiteral("/b/second.zembra")));
    EXPECT_EQ(shown.bar->text(), QStringLiteral("Not opened: /b/second.zembra"));

    shown.close()->click();
    EXPECT_TRUE(shown.bar->isVisible());
    EXPECT_EQ(shown.bar->text(), recovery.translated());
    shown.close()->click();
    EXPECT_FALSE(shown.bar->isVisible());
    EXPECT_FALSE(shown.bar->showsLastingMessage());

    // Cleared by the window while another covers it: it does not come back.
    shown.bar->showLastingMessage(recovery);
    shown.bar->showLastingMessage(notOpened(QStringLiteral("/b/third.zembra")));
    shown.bar->clearLastingMessage(recovery);
    EXPECT_EQ(shown.bar->text(), QStringLiteral("Not opened: /b/third.zembra"));
    shown.close()->click();
    EXPECT_FALSE(shown.bar->isVisible());
}
