/*
 * Checks the behaviour that camera and local folders share: choosing a manager from a URL, telling
 * the file type from a path, fitting a picture into a box and sorting a list by update time. The
 * last three are static calls that work on plain records or pictures and need no manager.
 */
#include "camera/files/QFFileManager.h"

#include <gtest/gtest.h>

#include <limits>

#include "camera/files/QFFileInfoKeys.h"
#include "camera/files/QFHTTPFileManager.h"
#include "camera/files/QFLocalFileManager.h"

// Schemes match without regard to case. An unsupported scheme or a text that is not a URL gives a
// null manager, so callers have to check before use.
TEST(QFFileManager, FactoryPicksTheManagerByScheme) {
    const struct {
        const char* url;
        int kind;  // 0 none, 1 local, 2 camera
    } kCases[] = {
        {"file:///tmp", 1},     {"FILE:///tmp", 1},          {"http://127.0.0.1/", 2},
        {"HTTPS://127.0.0.1/", 2}, {"ftp://127.0.0.1/", 0}, {"not a url", 0},
        {"", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.url);
        auto manager = QFFileManager::fileManagerWithURLDevice(c.url, 1);
        int kind = 0;
        if (dynamic_cast<QFLocalFileManager*>(manager.get()) != nullptr) {
            kind = 1;
        } else if (dynamic_cast<QFHTTPFileManager*>(manager.get()) != nullptr) {
            kind = 2;
        }
        EXPECT_EQ(kind, c.kind);
        if (manager) {
            EXPECT_EQ(manager->device(), 1);
            EXPECT_EQ(manager->getSeq(), 0);
        }
    }
}

// JPEG gives 1, MP4 gives 2 and the rest 0, whatever the case of the extension. A mov or png file
// gets 0, just like a path without an extension.
TEST(QFFileManager, FileTypeFromThePathExtension) {
    const struct {
        const char* path;
        int type;
    } kCases[] = {
        {"/a/P1.JPG", 1}, {"/a/P1.jpeg", 1}, {"/a/M1.MP4", 2}, {"/a/M1.mov", 0},
        {"/a/x.png", 0},  {"/a/noext", 0},   {"", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        platform::Dictionary info{{QFFileInfoPathKey, c.path}};
        EXPECT_EQ(QFFileManager::fileTypeForFileInfo(info), c.type);
    }
}

// The scale is the smaller of the two side ratios: 4000x2000 into 160x120 gives min(0.04, 0.06),
// so 160x80. It may exceed 1, so 64x32 grows to 640x320. A side never falls below 1 pixel, as
// 10000x1 shows. A target side that is zero, negative or NaN returns the picture unscaled.
TEST(QFFileManager, FittingRules) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        int width, height;
        QFSize target;
        int expectWidth, expectHeight;
        bool same;  // the picture itself comes back
    } kCases[] = {
        {4000, 2000, {160, 120}, 160, 80, false},
        {1000, 1000, {160, 120}, 120, 120, false},
        {1000, 1000, {0, 120}, 1000, 1000, true},
        {1000, 1000, {120, 0}, 1000, 1000, true},
        {1000, 1000, {0, 0}, 1000, 1000, true},
        {1000, 1000, {nan, 120}, 1000, 1000, true},
        {1000, 1000, {-5, 120}, 1000, 1000, true},
        {10000, 1, {160, 120}, 160, 1, false},
        {1, 10000, {160, 120}, 1, 120, false},
        {64, 32, {640, 480}, 640, 320, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        auto image = platform::PixelBuffer::create(c.width, c.height);
        ASSERT_TRUE(image);
        auto fitted = QFFileManager::thumbnailForImageSize(image, c.target);
        ASSERT_TRUE(fitted);
        EXPECT_EQ(fitted->width(), c.expectWidth);
        EXPECT_EQ(fitted->height(), c.expectHeight);
        EXPECT_EQ(fitted == image, c.same);
    }
    EXPECT_EQ(QFFileManager::thumbnailForImageSize(nullptr, {160, 120}), nullptr);
}

// b1 and b2 share the time 20 and must keep their input order, so the sort has to be stable.
TEST(QFFileManager, SortsByLastUpdateKeepingTies) {
    QFFileManager::FileInfoList list = {
        {{QFFileInfoPathKey, "c"}, {QFFileInfoLastUpdateKey, 30.0}},
        {{QFFileInfoPathKey, "a"}, {QFFileInfoLastUpdateKey, 10.0}},
        {{QFFileInfoPathKey, "b1"}, {QFFileInfoLastUpdateKey, 20.0}},
        {{QFFileInfoPathKey, "b2"}, {QFFileInfoLastUpdateKey, 20.0}},
    };
    QFFileManager::sortByLastUpdate(list);
    std::string order;
    for (const auto& f : list) {
        order += f.get(QFFileInfoPathKey).toString() + " ";
    }
    EXPECT_EQ(order, "a b1 b2 c ");
}
