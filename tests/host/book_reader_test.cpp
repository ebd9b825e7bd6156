// The real program while another program reads its book, as a backup tool
// or "sqlite3 .backup" does: a read transaction held for seconds. A child of
// the test program types into the open book all along; the test holds the
// read transaction from outside and reads the stored chapter back
// afterwards. Runs on an X server of its own (see tests/CMakeLists.txt).
#include "book_program_child.h"
#include "program_on_a_book_test.h"
#include "real_app_profile.h"

#include "data/store/project_database.h"
#include "features/editor/visual/manuscript_visual_editor.h"
#include "support/child_role.h"
#include "support/event_wait.h"
#include "ui_kit/message_bar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <optional>
#include <set>
#include <unistd.h>
#include <xcb/xcb.h>

using namespace zembra;

namespace {

using test::report;

const QString typingRole = QStringLiteral("book-reader-typing");
const QString startText = QStringLiteral("Start.");
const QString heldBackMessage =
    QStringLiteral("Another program is reading the book; your latest words will be saved as soon as it lets go");
constexpr int typingIntervalMs = 150;

// The child: the program on the book, typing a numbered word every interval,
// reporting each word, each lasting message its window shows ("lasting ...")
// and takes away again ("gone ..."), and each question it asks. A line
// "quit" on its input chooses the host's Quit.
int typeIntoTheBook(const QStringList &arguments)
{
    if (arguments.size() != 3)
        return 2;
    test::ChildProgram program(arguments);
    ManuscriptVisualEditor *editor = nullptr;
    if (const int failed = test::launchOnWritableChapter(program, startText, editor))
        return failed;
    MainWindow *window = program.window();
    test::beginTypingAtTheEnd(editor);

    test::NumberedTyping typing(editor, typingIntervalMs);
    std::optional<QString> shown;
    QTimer watching;
    watching.setInterval(50);
    QObject::connect(&watching, &QTimer::timeout, [&] {
        std::optional<QString> now;
        for (const MessageBar *bar : window->findChildren<MessageBar *>()) {
            if (bar->showsLastingMessage() && bar->isVisible())
                now = bar->text();
        }
        if (now != shown) {
            if (shown)
                report(QStringLiteral("gone ") + *shown);
            if (now)
                report(QStringLiteral("lasting ") + *now);
            shown = now;
        }
        if (QWidget *question = QApplication::activeModalWidget()) {
            report(QStringLiteral("asked ") + question->objectName());
            question->close();
        }
    });
    test::QuitOnInput input(window);
    // Where the test reaches the window on the X server, and what the
    // program says of its end's wait for a reader.
    report(QStringLiteral("window %1").arg(window->winId()));
    static QtMessageHandler logged = nullptr;
    logged = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &message) {
        if (message.startsWith(QStringLiteral("Another program is reading the book: the end waits")))
            report(QStringLiteral("end waits"));
        if (logged)
            logged(type, context, message);
    });
    typing.start();
    watching.start();
    const int code = QApplication::exec();
    report(QStringLiteral("quit %1").arg(code));
    return code;
}

const bool registered = test::registerChildRole(typingRole, typeIntoTheBook);

// Another program's read transaction on the book, held until commit().
class Reader
{
public:
    explicit Reader(const QString &path) : _db(path.toStdString(), SQLite::OPEN_READONLY)
    {
        _db.exec("BEGIN");
        _db.execAndGet("SELECT count(*) FROM sqlite_master");
    }
    void commit() { _db.exec("COMMIT"); }

private:
    SQLite::Database _db;
};

using Reports = test::TypedWords;

class BookReaderTest : public test::ProgramOnABookTest
{
protected:
    void SetUp() override
    {
        ProgramOnABookTest::SetUp();
        if (!setUpGoesOn())
            return;
        ASSERT_TRUE(registered);
        test::makeOneChapterBook(book, startText);
    }

    void start(QProcess &child) { startOn(child, typingRole, book); }

    // The first word typed has reached the book: it is open and saving.
    bool waitUntilSaving(const Reports &reports) { return test::waitUntilSaving(reports, book); }

    // The window types `more` words after the first `after`: it goes on.
    static bool waitForWordsAfter(const Reports &reports, qsizetype after, qsizetype more)
    {
        return test::waitUntil([&] { return reports.words().size() >= after + more; }, 120000);
    }
};

TEST_F(BookReaderTest, TheWindowGoesOnWhileAnotherProgramReadsTheBookAndTheWordsReachItOnceTheReaderIsDone)
{
    QProcess child;
    start(child);
    Reports reports(child);
    ASSERT_TRUE(waitUntilSaving(reports)) << "the book was never saved";

    auto reader = std::make_unique<Reader>(book);
    const qsizetype typedBefore = reports.words().size();
    // The saves are held back, and once that lasts the window says why; the
    // words typed meanwhile keep coming.
    ASSERT_TRUE(test::waitForLine(reports, QStringLiteral("lasting ")));
    ASSERT_EQ(reports.lineStartingWith(QStringLiteral("lasting ")), QStringLiteral("lasting ") + heldBackMessage);
    ASSERT_TRUE(waitForWordsAfter(reports, typedBefore, 20)) << "the window stopped typing";

    // The reader is done: what was typed meanwhile reaches the book, and the
    // message goes.
    reader->commit();
    reader.reset();
    const qsizetype typedAtRelease = reports.words().size();
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return reports.words().size() > typedAtRelease
                && test::storedChapterText(book).contains(reports.words().at(typedAtRelease - 1));
        },
        120000))
        << "the words typed while the book was read never reached it";
    ASSERT_TRUE(test::waitForLine(reports, QStringLiteral("gone ") + heldBackMessage));

    child.write("quit\n");
    ASSERT_TRUE(child.waitForFinished(60000));
    reports.read();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_TRUE(reports.lineStartingWith(QStringLiteral("asked")).isEmpty()) << "a quit with every word saved asked";
    EXPECT_TRUE(reports.lineStartingWith(QStringLiteral("lasting Save failed")).isEmpty())
        << qPrintable(reports.lineStartingWith(QStringLiteral("lasting Save failed")));
    const QStringList missing = reports.missingFrom(test::storedChapterText(book));
    EXPECT_TRUE(missing.isEmpty()) << "not saved: " << qPrintable(missing.join(u' '));
}

TEST_F(BookReaderTest, AnEndWhileAnotherProgramStillReadsTheBookKeepsTheWordsInARecoveryCopy)
{
    QProcess child;
    start(child);
    Reports reports(child);
    ASSERT_TRUE(waitUntilSaving(reports)) << "the book was never saved";

    Reader reader(book);
    const qsizetype typedBefore = reports.words().size();
    ASSERT_TRUE(waitForWordsAfter(reports, typedBefore, 5)) << "the window stopped typing";

    // The end waits a while for the reader, which keeps reading: the words
    // typed since it began go into a copy the next start names.
    ASSERT_EQ(::kill(pid_t(child.processId()), SIGTERM), 0);
    ASSERT_TRUE(child.waitForFinished(120000));
    reports.read();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    reader.commit();
    const QStringList copies = test::recoveryCopies(library());
    ASSERT_EQ(copies.size(), 1) << qPrintable(copies.join(u' '));
    const QStringList missing = reports.missingFrom(test::storedChapterText(copies.front()));
    EXPECT_TRUE(missing.isEmpty()) << "not in the copy: " << qPrintable(missing.join(u' '));
}

// The desktop's ping of a window and the window's answer, as a window
// manager sends and hears them (EWMH _NET_WM_PING), through a connection to
// the X server of the test's own.
class DesktopPing
{
public:
    DesktopPing() : _connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(_connection))
            return;
        _root = xcb_setup_roots_iterator(xcb_get_setup(_connection)).data->root;
        // The answer goes to the root window, to whoever listens there for
        // the changes of its structure (the window manager, or this).
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(_connection, _root, XCB_CW_EVENT_MASK, &mask);
        _protocols = atom("WM_PROTOCOLS");
        _ping = atom("_NET_WM_PING");
        xcb_flush(_connection);
    }
    ~DesktopPing() { xcb_disconnect(_connection); }
    DesktopPing(const DesktopPing &) = delete;
    DesktopPing &operator=(const DesktopPing &) = delete;

    bool usable() const { return !xcb_connection_has_error(_connection) && _protocols && _ping; }

    // Pings the window; answers the ping's number.
    uint32_t send(xcb_window_t window)
    {
        xcb_client_message_event_t ping = {};
        ping.response_type = XCB_CLIENT_MESSAGE;
        ping.format = 32;
        ping.window = window;
        ping.type = _protocols;
        ping.data.data32[0] = _ping;
        ping.data.data32[1] = ++_sent;
        ping.data.data32[2] = window;
        xcb_send_event(_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&ping));
        xcb_flush(_connection);
        return _sent;
    }

    // Whether the answer to the ping has come, reading what came meanwhile.
    bool answered(uint32_t number)
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(_connection)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event);
                if (message->type == _protocols && message->data.data32[0] == _ping)
                    _answered.insert(message->data.data32[1]);
            }
            std::free(event);
        }
        return _answered.count(number) > 0;
    }

private:
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            _connection, xcb_intern_atom(_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(0);
        std::free(reply);
        return found;
    }

    xcb_connection_t *_connection;
    xcb_window_t _root = 0;
    xcb_atom_t _protocols = 0;
    xcb_atom_t _ping = 0;
    uint32_t _sent = 0;
    std::set<uint32_t> _answered;
};

// An end (SIGTERM) while another program reads the book waits for the
// reader, and the window answers the desktop's ping meanwhile; once the
// reader is done, the words reach the book itself, not a recovery copy.
TEST_F(BookReaderTest, TheWindowAnswersTheDesktopWhileTheEndWaitsForAReader)
{
    DesktopPing desktop;
    ASSERT_TRUE(desktop.usable()) << "no X server to ping on";
    QProcess child;
    start(child);
    Reports reports(child);
    ASSERT_TRUE(waitUntilSaving(reports)) << "the book was never saved";
    ASSERT_TRUE(test::waitForLine(reports, QStringLiteral("window ")));
    const xcb_window_t window = reports.lineStartingWith(QStringLiteral("window ")).mid(7).toUInt();
    ASSERT_NE(window, 0u);

    // The window answers while it types.
    const uint32_t first = desktop.send(window);
    ASSERT_TRUE(test::waitUntil([&] { return desktop.answered(first); }, 120000)) << "no answer at all";

    auto reader = std::make_unique<Reader>(book);
    const qsizetype typedBefore = reports.words().size();
    ASSERT_TRUE(waitForWordsAfter(reports, typedBefore, 3)) << "the window stopped typing";
    ASSERT_EQ(::kill(pid_t(child.processId()), SIGTERM), 0);
    ASSERT_TRUE(test::waitForLine(reports, QStringLiteral("end waits"))) << "the end did not wait for the reader";

    // Pinged while the end waits: answered before the reader is done.
    const uint32_t ping = desktop.send(window);
    EXPECT_TRUE(test::waitUntil([&] { return desktop.answered(ping) || child.state() == QProcess::NotRunning; },
                                120000));
    EXPECT_TRUE(desktop.answered(ping)) << "the window did not answer while the end waited";
    EXPECT_TRUE(test::recoveryCopies(library()).isEmpty()) << "the end gave up before the answer";

    reader->commit();
    reader.reset();
    ASSERT_TRUE(child.waitForFinished(120000));
    reports.read();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_TRUE(test::recoveryCopies(library()).isEmpty());
    const QStringList missing = reports.missingFrom(test::storedChapterText(book));
    EXPECT_TRUE(missing.isEmpty()) << "not saved: " << qPrintable(missing.join(u' '));
}

} // namespace
