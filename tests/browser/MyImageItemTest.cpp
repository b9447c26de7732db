// The thumbnail cell: its layout at the grid's cell sizes, its overlay icons, what it draws
// (read back as pixels), and what clicks and keys tell its delegate.

#include "browser/MyImageItem.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "camera/files/QFFileInfoKeys.h"
#include "platform/Log.h"
#include "platform/media/JpegEncoder.h"

namespace {

// A delegate that records, and selects the cell on a click as the grid does.
class Recorder : public QObject, public MyImageItemDelegate {
public:
    void myItemSelectedItem(MyImageItem*, MyImageItem* item) override {
        events.push_back("selected");
        // The cell does not mark itself; that is the delegate's task. The double click test relies
        // on it, since the cell has to be selected by the time the second click arrives.
        item->setFocus(true);
    }
    void myItemDoubleClickedItem(MyImageItem*, MyImageItem*) override {
        events.push_back("double");
    }
    void myItemKeyEventKey(MyImageItem*, MyImageItem*, uint64_t key) override {
        events.push_back("key:" + std::to_string(key));
    }
    std::vector<std::string> events;
};

class Silent : public MyImageItemDelegate {
public:
    // Answers no for each operation, so the cell has to ask before it calls. The operations have
    // default bodies in the interface; without them this class could not be created.
    bool implements(Operation) const override { return false; }
};

std::shared_ptr<MyFileInfo> cameraFile(uint64_t type, int width, int height) {
    auto info = std::make_shared<MyFileInfo>();
    // A camera record: the cell must not read this local path.
    info->setFileURL("file:///etc/hostname");
    info->setFileName("R0010001.JPG");
    info->setFileType(type);
    info->setWidth(width);
    info->setHeight(height);
    // This record is what sets a camera file apart here; the local file test leaves it out and
    // gets its picture read from disk.
    info->setFilePathInfo(platform::Dictionary{{QFFileInfoIndexKey, 1}});
    return info;
}

platform::PixelBufferRef solid(int width, int height, uint8_t grey) {
    auto image = platform::PixelBuffer::create(width, height);
    platform::PixelBuffer::ScopedLock lock(image);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = lock.row(y);
        for (int x = 0; x < width; ++x) {
            // The three colours are equal, so the byte order does not matter to these tests, and
            // full alpha lets nothing shine through.
            row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = grey;
            row[4 * x + 3] = 255;
        }
    }
    return image;
}

// The font size of 10 and the thumbnail size of 280 x 140 are fixed; tests vary the file and, if
// needed, the cell size. The caller owns the cell, while the file info is shared with it.
std::unique_ptr<MyImageItem> makeItem(std::shared_ptr<MyFileInfo> info, QSizeF size = {140, 87}) {
    return std::unique_ptr<MyImageItem>(
        MyImageItem::imageItemWithContentsOfURLFrameFontSizeThumbsize(
            std::move(info), size, "NotoSansCJKtc-Regular", 10, {280, 140}));
}

// grab() draws the widget afresh, even one that was never shown, so each call reflects the present
// state.
QColor pixel(MyImageItem& item, int x, int y) {
    return item.grab().toImage().pixelColor(x, y);
}

}  // namespace

TEST(MyImageItem, LayoutAtTheGridsCellSizes) {
    const struct {
        QSizeF cell;
        QSizeF thumbnail;
        QRectF image;
        double fontSize;
    } kCases[] = {
        {{140, 87}, {280, 140}, {0, 0, 140, 70}, 9},
        {{140, 87}, {280, 210}, {140 / 2.0 - 140 * (4.0 / 3) / 4, 0, 140 * (4.0 / 3) / 2, 70}, 9},
        {{70, 52}, {280, 140}, {0, 0, 70, 35}, 7},
        {{106, 70}, {280, 140}, {0, 0, 106, 53}, 8},
        {{210, 122}, {280, 140}, {0, 0, 210, 105}, 10},
        {{280, 157}, {280, 140}, {0, 0, 280, 140}, 10},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.cell.width() << "x" << c.cell.height() << " thumb "
                                        << c.thumbnail.width() << "x" << c.thumbnail.height());
        const MyImageItem::Layout l = MyImageItem::layoutFor(c.cell, c.thumbnail, 40);
        // Compared with a tolerance because the 4:3 case works with thirds, which floating point
        // cannot hold exactly.
        EXPECT_NEAR(l.imageRect.x(), c.image.x(), 1e-9);
        EXPECT_NEAR(l.imageRect.y(), c.image.y(), 1e-9);
        EXPECT_NEAR(l.imageRect.width(), c.image.width(), 1e-9);
        EXPECT_NEAR(l.imageRect.height(), c.image.height(), 1e-9);
        EXPECT_EQ(l.fontSize, c.fontSize);
        EXPECT_EQ(l.textRect.y(), c.cell.height() - 19) << "the name sits 2 above the band's end";
        // The name is centred: 40 wide in a cell of 140, it starts at 50.
        EXPECT_EQ(l.textRect.x(), (c.cell.width() - 40) / 2);
    }
    // A name wider than the cell starts at its left edge.
    EXPECT_EQ(MyImageItem::layoutFor({70, 52}, {2, 1}, 500).textRect.x(), 0);
}

TEST(MyImageItem, OverlayIconFollowsTheKindAndTheCellSize) {
    const struct {
        uint64_t type;
        int width, height;
        double band;
        const char* icon;
    } kCases[] = {
        {MyFileInfo::kPhoto, 4000, 2000, 70, "PT_CMN_STIT_SBS_Photo_100"},
        {MyFileInfo::kPhoto, 4000, 3000, 70, ""},
        {MyFileInfo::kPhoto, 0, 0, 70, ""},
        {MyFileInfo::kMovie, 3840, 1920, 35, "PT_CMN_STIT_SBS_Movie_050"},
        {MyFileInfo::kMovie, 1920, 1080, 53, "PT_CMN_Movie_075"},
        {MyFileInfo::kMovie, 0, 0, 105, "PT_CMN_Movie_150"},
        {MyFileInfo::kPhoto, 4000, 2000, 140, "PT_CMN_STIT_SBS_Photo_200"},
        {MyFileInfo::kFolder, 2, 1, 70, ""},
        {MyFileInfo::kOther, 2, 1, 70, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.icon);
        MyFileInfo info;
        info.setFileType(c.type);
        info.setWidth(c.width);
        info.setHeight(c.height);
        EXPECT_EQ(MyImageItem::iconNameFromThumbSize(info, c.band).toStdString(), c.icon);
    }
}

TEST(MyImageItem, CameraFileWaitsForItsThumbnailAndFreesItWithTheCell) {
    auto info = cameraFile(MyFileInfo::kPhoto, 4000, 2000);
    // A picture already present is dropped when the cell is made, so the cell starts out waiting
    // for the fetch.
    info->setImage(solid(4, 2, 200));
    auto item = makeItem(info);
    EXPECT_EQ(info->image(), nullptr) << "a camera file is fetched by the grid, never read here";
    item->resize(140, 87);
    EXPECT_EQ(pixel(*item, 70, 35), QColor(Qt::black)) << "no thumbnail: background only";
    // Nobody tells the cell about the new picture; it looks the image up in the shared info
    // whenever it draws.
    info->setImage(solid(280, 140, 40));
    // Read near the top, at y 10, to stay clear of the icon in the middle.
    EXPECT_EQ(pixel(*item, 70, 10), QColor(40, 40, 40));
    // A 2:1 photo carries the panorama icon in the band's middle.
    QImage drawn = item->grab().toImage();
    int light = 0;
    for (int y = 20; y < 52; ++y) {
        for (int x = 54; x < 86; ++x) {
            // The picture is an even 40, so a red value above 150 can only come from the icon.
            light += drawn.pixelColor(x, y).red() > 150 ? 1 : 0;
        }
    }
    EXPECT_GT(light, 0) << "overlay icon drawn";
    // The test still holds the info, so the null picture afterwards comes from the cell's
    // destruction and not from the info's own end.
    item.reset();
    EXPECT_EQ(info->image(), nullptr);
}

TEST(MyImageItem, LocalFileGetsItsThumbnailAtOnce) {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array, and from
    // then on it holds the folder's path.
    char pattern[] = "/tmp/zss-browser-test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/R0010001.JPG";
    platform::media::JpegEncoder encoder;
    ASSERT_TRUE(encoder.encodeToFile(solid(400, 200, 90), 90,
                                     platform::media::JpegEncoder::Chroma::Half, path));
    auto info = std::make_shared<MyFileInfo>();
    // No camera record is set on this info, so the cell reads the file itself while it is being
    // made.
    info->setFileURL("file://" + path);
    info->setFileType(MyFileInfo::kPhoto);
    auto item = makeItem(info);
    ASSERT_NE(info->image(), nullptr);
    // 400 x 200 has the same proportions as the target and shrinks by 0.7 to exactly 280 x 140.
    EXPECT_EQ(info->image()->width(), 280) << "made once at the grid's thumbnail size";
    EXPECT_EQ(info->image()->height(), 140);
    const QColor c = pixel(*item, 70, 35);
    // JPEG is lossy, so the grey may differ a little from 90.
    EXPECT_NEAR(c.red(), 90, 6);
    item.reset();
    std::filesystem::remove_all(pattern);
}

TEST(MyImageItem, SelectionFrameAndHoverVeilAreDrawn) {
    // A 4:3 photo has no overlay icon, which leaves the band's middle free for reading the picture
    // and the veil.
    auto info = cameraFile(MyFileInfo::kPhoto, 4000, 3000);
    auto item = makeItem(info);
    // Set after the cell was made, since making it clears the picture of a camera file.
    info->setImage(solid(280, 140, 0));
    item->show();
    EXPECT_EQ(pixel(*item, 0, 35), QColor(Qt::black));
    item->setFocus(true);
    EXPECT_TRUE(item->isFocus());
    EXPECT_EQ(pixel(*item, 0, 35), QColor(0, 255, 255)) << "cyan frame at the band's left edge";
    EXPECT_EQ(pixel(*item, 70, 35), QColor(Qt::black)) << "inside the frame the picture shows";
    item->setFocus(false);
    // The events are sent by hand, so the result does not hang on where the real pointer is.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(item.get(), &enter);
    ASSERT_TRUE(item->isMouseIn());
    const QColor veiled = pixel(*item, 70, 35);
    // 0.3 * 255 = 76.5, with 2 to spare for rounding.
    EXPECT_NEAR(veiled.red(), 77, 2) << "white at 30 % over black";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(item.get(), &leave);
    EXPECT_EQ(pixel(*item, 70, 35), QColor(Qt::black));
}

TEST(MyImageItem, ClicksAndKeysReachTheDelegate) {
    auto item = makeItem(cameraFile(MyFileInfo::kPhoto, 4000, 2000));
    Recorder recorder;
    item->setDelegate(&recorder);
    item->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(item.get()));

    // A double click on a cell that is not selected: the first click selects, the second
    // (a double-click press, then its release) opens.
    QTest::mouseClick(item.get(), Qt::LeftButton, {}, QPoint(20, 20));
    // Qt delivers a double-click event in place of the second press, so the release after it
    // completes the gesture. It brings "double" and no second "selected".
    QMouseEvent second(QEvent::MouseButtonDblClick, QPointF(20, 20),
                       item->mapToGlobal(QPointF(20, 20)), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
    QApplication::sendEvent(item.get(), &second);
    QTest::mouseRelease(item.get(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"selected", "double"}));

    // A press inside released outside does nothing.
    recorder.events.clear();
    QTest::mousePress(item.get(), Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseRelease(item.get(), Qt::LeftButton, {}, QPoint(300, 20));
    EXPECT_TRUE(recorder.events.empty());

    const struct {
        Qt::Key key;
        const char* event;
    } kKeys[] = {{Qt::Key_Up, "key:1"},    {Qt::Key_Down, "key:2"},   {Qt::Key_Left, "key:3"},
                 {Qt::Key_Right, "key:4"}, {Qt::Key_Escape, "key:5"}, {Qt::Key_A, "key:5"}};
    for (const auto& k : kKeys) {
        SCOPED_TRACE(k.event);
        recorder.events.clear();
        QTest::keyRelease(item.get(), k.key);
        EXPECT_EQ(recorder.events, std::vector<std::string>{k.event});
    }
}

TEST(MyImageItem, DelegateWithoutTheOperationOnlyLogs) {
    std::vector<std::string> log;
    // The sink is shared by the whole process and refers to a local vector, so it must be taken
    // out again before this test ends.
    platform::Log::setSinkForTesting([&](std::string_view line) { log.emplace_back(line); });
    auto item = makeItem(cameraFile(MyFileInfo::kMovie, 2, 1));
    Silent silent;
    item->setDelegate(&silent);
    // Each of the three calls finds the operation not implemented, logs one line and goes no
    // further.
    item->notificationSelected();
    item->notificationDoubleClick();
    QTest::keyRelease(item.get(), Qt::Key_Up);
    platform::Log::setSinkForTesting({});
    EXPECT_EQ(log,
              (std::vector<std::string>{"notificationSelected[err]", "notificationDoubleClick[err]",
                                        "myItem:keyEvent:key:[err]"}));
    // A delegate that went away is never called.
    auto gone = std::make_unique<Recorder>();
    // The cell does not own its delegate. Once the delegate is destroyed the cell reports none, so
    // no dangling pointer is left behind.
    item->setDelegate(gone.get());
    gone.reset();
    EXPECT_EQ(item->delegate(), nullptr);
}
