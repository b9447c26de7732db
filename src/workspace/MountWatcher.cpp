/*
 * Reports changes of the mount table as a Qt signal. The notifier and rearm work on the same
 * descriptor, and each activation drains it before mountsChanged goes out.
 */
#include "workspace/MountWatcher.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/Log.h"

namespace workspace {

MountWatcher::MountWatcher(QObject* parent) : QObject(parent) {
    fd_ = ::open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        platform::Log::line("cannot watch the mount table; volume changes go unnoticed");
        return;
    }
    rearm();
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Exception, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        rearm();
        emit mountsChanged();
    });
}

MountWatcher::~MountWatcher() {
    // The notifier goes first because it must not watch a descriptor that is already closed.
    delete notifier_;
    notifier_ = nullptr;
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void MountWatcher::rearm() {
    // The condition stays raised until the table is read again from the start.
    char buffer[4096];
    ::lseek(fd_, 0, SEEK_SET);
    while (::read(fd_, buffer, sizeof buffer) > 0) {
    }
}

}  // namespace workspace
