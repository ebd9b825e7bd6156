#pragma once

#include <QObject>

class QSocketNotifier;

namespace zembra {

// Turns the signals with which the system asks the program to end (SIGTERM at
// shutdown or logout, SIGHUP when its terminal goes away) into an orderly
// quit on the interface thread, so that unsaved text is saved and the
// databases are closed as on any other quit. The signal handler only writes
// the signal's number into a pipe, which is what a handler may safely do; a
// socket notifier reads it on the event loop. The first signal begins the
// end; every later one is absorbed, so that the end runs to its close and the
// words it keeps (in the book, or in a recovery copy) are whole. Only SIGKILL
// cuts an end short.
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
    // How soon a quit that went unheard is asked again.
    static constexpr int retryMs = 200;

    void readSignals();
    void requestEnd();

    QSocketNotifier *_notifier = nullptr;
    bool _installed = false;
    // The first signal's number, once one came.
    int _requested = 0;
    // The end has begun: further signals change nothing.
    bool _ending = false;
};

} // namespace zembra
