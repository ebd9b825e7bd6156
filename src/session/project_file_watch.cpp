#include "session/project_file_watch.h"

#include "jobs/modal_dialogs.h"
#include "session/project_session_controller.h"

#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace zembra {

ProjectFileWatch::ProjectFileWatch(ProjectSessionController &session, QObject *parent,
                                   std::chrono::milliseconds lookInterval)
    : QObject(parent)
    , _session(session)
{
    setObjectName(QStringLiteral("ProjectFileWatch"));
    // A thread of its own: a look is never queued behind a long job, and
    // one that hangs on a disk that went away holds up nothing else.
    _lookers.setMaxThreadCount(1);
    _interval.setInterval(lookInterval);
    connect(&_interval, &QTimer::timeout, this, &ProjectFileWatch::lookOnRound);
    // Several changes in the folder at once (a save's journal coming and
    // going) make one look.
    _soon.setSingleShot(true);
    _soon.setInterval(0);
    connect(&_soon, &QTimer::timeout, this, &ProjectFileWatch::look);
    connect(&_folder, &QFileSystemWatcher::directoryChanged, this, &ProjectFileWatch::lookSoon);
    connect(&_probe, &QFutureWatcher<bool>::finished, this, [this]() { probed(_probe.result()); });
    // Another book, or the same book's file followed elsewhere.
    connect(&_session, &ProjectSessionController::projectReplaced, this, [this]() {
        _lookFailed = false;
        aim();
    });
    connect(&_session, &ProjectSessionController::projectFileChanged, this, [this]() {
        _reportedLoss.clear();
        _lookFailed = false;
        // Heard in the middle of a store operation: aimed on a later turn.
        _soon.start();
    });
    aim();
}

ProjectFileWatch::~ProjectFileWatch() = default;

void ProjectFileWatch::setActive(bool active)
{
    _active = active;
    aim();
}

void ProjectFileWatch::aim()
{
    const std::optional<OpenedFileIdentity> file = _active ? _session.projectFileIdentity() : std::nullopt;
    const QString folder = file ? QFileInfo(file->path).absolutePath() : QString();
    if (folder != _watchedFolder) {
        if (!_watchedFolder.isEmpty())
            _folder.removePath(_watchedFolder);
        _watchedFolder.clear();
        if (!folder.isEmpty() && _folder.addPath(folder))
            _watchedFolder = folder;
    }
    if (file && !_interval.isActive())
        _interval.start();
    else if (!file)
        _interval.stop();
}

void ProjectFileWatch::lookSoon()
{
    if (_active)
        _soon.start();
}

void ProjectFileWatch::lookOnRound()
{
    _roundCame = true;
    look();
}

void ProjectFileWatch::look()
{
    if (!_active)
        return;
    if (_probing) {
        _lookAgain = true;
        return;
    }
    aim();
    const std::optional<OpenedFileIdentity> file = _session.projectFileIdentity();
    if (!file)
        return;
    _probing = true;
    _probe.setFuture(QtConcurrent::run(&_lookers, [opened = *file]() { return openedFileStillAt(opened); }));
}

void ProjectFileWatch::probed(bool stillThere)
{
    _probing = false;
    if (!_active)
        return;
    if (stillThere)
        _lookFailed = false;
    // After a failed look, a notice of the folder (the failed write-back's
    // own temporary file among them) waits for the round.
    const bool mayLook = !_lookFailed || _roundCame;
    if (!stillThere && mayLook) {
        if (!modalLoopRunning()) {
            lookAtFile();
        } else if (!_waitingForDialog) {
            // Looked at once the dialog or the menu has closed.
            _waitingForDialog = true;
            const QPointer<ProjectFileWatch> self(this);
            whenNoModalLoop(this, [self](bool alive) {
                if (!alive || !self)
                    return;
                self->_waitingForDialog = false;
                self->look();
            });
        }
    }
    if (std::exchange(_lookAgain, false))
        lookSoon();
    emit looked(stillThere);
}

void ProjectFileWatch::lookAtFile()
{
    _roundCame = false;
    // Cleared when the look succeeds; a session that tells of a change
    // meanwhile clears it as well.
    _lookFailed = true;
    try {
        // Tells the session's listeners of a file followed or written back.
        _session.checkProjectFile();
        _lookFailed = false;
        _reportedLoss.clear();
    } catch (const ProjectFileLostException &lost) {
        const QString reason = QString::fromUtf8(lost.what());
        if (std::exchange(_reportedLoss, reason) != reason)
            emit fileLost(std::current_exception());
    } catch (const std::exception &error) {
        // Nothing was written (a file the program may not use lies beside
        // the book): the next save says so in the window.
        const QString reason = QString::fromUtf8(error.what());
        if (std::exchange(_reportedLoss, reason) != reason)
            qWarning("The book's file could not be looked at: %s", error.what());
    } catch (...) {
        qWarning("The book's file could not be looked at");
    }
    aim();
}

} // namespace zembra
