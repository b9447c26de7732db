/*
 * Carries a signal from the handler into the event loop through a socket pair. The handler writes
 * a byte to one end, the notifier on the other end wakes the loop, and readSignal() drains the
 * bytes and runs the callback. The pair is file-level state because a signal handler is given no
 * object to work on.
 */
#include "shell/TerminationSignal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/Log.h"

namespace shell {

namespace {

int gPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    // Nothing else is safe in a handler; a full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &byte, 1);
}

}  // namespace

TerminationSignal::TerminationSignal(std::function<void()> callback)
    : onSignal_(std::move(callback)) {
    // Both ends are non-blocking: the handler must not stall on a full buffer, and the draining
    // loop must stop at an empty one.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gPipe) != 0) {
        platform::Log::line("termination signal: no socket pair; signals end the program at once");
        return;
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    notifier_ = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readSignal(); });
}

TerminationSignal::~TerminationSignal() {
    // No notifier means that no handler was installed and no descriptors were opened, so there is
    // nothing to undo.
    if (notifier_ == nullptr) {
        return;
    }
    // The default actions come back before the descriptors close, so a late signal cannot write to
    // a closed one.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::close(gPipe[0]);
    ::close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

void TerminationSignal::readSignal() {
    char buffer[16];
    // Leftover bytes would make the notifier fire again. Three signals that arrive before the loop
    // wakes are drained together and give one callback.
    while (::read(gPipe[0], buffer, sizeof(buffer)) > 0) {
    }
    if (onSignal_) {
        onSignal_();
    }
}

}  // namespace shell
