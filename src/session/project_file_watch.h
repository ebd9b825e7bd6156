#pragma once

#include "data/store/project_context.h"

#include <QFileSystemWatcher>
#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <exception>

namespace zembra {

class ProjectSessionController;

// Looks after the open book's file while nothing uses the book: a file
// deleted or sent to the Trash is otherwise only written back at the next
// save, and a program killed before then (or a crash) leaves the book in no
// file. The book's folder is watched, and looked at every few seconds as
// well (a network disk tells no changes); whether the path still names the
// opened file is asked off the interface thread, and only when it does not
// does the session look at the file as a save does, on the interface
// thread, which follows a renamed or moved file and writes back one deleted
// or sent to the Trash (ProjectSessionController::checkProjectFile).
//
// The program's own writes beside the book (its journal, the temporary
// file of a write-back) leave the book's file where it is, so they only
// cost a look. A write-back that failed (a full disk, a quota) is tried
// again only on the round, never at the folder's notices: its own temporary
// file coming and going would start the next one at once, and the window
// would do nothing else. The session's look waits while a modal dialog or a
// popup menu runs, whose screens must stay as they are under them.
class ProjectFileWatch : public QObject
{
    Q_OBJECT

public:
    // How often the file is looked at when the folder tells nothing.
    static constexpr std::chrono::milliseconds kLookInterval{2000};

    // lookInterval: how often the file is looked at besides the folder's
    // notices.
    explicit ProjectFileWatch(ProjectSessionController &session, QObject *parent = nullptr,
                              std::chrono::milliseconds lookInterval = kLookInterval);
    ~ProjectFileWatch() override;

    // Whether the watch looks (by default it does). A window that goes stops
    // it before its last saves, which look at the file themselves.
    void setActive(bool active);
    bool isActive() const { return _active; }

signals:
    // The book's file is gone and could not be written back; the error is a
    // ProjectFileLostException. Told once until the book is back or its
    // reason changes; the watch tries again at each look.
    void fileLost(std::exception_ptr error);
    // After each look at whether the path still names the book's file.
    void looked(bool stillThere);

private:
    // Watches the folder of the book's file as it is now.
    void aim();
    void lookSoon();
    void lookOnRound();
    void look();
    void probed(bool stillThere);
    void lookAtFile();

    ProjectSessionController &_session;
    QFileSystemWatcher _folder;
    QString _watchedFolder;
    QTimer _interval;
    QTimer _soon;
    QThreadPool _lookers;
    QFutureWatcher<bool> _probe;
    bool _active = true;
    bool _probing = false;
    bool _lookAgain = false;
    bool _waitingForDialog = false;
    // The last look at the file failed to write the book back or follow it;
    // until the file is back, the session tells of a change or another book
    // opens, the file is looked at again only once a round has come since.
    bool _lookFailed = false;
    bool _roundCame = false;
    QString _reportedLoss;
};

} // namespace zembra
