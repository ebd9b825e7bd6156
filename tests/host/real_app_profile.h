// What the tests that start the real App share: a child process of the test
// program kept to a folder of its own, a library whose welcome slides are all
// seen, so that the App opens on the workspace, and the host menu bar's
// entries found by their text.
#pragma once

#include "app_delegate.h"
#include "main_window.h"
#include "termination_signals.h"

#include "app/app_entry.h"
#include "data/library/database_location.h"
#include "data/library/library_database.h"
#include "data/store/project_database.h"
#include "features/onboarding/welcome_onboarding_service.h"
#include "support/child_role.h"
#include "support/event_wait.h"
#include "support/recovered_books.h"

#include <QAction>
#include <QWidget>
#include <QTimer>
#include <QTest>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstdio>
#include <memory>

namespace zembra::test {

// Starts this test program as the child role, offscreen, with its home and
// its data and configuration folders inside the given folder; its standard
// error joins the test's unless the channels say otherwise.
inline void startChildInFolder(QProcess &child, const QString &folder, const QString &role, const QStringList &arguments,
                               QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel)
{
    const QDir dir(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), folder);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(channels);
    child.start(QCoreApplication::applicationFilePath(), childRoleArguments(role, arguments));
}

// Makes the folder a home of its own for a real program: data,
// configuration and runtime folders (the runtime one private, as the system
// makes it), and the program's library and settings.
inline void makeProgramHome(const QString &folder)
{
    const QDir dir(folder);
    for (const char *sub : {"data", "config", "runtime", "library", "settings"})
        dir.mkpath(QString::fromLatin1(sub));
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Starts this test program as the child role in a home made by
// makeProgramHome, on the display the test runs on, with the book, the
// home's library and settings, and any more arguments after them.
inline void startProgramInHome(QProcess &child, const QString &home, const QString &role, const QString &book,
                               const QStringList &more = {})
{
    const QDir dir(home);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                childRoleArguments(role, QStringList{book, dir.filePath(QStringLiteral("library")),
                                                     dir.filePath(QStringLiteral("settings"))}
                                             + more));
}

// Makes the opened project a book of one chapter whose first version holds
// `text`.
inline void writeOneChapterBook(ProjectDatabase &db, const QString &language, const QString &text)
{
    db.initializeProject(QStringLiteral("Book"), language);
    const qint64 chapter = db.createNode(QStringLiteral("Chapter"), BookNodeType::chapter);
    db.createVersion(text, QStringLiteral("Draft 1"), chapter);
}

// Writes a new English book of one chapter at the path (see
// writeOneChapterBook).
inline void makeOneChapterBook(const QString &path, const QString &text)
{
    ProjectDatabase db(path);
    writeOneChapterBook(db, QStringLiteral("en"), text);
    db.close();
}

// Points the library database at the folder and marks every welcome slide
// seen there.
inline void useLibraryWithSlidesSeen(const QString &folder)
{
    setDatabaseFolderOverride(folder);
    LibraryDatabase library;
    QStringList seen;
    for (const WelcomeOnboardingSlide &slide : welcomeOnboardingSlides())
        seen << slide.id;
    WelcomeOnboardingService(library).markSeen(seen);
    library.close();
}

// The host window with the real App (no platform services, so no update
// check goes out), launched on the arguments as main launches it, at the size
// the window tests use and asked to become the active window.
inline std::unique_ptr<AppDelegate> launchRealWindow(const QStringList &arguments)
{
    auto delegate = std::make_unique<AppDelegate>([](QWidget *hostView, ChannelMessenger *messenger, PlatformPlugins *) {
        return startZembraApp(hostView, messenger, nullptr);
    });
    delegate->launch(arguments);
    MainWindow *window = delegate->mainWindow();
    window->resize(1400, 900);
    window->activateWindow();
    return delegate;
}

// The real program in a child role, started as main starts it: the library in
// the folder arguments[1], the settings in arguments[2], the termination
// signals, and the host window with the App (no platform services, so no
// update check goes out), launched on arguments[0]. The window and the
// signals go when it does, before the role returns, as in main.
class ChildProgram
{
public:
    explicit ChildProgram(const QStringList &arguments)
        : _profile(arguments), _delegate([](QWidget *hostView, ChannelMessenger *messenger, PlatformPlugins *) {
              return startZembraApp(hostView, messenger, nullptr);
          })
    {
    }

    // Launches the program; false, and nothing launched, when the
    // termination signals could not be installed.
    bool launch()
    {
        if (!_signals.isInstalled())
            return false;
        _delegate.launch({_profile.project});
        return true;
    }

    MainWindow *window() { return _delegate.mainWindow(); }
    TerminationSignals &terminationSignals() { return _signals; }

private:
    struct Profile
    {
        explicit Profile(const QStringList &arguments) : project(arguments.value(0))
        {
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, arguments.value(2));
            QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, arguments.value(2));
            useLibraryWithSlidesSeen(arguments.value(1));
        }
        QString project;
    };

    Profile _profile;
    TerminationSignals _signals;
    AppDelegate _delegate;
};

// The current text of the book's one chapter (titled "Chapter"), read through
// a read-only connection of the test's own.
inline QString storedChapterText(const QString &path)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    db.setBusyTimeout(5000);
    SQLite::Statement query(db, "SELECT v.content FROM node_versions v JOIN book_nodes n ON n.id = v.node_id "
                                "WHERE v.is_current = 1 AND n.title = 'Chapter'");
    return query.executeStep() ? QString::fromStdString(query.getColumn(0).getString()) : QString();
}

// Types a numbered word (prefix0001, prefix0002, ...) and a space into the
// field every interval while the event loop runs, reporting each word on
// standard output once typed; answers the loop's status when the program ends.
inline int typeNumberedWordsUntilQuit(QWidget *field, const QString &prefix, int intervalMs)
{
    int count = 0;
    QTimer typing;
    typing.setInterval(intervalMs);
    QObject::connect(&typing, &QTimer::timeout, field, [&] {
        const QString word = prefix + QStringLiteral("%1").arg(++count, 4, 10, QLatin1Char('0'));
        QTest::keyClicks(field, word + QLatin1Char(' '));
        std::printf("typed %s\n", qPrintable(word));
        std::fflush(stdout);
    });
    typing.start();
    const int code = QApplication::exec();
    typing.stop();
    return code;
}

// The words a child typing with typeNumberedWordsUntilQuit reports, as the
// test hears of them: at or after their typing.
class TypedWords
{
public:
    explicit TypedWords(QProcess &child) : _child(child)
    {
        // Through a context of its own: no report reaches a list that is gone.
        QObject::connect(&child, &QProcess::readyReadStandardOutput, &_context, [this] { read(); });
    }

    // Takes what the child has written so far.
    void read()
    {
        _pending += QString::fromUtf8(_child.readAllStandardOutput());
        qsizetype end = 0;
        while ((end = _pending.indexOf(u'\n')) >= 0) {
            const QString line = _pending.left(end);
            _pending.remove(0, end + 1);
            if (line.startsWith(QStringLiteral("typed ")))
                _words << line.mid(6);
            else
                _lines << line;
        }
    }

    const QStringList &words() const { return _words; }

    // The first of the child's other reports that starts so, or nothing.
    QString lineStartingWith(const QString &start) const
    {
        for (const QString &line : _lines) {
            if (line.startsWith(start))
                return line;
        }
        return QString();
    }

    // The words heard of that the stored text lacks.
    QStringList missingFrom(const QString &stored) const
    {
        QStringList missing;
        for (const QString &word : _words) {
            if (!stored.contains(word))
                missing << word;
        }
        return missing;
    }

private:
    QProcess &_child;
    QObject _context;
    QString _pending;
    QStringList _words;
    QStringList _lines;
};

// Waits (bounded against a hang only) for the child to report a line that
// starts so.
inline bool waitForLine(const TypedWords &reports, const QString &start, int boundMs = 120000)
{
    return waitUntil([&] { return !reports.lineStartingWith(start).isEmpty(); }, boundMs);
}

// Waits (bounded against a hang only) for the first word typed to reach the
// book at the path: it is open and saving.
inline bool waitUntilSaving(const TypedWords &reports, const QString &path, int boundMs = 120000)
{
    return waitUntil(
        [&] { return !reports.words().isEmpty() && storedChapterText(path).contains(reports.words().front()); },
        boundMs);
}

// The menu bar's entry with that text, in any menu.
inline QAction *menuEntry(QMenuBar *bar, const QString &text)
{
    for (QAction *top : bar->actions()) {
        if (QMenu *menu = top->menu()) {
            for (QAction *item : menu->actions()) {
                if (item->text() == text)
                    return item;
            }
        }
    }
    return nullptr;
}

} // namespace zembra::test
