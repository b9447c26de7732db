/*
 * Writes real files to a temporary folder and checks what the local manager lists and which
 * thumbnails it makes. Listing goes by name and kind of entry, not by content, so a broken picture
 * can be listed and fails only when its thumbnail is requested. The records from listOf can be
 * passed straight to thumbnailForFileInfoSize, which fits a decoded photo or the first frame of a
 * movie into the given size.
 */
#include "camera/files/QFLocalFileManager.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "camera/files/QFFileInfoKeys.h"
#include "camera/files/TempFolder.h"
#include "camera/files/TestImages.h"
#include "platform/media/MovieWriter.h"

namespace {

namespace fs = std::filesystem;

// An mtime of 0 keeps the time of writing; otherwise access and modification time are both set, as
// utimensat takes them as a pair. A failed ASSERT ends only this helper, so the calling test goes
// on.
void touch(const std::string& path, std::string bytes = "x", time_t mtime = 0) {
    ASSERT_TRUE(testimages::writeFile(path, bytes)) << path;
    if (mtime != 0) {
        timespec times[2] = {{mtime, 0}, {mtime, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
}

// Cuts off the root and the slash after it, so the root must come without a trailing slash. A set
// is used because directories are read in no fixed order.
std::set<std::string> names(const QFFileManager::FileInfoList& list, const std::string& root) {
    std::set<std::string> out;
    for (const auto& f : list) {
        std::string path = f.get(QFFileInfoPathKey).toString();
        out.insert(path.substr(root.size() + 1));
    }
    return out;
}

// The expectations do not stop the test and a failure returns an empty list, so callers should
// check the size before they index.
QFFileManager::FileInfoList listOf(const std::string& folder) {
    auto manager = QFFileManager::fileManagerWithURLDevice(QFURL::fileURL(folder), 2);
    EXPECT_TRUE(manager);
    auto list = manager ? manager->fileInfoList() : std::nullopt;
    EXPECT_TRUE(list);
    return list.value_or(QFFileManager::FileInfoList());
}

}  // namespace

// Extensions match in any case, and hidden files count. A fitting name is not enough: d.mp4 is a
// folder and e.mp4 a link whose target is missing, so neither is listed. The mov and txt files
// fail by extension.
TEST(QFLocalFileManager, ListsPhotosAndMoviesWithKnownSizeOnly) {
    TempFolder dir;
    touch(dir / "a.JPG", "abc", 1600000000);
    touch(dir / "b.mov");
    touch(dir / "c.mp4");
    touch(dir / "f.png");
    touch(dir / ".h.jpeg");
    touch(dir / "g.txt");
    fs::create_directory(dir / "d.mp4");
    fs::create_symlink(dir / "missing", dir / "e.mp4");

    auto list = listOf(dir.path());
    EXPECT_EQ(names(list, dir.path()),
              (std::set<std::string>{"a.JPG", "c.mp4", "f.png", ".h.jpeg"}));
    auto a = std::find_if(list.begin(), list.end(), [&](const platform::Dictionary& f) {
        return f.get(QFFileInfoPathKey).toString() == dir / "a.JPG";
    });
    ASSERT_NE(a, list.end());
    EXPECT_EQ(a->size(), 7u);
    EXPECT_EQ(a->get(QFFileInfoURLKey).toString(), QFURL::fileURL(dir / "a.JPG").toString());
    for (const char* key : {QFFileInfoAcsPathKey, QFFileInfoThmPathKey, QFFileInfoScnPathKey}) {
        EXPECT_EQ(a->get(key).toString(), dir / "a.JPG") << key;
    }
    EXPECT_EQ(a->get(QFFileInfoSizeKey).toInt(), 3);
    EXPECT_DOUBLE_EQ(a->get(QFFileInfoLastUpdateKey).toDouble(), 1600000000.0);
}

// Subfolders are entered one level deep and only if the listed folder is DCIM: P1 and P2 in
// 100_0001 are found, P3 one level further down is not. The same tree under Photos yields just
// T.JPG.
TEST(QFLocalFileManager, EntersSubFoldersOnlyInsideDCIM) {
    TempFolder dir;
    for (const char* top : {"DCIM", "Photos"}) {
        const std::string root = dir / top;
        fs::create_directories(root + "/100_0001/x");
        touch(root + "/100_0001/P1.JPG");
        touch(root + "/100_0001/P2.JPG");
        touch(root + "/100_0001/x/P3.JPG");
        touch(root + "/T.JPG");
    }
    EXPECT_EQ(names(listOf(dir / "DCIM"), dir / "DCIM"),
              (std::set<std::string>{"T.JPG", "100_0001/P1.JPG", "100_0001/P2.JPG"}));
    EXPECT_EQ(names(listOf(dir / "Photos"), dir / "Photos"), (std::set<std::string>{"T.JPG"}));
}

TEST(QFLocalFileManager, SortedListFollowsLastUpdate) {
    TempFolder dir;
    touch(dir / "a.jpg", "x", 1700000300);
    touch(dir / "b.jpg", "x", 1700000100);
    touch(dir / "c.mp4", "x", 1700000200);
    auto list = listOf(dir.path());
    QFFileManager::sortByLastUpdate(list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].get(QFFileInfoPathKey).toString(), dir / "b.jpg");
    EXPECT_EQ(list[1].get(QFFileInfoPathKey).toString(), dir / "c.mp4");
    EXPECT_EQ(list[2].get(QFFileInfoPathKey).toString(), dir / "a.jpg");
}

// A folder that cannot be opened gives an empty list, and listOf also expects a value. The camera
// manager differs: it gives nullopt when its list cannot be fetched.
TEST(QFLocalFileManager, UnreadableFolderGivesAnEmptyList) {
    EXPECT_TRUE(listOf("/nonexistent/zss-folder").empty());
}

// The path must keep the name's bytes unchanged, while the URL carries them as percent escapes.
// The thumbnail proves that the record still leads back to the file.
TEST(QFLocalFileManager, NameThatIsNotUtf8IsListedAndOpened) {
    TempFolder dir;
    const std::string name = "\xff\xfe photo.jpg";
    touch(dir / name, testimages::asString(testimages::makeJpeg(64, 32, 200, 20, 20)));
    auto list = listOf(dir.path());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].get(QFFileInfoPathKey).toString(), dir / name);
    EXPECT_NE(list[0].get(QFFileInfoURLKey).toString().find("%FF%FE%20photo.jpg"),
              std::string::npos);
    QFLocalFileManager manager(QFURL::fileURL(dir.path()), 2);
    auto thumbnail = manager.thumbnailForFileInfoSize(list[0], {32, 32});
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->width(), 32);
    EXPECT_EQ(thumbnail->height(), 16);
}

// 2048x1024 into 160x120 scales by 160 / 2048, and 1024 * 160 / 2048 = 80. The left side is red
// and the right side blue, so the two samples would also catch a mirrored picture.
TEST(QFLocalFileManager, PhotoThumbnailDecodesLargeJpegsScaled) {
    TempFolder dir;
    touch(dir / "big.jpg",
          testimages::asString(testimages::makeJpeg(2048, 1024, 250, 0, 0, 0, 0, 250)));
    auto thumbnail =
        QFLocalFileManager::imageThumbnailWithFileInfo_Size(QFURL::fileURL(dir / "big.jpg")
                                                                .toString(),
                                                            {160, 120});
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->width(), 160);
    EXPECT_EQ(thumbnail->height(), 80);
    EXPECT_TRUE(testimages::near(testimages::pixel(thumbnail, 10, 40), {250, 0, 0}));
    EXPECT_TRUE(testimages::near(testimages::pixel(thumbnail, 150, 40), {0, 0, 250}));
    // Size 0 keeps the decoded picture whole.
    auto whole = QFLocalFileManager::imageThumbnailWithFileInfo_Size(
        QFURL::fileURL(dir / "big.jpg").toString(), {0, 0});
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->width(), 2048);
}

// The inputs fail at different points: no bytes, plain text, a real JPEG cut after 20 bytes, and a
// short start followed by filler. Each must give null and not a blank picture.
TEST(QFLocalFileManager, BrokenPicturesGiveNoThumbnail) {
    TempFolder dir;
    std::string jpeg = testimages::asString(testimages::makeJpeg(64, 64, 1, 2, 3));
    const struct {
        const char* name;
        std::string bytes;
    } kCases[] = {
        {"empty.jpg", ""},
        {"text.jpg", "not a picture"},
        {"header.jpg", jpeg.substr(0, 20)},
        {"garbage.jpg", std::string("\xff\xd8\xff\xe0") + std::string(300, '\x7f')},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        touch(dir / c.name, c.bytes);
        platform::Dictionary info{{QFFileInfoURLKey, QFURL::fileURL(dir / c.name).toString()},
                                  {QFFileInfoPathKey, dir / c.name}};
        QFLocalFileManager manager(QFURL::fileURL(dir.path()), 2);
        EXPECT_EQ(manager.thumbnailForFileInfoSize(info, {160, 120}), nullptr);
    }
}

TEST(QFLocalFileManager, MovieThumbnailIsTheFirstFrame) {
    TempFolder dir;
    const std::string path = dir / "m.mp4";
    {
        // The inner block destroys the writer before the thumbnail is read. finish has to succeed
        // first, since an MP4 cannot be played until its index is written.
        platform::media::MovieWriter writer;
        platform::media::MovieWriterSettings settings;
        settings.width = 64;
        settings.height = 32;
        ASSERT_TRUE(writer.start(path, settings).ok());
        for (int i = 0; i < 3; ++i) {
            auto frame = platform::PixelBuffer::create(64, 32);
            platform::PixelBuffer::ScopedLock lock(frame);
            for (int y = 0; y < 32; ++y) {
                for (int x = 0; x < 64; ++x) {
                    uint8_t* p = lock.row(y) + x * 4;
                    p[0] = 0;                             // B
                    p[1] = i == 0 ? 200 : 0;              // G: only the first frame is green
                    p[2] = i == 0 ? 0 : 200;              // R
                    p[3] = 255;
                }
            }
            ASSERT_TRUE(writer.appendVideoFrame(frame, {i * 1001, 30000}).ok());
        }
        ASSERT_TRUE(writer.finish().ok());
    }
    platform::Dictionary info{{QFFileInfoURLKey, QFURL::fileURL(path).toString()},
                              {QFFileInfoPathKey, path}};
    QFLocalFileManager manager(QFURL::fileURL(dir.path()), 2);
    auto thumbnail = manager.thumbnailForFileInfoSize(info, {32, 32});
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->width(), 32);
    EXPECT_EQ(thumbnail->height(), 16);
    // The later frames are red, so picking one of them would fail clearly. The value 30 leaves
    // room for the losses of video coding and colour conversion.
    EXPECT_TRUE(testimages::near(testimages::pixel(thumbnail, 16, 8), {0, 200, 0}, 30));
}
