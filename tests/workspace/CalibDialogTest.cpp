// The two-lens calibration dialog over a real player: the roll lock, the steps and limits, the
// published notifications, the pause, OK, Cancel, Reset and dropping the dialog.

#include "workspace/CalibDialog.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../kit/KitTestSupport.h"
#include "media/MyAVPlayer.h"
#include "platform/NotificationCenter.h"
#include "workspace/WorkspaceNotifications.h"

namespace workspace {
namespace {

// Drives a CalibDialog over a real MyAVPlayer and compares three things: the dialog's own
// parameters, the values stored in the player, and the notifications posted on the way. The
// fixture shows a fresh dialog before each test, while a recorder that is already listening logs
// the posts. Changes go in through slider values, button handlers or pointer events, and in these
// tests they reach the player only with OK. Tests that need other starting values write them to
// the player first and then build the dialog again.
constexpr int kRowRollCw1 = 6;
constexpr int kRowPanRight = 20;
constexpr int kRowDistNear = 29;

// Every calibration post, in order: "S", "E", or "C<lens>".
class CalibRecorder {
public:
    // The callbacks capture this, so a recorder must stay at its address while its observers are
    // registered.
    CalibRecorder() {
        auto& center = platform::NotificationCenter::defaultCenter();
        tokens_.push_back(
            center.addObserver(MSG_MyCalibStart, nullptr,
                               [this](const platform::Notification&) { log.push_back("S"); }));
        tokens_.push_back(
            center.addObserver(MSG_MyCalibEnd, nullptr,
                               [this](const platform::Notification&) { log.push_back("E"); }));
        tokens_.push_back(center.addObserver(
            MSG_MyCalibChanged, nullptr, [this](const platform::Notification& n) {
                log.push_back("C" + std::to_string(n.userInfo.get(kKeyNo).toInt(-1)));
                // Any nonzero lens number goes to slot 1, which keeps the index inside the array.
                lastRoll[n.userInfo.get(kKeyNo).toInt(0) == 0 ? 0 : 1] =
                    n.userInfo.get(kKeyRoll).toDouble();
            }));
    }
    int count(const std::string& entry) const {
        return static_cast<int>(std::count(log.begin(), log.end(), entry));
    }
    std::vector<std::string> log;
    double lastRoll[2] = {0, 0};

private:
    // Declared last, so the tokens are destroyed before the log and the rolls that the callbacks
    // write to.
    std::vector<platform::NotificationCenter::Token> tokens_;
};

class CalibDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        dialog_ = std::make_unique<CalibDialog>(player_, QRect(600, 200, 800, 600), &owner_);
        dialog_->showWindow();
    }
    // Members are destroyed in reverse order, which would take recorder_ before dialog_. Dropping
    // the dialog here lets an end post from its destructor still reach a live recorder.
    void TearDown() override { dialog_.reset(); }

    // Setting the slider comes first because the handler is given the slider, not the value. The
    // test makes the handler call itself instead of relying on setDoubleValue to do it.
    void setRoll(int lens, double value) {
        kit::MySlider* s = dialog_->rollSlider(lens);
        s->setDoubleValue(value);
        dialog_->mySliderDidChangeValue(s, 0);
    }

    QWidget owner_;
    std::shared_ptr<media::MyAVPlayer> player_ = std::make_shared<media::MyAVPlayer>();
    std::unique_ptr<CalibDialog> dialog_;
    CalibRecorder recorder_;
};

TEST_F(CalibDialogTest, TheLockKeepsTheSumOfBothRolls) {
    // The sum at the moment of locking is kept, and each roll stays within -180 to 180. In the
    // second case the sum is -170: A at 15 would need B at -185, so B stops at -180 and A falls
    // back to 10. In the fourth the sum is 175: B at -10 would need A at 185, so A stops at 180
    // and B returns to -5.
    const struct {
        const char* name;
        double a;
        double b;
        int moved;
        double to;
        double expectA;
        double expectB;
    } kCases[] = {
        {"A moves, B follows", 0, 170, 0, 15, 15, 155},
        {"B clamps, A gives back", 0, -170, 0, 15, 10, -180},
        {"B moves, A follows", 20, 30, 1, 40, 10, 40},
        {"A clamps, B gives back", 175, 0, 1, -10, 180, -5},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // onBtnLock toggles, and the previous case leaves the lock on. It must be off here, or
        // setting one starting roll would shift the other.
        if (dialog_->isLock()) {
            dialog_->onBtnLock();
        }
        setRoll(0, c.a);
        setRoll(1, c.b);
        dialog_->onBtnLock();
        setRoll(c.moved, c.to);
        // Rolls are whole steps of the single-precision 0.1.
        EXPECT_NEAR(dialog_->parameter(0).roll, c.expectA, 1e-5);
        EXPECT_NEAR(dialog_->parameter(1).roll, c.expectB, 1e-5);
        // The last posted rolls must match too, including that of the lens that was not moved
        // directly.
        EXPECT_NEAR(recorder_.lastRoll[0], c.expectA, 1e-4);
        EXPECT_NEAR(recorder_.lastRoll[1], c.expectB, 1e-4);
    }
}

TEST_F(CalibDialogTest, StepsStayInsideTheLimitsAndStillPublish) {
    // The single-precision 0.1 is slightly above 0.1 as a double, hence the long literal expected
    // below.
    const double panMax = static_cast<double>(0.1f);
    dialog_->panSlider()->setDoubleValue(panMax);
    dialog_->mySliderDidChangeValue(dialog_->panSlider(), 0);
    recorder_.log.clear();
    dialog_->onBtnPan(dialog_->button(kRowPanRight));
    EXPECT_EQ(dialog_->parameter(0).pan, 0.10000000149011612);
    EXPECT_EQ(recorder_.log, (std::vector<std::string>{"S", "C0", "C1"}));
    EXPECT_EQ(dialog_->panText()->text(), "0.100");

    // More steps than the way down needs, so the surplus clicks must leave the distance at its
    // lower limit of 0.5.
    for (int i = 0; i < 600; ++i) {
        dialog_->onBtnDist(dialog_->button(kRowDistNear));
    }
    EXPECT_DOUBLE_EQ(dialog_->parameter(0).distance, 0.5);
}

// Each click adds 0.1 and posts its own start. The tolerance covers the single-precision step: ten
// of them make about 1.000000015.
TEST_F(CalibDialogTest, TenClockwiseClicksGiveOneDegree) {
    for (int i = 0; i < 10; ++i) {
        kit::MyButton* cw = dialog_->button(kRowRollCw1);
        kittest::click(cw, QPointF(cw->rect().center()));
    }
    EXPECT_EQ(dialog_->rollText(0)->text(), " 1.0");
    EXPECT_NEAR(dialog_->parameter(0).roll, 1.0, 1e-6);
    EXPECT_EQ(recorder_.count("S"), 10);
}

TEST_F(CalibDialogTest, SelectingLensBShowsItsValuesAndPublishesAFullSet) {
    // Lens A gets a pan of its own, so the checks below can tell its value from lens B's 0.0.
    dialog_->panSlider()->setDoubleValue(0.05);
    dialog_->mySliderDidChangeValue(dialog_->panSlider(), 0);
    recorder_.log.clear();
    // A press on lens B's picture selects it.
    kittest::sendPress(dialog_->panel(), QPointF(300, 140));
    kittest::sendRelease(dialog_->panel(), QPointF(300, 140));
    EXPECT_EQ(dialog_->selectNo(), 1);
    EXPECT_EQ(recorder_.count("S"), 5);
    EXPECT_EQ(recorder_.count("C0"), 5);
    EXPECT_EQ(recorder_.count("C1"), 5);
    // Five sets of S, C0, C1 make 15 entries, so the pairs start at 1, 4, 7, 10 and 13.
    for (size_t i = 1; i + 1 < recorder_.log.size(); i += 3) {
        EXPECT_EQ(recorder_.log[i], "C0");
        EXPECT_EQ(recorder_.log[i + 1], "C1");
    }
    EXPECT_EQ(dialog_->panSlider()->doubleValue(), 0.0);  // lens B's pan
    EXPECT_EQ(dialog_->mask()->geometry(), QRect(45, 71, 140, 140));
    EXPECT_TRUE(dialog_->lensView(1)->bFocus);
    EXPECT_FALSE(dialog_->lensView(0)->bFocus);
    EXPECT_NEAR(dialog_->parameter(0).pan, 0.05, 1e-12);
}

TEST_F(CalibDialogTest, OneEndAfterThePauseAndAChangeRestartsIt) {
    setRoll(0, 5);
    EXPECT_TRUE(dialog_->isPausePending());
    setRoll(0, 6);  // restarts the wait
    EXPECT_EQ(recorder_.count("E"), 0);
    dialog_->endCalib();  // the timer's tick
    EXPECT_EQ(recorder_.count("E"), 1);
    EXPECT_FALSE(dialog_->isPausePending());

    // The short interval is set before the next change, since that change starts the wait; this
    // time the real timer has to post the end.
    dialog_->setPauseIntervalMs(20);
    setRoll(0, 7);
    ASSERT_TRUE(kittest::waitUntil([&] { return recorder_.count("E") == 2; }));
    EXPECT_FALSE(dialog_->isPausePending());
}

TEST_F(CalibDialogTest, ResetKeepsThePlayerUntilOkCancelRestores) {
    player_->setRollVal(0, 12.5);
    player_->setPanVal(1, -0.05);
    // The dialog from SetUp was built before the player held these values. The new one is
    // constructed before the old one is destroyed, so both exist for a moment.
    dialog_ = std::make_unique<CalibDialog>(player_, QRect(600, 200, 800, 600), &owner_);
    dialog_->showWindow();
    EXPECT_NEAR(dialog_->parameter(0).roll, 12.5, 1e-5);

    // Reset changes only the dialog and leaves it open, which is why Cancel can still bring back
    // the player's 12.5 and -0.05.
    dialog_->dialogDefault();
    EXPECT_EQ(dialog_->parameter(0).roll, 0);
    EXPECT_EQ(dialog_->parameter(1).pan, 0);
    EXPECT_EQ(dialog_->parameter(1).distance, 1);
    EXPECT_FALSE(dialog_->isLock());
    EXPECT_TRUE(dialog_->panel()->isVisible());
    EXPECT_DOUBLE_EQ(player_->getRoll(0), 12.5);
    EXPECT_DOUBLE_EQ(player_->getPan(1), -0.05);

    dialog_->dialogCancel();
    EXPECT_NEAR(dialog_->parameter(0).roll, 12.5, 1e-5);
    EXPECT_DOUBLE_EQ(dialog_->parameter(1).pan, -0.05);
    EXPECT_FALSE(dialog_->panel()->isVisible());

    dialog_->showWindow();
    dialog_->dialogDefault();
    dialog_->dialogOk();
    EXPECT_EQ(player_->getRoll(0), 0);
    EXPECT_EQ(player_->getPan(1), 0);
    EXPECT_FALSE(dialog_->panel()->isVisible());
}

TEST_F(CalibDialogTest, OkStoresThousandths) {
    dialog_->panSlider()->setDoubleValue(0.0015);
    dialog_->mySliderDidChangeValue(dialog_->panSlider(), 0);
    dialog_->dialogOk();
    EXPECT_DOUBLE_EQ(player_->getPan(0), 0.001);
    // OK closes the change with an end post without waiting for the pause.
    EXPECT_EQ(recorder_.log.back(), "E");
}

// Storing cuts to whole thousandths, so a careless conversion could lose one on each round trip:
// 1.001 * 1000 is just below 1001 as a double and would be cut to 1000. The sweep covers every
// thousandth of a degree from -180 to 180.
TEST(CalibThousandths, EveryStoredValueReadBackStoresUnchanged) {
    media::MyAVPlayer player;
    int mismatches = 0;
    for (int k = -180000; k <= 180000; ++k) {
        player.setRollVal(0, k / 1000.0);
        const double read = player.getRoll(0);
        player.setRollVal(0, read);
        if (player.getRoll(0) != k / 1000.0) {
            // Counted rather than asserted per value, so a failure gives one message instead of up
            // to 360001.
            ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0);
    for (uint32_t k = 500; k <= 1500; ++k) {
        player.setDistanceVal(1, k / 1000.0);
        player.setDistanceVal(1, player.getDistance(1).seconds());
        ASSERT_EQ(player.getDistance(1).nume, k);
    }
    player.setPanVal(0, 0.0015);  // truncated toward zero
    EXPECT_DOUBLE_EQ(player.getPan(0), 0.001);
    // Rounding down would give -0.002 here; cutting toward zero gives -0.001.
    player.setPanVal(0, -0.0015);
    EXPECT_DOUBLE_EQ(player.getPan(0), -0.001);
}

TEST_F(CalibDialogTest, OkWithoutAChangeKeepsTheStoredValues) {
    player_->setDistanceVal(0, 1.001);
    player_->setDistanceVal(1, 1.003);
    player_->setPanVal(0, -0.077);
    player_->setTiltVal(1, 0.029);
    player_->setRollVal(1, -12.3);
    dialog_ = std::make_unique<CalibDialog>(player_, QRect(600, 200, 800, 600), &owner_);
    dialog_->showWindow();
    // Switching to lens B and back passes the values of both lenses through the shared controls
    // before OK stores them.
    dialog_->selectLens(1);
    dialog_->selectLens(0);
    dialog_->dialogOk();
    EXPECT_EQ(player_->getDistance(0).nume, 1001u);
    EXPECT_EQ(player_->getDistance(1).nume, 1003u);
    EXPECT_DOUBLE_EQ(player_->getPan(0), -0.077);
    EXPECT_DOUBLE_EQ(player_->getTilt(1), 0.029);
    EXPECT_DOUBLE_EQ(player_->getRoll(1), -12.3);
}

TEST_F(CalibDialogTest, DroppingTheDialogWithAPendingPauseEndsItOnce) {
    setRoll(1, 3);
    ASSERT_TRUE(dialog_->isPausePending());
    dialog_.reset();
    EXPECT_EQ(recorder_.count("E"), 1);
    // Runs pending events to show that no late timer tick posts a second end.
    kittest::pump();
    EXPECT_EQ(recorder_.count("E"), 1);
}

TEST_F(CalibDialogTest, StandsLeftOfItsOwnerFrame) {
    EXPECT_EQ(dialog_->panel()->geometry().size(), QSize(416, 417));
    // QRect::right() is left + width - 1, so the added 1 gives the edge itself: a panel 416 wide
    // covers 184 to 599 and touches the owner frame at 600.
    EXPECT_EQ(dialog_->panel()->geometry().right() + 1, 600);
}

}  // namespace
}  // namespace workspace
