// The stitch effect dialog over a real player holding a project record: the previews each
// control posts, the stitch position's arrows and slider, Reset, OK, Cancel and its posted form,
// a project read, values beyond the preview's ranges, no player, the stitch row's place, its
// label shown whole, and the position beside the owner.

#include "output/EffectDialog.h"

#include <QImage>
#include <QTest>

#include <memory>

#include <gtest/gtest.h>

#include "OutputTestSupport.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerNotifications.h"

namespace output {
namespace {

namespace key = media::key;
// Passed to the player's calls that take a mode, so the tests read and write the project's values.
constexpr int kProject = media::MyAVPlayerSettings::kModeProject;

// The set as a preview post carries it: picture values are fractions from 0 to 1, the level runs
// up to 8 and the position from -35 to 35. Stored holds the same set in the player's units.
struct Seven {
    bool flag;
    int64_t level;
    double contrast;
    double brightness;
    double saturation;
    bool blend;
    double position;
};

// Each fallback differs from the expected value, the negated flag or a number out of range, so a
// missing key fails instead of passing by chance. The size check catches extra keys.
void expectPreview(const platform::Dictionary& info, const Seven& p) {
    EXPECT_EQ(info.get(key::kSharpnessFlag).toBool(!p.flag), p.flag);
    EXPECT_EQ(info.get(key::kSharpnessValue).toInt(-1), p.level);
    EXPECT_FLOAT_EQ(info.get(key::kContrastValue).toDouble(-1), p.contrast);
    EXPECT_FLOAT_EQ(info.get(key::kBrightnessValue).toDouble(-1), p.brightness);
    EXPECT_FLOAT_EQ(info.get(key::kSaturationValue).toDouble(-1), p.saturation);
    EXPECT_EQ(info.get(key::kBlendFlag).toBool(!p.blend), p.blend);
    EXPECT_FLOAT_EQ(info.get(key::kStitchPos).toDouble(-100), p.position);
    EXPECT_EQ(info.size(), 7u);
}

// The set as the player keeps it, with picture values as whole numbers: a contrast of 29 here is
// 0.29 in a preview.
struct Stored {
    bool enable;
    uint32_t level;
    uint32_t contrast;
    uint32_t brightness;
    uint32_t saturation;
    bool blending;
    double position;
};

void store(media::MyAVPlayer& player, const Stored& s) {
    player.setSharpnessEnableMode(s.enable, kProject);
    player.setSharpness(s.level);
    player.setContrastMode(s.contrast, kProject);
    player.setBrightnessMode(s.brightness, kProject);
    player.setSaturationMode(s.saturation, kProject);
    player.setBlending(s.blending);
    player.setStitchPosition(s.position);
}

// Flags and whole numbers must match exactly; the position, a fraction such as 12.6, gets a small
// tolerance.
void expectStored(const media::MyAVPlayer& player, const Stored& s) {
    EXPECT_EQ(player.getSharpnessEnable(kProject), s.enable);
    EXPECT_EQ(player.getSharpness(), s.level);
    EXPECT_EQ(player.getContrast(kProject), s.contrast);
    EXPECT_EQ(player.getBrightness(kProject), s.brightness);
    EXPECT_EQ(player.getSaturation(kProject), s.saturation);
    EXPECT_EQ(player.getBlending(), s.blending);
    EXPECT_NEAR(player.getStitchPosition(), s.position, 1e-5);
}

// The player and both recorders live for the whole test, so a test can open several dialogs in
// turn over one project and count their posts together.
class EffectDialogTest : public ::testing::Test {
protected:
    void SetUp() override { store(*player, kStored); }

    // Clears the recorded previews once the window is up, so a test counts just what its own
    // actions post. The default owner starts at x 500, which leaves room for the 354 wide panel on
    // its left.
    std::unique_ptr<EffectDialog> open(std::shared_ptr<media::MyAVPlayer> withPlayer,
                                       QRect owner = QRect(500, 100, 300, 500)) {
        auto dialog = std::make_unique<EffectDialog>(std::move(withPlayer), owner);
        dialog->showWindow();
        previews.clear();
        return dialog;
    }
    // Setting the value from code does not report to the delegate, so the report is made by hand,
    // as a user's drag would cause it. One call gives one preview.
    static void drag(EffectDialog& d, double to) {
        d.sld_pos->setDoubleValue(to);
        d.sld_pos->delegate()->mySliderDidChangeValue(d.sld_pos, 0);
    }
    static QString label(const EffectDialog& d) { return d.text_pos_val->text(); }

    // Each value differs from the Reset defaults, so a mix-up of the two sets is visible. In
    // doubles 0.29, 0.57 and 0.58 times 100 fall just below 29, 57 and 58, so a conversion that
    // truncated would lose one.
    static constexpr Stored kStored{true, 3, 29, 57, 58, false, -7.0};
    std::shared_ptr<media::MyAVPlayer> player = std::make_shared<media::MyAVPlayer>();
    outputtest::PostRecorder previews{media::MSG_MyParamChanged};
    outputtest::PostRecorder closed{MSG_MyEffectClosed};
};

// Whichever control is used, the post carries the full set, so earlier changes must still be there
// in later posts. The closing check shows that previews leave the player's record alone.
TEST_F(EffectDialogTest, EachControlPostsAllSevenValues) {
    auto d = open(player);
    EXPECT_EQ(previews.size(), 0u) << "loading posts nothing";
    EXPECT_EQ(label(*d), "-7");
    EXPECT_TRUE(d->sld_Sharpness->isEnabled());

    QTest::mouseClick(d->btn_sharpness, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    ASSERT_EQ(previews.size(), 1u);
    expectPreview(previews.last(), {false, 0, 0.29, 0.57, 0.58, false, -7});
    EXPECT_FALSE(d->sld_Sharpness->isEnabled()) << "off: level 0 whatever the slider shows";
    // A disabled slider can still be set from code. The post keeps level 0 while sharpness is off,
    // but the 6 is remembered and goes out when it is switched on again.
    d->sld_Sharpness->setValue(6);
    expectPreview(previews.last(), {false, 0, 0.29, 0.57, 0.58, false, -7});
    QTest::mouseClick(d->btn_sharpness, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    expectPreview(previews.last(), {true, 6, 0.29, 0.57, 0.58, false, -7});
    EXPECT_TRUE(d->sld_Sharpness->isEnabled());

    d->sld_Contrast->setValue(40);
    d->sld_Brightness->setValue(41);
    d->sld_Saturation->setValue(42);
    expectPreview(previews.last(), {true, 6, 0.40, 0.41, 0.42, false, -7});

    // Starts the count afresh so that the two clicks on Smooth give exactly two posts.
    previews.clear();
    QTest::mouseClick(d->btn_Smooth, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    expectPreview(previews.last(), {true, 6, 0.40, 0.41, 0.42, true, -7});
    EXPECT_EQ(d->btn_Sharp->getBgState(), 0);
    QTest::mouseClick(d->btn_Smooth, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(previews.size(), 2u) << "clicking the one that is on still posts";
    expectPreview(previews.last(), {true, 6, 0.40, 0.41, 0.42, true, -7});
    EXPECT_EQ(d->btn_Smooth->getBgState(), 1);
    EXPECT_EQ(d->btn_Sharp->getBgState(), 0);
    // Smooth and Sharp are one choice: blend is true for Smooth and false for Sharp, and switching
    // one on switches the other off.
    QTest::mouseClick(d->btn_Sharp, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    expectPreview(previews.last(), {true, 6, 0.40, 0.41, 0.42, false, -7});
    EXPECT_EQ(d->btn_Smooth->getBgState(), 0);
    expectStored(*player, kStored);
}

// An arrow moves the position by 1 from its exact value and stops at 35 or -35: 12.6 becomes 13.6,
// not 14, and -34.5 becomes -35. The label rounds to a whole number, the post does not.
TEST_F(EffectDialogTest, StitchPositionArrowsAndSlider) {
    struct Case {
        const char* name;
        double start;
        double arrow;  // 0: a drag to `start` only
        int posts;
        double result;
        const char* shown;
    };
    const Case cases[] = {
        {"right arrow at the top", 35, 1, 2, 35, "35"},
        {"left arrow at the bottom", -35, -1, 2, -35, "-35"},
        {"drag to 12.6", 12.6, 0, 1, 12.6, "13"},
        {"arrow after the drag", 12.6, 1, 2, 13.6, "14"},
        {"left arrow near the bottom", -34.5, -1, 2, -35, "-35"},
    };
    auto d = open(player);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Brings the slider to the start of the case; the preview this causes is dropped before
        // the step under test.
        drag(*d, c.start);
        previews.clear();
        if (c.arrow != 0) {
            (c.arrow > 0 ? d->btn_pos_right : d->btn_pos_left)->click();
            EXPECT_EQ(previews.size(), static_cast<size_t>(c.posts));
        } else {
            drag(*d, c.start);
            EXPECT_EQ(previews.size(), 1u);
        }
        // An arrow posts twice, and both posts must already hold the final value, not the old one
        // followed by the new.
        for (const auto& post : previews.posts()) {
            EXPECT_FLOAT_EQ(post.info.get(key::kStitchPos).toDouble(-100), c.result);
        }
        EXPECT_EQ(label(*d), c.shown);
    }
    // A real drag of the knob moves the value and posts what it shows, unrounded.
    drag(*d, 0);
    previews.clear();
    d->sld_pos->setOffsetItem(20, kit::kPartKnob);
    ASSERT_GE(previews.size(), 1u);
    const double moved = previews.last().get(key::kStitchPos).toDouble(-100);
    // How far the knob's offset moves the value depends on the slider's size, so the test checks
    // the direction and the upper limit instead of one number.
    EXPECT_GT(moved, 0);
    EXPECT_LE(moved, 35);
    EXPECT_EQ(label(*d), QString::asprintf("%2.0f", moved));
    // The report is matched by its sender, and null is not the position slider.
    d->mySliderDidChangeValue(nullptr, 0);
    EXPECT_EQ(previews.size(), 1u) << "another slider's report is ignored";
    expectStored(*player, kStored);
}

// Both posts hold the complete default set, so no half-reset state is previewed. The stored
// project changes only with OK.
TEST_F(EffectDialogTest, ResetPostsTheDefaultsTwiceAndWritesNothing) {
    auto d = open(player);
    d->btn_default->click();
    ASSERT_EQ(previews.size(), 2u);
    for (const auto& post : previews.posts()) {
        expectPreview(post.info, {false, 0, 0.5, 0.5, 0.5, true, 0});
    }
    EXPECT_EQ(label(*d), " 0");
    EXPECT_FALSE(d->sld_Sharpness->isEnabled());
    // The slider goes to 5 while the posted level is 0, because the default has sharpness off.
    EXPECT_EQ(d->sld_Sharpness->storedValue(), 5);
    expectStored(*player, kStored);
}

// Values that were not touched, 57 and 58, must come back from their fractions unchanged, and the
// position is saved as 12.6 although the label shows 13.
TEST_F(EffectDialogTest, OkWritesWhatTheSlidersShowAndPostsOnlyTheClose) {
    auto d = open(player);
    d->sld_Contrast->setValue(55);
    drag(*d, 12.6);
    QTest::mouseClick(d->btn_Smooth, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    previews.clear();
    d->btn_OK->click();
    EXPECT_EQ(previews.size(), 0u);
    EXPECT_EQ(closed.size(), 1u);
    EXPECT_FALSE(d->panel()->isVisible());
    expectStored(*player, {true, 3, 55, 57, 58, true, 12.6});
    // A second dialog over the same player proves that the values were really stored and can be
    // loaded again.
    auto again = open(player);
    EXPECT_DOUBLE_EQ(again->sld_Contrast->unitValue(), 0.55);
    EXPECT_EQ(label(*again), "13");
}

// Covers each whole percentage, since the trip through a fraction can lose one: 0.29 times 100 is
// slightly less than 29 in doubles. Brightness runs the other way, so swapped fields would show.
TEST_F(EffectDialogTest, EveryStoredPictureValueRoundTrips) {
    for (uint32_t v = 0; v <= 100; ++v) {
        store(*player, {false, 5, v, 100 - v, v, true, 0});
        auto d = open(player);
        d->dialogOK();
        EXPECT_EQ(player->getContrast(kProject), v);
        EXPECT_EQ(player->getBrightness(kProject), 100 - v);
        EXPECT_EQ(player->getSaturation(kProject), v);
    }
}

// Cancel has to undo the preview as well as skip the write: one post with the stored set takes the
// view back from saturation 0.90 and position 30. The notification takes the same path as the
// button.
TEST_F(EffectDialogTest, CancelAndTheStitchWindowsPostRestoreTheStoredSet) {
    for (const bool byPost : {false, true}) {
        SCOPED_TRACE(byPost ? "MyEffectClosedPost" : "close button");
        auto d = open(player);
        d->sld_Saturation->setValue(90);
        drag(*d, 30);
        previews.clear();
        // The recorder belongs to the fixture, so the close from the first pass would otherwise be
        // counted in the second.
        closed.clear();
        if (byPost) {
            platform::NotificationCenter::defaultCenter().post(MSG_MyEffectClosedPost, nullptr);
        } else {
            d->btn_cancel->click();
        }
        ASSERT_EQ(previews.size(), 1u);
        expectPreview(previews.last(), {true, 3, 0.29, 0.57, 0.58, false, -7});
        EXPECT_EQ(closed.size(), 1u);
        EXPECT_FALSE(d->panel()->isVisible());
        EXPECT_EQ(label(*d), "-7");
        expectStored(*player, kStored);
    }
}

// The new values go straight into the controls. The level 2 is loaded into the slider even though
// sharpness is off and the slider disabled, and 21.4 reads as 21.
TEST_F(EffectDialogTest, AProjectReadReloadsWithoutPosting) {
    auto d = open(player);
    store(*player, {false, 2, 10, 20, 30, true, 21.4});
    platform::NotificationCenter::defaultCenter().post(media::MSG_MyAVPlayerReadProject, nullptr);
    EXPECT_EQ(previews.size(), 0u);
    EXPECT_EQ(d->btn_sharpness->getBgState(), 0);
    EXPECT_FALSE(d->sld_Sharpness->isEnabled());
    EXPECT_EQ(d->sld_Sharpness->storedValue(), 2);
    EXPECT_EQ(d->sld_Contrast->storedValue(), 10);
    EXPECT_EQ(d->sld_Brightness->storedValue(), 20);
    EXPECT_EQ(d->sld_Saturation->storedValue(), 30);
    EXPECT_EQ(d->btn_Smooth->getBgState(), 1);
    EXPECT_EQ(d->btn_Sharp->getBgState(), 0);
    EXPECT_EQ(label(*d), "21");
}

// The first case goes past the upper limits: level 20 becomes 8, contrast 255 and brightness 101
// become 1.0, position 90 becomes 35. The second takes the lower ends, where level 0 stays valid
// with sharpness on.
TEST_F(EffectDialogTest, ProjectValuesBeyondThePreviewsRangesAreClamped) {
    const struct {
        Stored stored;
        Seven shown;
    } cases[] = {
        {{true, 20, 255, 101, 0, true, 90}, {true, 8, 1.0, 1.0, 0.0, true, 35}},
        {{true, 0, 0, 100, 100, false, -90}, {true, 0, 0.0, 1.0, 1.0, false, -35}},
    };
    for (const auto& c : cases) {
        store(*player, c.stored);
        auto d = open(player);
        // Loading posts nothing, so the current set is asked for explicitly.
        d->changeValue();
        expectPreview(previews.last(), c.shown);
    }
}

// With no player the dialog falls back to the Reset defaults. OK still closes it and announces the
// close; the fixture's own player was never handed over and must be untouched.
TEST_F(EffectDialogTest, WithoutAPlayerTheDefaultsAndNoWrite) {
    auto d = open(nullptr);
    d->changeValue();
    expectPreview(previews.last(), {false, 0, 0.5, 0.5, 0.5, true, 0});
    d->sld_Contrast->setValue(10);
    d->dialogOK();
    EXPECT_EQ(closed.size(), 1u);
    expectStored(*player, kStored);
}

TEST_F(EffectDialogTest, TheStitchRowAndTheCrossLieInsideThePanel) {
    auto d = open(player);
    const QRect inside(QPoint(0, 0), d->panel()->size());
    EXPECT_EQ(d->panel()->size(), QSize(354, 394));
    for (QWidget* w : std::initializer_list<QWidget*>{d->text_pos_val, d->sld_pos, d->btn_pos_left,
                                                      d->btn_pos_right, d->btn_cancel}) {
        SCOPED_TRACE(w->objectName().toStdString());
        // Controls can sit inside nested views, so each position is mapped into the panel's
        // coordinates before it is compared.
        const QRect frame(w->mapTo(d->panel(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(inside.contains(frame)) << frame.x() << "," << frame.y();
    }
    const QRect blending(d->btn_Sharp->mapTo(d->panel(), QPoint(0, 0)), d->btn_Sharp->size());
    const QRect row(d->view_pos->mapTo(d->panel(), QPoint(0, 0)), d->view_pos->size());
    EXPECT_FALSE(row.intersects(blending)) << "the row is below the blending choice";
    EXPECT_EQ(d->btn_cancel->pos(), EffectDialog::kClosePosition);
}

TEST_F(EffectDialogTest, TheStitchPositionLabelShowsWholeBesideTheArrows) {
    auto d = open(player);
    const QRect inside(QPoint(0, 0), d->panel()->size());
    const QRect label(d->text_pos->mapTo(d->panel(), QPoint(0, 0)), d->text_pos->size());
    EXPECT_TRUE(inside.contains(label)) << label.x() << "," << label.y();
    // The text is not cut: it lies within the label's own frame.
    const QRectF text = d->text_pos->textRect();
    EXPECT_GE(text.left(), 0.0);
    EXPECT_LE(text.right(), d->text_pos->width());
    EXPECT_EQ(label.x(), d->text_Sharpness->mapTo(d->panel(), QPoint(0, 0)).x())
        << "in the column of the other labels";
    // Nothing of the row covers it.
    for (QWidget* w :
         std::initializer_list<QWidget*>{d->btn_pos_left, d->btn_pos_right, d->sld_pos}) {
        SCOPED_TRACE(w->objectName().toStdString());
        const QRect frame(w->mapTo(d->panel(), QPoint(0, 0)), w->size());
        // The text rectangle is relative to the label, so the label's x is added to get panel
        // coordinates. The end of the text counts here, not the end of the label's frame.
        EXPECT_GE(frame.left(), label.x() + text.right()) << frame.x();
    }
}

// QRect::right() is the last column inside the rectangle, hence the + 1: the panel ends at 599,
// directly beside the owner at 600. With the owner at 0 it would start at -354 and is held at 0
// instead.
TEST_F(EffectDialogTest, StandsLeftOfTheOwnerAndNeverOffTheScreensLeft) {
    auto beside = open(player, QRect(600, 100, 400, 500));
    EXPECT_EQ(beside->panel()->frameGeometry().right() + 1, 600);
    auto atEdge = open(player, QRect(0, 100, 400, 500));
    EXPECT_EQ(atEdge->panel()->x(), 0);
    atEdge->setWindowPosition(QPoint(40, 50));
    EXPECT_EQ(atEdge->panel()->pos(), QPoint(40, 50));
}

// Renders each button to an image and counts pixels with a grey value below 80 of 255. A light
// title on the light skin would leave the count near zero.
TEST_F(EffectDialogTest, ResetAndOkTitlesAreDarkOnTheirLightButtons) {
    auto d = open(player);
    for (QWidget* button : std::initializer_list<QWidget*>{d->btn_default, d->btn_OK}) {
        SCOPED_TRACE(button->objectName().toStdString());
        const QImage picture = button->grab().toImage();
        int dark = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                dark += qGray(picture.pixel(x, y)) < 80 ? 1 : 0;
            }
        }
        // The title's strokes; the skin itself has no dark pixels inside its border.
        EXPECT_GT(dark, 20);
    }
}

}  // namespace
}  // namespace output
