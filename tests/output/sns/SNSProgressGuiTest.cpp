// Upload progress on a real progress panel: a page that moves its panel from didSendData, as the
// uploading pages do, over a resumable upload to the fake service.
#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include "SnsQtSupport.h"
#include "SnsTestSupport.h"
#include "kit/MainQueueQtExecutor.h"
#include "kit/MaskController.h"
#include "output/sns/SNSAccountData.h"
#include "output/sns/SNSController.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "snsfake/SNSFake.h"

namespace {

// Each progress report moves the panel at once and queues a task that notes what the panel then
// shows. The test therefore waits for allShown() and not just for the final answer.
class ProgressPage : public SNSDelegate {
public:
    // One report as sent, beside the bar position and the percent text read from the panel after
    // it.
    struct Shown {
        double reported;
        double bar;
        std::string percent;
    };

    explicit ProgressPage(kit::MaskController& mask) : mask_(mask) {}
    void mySNSResultLogIn(SNSController&, const SNSResult& r) override { signedIn = r.result; }
    void mySNSDidSendData(SNSController&, const SNSResult& r) override {
        // Both counts become doubles before the division; as integers, every report short of the
        // end would come out as 0.
        const double current = static_cast<double>(r.responce->get("current").toInt());
        const double total = static_cast<double>(r.responce->get("total").toInt());
        mask_.setProgress(current / total);
        ++reports;
        // The panel shows a report on the main queue; read it in the next task queued there, as
        // a page never runs the queue from inside this callback (the next report would run
        // nested and overtake this one).
        platform::MainQueue::async([shown = shown, bar = mask_.bar_progress,
                                    text = mask_.text_progress, reported = current / total] {
            if (bar && text) {
                // A report whose bar or text is absent adds no entry, so allShown() then stays
                // false and the test's wait runs out.
                shown->push_back(
                    {reported, bar->getProgress(), text->text().trimmed().toStdString()});
            }
        });
    }
    void mySNSResultPostMovie(SNSController&, const SNSResult& r) override {
        finished = r.result;
        done = true;
    }
    // The answer to the post can arrive while reading tasks are still queued, so done alone is not
    // enough: the entries must have caught up with the reports.
    bool allShown() const { return done && shown->size() == reports; }

    // Shared with the queued tasks, each of which holds its own reference, so a task that runs
    // after the page is gone still has a vector to write to.
    std::shared_ptr<std::vector<Shown>> shown = std::make_shared<std::vector<Shown>>();
    size_t reports = 0;
    bool signedIn = false;
    bool finished = false;
    bool done = false;

private:
    kit::MaskController& mask_;
};

TEST(SNSProgressGuiTest, DidSendDataMovesAnUploadPanelToTheMatchingPercentage) {
    SNSFake fake;
    ASSERT_TRUE(fake.running());
    auto& d = platform::UserDefaults::standard();
    ASSERT_TRUE(d.set("SNS_YT_TokenURL", fake.baseURL() + "/token").ok());
    ASSERT_TRUE(d.set("SNS_YT_UploadURL", fake.baseURL() + "/upload/videos").ok());
    ASSERT_TRUE(d.set("SNS_YT_ClientID", "gui-client").ok());
    // With chunks of 262,144 bytes, the 1,000,000 byte movie below takes three full chunks and a
    // last one of 213,568, which is why at least four reports are expected.
    ASSERT_TRUE(d.set("SNS_YT_ChunkBytes", 256 * 1024).ok());
    auto tokens = std::make_shared<snstest::MemoryCredentialStore>();
    // The in-memory store must be in place before the account is saved and the controller signs
    // in, so that the token never goes to the desktop's credential store.
    SNSCredentialStore::replaceSystemForTesting(tokens);
    {
        SNSAccountData data;
        data.readSNSAccountSettings();
        data.setNickNameIndexNickname(1, 0, "gui");
        data.setTokenIndexToken(1, 0, "1//gui");
        ASSERT_TRUE(data.saveSNSAccountSettings());
    }
    // The fake has to know the same token that was saved for the account, or the sign-in would be
    // refused.
    fake.addRefreshToken("1//gui");

    QWidget owner;
    owner.resize(800, 600);
    kit::MaskController mask(&owner);
    mask.showWindow();
    mask.setupDlgFrame(5, QRectF(0, 0, 800, 600));
    mask.setProgress(0);
    ASSERT_EQ(mask.type(), 5);

    auto page = std::make_shared<ProgressPage>(mask);
    auto c = SNSController::createRectUIType(page, {0, 0, 800, 600}, 3);
    c->loginSns("gui", 1);
    // The post needs a signed-in controller, and loginSns gives its answer through the delegate,
    // so the events are pumped until it comes.
    ASSERT_TRUE(snstest::pumpUntil([&] { return page->signedIn; }));
    snstest::TempDir dir;
    const std::string movie = (dir.path / "m.mp4").string();
    {
        FILE* f = fopen(movie.c_str(), "wb");
        std::string bytes(1000 * 1000, 'x');
        fwrite(bytes.data(), 1, bytes.size(), f);
        // Closing flushes the buffered bytes, so the upload finds the file at its full size.
        fclose(f);
    }
    c->postMovieUrlTitleDescriptionTypeSns("", movie, "t", "d", 1, 1);
    ASSERT_TRUE(snstest::pumpUntil([&] { return page->allShown(); }));
    EXPECT_TRUE(page->finished);
    ASSERT_GE(page->shown->size(), 4u);
    for (const auto& s : *page->shown) {
        SCOPED_TRACE(s.reported);
        if (s.reported >= kit::MaskController::kCreepThreshold) {
            continue;  // the panel creeps on by itself from there
        }
        // The bar shows the reported fraction times kShownScale, not the fraction itself.
        EXPECT_DOUBLE_EQ(s.bar, s.reported * kit::MaskController::kShownScale);
        // The percent text is cut down to a whole number, not rounded: 26.9 would read as 26%.
        EXPECT_EQ(
            s.percent,
            std::to_string(static_cast<int>(s.reported * kit::MaskController::kShownScale * 100)) +
                "%");
    }
    EXPECT_EQ(page->shown->back().reported, 1.0);
    EXPECT_TRUE(mask.isCreeping());
    SNSCredentialStore::replaceSystemForTesting(nullptr);
}

}  // namespace
