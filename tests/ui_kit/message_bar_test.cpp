// The window's message bar: what it shows of a text from outside (a name, a
// path, an error) is plain text of a bounded length, and a lasting message
// stays until it is closed or cleared, also across a passing message, with
// the action it offers; its text is selected and copied as it reads, and a
// path in it breaks across lines only after a folder separator or at a space.
#include "l10n/icon_button.h"
#include "l10n/localized_button.h"
#include "support/event_wait.h"
#include "ui_kit/message_bar.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTextLayout>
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
    LocalizedButton *action() const { return bar->findChild<LocalizedButton *>(QStringLiteral("MessageBarAction")); }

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

    // Said again while a passing message shows over it (a save failing
    // anew), it waits beneath until the passing one has run its time.
    shown.bar->showLastingMessage(lasting);
    shown.bar->showMessage(QStringLiteral("Chapter renamed"));
    shown.bar->showLastingMessage(lasting);
    EXPECT_EQ(shown.bar->text(), QStringLiteral("Chapter renamed"));
    EXPECT_FALSE(shown.close()->isVisible());
    ASSERT_TRUE(test::waitUntil([&] { return shown.bar->text() == lasting.translated(); }));

    // The user closes it; said again, it comes back.
    shown.close()->click();
    EXPECT_FALSE(shown.bar->isVisible());
    EXPECT_FALSE(shown.bar->showsLastingMessage());
    shown.bar->showLastingMessage(lasting);
    EXPECT_TRUE(shown.bar->isVisible());
    EXPECT_TRUE(shown.bar->showsLastingMessage());
}

TEST(MessageBarTest, ALastingMessageOffersItsActionForAsLongAsItShows)
{
    ShownBar shown;
    int opened = 0;
    const UiText lasting = UiText("Kept in a copy: ") + QStringLiteral("/data/Recovered/Novel.zembra");
    shown.bar->showLastingMessage(lasting, MessageAction{UiText("Open"), [&opened]() { ++opened; }});
    ASSERT_NE(shown.action(), nullptr);
    EXPECT_TRUE(shown.action()->isVisible());
    EXPECT_EQ(shown.action()->englishText(), QStringLiteral("Open"));
    EXPECT_TRUE(shown.close()->isVisible());
    shown.action()->click();
    EXPECT_EQ(opened, 1);

    // A passing message shows without it; the lasting one brings it back.
    shown.bar->showMessage(QStringLiteral("Saved"));
    EXPECT_FALSE(shown.action()->isVisible());
    ASSERT_TRUE(test::waitUntil([&] { return shown.bar->text() == lasting.translated(); }));
    EXPECT_TRUE(shown.action()->isVisible());
    shown.action()->click();
    EXPECT_EQ(opened, 2);

    // Another lasting message without an action offers none; the one it
    // covers brings its action back when shown again, and the one beneath
    // shows without it once that is closed.
    const UiText failed = UiText("Save failed: ") + QStringLiteral("disk full");
    shown.bar->showLastingMessage(failed);
    EXPECT_FALSE(shown.action()->isVisible());
    shown.bar->showLastingMessage(lasting, MessageAction{UiText("Open"), [&opened]() { ++opened; }});
    EXPECT_TRUE(shown.action()->isVisible());
    shown.close()->click();
    EXPECT_EQ(shown.bar->text(), failed.translated());
    EXPECT_FALSE(shown.action()->isVisible());
    shown.close()->click();
    EXPECT_FALSE(shown.bar->isVisible());
    EXPECT_FALSE(shown.bar->showsLastingMessage());
    EXPECT_EQ(opened, 2);
}

// The marks that steer line breaks, which show as nothing.
bool isSteeringMark(QChar c)
{
    return c == QChar(0x200B) || c == QChar(0x2060);
}

// The position in the text as it reads of each position of the text as shown.
std::vector<qsizetype> readingPositions(const QString &shown)
{
    std::vector<qsizetype> at;
    qsizetype reading = 0;
    for (const QChar c : shown) {
        at.push_back(reading);
        if (!isSteeringMark(c))
            ++reading;
    }
    at.push_back(reading);
    return at;
}

TEST(MessageBarTest, APathInAMessageShowsWholeBreaksOnlyAfterASeparatorOrASpaceAndCopiesAsItReads)
{
    ShownBar shown;
    // A long path of hyphenated names, with spaces in some: the message is
    // longer than a passing message may be.
    const QString path = QStringLiteral(
        "/home/anna-maria/Documents/Writing projects/2026-drafts/The lighthouse keeper and the storm at sea/"
        "old-versions/kept-by-the-program/.local/share/Zembra/Recovered/The lighthouse keeper and the storm at sea, second part "
        "(recovered 2026-03-01 09-30-00).zembra");
    const QString lead = QStringLiteral("Words that could not be saved are kept in a recovery copy: ");
    ASSERT_GT(lead.size() + path.size(), MessageBar::maxShownChars);
    shown.bar->showLastingMessage(UiText::verbatim(lead + path));
    EXPECT_EQ(shown.bar->text(), lead + path);
    QLabel *label = shown.label();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);

    // Laid out at any width, a line ends inside the path only after a folder
    // separator or at a space.
    const QString laidOut = label->text();
    const std::vector<qsizetype> reading = readingPositions(laidOut);
    const QString text = lead + path;
    for (int width = 80; width <= 640; width += 8) {
        QTextLayout layout(laidOut, label->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            const qsizetype at = reading[std::size_t(line.textStart())];
            if (at <= lead.size() || at >= text.size())
                continue;
            const QChar before = text.at(at - 1);
            EXPECT_TRUE(before == u'/' || before.isSpace())
                << "at " << width << " px a line breaks inside a name: "
                << qPrintable(text.mid(at - 12, 12) + u'|' + text.mid(at, 12));
        }
        layout.endLayout();
    }

    // Selected whole and copied with the copy key, or the path alone with the
    // menu's Copy: the clipboard holds the text as it reads.
    QGuiApplication::clipboard()->clear();
    label->setSelection(0, int(laidOut.size()));
    ASSERT_TRUE(label->hasSelectedText());
    QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);

    qsizetype pathStart = 0;
    while (reading[std::size_t(pathStart)] < lead.size() || isSteeringMark(laidOut.at(pathStart)))
        ++pathStart;
    label->setSelection(int(pathStart), int(laidOut.size() - pathStart));
    QContextMenuEvent menuAsked(QContextMenuEvent::Mouse, QPoint(4, 4), label->mapToGlobal(QPoint(4, 4)));
    QCoreApplication::sendEvent(label, &menuAsked);
    auto *menu = label->findChild<QMenu *>();
    ASSERT_NE(menu, nullptr);
    QAction *copy = menu->findChild<QAction *>(QStringLiteral("MessageBarCopy"));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isEnabled());
    copy->trigger();
    menu->close();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), path);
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
