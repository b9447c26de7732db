/*
 * Tests a modal warning box from inside its own event loop, since displayWarning() returns only
 * after the box has ended. Each test hands displayAnd() a callback that inspects the box and then
 * ends it; a callback that left it open would hang the test. The box is reached through one shared
 * pointer, which is null again once it has closed, so whatever is checked afterwards must be
 * copied out while it is up.
 */
#include "camerapages/WifiWarningDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QRegion>
#include <QTimer>

#include <functional>

#include "kit/ShellNotifications.h"
#include "platform/NotificationCenter.h"

namespace camerapages {
namespace {

// Runs `whileUp` once the box is up and running modally, then shows it over `rect`.
void displayAnd(const QRect& rect, std::function<void(WifiWarningDialog*)> whileUp) {
    // Queued before the box opens, because the line after it blocks. The zero timer cannot fire
    // until the box's own event loop runs, and by then the shared pointer is set.
    QTimer::singleShot(0, [whileUp] {
        WifiWarningDialog* dialog = WifiWarningDialog::sharedWifiWarningDialog();
        ASSERT_NE(dialog, nullptr);
        whileUp(dialog);
    });
    WifiWarningDialog::displayWarning(rect);
}

const QRect kMainWindow(100, 80, 800, 600);

TEST(WifiWarningDialog, PlaybackAsksForThePlaybackTabWhileTheBoxIsUp) {
    bool upAtPost = false;
    int posts = 0;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kit::MSG_MyTABPlayback, nullptr, [&](const platform::Notification&) {
            ++posts;
            // Sampled inside the observer, because after displayAnd() returns the box is gone and
            // the order of post and close could no longer be told.
            upAtPost = WifiWarningDialog::sharedWifiWarningDialog() != nullptr &&
                       WifiWarningDialog::sharedWifiWarningDialog()->isVisible();
        });
    displayAnd(kMainWindow, [](WifiWarningDialog* d) { d->btn_playback->click(); });
    EXPECT_EQ(posts, 1);
    EXPECT_TRUE(upAtPost);
    EXPECT_EQ(WifiWarningDialog::sharedWifiWarningDialog(), nullptr);
}

TEST(WifiWarningDialog, RetryAndCloseWarningEndTheBox) {
    const struct {
        const char* name;
        std::function<void(WifiWarningDialog*)> end;
    } kCases[] = {
        {"Retry", [](WifiWarningDialog* d) { d->btn_retry->click(); }},
        {"closeWarning", [](WifiWarningDialog*) { WifiWarningDialog::closeWarning(); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Starts at -1, so the 1 expected below proves that finished was emitted, and that both
        // ways of ending give the same code.
        int result = -1;
        displayAnd(kMainWindow, [&](WifiWarningDialog* d) {
            QObject::connect(d, &QDialog::finished, [&](int code) { result = code; });
            c.end(d);
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(WifiWarningDialog::sharedWifiWarningDialog(), nullptr);
    }
    WifiWarningDialog::closeWarning();  // none up: nothing happens
    EXPECT_EQ(WifiWarningDialog::sharedWifiWarningDialog(), nullptr);
}

TEST(WifiWarningDialog, SecondDisplayWhileUpOpensNothing) {
    int dialogsSeen = 0;
    displayAnd(kMainWindow, [&](WifiWarningDialog* first) {
        // Returns at once: the box that is up stays the only one.
        WifiWarningDialog::displayWarning(kMainWindow);
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // Adds 1 for each visible box of this type, so a second one opened by the nested call
            // would make the total 2.
            dialogsSeen += qobject_cast<WifiWarningDialog*>(w) != nullptr && w->isVisible();
        }
        EXPECT_EQ(WifiWarningDialog::sharedWifiWarningDialog(), first);
        first->btn_retry->click();
    });
    EXPECT_EQ(dialogsSeen, 1);
}

TEST(WifiWarningDialog, CentredOverTheMainWindowOnASecondScreenArea) {
    const QRect onSecond(2400, 300, 1000, 700);
    QRect frame;
    displayAnd(onSecond, [&](WifiWarningDialog* d) {
        frame = d->geometry();
        d->btn_retry->click();
    });
    EXPECT_EQ(frame.size(), QSize(550, 352));
    // The spare space is halved on both axes: 2400 + 225 = 2625 across and 300 + 174 = 474 down.
    EXPECT_EQ(frame.topLeft(), QPoint(2400 + (1000 - 550) / 2, 300 + (700 - 352) / 2));
}

// The picture's rounded corners are not part of the window, so they show what lies behind it
// with or without a compositing window manager; the body and its edges are.
TEST(WifiWarningDialog, TheRoundedCornersShowWhatLiesBehind) {
    QRegion shape;
    QImage picture;
    displayAnd(kMainWindow, [&](WifiWarningDialog* d) {
        shape = d->mask();
        picture = d->grab().toImage();
        d->btn_retry->click();
    });
    ASSERT_FALSE(shape.isEmpty()) << "the box has no shape";
    // For a 550 x 352 box the last column is 549 and the last row 351. The four corner pixels must
    // be outside the shape, while the centre and points one pixel in from the top and side edges
    // must be inside.
    const struct {
        QPoint at;
        bool inside;
    } kCases[] = {
        {{0, 0}, false},   {{549, 0}, false}, {{0, 351}, false}, {{549, 351}, false},
        {{275, 176}, true}, {{275, 1}, true},  {{1, 176}, true},  {{548, 176}, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(::testing::Message() << c.at.x() << "," << c.at.y());
        EXPECT_EQ(shape.contains(c.at), c.inside);
        if (!c.inside) {
            EXPECT_EQ(qAlpha(picture.pixel(c.at)), 0);
        }
    }
}

}  // namespace
}  // namespace camerapages
