/*
 * Drives a progress panel through its task types and checks what it draws, which notifications its
 * buttons post and what survives its deletion. Reports are queued to the main thread and take
 * effect when events are pumped, while a completion made on the main thread shows at once, so the
 * order of reports, completions and pumps is what many tests are about. A report of exactly 0
 * resets the panel, which lets the table tests reuse one controller. Posted notifications are
 * recorded by the fixture and compared by name and user info.
 */
#include "kit/MaskController.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>

#include "KitTestSupport.h"
#include "kit/KitNotifications.h"

namespace kit {
namespace {

using platform::Dictionary;
using platform::Notification;
using platform::NotificationCenter;

// Global frame used both for the owner's window and for the panel, so the panel covers its owner
// completely.
const QRectF kWindow(100, 100, 800, 600);

// Records every notification that the panel posts.
struct Posted {
    std::string name;
    Dictionary info;
};

// Members are destroyed in reverse order: the tokens go first, then the hook and the records that
// the observers write to, then the panel, and last the owner whose window holds it. Keep the owner
// declared before the mask, whose constructor also takes its address.
class MaskControllerTest : public ::testing::Test {
protected:
    MaskControllerTest() : mask(&owner) {
        // The panel lies inside its owner's window, which shows it.
        owner.setGeometry(kWindow.toRect());
        owner.show();
        for (auto name : {MSG_MyAVPlayerRecCancel, MSG_MyAVPlayerRecFinished,
                          MSG_MyWiFiDownloadCancel, MSG_MyMultiUploaded, MSG_MyViewerExportCanceled,
                          MSG_MyViewerExported, MSG_MyViewerShare, MSG_MyMultiDeleteCanceled}) {
            tokens.push_back(NotificationCenter::defaultCenter().addObserver(
                name, &mask, [this](const Notification& note) {
                    // The record is made before the hook runs, so a hook that looks at the list
                    // already finds the notification being delivered.
                    posted.push_back({std::string(note.name), note.userInfo});
                    if (onPost) {
                        onPost(note);
                    }
                }));
        }
    }

    // Brings the shared panel back to a fresh state between table cases. Showing it again undoes
    // an earlier close, the report of 0 ends a creep or a finished state, and the default empty
    // URL replaces the last case's file. The pump then draws what was queued, so the caller starts
    // with nothing pending.
    void setUpPanel(int type, const QUrl& file = QUrl()) {
        mask.showWindow();
        mask.setupDlgFrame(type, kWindow);
        mask.setProgress(0);
        mask.setOutputFile(file);
        kittest::pump();
    }

    // The label pads its number to three digits, as in "  0%", so the blanks are trimmed to keep
    // the expected texts simple.
    QString percent() { return mask.text_progress->text().trimmed(); }
    QString mainButton() { return mask.btn_cancel->_btnstr; }
    std::vector<std::string> names() {
        std::vector<std::string> n;
        for (const auto& p : posted) {
            n.push_back(p.name);
        }
        return n;
    }

    QWidget owner;
    MaskController mask;
    std::vector<Posted> posted;
    std::function<void(const Notification&)> onPost;
    std::vector<NotificationCenter::Token> tokens;
};

TEST_F(MaskControllerTest, ShowsNinetyFivePercentOfEachReportBelowTheCreep) {
    setUpPanel(1);
    // The bar takes the report times the scale, and the label cuts the fraction off: 0.5 x 0.95 =
    // 0.475 shows 47%, 0.98 gives 0.931 and 93%, 0.99 gives 0.9405 and 94%. A negative report is
    // raised to 0. The report of 0.99 is still drawn as an ordinary one, which puts the start of
    // the creep just above it.
    const struct {
        double report;
        double bar;
        const char* shown;
    } kCases[] = {
        {0.5, 0.5 * MaskController::kShownScale, "47%"},
        {0.98, 0.98 * MaskController::kShownScale, "93%"},
        {0.99, 0.99 * MaskController::kShownScale, "94%"},
        {-0.2, 0.0, "0%"},
        {0.0, 0.0, "0%"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.report);
        mask.setProgress(c.report);
        kittest::pump();
        EXPECT_DOUBLE_EQ(mask.bar_progress->getProgress(), c.bar);
        EXPECT_EQ(percent(), c.shown);
    }
    EXPECT_EQ(mask.text_progress->text(), "  0%") << "three digits wide";
}

TEST_F(MaskControllerTest, CreepStartsAtTheSinglePrecisionThresholdAndIgnoresReports) {
    setUpPanel(1);
    mask.setProgress(0.5);
    kittest::pump();
    // This report starts the creep but is not drawn itself: the label still reads 47% from the
    // report of 0.5, and the creep moves on from there.
    mask.setProgress(0.991);
    kittest::pump();
    EXPECT_TRUE(mask.isCreeping());
    EXPECT_TRUE(mask.isCreepTimerRunning());
    mask.setProgress(0.6);
    kittest::pump();
    EXPECT_EQ(percent(), "47%") << "reports are ignored while creeping";

    // The real timer ticks every half second.
    const double before = mask.bar_progress->getProgress();
    EXPECT_TRUE(
        kittest::waitUntil([&] { return mask.bar_progress->getProgress() > before; }, 1500));
    // One tick is one step; a slow machine may have served two ticks at once.
    const double steps = (mask.bar_progress->getProgress() - before) / MaskController::kCreepStep;
    // The distance covered must be a whole number of steps, whatever the number of ticks served,
    // so the test does not depend on the speed of the machine.
    EXPECT_NEAR(steps, std::round(steps), 1e-6);
    EXPECT_GE(std::round(steps), 1);

    // Steps by hand instead of waiting for the timer. The count is more than the bar needs to
    // reach its limit, so the surplus calls prove that it stops there, and the timer must have
    // been stopped along the way.
    for (int i = 0; i < 200; ++i) {
        mask.creepStep();
    }
    EXPECT_DOUBLE_EQ(mask.bar_progress->getProgress(), MaskController::kCreepLimit);
    EXPECT_EQ(percent(), "99%");
    EXPECT_FALSE(mask.isCreepTimerRunning());

    // Across completion the creep stays until a report of exactly 0.
    mask.setComplete();
    EXPECT_EQ(percent(), "100%");
    mask.setProgress(0.3);
    kittest::pump();
    EXPECT_EQ(percent(), "100%");
    // The 0 and the 0.3 are queued together and handled in that order by one pump. The first ends
    // the creep, so the second counts again: 0.3 x 0.95 = 0.285 shows 28%.
    mask.setProgress(0);
    mask.setProgress(0.3);
    kittest::pump();
    EXPECT_FALSE(mask.isCreeping());
    EXPECT_EQ(percent(), "28%");
}

TEST_F(MaskControllerTest, CompletionOfAStillCancellableTaskShowsAFullBar) {
    setUpPanel(3);
    mask.setProgress(0.4);
    kittest::pump();
    // No pump follows, because a completion on the main thread is shown before the call returns.
    // The bar jumps from 0.38 to full, as the task was not stopped before.
    mask.setComplete();
    EXPECT_EQ(percent(), "100%");
    EXPECT_DOUBLE_EQ(mask.bar_progress->getProgress(), 1.0);
    EXPECT_EQ(mainButton(), "OK");
    EXPECT_FALSE(mask.isCancellable());
}

TEST_F(MaskControllerTest, AReportQueuedBeforeTheEndIsNotDrawnOverIt) {
    // The last reports and the end arrive together: the reports' drawing is still queued when
    // the end is shown at once, and a creep tick may be queued as well.
    setUpPanel(3);
    mask.setProgress(0.95);
    // A report of 1.0 lies above the creep threshold, so the pair covers an ordinary drawing as
    // well as a creep that must not be left running after the end.
    mask.setProgress(1.0);
    mask.setComplete();
    kittest::pump();
    EXPECT_EQ(percent(), "100%");
    EXPECT_DOUBLE_EQ(mask.bar_progress->getProgress(), 1.0);
    EXPECT_FALSE(mask.isCreepTimerRunning());
}

// An upload's last reports and its end can all be queued before the first report is shown: the
// display step of a report (or a creep tick) queued ahead of the finished state runs after it.
TEST_F(MaskControllerTest, AStepQueuedBeforeTheFinishedStateDoesNotUndoIt) {
    // Each entry leaves one display step waiting in the main queue. The loop then completes the
    // panel at once and pumps, so the waiting step runs against a panel that is already finished.
    const struct {
        const char* name;
        std::function<void(MaskController&)> queueStaleStep;
    } kCases[] = {
        {"report", [](MaskController& m) { m.setProgress(0.5); }},
        {"creep tick",
         [](MaskController& m) {
             m.setProgress(0.991);
             QTimer* timer = m.findChild<QTimer*>();
             // A fatal assertion inside the lambda leaves the lambda alone; the loop goes on with
             // its own checks after a failure here.
             ASSERT_NE(timer, nullptr);
             // As the timer fires: its tick goes to the main queue.
             ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout"));
         }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        setUpPanel(5);
        c.queueStaleStep(mask);
        mask.setComplete();
        EXPECT_EQ(percent(), "100%");
        kittest::pump();
        EXPECT_EQ(percent(), "100%");
        EXPECT_DOUBLE_EQ(mask.bar_progress->getProgress(), 1.0);
        // A report made after the end is still shown once a report of 0 reset the panel.
        mask.setupDlgFrame(5, kWindow);
        // Without this 0 the panel would still count as finished and the report of 0.5 would be
        // dropped, as the checks above require for a stale one.
        mask.setProgress(0);
        mask.setProgress(0.5);
        kittest::pump();
        EXPECT_EQ(percent(), "47%");
    }
}

TEST_F(MaskControllerTest, AfterStopTheBarStaysWhereItWas) {
    setUpPanel(2, QUrl::fromLocalFile("/tmp/out.mp4"));
    mask.setProgress(0.4);
    kittest::pump();
    mask.onBtnCancel();
    EXPECT_EQ(names(), std::vector<std::string>{"MyAVPlayerRecCancel"});
    // A completion after a stop changes the button to "Finish" but does not fill the bar: it stays
    // at 0.4 x 0.95 = 0.38. Filling it would tell the user that a stopped task had run to its end.
    mask.setComplete();
    EXPECT_DOUBLE_EQ(mask.bar_progress->getProgress(), 0.4 * MaskController::kShownScale);
    EXPECT_EQ(mainButton(), "Finish");
}

TEST_F(MaskControllerTest, ShareButtonAfterCompletionDependsOnTheExtensionExactly) {
    // Among these cases sharing is offered for types 2 and 6, and there the extension decides. It
    // is compared as spelled, without folding case: "jpg" and "JPG" rule sharing out, while "jpeg"
    // and the mixed "Jpg" do not. Types 1 and 3 get no share button even for a video.
    const struct {
        int type;
        const char* file;
        bool share;
    } kCases[] = {
        {2, "/tmp/a.mp4", true},  {2, "/tmp/a.jpg", false}, {2, "/tmp/a.JPG", false},
        {6, "/tmp/a.jpeg", true}, {6, "/tmp/a.Jpg", true},  {6, "/tmp/a.jpg", false},
        {1, "/tmp/a.mp4", false}, {3, "/tmp/a.mp4", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.file);
        setUpPanel(c.type, QUrl::fromLocalFile(c.file));
        // Checked in each round because the round before may have shown the button; setting up the
        // panel has to hide it again. isHidden reads the button's own flag, so the result does not
        // depend on whether its parents are visible.
        EXPECT_TRUE(mask.btn_share->isHidden());
        mask.setComplete();
        EXPECT_EQ(!mask.btn_share->isHidden(), c.share);
        EXPECT_EQ(mainButton(), c.type == 2 || c.type == 6 ? "Finish" : "OK");
    }
}

TEST_F(MaskControllerTest, LoadingPanelIgnoresReportsAndShowsNoButtons) {
    setUpPanel(0);
    EXPECT_TRUE(mask.view_load->isRunning());
    EXPECT_FALSE(mask.view_load->isHidden());
    // Type 0 has a running indicator in place of a bar, so the report must leave the hidden bar at
    // exactly 0.
    mask.setProgress(0.5);
    kittest::pump();
    EXPECT_EQ(mask.bar_progress->getProgress(), 0.0);
    EXPECT_TRUE(mask.btn_cancel->isHidden());
    EXPECT_TRUE(mask.btn_share->isHidden());
    EXPECT_TRUE(mask.view_progress->isHidden());
    mask.close();
    EXPECT_FALSE(mask.view_load->isRunning());
    EXPECT_FALSE(mask.panel()->isVisible());
}

TEST_F(MaskControllerTest, StopOnADownloadDeletesThePartialFileBeforePosting) {
    QTemporaryDir dir;
    const QString partial = dir.path() + "/R0010042.MP4";
    QFile file(partial);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("partial");
    file.close();
    setUpPanel(3, QUrl::fromLocalFile(partial));
    // Starts as true so that the check below fails if no notification arrives. The hook runs while
    // the post is being delivered, so it sees the disk as a listener would, and the partial file
    // must be gone by then.
    bool existedAtPost = true;
    onPost = [&](const Notification&) { existedAtPost = QFile::exists(partial); };
    mask.onBtnCancel();
    EXPECT_EQ(names(), std::vector<std::string>{"MyWiFiDownloadCancel"});
    EXPECT_FALSE(existedAtPost);
    EXPECT_FALSE(mask.isCancellable());
    // The first press ended the cancellable state, so the same button now closes the panel and
    // posts nothing more.
    mask.onBtnCancel();
    EXPECT_EQ(posted.size(), 1u) << "a second press closes";
    EXPECT_FALSE(mask.panel()->isVisible());
}

TEST_F(MaskControllerTest, FileLineNamesTheTaskAndTheFile) {
    // The type picks the leading word and the URL gives the last part of the path, so
    // "/media/DCIM/a.jpg" shows as "a.jpg". An empty URL leaves the word with nothing behind it.
    const struct {
        int type;
        QUrl file;
        const char* line;
    } kCases[] = {
        {7, QUrl::fromLocalFile("/media/DCIM/a.jpg"), "Deleting: a.jpg"},
        {2, QUrl::fromLocalFile("/home/u/b.mp4"), "Saving: b.mp4"},
        {3, QUrl::fromLocalFile("/home/u/c.mp4"), "Output: c.mp4"},
        {3, QUrl(), "Output: "},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.type);
        setUpPanel(c.type);
        mask.setOutputFile(c.file);
        EXPECT_EQ(mask.text_filename->text(), c.line);
    }
}

TEST_F(MaskControllerTest, MainButtonPostsByTypeAndState) {
    const QUrl out = QUrl::fromLocalFile("/tmp/export.mp4");
    // The same button means different things by type and by whether the task has finished. Types 1
    // and 6 post one name before the end and another after it, and stay open. Types 4 and 5 post
    // the same name and close. Type 7 posts when stopped but just closes once finished, and type 0
    // does nothing.
    const struct {
        int type;
        bool finishFirst;
        std::vector<std::string> expected;
        bool closes;
    } kCases[] = {
        {1, false, {"MyAVPlayerRecCancel"}, false},
        {1, true, {"MyAVPlayerRecFinished"}, false},
        {4, false, {"MyMultiUploaded"}, true},
        {5, true, {"MyMultiUploaded"}, true},
        {6, false, {"MyViewerOSDExportCanceled"}, false},
        {6, true, {"MyViewerOSDExported"}, false},
        {7, false, {"MyMultiDeleteCanceled"}, false},
        {7, true, {}, true},
        {0, false, {}, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.type << " finished " << c.finishFirst);
        setUpPanel(c.type, out);
        if (c.finishFirst) {
            mask.setComplete();
        }
        // Drops whatever was recorded during the setup and the completion, so the comparison
        // covers the button press alone.
        posted.clear();
        mask.onBtnCancel();
        EXPECT_EQ(names(), c.expected);
        EXPECT_EQ(!mask.panel()->isVisible(), c.closes);
    }
    setUpPanel(4);
    EXPECT_EQ(mainButton(), "Close");
}

TEST_F(MaskControllerTest, FinishedAndShareCarryTheOutputFile) {
    const QString path = "/tmp/a clip(1).mp4";
    setUpPanel(2, QUrl::fromLocalFile(path));
    mask.setComplete();
    posted.clear();
    // For type 2 a share posts twice, first that the recording finished and then the share itself,
    // and both carry the file and a true share flag. Listeners can thus tell this finish from that
    // of the main button, which carries false.
    mask.onBtnShare();
    ASSERT_EQ(names(), (std::vector<std::string>{"MyAVPlayerRecFinished", "MyViewerOSDShare"}));
    for (const auto& p : posted) {
        // The URL travels as text with the blank and both parentheses percent-encoded: "a
        // clip(1).mp4" becomes "a%20clip%281%29.mp4". A listener has to decode it before using it
        // as a path.
        EXPECT_EQ(p.info.get(kKeyOutputURL).toString(), "file:///tmp/a%20clip%281%29.mp4");
        EXPECT_TRUE(p.info.get(kKeyShare).toBool());
    }
    posted.clear();
    mask.onBtnCancel();
    ASSERT_EQ(posted.size(), 1u);
    // The fallback of true makes a missing key fail the check: the flag has to be present and
    // false.
    EXPECT_FALSE(posted[0].info.get(kKeyShare).toBool(true));

    setUpPanel(6, QUrl::fromLocalFile(path));
    mask.setComplete();
    posted.clear();
    mask.onBtnShare();
    ASSERT_EQ(names(), std::vector<std::string>{"MyViewerOSDShare"});
    // Type 6 posts the share alone and leaves the flag out, unlike type 2.
    EXPECT_FALSE(posted[0].info.contains(kKeyShare));

    setUpPanel(1);
    mask.setComplete();
    posted.clear();
    mask.onBtnCancel();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_TRUE(posted[0].info.empty()) << "without an output file the user info is empty";
}

TEST_F(MaskControllerTest, OnlyExportPanelsFollowThePlayerAndOnlyItsNamedSender) {
    // The two integers serve as sender identities by their addresses; their values play no part.
    int player = 0;
    int otherPlayer = 0;
    auto report = [](const void* sender, double percent) {
        NotificationCenter::defaultCenter().post(MSG_MyAVPlayerRecProgress, sender,
                                                 Dictionary{{"PERCENT", percent}});
        kittest::pump();
    };
    // A download panel open during an export is not driven by the export.
    setUpPanel(3);
    // Neither the report nor the stop may touch a type 3 panel: the bar stays at 0 and the task
    // can still be cancelled, though no sender has been named yet.
    report(&player, 0.5);
    EXPECT_EQ(mask.bar_progress->getProgress(), 0.0);
    NotificationCenter::defaultCenter().post(MSG_MyAVPlayerRecStop, &player);
    kittest::pump();
    EXPECT_TRUE(mask.isCancellable());

    setUpPanel(1);
    report(&otherPlayer, 0.5);
    EXPECT_EQ(percent(), "47%") << "no sender named: any player";
    mask.setReportSender(&player);
    // With a sender named, the other player's 0.8 is ignored and the label keeps the 47% of the
    // last accepted report.
    report(&otherPlayer, 0.8);
    EXPECT_EQ(percent(), "47%");
    report(&player, 0.8);
    EXPECT_EQ(percent(), "75%") << "0.8 x 0.95 in single precision is just below 0.76";
    NotificationCenter::defaultCenter().post(MSG_MyAVPlayerRecStop, &player);
    kittest::pump();
    EXPECT_EQ(percent(), "100%");
    // Forgets the address of a local variable before that variable goes out of scope.
    mask.setReportSender(nullptr);
}

TEST_F(MaskControllerTest, ReportsFromAnotherThreadAreShownOnTheMainThread) {
    setUpPanel(1);
    std::thread exporter([&] {
        for (int i = 1; i <= 50; ++i) {
            NotificationCenter::defaultCenter().post(MSG_MyAVPlayerRecProgress, nullptr,
                                                     Dictionary{{"PERCENT", i / 100.0}});
        }
        NotificationCenter::defaultCenter().post(MSG_MyAVPlayerRecStop, nullptr);
    });
    // The worker is joined while the main thread serves no events, so posting must not wait for
    // the main thread. All fifty reports, 0.01 to 0.50, and the stop behind them are handled after
    // this point.
    exporter.join();
    EXPECT_TRUE(kittest::waitUntil([&] { return mainButton() == "OK"; }));
    kittest::pump();
    // The reports were shown in order, and completion, queued last, filled the bar.
    EXPECT_EQ(percent(), "100%");
    EXPECT_DOUBLE_EQ(mask.bar_progress->getProgress(), 1.0);
}

// The cover is part of the owner's window, placed by the global frame it is given, and its
// half-transparent black darkens what the window shows: no compositor is needed for it.
TEST_F(MaskControllerTest, TheCoverIsDrawnInsideTheOwnersWindow) {
    // A plain white background gives the cover a known colour to darken, so the expected greys can
    // be worked out.
    QPalette white = owner.palette();
    white.setColor(QPalette::Window, Qt::white);
    owner.setPalette(white);
    owner.setAutoFillBackground(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    // Read after the window is exposed, since the window's place on the screen may differ from the
    // geometry asked for. The panel's frame is given in global coordinates and must come back as
    // (10, 40) inside the owner.
    const QPoint origin = owner.mapToGlobal(QPoint(0, 0));
    mask.showWindow();
    mask.setupDlgFrame(0, QRectF(origin.x() + 10, origin.y() + 40, 300, 200));
    kittest::pump();
    ASSERT_FALSE(mask.panel()->isWindow());
    EXPECT_EQ(mask.panel()->parentWidget(), &owner);
    EXPECT_EQ(mask.panel()->geometry(), QRect(10, 40, 300, 200));
    EXPECT_TRUE(mask.panel()->isVisible());
    const QImage shown = owner.grab().toImage();
    // The cover spans x 10 to 309 and y 40 to 239. The points (20, 50) and (305, 235) lie under
    // it, near opposite corners, and half-black over white gives 255 / 2, about 128. The other two
    // lie outside and stay white. The tolerance of 4 allows for rounding in the blending.
    const struct {
        QPoint at;
        int grey;
    } kCases[] = {{{5, 5}, 255}, {{20, 50}, 128}, {{305, 235}, 128}, {{400, 300}, 255}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
        EXPECT_NEAR(qGreen(shown.pixel(c.at)), c.grey, 4);
    }
    mask.close();
    EXPECT_FALSE(mask.panel()->isVisible());
}

TEST_F(MaskControllerTest, ReportsQueuedForADestroyedPanelAreDropped) {
    setUpPanel(1);
    auto* doomed = new MaskController(&owner);
    doomed->setupDlgFrame(1, kWindow);
    doomed->setProgress(0.5);                                 // queued
    doomed->setComplete();                                    // at once on this thread: a full bar
    std::thread([doomed] { doomed->setComplete(); }).join();  // queued
    mask.setProgress(0.5);  // queued behind the doomed panel's work
    // Guarded pointers, which turn null when their widgets are destroyed. The widgets outlive the
    // controller for a while, so the bar can still be read after the delete below.
    const QPointer<WindowOverlay> panel = doomed->panel();
    const QPointer<MyCustomViewP> bar = doomed->bar_progress;
    ASSERT_DOUBLE_EQ(bar->getProgress(), 1.0);
    delete doomed;

    // The queued work alone; the panel's deferred deletion comes after it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    EXPECT_EQ(percent(), "47%") << "work queued behind the destroyed panel's still runs";
    ASSERT_FALSE(bar.isNull());
    // A stale report of 0.5 drawn here would have moved the bar from 1.0 to 0.475.
    EXPECT_DOUBLE_EQ(bar->getProgress(), 1.0) << "a report queued for a destroyed panel is shown";

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull()) << "the panel outlives its controller";
}

// An owner may drop its panel while the panel's own post is delivered; the button handler must
// not touch the controller afterwards (a use after free that the address sanitizer reports).
TEST(MaskControllerOwnerTest, OwnerMayDeleteThePanelWhileItsPostIsDelivered) {
    QWidget owner;
    // One case for each kind of press that posts. In the share case two posts would normally
    // follow each other, so the deletion during the first must also suppress the second; types 4
    // and 5 would normally close the panel after posting.
    const struct {
        int type;
        bool finishFirst;
        bool share;
    } kCases[] = {
        {1, false, false}, {2, true, false}, {2, true, true},   {3, false, false},
        {4, false, false}, {5, true, false}, {6, false, false}, {7, false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message()
                     << c.type << " finished " << c.finishFirst << " share " << c.share);
        auto* doomed = new MaskController(&owner);
        doomed->showWindow();
        doomed->setupDlgFrame(c.type, kWindow);
        // The type 3 case deletes this file when it is stopped, so the path must not be one that
        // anything else uses.
        doomed->setOutputFile(QUrl::fromLocalFile("/tmp/zss-mask-owner.mp4"));
        if (c.finishFirst) {
            doomed->setComplete();
        }
        kittest::pump();
        int heard = 0;
        std::vector<NotificationCenter::Token> tokens;
        for (auto name : {MSG_MyAVPlayerRecCancel, MSG_MyAVPlayerRecFinished,
                          MSG_MyWiFiDownloadCancel, MSG_MyMultiUploaded, MSG_MyViewerExportCanceled,
                          MSG_MyViewerShare, MSG_MyMultiDeleteCanceled}) {
            // The pointer is captured by reference, so the observer can delete the controller in
            // the middle of its own button handler and leave null behind for the checks.
            tokens.push_back(NotificationCenter::defaultCenter().addObserver(
                name, doomed, [&doomed, &heard](const Notification&) {
                    ++heard;
                    delete doomed;
                    doomed = nullptr;
                }));
        }
        if (c.share) {
            doomed->onBtnShare();
        } else {
            doomed->onBtnCancel();
        }
        EXPECT_EQ(heard, 1) << "nothing more is posted by a deleted panel";
        EXPECT_EQ(doomed, nullptr);
        // Does nothing after a successful case, where the pointer is null; if no notification
        // came, it frees the controller before the next case.
        delete doomed;
        kittest::pump();
    }
}

}  // namespace
}  // namespace kit
