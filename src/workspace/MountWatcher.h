#pragma once
// Tells when a volume was mounted or unmounted: the kernel marks /proc/self/mounts with an
// exceptional condition on every change of the mount table. Main thread only (a socket notifier).

#include <QObject>
#include <QSocketNotifier>

namespace workspace {

class MountWatcher : public QObject {
    Q_OBJECT

public:
    explicit MountWatcher(QObject* parent = nullptr);
    ~MountWatcher() override;
    bool isWatching() const { return notifier_ != nullptr; }

signals:
    void mountsChanged();

private:
    void rearm();

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace workspace
