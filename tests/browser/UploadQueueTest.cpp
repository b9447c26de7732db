// The Playback page's upload queue through the real upload controller against the loopback fake
// of the upload services, with an in-memory credential store; the 0.5 s pauses are held on a
// main queue the test drives.

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "GridTestSupport.h"
#include "browser/UploadQueue.h"
#include "kit/KitStrings.h"
#include "kit/MaskController.h"
#include "output/sns/SnsNetFixture.h"

using browsertest::DialogAnswerer;
using browsertest::DrivenQueueScope;
using gridtest::waitFor;
using std::chrono::milliseconds;

namespace {

class UploadQueueTest : public snstest::SNSNetTest {
protected:
    void SetUp() override {
        SNSNetTest::SetUp();
        driven.queue->setHoldFrom(milliseconds(100));  // the layers' own short delays run
        owner.resize(800, 540);
        owner.show();
        queue.setShareDialogForTesting([this](const QRectF&, bool still) {
            dialogStills.push_back(still);
            return answer;
        });
        for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) {
            movies.push_back(QFURL::fileURL(makeFile(name, 300 * 1024)).toString());
        }
    }
    void TearDown() override {
        queue.hiddenMaskLoading();
        SNSNetTest::TearDown();
    }
    // Waits for the next 0.5 s pause of the queue and lets it run.
    void runPause() {
        ASSERT_TRUE(waitFor([&] { return driven.queue->waiting() > 0; }));
        EXPECT_EQ(driven.queue->runDelayed(), std::vector<milliseconds>{milliseconds(500)});
    }
    size_t uploadsStarted() const { return requestsTo("POST", "/upload/videos").size(); }
    std::string panelFile() const {
        return queue.maskdlg() ? queue.maskdlg()->outputFileURL().fileName().toStdString() : "";
    }

    DrivenQueueScope driven;
    QWidget owner;
    UploadQueue queue{&owner};
    std::optional<platform::Dictionary> answer = platform::Dictionary{
        {"SNSIndex", 1},        {"SNSShareType", 1},     {"SNSTitle", "Title"},
        {"SNSDescription", ""}, {"SNSNickname", "main"}, {"SNSHasStill", false}};
    std::vector<bool> dialogStills;
    std::vector<std::string> movies;
};

}  // namespace

TEST_F(UploadQueueTest, MoviesArePostedInOrderEachHalfASecondAfterTheLast) {
    storeAccount(1, 0, "main", "1//stored-refresh");
    queue.onBtnShare(movies);
    ASSERT_NE(queue.maskdlg(), nullptr);
    EXPECT_EQ(queue.maskdlg()->type(), 5);
    EXPECT_EQ(panelFile(), "a.mp4");
    for (const char* next : {"b.mp4", "c.mp4"}) {
        SCOPED_TRACE(next);
        runPause();
        EXPECT_EQ(panelFile(), next);
    }
    ASSERT_TRUE(waitFor([&] { return uploadsStarted() == 3; }));
    ASSERT_TRUE(waitFor([&] { return fake.videoByteCount() == 300 * 1024; }));
    EXPECT_TRUE(queue.filesUpload().empty());
    EXPECT_EQ(dialogStills, std::vector<bool>{false});
    EXPECT_EQ(driven.queue->waiting(), 0u) << "no pause after the last file";
}

TEST_F(UploadQueueTest, ClosingThePanelCancelsThePostUnderWayAndPostsNothingMore) {
    storeAccount(1, 0, "main", "1//stored-refresh");
    fake.setFaults({.slowAnswer = milliseconds(50)});
    queue.onBtnShare(movies);
    runPause();
    ASSERT_TRUE(waitFor([&] { return uploadsStarted() == 2; }));
    queue.maskdlg()->onBtnCancel();  // the panel's button in the upload types
    ASSERT_TRUE(waitFor([&] { return queue.maskdlg() == nullptr; }));
    EXPECT_EQ(queue.controller(), nullptr) << "cancelled and dropped";
    EXPECT_EQ(queue.filesUpload().size(), 1u) << "the third file stays";
    fake.setFaults({});
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
    }
    EXPECT_EQ(driven.queue->waiting(), 0u);
    EXPECT_EQ(uploadsStarted(), 2u);
}

TEST_F(UploadQueueTest, RefusalsAndFailuresAreShownAndCloseThePanel) {
    DialogAnswerer dialogs;
    // A photo for the video service is refused before anything happens.
    queue.onBtnShare({movies[0], QFURL::fileURL(makeFile("p.JPG", 10)).toString()});
    EXPECT_EQ(dialogStills.back(), true);
    EXPECT_EQ(queue.maskdlg(), nullptr);
    EXPECT_EQ(queue.controller(), nullptr);
    ASSERT_EQ(dialogs.warnings.size(), 1u);
    EXPECT_EQ(dialogs.warnings[0],
              kit::KitStrings::localized("STR_YouTube_Movies_Only").toStdString() + "|<p.JPG>");

    // A refused sign-in (no such account) warns and closes the panel.
    queue.onBtnShare(movies);
    ASSERT_TRUE(waitFor([&] { return dialogs.warnings.size() == 2; }));
    EXPECT_EQ(queue.maskdlg(), nullptr);
    EXPECT_EQ(uploadsStarted(), 0u);

    // The service's failure text is shown as it stands, never used as a format.
    storeAccount(1, 0, "main", "1//stored-refresh");
    queue.onBtnShare(movies);
    SNSResult failure;
    failure.responce = platform::Dictionary{{"code", 190}, {"message", "%s%n"}};
    queue.result(queue.generation(), UploadQueueSink::Kind::Fail, failure);
    ASSERT_EQ(dialogs.warnings.size(), 3u);
    EXPECT_EQ(dialogs.warnings[2], "error code:190\r\nerror message:%s%n|");
    EXPECT_EQ(queue.maskdlg(), nullptr);
    EXPECT_EQ(queue.controller(), nullptr);
}

TEST_F(UploadQueueTest, ProgressAndAnOlderQueuesLateResult) {
    storeAccount(1, 0, "main", "1//stored-refresh");
    fake.setFaults({.holdTokenAnswers = true});  // the sign-in stays pending
    queue.onBtnShare(movies);
    const struct {
        int64_t current, total;
        double fraction;
    } kCases[] = {{512, 2048, 0.25}, {5, 0, 0.0}};
    const uint64_t first = queue.generation();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.current);
        SNSResult progress;
        progress.result = true;
        progress.responce = platform::Dictionary{{"current", c.current}, {"total", c.total}};
        queue.result(first, UploadQueueSink::Kind::SendData, progress);
        // The panel shows 95 % of what it is handed.
        const double shown = c.fraction * kit::MaskController::kShownScale;
        EXPECT_TRUE(waitFor([&] { return queue.maskdlg()->bar_progress->getProgress() == shown; }))
            << queue.maskdlg()->bar_progress->getProgress();
    }
    // A new Share press: the first queue's success arriving now starts nothing.
    answer->set("SNSTitle", "Second");
    queue.onBtnShare({movies[2]});
    ASSERT_GT(queue.generation(), first);
    SNSResult ok;
    ok.result = true;
    queue.result(first, UploadQueueSink::Kind::LogIn, ok);
    queue.result(first, UploadQueueSink::Kind::Post, ok);
    EXPECT_EQ(queue.filesUpload().size(), 1u) << "the new queue waits for its own sign-in";
    EXPECT_EQ(driven.queue->waiting(), 0u);
    fake.setFaults({});
    ASSERT_TRUE(waitFor([&] { return queue.filesUpload().empty(); })) << "its own sign-in posts";
    ASSERT_TRUE(waitFor([&] { return uploadsStarted() == 1; }));
}
