/*
 * Checks a modal warning box: its place over the caller's window, its text, and calls from the
 * main thread and from a worker. Place and text are checked without running the box. The modal
 * tests need a timer on the main thread that finds the open box by its object name and clicks OK,
 * since the call blocks until then.
 */
#include "kit/WarningDialog.h"

#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

#include "KitTestSupport.h"

namespace kit {
namespace {

TEST(WarningDialog, BoxIsCentredOnTheCallersWindow) {
    // The box shares the window's centre, here (600, 400): 600 - 283 / 2 = 458.5 and 400 - 172 / 2
    // = 314. The wide box is 416 across, so its left edge is 392.
    EXPECT_EQ(WarningDialog::boxFrame(QRectF(100, 100, 1000, 600), false),
              QRectF(458.5, 314, 283, 172));
    EXPECT_EQ(WarningDialog::boxFrame(QRectF(100, 100, 1000, 600), true),
              QRectF(392, 314, 416, 172));
}

TEST(WarningDialog, ShowsTheFileNameInAngleBracketsOrAnEmptyLine) {
    const struct {
        std::optional<QString> message;
        std::optional<QString> file;
        QString line;
    } kCases[] = {
        {QString("Could not save"), QString("clip.mp4"), "<clip.mp4>"},
        {QString("Could not save"), std::nullopt, ""},
        {std::nullopt, std::nullopt, ""},
    };
    for (const auto& c : kCases) {
        WarningDialog box(QRectF(0, 0, 800, 600), false, c.message, c.file, nullptr);
        EXPECT_EQ(box.fileLine(), c.line);
        EXPECT_EQ(box.text_filename->text(), c.line);
        EXPECT_EQ(box.text_message->text(), c.message.value_or(""));
        EXPECT_EQ(box.btn_OK->getBgState(), 0);
        // The exact left edge is 400 - 141.5 = 258.5, which becomes 259 in whole pixels.
        EXPECT_EQ(box.panel()->geometry(), QRect(259, 214, 283, 172));
        EXPECT_EQ(box.text_title->text(), "Warning");
    }
}

TEST(WarningDialog, RunsModallyUntilOKAndRemovesItself) {
    QPointer<MyCustomPanelWithTitle> seen;
    // Queued before the blocking call below, so it fires inside the box's event loop.
    QTimer::singleShot(0, qApp, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == "WarningDialog" && w->isVisible()) {
                seen = qobject_cast<MyCustomPanelWithTitle*>(w);
                EXPECT_EQ(w->geometry().size(), QSize(416, 172));
                w->findChild<MyButton*>("btn_OK")->click();
            }
        }
    });
    WarningDialog::displayWaringWideMessageFile(QRectF(0, 0, 1000, 600), true,
                                                QString("Could not save"), QString("a.mp4"));
    EXPECT_TRUE(seen);
    kittest::pump();
    // Deferred deletes are sent explicitly, since an ordinary round of event handling can leave
    // them waiting. The QPointer then turns null by itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(seen) << "the box is gone after OK";
}

TEST(WarningDialog, ACallFromAnotherThreadRunsOnTheMainThread) {
    bool onMain = false;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, &closer, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == "WarningDialog" && w->isVisible()) {
                onMain = QThread::currentThread() == w->thread();
                w->findChild<MyButton*>("btn_OK")->click();
            }
        }
    });
    closer.start();
    std::atomic<bool> returned{false};
    std::thread caller([&] {
        WarningDialog::displayWaringWideMessageFile(QRectF(0, 0, 800, 600), false,
                                                    QString("From a worker"), std::nullopt);
        returned = true;
    });
    // The main thread has to keep handling events here: joining first would block it while the
    // worker waits for the box to run on it, and neither would go on.
    EXPECT_TRUE(kittest::waitUntil([&] { return returned.load(); }, 5000));
    caller.join();
    EXPECT_TRUE(onMain);
}

}  // namespace
}  // namespace kit
