/*
 * Turns SIGTERM and SIGINT into a Qt signal. The constructor makes a nonblocking socket pair,
 * watches one end with a notifier and installs a handler that writes each signal number as one
 * byte to the other end. onReadable() then drains those bytes from the event loop. The ends live
 * at file scope, so only one instance may exist at a time.
 */
#include "ExitSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace manager {

namespace {

int g_fds[2] = {-1, -1};

void onSignal(int signal)
{
    // Only async-signal-safe calls here.
    const int saved = errno;
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_fds[0], &byte, 1);
    errno = saved;
}

void install(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

} // namespace

ExitSignals::ExitSignals(QObject* parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_fds) != 0) {
        g_fds[0] = g_fds[1] = -1;
        return; // the default handlers stay: the signals still end the program
    }
    m_notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ExitSignals::onReadable);
    install(&onSignal);
}

ExitSignals::~ExitSignals()
{
    if (!m_notifier)
        return;
    // The default handlers go back before the ends close, so a late signal is never written to a
    // closed descriptor.
    install(SIG_DFL);
    delete m_notifier;
    ::close(g_fds[0]);
    ::close(g_fds[1]);
    g_fds[0] = g_fds[1] = -1;
}

void ExitSignals::onReadable()
{
    char byte = 0;
    while (::read(g_fds[1], &byte, 1) == 1)
        emit received(int(byte));
}

} // namespace manager
