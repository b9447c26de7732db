/*
 * Drives a real tab bar in a shown window with synthetic mouse events and checks the look,
 * stacking and notifications of its tabs. Generated skin pictures give each background state its
 * own colour and leave transparent bands, so a grabbed pixel tells which row was painted and the
 * pointer can be put on a see-through spot. The fixture writes skin and strings before it makes
 * the bar, then records what is posted. Tabs are 224 wide and start 208 apart, so neighbours share
 * 16 pixels where stacking decides.
 */
#include "shell/MyTabController.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/KitStrings.h"
#include "kit/KitTestSupport.h"
#include "kit/ShellNotifications.h"
#include "shell/MyTabView.h"

namespace shell {
namespace {

using platform::Dictionary;
using platform::Notification;
using platform::NotificationCenter;

constexpr int kTabWidth = 224;
constexpr int kRowHeight = 28;
constexpr int kProbeY = 1;  // above the titles

// Skin rows: opaque in the row's colour except two transparent bands, one in each half.
constexpr int kLeftBand[2] = {24, 64};
constexpr int kRightBand[2] = {160, 200};
// Row n is the picture for background state n, counted from the top. The three strips share no
// colour, so a match also tells which picture was drawn.
const std::vector<QColor> kLeftRows = {QColor(200, 0, 0), QColor(200, 100, 0), QColor(200, 0, 100),
                                       QColor(200, 100, 100), QColor(100, 0, 0)};
const std::vector<QColor> kMidRows = {QColor(0, 0, 200), QColor(0, 100, 200), QColor(100, 0, 200),
                                      QColor(100, 100, 200), QColor(0, 0, 100)};
const std::vector<QColor> kIconRows = {QColor(0, 210, 0), QColor(230, 230, 0), QColor(0, 90, 0),
                                       QColor(0, 150, 0), QColor(0, 60, 0)};

void writeStrip(const kittest::TempResources& dir, const QString& name, int width, int height,
                const std::vector<QColor>& rows, bool bands) {
    QImage image(width, height * static_cast<int>(rows.size()), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        for (int y = row * height; y < (row + 1) * height; ++y) {
            for (int x = 0; x < width; ++x) {
                const bool clear = bands && ((x >= kLeftBand[0] && x < kLeftBand[1]) ||
                                             (x >= kRightBand[0] && x < kRightBand[1]));
                image.setPixelColor(x, y, clear ? QColor(Qt::transparent) : rows[row]);
            }
        }
    }
    ASSERT_TRUE(image.save(dir.path() + "/images/" + name));
}

struct Posted {
    std::string name;
    const void* object;
    Dictionary info;
};

class MyTabControllerTest : public ::testing::Test {
protected:
    MyTabControllerTest() {
        QFile::copy(QString(ZSS_RESOURCE_DIR) + "/strings/Localizable.json",
                    skin.path() + "/strings/Localizable.json");
        // Comes after the copy, so that the strings are read from the file just put in place.
        kit::KitStrings::reloadForTesting();
        writeStrip(skin, "PT_TAB_LEFT.png", kTabWidth, kRowHeight, kLeftRows, true);
        writeStrip(skin, "PT_TAB_MID_NonSelect.png", kTabWidth, kRowHeight, kMidRows, true);
        writeStrip(skin, "PT_TAB_WiFiConnected.png", 19, 17, kIconRows, false);
        window.resize(800, 60);
        bar = new MyTabView(QRectF(0, 0, 800, 28), &window);
        bar->setDelegate(&appDelegate);
        for (auto name : {kit::MSG_MyChangedTAB, kit::MSG_MouseDownTitleBar}) {
            tokens.push_back(NotificationCenter::defaultCenter().addObserver(
                name, nullptr, [this](const Notification& note) {
                    posted.push_back({std::string(note.name), note.object, note.userInfo});
                }));
        }
        window.show();
        // Mouse events go through windowHandle(), which needs the native window to exist. EXPECT
        // is used because ASSERT does not compile in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    ~MyTabControllerTest() override { kit::KitStrings::reloadForTesting(); }

    MyTabController* tabs() { return bar->tabController(); }
    // Background states in tab order: 0 is the plain look, 1 selected, 2 pressed and 3 hovered.
    std::vector<int> states() {
        return {tabs()->btn_Tab1->getBgState(), tabs()->btn_Tab2->getBgState(),
                tabs()->btn_Tab3->getBgState(), tabs()->btn_Tab4->getBgState()};
    }
    std::vector<int> tabReports() const {
        std::vector<int> tab;
        for (const auto& p : posted) {
            if (p.name == kit::MSG_MyChangedTAB) {
                tab.push_back(static_cast<int>(p.info.get(kit::kKeyTAB).toInt(99)));
            }
        }
        return tab;
    }
    // Sent to the window rather than to a tab, so Qt itself picks the widget on top at that point;
    // y = 14 is the middle of the 28 high bar.
    void move(int x) { QTest::mouseMove(window.windowHandle(), QPoint(x, 14)); }
    void click(int x) {
        move(x);
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(x, 14));
    }
    QColor probe(int x) { return tabs()->grab().toImage().pixelColor(x, kProbeY); }
    // How many pixels of the tab show a colour.
    static int countColour(QWidget* widget, const QColor& colour) {
        const QImage image = widget->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                count += image.pixelColor(x, y) == colour ? 1 : 0;
            }
        }
        return count;
    }
    void postPlayback() { NotificationCenter::defaultCenter().post(kit::MSG_MyTABPlayback); }

    // Declared first so that it is destroyed last: the skin outlasts the window and the bar that
    // use it.
    kittest::TempResources skin;
    QObject appDelegate;
    QWidget window;
    MyTabView* bar = nullptr;
    std::vector<Posted> posted;
    // Declared after posted, so the tokens go before the list their observers write to.
    std::vector<NotificationCenter::Token> tokens;
};

TEST_F(MyTabControllerTest, StartsWithTheFirstTabSelectedAndTheFourthAndArrowsHidden) {
    EXPECT_EQ(states(), (std::vector<int>{1, 0, 0, 0}));
    EXPECT_TRUE(tabs()->btn_Tab4->isHidden());
    EXPECT_TRUE(tabs()->btn_Previouse->isHidden());
    EXPECT_TRUE(tabs()->btn_Next->isHidden());
    EXPECT_FALSE(tabs()->btn_Tab3->isHidden());
    EXPECT_EQ(tabs()->btn_Tab1->btnstr, "Playback");
    EXPECT_EQ(tabs()->btn_Tab2->buttonPrev(), tabs()->btn_Tab1);
    EXPECT_EQ(tabs()->btn_Tab3->buttonNext(), tabs()->btn_Tab4);
}

TEST_F(MyTabControllerTest, PressesSelectAndReportTheTab) {
    const struct {
        const char* what;
        int x;
        std::vector<int> reports;
        std::vector<int> states;
    } kCases[] = {
        {"the selected tab", 100, {}, {1, 0, 0, 0}},     {"the second tab", 300, {1}, {0, 1, 0, 0}},
        {"the second tab again", 320, {}, {0, 1, 0, 0}}, {"the third tab", 520, {2}, {0, 0, 1, 0}},
        {"the first tab", 60, {0}, {1, 0, 0, 0}},
    };
    // The cases build on one another, since each click starts from the tab selected before. x =
    // 300 is 92 pixels into the second tab, which begins at 208, and reports the zero-based index
    // 1. x = 60 lies in the first tab's transparent band, 24 to 64, and still selects it.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        posted.clear();
        click(c.x);
        EXPECT_EQ(tabReports(), c.reports);
        EXPECT_EQ(states(), c.states);
        for (const auto& p : posted) {
            EXPECT_EQ(p.object, static_cast<const void*>(tabs()));
        }
    }
}

TEST_F(MyTabControllerTest, TheSelectedTabIsRaisedOverItsNeighbour) {
    // 424 is 216 pixels into the second tab and 8 into the third, outside the transparent bands of
    // both, so the upper tab alone gives the colour.
    const int overlap = 424;  // second tab's right end, third tab's left end
    EXPECT_EQ(probe(overlap), kMidRows[0]) << "the second tab covers the overlap at first";
    click(520);
    EXPECT_EQ(probe(overlap), kMidRows[1]) << "the selected third tab covers it";
    // Qt's raise() moves a widget to the end of its parent's children, so last means topmost.
    EXPECT_EQ(tabs()->children().last(), tabs()->btn_Tab3) << "raised to the top";
}

TEST_F(MyTabControllerTest, APressInAnOverlapGoesToTheTabOnTop) {
    click(216);  // the selected first tab lies over the second here
    EXPECT_TRUE(tabReports().empty());
    EXPECT_EQ(states(), (std::vector<int>{1, 3, 0, 0})) << "the second hovers, nothing pressed";
    click(424);  // the second tab lies over the third here
    EXPECT_EQ(tabReports(), std::vector<int>{1});
    posted.clear();
    click(420);  // now selected, so ignored even where the third tab's picture lies below
    EXPECT_TRUE(tabReports().empty());
}

TEST_F(MyTabControllerTest, RefusedTabChangesPostNothing) {
    bar->disableTabChange(true);
    click(300);
    EXPECT_TRUE(tabReports().empty());
    EXPECT_EQ(states(), (std::vector<int>{1, 2, 0, 0})) << "pressed look until the pointer moves";
    move(310);
    EXPECT_EQ(tabs()->btn_Tab2->getBgState(), 3);
    postPlayback();
    EXPECT_TRUE(tabReports().empty());

    bar->disableTabChange(false);
    // Unlike a click on the selected tab, which reports nothing, the notification reports index 0
    // again.
    postPlayback();
    EXPECT_EQ(tabReports(), std::vector<int>{0}) << "also when the first tab is selected";
    EXPECT_EQ(states()[0], 1);
}

TEST_F(MyTabControllerTest, ASenderThatIsNoTabSelectsNone) {
    // A child of the controller, so it can be raised among the tabs. It leaves its parent when it
    // goes out of scope, before the fixture is torn down.
    QWidget other(tabs());
    tabs()->onBtnTAB(&other);
    EXPECT_EQ(tabReports(), std::vector<int>{-1});
    EXPECT_EQ(states(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(tabs()->children().last(), &other) << "the sender is still raised";
}

TEST_F(MyTabControllerTest, HoverOverATransparentPartGoesToTheNeighbourOnThatSide) {
    click(520);  // select the third tab, so the first two can hover
    move(300);   // opaque middle of the second tab
    EXPECT_EQ(states(), (std::vector<int>{0, 3, 1, 0}));
    EXPECT_EQ(tabs()->focusTab(), tabs()->btn_Tab2);
    move(208 + 40);  // transparent, left half of the second tab
    // x = 248 is past the first tab's right end at 224, so the hover is handed on by the neighbour
    // link and not by where the pointer is.
    EXPECT_EQ(tabs()->focusTab(), tabs()->btn_Tab1);
    EXPECT_EQ(states(), (std::vector<int>{3, 3, 1, 0})) << "the second keeps its look until exit";

    click(60);  // select the first tab, so the third can hover
    move(416 + 100);
    EXPECT_EQ(tabs()->btn_Tab3->getBgState(), 3);
    move(416 + 180);  // transparent, right half of the third tab: its right neighbour is hidden
    // With no visible neighbour to take the hover, the third tab drops its look but stays the
    // focus tab, and it lights up again over the next opaque part.
    EXPECT_EQ(tabs()->btn_Tab3->getBgState(), 0);
    EXPECT_EQ(tabs()->focusTab(), tabs()->btn_Tab3);
    move(416 + 100);
    EXPECT_EQ(tabs()->btn_Tab3->getBgState(), 3);
}

TEST_F(MyTabControllerTest, TheHitTestReadsTheRowThatIsDrawn) {
    MyTabBtn* second = tabs()->btn_Tab2;
    const struct {
        int state;
        QPointF pos;
        double alpha;
    } kCases[] = {
        {0, {100, 10}, 1.0},     {0, {40, 10}, 0.0},  {1, {100, 27}, 1.0}, {3, {180, 0}, 0.0},
        {3, {223.9, 27.9}, 1.0}, {0, {224, 10}, 0.0}, {0, {-1, 10}, 0.0},
    };
    // Positions are in the tab's own coordinates. 223.9 still falls in the last column, 223,
    // whereas 224 and -1 lie outside and count as transparent; 40 and 180 fall in the left and
    // right bands.
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.pos.x() << "," << c.pos.y());
        second->setBgState(c.state);
        EXPECT_DOUBLE_EQ(second->getAlphaChannelPos(c.pos), c.alpha);
    }
}

TEST_F(MyTabControllerTest, TheWiFiIconFollowsTheCameraConnection) {
    MyTabBtn* wifi = tabs()->btn_Tab2;
    // The icon colours occur in no tab picture, so counting them tells which icon row is drawn:
    // row 0 without a camera, row 1 with one.
    EXPECT_GT(countColour(wifi, kIconRows[0]), 0);
    EXPECT_EQ(countColour(wifi, kIconRows[1]), 0);
    NotificationCenter::defaultCenter().post(kit::MSG_MyWiFiConnected, nullptr,
                                             Dictionary{{"CameraName", 430}});
    // No event loop runs in between, so the notification must take effect before post() returns.
    EXPECT_EQ(countColour(wifi, kIconRows[0]), 0);
    EXPECT_GT(countColour(wifi, kIconRows[1]), 0);
    NotificationCenter::defaultCenter().post(kit::MSG_MyWiFiDisConnected);
    EXPECT_GT(countColour(wifi, kIconRows[0]), 0);
    EXPECT_EQ(countColour(wifi, kIconRows[1]), 0);
}

TEST_F(MyTabControllerTest, APressRightOfTheTabsIsAPressOutsideThePages) {
    // The third tab ends at 416 + 224 = 640 and the fourth is hidden, so x = 700 hits no tab.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(700, 14));
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, "MSG_MouseDownTitleBar");
    EXPECT_EQ(posted[0].object, static_cast<const void*>(&appDelegate));
    EXPECT_TRUE(kit::posFromValue(posted[0].info.get(kit::kKeyPOS)).has_value());
}

TEST_F(MyTabControllerTest, WiderBarsKeepTheTabsWhereTheyAre) {
    window.resize(1280, 60);
    bar->setFrame(QRectF(0, 0, 1280, 28));
    EXPECT_EQ(tabs()->geometry(), QRect(0, 0, 1280, 28));
    EXPECT_EQ(tabs()->view_bg->geometry(), QRect(0, 0, 1280, 28));
    // The extra width goes to the controller and its background; the tabs keep their size and
    // their step of 208: 0, 208, 416.
    EXPECT_EQ(tabs()->btn_Tab1->geometry(), QRect(0, 0, 224, 28));
    EXPECT_EQ(tabs()->btn_Tab2->geometry(), QRect(208, 0, 224, 28));
    EXPECT_EQ(tabs()->btn_Tab3->geometry(), QRect(416, 0, 224, 28));
}

}  // namespace
}  // namespace shell
