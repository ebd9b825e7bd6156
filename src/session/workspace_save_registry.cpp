#include "session/workspace_save_registry.h"

#include "data/store/project_context.h"
#include "session/project_session_controller.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QtGlobal>

#include <algorithm>
#include <exception>

namespace zembra {

void WorkspaceSaveRegistry::add(QObject *owner, Flush flush)
{
    if (owner && flush)
        _entries.push_back({owner, std::move(flush)});
}

void WorkspaceSaveRegistry::holdDuringFlush(ProjectSessionController *session)
{
    _session = session;
}

int WorkspaceSaveRegistry::flushAll() noexcept
{
    return flush(kWindowWriteBusyWait, false);
}

int WorkspaceSaveRegistry::flushAllAtEnd() noexcept
{
    if (!_endWaitSlice)
        return flush(kEndWriteBusyWait, true);
    if (_waitingInSlices)
        return flush(kWindowWriteBusyWait, true);
    _waitingInSlices = true;
    const auto done = qScopeGuard([this]() { _waitingInSlices = false; });
    QElapsedTimer waited;
    waited.start();
    // Only a reader is worth waiting for: any other failure stays. The tries
    // while it reads are not logged one by one; the last one is.
    const auto waitForReader = [this, &waited]() {
        return waited.elapsed() < kEndWriteBusyWait.count() && _session && _session->bookLockedByAnotherConnection();
    };
    int failures = flush(kWindowWriteBusyWait, true, true);
    if (failures > 0 && waitForReader())
        qInfo("Another program is reading the book: the end waits for it, and the window goes on answering.");
    while (failures > 0 && waitForReader()) {
        try {
            _endWaitSlice();
        } catch (...) {
            qWarning("The wait for another program reading the book failed");
        }
        failures = flush(kWindowWriteBusyWait, true, true);
    }
    return failures > 0 ? flush(kWindowWriteBusyWait, true) : 0;
}

int WorkspaceSaveRegistry::flush(std::chrono::milliseconds readerWait, bool lookAtBookFile, bool quiet) noexcept
{
    std::erase_if(_entries, [](const Entry &entry) { return entry.owner.isNull(); });
    int failures = 0;
    // The screens hear of what the flushes wrote once they are over.
    const QPointer<ProjectSessionController> session = _session;
    if (session)
        session->holdNotifications();
    const auto release = qScopeGuard([session]() {
        if (session)
            session->releaseNotifications();
    });
    // What the flushes may still wait for readers of the book, all together;
    // the window's own wait again afterwards.
    QElapsedTimer waited;
    waited.start();
    const auto waitLeft = [&waited, readerWait]() {
        return std::max(kWindowWriteBusyWait, readerWait - std::chrono::milliseconds(waited.elapsed()));
    };
    const auto windowWait = qScopeGuard([session, readerWait]() {
        if (session && readerWait != kWindowWriteBusyWait)
            session->setWriteBusyWait(kWindowWriteBusyWait);
    });
    if (session && lookAtBookFile) {
        try {
            session->setWriteBusyWait(waitLeft());
            session->checkProjectFile();
        } catch (const ProjectFileLostException &error) {
            ++failures;
            if (!quiet)
                qWarning("The book's file could not be written back: %s", error.what());
        } catch (const std::exception &error) {
            // Nothing was written: the book's file, if it is there, is as
            // the last save left it.
            if (!quiet)
                qWarning("The book's file could not be looked at: %s", error.what());
        } catch (...) {
            if (!quiet)
                qWarning("The book's file could not be looked at");
        }
    }
    // A copy: a flush may register or end other sessions.
    const std::vector<Entry> entries = _entries;
    for (const Entry &entry : entries) {
        if (entry.owner.isNull())
            continue;
        try {
            if (session && readerWait != kWindowWriteBusyWait)
                session->setWriteBusyWait(waitLeft());
            entry.flush();
        } catch (const std::exception &error) {
            ++failures;
            if (!quiet)
                qWarning("Saving unsaved text failed: %s", error.what());
        } catch (...) {
            ++failures;
            if (!quiet)
                qWarning("Saving unsaved text failed");
        }
    }
    return failures;
}

int WorkspaceSaveRegistry::size() const
{
    return int(std::count_if(_entries.cbegin(), _entries.cend(),
                             [](const Entry &entry) { return !entry.owner.isNull(); }));
}

} // namespace zembra
