/*
 * Carries termination signals out of the signal handler into the Qt event loop. The handler writes
 * a byte to one end of a socket pair, a notifier watches the other, and readSignal empties it and
 * emits terminationRequested.
 */
#include "app/terminationsignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler writes to end 0 and the notifier reads end 1. The pair outlives the object, and a
// later instance reuses it.
int signalPipe[2] = {-1, -1};

void writeSignalByte(int)
{
    const char byte = 1;
    // Only async-signal-safe calls here; a full pipe means a quit is already pending.
    [[maybe_unused]] ssize_t written = ::write(signalPipe[0], &byte, 1);
}

} // namespace

TerminationSignal::TerminationSignal(QObject *parent) : QObject(parent)
{
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    // Neither end may block: the handler must return at once, and the reader drains.
    ::fcntl(signalPipe[0], F_SETFL, O_NONBLOCK);
    ::fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);

    notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TerminationSignal::readSignal);

    // Installed last, so the handler cannot run before the socket pair is ready.
    struct sigaction action = {};
    action.sa_handler = writeSignalByte;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}

TerminationSignal::~TerminationSignal()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}

void TerminationSignal::readSignal()
{
    char buffer[16];
    // Emptied fully, or the notifier would fire again; signals that arrive close together thus
    // give one emission.
    while (::read(signalPipe[1], buffer, sizeof buffer) > 0) {
    }
    emit terminationRequested();
}
