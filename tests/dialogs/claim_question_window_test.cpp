// The real program started on a book that Zembra on another computer may
// still have open, on an X server: the question comes over the window once
// the window has painted, each of its answers shows the focus when it has
// it (where it opens, and after Tab), and Cancel leaves the window saying
// why no book opened.
#include "real_window_test.h"

#include "data/store/project_file_claim.h"
#include "features/workspace/zembra_home.h"
#include "l10n/localized_button.h"
#include "support/event_wait.h"
#include "theme/app_theme.h"
#include "ui_kit/message_bar.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace zembra;

namespace {

// How many pixels of two pictures of one widget tell apart at 3:1, as a
// mark does from what it is drawn on.
int markedPixels(const QImage &a, const QImage &b)
{
    int marked = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            if (contrastRatio(QColor::fromRgb(a.pixel(x, y)), QColor::fromRgb(b.pixel(x, y))) >= 3.0)
                ++marked;
        }
    }
    return marked;
}

class ClaimQuestionAtTheStart : public test::RealWindowTest
{
};

} // namespace

TEST_F(ClaimQuestionAtTheStart, ComesOverThePaintedWindowShowsItsFocusAndCancelSaysWhy)
{
    ASSERT_TRUE(dir.isValid());
    const QString book = dir.filePath(QStringLiteral("book.zembra"));
    {
        ProjectDatabase db(book);
        test::writeOneChapterBook(db, QStringLiteral("en"), QStringLiteral("Words of the shared book."));
    }
    {
        // Left on a shared folder by a computer whose program cannot be seen.
        QFile claim(ProjectFileClaim::lockFilePath(book));
        ASSERT_TRUE(claim.open(QIODevice::WriteOnly));
        claim.write("Zembra book claim\nprogram=Zembra\npid=4242\nhost=writers-laptop\n"
                    "machine=0123456789abcdef0123456789abcdef\nsince=2026-03-01T09:30:00Z\n");
    }

    // The question is looked at, and answered, on a turn of its own loop.
    struct Seen
    {
        bool asked = false;
        QSet<QRgb> colorsUnderTheMenuBar;
        QString firstFocus;
        int cancelMark = 0;
        int openAnywayMark = 0;
    } seen;
    QTimer driver;
    driver.setInterval(10);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QPointer<QDialog> question = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!question || !question->isVisible())
            return;
        // Asked perhaps while the program is still being launched.
        MainWindow *shown = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *main = qobject_cast<MainWindow *>(top))
                shown = main;
        }
        if (!shown)
            return;
        driver.stop();
        seen.asked = true;
        question->activateWindow();
        test::waitUntil([&] { return !question || QApplication::activeWindow() == question; }, 5000);
        test::settle();
        if (!question)
            return;
        // The window under it, as the X server shows it: the band below
        // the menu bar holds the window's bar, not an empty ground.
        const QImage screen = shown->screen()->grabWindow(shown->winId()).toImage();
        const int top = shown->menuBar() ? shown->menuBar()->height() : 0;
        for (int y = top + 4; y < top + 48 && y < screen.height(); ++y) {
            for (int x = 0; x < screen.width(); x += 2)
                seen.colorsUnderTheMenuBar.insert(screen.pixel(x, y));
        }
        auto *cancel = question->findChild<LocalizedButton *>(QStringLiteral("PromptAction_Cancel"));
        auto *openAnyway = question->findChild<LocalizedButton *>(QStringLiteral("PromptAction_Open anyway"));
        if (!cancel || !openAnyway)
            return;
        QWidget *focus = QApplication::focusWidget();
        seen.firstFocus = focus ? focus->objectName() : QStringLiteral("none");
        // Each answer with the focus and without it, on the question's
        // ground (a text button has none of its own).
        const auto picture = [&question](QWidget *button) {
            return question->grab(QRect(button->mapTo(question.data(), QPoint()), button->size())).toImage();
        };
        const QImage cancelFocused = picture(cancel);
        const QImage openAnywayPlain = picture(openAnyway);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        test::settle();
        if (QApplication::focusWidget() == openAnyway) {
            seen.cancelMark = markedPixels(cancelFocused, picture(cancel));
            seen.openAnywayMark = markedPixels(picture(openAnyway), openAnywayPlain);
        }
        cancel->click();
        // The window is active again, as a window manager makes it.
        shown->activateWindow();
    });
    driver.start();
    launchWindow({book});
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_TRUE(test::waitUntil([&] { return seen.asked; }, 60000));

    EXPECT_GT(seen.colorsUnderTheMenuBar.size(), 2) << "the window under the question was not painted";
    EXPECT_EQ(seen.firstFocus, QStringLiteral("PromptAction_Cancel"));
    // A ring round each: far more pixels than a faint dotted frame's.
    EXPECT_GT(seen.cancelMark, 100) << "Cancel shows no mark of the focus";
    EXPECT_GT(seen.openAnywayMark, 100) << "Open anyway shows no mark of the focus";

    ZembraHome *home = window->findChild<ZembraHome *>();
    ASSERT_TRUE(home);
    ASSERT_TRUE(test::waitUntil([&] { return home->messageBar()->text().contains(QStringLiteral("writers-laptop")); }))
        << qPrintable(home->messageBar()->text());
    EXPECT_EQ(home->messageBar()->text(),
              QStringLiteral("The book was not opened: it may still be open in Zembra on writers-laptop."));
}
