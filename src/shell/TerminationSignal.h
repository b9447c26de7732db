#pragma once
// Turns SIGTERM and SIGINT into a call on the main thread (through a self-pipe watched by the
// event loop), so a signal ends the program the way the close button does. One per process;
// main thread only.

#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace shell {

class TerminationSignal : public QObject {
public:
    explicit TerminationSignal(std::function<void()> onSignal);
    ~TerminationSignal() override;
    TerminationSignal(const TerminationSignal&) = delete;
    TerminationSignal& operator=(const TerminationSignal&) = delete;

    bool installed() const { return notifier_ != nullptr; }

private:
    void readSignal();

    std::function<void()> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace shell
