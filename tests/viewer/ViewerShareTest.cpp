// Sharing an output from the overlay against the fake upload services: a movie and a photo end
// complete, refusals and failures are shown literally and close the panel, results hop to the
// main thread, an earlier share's late result is ignored, and closing the panel stops the upload.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <thread>

#include "../output/OutputDialogTestSupport.h"
#include "../output/sns/SnsNetFixture.h"
#include "ViewerOSDTestSupport.h"
#include "kit/KitNotifications.h"
#include "kit/KitStrings.h"
#include "platform/FileURL.h"
#include "platform/UserDefaults.h"
#include "snsfake/SNSFake.h"
#include "viewer/ViewerRecController.h"

namespace {

using viewer::ViewerRecController;
using viewertest::OSDBench;
using viewertest::pumpUntil;

// Presses OK on every share dialog as it shows.
class ShareAnswerer {
public:
    ShareAnswerer() {
        timer_.setInterval(5);
        // The expectation on shown right after share() holds without any pumping in the test, so
        // the dialog must be answered while the notification is still being posted. A timer can do
        // that because it fires from whichever event loop is running.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                // A dialog may still be visible at the next 5 ms tick, so each one is clicked
                // once. The QPointer entries turn null when their widget dies, so a later dialog
                // at the same address still counts as new.
                if (w->objectName() == "ShareDialog" && w->isVisible() && !answered_.contains(w)) {
                    answered_.push_back(w);
                    ++shown;
                    w->findChild<kit::MyButton*>("btn_OK")->click();
                }
            }
        });
        timer_.start();
    }
    int shown = 0;

private:
    QList<QPointer<QWidget>> answered_;
    QTimer timer_;
};

// The fake services with the settings pointing at them and an in-memory credential store, as
// the upload tests have them, plus the overlay.
class ViewerShareTest : public snstest::SNSNetTest {
protected:
    void SetUp() override {
        // Accounts are cleared on both sides of a test, so none leaks in from an earlier one or
        // out to the next.
        outputtest::clearAccounts();
        SNSNetTest::SetUp();
    }
    void TearDown() override {
        // The overlay goes first, while the base fixture that its uploads rely on is still set up.
        bench.reset();
        SNSNetTest::TearDown();
        outputtest::clearAccounts();
    }
    // Starts from default faults and lets the caller change just the fields it needs.
    template <class F>
    static SNSFake::Faults faults(F change) {
        SNSFake::Faults f;
        change(f);
        return f;
    }
    // The panel's Share (or the trim panel's): "MyViewerOSDShare" {"OutputURL": file URL}.
    void share(const std::string& file) {
        platform::Dictionary info;
        info.set(kit::kKeyOutputURL, platform::FileURL::fromPath(file));
        platform::NotificationCenter::defaultCenter().post(kit::MSG_MyViewerShare, this, info);
    }
    ViewerRecController& rec() { return bench->osd->recController(); }
    // Completion is read from the panel's button, whose caption becomes the localized OK. A closed
    // panel counts as not complete, so waiting on this after a failure runs into the time limit.
    bool completed() {
        kit::MaskController* m = rec().maskdlg();
        return m != nullptr && m->btn_cancel->_btnstr == kit::KitStrings::localized("STR_OK");
    }

    platform::media::testing::ScratchDir clips;
    std::unique_ptr<OSDBench> bench = std::make_unique<OSDBench>();
    outputtest::WarningAnswerer warnings;
    ShareAnswerer answers;
};

TEST_F(ViewerShareTest, AMovieIsPostedWithProgressAndCompletes) {
    storeAccount(1, 0, "main", "1//stored-refresh");
    const std::string movie = makeFile("out.mp4", 700 * 1024);
    share(movie);
    EXPECT_EQ(answers.shown, 1);
    ASSERT_NE(rec().maskdlg(), nullptr);
    EXPECT_EQ(rec().maskdlg()->type(), ViewerRecController::kPanelUploadVideo);
    EXPECT_EQ(rec().paramUpload().get("fileURL").toString(), movie);
    double highest = 0;
    ASSERT_TRUE(pumpUntil([&] {
        // pumpUntil checks its condition before each pass of events, so the bar is sampled there
        // while the upload runs.
        if (rec().maskdlg() != nullptr) {
            highest = std::max(highest, rec().maskdlg()->bar_progress->getProgress());
        }
        return completed();
    }));
    EXPECT_GT(highest, 0.0);
    EXPECT_EQ(fake.videoByteCount(), 700u * 1024);
    EXPECT_TRUE(warnings.messages.empty());
}

TEST_F(ViewerShareTest, ProgressIsCurrentOverTotalAndResultsHopToTheMainThread) {
    storeAccount(1, 0, "main", "1//stored-refresh");
    // The delayed answer keeps the real upload from moving the bar before the hand-made progress
    // is checked.
    fake.setFaults(
        faults([](SNSFake::Faults& f) { f.slowAnswer = std::chrono::milliseconds(200); }));
    share(makeFile("slow.mp4", 300 * 1024));
    ASSERT_NE(rec().sns(), nullptr);
    // The controller holds its delegate weakly; this strong reference keeps the relay alive while
    // the worker calls it.
    std::shared_ptr<SNSDelegate> relay = rec().sns()->delegate.lock();
    ASSERT_NE(relay, nullptr);
    SNSResult progress;
    progress.result = true;
    progress.responce = platform::Dictionary{{"current", 1}, {"total", 4}};
    SNSController& sns = *rec().sns();
    std::thread worker([&] { relay->mySNSDidSendData(sns, progress); });
    // After the join the relay call has returned, but no events have been pumped, so a bar still
    // at 0 shows that the update was queued.
    worker.join();
    // Nothing happened on the worker: the panel changes once the main queue runs.
    EXPECT_EQ(rec().maskdlg()->bar_progress->getProgress(), 0.0);
    ASSERT_TRUE(pumpUntil([&] { return rec().maskdlg()->bar_progress->getProgress() > 0; }));
    // 1 of 4 is 0.25 of the bar, scaled by kShownScale.
    EXPECT_NEAR(rec().maskdlg()->bar_progress->getProgress(),
                0.25 * kit::MaskController::kShownScale, 1e-9);
}

TEST_F(ViewerShareTest, APhotoGoesToThePhotoService) {
    storeAccount(0, 0, "fay", "EAAB-stored");
    const std::string photo = viewertest::writeStill(clips, "photo.jpg");
    share(photo);
    ASSERT_NE(rec().maskdlg(), nullptr);
    EXPECT_TRUE(rec().paramUpload().get("SNSHasStill").toBool());
    EXPECT_EQ(rec().maskdlg()->type(), ViewerRecController::kPanelUploadPhoto);
    ASSERT_TRUE(pumpUntil([&] { return completed(); }));
    EXPECT_FALSE(fake.photoBytes().empty());
    EXPECT_TRUE(warnings.messages.empty());
}

TEST_F(ViewerShareTest, FailuresAreShownLiterallyAndCloseThePanel) {
    // A refused sign-in.
    storeAccount(1, 0, "main", "1//stored-refresh");
    fake.setFaults(faults([](SNSFake::Faults& f) { f.invalidGrant = true; }));
    share(makeFile("refused.mp4", 10 * 1024));
    ASSERT_TRUE(pumpUntil([&] { return !warnings.messages.empty(); }));
    EXPECT_EQ(rec().maskdlg(), nullptr);
    EXPECT_EQ(rec().sns(), nullptr);

    // A 403 whose message looks like a format.
    fake.setFaults(SNSFake::Faults{});
    // Emptied so that the count of one below covers just the second failure.
    warnings.messages.clear();
    share(makeFile("forbidden.mp4", 10 * 1024));
    ASSERT_NE(rec().sns(), nullptr);
    SNSResult refusal;
    // Passed through a formatter, this text would be altered or would read missing arguments; it
    // has to come out character for character.
    refusal.responce = platform::Dictionary{{"code", 403}, {"message", "%s%n%@"}};
    rec().didFailWithError(*rec().sns(), refusal);
    ASSERT_EQ(warnings.messages.size(), 1u);
    EXPECT_NE(warnings.messages[0].find("error message:%s%n%@"), std::string::npos)
        << warnings.messages[0];
    EXPECT_NE(warnings.messages[0].find("error code:403"), std::string::npos);
    EXPECT_EQ(rec().maskdlg(), nullptr);
    EXPECT_EQ(rec().sns(), nullptr);
}

TEST_F(ViewerShareTest, AnEarlierSharesLateResultIsIgnored) {
    storeAccount(1, 0, "main", "1//stored-refresh");
    // Keeps both uploads unfinished during the short pump below, so a completed panel could come
    // only from the late result.
    fake.setFaults(
        faults([](SNSFake::Faults& f) { f.slowAnswer = std::chrono::milliseconds(300); }));
    share(makeFile("first.mp4", 10 * 1024));
    ASSERT_NE(rec().sns(), nullptr);
    // Holding the first controller keeps it valid after the second share replaces it, and keeps
    // its address from being reused, which the comparison below depends on.
    std::shared_ptr<SNSController> first = rec().sns()->shared_from_this();
    std::shared_ptr<SNSDelegate> firstRelay = first->delegate.lock();
    share(makeFile("second.mp4", 10 * 1024));
    ASSERT_NE(rec().sns(), first.get());
    SNSResult done;
    done.result = true;
    firstRelay->mySNSResultPostMovie(*first, done);
    // The condition never holds, so this just runs events for the given time, enough for a queued
    // result to arrive.
    pumpUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_FALSE(completed());
    EXPECT_TRUE(warnings.messages.empty());
}

TEST_F(ViewerShareTest, ClosingTheUploadPanelStopsTheTransfer) {
    storeAccount(1, 0, "main", "1//stored-refresh");
    fake.setFaults(
        faults([](SNSFake::Faults& f) { f.slowAnswer = std::chrono::milliseconds(100); }));
    const size_t size = 4 * 1024 * 1024;
    share(makeFile("long.mp4", size));
    // Waits for the first bytes, so that the close interrupts a transfer already under way.
    ASSERT_TRUE(pumpUntil([&] { return fake.videoByteCount() > 0; }));
    rec().maskdlg()->onBtnCancel();  // the upload panel's button
    EXPECT_EQ(rec().maskdlg(), nullptr);
    EXPECT_EQ(rec().sns(), nullptr);
    const uint64_t atClose = fake.videoByteCount();
    // Give a running upload time to go on; it must not.
    pumpUntil([] { return false; }, std::chrono::milliseconds(800));
    // For example, closing at 524288 bytes allows up to 786432 of the 4194304.
    EXPECT_LE(fake.videoByteCount(), atClose + 256 * 1024);  // at most the chunk in flight
    // The previous check would also pass had everything arrived before the close; this one rules
    // that out.
    EXPECT_LT(fake.videoByteCount(), size);
    EXPECT_TRUE(warnings.messages.empty());
}

}  // namespace
