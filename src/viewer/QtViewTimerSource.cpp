#include "viewer/QtViewTimerSource.h"

#include <QTimer>

#include <algorithm>

namespace viewer {

namespace {

class QtTimer : public ViewTimerSource::Timer {
public:
    QtTimer(ViewTimerSource::Interval interval, std::function<void()> tick) : timer_(new QTimer) {
        const auto ms = std::chrono::round<std::chrono::milliseconds>(interval);
        timer_->setTimerType(Qt::PreciseTimer);
        timer_->setInterval(std::max(ms, std::chrono::milliseconds(1)));
        QObject::connect(timer_, &QTimer::timeout, timer_, std::move(tick));
        timer_->start();
    }
    // The tick may be the one destroying its timer, so the QTimer goes once control is back in
    // the event loop; stopped, it fires no more.
    ~QtTimer() override {
        timer_->stop();
        timer_->deleteLater();
    }
    QtTimer(const QtTimer&) = delete;
    QtTimer& operator=(const QtTimer&) = delete;

private:
    QTimer* timer_;
};

}  // namespace

QtViewTimerSource& QtViewTimerSource::shared() {
    static QtViewTimerSource source;
    return source;
}

std::unique_ptr<ViewTimerSource::Timer> QtViewTimerSource::startRepeating(
    Interval interval, std::function<void()> tick) {
    return std::make_unique<QtTimer>(interval, std::move(tick));
}

}  // namespace viewer
