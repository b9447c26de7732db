// The Stitch page's upload after an export of a stitched panorama, against the loopback fake of
// both services: the panel by target, progress, a resumed 5xx, a refused chunk, a refused sign-in
// and an upload stopped by closing its panel.

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../output/sns/SnsTestSupport.h"
#include "StitchWindowSupport.h"
#include "kit/KitStrings.h"
#include "output/sns/SNSAccountData.h"
#include "output/sns/SNSCredentialStore.h"
#include "platform/UserDefaults.h"
#include "snsfake/SNSFake.h"

namespace {

constexpr size_t kUploadBytes = 1200 * 1000;

class StitchWindowUploadTest : public stitchtest::StitchWindowFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(fake.running());
        const std::string base = fake.baseURL();
        ASSERT_TRUE(snstest::pointServicesAtFake(base));
        SNSCredentialStore::replaceSystemForTesting(tokens);
        storeAccount(1, "main", "1//stored-refresh");
        storeAccount(0, "main", "EAAB-stored");
        StitchWindowFixture::SetUp();
        pano = QString::fromStdString(
            playertest::cameraMovie(dir, "pano.mp4", 256, 128, 1.0, false, 3));
        upload = file("upload.mp4");
        std::string bytes(kUploadBytes, '\0');
        for (size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<char>((i * 7919) >> 3);
        }
        std::ofstream(upload.toStdString(), std::ios::binary) << bytes;
    }
    void TearDown() override {
        StitchWindowFixture::TearDown();
        SNSCredentialStore::replaceSystemForTesting(nullptr);
        platform::MainQueue::drain();
    }
    static void set(const char* key, platform::Value v) {
        ASSERT_TRUE(platform::UserDefaults::standard().set(key, std::move(v)).ok());
    }
    void storeAccount(int service, const std::string& nickname, const std::string& token) {
        SNSAccountData data;
        data.readSNSAccountSettings();
        data.setNickNameIndexNickname(service, 0, nickname);
        data.setTokenIndexToken(service, 0, token);
        data.setExpiryIndexExpiry(service, 0, 4.0e9);
        ASSERT_TRUE(data.saveSNSAccountSettings());
        if (service == 1) {
            fake.addRefreshToken(token);
        } else {
            fake.addPhotoToken(token);
        }
    }
    // The panorama's export: the output dialog ends with OK having chosen the upload.
    void exportPanorama(int target) {
        openClips(pano, QString());
        answers.outputDialogs.push_back([this, target](kit::MyCustomPanel* p) {
            player->setOutputFile(upload.toStdString());
            player->setOutputYoutube(static_cast<uint32_t>(target));
            player->setOutputSNSNinckname("main");
            player->setOutputYoutubeTitle("title");
            player->setOutputYoutubeDescription("description");
            player->setOutputYoutubeType(1);
            p->stopModalWithCode(1);
        });
        page->StitchPreviewWindowOnBtnOutput(nullptr, nullptr);
    }
    bool panelShowsDone() const {
        return page->progressPanel() != nullptr &&
               page->progressPanel()->text_progress->text().trimmed() == "100%";
    }
    // Waits for the upload's end. A failed upload warns and closes its panel, which ends the
    // wait at once instead of after the whole limit; either way a miss says what the page
    // showed and what the fake was asked last.
    ::testing::AssertionResult uploadFinishes(double* shown = nullptr) {
        const bool ended = kittest::waitUntil(
            [&] {
                if (page->progressPanel() == nullptr) {
                    return true;
                }
                if (shown != nullptr) {
                    *shown = std::max(*shown, page->progressPanel()->bar_progress->getProgress());
                }
                return panelShowsDone() || !answers.warnings.empty();
            },
            60000);
        if (panelShowsDone()) {
            return ::testing::AssertionSuccess();
        }
        ::testing::AssertionResult miss = ::testing::AssertionFailure();
        miss << (ended ? "the upload ended short of 100%" : "no end within 60 s") << "; panel "
             << (page->progressPanel() != nullptr
                     ? page->progressPanel()->text_progress->text().toStdString()
                     : std::string("closed"))
             << "; warnings: " << answers.warningText() << "; video bytes "
             << fake.videoByteCount() << ", photo movie bytes " << fake.photoMovieBytes().size()
             << "; last requests:";
        const std::vector<SNSFake::Request> asked = fake.requests();
        for (size_t i = asked.size() > 8 ? asked.size() - 8 : 0; i < asked.size(); ++i) {
            miss << " " << asked[i].method << " " << asked[i].target.substr(0, 48);
        }
        return miss;
    }

    SNSFake fake;
    std::shared_ptr<snstest::MemoryCredentialStore> tokens =
        std::make_shared<snstest::MemoryCredentialStore>();
    QString pano;
    QString upload;
};

TEST_F(StitchWindowUploadTest, APanoramaUploadsAtOnceToTheChosenService) {
    const struct {
        int target;
        int panel;
    } kCases[] = {{1, workspace::StitchWindow::kPanelUploadYouTube},
                  {2, workspace::StitchWindow::kPanelUploadFacebook}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.target);
        exportPanorama(c.target);
        ASSERT_NE(page->progressPanel(), nullptr);
        EXPECT_EQ(page->progressPanel()->type(), c.panel);
        double shown = 0;
        ASSERT_TRUE(uploadFinishes(&shown));
        EXPECT_GT(shown, 0.0);
        EXPECT_FALSE(page->isUploading());
        const std::string received = c.target == 1 ? fake.videoBytes() : fake.photoMovieBytes();
        EXPECT_EQ(received.size(), kUploadBytes);
        EXPECT_TRUE(answers.warnings.empty()) << answers.warningText();
        page->progressPanel()->btn_cancel->click();
        ASSERT_TRUE(kittest::waitUntil([&] { return page->progressPanel() == nullptr; }));
        ASSERT_TRUE(page->onBtnExit(nullptr));
    }
}

TEST_F(StitchWindowUploadTest, AServerErrorInTheMiddleResumes) {
    SNSFake::Faults faults;
    faults.serverErrorOnChunk = 2;
    fake.setFaults(faults);
    exportPanorama(1);
    ASSERT_TRUE(uploadFinishes());
    EXPECT_EQ(fake.videoBytes().size(), kUploadBytes);
    EXPECT_TRUE(answers.warnings.empty()) << answers.warningText();
}

// A busy main thread gets an upload's last reports and its end all at once: reports queued for
// display before the end must not take the finished panel back below 100%.
TEST_F(StitchWindowUploadTest, AnEndThatArrivesWithTheLastReportsStaysAtFull) {
    const struct {
        int target;
        const char* method;
        const char* lastRequest;  // what the service gets last
    } kCases[] = {{1, "PUT", "-1199999/1200000"}, {2, "POST", "finish"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.target);
        SNSFake::Faults faults;
        faults.photoChunkBytes = 256 * 1024;
        fake.setFaults(faults);
        fake.clearRequests();
        exportPanorama(c.target);
        ASSERT_TRUE(kittest::waitUntil(
            [&] {
                return page->progressPanel() != nullptr &&
                       page->progressPanel()->bar_progress->getProgress() > 0;
            },
            60000));
        // Hold the main thread until the service took the last request, and a little longer
        // for the layer to queue its answers.
        auto lastSent = [&] {
            for (const auto& r : fake.requests()) {
                if (r.method == c.method &&
                    (r.headers.count("content-range") != 0
                         ? r.headers.at("content-range").find(c.lastRequest) != std::string::npos
                         : r.fields.count("upload_phase") != 0 &&
                               r.fields.at("upload_phase") == c.lastRequest)) {
                    return true;
                }
            }
            return false;
        };
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!lastSent() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(lastSent());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_TRUE(kittest::waitUntil([&] { return !page->isUploading(); }, 20000));
        kittest::pump();
        EXPECT_TRUE(panelShowsDone()) << page->progressPanel()->text_progress->text().toStdString();
        EXPECT_TRUE(answers.warnings.empty()) << answers.warningText();
        page->progressPanel()->btn_cancel->click();
        ASSERT_TRUE(kittest::waitUntil([&] { return page->progressPanel() == nullptr; }));
        ASSERT_TRUE(page->onBtnExit(nullptr));
    }
}

TEST_F(StitchWindowUploadTest, ARefusedChunkShowsTheServicesErrorAndClosesThePanel) {
    SNSFake::Faults faults;
    faults.quotaOnChunk = 2;
    fake.setFaults(faults);
    exportPanorama(1);
    ASSERT_TRUE(kittest::waitUntil([&] { return !answers.warnings.empty(); }, 60000));
    // The service's own text is shown, not only that the upload failed.
    const QString shown = answers.warnings.front();
    EXPECT_TRUE(shown.startsWith("error code:") ||
                shown.startsWith(kit::KitStrings::localized("STR_Upload_Failed") + "\n"))
        << shown.toStdString();
    EXPECT_GT(shown.size(), kit::KitStrings::localized("STR_Upload_Failed").size() + 1);
    ASSERT_TRUE(kittest::waitUntil([&] { return page->progressPanel() == nullptr; }));
    EXPECT_FALSE(page->isUploading());
}

TEST_F(StitchWindowUploadTest, ARefusedSignInWarnsAndClosesThePanel) {
    SNSFake::Faults faults;
    faults.invalidGrant = true;
    fake.setFaults(faults);
    exportPanorama(1);
    ASSERT_TRUE(kittest::waitUntil([&] { return !answers.warnings.empty(); }, 60000));
    // The service's reason is shown, not only that the upload failed.
    EXPECT_TRUE(answers.warnings.front().contains("invalid_grant"))
        << answers.warnings.front().toStdString();
    ASSERT_TRUE(kittest::waitUntil([&] { return page->progressPanel() == nullptr; }));
}

TEST_F(StitchWindowUploadTest, ClosingThePanelStopsTheUpload) {
    // The second chunk's answer waits, so the panel is closed while the upload is under way
    // however late the main thread sees the first progress; only the cancel, not the idle limit
    // (raised here), ends that request.
    set("SNS_IdleTimeoutMs", 600000);
    SNSFake::Faults faults;
    faults.holdFromChunk = 2;
    fake.setFaults(faults);
    exportPanorama(1);
    ASSERT_TRUE(kittest::waitUntil(
        [&] {
            return page->progressPanel() != nullptr &&
                   page->progressPanel()->bar_progress->getProgress() > 0;
        },
        60000));
    // The request that waits for its answer has arrived (a cancel before it is sent stops the
    // upload without one).
    ASSERT_TRUE(kittest::waitUntil(
        [&] {
            for (const SNSFake::Request& r : fake.requests()) {
                if (r.method == "PUT" && r.headers.count("content-range") != 0 &&
                    r.headers.at("content-range").rfind("bytes 262144-", 0) == 0) {
                    return true;
                }
            }
            return false;
        },
        60000));
    page->progressPanel()->btn_cancel->click();
    ASSERT_TRUE(kittest::waitUntil([&] { return page->progressPanel() == nullptr; }));
    EXPECT_FALSE(page->isUploading());
    EXPECT_TRUE(kittest::waitUntil([&] { return fake.abandonedHolds() == 1; }, 30000));
    EXPECT_LT(fake.videoByteCount(), kUploadBytes);
    EXPECT_TRUE(answers.warnings.empty()) << answers.warningText();
}

}  // namespace
