/*
 * Drives the lens calibration dialog as a user would, with clicks, keys, sliders and drags, and
 * checks each effect in three places: the player, the delegate's record and the stored defaults.
 * The fixture clears the stored key around each test, and a test that needs a stored calibration
 * writes it, hands it to the player and then opens the dialog, in that order. Changes reach the
 * player and the delegate at once, while OK stores them and cancel goes back to what is stored.
 * The remaining tests check the skin: image sizes, placement, drawing, title font and dragging.
 */
#include "viewer/LensCalibDialog.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QScreen>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SkinSizes.h"
#include "TempConfigHome.h"
#include "kit/KitStrings.h"
#include "kit/KitTestSupport.h"
#include "media/MyAVPlayer.h"
#include "platform/UserDefaults.h"

namespace viewer {
namespace {

// The initialiser is run for its side effect: it registers the environment during static
// initialisation, before the tests start. googletest takes ownership, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const kConfigHome =
    ::testing::AddGlobalTestEnvironment(new viewertest::TempConfigHome);

const char* const kStoreKey = LensCalibDialog::kDefaultsLensType;

platform::Dictionary presetValues(double radiusA, double radiusB, double stitchPos) {
    return platform::Dictionary{
        {"RADIUSA", radiusA}, {"RADIUSB", radiusB}, {"STITCHPOS", stitchPos}};
}

// A whole calibration: every preset neutral but the one given.
platform::Dictionary calibration(int64_t lensType, int preset, const platform::Dictionary& values) {
    // lensType and preset are separate on purpose: calibration(0, 2, v) selects preset 0 while v
    // sits under preset 2, so a test can open on one preset and then switch to the other.
    platform::Dictionary d{{"LensType", lensType}};
    for (int i = 0; i < 4; ++i) {
        d.set(media::MyAVPlayerSettings::kLensPresetNames[i],
              i == preset ? values : presetValues(1.0, 1.0, 0.0));
    }
    return d;
}

// What the dialog told its delegate, in order.
class DelegateRecorder : public QObject, public LensCalibDialogDelegate {
public:
    struct Change {
        int64_t preset;
        double radiusA, radiusB, stitchPos;
    };
    void LensCalibDialogOnBtnClose(LensCalibDialog* sender, bool close) override {
        events.push_back(close ? "close YES" : "close NO");
        // Sampled inside the callback, so it tells whether the delegate hears of the closing while
        // the panel is still on screen.
        closedWhileShown = sender->panel()->isVisible();
    }
    void LensCalibDialogChangePresetRadiusARadiusBStitchPos(LensCalibDialog*, int64_t preset,
                                                            double a, double b,
                                                            double stitch) override {
        events.push_back("change");
        changes.push_back({preset, a, b, stitch});
    }
    // Both kinds of callback go into one list, so a test can check their order; the numbers of
    // each change are kept apart in changes.
    std::vector<std::string> events;
    std::vector<Change> changes;
    bool closedWhileShown = false;
};

void expectChange(const DelegateRecorder::Change& c, int64_t preset, double a, double b,
                  double stitch) {
    EXPECT_EQ(c.preset, preset);
    EXPECT_NEAR(c.radiusA, a, 1e-9);
    EXPECT_NEAR(c.radiusB, b, 1e-9);
    EXPECT_NEAR(c.stitchPos, stitch, 1e-9);
}

void expectPlayer(const media::MyAVPlayer& player, int64_t preset, double a, double b,
                  double stitch) {
    EXPECT_EQ(player.getLensType(), preset);
    EXPECT_NEAR(player.getLensCalibRadiusA(), a, 1e-9);
    EXPECT_NEAR(player.getLensCalibRadiusB(), b, 1e-9);
    EXPECT_NEAR(player.getLensCalibStitchPos(), stitch, 1e-9);
}

// A click through the panel's window at the control's centre, so it reaches the control only
// when nothing covers it; the mouse moves there first, as the skinned buttons want.
void click(QWidget* widget) {
    const QPoint centre = widget->rect().center();
    QTest::mouseMove(widget, centre);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, centre);
}

// The key is removed before and after each test, so no calibration leaks from one to the next. The
// dialogs are locals of the test bodies and go before the fixture's recorder, to which they hold a
// pointer as delegate.
class LensCalibDialogTest : public ::testing::Test {
protected:
    LensCalibDialogTest() { (void)defaults().remove(kStoreKey); }
    ~LensCalibDialogTest() override { (void)defaults().remove(kStoreKey); }

    static platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }
    static void store(const platform::Dictionary& d) {
        // A failed ASSERT leaves only this helper; the test body goes on, with the failure
        // recorded.
        ASSERT_TRUE(defaults().set(kStoreKey, platform::Value(d)).ok());
    }
    static platform::Dictionary stored() {
        const platform::Value value = defaults().get(kStoreKey);
        // Nothing stored, or a value that is no dictionary, reads as an empty dictionary.
        return value.dictionary() != nullptr ? *value.dictionary() : platform::Dictionary{};
    }

    // The shell's start: the stored calibration becomes the player's.
    void startPlayer() {
        const platform::Value value = defaults().get(kStoreKey);
        // With nothing stored the player keeps the values it has.
        if (const platform::Dictionary* d = value.dictionary()) {
            player->setLensCalibration(*d);
        }
    }

    // The default owner leaves room on its left for the whole panel: 500 - 318 = 182. Returns once
    // the window is exposed, because the clicks and grabs that follow need it on screen. The check
    // is an EXPECT since an ASSERT cannot be used in a function that returns a value.
    std::unique_ptr<LensCalibDialog> open(QRect owner = QRect(500, 100, 300, 400)) {
        auto dialog = std::make_unique<LensCalibDialog>(player, owner, nullptr);
        dialog->setDelegate(&recorder);
        dialog->showWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog->panel()));
        return dialog;
    }

    // Picks a preset as the user does, by the keyboard on the popup.
    static void choosePreset(LensCalibDialog& dialog, int preset) {
        QComboBox* popup = dialog.cmb_Preset;
        // The direction is settled once, as each key press should bring the index one step nearer:
        // from 0 to 2 takes two presses of Down.
        const Qt::Key key = preset > popup->currentIndex() ? Qt::Key_Down : Qt::Key_Up;
        while (popup->currentIndex() != preset) {
            const int before = popup->currentIndex();
            QTest::keyClick(popup, key);
            // Ends the loop if a key press does not move the index; without it the loop would spin
            // for ever.
            ASSERT_NE(popup->currentIndex(), before);
        }
    }

    std::shared_ptr<media::MyAVPlayer> player = std::make_shared<media::MyAVPlayer>();
    DelegateRecorder recorder;
};

TEST_F(LensCalibDialogTest, EveryImageOfItsTableIsInTheSkinAtItsRowsSize) {
    const QHash<QString, QSize> sizes = viewertest::skinSizes();
    ASSERT_FALSE(sizes.isEmpty());
    const auto layout = kit::MyLayout::createCount(tableDataLensCalib, LensCalibDialog::kTableRows);
    ASSERT_EQ(layout->getItemCount(), 19);
    for (int row = 0; row < layout->getItemCount(); ++row) {
        const QString name = layout->getImageNeme(row);
        // Rows without an image name have nothing to look up in the skin.
        if (!name.isEmpty()) {
            SCOPED_TRACE("row " + std::to_string(row) + ": " + name.toStdString());
            ASSERT_TRUE(sizes.contains(name));
            EXPECT_EQ(sizes.value(name), layout->getFrameRect(row).size().toSize());
        }
    }
}

TEST_F(LensCalibDialogTest, OpensWithThePlayersPresetValuesAndFlag) {
    // Preset 1 is both selected and the only one off neutral, so these numbers on the sliders can
    // only come from that preset.
    store(calibration(1, 1, presetValues(1.03, 0.97, -2.5)));
    startPlayer();
    player->setOpticalFlowStitch(true);
    auto dialog = open();
    EXPECT_EQ(dialog->cmb_Preset->count(), 4);
    EXPECT_EQ(dialog->cmb_Preset->currentIndex(), 1);
    EXPECT_EQ(dialog->cmb_Preset->itemText(2),
              kit::KitStrings::localized("STR_With_Waterproof_case_un_water"));
    EXPECT_DOUBLE_EQ(dialog->sld_LensA->unitValue(), 1.03);
    EXPECT_DOUBLE_EQ(dialog->sld_LensB->unitValue(), 0.97);
    EXPECT_DOUBLE_EQ(dialog->sld_StitchPos->unitValue(), -2.5);
    EXPECT_EQ(dialog->btn_OpticalFlow->getBgState(), 1);
    EXPECT_EQ(dialog->text_Effect->text(), kit::KitStrings::localized("STR_Lens_Calib"));
    // Opening reports nothing.
    EXPECT_TRUE(recorder.events.empty());
}

// The close button and Escape are one way out: the stored values go back.
TEST_F(LensCalibDialogTest, RadiusThenCloseButtonOrEscapePutsTheStoredValuesBack) {
    const struct {
        const char* name;
        bool escape;
    } kCases[] = {{"close button", false}, {"Escape", true}};
    // The player and the recorder outlive each pass, so the lists are cleared and the calibration
    // is stored and loaded again; the dialog is new each time.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        recorder.events.clear();
        recorder.changes.clear();
        store(calibration(0, 0, presetValues(1.01, 0.99, 1.5)));
        startPlayer();
        auto dialog = open();
        dialog->sld_LensA->setUnitValue(1.02);
        // The slider works live: the player already has 1.02 with no button pressed, and the two
        // values not touched stay at 0.99 and 1.5.
        expectPlayer(*player, 0, 1.02, 0.99, 1.5);
        ASSERT_EQ(recorder.changes.size(), 1u);
        expectChange(recorder.changes[0], 0, 1.02, 0.99, 1.5);

        recorder.events.clear();
        recorder.changes.clear();
        if (c.escape) {
            // Key presses need an active window, while the click in the other case does not wait
            // for one.
            ASSERT_TRUE(QTest::qWaitForWindowActive(dialog->panel()));
            QWidget* focus = dialog->panel()->focusWidget();
            // The key goes to the focused child if there is one, so Escape must work from there
            // too and not just on the bare panel.
            QTest::keyClick(focus != nullptr ? focus : dialog->panel(), Qt::Key_Escape);
        } else {
            click(dialog->btn_cancel);
        }
        expectPlayer(*player, 0, 1.01, 0.99, 1.5);
        EXPECT_DOUBLE_EQ(dialog->sld_LensA->unitValue(), 1.01);
        // The restored values are reported before the closing, and each just once.
        EXPECT_EQ(recorder.events, (std::vector<std::string>{"change", "close YES"}));
        ASSERT_EQ(recorder.changes.size(), 1u);
        expectChange(recorder.changes[0], 0, 1.01, 0.99, 1.5);
        EXPECT_TRUE(recorder.closedWhileShown);
        // Cancel stores nothing new.
        EXPECT_EQ(stored(), calibration(0, 0, presetValues(1.01, 0.99, 1.5)));
    }
}

TEST_F(LensCalibDialogTest, AnotherPresetShowsItsOwnValuesStoredUnderItsOwnKey) {
    // Preset 0 is selected, and presets 2 and 3 get values that differ from each other, so a
    // mix-up of their keys would show.
    platform::Dictionary d = calibration(0, 2, presetValues(1.04, 0.96, 3.0));
    d.set("WaterproofInWater", presetValues(0.98, 1.02, -7.0));
    store(d);
    startPlayer();
    auto dialog = open();
    choosePreset(*dialog, 2);
    EXPECT_EQ(player->getLensType(), 2);
    EXPECT_DOUBLE_EQ(dialog->sld_LensA->unitValue(), 1.04);
    EXPECT_DOUBLE_EQ(dialog->sld_LensB->unitValue(), 0.96);
    EXPECT_DOUBLE_EQ(dialog->sld_StitchPos->unitValue(), 3.0);
    ASSERT_FALSE(recorder.changes.empty());
    // Only the last change is checked; the keyboard passes preset 1 on its way to 2, and that step
    // may report as well.
    expectChange(recorder.changes.back(), 2, 1.04, 0.96, 3.0);

    click(dialog->btn_OK);
    EXPECT_EQ(recorder.events.back(), "close YES");
    const platform::Dictionary kept = stored();
    EXPECT_EQ(kept.get("LensType").toInt(-1), 2);
    // Preset 2 (the popup's "under water") keeps its stored key "WaterproofInAir", and preset 3
    // its own.
    EXPECT_EQ(kept.get("WaterproofInAir"), platform::Value(presetValues(1.04, 0.96, 3.0)));
    EXPECT_EQ(kept.get("WaterproofInWater"), platform::Value(presetValues(0.98, 1.02, -7.0)));
}

TEST_F(LensCalibDialogTest, DefaultResetsOnlyTheShownPresetAndOkStoresIt) {
    platform::Dictionary d = calibration(3, 3, presetValues(1.04, 0.96, -4.0));
    // A second preset off neutral, to show that the reset leaves it alone.
    d.set("NormalWithCover", presetValues(1.01, 1.01, 1.0));
    store(d);
    startPlayer();
    player->setOpticalFlowStitch(true);
    auto dialog = open();
    ASSERT_EQ(dialog->cmb_Preset->currentIndex(), 3);
    click(dialog->btn_default);
    // Neutral is a radius of 1.0 for both lenses and a stitch position of 0.0. The reset reaches
    // the player at once and also turns the optical flow flag off.
    expectPlayer(*player, 3, 1.0, 1.0, 0.0);
    EXPECT_FALSE(player->getOpticalFlowStitch());
    EXPECT_EQ(dialog->btn_OpticalFlow->getBgState(), 0);
    ASSERT_FALSE(recorder.changes.empty());
    expectChange(recorder.changes.back(), 3, 1.0, 1.0, 0.0);
    // Nothing is stored before OK.
    EXPECT_EQ(stored(), d);

    click(dialog->btn_OK);
    const platform::Dictionary kept = stored();
    EXPECT_EQ(kept.get("LensType").toInt(-1), 3);
    EXPECT_EQ(kept.get("WaterproofInWater"), platform::Value(presetValues(1.0, 1.0, 0.0)));
    EXPECT_EQ(kept.get("NormalWithCover"), platform::Value(presetValues(1.01, 1.01, 1.0)));
    EXPECT_EQ(recorder.events.back(), "close YES");
}

TEST_F(LensCalibDialogTest, CancelWithNothingStoredStoresThePlayersDefaults) {
    // These values are set on the player alone and never stored, so cancel has no calibration to
    // go back to. It then falls back to preset 0 with every preset neutral, and writes that to the
    // defaults; 1.03 is gone from the player, the slider and the store.
    player->setLensCalibLensALensBStitchPos(1, 1.03, 1.02, 4.0);
    auto dialog = open();
    EXPECT_DOUBLE_EQ(dialog->sld_LensA->unitValue(), 1.03);
    click(dialog->btn_cancel);
    const platform::Dictionary kept = stored();
    EXPECT_EQ(kept, calibration(0, 0, presetValues(1.0, 1.0, 0.0)));
    expectPlayer(*player, 0, 1.0, 1.0, 0.0);
    EXPECT_EQ(dialog->cmb_Preset->currentIndex(), 0);
    EXPECT_DOUBLE_EQ(dialog->sld_LensA->unitValue(), 1.0);
    EXPECT_EQ(recorder.events.back(), "close YES");
}

// Each stored value is bad in its own way: 7.0 is above the radius range and becomes 1.05, "abc"
// is no number and becomes the neutral 1.0, and -50.0 is below the stitch range and becomes -10.0.
TEST_F(LensCalibDialogTest, GarbageStoredIsShownAndHandedOnClamped) {
    store(platform::Dictionary{
        {"LensType", 2},
        {"WaterproofInAir",
         platform::Dictionary{{"RADIUSA", 7.0}, {"RADIUSB", "abc"}, {"STITCHPOS", -50.0}}}});
    startPlayer();
    auto dialog = open();
    EXPECT_EQ(dialog->cmb_Preset->currentIndex(), 2);
    EXPECT_DOUBLE_EQ(dialog->sld_LensA->unitValue(), 1.05);
    EXPECT_DOUBLE_EQ(dialog->sld_LensB->unitValue(), 1.0);
    EXPECT_DOUBLE_EQ(dialog->sld_StitchPos->unitValue(), -10.0);
    // The close button reads the stored garbage again; only clamped values come out.
    click(dialog->btn_cancel);
    ASSERT_FALSE(recorder.changes.empty());
    expectChange(recorder.changes.back(), 2, 1.05, 1.0, -10.0);
    expectPlayer(*player, 2, 1.05, 1.0, -10.0);
}

TEST_F(LensCalibDialogTest, WithoutAPlayerChangesReachOnlyTheDelegate) {
    // Must come before open(), which passes the pointer to the dialog. With no player the dialog
    // starts at preset 0 with neutral values, so the one change reads 1.0, 1.0, 2.0.
    player = nullptr;
    auto dialog = open();
    dialog->sld_StitchPos->setUnitValue(2.0);
    ASSERT_EQ(recorder.changes.size(), 1u);
    expectChange(recorder.changes[0], 0, 1.0, 1.0, 2.0);
    click(dialog->btn_cancel);
    EXPECT_EQ(recorder.events.back(), "close YES");
}

TEST_F(LensCalibDialogTest, LongDefaultTitleIsDrawnSmaller) {
    const struct {
        const char* title;
        // The titles have 12 and 11 characters, one on each side of the step: the longer is drawn
        // at 11.0, the shorter keeps 14.0.
        double size;
    } kCases[] = {{"Twelve chars", 11.0}, {"Elevenchars", 14.0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.title);
        {
            // Lives in its own block so that the temporary resources are gone before the reload
            // below, which would otherwise read the test's title again.
            kittest::TempResources resources;
            QFile file(resources.path() + "/strings/Localizable.json");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QString("{\"STR_Default\": \"%1\"}").arg(c.title).toUtf8());
            // Closed before the reload, so that the text is flushed to disk when the strings are
            // read.
            file.close();
            kit::KitStrings::reloadForTesting();
            auto dialog = open();
            EXPECT_EQ(dialog->btn_default->_btnstr, c.title);
            EXPECT_DOUBLE_EQ(dialog->btn_default->_fsize, c.size);
            // Only the default button shrinks; OK keeps its size in both cases.
            EXPECT_DOUBLE_EQ(dialog->btn_OK->_fsize, 14.0);
        }
        kit::KitStrings::reloadForTesting();
    }
}

TEST_F(LensCalibDialogTest, SkinHoldsEveryControlAndStandsLeftOfItsOwner) {
    EXPECT_EQ(LensCalibDialog::panelRect(), QRect(0, 0, 318, 324));
    const QPoint screen = QGuiApplication::primaryScreen()->geometry().topLeft();
    const struct {
        QRect owner;
        QPoint origin;
    } kCases[] = {
        // Right edge on the owner's left edge, bottoms level.
        {QRect(500, 100, 300, 400), QPoint(182, 176)},
        // 100 - 318 is raised to the screen's left edge.
        {QRect(100, 100, 300, 400), QPoint(0, 176)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.owner.x());
        // The cases are written for a screen that starts at (0, 0); the shift makes them hold
        // where the primary screen starts elsewhere.
        auto dialog = open(c.owner.translated(screen));
        EXPECT_EQ(dialog->panel()->frameGeometry(), QRect(c.origin + screen, QSize(318, 324)));
        EXPECT_EQ(dialog->view_bg->geometry(), QRect(0, 0, 318, 324));
        for (QWidget* control : dialog->panel()->findChildren<QWidget*>()) {
            // Hidden controls are not drawn, and the skin itself is not its own ancestor, so both
            // are left out.
            if (!control->isVisibleTo(dialog->panel()) || control == dialog->view_bg) {
                continue;
            }
            SCOPED_TRACE(control->objectName().toStdString() + " " +
                         control->metaObject()->className());
            EXPECT_TRUE(dialog->view_bg->isAncestorOf(control)) << "drawn off the skin";
            // A control may sit deeper than one level, so its frame is mapped to the skin's
            // coordinates before the containment check.
            const QRect onSkin(control->mapTo(dialog->view_bg, QPoint(0, 0)), control->size());
            EXPECT_TRUE(dialog->view_bg->rect().contains(onSkin));
        }
    }
}

TEST_F(LensCalibDialogTest, CheckBoxAndCloseButtonAreDrawnOnTheSkinAndWorkByClick) {
    auto dialog = open();
    QWidget* panel = dialog->panel();
    const QRect check(dialog->btn_OpticalFlow->mapTo(panel, QPoint(0, 0)),
                      dialog->btn_OpticalFlow->size());
    EXPECT_EQ(check, QRect(35, 267, 20, 20));
    const QRect text(dialog->text_OpticalFlow->mapTo(panel, QPoint(0, 0)),
                     dialog->text_OpticalFlow->size());
    EXPECT_FALSE(text.intersects(check));
    // The frames are compared in panel coordinates: neither the check box nor its label may
    // overlap a neighbour, or a click could land on the wrong control.
    for (QWidget* neighbour :
         {static_cast<QWidget*>(dialog->sld_StitchPos), static_cast<QWidget*>(dialog->btn_default),
          static_cast<QWidget*>(dialog->btn_OK)}) {
        const QRect r(neighbour->mapTo(panel, QPoint(0, 0)), neighbour->size());
        EXPECT_FALSE(r.intersects(check)) << neighbour->objectName().toStdString();
        EXPECT_FALSE(r.intersects(text)) << neighbour->objectName().toStdString();
    }
    const QRect cross(dialog->btn_cancel->mapTo(panel, QPoint(0, 0)), dialog->btn_cancel->size());
    EXPECT_EQ(cross, QRect(298, 9, 8, 8));

    const QImage off = panel->grab().toImage();
    // One image pixel per widget unit: the loops below use widget coordinates as pixel positions,
    // which fails on a grab scaled for a high density screen.
    ASSERT_EQ(off.size(), QSize(318, 324));
    click(dialog->btn_OpticalFlow);
    EXPECT_EQ(dialog->btn_OpticalFlow->getBgState(), 1);
    EXPECT_TRUE(player->getOpticalFlowStitch());
    ASSERT_FALSE(recorder.changes.empty());
    const QImage on = panel->grab().toImage();
    // The checked box looks different inside its own frame, so it is drawn where it can be hit.
    bool changed = false;
    // bottom() and right() of a QRect are the last row and column inside it, hence the <=.
    for (int y = check.top(); y <= check.bottom() && !changed; ++y) {
        for (int x = check.left(); x <= check.right() && !changed; ++x) {
            changed = off.pixel(x, y) != on.pixel(x, y);
        }
    }
    EXPECT_TRUE(changed);
    // The close button's picture is drawn too: its frame is not all the title strip's colour.
    const QColor stripColour = off.pixelColor(cross.left() - 4, cross.center().y());
    bool drawn = false;
    for (int y = cross.top(); y <= cross.bottom() && !drawn; ++y) {
        for (int x = cross.left(); x <= cross.right() && !drawn; ++x) {
            drawn = off.pixelColor(x, y) != stripColour;
        }
    }
    EXPECT_TRUE(drawn);

    recorder.events.clear();
    click(dialog->btn_cancel);
    EXPECT_EQ(recorder.events.back(), "close YES");
}

TEST_F(LensCalibDialogTest, TitleStripDragsThePanel) {
    auto dialog = open();
    QWidget* panel = dialog->panel();
    const QPoint start = panel->pos();
    // Below the title strip nothing is armed.
    QTest::mousePress(panel, Qt::LeftButton, Qt::NoModifier, QPoint(5, 280));
    EXPECT_FALSE(dialog->bDrag());
    QTest::mouseRelease(panel, Qt::LeftButton, Qt::NoModifier, QPoint(5, 280));
    // The same x as before but inside the strip, so the height alone decides whether a drag is
    // armed.
    QTest::mousePress(panel, Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
    EXPECT_TRUE(dialog->bDrag());
    QTest::mouseMove(panel, QPoint(25, 40));
    QTest::mouseRelease(panel, Qt::LeftButton, Qt::NoModifier, QPoint(25, 40));
    EXPECT_FALSE(dialog->bDrag());
    // The panel moves by as much as the mouse did: 25 - 5 = 20 across and 40 - 10 = 30 down. The
    // release adds nothing.
    EXPECT_EQ(panel->pos(), start + QPoint(20, 30));
}

}  // namespace
}  // namespace viewer
