/*
 * Checks the kit's player environment in two ways: string lookup, called directly, and a warning
 * raised from a worker thread. For the warning, the test thread runs the event loop while a
 * polling timer finds the box, reads it and presses OK. That lets the worker's call return and set
 * the flag the loop waits for. The timer, the box and the assertions all need the test thread to
 * keep pumping events.
 */
#include "kit/KitPlayerEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "kit/MyButton.h"
#include "kit/MyTextView.h"

namespace kit {
namespace {

// Presses OK on the first warning box that shows and reports what it saw.
class WarningCloser {
public:
    // The timer lives on the thread that builds this object, so the lambda runs there, and only
    // while that thread processes events.
    WarningCloser() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() == "WarningDialog" && w->isVisible()) {
                    // True only if the box belongs to the thread that polls, which is the test's
                    // own.
                    onMain = QThread::currentThread() == w->thread();
                    // The text is read before the click, since pressing OK may take the box down.
                    if (auto* file = w->findChild<MyTextView*>("text_filename")) {
                        fileLine = file->text();
                    }
                    w->findChild<MyButton*>("btn_OK")->click();
                    ++closed;
                }
            }
        });
        timer_.start();
    }
    bool onMain = false;
    int closed = 0;
    QString fileLine;

private:
    QTimer timer_;
};

// Runs the event loop until done() holds or five seconds pass; the last done() call decides, so a
// condition met at the deadline still counts.
bool pumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

TEST(KitPlayerEnvironment, LocalisesThroughTheKitsStringTable) {
    KitPlayerEnvironment environment;
    EXPECT_EQ(environment.localize("IDS_ERR_PROJECT"), "The project file could not be read.");
    // A key missing from the table comes back unchanged.
    EXPECT_EQ(environment.localize("IDS_NO_SUCH_KEY"), "IDS_NO_SUCH_KEY");
}

TEST(KitPlayerEnvironment, WarnsInTheKitsBoxOnTheMainThreadFromAnyThread) {
    auto environment = std::make_shared<KitPlayerEnvironment>();
    media::PlayerEnvironment::install(environment);
    WarningCloser closer;
    // Atomic because the worker writes it while the test thread polls it.
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        media::PlayerEnvironment::current()->displayWarning("Cannot open", "clip.mp4");
        returned = true;
    });
    EXPECT_TRUE(pumpUntil([&] { return returned.load(); }));
    worker.join();
    // The installed environment is shared by the process, so it is taken out before later tests
    // run.
    media::PlayerEnvironment::install(nullptr);
    EXPECT_EQ(closer.closed, 1);
    EXPECT_TRUE(closer.onMain);
    EXPECT_EQ(closer.fileLine, "<clip.mp4>");
}

}  // namespace
}  // namespace kit
