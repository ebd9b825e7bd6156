// The App itself refuses a paste from an empty clipboard: every test program
// installs the same guard in its main, so the check runs as a child role of
// this program, which runs before that installation, and starts the App as
// the host does.
#include "app/app_entry.h"
#include "support/channel_round_trip.h"
#include "support/child_role.h"
#include "ui_kit/empty_paste_guard.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdio>

using namespace zembra;

namespace {

const QString pasteRole = QStringLiteral("paste-into-the-apps-window");

// Counts the paste keys that reach the field. While the clipboard offers
// nothing it takes them itself, so that an unguarded field never pastes
// nothing: only whether the key got through is of interest.
class PasteKeys final : public QObject
{
public:
    int reached = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste))
            return false;
        ++reached;
        return clipboardOffersNothing();
    }
};

void pressPasteKeys(QWidget *field)
{
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Insert, Qt::ShiftModifier);
}

int fail(int status, const char *why)
{
    std::fprintf(stderr, "%s\n", why);
    return status;
}

int pasteIntoTheAppsWindow(const QStringList &)
{
    QGuiApplication::clipboard()->setMimeData(new QMimeData);
    if (!clipboardOffersNothing())
        return fail(4, "the clipboard could not be emptied");
    QWidget window;
    auto *field = new QPlainTextEdit(QStringLiteral("kept"), &window);
    PasteKeys keys;
    field->installEventFilter(&keys);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return fail(5, "the window was not shown");

    // Nothing refuses the keys yet: the check below would prove nothing.
    pressPasteKeys(field);
    if (keys.reached == 0)
        return fail(6, "the paste keys were refused before the App started");

    QWidget *root = startZembraApp(&window, nullptr, nullptr);
    // Started once its launch request is answered, on a later turn without a
    // host: a request sent after it is answered after it.
    test::roundTrip(nullptr);
    keys.reached = 0;
    pressPasteKeys(field);
    const bool refused = keys.reached == 0 && field->toPlainText() == QStringLiteral("kept");

    // Text on the clipboard still pastes.
    QGuiApplication::clipboard()->setText(QStringLiteral(" more"));
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    const bool pasted = field->toPlainText() == QStringLiteral("kept more");
    delete root;
    QGuiApplication::clipboard()->clear();
    if (!refused)
        return fail(1, "a paste from the empty clipboard reached the field after the App started");
    if (!pasted)
        return fail(2, "a paste of text did not reach the field after the App started");
    return 0;
}

const bool registered = test::registerChildRole(pasteRole, pasteIntoTheAppsWindow);

TEST(AppPasteGuard, TheAppRefusesAPasteFromAnEmptyClipboardInEveryTextField)
{
    ASSERT_TRUE(registered);
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), test::childRoleArguments(pasteRole, {}));
    ASSERT_TRUE(child.waitForStarted(30000)) << child.errorString().toStdString();
    ASSERT_TRUE(child.waitForFinished(240000)) << "the child did not end";
    const std::string output = QString::fromLocal8Bit(child.readAll()).toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
}

} // namespace
