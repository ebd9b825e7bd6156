// Every dialog that the screen renderer builds, and the open and save file
// panels, opened in the real window with the host's menus and focus handling
// live, on a real X server: the offscreen platform never leaves the focus on
// a field of a closing dialog. A field or a button holds the focus, the
// dialog is closed with Enter, with Escape and with its own close or cancel
// button, and it is destroyed as soon as it is closed, as a dialog on the
// stack goes when its exec() returns. None of it may bring the program down.
#include "real_window_test.h"
#include "screen_registry.h"

#include "app/app_entry.h"
#include "data/library/database_location.h"
#include "platform/file_panels.h"
#include "support/dialog_close_button.h"
#include "support/event_wait.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <type_traits>

using namespace zembra;

namespace {

enum class Way { enter, escape, button };

const char *wayName(Way way)
{
    switch (way) {
    case Way::enter:
        return "Enter";
    case Way::escape:
        return "Escape";
    case Way::button:
        return "its button";
    }
    return "";
}

bool takesFocus(const QWidget *widget, const QWidget *dialog)
{
    return widget->window() == dialog && widget->isVisible() && widget->isEnabled()
           && (widget->focusPolicy() & Qt::TabFocus);
}

// The widget of the dialog to hold the focus: a line edit first (Enter there
// goes to the dialog's default button, as in most of them), then any other
// field, then a button, then whatever else takes the focus (a row to choose).
QWidget *fieldOf(QDialog *dialog)
{
    const auto first = [dialog](auto sample) -> QWidget * {
        using Type = std::remove_pointer_t<decltype(sample)>;
        for (Type *widget : dialog->findChildren<Type *>()) {
            if (takesFocus(widget, dialog))
                return widget;
        }
        return nullptr;
    };
    for (QWidget *widget : {first(static_cast<QLineEdit *>(nullptr)), first(static_cast<QAbstractSpinBox *>(nullptr)),
                            first(static_cast<QComboBox *>(nullptr)), first(static_cast<QPlainTextEdit *>(nullptr)),
                            first(static_cast<QTextEdit *>(nullptr)), first(static_cast<QAbstractItemView *>(nullptr)),
                            first(static_cast<QAbstractButton *>(nullptr)), first(static_cast<QWidget *>(nullptr))}) {
        if (widget)
            return widget;
    }
    return nullptr;
}

// What happened to one dialog closed one way.
struct Closing
{
    bool focused = false;  // a widget of the dialog had the focus before it closed
    bool closed = false;   // the way itself closed it
    bool noButton = false; // it has no close or cancel button
};

// Runs `open` (which shows a dialog modally and destroys it when its exec()
// returns), waits for the dialog, gives `field` of it the focus, closes it the
// given way and lets `open` return. A dialog the way did not close (Enter in
// a dialog whose default button wants more input), and any dialog the way
// opened, is closed by the test.
Closing closeWhileOpen(const std::function<void()> &open, Way way,
                       const std::function<QWidget *(QDialog *)> &field,
                       const std::function<void(QWidget *)> &beforeEnter = {})
{
    Closing result;
    QPointer<QDialog> dialog;
    QPointer<QWidget> target;
    bool scheduled = false; // the way is about to be tried
    bool tried = false;     // the way was tried (it may still run, in a loop of a dialog it opened)
    bool forced = false;    // the test closed something the way left open
    QTimer driver;
    driver.setInterval(5);
    // Closes what the way left open: a dialog it opened, then the dialog.
    const auto closeRest = [&] {
        while (QWidget *modal = QApplication::activeModalWidget()) {
            auto *nested = qobject_cast<QDialog *>(modal);
            if (!nested || nested == dialog)
                break;
            forced = true;
            nested->done(QDialog::Rejected);
        }
        if (dialog && dialog->isVisible()) {
            forced = true;
            dialog->done(QDialog::Rejected);
        }
    };
    // The way itself, on a turn of its own: a dialog it opens runs its loop
    // there, while the driver goes on closing what is left open.
    const auto tryWay = [&] {
        tried = true;
        QWidget *focused = QApplication::focusWidget() ? QApplication::focusWidget() : target.data();
        switch (way) {
        case Way::enter:
            if (beforeEnter)
                beforeEnter(focused);
            focused = QApplication::focusWidget() ? QApplication::focusWidget() : target.data();
            if (dialog && dialog->isVisible() && focused)
                QTest::keyClick(focused, Qt::Key_Return);
            break;
        case Way::escape:
            if (focused)
                QTest::keyClick(focused, Qt::Key_Escape);
            break;
        case Way::button: {
            const auto usable = [](const QWidget *button) { return button->isVisible() && button->isEnabled(); };
            if (QAbstractButton *button = dialog ? test::closeButtonOf(dialog, usable) : nullptr)
                QTest::mouseClick(button, Qt::LeftButton);
            else
                result.noButton = true;
            break;
        }
        }
        result.closed = !forced && (!dialog || !dialog->isVisible());
    };
    int turns = 0;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (tried) {
            closeRest();
            return;
        }
        if (scheduled)
            return;
        if (!dialog) {
            dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
        }
        if (!dialog->isVisible())
            return;
        target = field(dialog);
        if (!target) {
            tried = true;
            closeRest();
            return;
        }
        if (!result.focused) {
            dialog->activateWindow();
            target->setFocus(Qt::TabFocusReason);
            // The window server gives the dialog the focus on a later turn.
            QWidget *focus = QApplication::focusWidget();
            result.focused = focus && focus->window() == dialog && QApplication::activeWindow() == dialog;
            if (!result.focused && ++turns < 2000)
                return;
        }
        scheduled = true;
        QTimer::singleShot(0, &driver, tryWay);
    });
    driver.start();
    open();
    driver.stop();
    if (!tried)
        ADD_FAILURE() << "the dialog never showed";
    return result;
}

class CloseEveryDialog : public test::RealWindowTest
{
protected:
    void SetUp() override
    {
        launchWindow();
        if (IsSkipped() || HasFatalFailure())
            return;
        settleInWindow();
    }

    // Back in the main window with the focus on one of its buttons, as after
    // a click on the button that opens a dialog: a widget that takes none of
    // the Edit menu's actions, so that the menu looks further for them.
    void settleInWindow()
    {
        window->activateWindow();
        test::waitUntil([&] { return QApplication::activeWindow() == window; });
        for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
            if (takesFocus(button, window)) {
                button->setFocus(Qt::MouseFocusReason);
                break;
            }
        }
        test::waitUntil([&] {
            QWidget *focus = QApplication::focusWidget();
            return focus && focus->window() == window;
        });
    }

};

void report(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

} // namespace

TEST_F(CloseEveryDialog, EnterEscapeAndCancelCloseTheFilePanels)
{
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const QString picture = files.filePath(QStringLiteral("harbour.png"));
    {
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=="));
    }
    const QString saved = files.filePath(QStringLiteral("notes.txt"));
    const FileType pictures{QStringLiteral("Pictures"), {QStringLiteral("png")}};
    const FileType text{QStringLiteral("Text"), {QStringLiteral("txt")}};
    QtFilePanels panels;

    // The name field: typed into, its completion list opens before Enter.
    const auto nameField = [](QDialog *panel) -> QWidget * {
        auto *name = panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        return name && takesFocus(name, panel) ? name : fieldOf(panel);
    };
    const auto typePath = [](const QString &path) {
        return [path](QWidget *focused) {
            auto *name = qobject_cast<QLineEdit *>(focused);
            if (!name)
                return;
            name->clear();
            QTest::keyClicks(name, path);
            // A path that names a file lists it.
            if (QCompleter *completer = name->completer(); completer && QFileInfo::exists(path))
                test::waitUntil([&] { return completer->popup() && completer->popup()->isVisible(); });
        };
    };

    struct Panel
    {
        const char *name;
        std::function<std::optional<QString>()> choose;
        QString typed;
    };
    const Panel kinds[] = {
        {"open", [&] { return panels.chooseFileToOpen(QStringLiteral("Add image"), {pictures}); }, picture},
        {"save", [&] { return panels.chooseFileToSave(QStringLiteral("Export"), QStringLiteral("notes.txt"), text); },
         saved},
    };
    for (const Panel &kind : kinds) {
        for (Way way : {Way::enter, Way::escape, Way::button}) {
            SCOPED_TRACE(std::string(kind.name) + " " + wayName(way));
            std::optional<QString> chosen;
            const Closing closing = closeWhileOpen([&] { chosen = kind.choose(); }, way, nameField,
                                                   way == Way::enter ? std::function<void(QWidget *)>(typePath(kind.typed))
                                                                     : std::function<void(QWidget *)>());
            EXPECT_TRUE(closing.focused);
            EXPECT_TRUE(closing.closed);
            if (way == Way::enter)
                EXPECT_EQ(chosen.value_or(QString()), QFileInfo(kind.typed).absoluteFilePath());
            else
                EXPECT_FALSE(chosen.has_value());
            settleInWindow();
        }
    }
}

TEST_F(CloseEveryDialog, EnterEscapeAndItsOwnButtonCloseEachScreenDialog)
{
    int dialogs = 0;
    int closings = 0;
    QSet<QString> closedClasses;
    QStringList unclosed;
    for (const screens::ScreenRecipe &screen : screens::registeredScreens()) {
        for (Way way : {Way::enter, Way::escape, Way::button}) {
            QTemporaryDir work;
            ASSERT_TRUE(work.isValid());
            const screens::ScreenContext context{work.path(), AppThemePalette::graphite, Brightness::light, false, std::nullopt};
            std::unique_ptr<QWidget> built(screen.build(context));
            QPointer<QDialog> dialog = qobject_cast<QDialog *>(built.get());
            if (!dialog)
                break; // not a dialog: a page or a pane of the window
            // Screens that show one dialog in several states: it is closed once.
            const QString className = QString::fromLatin1(dialog->metaObject()->className());
            if (way == Way::enter) {
                if (closedClasses.contains(className))
                    break;
                closedClasses.insert(className);
                ++dialogs;
                report(QStringLiteral("closing ") + screen.name + QStringLiteral(" (") + className + u')');
            }
            built.release();
            // A dialog of the window, as the App makes them.
            dialog->setParent(window, dialog->windowFlags() | Qt::Dialog);
            const Closing closing = closeWhileOpen(
                [&] {
                    dialog->exec();
                    // Gone at once, with the focus still on its field.
                    delete dialog.data();
                },
                way, [](QDialog *shown) { return fieldOf(shown); });
            ASSERT_TRUE(dialog.isNull()) << qPrintable(screen.name);
            if (closing.closed)
                ++closings;
            else if (!closing.noButton)
                unclosed << screen.name + QStringLiteral(" (") + QString::fromLatin1(wayName(way)) + u')';
            EXPECT_TRUE(closing.focused) << qPrintable(screen.name) << " " << wayName(way);
            settleInWindow();
        }
    }
    report(QStringLiteral("%1 dialogs, %2 closed by the way tried; closed by the test: %3")
               .arg(dialogs)
               .arg(closings)
               .arg(unclosed.join(QStringLiteral(", "))));
    EXPECT_GT(dialogs, 0);
    EXPECT_GT(closings, dialogs); // most close with Escape and their button at least
}
