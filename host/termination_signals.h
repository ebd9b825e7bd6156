#pragma once

#include <QObject>

class QSocketNotifier;

namespace zembra {

// Turns the signals with which the system asks the program to end (SIGTERM at
// shutdown or logout, SIGHUP when its terminal goes away) into an orderly
// quit on the interface thread, so that unsaved text is saved and the
// databases are closed as on any other quit. The signal handler only writes
// the signal's number into a pipe, which is what a handler may safely do; a
// socket notifier reads it on the event loop. A second signal of the same
// kind ends the program at once, as if nothing had been installed.
//
// One instance per process, living on the interface thread.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // False when the pipe or a handler could not be set up; the signals then
    // keep their default action.
    bool isInstalled() const { return _installed; }

signals:
    // Emitted on the interface thread, before the program quits.
    void terminationRequested(int signalNumber);

private:
    void readSignals();

    QSocketNotifier *_notifier = nullptr;
    bool _installed = false;
};

} // namespace zembra
