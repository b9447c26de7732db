/*
 * Sends synthetic mouse events to the skinned buttons and checks the state each one holds and,
 * where it has a skin, the strip it paints. Test skins are stacks of plain colours, so one pixel
 * of a grabbed button tells which state is on show. The same run of steps can give different
 * states in different button classes, and the tests fix those differences as well as missing
 * skins, double clicks and hover areas.
 */
#include "kit/MyButton.h"

#include <gtest/gtest.h>

#include "KitTestSupport.h"
#include "kit/MyCheckBtn.h"
#include "kit/MyCtrlBtn.h"
#include "kit/MyCtrlBtnU.h"
#include "kit/MyTextBtn.h"

namespace kit {
namespace {

using kittest::sendEnter;
using kittest::sendLeave;
using kittest::sendMove;
using kittest::sendPress;
using kittest::sendRelease;

// One colour per skin state, top to bottom.
const std::vector<QColor> kStateColours = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255),
                                           QColor(255, 255, 0), QColor(255, 0, 255)};

// The skins are written before a button loads them. The window is shown once and owns the buttons
// made in it, so those that a test does not delete go with the window.
class SkinnedButtonTest : public ::testing::Test {
protected:
    SkinnedButtonTest() {
        resources.writeBands("five.png", 40, 20, kStateColours);
        resources.writeBands("single.png", 40, 20, {QColor(0, 128, 128)});
        window.resize(200, 200);
        window.show();
    }

    // The state the button shows, read from its pixels; -1 when no strip colour is there.
    static int shownState(QWidget* button) {
        // Compared against the exact strip colours, so a title or a blend at this point would give
        // -1 and not a wrong state.
        const QRgb pixel = kittest::pixelAt(button, 1, 1).rgb();
        for (size_t s = 0; s < kStateColours.size(); ++s) {
            if (kStateColours[s].rgb() == pixel) {
                return static_cast<int>(s);
            }
        }
        return -1;
    }

    template <class Button>
    Button* makeButton() {
        auto* button = new Button(&window);
        // The frame has the size of one band, 40 x 20, so a single strip of the five-colour image
        // fills the button.
        button->setFrame(QRectF(10, 10, 40, 20));
        button->loadImage("five.png");
        button->setEnabled(true);
        button->show();
        return button;
    }

    kittest::TempResources resources;
    QWidget window;
};

enum class Step { Enter, Leave, Press, Release, Select, Clear };

// The numbers are skin strips: 0 is normal, 1 selected, 2 pressed, 3 hovered and 4 disabled.
struct StateCase {
    const char* name;
    bool balloon;
    std::vector<Step> steps;
    std::vector<int> states;  // the state shown after each step
};

// Plays the steps at one point inside the button and after each compares both the stored state and
// the one read through the given function, which lets a button without a skin supply another way
// of reading. Both lists must have the same length, since the states are indexed by step.
void run(SkinnedButtonBase* button, const std::vector<Step>& steps, const std::vector<int>& states,
         const std::function<int(QWidget*)>& shown) {
    const QPointF inside(5, 5);
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        switch (steps[i]) {
            case Step::Enter:
                sendEnter(button, inside);
                break;
            case Step::Leave:
                sendLeave(button);
                break;
            case Step::Press:
                sendPress(button, inside);
                break;
            case Step::Release:
                sendRelease(button, inside);
                break;
            case Step::Select:
                button->setBgState(1);
                break;
            case Step::Clear:
                button->setBgState(0);
                break;
        }
        EXPECT_EQ(button->getBgState(), states[i]);
        EXPECT_EQ(shown(button), states[i]);
    }
}

TEST_F(SkinnedButtonTest, MyButtonStatesUnderMouseEvents) {
    using S = Step;
    // A press counts after a hover, so without Enter the states stay 0. Leaving while pressed
    // drops to 0 and the later release changes nothing. State 1 holds through both hover and
    // leave, and in the row with a late selection the button still accepts a press after the
    // leave. In balloon mode a hover shows strip 2 instead of 3.
    const StateCase kCases[] = {
        {"hover and leave", false, {S::Enter, S::Leave}, {3, 0}},
        {"press and release inside", false, {S::Enter, S::Press, S::Release}, {3, 2, 3}},
        {"release after leaving", false, {S::Enter, S::Press, S::Leave, S::Release}, {3, 2, 0, 0}},
        {"press without hover is ignored", false, {S::Press, S::Release}, {0, 0}},
        {"selected survives hover", false, {S::Select, S::Enter, S::Leave}, {1, 1, 1}},
        {"selected after hover still presses",
         false,
         {S::Enter, S::Select, S::Leave, S::Press, S::Release},
         {3, 1, 1, 2, 3}},
        {"balloon hover shows pressed", true, {S::Enter, S::Leave}, {2, 0}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto* button = makeButton<MyButton>();
        button->setBalloonMode(c.balloon);
        run(button, c.steps, c.states, shownState);
        // All cases use the same place in the window, so each button is removed before the next
        // one is put there.
        delete button;
    }
}

// Unlike MyButton, which keeps state 1 under the pointer, these two go to 3 on entering and to 0
// on leaving, whether or not they were selected.
TEST_F(SkinnedButtonTest, TextAndControlButtonsLeaveTheSelectedStateOnHover) {
    using S = Step;
    auto* text = new MyTextBtn(&window);
    text->setFrame(QRectF(10, 10, 40, 20));
    text->setEnabled(true);
    // The text button shows no skin: follow its state only.
    run(text, {S::Select, S::Enter, S::Select, S::Leave}, {1, 3, 1, 0},
        [](QWidget* w) { return static_cast<SkinnedButtonBase*>(w)->getBgState(); });
    EXPECT_FALSE(text->isMouseInside()) << "setBgState clears the inside flag";

    auto* control = makeButton<MyCtrlBtn>();
    control->setFrame(QRectF(10, 10, 90, 40));
    control->loadImage("");  // sizes differ from the test skin: follow the state only
    // Both points lie inside the 90 x 40 button, but only the first lies in the fixed hover
    // rectangle. Entering at the other one therefore leaves state 1 alone, and it is the later
    // moves that switch to 3 and back to 0.
    const QPointF insideFixedRect(20, 20);
    const QPointF outsideFixedRect(2, 2);
    control->setBgState(1);
    sendEnter(control, outsideFixedRect);
    EXPECT_EQ(control->getBgState(), 1);
    sendMove(control, insideFixedRect);
    EXPECT_EQ(control->getBgState(), 3);
    sendMove(control, outsideFixedRect);
    EXPECT_EQ(control->getBgState(), 0);
    EXPECT_EQ(control->hoverRect(), MyCtrlBtn::kHoverRect) << "moving keeps the fixed rectangle";
}

TEST_F(SkinnedButtonTest, ButtonLoadedFromAnInterfaceFileShowsDisabledAndIgnoresPresses) {
    // Built by hand because makeButton enables its button, which would undo the disabled state
    // that this test is about.
    auto* button = new MyButton(&window);
    button->awakeFromNib();
    button->setFrame(QRectF(10, 10, 40, 20));
    button->loadImage("five.png");
    button->show();
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, button, [&] { ++clicks; });
    EXPECT_EQ(shownState(button), 4);
    sendEnter(button, QPointF(5, 5));
    sendPress(button, QPointF(5, 5));
    sendRelease(button, QPointF(5, 5));
    EXPECT_EQ(shownState(button), 4);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button->isMouseInside());
}

TEST_F(SkinnedButtonTest, ClickEmitsOnceAndTheActionMaySetItsOwnState) {
    auto* button = makeButton<MyButton>();
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, button, [&] {
        ++clicks;
        // The handler runs during the release, whose own result would be state 3. State 1 has to
        // remain, so the release must not write its state after the click has been emitted.
        button->setBgState(1);
    });
    sendEnter(button, QPointF(5, 5));
    sendPress(button, QPointF(5, 5));
    sendRelease(button, QPointF(5, 5));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(shownState(button), 1);
}

TEST_F(SkinnedButtonTest, DoubleClickSendsOnlyTheDoubleClickActionOnTheSecondPress) {
    auto* button = makeButton<MyButton>();
    int clicks = 0;
    int doubleClicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, button, [&] { ++clicks; });
    button->setDoubleClickActionTarget([&](MyButton*) { ++doubleClicks; }, button);
    sendEnter(button, QPointF(5, 5));
    sendPress(button, QPointF(5, 5));
    sendRelease(button, QPointF(5, 5));
    // The last argument marks this press as a double click. The button still looks pressed and
    // then hovered, but the release after it emits no second click, so the count stays at 1.
    sendPress(button, QPointF(5, 5), true);
    EXPECT_EQ(button->getBgState(), 2);
    sendRelease(button, QPointF(5, 5));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(button->getBgState(), 3);
}

TEST_F(SkinnedButtonTest, ImageNoTallerThanTheButtonIsTheSameInEveryState) {
    auto* button = makeButton<MyButton>();
    // The image is 20 high, the same as the button, so there are no strips to choose from and the
    // whole image serves for each state.
    button->loadImage("single.png");
    for (int s : {0, 1, 2, 3, 4}) {
        button->setBgState(s);
        EXPECT_EQ(kittest::pixelAt(button, 1, 1).rgb(), QColor(0, 128, 128).rgb()) << s;
    }
}

TEST_F(SkinnedButtonTest, MissingSkinDrawsOnlyTheTitleAndNeverCrashes) {
    auto* button = new MyButton(&window);
    button->setFrame(QRectF(0, 0, 80, 30));
    // Leaves unpainted pixels with alpha 0, so any other alpha was drawn by the button.
    button->setAttribute(Qt::WA_TranslucentBackground);
    EXPECT_TRUE(button->loadImage("no_such_skin.png").isNull());
    EXPECT_EQ(kittest::pixelAt(button, 40, 15).alpha(), 0) << "no image and no title";
    button->setMyCtrlButtonStrFontFontsizeColor("no_such_skin.png", "OK",
                                                "NotoSansCJKtc-Bold_Subset", 20, Qt::white);
    const QImage image = button->grab().toImage();
    int titlePixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            titlePixels += image.pixelColor(x, y).alpha() > 0 ? 1 : 0;
        }
    }
    // A low bound on purpose: it proves that a title was drawn without depending on the exact
    // shapes of the letters.
    EXPECT_GT(titlePixels, 20);

    auto* check = new MyCheckBtn(&window);
    check->setFrame(QRectF(0, 0, 80, 30));
    check->setAttribute(Qt::WA_TranslucentBackground);
    check->setMyCtrlButtonStrFontFontsizeColor("no_such_skin.png", "OK",
                                               "NotoSansCJKtc-Bold_Subset", 20, Qt::white);
    const QImage checkImage = check->grab().toImage();
    EXPECT_EQ(checkImage.pixelColor(40, 15).alpha(), 0) << "a check button needs its skin";
}

TEST_F(SkinnedButtonTest, DisabledButtonKeepsItsInsideFlagAndPrefersTheHoverColour) {
    auto* button = makeButton<MyButton>();
    button->setColorMouseOver(QColor(Qt::white));
    button->setColorDisable(QColor(Qt::gray));
    sendEnter(button, QPointF(5, 5));
    button->setEnabled(false);
    EXPECT_EQ(shownState(button), 4);
    // Disabling changes the strip but not the record of where the pointer is.
    EXPECT_TRUE(button->isMouseInside());
    button->setColorMouseOver(std::nullopt);  // nil leaves the previous colour
    EXPECT_EQ(button->_colorOver, QColor(Qt::white));
}

TEST_F(SkinnedButtonTest, CheckButtonFlipsOnPressAndEnablingUnchecks) {
    auto* check = makeButton<MyCheckBtn>();
    const QPointF inside(5, 5);
    // No Enter is sent first: a check button flips on the press itself, where MyButton would
    // ignore it. The release then leaves the new state alone.
    sendPress(check, inside);
    sendRelease(check, inside);
    EXPECT_EQ(shownState(check), 1);
    sendEnter(check, inside);
    EXPECT_EQ(shownState(check), 1) << "no hover look";
    sendPress(check, inside);
    EXPECT_EQ(shownState(check), 0);
    check->setBgState(1);
    // The button was enabled already, so even a repeated enable resets the check mark. Code that
    // wants a checked button has to enable it first and select it afterwards.
    check->setEnabled(true);
    EXPECT_EQ(check->getBgState(), 0);
    check->setEnabled(false);
    EXPECT_EQ(check->getBgState(), 4);
    EXPECT_EQ(shownState(check), 4);
}

TEST_F(SkinnedButtonTest, MovedButtonReactsOnlyAtItsNewPlace) {
    auto* button = makeButton<MyButton>();
    button->setFrame(QRectF(100, 100, 60, 20));
    // The hover rectangle is in the button's own coordinates, so moving to (100, 100) leaves its
    // origin at 0 and only the size follows the frame. The point at x = 50 lies beyond the old
    // width of 40, so a stale rectangle would miss it.
    EXPECT_EQ(button->hoverRect(), QRectF(0, 0, 60, 20));
    sendEnter(button, QPointF(50, 5));
    EXPECT_EQ(button->getBgState(), 3);
}

TEST_F(SkinnedButtonTest, LinkHoversOnlyOverItsCentredTitle) {
    auto* link = new MyCtrlBtnU(&window);
    link->setFrame(QRectF(0, 0, 200, 40));
    link->setMyCtrlButtonStrFontFontsizeColor("", "License", "NotoSansCJKtc-Regular", 12,
                                              QColor(0, 166, 255));
    link->setEnabled(true);
    link->show();
    link->grab();  // the title's rectangle is renewed when it is drawn
    const QRectF title = link->hoverRect();
    ASSERT_FALSE(title.isEmpty());
    EXPECT_NEAR(title.center().x(), 100, 1);
    EXPECT_NEAR(title.center().y(), 20, 1);
    // This point is inside the widget but outside the title, so entering there must not count as a
    // hover; the move onto the title does.
    sendEnter(link, QPointF(2, 2));
    EXPECT_FALSE(link->isMouseInside());
    sendMove(link, title.center());
    EXPECT_TRUE(link->isMouseInside());
    const QImage image = link->grab().toImage();
    // The title's own colour is a blue, so strong red pixels reveal the hover look. The limits
    // leave room for softened edges, and the search ends at the first match.
    bool red = false;
    for (int x = 0; x < image.width() && !red; ++x) {
        for (int y = 0; y < image.height() && !red; ++y) {
            const QColor c = image.pixelColor(x, y);
            red = c.alpha() > 200 && c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    }
    EXPECT_TRUE(red);
}

TEST(SkinnedButtonStrips, StripOfAStateIsCountedFromTheBottom) {
    const QSizeF button(40, 20);
    // In image coordinates the strip starts at image height - (5 - state) x button height. For a
    // height of 100, state 0 gives 100 - 5 x 20 = 0 and state 4 gives 100 - 20 = 80. For 120,
    // state 0 gives 20, so the spare rows at the top are skipped.
    EXPECT_EQ(SkinnedButtonBase::stripRect(QSizeF(40, 100), button, 0), QRectF(0, 0, 40, 20));
    EXPECT_EQ(SkinnedButtonBase::stripRect(QSizeF(40, 100), button, 4), QRectF(0, 80, 40, 20));
    // A taller image keeps the strips at its bottom.
    EXPECT_EQ(SkinnedButtonBase::stripRect(QSizeF(40, 120), button, 0), QRectF(0, 20, 40, 20));
}

}  // namespace
}  // namespace kit
