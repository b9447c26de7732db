/*
 * Drives the effect dialog as a user would and checks what comes out of it: the preview posts sent
 * while controls change, the values stored in the player, and the close calls made to the
 * delegate. The fixture holds a player, a delegate that logs close calls and a recorder of the
 * previews; a test opens a dialog, works its controls and compares. The player keeps picture
 * values as whole hundredths while previews carry fractions, so 20 in the player is 0.2 in a post.
 * The recorder collects from any sender until it is cleared, so several tests clear it just before
 * the step they measure.
 */
#include "output/PlayEffectDialog.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

#include "OutputTestSupport.h"
#include "kit/KitStrings.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerNotifications.h"

namespace output {
namespace {

namespace key = media::key;
// The switch and the three picture values are stored per mode and are written and read here in
// this one; the sharpness level has no mode.
constexpr int kViewer = media::MyAVPlayerSettings::kModeViewer;

// Counts the close calls and checks that the dialog was still open when each came.
class CloseRecorder : public QObject, public PlayEffectDialogDelegate {
public:
    // Visibility has to be read during the call itself; once the click has returned, nobody could
    // tell whether the dialog was hidden before or after asking.
    void PlayEffectDialogOnBtnClose(PlayEffectDialog* sender, bool close) override {
        calls.record(sender->panel(), close);
    }
    outputtest::CloseCalls calls;
};

// Values as the player keeps them: a level from 0 to 8 and hundredths from 0 to 100. The tests
// fill it by position, so the member order matters: {true, 3, 20, 30, 40} means switch on, level
// 3, contrast 20, brightness 30, saturation 40.
struct Stored {
    bool enable;
    uint32_t level;
    uint32_t contrast;
    uint32_t brightness;
    uint32_t saturation;
};

void store(media::MyAVPlayer& player, const Stored& values) {
    player.setSharpnessEnableMode(values.enable, kViewer);
    player.setSharpness(values.level);
    player.setContrastMode(values.contrast, kViewer);
    player.setBrightnessMode(values.brightness, kViewer);
    player.setSaturationMode(values.saturation, kViewer);
}

void expectStored(const media::MyAVPlayer& player, const Stored& values) {
    EXPECT_EQ(player.getSharpnessEnable(kViewer), values.enable);
    EXPECT_EQ(player.getSharpness(), values.level);
    EXPECT_EQ(player.getContrast(kViewer), values.contrast);
    EXPECT_EQ(player.getBrightness(kViewer), values.brightness);
    EXPECT_EQ(player.getSaturation(kViewer), values.saturation);
}

// A preview as the receiver reads it.
struct Preview {
    bool flag;
    int64_t level;
    double contrast;
    double brightness;
    double saturation;
    bool blend;
};

void expectPreview(const platform::Dictionary& info, const Preview& p) {
    // Each fallback is a value that no case expects, the opposite flag or -1, so a key missing
    // from the post fails here instead of passing by chance.
    EXPECT_EQ(info.get(key::kSharpnessFlag).toBool(!p.flag), p.flag);
    EXPECT_EQ(info.get(key::kSharpnessValue).toInt(-1), p.level);
    EXPECT_DOUBLE_EQ(info.get(key::kContrastValue).toDouble(-1), p.contrast);
    EXPECT_DOUBLE_EQ(info.get(key::kBrightnessValue).toDouble(-1), p.brightness);
    EXPECT_DOUBLE_EQ(info.get(key::kSaturationValue).toDouble(-1), p.saturation);
    EXPECT_EQ(info.get(key::kBlendFlag).toBool(!p.blend), p.blend);
    // The dialog holds no seam offset of a project, so the view keeps its own.
    EXPECT_FALSE(info.contains(key::kStitchPos));
    // The six keys read above are then the whole post; a seventh entry of any name fails.
    EXPECT_EQ(info.size(), 6u);
}

// Dialogs are locals of the test bodies, so they are destroyed before the delegate and the
// recorder held here.
class PlayEffectDialogTest : public ::testing::Test {
protected:
    std::unique_ptr<PlayEffectDialog> open(std::shared_ptr<media::MyAVPlayer> withPlayer,
                                           QRect owner = QRect(500, 100, 300, 300)) {
        // The player may be null; one of the preview cases opens the dialog that way.
        auto dialog = std::make_unique<PlayEffectDialog>(std::move(withPlayer), owner, nullptr);
        dialog->setDelegate(&closer);
        dialog->showWindow();
        return dialog;
    }

    static void clickSwitch(PlayEffectDialog& dialog) {
        // The point is given in the switch's own coordinates and lies in the middle of its 20 by
        // 20 area.
        QTest::mouseClick(dialog.btn_Enable, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    }

    std::shared_ptr<media::MyAVPlayer> player = std::make_shared<media::MyAVPlayer>();
    CloseRecorder closer;
    outputtest::PostRecorder previews{media::MSG_MyParamChanged};
};

// Each case prepares a player, opens a dialog over it, acts, and compares the last post only,
// because one case may move several controls and each may post. The level in the post depends on
// the switch: with the slider at 7 it is 0 while the switch is off and 7 once it is on.
TEST_F(PlayEffectDialogTest, PreviewsCarryTheSwitchTheSlidersAndThePlayersBlending) {
    const struct {
        const char* name;
        bool withPlayer;
        std::function<void(media::MyAVPlayer&)> prepare;
        std::function<void(PlayEffectDialog&)> act;
        Preview expect;
        bool levelEnabled;
    } kCases[] = {
        {"switch off: no level whatever the slider shows",
         true,
         nullptr,
         [](PlayEffectDialog& d) { d.sld_Sharpness->setValue(7); },
         {false, 0, 0.5, 0.5, 0.5, true},
         false},
        {"switch on with the slider at 7",
         true,
         nullptr,
         [](PlayEffectDialog& d) {
             d.sld_Sharpness->setValue(7);
             clickSwitch(d);
         },
         {true, 7, 0.5, 0.5, 0.5, true},
         true},
        {"switch on, then off again",
         true,
         nullptr,
         [](PlayEffectDialog& d) {
             d.sld_Sharpness->setValue(7);
             clickSwitch(d);
             clickSwitch(d);
         },
         {false, 0, 0.5, 0.5, 0.5, true},
         false},
        {"picture sliders in hundredths",
         true,
         nullptr,
         [](PlayEffectDialog& d) {
             d.sld_Contrast->setValue(29);
             d.sld_Brightness->setValue(57);
             d.sld_Saturation->setValue(100);
         },
         {false, 0, 0.29, 0.57, 1.0, true},
         false},
        {"a player with stitch position 1.5 and blending off",
         true,
         [](media::MyAVPlayer& p) {
             // Only the blending may reach the post. The stitch position is set to prove that it
             // stays out, since expectPreview refuses its key.
             p.setStitchPosition(1.5);
             p.setBlending(false);
         },
         [](PlayEffectDialog& d) { d.sld_Contrast->setValue(40); },
         {false, 0, 0.4, 0.5, 0.5, false},
         false},
        {"without a player: the defaults",
         false,
         nullptr,
         [](PlayEffectDialog& d) { d.sld_Brightness->setValue(51); },
         {false, 0, 0.5, 0.51, 0.5, true},
         false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto thisPlayer = c.withPlayer ? std::make_shared<media::MyAVPlayer>() : nullptr;
        // A case without a player must leave prepare empty, as the pointer is dereferenced here.
        if (c.prepare) {
            c.prepare(*thisPlayer);
        }
        auto dialog = open(thisPlayer);
        previews.clear();
        c.act(*dialog);
        ASSERT_FALSE(previews.posts().empty());
        for (const auto& post : previews.posts()) {
            EXPECT_EQ(post.object, dialog.get());
        }
        expectPreview(previews.last(), c.expect);
        EXPECT_EQ(dialog->sld_Sharpness->isEnabled(), c.levelEnabled);
    }
}

// Default changes the controls and the preview but not the player. Closing with the Close button
// then posts the stored values once more, level 3 and 0.2, 0.3, 0.4, so the view ends on what the
// player still holds, and the controls go back with it.
TEST_F(PlayEffectDialogTest, DefaultThenCancelPreviewsTheStoredValuesAndStoresNothing) {
    const Stored stored{true, 3, 20, 30, 40};
    store(*player, stored);
    auto dialog = open(player);
    dialog->btn_default->click();
    expectPreview(previews.last(), {false, 0, 0.5, 0.5, 0.5, true});
    EXPECT_FALSE(dialog->sld_Sharpness->isEnabled());
    // The slider stands at the default level 5 although the preview just carried 0, because a
    // switched-off sharpness is posted as level 0.
    EXPECT_EQ(dialog->sld_Sharpness->storedValue(), 5);

    dialog->btn_close->click();
    expectPreview(previews.last(), {true, 3, 0.2, 0.3, 0.4, true});
    expectStored(*player, stored);
    EXPECT_TRUE(dialog->sld_Sharpness->isEnabled());
}

TEST_F(PlayEffectDialogTest, DefaultThenOkStoresTheDefaultsWithoutAPreview) {
    store(*player, {true, 3, 20, 30, 40});
    auto dialog = open(player);
    dialog->btn_default->click();
    // The click on Default has already posted a preview; dropping it makes the count below cover
    // OK alone.
    previews.clear();
    dialog->btn_OK->click();
    expectStored(*player, {false, 5, 50, 50, 50});
    EXPECT_EQ(previews.size(), 0u);
}

// What is stored differs from what is previewed: with the switch off a preview says level 0, but
// OK keeps the slider's 2 so that it is there when the switch is turned on.
TEST_F(PlayEffectDialogTest, OkStoresTheLevelAlsoWithTheSwitchOff) {
    auto dialog = open(player);
    dialog->sld_Sharpness->setValue(2);
    dialog->btn_OK->click();
    expectStored(*player, {false, 2, 50, 50, 50});
}

TEST_F(PlayEffectDialogTest, CancelAfterSwitchingOnLeavesTheSwitchOffAndTheLevelDisabled) {
    store(*player, {false, 5, 50, 50, 50});
    auto dialog = open(player);
    clickSwitch(*dialog);
    // Without these two checks the test could pass on a click that never reached the switch, with
    // nothing for the cancel to undo.
    ASSERT_EQ(dialog->btn_Enable->getBgState(), 1);
    ASSERT_TRUE(dialog->sld_Sharpness->isEnabled());
    dialog->btn_cancel->click();
    EXPECT_EQ(dialog->btn_Enable->getBgState(), 0);
    EXPECT_FALSE(dialog->sld_Sharpness->isEnabled());
    expectStored(*player, {false, 5, 50, 50, 50});
}

TEST_F(PlayEffectDialogTest, StoredValuesSurviveOpeningAndOk) {
    // 29, 57 and 58 are the values a conversion through fractions used to lower by one.
    store(*player, {true, 8, 29, 57, 58});
    // The dialog is a temporary that ends with this statement, so it is gone before the next one
    // opens on the same player.
    open(player)->btn_OK->click();
    expectStored(*player, {true, 8, 29, 57, 58});

    auto dialog = open(player);
    // One dialog serves all 101 rounds: the player is changed behind its back, readProjectFile
    // loads the controls and OK writes them back. v % 9 runs through the levels 0 to 8, and 100 -
    // v keeps brightness apart from contrast except at 50, so mixing up those two would show.
    for (uint32_t v = 0; v <= 100; ++v) {
        store(*player, {false, v % 9, v, 100 - v, v});
        dialog->readProjectFile();
        dialog->btn_OK->click();
        SCOPED_TRACE(v);
        expectStored(*player, {false, v % 9, v, 100 - v, v});
    }
}

TEST_F(PlayEffectDialogTest, AProjectReadReloadsTheControlsWithoutAPreview) {
    auto dialog = open(player);
    store(*player, {true, 6, 10, 20, 30});
    previews.clear();
    // The player was changed after the dialog opened, so the controls still show the old values
    // until this post, sent with the player as its object, reaches the dialog. The checks follow
    // at once, so the reload has to happen within the post.
    platform::NotificationCenter::defaultCenter().post(media::MSG_MyAVPlayerReadProject,
                                                       player.get());
    EXPECT_EQ(dialog->btn_Enable->getBgState(), 1);
    EXPECT_TRUE(dialog->sld_Sharpness->isEnabled());
    EXPECT_EQ(dialog->sld_Sharpness->storedValue(), 6);
    EXPECT_EQ(dialog->sld_Contrast->storedValue(), 10);
    EXPECT_EQ(dialog->sld_Brightness->storedValue(), 20);
    EXPECT_EQ(dialog->sld_Saturation->storedValue(), 30);
    EXPECT_EQ(previews.size(), 0u);
}

// The panel is 354 by 280; its right edge meets the owner's left edge and the two bottoms line up.
// In the first case x is 500 - 354 = 146 and y is 100 + 300 - 280 = 120. In the second x would be
// 300 - 354 = -54, so it is held at the screen's edge, and y is 50 + 400 - 280 = 170.
TEST_F(PlayEffectDialogTest, StandsLeftOfTheOwnerOnTheScreenAndMovesByItsTitleStrip) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const struct {
        const char* name;
        QRect owner;
        QPoint expect;
    } kCases[] = {
        {"room on the left", QRect(screen.x() + 500, screen.y() + 100, 200, 300),
         QPoint(screen.x() + 146, screen.y() + 120)},
        {"owner at x 300: the screen's left edge",
         QRect(screen.x() + 300, screen.y() + 50, 200, 400), QPoint(screen.x(), screen.y() + 170)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto dialog = open(player, c.owner);
        EXPECT_EQ(dialog->panel()->geometry(), QRect(c.expect, QSize(354, 280)));
    }

    auto dialog = open(player, QRect(screen.x() + 600, screen.y() + 300, 200, 300));
    const QPoint start = dialog->panel()->pos();
    // The title row is 22 high, so a press at y 30 lies below it and must not start a drag, while
    // the one at y 10 does.
    QTest::mousePress(dialog->panel(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 30));
    EXPECT_FALSE(dialog->bDrag());
    QTest::mouseRelease(dialog->panel(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 30));
    QTest::mousePress(dialog->panel(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
    EXPECT_TRUE(dialog->bDrag());
    // Points are relative to the panel: from the press at (100, 10) to (80, 30) is a shift of 20
    // to the left and 20 down.
    QTest::mouseMove(dialog->panel(), QPoint(80, 30));
    QTest::mouseRelease(dialog->panel(), Qt::LeftButton, Qt::NoModifier, QPoint(80, 30));
    EXPECT_FALSE(dialog->bDrag());
    EXPECT_EQ(dialog->panel()->pos(), start + QPoint(-20, 20));
}

TEST_F(PlayEffectDialogTest, OpeningPostsNothingAndOkAndCancelEachAskTheDelegateToClose) {
    auto dialog = open(player);
    EXPECT_EQ(previews.size(), 0u);
    EXPECT_TRUE(closer.calls.flags.empty());

    // The recording delegate notes the request without closing anything, so the same dialog stays
    // open for the next button.
    outputtest::expectEachClickAsksToClose({{"OK", dialog->btn_OK},
                                            {"Close", dialog->btn_close},
                                            {"corner cross", dialog->btn_cancel}},
                                           closer.calls, dialog->panel());

    // A delegate that is gone is not called.
    auto gone = std::make_unique<CloseRecorder>();
    dialog->setDelegate(gone.get());
    gone.reset();
    dialog->btn_OK->click();
    // Nobody called setDelegate again, so the dialog must have noticed the deletion by itself.
    EXPECT_EQ(dialog->delegate(), nullptr);
}

TEST_F(PlayEffectDialogTest, ControlsSitOnTheirRowsWithTheirTexts) {
    auto dialog = open(player);
    // Rectangles are relative to the panel, so the background row covers its full 354 by 280.
    EXPECT_EQ(dialog->view_bg->geometry(), QRect(0, 0, 354, 280));
    EXPECT_EQ(dialog->text_Effect->geometry(), QRect(0, 0, 354, 22));
    EXPECT_EQ(dialog->btn_Enable->geometry(), QRect(130, 36, 20, 20));
    EXPECT_EQ(dialog->sld_Saturation->geometry(), QRect(130, 195, 189, 40));
    EXPECT_EQ(dialog->btn_cancel->geometry(), QRect(334, 12, 8, 8));
    EXPECT_EQ(dialog->text_Effect->text(), kit::KitStrings::localized("STR_Effect"));
    EXPECT_EQ(dialog->text_Effect->_alim, 1);
    EXPECT_EQ(dialog->text_Contrast->_alim, 0);
    EXPECT_EQ(dialog->btn_OK->_btnstr, kit::KitStrings::localized("STR_OK"));
    EXPECT_FALSE(dialog->view_bg->readImag().isNull());
    EXPECT_EQ(dialog->sld_Sharpness->maximum(), 8);
}

}  // namespace
}  // namespace output
