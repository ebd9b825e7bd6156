#include "termination_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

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
    // A second signal, while the first is being handled, takes the default
    // action: the program can always be ended.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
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
    qInfo("Signal %d received: saving and quitting", received);
    emit terminationRequested(received);
    // The quit saves what the editors hold and closes the databases.
    QCoreApplication::quit();
}

} // namespace zembra
