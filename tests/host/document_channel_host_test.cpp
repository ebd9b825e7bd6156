#include "data/util/canonical_path.h"
#include "edit_responder.h"
#include "host_fixture.h"
#include "platform/platform_menu.h"
#include "support/channel_round_trip.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileOpenEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextEdit>

#include <unistd.h>

namespace zembra {
namespace {

using namespace Qt::StringLiterals;

using test::AppEnd;
using test::HostTest;
using Status = MethodResponse::Status;

QString documents() { return DocumentChannelClient::channelName; }

// Project files in a real folder, so the host's canonical paths can be compared.
class ProjectFiles
{
public:
    ProjectFiles() { folder = QDir(dir.path()).canonicalPath(); }
    QString make(const QString &name)
    {
        QFile file(folder + u'/' + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return file.fileName();
    }
    QTemporaryDir dir;
    QString folder;
};

TEST_F(HostTest, TheLaunchFileIsHandedOverOnceThroughTakeInitialFile)
{
    ProjectFiles files;
    const QString first = files.make(QStringLiteral("First.ZEMBRA"));
    const QString second = files.make(QStringLiteral("Second.zembra"));
    delegate->launch({QStringLiteral("--some-option"), first, QStringLiteral("notes.txt"),
                      QUrl::fromLocalFile(second).toString(), QStringLiteral("https://example.org/x.zembra")});
    EXPECT_EQ(delegate->pendingProjectPath(), second);
    const QStringList notOpened{first, canonicalPath(QStringLiteral("notes.txt"))};
    EXPECT_EQ(delegate->pendingNotOpened(), notOpened);

    // The real App client takes it as its launch path, with the files of
    // its start that were not opened.
    DocumentChannelClient client(appMessenger);
    test::awaitTask(client.initialize());
    EXPECT_EQ(client.projectPath(), second);
    EXPECT_EQ(client.notOpenedPaths(), notOpened);
    EXPECT_FALSE(delegate->pendingProjectPath().has_value());
    EXPECT_TRUE(delegate->pendingNotOpened().isEmpty());

    MethodChannel again(documents(), appMessenger);
    std::optional<MethodResponse> secondAnswer;
    again.invokeMethod(QStringLiteral("takeInitialFile"), {}, [&](const MethodResponse &r) { secondAnswer = r; });
    ASSERT_TRUE(test::waitUntil([&] { return secondAnswer.has_value(); }));
    EXPECT_EQ(secondAnswer->status, Status::success);
    EXPECT_FALSE(secondAnswer->value.isValid());
}

TEST_F(HostTest, AFileHandedOverLaterArrivesAsOpenFile)
{
    ProjectFiles files;
    const QString path = files.make(QStringLiteral("Later.zembra"));
    delegate->launch({});
    DocumentChannelClient client(appMessenger);
    test::awaitTask(client.initialize());
    EXPECT_FALSE(client.projectPath().has_value());

    // Through the files of a hand-over, relative parts resolved.
    EXPECT_TRUE(delegate->openFiles({files.folder + QStringLiteral("/./Later.zembra")}));
    EXPECT_FALSE(delegate->pendingProjectPath().has_value());
    ASSERT_TRUE(test::waitUntil([&] { return client.projectPath() == path; }));

    // Through a file-open event of the desktop.
    const QString other = files.make(QStringLiteral("Other.zembra"));
    QFileOpenEvent event(QUrl::fromLocalFile(other));
    QCoreApplication::sendEvent(qApp, &event);
    ASSERT_TRUE(test::waitUntil([&] { return client.projectPath() == other; }));
}

// Of the files of a hand-over the last project file opens; the App hears of
// the others as not opened, just before it. With no project file among them
// the last path goes on all the same, so that the App can say what it is;
// addresses of other kinds are no files.
TEST_F(HostTest, OnlyTheLastProjectFileOfAHandOverIsOpenedAndTheAppHearsOfTheOthers)
{
    delegate->launch({});
    AppEnd app(documents(), appMessenger);

    EXPECT_TRUE(delegate->openFiles({QStringLiteral("/x/A.ZEMBRA"), QStringLiteral("/x/b.txt"),
                                     QStringLiteral("/x/C.zembra")}));
    EXPECT_FALSE(delegate->openFiles({QStringLiteral("/x/b.txt"), QStringLiteral("/x/zembra")}));
    delegate->openUrls({QUrl(QStringLiteral("file:///x/D.Zembra")), QUrl(QStringLiteral("https://h/E.zembra")),
                        QUrl(QStringLiteral("file:///x/F.pdf"))});
    delegate->openUrls({QUrl(QStringLiteral("https://h/G.zembra"))});
    // A last file handed over arrives after everything sent before it.
    delegate->openFiles({QStringLiteral("/x/Last.zembra")});
    ASSERT_TRUE(test::waitUntil([&] { return app.receivedArguments(QStringLiteral("openFile")).size() >= 4; }));

    QStringList calls;
    for (const MethodCall &call : app.received)
        calls << call.method + u' '
                     + (call.arguments.metaType().id() == QMetaType::QString ? call.arguments.toString()
                                                                             : call.arguments.toStringList().join(u'|'));
    EXPECT_EQ(calls, (QStringList{
                         QStringLiteral("filesNotOpened /x/A.ZEMBRA|/x/b.txt"),
                         QStringLiteral("openFile /x/C.zembra"),
                         QStringLiteral("filesNotOpened /x/b.txt"),
                         QStringLiteral("openFile /x/zembra"),
                         QStringLiteral("filesNotOpened /x/F.pdf"),
                         QStringLiteral("openFile /x/D.Zembra"),
                         QStringLiteral("openFile /x/Last.zembra"),
                     }));
}

// The last file of a hand-over that can be a book opens, whatever follows
// it: a missing book, a file of another kind or another program's database
// after it is named as not opened. The same book named twice (again, or by
// another name of its file) is one book, never named as not opened.
TEST_F(HostTest, TheLastFileThatCanBeABookOpensAndTheSameBookTwiceIsOne)
{
    ProjectFiles files;
    const QString a = files.make(QStringLiteral("a.zembra"));
    const QString b = files.make(QStringLiteral("b.zembra"));
    const QString missing = files.folder + QStringLiteral("/missing.zembra");
    const QString notes = files.make(QStringLiteral("notes.txt"));
    const QString words = files.make(QStringLiteral("words.zembra"));
    {
        QFile file(words);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Only words, no database.");
    }
    const QString link = files.folder + QStringLiteral("/link.zembra");
    ASSERT_TRUE(QFile::link(a, link));
    const QString device = files.folder + QStringLiteral("/zero.zembra");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
    const QString hardLink = files.folder + QStringLiteral("/hard.zembra");
    ASSERT_EQ(::link(QFile::encodeName(a).constData(), QFile::encodeName(hardLink).constData()), 0);
    delegate->launch({});
    AppEnd app(documents(), appMessenger);

    const struct {
        const char *name;
        QStringList handedOver;
        QString opened;
        QStringList notOpened;
    } cases[] = {
        {"a book, then a missing one", {a, missing}, a, {missing}},
        {"a book, then words", {a, notes, words}, a, {notes, words}},
        {"two books", {a, b}, b, {a}},
        {"the same book twice", {a, a}, a, {}},
        {"the same book by another path", {a, files.folder + QStringLiteral("/./a.zembra")}, a, {}},
        // By the name the user gave, the last one.
        {"the same book through a link", {a, link}, link, {}},
        {"a link to a device after a book", {a, device}, a, {device}},
        {"a book by a link after words", {notes, link}, link, {notes}},
        {"the same book by another name of its file", {b, a, hardLink}, hardLink, {b}},
        {"nothing that can be a book", {notes, missing}, missing, {notes}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        app.received.clear();
        delegate->openFiles(c.handedOver);
        ASSERT_TRUE(test::waitUntil([&] { return !app.receivedArguments(QStringLiteral("openFile")).isEmpty(); }));
        EXPECT_EQ(app.receivedArguments(QStringLiteral("openFile")).join(u'|').toStdString(), c.opened.toStdString());
        QStringList notOpened;
        for (const MethodCall &call : app.received) {
            if (call.method == QStringLiteral("filesNotOpened"))
                notOpened += call.arguments.toStringList();
        }
        EXPECT_EQ(notOpened.join(u'|').toStdString(), c.notOpened.join(u'|').toStdString());
    }
}

// A start that began before this program but handed over after it started
// (the two raced to run): its book is older than the one this program was
// started with, which stays; the App names it as not opened, at once. A
// start that began later opens its book as usual.
TEST_F(HostTest, AHandOverOfAStartThatBeganEarlierNamesItsBooksAndKeepsTheLaunchBook)
{
    ProjectFiles files;
    const QString late = files.make(QStringLiteral("Late.zembra"));
    const QString early = files.make(QStringLiteral("Early.zembra"));
    const QString notes = files.make(QStringLiteral("notes.txt"));
    delegate->launch({late});
    DocumentChannelClient client(appMessenger);
    test::awaitTask(client.initialize());
    ASSERT_EQ(client.projectPath(), late);

    delegate->takeHandedOverFiles({early, late, notes}, true);
    ASSERT_TRUE(test::waitUntil([&] { return client.notOpenedNoticeSerial() == 1; }));
    EXPECT_EQ(client.notOpenedNotice(), (QStringList{early, notes}));
    EXPECT_EQ(client.projectPath(), late);
    EXPECT_EQ(client.projectPathSerial(), 1);

    delegate->takeHandedOverFiles({early}, false);
    ASSERT_TRUE(test::waitUntil([&] { return client.projectPathSerial() == 2; }));
    EXPECT_EQ(client.projectPath(), early);
    EXPECT_EQ(client.notOpenedNoticeSerial(), 1);
}

// A window brought forward by a hand-over leaves the taskbar as it went
// there: a maximized one comes back maximized, a normal one at its size.
TEST_F(HostTest, AHandOverBringsAMinimizedWindowBackAsItWas)
{
    delegate->launch({});
    AppEnd app(documents(), appMessenger);
    MainWindow *window = delegate->mainWindow();
    for (const Qt::WindowStates before : {Qt::WindowStates(Qt::WindowMaximized), Qt::WindowStates(Qt::WindowNoState),
                                          Qt::WindowStates(Qt::WindowFullScreen)}) {
        SCOPED_TRACE(int(before));
        window->setWindowState(before);
        test::settle();
        window->showMinimized();
        ASSERT_TRUE(test::waitUntil([&] { return window->isMinimized(); }));
        app.received.clear();
        delegate->openFiles({QStringLiteral("/x/Book.zembra")});
        ASSERT_TRUE(test::waitUntil([&] { return !app.receivedArguments(QStringLiteral("openFile")).isEmpty(); }));
        EXPECT_FALSE(window->isMinimized());
        EXPECT_EQ(window->windowState() & ~Qt::WindowActive, before);
    }
}

TEST_F(HostTest, TheCommandLineGivesPathsAndFileAddresses)
{
    EXPECT_EQ(AppDelegate::filesFromArguments({QStringLiteral("a.zembra"), QStringLiteral("-style"),
                                               QStringLiteral("file:///b%20c.zembra"),
                                               QStringLiteral("sftp://host/d.zembra"), QStringLiteral("--"),
                                               QStringLiteral("-e.zembra")}),
              (QStringList{QStringLiteral("a.zembra"), QStringLiteral("/b c.zembra"), QStringLiteral("-e.zembra")}));
}

TEST_F(HostTest, MenuStateEnablesSaveAndTheExportItems)
{
    delegate->launch({});
    AppEnd app(documents(), appMessenger);
    const QStringList exports{QStringLiteral("exportMarkdown"), QStringLiteral("exportText"),
                              QStringLiteral("exportDocx"), QStringLiteral("exportEpub"), QStringLiteral("exportPdf")};

    const struct {
        const char *name;
        QVariantMap state;
        bool exportsEnabled;
        bool saveEnabled;
    } cases[] = {
        {"open, cannot save", {{QStringLiteral("projectOpen"), true}, {QStringLiteral("canSave"), false}}, true, false},
        {"both", {{QStringLiteral("projectOpen"), true}, {QStringLiteral("canSave"), true}}, true, true},
        {"canSave missing", {{QStringLiteral("projectOpen"), true}}, true, false},
        {"values not booleans", {{QStringLiteral("projectOpen"), 1}, {QStringLiteral("canSave"), QStringLiteral("yes")}},
         false, false},
        {"save without project", {{QStringLiteral("canSave"), true}}, false, true},
        {"empty", {}, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const MethodResponse answer = app.call(QStringLiteral("setMenuState"), c.state);
        EXPECT_EQ(answer.status, Status::success);
        EXPECT_FALSE(answer.value.isValid());
        EXPECT_EQ(delegate->menuItem(QStringLiteral("save"))->isEnabled(), c.saveEnabled);
        for (const QString &command : exports)
            EXPECT_EQ(delegate->menuItem(command)->isEnabled(), c.exportsEnabled) << command.toStdString();
    }
}

TEST_F(HostTest, WrongArgumentsGiveTheirErrorCodesAndChangeNothing)
{
    delegate->launch({});
    AppEnd app(documents(), appMessenger);
    app.call(QStringLiteral("setMenuState"), QVariantMap{{QStringLiteral("canSave"), true}});

    const struct {
        const char *method;
        QVariant argument;
        const char *code;
    } cases[] = {
        {"setMenuLanguage", 42, "invalid-language"},
        {"setMenuLanguage", QVariant(), "invalid-language"},
        {"setMenuState", QVariantList{true, true}, "invalid-menu-state"},
        {"setMenuState", QStringLiteral("projectOpen"), "invalid-menu-state"},
        {"performEditAction", QStringLiteral("delete"), "invalid-edit-action"},
        {"performEditAction", QStringLiteral("Paste"), "invalid-edit-action"},
        {"performEditAction", 3, "invalid-edit-action"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.code);
        const MethodResponse answer = app.call(QString::fromLatin1(c.method), c.argument);
        EXPECT_EQ(answer.status, Status::error);
        EXPECT_EQ(answer.errorCode, QString::fromLatin1(c.code));
        EXPECT_TRUE(answer.errorMessage.isEmpty());
        EXPECT_FALSE(answer.errorDetails.isValid());
    }
    EXPECT_TRUE(delegate->menuItem(QStringLiteral("save"))->isEnabled());
    EXPECT_EQ(menuBar()->actions().at(1)->text(), QStringLiteral("File"));

    for (const char *unknown : {"openFiles", "takeinitialfile", ""})
        EXPECT_EQ(app.call(QString::fromLatin1(unknown), QStringLiteral("x")).status, Status::notImplemented);
}

TEST_F(HostTest, MenuLanguageFollowsTheCode)
{
    delegate->launch({});
    AppEnd app(documents(), appMessenger);
    const struct {
        const char *code;
        const char *fileTitle;
    } cases[] = {
        {"ru-RU", "Файл"}, {"en", "File"}, {"RU", "Файл"}, {"de", "File"},
        {"ru", "Файл"},    {"", "File"},   {"rus", "Файл"}, {"en-RU", "File"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(app.call(QStringLiteral("setMenuLanguage"), QString::fromLatin1(c.code)).status, Status::success);
        EXPECT_EQ(menuBar()->actions().at(1)->text(), QString::fromUtf8(c.fileTitle));
    }
}

TEST_F(HostTest, EachEditActionReachesTheFocusedTextField)
{
    delegate->launch({});
    AppEnd app(documents(), appMessenger);
    lineEdit->setText(QStringLiteral("hello world"));
    focus(lineEdit);

    auto perform = [&](const char *action) {
        const MethodResponse answer = app.call(QStringLiteral("performEditAction"), QString::fromLatin1(action));
        EXPECT_EQ(answer.status, Status::success) << action;
        EXPECT_EQ(answer.value, QVariant(true)) << action;
    };
    perform("selectAll");
    EXPECT_EQ(lineEdit->selectedText(), QStringLiteral("hello world"));
    perform("copy");
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("hello world"));
    perform("cut");
    EXPECT_EQ(lineEdit->text(), QString());
    perform("undo");
    EXPECT_EQ(lineEdit->text(), QStringLiteral("hello world"));
    perform("redo");
    EXPECT_EQ(lineEdit->text(), QString());
    perform("paste");
    EXPECT_EQ(lineEdit->text(), QStringLiteral("hello world"));

    // A focused widget without text editing handles nothing: false, not an error.
    focus(button);
    const MethodResponse unhandled = app.call(QStringLiteral("performEditAction"), QStringLiteral("paste"));
    EXPECT_EQ(unhandled.status, Status::success);
    EXPECT_EQ(unhandled.value, QVariant(false));
}

TEST_F(HostTest, PasteWithNothingOnTheClipboardLeavesAMultiLineFieldAsItWas)
{
    delegate->launch({});
    AppEnd app(documents(), appMessenger);
    // No clipboard owner on the display: data of no format, which Qt's
    // multi-line fields would read the first format of.
    auto *plain = new QPlainTextEdit(QStringLiteral("kept"), lineEdit->parentWidget());
    auto *rich = new QTextEdit(QStringLiteral("kept"), lineEdit->parentWidget());
    for (QWidget *field : {static_cast<QWidget *>(plain), static_cast<QWidget *>(rich)}) {
        SCOPED_TRACE(field->metaObject()->className());
        field->show();
        focus(field);
        QApplication::clipboard()->setMimeData(new QMimeData);
        const MethodResponse answer = app.call(QStringLiteral("performEditAction"), QStringLiteral("paste"));
        EXPECT_EQ(answer.status, Status::success);
        EXPECT_EQ(answer.value, QVariant(true));
        EXPECT_TRUE(edit_responder::perform(QStringLiteral("pasteAndMatchStyle"), field));
    }
    EXPECT_EQ(plain->toPlainText(), QStringLiteral("kept"));
    EXPECT_EQ(rich->toPlainText(), QStringLiteral("kept"));
}

TEST_F(HostTest, TheRealClientDrivesTheHostsMenus)
{
    delegate->launch({});
    DocumentChannelClient client(appMessenger);
    test::awaitTask(client.initialize());

    client.setMenuState({.projectOpen = true, .canSave = false});
    test::roundTrip(appMessenger);
    EXPECT_TRUE(delegate->menuItem(QStringLiteral("exportPdf"))->isEnabled());
    EXPECT_FALSE(delegate->menuItem(QStringLiteral("save"))->isEnabled());

    client.setMenuLanguage(QStringLiteral("ru"));
    test::roundTrip(appMessenger);
    EXPECT_EQ(delegate->menuItem(QStringLiteral("save"))->text(), QStringLiteral("Сохранить"));

    // Menu choices arrive as commands, the same one twice counted twice.
    delegate->menuItem(QStringLiteral("openDemoBooks"))->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return client.menuCommandSerial() == 1; }));
    EXPECT_EQ(client.menuCommand(), MenuCommand::openDemoBooks);
    delegate->menuItem(QStringLiteral("preferences"))->trigger();
    delegate->menuItem(QStringLiteral("preferences"))->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return client.menuCommandSerial() == 3; }));
    EXPECT_EQ(client.menuCommand(), MenuCommand::preferences);
}

// Without an App in the window there is no channel: a handed-over file
// waits, and menu choices are dropped rather than kept.
TEST(HostWithoutChannel, KeepsThePathPendingAndDropsCommands)
{
    auto settings = test::useTemporarySettings();
    ChannelMessenger *appMessenger = nullptr;
    AppDelegate delegate([&](QWidget *, ChannelMessenger *messenger, PlatformPlugins *) -> QWidget * {
        appMessenger = messenger;
        return nullptr;
    });
    delegate.launch({});
    ASSERT_EQ(delegate.documentChannel(), nullptr);

    AppEnd app(documents(), appMessenger);
    delegate.menuItem(QStringLiteral("newProject"))->trigger();
    delegate.openFiles({QStringLiteral("/x/One.zembra")});
    delegate.openFiles({QStringLiteral("/x/Two.zembra")});
    // The host answers on its other channel, after anything it sent before.
    PlatformMenuClient menus(appMessenger);
    ASSERT_TRUE(test::publishMenus(menus, {}));
    EXPECT_TRUE(app.received.isEmpty());
    EXPECT_EQ(delegate.pendingProjectPath(), QStringLiteral("/x/Two.zembra"));
}

// Before the App asks for its launch file, the book kept for it is the last
// one handed over, whenever it came: a later hand-over without a book keeps
// it, and a later book replaces it. What was not opened is named, the book
// that opens never among them.
TEST(HostWithoutChannel, AHandOverWithoutABookKeepsTheBookThatWaits)
{
    auto settings = test::useTemporarySettings();
    ProjectFiles files;
    const QString early = files.make(QStringLiteral("Early.zembra"));
    const QString later = files.make(QStringLiteral("Later.zembra"));
    const QString notes = files.make(QStringLiteral("notes.txt"));
    const QString missing = files.folder + QStringLiteral("/missing.zembra");
    AppDelegate delegate([](QWidget *, ChannelMessenger *, PlatformPlugins *) -> QWidget * { return nullptr; });
    delegate.launch({});
    ASSERT_EQ(delegate.documentChannel(), nullptr);

    const auto waiting = [&delegate] {
        return (delegate.pendingProjectPath().value_or(QString()) + u" | not opened: "_s
                + delegate.pendingNotOpened().join(u", "_s))
            .toStdString();
    };
    delegate.openFiles({early});
    delegate.openFiles({notes});
    EXPECT_EQ(waiting(), (early + u" | not opened: "_s + notes).toStdString());
    delegate.openFiles({missing, early});
    EXPECT_EQ(waiting(), (early + u" | not opened: "_s + notes + u", "_s + missing).toStdString());
    delegate.openFiles({later});
    EXPECT_EQ(waiting(),
              (later + u" | not opened: "_s + notes + u", "_s + missing + u", "_s + early).toStdString());
}

} // namespace
} // namespace zembra
