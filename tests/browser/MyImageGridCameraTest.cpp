// The grid's camera side without a camera: lists and thumbnails handed to its playback sink from
// the link's queue, as the link would, including hostile lists.

#include <gtest/gtest.h>

#include "GridTestSupport.h"
#include "browser/MyImageGrid.h"
#include "browser/MyImageGridPlaybackSink.h"
#include "camera/files/QFFileInfoKeys.h"
#include "platform/DispatchQueue.h"

using gridtest::Host;
using gridtest::waitFor;
using platform::Dictionary;

namespace {

// Builds one record as the camera's list would hold it. A null index leaves the key out
// altogether, so passing {} stands for a record that has no index rather than one with an empty
// value.
Dictionary entry(const std::string& url, const std::string& path, platform::Value index) {
    Dictionary d{{QFFileInfoURLKey, url}, {QFFileInfoPathKey, path}};
    if (!index.isNull()) {
        d.set(QFFileInfoIndexKey, index);
    }
    return d;
}

// Fills each byte with 200, the alpha byte included, so an alpha of 0 read back later shows that
// nothing of this picture was drawn there.
platform::PixelBufferRef picture(int width, int height) {
    auto image = platform::PixelBuffer::create(width, height);
    platform::PixelBuffer::ScopedLock lock(image);
    std::fill(lock.data(), lock.data() + image->dataSize(), uint8_t{200});
    return image;
}

// Calls the sink from a queue of the link's name and waits for the main-queue step to run.
class CameraHost : public Host {
public:
    CameraHost() { grid->startLoadContentsFromWifi(nullptr, 410); }
    // Only the pointer to the list goes to the queue, so the caller's vector must outlive the
    // block. The counters are read before the block is queued; read afterwards, a quick answer
    // could be missed and the wait would run out.
    void sendList(const std::vector<Dictionary>* list) {
        const int completions = recorder.completions;
        const size_t counts = recorder.counts.size();
        auto sink = grid->playbackSink();
        link.async([sink, list] { sink->myWiFiResultWiFiFiles(nullptr, list); });
        // Either sign ends the wait, a new count or a new completion. A timeout leaves this helper
        // but not the calling test, which goes on to its own checks.
        ASSERT_TRUE(waitFor(
            [&] { return recorder.counts.size() > counts || recorder.completions > completions; }));
        settle();
    }
    // The request is the cell's position, not the index in the camera's record: files listed with
    // indexes 1 and 2 are answered as requests 0 and 1. The call is synchronous, which makes
    // capturing the arguments by reference sound.
    void sendThumbnail(int64_t request, platform::PixelBufferRef image) {
        auto sink = grid->playbackSink();
        link.sync([&] {
            sink->myWiFiResultWiFiThumbnailUserInfo(nullptr, image,
                                                    Dictionary{{"ImageItem", request}});
        });
        settle();
    }
    // As a member of the derived class the queue is destroyed before the grid held by Host.
    platform::DispatchQueue link{"nebiq.wifi.queue"};
};

}  // namespace

TEST(MyImageGridCamera, HostileListKeepsOnlyUsableIndexesAndOpensNothingLocally) {
    CameraHost host;
    const std::vector<Dictionary> list = {
        entry("https://127.0.0.1/DCIM/A.JPG", "/DCIM/A.JPG", 1),
        entry("file:///etc/hostname", "/DCIM/B.JPG", 2),
        entry("http://127.0.0.1/DCIM/C.JPG", "/DCIM/C.JPG", 2),    // duplicate index
        entry("http://127.0.0.1/DCIM/D.JPG", "/DCIM/D.JPG", -1),   // negative
        entry("http://127.0.0.1/DCIM/E.JPG", "/DCIM/E.JPG", {}),   // missing
        entry("http://127.0.0.1/DCIM/F.JPG", "/DCIM/F.JPG", "3"),  // not a number
    };
    host.sendList(&list);
    // The first record with index 2 wins, so B stays and C goes. B's file URL is no reason to drop
    // it; it just must not be opened.
    ASSERT_EQ(host.names(), (std::vector<std::string>{"A.JPG", "B.JPG"}));
    for (const MyImageItem* cell : host.grid->cells()) {
        EXPECT_EQ(cell->info()->image(), nullptr) << "nothing read from the local file system";
    }
    EXPECT_EQ(host.recorder.counts.back(), 2u);
    EXPECT_EQ(host.grid->selectedFileIndex(), 0);
    // An oversized thumbnail counts as a failed fetch: the empty 160 x 80 picture.
    host.sendThumbnail(0, picture(2048, 2048));
    const auto& first = host.grid->cells()[0]->info()->image();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width(), 160);
    platform::PixelBuffer::ScopedLock lock(first);
    // Alpha of the pixel at x 80, y 40, the middle of the 160 x 80 picture.
    EXPECT_EQ(lock.row(40)[4 * 80 + 3], 0);
    EXPECT_EQ(host.recorder.completions, 0);
    host.sendThumbnail(1, picture(160, 120));
    EXPECT_EQ(host.recorder.completions, 1) << "the last cell's thumbnail completes the load";
    // Two cells exist, so position 99 matches none of them.
    host.sendThumbnail(99, picture(160, 120));  // an unknown request is ignored
}

TEST(MyImageGridCamera, ImageTypeOneIsUncutOthersShowTheirMiddle) {
    CameraHost host;
    Dictionary uncut = entry("http://127.0.0.1/A.JPG", "/DCIM/A.JPG", 1);
    uncut.set(QFFileInfoImgTypeKey, 1);
    Dictionary cut = entry("http://127.0.0.1/B.JPG", "/DCIM/B.JPG", 2);
    cut.set(QFFileInfoImgTypeKey, 2);
    const std::vector<Dictionary> list = {uncut, cut};
    host.sendList(&list);
    host.sendThumbnail(0, picture(160, 120));
    host.sendThumbnail(1, picture(160, 120));
    // Type 1 keeps the source's 120 rows, while type 2 is cut to the middle 80.
    EXPECT_EQ(host.grid->cells()[0]->info()->image()->height(), 120);
    EXPECT_EQ(host.grid->cells()[1]->info()->image()->height(), 80);
    // A failed fetch of an uncut file leaves it without a picture.
    host.sendThumbnail(0, nullptr);
}

TEST(MyImageGridCamera, NoFilesCompletesAtOnceAndALateListChangesNothing) {
    CameraHost host;
    host.sendList(nullptr);
    EXPECT_EQ(host.recorder.counts, std::vector<uint64_t>{0});
    EXPECT_EQ(host.recorder.completions, 1);
    EXPECT_TRUE(host.grid->cells().empty());

    // Back to a folder: the camera's list that comes afterwards is dropped.
    gridtest::ScratchFolder folder;
    folder.add("L.JPG", 64, 32, false, 1);
    // The sink has to be taken before the folder load, so that it still belongs to the camera load
    // being left.
    auto oldSink = host.grid->playbackSink();
    ASSERT_TRUE(host.load(folder));
    const std::vector<Dictionary> list = {entry("http://127.0.0.1/A.JPG", "/DCIM/A.JPG", 1)};
    // sendList does not fit here: it waits for a new count or completion, and a dropped list is
    // not expected to bring one.
    host.link.sync([&] { oldSink->myWiFiResultWiFiFiles(nullptr, &list); });
    host.settle();
    QApplication::processEvents();
    EXPECT_EQ(host.names(), std::vector<std::string>{"L.JPG"});
}

TEST(MyImageGridCamera, ListIsCutAtTenThousand) {
    CameraHost host;
    std::vector<Dictionary> list;
    // The indexes 0 to 10004 are distinct and not negative, so the limit is what removes records
    // here, not the index checks.
    for (int i = 0; i < 10005; ++i) {
        list.push_back(entry("http://127.0.0.1/R" + std::to_string(i) + ".JPG",
                             "/DCIM/R" + std::to_string(i) + ".JPG", i));
    }
    host.sendList(&list);
    EXPECT_EQ(host.grid->cells().size(), MyImageGrid::kMaxCameraFiles);
}
