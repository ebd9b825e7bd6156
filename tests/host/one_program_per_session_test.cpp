// One program per user session, with real processes on an X server: the
// first is a child of this test program that runs the program's own start-up
// (and reports what its App receives and opens, and types when asked); the
// later starts are the real Zembra executable, started as the desktop entry
// starts it. Every process gets its own home, data, configuration and runtime
// folders, so these tests never meet each other or a user's running Zembra.
#include "app_delegate.h"
#include "host_program.h"
#include "main_window.h"
#include "real_app_profile.h"
#include "single_instance.h"

#include "app/app_entry.h"
#include "data/store/project_database.h"
#include "features/editor/visual/manuscript_visual_editor.h"
#include "features/workspace/workspace_services.h"
#include "features/workspace/zembra_home.h"
#include "features/workspace/zembra_home_state.h"
#include "platform/document_channel_client.h"
#include "session/project_session_controller.h"
#include "support/child_role.h"
#include "ui_kit/message_bar.h"
#include "support/event_wait.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace zembra;
using namespace Qt::StringLiterals;

namespace {

const QString firstRole = u"first-program"_s;
const QString startText = u"The tide came in."_s;
// A program start, a hand-over or an end; generous for a busy machine.
constexpr int programBoundMs = 120'000;

void report(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// The first program's eyes and hands: it reports each path the App receives
// ("received"), each book it opens ("opened"), each modal dialog shown
// ("dialog") and once the launch book's section is ready to type ("ready");
// it reads commands from its standard input.
class FirstProgramProbe : public QObject
{
public:
    explicit FirstProgramProbe(AppDelegate &delegate)
        : _delegate(&delegate), _window(delegate.mainWindow()), _input(STDIN_FILENO, QSocketNotifier::Read)
    {
        qApp->installEventFilter(this);
        connect(&_input, &QSocketNotifier::activated, this, &FirstProgramProbe::readCommands);
        _lookup.setInterval(20);
        connect(&_lookup, &QTimer::timeout, this, &FirstProgramProbe::lookUp);
        _lookup.start();
    }
    ~FirstProgramProbe() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            auto *dialog = qobject_cast<QDialog *>(watched);
            if (dialog && dialog->isWindow() && dialog->isModal())
                report(u"dialog "_s + QString::fromLatin1(dialog->metaObject()->className()));
        }
        return false;
    }

private:
    ProjectSessionController *session() const
    {
        auto *home = _window ? _window->findChild<ZembraHome *>() : nullptr;
        return home ? &home->state().services().projectSession() : nullptr;
    }

    ManuscriptVisualEditor *editor() const
    {
        return _window ? _window->findChild<ManuscriptVisualEditor *>(u"EditorBodyField"_s) : nullptr;
    }

    void lookUp()
    {
        if (!_documents && _window) {
            _documents = _window->findChild<DocumentChannelClient *>(u"ZembraDocumentChannelClient"_s);
            if (_documents) {
                _receivedSerial = _documents->projectPathSerial();
                connect(_documents, &DocumentChannelClient::changed, this, [this] {
                    if (_documents->projectPathSerial() == _receivedSerial)
                        return;
                    _receivedSerial = _documents->projectPathSerial();
                    report(u"received "_s + _documents->projectPath().value_or(QString()));
                });
            }
        }
        if (ProjectSessionController *current = session(); current && current != _observedSession) {
            _observedSession = current;
            connect(current, &ProjectSessionController::changed, this, &FirstProgramProbe::noteBook);
            noteBook();
        }
        ManuscriptVisualEditor *field = editor();
        if (field && field->isVisible() && !field->isReadOnly() && field->toPlainText().contains(startText)) {
            _lookup.stop();
            report(u"ready"_s);
        }
    }

    void noteBook()
    {
        ProjectSessionController *current = session();
        if (!current || current->database().get() == _openDatabase)
            return;
        _openDatabase = current->database().get();
        if (_openDatabase)
            report(u"opened "_s + current->projectPath().value_or(QString()));
    }

    void readCommands()
    {
        char buffer[512];
        const ssize_t size = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (size <= 0) {
            _input.setEnabled(false);
            return;
        }
        _pending += QByteArray(buffer, size);
        qsizetype end = 0;
        while ((end = _pending.indexOf('\n')) >= 0) {
            const QString command = QString::fromUtf8(_pending.left(end));
            _pending.remove(0, end + 1);
            // Commands that run a dialog's loop come back here only once it
            // has closed: each runs on its own turn.
            QTimer::singleShot(0, this, [this, command] { run(command); });
        }
    }

    void run(const QString &command)
    {
        if (command.startsWith(u"type "_s)) {
            ManuscriptVisualEditor *field = editor();
            if (!field)
                return report(u"no editor"_s);
            _window->activateWindow();
            field->setFocus();
            field->moveCursor(QTextCursor::End);
            QTest::keyClicks(field, command.mid(5));
            report(u"typed"_s);
        } else if (command == u"settings"_s) {
            if (QAction *item = _delegate->menuItem(u"preferences"_s))
                item->trigger();
        } else if (command == u"state"_s) {
            // What was posted before this command has been taken by now.
            test::settle();
            const ProjectSessionController *current = session();
            report(u"state open=%1 dialog=%2"_s.arg(current ? current->projectPath().value_or(QString()) : QString())
                       .arg(QApplication::activeModalWidget() ? 1 : 0));
        } else if (command == u"message"_s) {
            test::settle();
            auto *home = _window ? _window->findChild<ZembraHome *>() : nullptr;
            report(u"message "_s + (home ? home->messageBar()->text() : QString()));
        } else if (command == u"accept"_s || command == u"reject"_s) {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return report(u"no dialog"_s);
            QPushButton *main = nullptr;
            for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
                if (button->isDefault())
                    main = button;
            }
            report(u"closing dialog"_s);
            if (command == u"accept"_s && main)
                main->click();
            else
                dialog->reject();
        }
    }

    AppDelegate *_delegate;
    QPointer<MainWindow> _window;
    QSocketNotifier _input;
    QByteArray _pending;
    QTimer _lookup;
    QPointer<DocumentChannelClient> _documents;
    qint64 _receivedSerial = 0;
    ProjectSessionController *_observedSession = nullptr;
    const ProjectDatabase *_openDatabase = nullptr;
};

// The child: the program's own start-up on arguments[0] (the launch book),
// with the library in arguments[1] (its welcome slides seen) and the settings
// in arguments[2]; the App without platform services, so no update check
// goes out.
int firstProgram(const QStringList &arguments)
{
    if (arguments.size() != 3)
        return 2;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, arguments[2]);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, arguments[2]);
    test::useLibraryWithSlidesSeen(arguments[1]);
    configureApplication();
    std::unique_ptr<FirstProgramProbe> probe;
    HostProgramHooks hooks;
    hooks.startApp = [](QWidget *hostView, ChannelMessenger *messenger, PlatformPlugins *) {
        return startZembraApp(hostView, messenger, nullptr);
    };
    hooks.launched = [&probe](AppDelegate &delegate) {
        probe = std::make_unique<FirstProgramProbe>(delegate);
        report(u"running"_s);
    };
    const int status = runHostProgram({arguments[0]}, std::move(hooks));
    probe.reset();
    report(u"quit %1"_s.arg(status));
    return status;
}

const bool registered = test::registerChildRole(firstRole, firstProgram);


// A user session of the tests' own: home, data, configuration, cache and a
// private runtime folder, and books in folders of their own.
class OneProgramPerSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(registered);
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(runtime.isValid());
        ASSERT_TRUE(QFileInfo(QString::fromUtf8(ZEMBRA_PROGRAM_PATH)).isExecutable());
        environment = QProcessEnvironment::systemEnvironment();
        const QDir dir(root.path());
        environment.insert(u"HOME"_s, dir.filePath(u"home"_s));
        environment.insert(u"XDG_DATA_HOME"_s, dir.filePath(u"home/data"_s));
        environment.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u"home/config"_s));
        environment.insert(u"XDG_CACHE_HOME"_s, dir.filePath(u"home/cache"_s));
        environment.insert(u"XDG_STATE_HOME"_s, dir.filePath(u"home/state"_s));
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
        // An update check of the real program goes nowhere.
        environment.insert(u"ZEMBRA_UPDATE_SERVER"_s, u"http://127.0.0.1:9"_s);
        // A sanitized program lets pass at its end the system libraries'
        // leaks the test programs let pass.
        if (!environment.contains(u"LSAN_OPTIONS"_s))
            environment.insert(u"LSAN_OPTIONS"_s, u"suppressions=%1:print_suppressions=0"_s.arg(
                                                      QString::fromUtf8(ZEMBRA_PROGRAM_LSAN_SUPPRESSIONS)));
        ASSERT_TRUE(QDir().mkpath(dir.filePath(u"home/data"_s)));
        first = makeBook(u"a/first.zembra"_s);
        second = makeBook(u"b/second.zembra"_s);
    }

    void TearDown() override
    {
        for (QProcess *process : programs) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(30'000);
            }
            delete process;
        }
        if (child && child->state() != QProcess::NotRunning) {
            child->kill();
            child->waitForFinished(30'000);
        }
    }

    QString makeBook(const QString &name)
    {
        const QString path = root.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        ProjectDatabase db(path);
        test::writeOneChapterBook(db, u"en"_s, startText);
        db.close();
        return QFileInfo(path).canonicalFilePath();
    }

    // The real executable, as a desktop starts it, in a working folder.
    QProcess *startZembra(const QStringList &arguments, const QString &workingFolder = {},
                          QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels)
    {
        auto *process = new QProcess;
        programs.append(process);
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(workingFolder.isEmpty() ? root.path() : workingFolder);
        process->setProcessChannelMode(channels);
        process->start(QString::fromUtf8(ZEMBRA_PROGRAM_PATH), arguments);
        return process;
    }

    // Whether the program ended by itself with status 0 within the bound.
    static bool endsWithSuccess(QProcess *process)
    {
        if (!test::waitUntil([&] { return process->state() == QProcess::NotRunning; }, programBoundMs))
            return false;
        return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    }

    // Whether a program listens on the socket (a file left by a killed one
    // refuses the connection).
    static bool listening(const QString &socket)
    {
        QLocalSocket probe;
        probe.connectToServer(socket);
        return probe.waitForConnected(5'000);
    }

    // Ends a program as the session's end does; answers whether it quit cleanly.
    static bool terminate(QProcess *process)
    {
        if (::kill(pid_t(process->processId()), SIGTERM) != 0)
            return false;
        return endsWithSuccess(process);
    }

    void startFirst(const QString &book)
    {
        child = std::make_unique<QProcess>();
        child->setProcessEnvironment(environment);
        child->setWorkingDirectory(root.path());
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(child.get(), &QProcess::readyReadStandardOutput, [this] {
            pendingOutput += QString::fromUtf8(child->readAllStandardOutput());
            qsizetype end = 0;
            while ((end = pendingOutput.indexOf(u'\n')) >= 0) {
                lines << pendingOutput.left(end);
                pendingOutput.remove(0, end + 1);
            }
        });
        child->start(QCoreApplication::applicationFilePath(),
                     test::childRoleArguments(firstRole, {book, root.filePath(u"library"_s),
                                                          root.filePath(u"settings"_s)}));
    }

    // Waits for a line of the first program; answers its index, or -1.
    qsizetype waitForLine(const QString &line, qsizetype from = 0)
    {
        qsizetype found = -1;
        test::waitUntil(
            [&] {
                for (qsizetype i = from; i < lines.size(); ++i) {
                    if (lines[i] == line || (line.endsWith(u' ') && lines[i].startsWith(line))) {
                        found = i;
                        return true;
                    }
                }
                return child->state() == QProcess::NotRunning;
            },
            programBoundMs);
        return found;
    }

    void send(const QString &command) { child->write((command + u'\n').toUtf8()); }

    QStringList linesStartingWith(const QString &prefix) const
    {
        QStringList found;
        for (const QString &line : lines) {
            if (line.startsWith(prefix))
                found << line.mid(prefix.size());
        }
        return found;
    }

    QTemporaryDir root;
    QTemporaryDir runtime;
    QProcessEnvironment environment;
    QString first;
    QString second;
    std::unique_ptr<QProcess> child;
    QStringList lines;
    QString pendingOutput;
    QList<QProcess *> programs;
};

} // namespace

// Zembra started again on the book it has open, as the desktop entry starts
// it: the new process ends at once with status 0 and the first keeps the
// book (the words typed in it stay and reach the file). Started on another
// book, by a path relative to its own working folder, the first opens that
// book after its leave check; started on no file, it only comes forward.
TEST_F(OneProgramPerSessionTest, ASecondStartHandsItsBookToTheFirstAndEnds)
{
    startFirst(first);
    ASSERT_GE(waitForLine(u"ready"_s), 0) << qPrintable(lines.join(u'\n'));
    send(u"type  Waves broke on the rocks."_s);
    ASSERT_GE(waitForLine(u"typed"_s), 0);

    const qsizetype beforeAgain = lines.size();
    QProcess *again = startZembra({first});
    EXPECT_TRUE(endsWithSuccess(again));
    EXPECT_GE(waitForLine(u"received "_s + first, beforeAgain), 0);

    const qsizetype before = lines.size();
    QProcess *other = startZembra({u"second.zembra"_s}, QFileInfo(second).path());
    EXPECT_TRUE(endsWithSuccess(other));
    // The leave check: the typed words, unless an autosave took them first,
    // are asked about, and saved.
    qsizetype answered = before;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            for (; answered < lines.size(); ++answered) {
                if (lines[answered].startsWith(u"dialog "_s))
                    send(u"accept"_s);
            }
            return lines.contains(u"opened "_s + second);
        },
        programBoundMs))
        << qPrintable(lines.join(u'\n'));
    EXPECT_GE(waitForLine(u"received "_s + second, before), 0);

    QProcess *bare = startZembra({});
    EXPECT_TRUE(endsWithSuccess(bare));

    EXPECT_EQ(linesStartingWith(u"opened "_s), (QStringList{first, second}));
    ASSERT_EQ(child->state(), QProcess::Running);
    EXPECT_TRUE(terminate(child.get()));
    EXPECT_TRUE(test::storedChapterText(first).contains(u"Waves broke on the rocks."_s)) << qPrintable(test::storedChapterText(first));
}

// The state letter of a process ('T' while it is stopped).
char processState(qint64 pid)
{
    QFile status(u"/proc/%1/stat"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return '?';
    const QByteArray line = status.readAll();
    const qsizetype nameEnd = line.lastIndexOf(')');
    return nameEnd >= 0 && nameEnd + 2 < line.size() ? line.at(nameEnd + 2) : '?';
}

// Two starts race to be the program that runs, as "Zembra Early & Zembra
// Late" may: here the earlier start stops itself before it runs the program
// and goes on only once the later one runs, so the later one always wins.
// The later start's book stays open (it is the later word) and the earlier
// one's is named as not opened: no book handed over is dropped in silence.
TEST_F(OneProgramPerSessionTest, OfTwoStartsThatRaceTheLaterOnesBookStaysAndTheEarlierIsNamed)
{
    auto *early = new QProcess;
    programs.append(early);
    early->setProcessEnvironment(environment);
    early->setWorkingDirectory(root.path());
    early->setProcessChannelMode(QProcess::ForwardedChannels);
    early->start(u"/bin/sh"_s, {u"-c"_s, u"kill -STOP $$; exec \"$0\" \"$@\""_s,
                               QString::fromUtf8(ZEMBRA_PROGRAM_PATH), first});
    ASSERT_TRUE(early->waitForStarted(programBoundMs));
    ASSERT_TRUE(test::waitUntil([&] { return processState(early->processId()) == 'T'; }, programBoundMs));

    startFirst(second);
    ASSERT_GE(waitForLine(u"ready"_s), 0) << qPrintable(lines.join(u'\n'));
    ASSERT_EQ(::kill(pid_t(early->processId()), SIGCONT), 0);
    EXPECT_TRUE(endsWithSuccess(early));

    const QString notice = u"message Only one book opens at a time; not opened: "_s + first;
    // Asked until the hand-over has reached the window (a bound against a
    // hang only).
    bool named = false;
    const QDeadlineTimer giveUp(programBoundMs);
    while (!named && !giveUp.hasExpired()) {
        const qsizetype from = lines.size();
        send(u"message"_s);
        const qsizetype answer = waitForLine(u"message "_s, from);
        if (answer < 0)
            break;
        named = lines[answer] == notice;
    }
    EXPECT_TRUE(named) << qPrintable(linesStartingWith(u"message "_s).constLast());
    EXPECT_EQ(linesStartingWith(u"opened "_s), QStringList{second});
    EXPECT_TRUE(terminate(child.get()));
}

// A book handed over while a dialog runs in the first program: the hand-over
// is answered at once, and the book opens once the dialog has closed.
TEST_F(OneProgramPerSessionTest, ABookHandedOverWhileADialogRunsOpensOnceItCloses)
{
    startFirst(first);
    ASSERT_GE(waitForLine(u"ready"_s), 0) << qPrintable(lines.join(u'\n'));
    send(u"settings"_s);
    ASSERT_GE(waitForLine(u"dialog "_s), 0) << qPrintable(lines.join(u'\n'));

    QProcess *other = startZembra({second});
    EXPECT_TRUE(endsWithSuccess(other));
    ASSERT_GE(waitForLine(u"received "_s + second), 0);
    send(u"state"_s);
    const qsizetype state = waitForLine(u"state "_s);
    ASSERT_GE(state, 0);
    EXPECT_EQ(lines[state], u"state open=%1 dialog=1"_s.arg(first));

    send(u"reject"_s);
    const qsizetype closing = waitForLine(u"closing dialog"_s);
    ASSERT_GE(closing, 0);
    EXPECT_GT(waitForLine(u"opened "_s + second, closing), closing) << qPrintable(lines.join(u'\n'));
    EXPECT_EQ(linesStartingWith(u"opened "_s), (QStringList{first, second}));
    EXPECT_TRUE(terminate(child.get()));
}

// Three starts at the same moment end as one program: two hand over and end
// with status 0, one runs, and a later start reaches that one.
TEST_F(OneProgramPerSessionTest, ProgramsStartedAtTheSameMomentEndAsOne)
{
    QList<QProcess *> starts;
    for (int i = 0; i < 3; ++i)
        starts << startZembra({first});
    const auto ended = [&] {
        int count = 0;
        for (QProcess *process : starts)
            count += process->state() == QProcess::NotRunning ? 1 : 0;
        return count;
    };
    ASSERT_TRUE(test::waitUntil([&] { return ended() >= 2; }, programBoundMs));
    QProcess *running = nullptr;
    for (QProcess *process : starts) {
        if (process->state() == QProcess::NotRunning) {
            EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(process->exitCode(), 0);
        } else {
            running = process;
        }
    }
    ASSERT_TRUE(running);
    EXPECT_TRUE(endsWithSuccess(startZembra({})));
    EXPECT_EQ(running->state(), QProcess::Running);
    EXPECT_TRUE(terminate(running));
}

// A start hands its book to a program that is stopped (SIGSTOP, as a
// debugger or a frozen desktop leaves it): it gets no answer, gives up and
// runs on its own. When the stopped program continues (that other program
// has ended meanwhile), the hand-over is dropped, never acted on: the program
// stays on its book, and a later start reaches it as usual.
TEST_F(OneProgramPerSessionTest, AHandOverWhoseStartGaveUpIsDroppedWhenTheStoppedProgramContinues)
{
    startFirst(first);
    ASSERT_GE(waitForLine(u"ready"_s), 0) << qPrintable(lines.join(u'\n'));
    const pid_t firstProgram = pid_t(child->processId());
    ASSERT_EQ(::kill(firstProgram, SIGSTOP), 0);

    // Its standard error says when it gives up.
    QProcess *gaveUp = startZembra({second}, {}, QProcess::ForwardedOutputChannel);
    QString gaveUpErrors;
    // Read only while this test runs.
    QObject reading;
    QObject::connect(gaveUp, &QProcess::readyReadStandardError, &reading,
                     [&] { gaveUpErrors += QString::fromUtf8(gaveUp->readAllStandardError()); });
    const bool ranOnItsOwn = test::waitUntil(
        [&] { return gaveUpErrors.contains(u"runs on its own"_s) || gaveUp->state() == QProcess::NotRunning; },
        programBoundMs);
    // Ended outright: it may still be starting, before any handler of a
    // termination signal is in place.
    const bool gaveUpEnded = gaveUp->state() == QProcess::Running && ::kill(pid_t(gaveUp->processId()), SIGKILL) == 0
                             && gaveUp->waitForFinished(programBoundMs);
    ASSERT_EQ(::kill(firstProgram, SIGCONT), 0);
    ASSERT_TRUE(ranOnItsOwn);
    ASSERT_TRUE(gaveUpEnded) << qPrintable(gaveUpErrors);

    // A later start, served after the one that gave up.
    const QString third = makeBook(u"c/third.zembra"_s);
    QProcess *later = startZembra({third});
    EXPECT_TRUE(endsWithSuccess(later));
    ASSERT_GE(waitForLine(u"opened "_s + third), 0) << qPrintable(lines.join(u'\n'));
    send(u"state"_s);
    ASSERT_GE(waitForLine(u"state "_s), 0);
    EXPECT_EQ(linesStartingWith(u"opened "_s).join(u'\n').toStdString(), (first + u'\n' + third).toStdString());
    EXPECT_TRUE(terminate(child.get()));
}

// A program killed outright keeps no lock, but leaves its socket file. The
// next start takes over: it runs, and a later start hands over to it.
TEST_F(OneProgramPerSessionTest, AProgramKilledOutrightLeavesASocketTheNextStartTakesOver)
{
    const QString socket = SingleInstance::socketPathIn(runtime.path());
    QProcess *killed = startZembra({first});
    ASSERT_TRUE(test::waitUntil([&] { return listening(socket); }, programBoundMs));
    EXPECT_TRUE(endsWithSuccess(startZembra({})));
    ASSERT_EQ(killed->state(), QProcess::Running);
    ::kill(pid_t(killed->processId()), SIGKILL);
    ASSERT_TRUE(test::waitUntil([&] { return killed->state() == QProcess::NotRunning; }, programBoundMs));
    ASSERT_TRUE(QFileInfo::exists(socket));
    ASSERT_FALSE(listening(socket));

    QProcess *next = startZembra({second});
    ASSERT_TRUE(test::waitUntil([&] { return listening(socket); }, programBoundMs));
    QProcess *later = startZembra({});
    EXPECT_TRUE(endsWithSuccess(later));
    EXPECT_EQ(next->state(), QProcess::Running);
    EXPECT_TRUE(terminate(next));
}
