#include "termination_signals.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace zembra {

namespace {

// The pipe's two ends; written by the handler, read on the interface thread.
int signalPipe[2] = {-1, -1};

constexpr int handledSignals[] = {SIGTERM, SIGHUP};

extern "C" void onTerminationSignal(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // Nothing else is safe here; a full pipe already holds a request.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

bool makePipe()
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        signalPipe[0] = signalPipe[1] = -1;
        return false;
    }
    return true;
}

void closePipe()
{
    for (int &end : signalPipe) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

// Hears the quit that a request sends, first of all who watch for it.
class QuitListener : public QObject
{
public:
    bool heard = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Quit)
            heard = true;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
    if (signalPipe[0] >= 0 || !makePipe()) {
        qWarning("Termination signals are not handled: no pipe");
        return;
    }
    _notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignals);

    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // The handler stays for every later signal: a second one while the end
    // writes the words (a user's impatient kill, the session's end after a
    // terminal hang-up) must not cut the writing short and leave them in no
    // file. The system's last resort, SIGKILL, still ends the program.
    action.sa_flags = static_cast<int>(SA_RESTART); // an unsigned constant in an int field
    _installed = true;
    for (const int signalNumber : handledSignals) {
        if (::sigaction(signalNumber, &action, nullptr) != 0)
            _installed = false;
    }
    if (!_installed)
        qWarning("Termination signals are not handled: sigaction failed");
}

TerminationSignals::~TerminationSignals()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : handledSignals)
        ::sigaction(signalNumber, &action, nullptr);
    delete _notifier;
    _notifier = nullptr;
    closePipe();
}

void TerminationSignals::readSignals()
{
    unsigned char byte = 0;
    int received = 0;
    while (::read(signalPipe[0], &byte, 1) == 1)
        received = byte;
    if (received == 0)
        return;
    if (_ending) {
        qInfo("Signal %d received while ending: the end goes on", received);
        return;
    }
    if (_requested != 0)
        return; // the end is asked for already, and asked again until it runs
    _requested = received;
    qInfo("Signal %d received: saving and quitting", received);
    emit terminationRequested(received);
    requestEnd();
}

void TerminationSignals::requestEnd()
{
    if (_ending)
        return;
    // The quit saves what the editors hold and closes the databases. It is
    // heard at once (the whole end runs inside it) where the program's main
    // loop runs; before that loop (a question asked while the program
    // starts) it goes unheard and is asked again shortly.
    QuitListener listener;
    QCoreApplication::instance()->installEventFilter(&listener);
    QCoreApplication::quit();
    QCoreApplication::instance()->removeEventFilter(&listener);
    if (listener.heard)
        _ending = true;
    else
        QTimer::singleShot(retryMs, this, &TerminationSignals::requestEnd);
}

} // namespace zembra
