/*
 * Checks the title bar by its layout at several widths, by the notifications its controls and
 * gestures post, and by the image on the full-screen button. Input reaches the title view, but the
 * posts carry the bar as their object; the fixture's observers copy each one into a list and then
 * call an optional hook, which lets a test look at the bar in the middle of delivery. Button
 * clicks are sent straight to the widget, while presses and drags on the bar go through the
 * window, which must be shown first.
 */
#include "shell/MyTitleBar.h"

#include <QCursor>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/KitImages.h"
#include "kit/KitTestSupport.h"
#include "kit/ShellNotifications.h"

namespace shell {
namespace {

using platform::Dictionary;
using platform::Notification;
using platform::NotificationCenter;

struct Posted {
    std::string name;
    const void* object;
    Dictionary info;
};

class MyTitleBarTest : public ::testing::Test {
protected:
    MyTitleBarTest() {
        window.resize(1280, 100);
        for (auto name : {kit::MSG_OpenMarge, kit::MSG_OpenSNSSetting, kit::MSG_OpenAbout,
                          kit::MSG_WindowHide, kit::MSG_WindowFull, kit::MSG_WindowClose,
                          kit::MSG_MouseDownTitleBar, kit::MSG_MouseDragged}) {
            tokens.push_back(NotificationCenter::defaultCenter().addObserver(
                name, nullptr, [this](const Notification& note) {
                    posted.push_back({std::string(note.name), note.object, note.userInfo});
                    // The hook runs after the entry is stored and while the notification is still
                    // being delivered.
                    if (onPost) {
                        onPost(note);
                    }
                }));
        }
    }

    MyTitleView* view() { return bar->barTitle(); }
    std::vector<std::string> names() const {
        std::vector<std::string> n;
        for (const auto& p : posted) {
            n.push_back(p.name);
        }
        return n;
    }
    bool showsImage(kit::MyButton* button, const char* name) {
        return button->_imgWall.toImage() == kit::KitImages::load(name).toImage();
    }
    void click(QWidget* widget) {
        const QPoint centre = widget->rect().center();
        // The enter event comes first, as when a pointer moves onto the button. Both events go
        // straight to the widget, so the window need not be shown.
        kittest::sendEnter(widget, centre);
        QTest::mouseClick(widget, Qt::LeftButton, {}, centre);
    }

    QWidget window;
    MyTitleBar* bar = new MyTitleBar(QRectF(0, 0, 800, 32), &window);
    std::vector<Posted> posted;
    std::function<void(const Notification&)> onPost;
    std::vector<NotificationCenter::Token> tokens;
};

TEST_F(MyTitleBarTest, RightHandControlsKeepTheirDistanceFromTheRightEdge) {
    // Both widths give the same distance to the right edge: close sits at 800 - 48 = 752 and 1280
    // - 48 = 1232, its own width of 46 plus 2. The title takes up the slack and ends 5 pixels
    // before merge: 32 + 350 = 382 against 387.
    const struct {
        int width;
        int merge;
        int accounts;
        int about;
        int minimise;
        int fullScreen;
        int close;
        int titleWidth;
    } kCases[] = {
        {800, 387, 509, 631, 696, 724, 752, 350},
        {1280, 867, 989, 1111, 1176, 1204, 1232, 830},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.width);
        bar->setFrame(QRectF(0, 0, c.width, 32));
        EXPECT_EQ(view()->geometry(), QRect(0, 0, c.width, 32));
        EXPECT_EQ(view()->view_bg->geometry(), QRect(0, 0, c.width, 32));
        EXPECT_EQ(view()->btnIcon->geometry(), QRect(2, 6, 20, 20)) << "the icon is fixed";
        EXPECT_EQ(view()->btnMarge->geometry(), QRect(c.merge, 3, 120, 26));
        EXPECT_EQ(view()->btnSNS->geometry(), QRect(c.accounts, 3, 120, 26));
        EXPECT_EQ(view()->btnAbout->geometry(), QRect(c.about, 3, 60, 26));
        EXPECT_EQ(view()->btnMin->geometry(), QRect(c.minimise, 7, 26, 18));
        EXPECT_EQ(view()->btnMax->geometry(), QRect(c.fullScreen, 7, 26, 18));
        EXPECT_EQ(view()->btnClose->geometry(), QRect(c.close, 7, 46, 18));
        EXPECT_EQ(view()->textTitle->geometry(), QRect(32, 0, c.titleWidth, 32));
    }
    // A taller bar keeps the title view at its top edge.
    bar->setFrame(QRectF(0, 0, 900, 50));
    EXPECT_EQ(view()->geometry(), QRect(0, 0, 900, 32));
}

TEST_F(MyTitleBarTest, EveryButtonAndGesturePostsItsNameWithTheBarAsObject) {
    // At width 800 the title text runs from 32 to 382, so this point and the drag to x = 260 stay
    // clear of the icon and of merge at 387.
    const QPoint onBar(200, 16);  // on the title text, outside every button
    const struct {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> expected;
        bool withPos;
    } kCases[] = {
        {"merge", [&] { click(view()->btnMarge); }, {"MSG_OpenMarge"}, false},
        {"accounts", [&] { click(view()->btnSNS); }, {"MSG_OpenSNSSetting"}, false},
        {"about", [&] { click(view()->btnAbout); }, {"MSG_OpenAbout"}, false},
        {"minimise", [&] { click(view()->btnMin); }, {"MSG_WindowHide"}, false},
        {"full screen", [&] { click(view()->btnMax); }, {"MSG_WindowFull"}, false},
        {"close", [&] { click(view()->btnClose); }, {"MSG_WindowClose"}, false},
        {"icon", [&] { click(view()->btnIcon); }, {}, false},
        {"press",
         [&] { QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, onBar); },
         {"MSG_MouseDownTitleBar"},
         true},
        {"drag",
         [&] {
             // The button is still down from the press case before, which makes these moves a
             // drag, so the two cases must keep their order.
             QTest::mouseMove(window.windowHandle(), onBar + QPoint(30, 2));
             QTest::mouseMove(window.windowHandle(), onBar + QPoint(60, 4));
         },
         {"MSG_MouseDragged", "MSG_MouseDragged"},
         true},
    };
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        posted.clear();
        c.act();
        // The whole list is compared, so a click on a button must not also count as a press on the
        // bar.
        EXPECT_EQ(names(), c.expected);
        for (const auto& p : posted) {
            EXPECT_EQ(p.object, static_cast<const void*>(bar)) << "never the title view";
            if (!c.withPos) {
                EXPECT_TRUE(p.info.empty());
                continue;
            }
            ASSERT_EQ(p.info.size(), 1u);
            const auto pos = kit::posFromValue(p.info.get(kit::kKeyPOS));
            ASSERT_TRUE(pos.has_value());
            EXPECT_EQ(pos->toPoint(), QCursor::pos()) << "the pointer's global position";
        }
    }
    // Ends the press that the last two cases left held, at the point where the drag stopped.
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, onBar + QPoint(60, 4));
}

TEST_F(MyTitleBarTest, FullScreenButtonSwapsItsImageAndMinimiseRestoresItFirst) {
    EXPECT_TRUE(showsImage(view()->btnMax, "BT_SYS_Enlarge.png"));
    click(view()->btnMax);
    EXPECT_TRUE(showsImage(view()->btnMax, "BT_SYS_Recover.png"));
    EXPECT_TRUE(view()->fullscreen);
    click(view()->btnMax);
    EXPECT_TRUE(showsImage(view()->btnMax, "BT_SYS_Enlarge.png"));
    EXPECT_EQ(names(), (std::vector<std::string>{"MSG_WindowFull", "MSG_WindowFull"}));

    // Back to full screen, so that minimise has something to restore.
    click(view()->btnMax);
    bool enlargeAtHide = false;
    // Samples the image at the moment of the post; a check after the click could not tell whether
    // the image or the post came first.
    onPost = [&](const Notification& note) {
        if (note.name == kit::MSG_WindowHide) {
            enlargeAtHide = showsImage(view()->btnMax, "BT_SYS_Enlarge.png");
        }
    };
    click(view()->btnMin);
    EXPECT_TRUE(enlargeAtHide) << "the image is back before the hide is delivered";
    EXPECT_FALSE(view()->fullscreen);
    EXPECT_EQ(view()->btnMin->getBgState(), 0);
    // The flag was reset along with the image, so the next press enters full screen again instead
    // of leaving it.
    click(view()->btnMax);
    EXPECT_TRUE(showsImage(view()->btnMax, "BT_SYS_Recover.png"));
}

TEST_F(MyTitleBarTest, DoubleClickPostsOnePressAndOneFullScreen) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint onBar(250, 10);
    // A double click contains two presses. The first posts as a press; the second arrives as a
    // double click and acts like the full-screen button, image included.
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, onBar);
    EXPECT_EQ(names(), (std::vector<std::string>{"MSG_MouseDownTitleBar", "MSG_WindowFull"}));
    EXPECT_TRUE(showsImage(view()->btnMax, "BT_SYS_Recover.png"));
}

TEST_F(MyTitleBarTest, TitleShowsTheProjectFileWhileOneIsOpen) {
    // Only its address matters: it serves as the sender, and the title follows a sender the bar
    // was never told about.
    int page = 0;
    auto post = [&](const Dictionary& info) {
        NotificationCenter::defaultCenter().post(kit::MSG_ProjectFile, &page, info);
    };
    // Taken before the first change, so the later comparison catches a font lost in a text update.
    const QFont font = view()->textTitle->font();
    post(Dictionary{{"ProjectFile", "Harbour.zproj"}});
    EXPECT_EQ(view()->textTitle->text(), "ZELMAR Sphere Studio - Harbour.zproj");
    post(Dictionary{});
    EXPECT_EQ(view()->textTitle->text(), "ZELMAR Sphere Studio");
    EXPECT_EQ(view()->textTitle->font(), font) << "the title keeps its font";
    EXPECT_EQ(view()->textTitle->_color, QColor(Qt::white));
}

}  // namespace
}  // namespace shell
