#include "camera/files/MyFileManager.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "camera/files/QFFileInfoKeys.h"
#include "camera/files/QFIconImages.h"
#include "camera/files/QFURL.h"
#include "camera/files/TempFolder.h"
#include "camera/files/TestImages.h"

namespace {

std::string urlOf(const std::string& path) { return QFURL::fileURL(path).toString(); }

// Compares the size first, then the colour of every seventh pixel in both directions; a width of
// 32 is sampled at 0, 7, 14, 21 and 28. A missing image on either side counts as different, so two
// nulls do not pass as equal.
bool samePixels(const platform::PixelBufferRef& a, const platform::PixelBufferRef& b) {
    if (!a || !b || a->width() != b->width() || a->height() != b->height()) {
        return false;
    }
    for (int y = 0; y < a->height(); y += 7) {
        for (int x = 0; x < a->width(); x += 7) {
            auto pa = testimages::pixel(a, x, y);
            auto pb = testimages::pixel(b, x, y);
            if (pa.r != pb.r || pa.g != pb.g || pa.b != pb.b) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

TEST(MyFileManager, LocalTypeRuleAndStandInIcons) {
    TempFolder dir;
    const std::string jpeg = testimages::asString(testimages::makeJpeg(64, 32, 10, 200, 10));
    ASSERT_TRUE(testimages::writeFile(dir / "photo.Jpg", jpeg));
    // JPEG bytes under a PNG name: the type follows the extension, so this comes out as kOther
    // with the generic document icon although the bytes would decode.
    ASSERT_TRUE(testimages::writeFile(dir / "photo.PNG", jpeg));
    ASSERT_TRUE(testimages::writeFile(dir / "broken.jpg", "nope"));
    ASSERT_TRUE(testimages::writeFile(dir / "clip.MP4", "not a movie"));
    std::filesystem::create_directory(dir / "folder");
    const struct {
        const char* name;
        uint64_t type;
        bool folder;
        const char* icon;  // nullptr: a decoded picture
    } kCases[] = {
        {"photo.Jpg", MyFileInfo::kPhoto, false, nullptr},
        {"photo.PNG", MyFileInfo::kOther, false, "GenericDocumentIcon.icns"},
        {"broken.jpg", MyFileInfo::kPhoto, false, "ProblemReport.icns"},
        {"clip.MP4", MyFileInfo::kMovie, false, "ProblemReport.icns"},
        {"folder", MyFileInfo::kFolder, true, "GenericFolderIcon.icns"},
        {"missing.txt", MyFileInfo::kOther, false, "GenericDocumentIcon.icns"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // missing.txt was not written above, so its row shows that a URL with no file behind it
        // still gives a record.
        const std::string url = urlOf(dir / c.name);
        EXPECT_EQ(MyFileManager::fileTypeForFileInfo(url), c.type);
        auto record = MyFileManager::getFileInfo(url);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->fileType(), c.type);
        EXPECT_EQ(record->folder(), c.folder);
        EXPECT_EQ(record->fileName(), c.name);
        auto image = MyFileManager::getFileImage(url, {32, 32});
        ASSERT_TRUE(image);
        if (c.icon == nullptr) {
            // The 64x32 source is fitted into 32x32 with its proportions kept: the factor is
            // 32/64, so the height becomes 16.
            EXPECT_EQ(image->width(), 32);
            EXPECT_EQ(image->height(), 16);
            EXPECT_TRUE(testimages::near(testimages::pixel(image, 16, 8), {10, 200, 10}));
        } else {
            // The expected icon goes through the same scaling, since samePixels rejects images of
            // different size before looking at a pixel.
            auto icon = MyFileManager::thumbnailForImageSize(QFIconImages::named(c.icon), {32, 32});
            EXPECT_TRUE(samePixels(image, icon));
        }
    }
}

TEST(MyFileManager, LocalRecordReadsSizeDateAndMetadata) {
    TempFolder dir;
    const std::string jpeg = testimages::asString(testimages::makeJpeg(64, 32, 1, 2, 3));
    ASSERT_TRUE(testimages::writeFile(dir / "P1.JPG", jpeg));
    ASSERT_TRUE(testimages::writeFile(dir / "unknown.mp4", "0123456789"));
    // Index 0 is the access time and index 1 the modification time; fixing them makes the date
    // checked below exact.
    timespec times[2] = {{1650000000, 0}, {1650000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "unknown.mp4").c_str(), times, 0), 0);

    auto movie = MyFileManager::getFileInfo(urlOf(dir / "unknown.mp4"));
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->fileName(), "unknown.mp4");
    EXPECT_EQ(movie->fileType(), MyFileInfo::kMovie);
    EXPECT_EQ(movie->fileSize(), 10u);
    ASSERT_TRUE(movie->modifyDate());
    EXPECT_DOUBLE_EQ(*movie->modifyDate(), 1650000000.0);
    // Ten digits are no movie, so the metadata fields stay at zero while name, type, size and date
    // are still filled in.
    EXPECT_EQ(movie->width(), 0);
    EXPECT_EQ(movie->height(), 0);
    EXPECT_EQ(movie->unfold(), 0u);
    EXPECT_EQ(movie->product(), 0u);
    EXPECT_EQ(movie->TimeScale(), 0u);
    EXPECT_FALSE(movie->filePathInfo());

    auto photo = MyFileManager::getFileInfo(urlOf(dir / "P1.JPG"));
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->fileType(), MyFileInfo::kPhoto);
    EXPECT_EQ(photo->fileSize(), jpeg.size());

    // A name that is not UTF-8 keeps its bytes.
    const std::string odd = "\xff\xfe.jpg";
    ASSERT_TRUE(testimages::writeFile(dir / odd, jpeg));
    auto oddRecord = MyFileManager::getFileInfo(urlOf(dir / odd));
    ASSERT_TRUE(oddRecord);
    EXPECT_EQ(oddRecord->fileName(), odd);
    EXPECT_EQ(oddRecord->fileSize(), jpeg.size());
    EXPECT_EQ(oddRecord->fileType(), MyFileInfo::kPhoto);

    EXPECT_EQ(MyFileManager::getFileInfo(""), nullptr);
    // Local lookup gives null for a web address, even though its name looks like a photo.
    EXPECT_EQ(MyFileManager::getFileInfo("http://127.0.0.1/P1.JPG"), nullptr);
}

TEST(MyFileManager, CameraRecordCopiesTheDictionary) {
    // Width and height count as a pair: with a width of 100 and no height, both read 0. A last
    // path component of two dots, or one with a control byte, becomes an empty name. The type is
    // judged separately, so the control-byte row loses its name but stays kPhoto.
    const struct {
        const char* name;
        platform::Dictionary info;
        const char* fileName;
        uint64_t type;
        int32_t width, height;
    } kCases[] = {
        {"photo", {{QFFileInfoPathKey, "DCIM/100_0001/P1000001.JPG"},
                   {QFFileInfoWidthKey, 3840}, {QFFileInfoHeightKey, 1920}},
         "P1000001.JPG", MyFileInfo::kPhoto, 3840, 1920},
        {"movie", {{QFFileInfoPathKey, "DCIM/M.mp4"}}, "M.mp4", MyFileInfo::kMovie, 0, 0},
        {"other movie kind", {{QFFileInfoPathKey, "DCIM/A.MOV"}}, "A.MOV", MyFileInfo::kOther, 0,
         0},
        {"width without height", {{QFFileInfoPathKey, "/A.JPG"}, {QFFileInfoWidthKey, 100}},
         "A.JPG", MyFileInfo::kPhoto, 0, 0},
        {"name that leaves the folder", {{QFFileInfoPathKey, "DCIM/.."}}, "", MyFileInfo::kOther,
         0, 0},
        {"control byte in the name", {{QFFileInfoPathKey, "A\x01.JPG"}}, "", MyFileInfo::kPhoto,
         0, 0},
        {"no path", {}, "", MyFileInfo::kOther, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto record = MyFileManager::makeFileInfo(c.info);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->fileName(), c.fileName);
        EXPECT_EQ(record->fileType(), c.type);
        EXPECT_EQ(record->width(), c.width);
        EXPECT_EQ(record->height(), c.height);
        EXPECT_FALSE(record->folder());
        ASSERT_TRUE(record->filePathInfo());
        // The source dictionary is kept whole, so a path whose name was refused can still be read
        // from it.
        EXPECT_EQ(*record->filePathInfo(), c.info);
    }
    platform::Dictionary sized{{QFFileInfoPathKey, "/A.JPG"},
                               {QFFileInfoSizeKey, 1234},
                               {QFFileInfoLastUpdateKey, 99.5},
                               {QFFileInfoURLKey, "http://127.0.0.1/A.JPG"}};
    auto record = MyFileManager::makeFileInfo(sized);
    EXPECT_EQ(record->fileSize(), 1234u);
    EXPECT_EQ(record->modifyDate(), 99.5);
    EXPECT_EQ(record->fileURL(), "http://127.0.0.1/A.JPG");
    // fileSize is unsigned, so -5 has to become 0 and not wrap round to a huge number.
    EXPECT_EQ(MyFileManager::makeFileInfo({{QFFileInfoSizeKey, -5}})->fileSize(), 0u);
}

TEST(MyFileManager, FileListNamesEveryEntry) {
    TempFolder dir;
    ASSERT_TRUE(testimages::writeFile(dir / "a.txt", "x"));
    std::filesystem::create_directory(dir / "sub");
    auto list = MyFileManager::getFileList(urlOf(dir.path()));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 2u);
    for (const auto& entry : *list) {
        EXPECT_EQ(entry.size(), 1u);
        EXPECT_EQ(entry.get(QFFileInfoURLKey).toString().rfind("file://", 0), 0u);
    }
    // An empty URL gives nullopt, which a caller can tell apart from an empty folder.
    EXPECT_EQ(MyFileManager::getFileList(""), std::nullopt);
}
