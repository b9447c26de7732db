#pragma once
// Pieces of the browser's page tests: answers for the delete dialog and the warning box (pressed
// through their own buttons as soon as they show), a main queue whose delayed tasks wait for the
// test, and a recorder of notifications.

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/MainQueueQtExecutor.h"
#include "kit/MyButton.h"
#include "kit/MyTextView.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"

namespace browsertest {

// Presses OK (or Cancel) on every delete dialog and OK on every warning box that shows, and
// keeps what they said.
class DialogAnswerer {
public:
    explicit DialogAnswerer(bool confirm = true) : confirm_(confirm) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
        timer_.start();
    }
    void setConfirm(bool confirm) { confirm_ = confirm; }
    std::vector<std::string> deleteFiles;  // the file line of each delete dialog
    std::vector<std::string> warnings;     // message and file line of each warning box

private:
    void answer() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) {
                continue;
            }
            if (w->objectName() == "DeleteDialog") {
                deleteFiles.push_back(
                    w->findChild<kit::MyTextView*>("text_filename")->text().toStdString());
                w->findChild<kit::MyButton*>(confirm_ ? "btn_OK" : "btn_Cancel")->click();
            } else if (w->objectName() == "WarningDialog") {
                warnings.push_back(
                    w->findChild<QLabel*>("text_message")->text().toStdString() + "|" +
                    w->findChild<kit::MyTextView*>("text_filename")->text().toStdString());
                w->findChild<kit::MyButton*>("btn_OK")->click();
            }
        }
    }
    bool confirm_;
    QTimer timer_;
};

// Main-queue tasks posted now (or with a delay below the hold threshold) run on Qt's loop as
// usual; the other delayed ones wait until the test runs them, and their delays are kept.
class DrivenMainQueue : public platform::MainQueue::Executor {
public:
    static std::shared_ptr<DrivenMainQueue> install() {
        auto queue = std::make_shared<DrivenMainQueue>();
        platform::MainQueue::setExecutor(queue);
        return queue;
    }
    ~DrivenMainQueue() override = default;
    static void uninstall() { kit::MainQueueQtExecutor::bind(); }

    void setHoldFrom(std::chrono::milliseconds delay) { holdFrom_ = delay; }

    void post(platform::MainQueue::Task task, std::chrono::milliseconds delay) override {
        if (delay.count() == 0 || delay < holdFrom_.load()) {
            qt_.post(std::move(task), delay);
            return;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        delayed_.push_back({delay, std::move(task)});
    }
    bool isMainThread() const override { return qt_.isMainThread(); }

    // Runs the delayed tasks waiting now (not those they post); answers their delays.
    std::vector<std::chrono::milliseconds> runDelayed() {
        std::deque<Entry> due;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            due.swap(delayed_);
        }
        std::vector<std::chrono::milliseconds> delays;
        for (Entry& e : due) {
            delays.push_back(e.delay);
            e.task();
        }
        return delays;
    }
    size_t waiting() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return delayed_.size();
    }

private:
    struct Entry {
        std::chrono::milliseconds delay;
        platform::MainQueue::Task task;
    };
    kit::MainQueueQtExecutor qt_;
    std::atomic<std::chrono::milliseconds> holdFrom_{std::chrono::milliseconds(1)};
    mutable std::mutex mutex_;
    std::deque<Entry> delayed_;
};

// Installs a driven main queue for one test and binds Qt's again afterwards.
class DrivenQueueScope {
public:
    DrivenQueueScope() : queue(DrivenMainQueue::install()) {}
    ~DrivenQueueScope() { DrivenMainQueue::uninstall(); }
    std::shared_ptr<DrivenMainQueue> queue;
};

// Every post of one notification name.
class Posts {
public:
    explicit Posts(std::string_view name)
        : token_(platform::NotificationCenter::defaultCenter().addObserver(
              name, nullptr, [this](const platform::Notification& n) {
                  std::lock_guard<std::mutex> lock(mutex_);
                  infos_.push_back(n.userInfo);
                  objects_.push_back(n.object);
              })) {}
    std::vector<platform::Dictionary> infos() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return infos_;
    }
    size_t count() const { return infos().size(); }

private:
    mutable std::mutex mutex_;
    std::vector<platform::Dictionary> infos_;
    std::vector<const void*> objects_;
    platform::NotificationCenter::Token token_;
};

}  // namespace browsertest
