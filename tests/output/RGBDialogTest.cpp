/*
 * Drives a real RGBDialog against the process-wide standard user defaults: gains are stored, the
 * dialog is opened, and its sliders and buttons are worked directly. Results are read from three
 * places, namely the posted colour previews, the defaults keys and the close calls its delegate
 * receives. Since the defaults outlive a test, the fixture removes the gain keys both before and
 * after it. A separate test at the end loads made-up string tables and compares the title sizes of
 * this dialog with those of PlayEffectDialog.
 */
#include "output/RGBDialog.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "OutputTestSupport.h"
#include "kit/KitStrings.h"
#include "kit/KitTestSupport.h"
#include "media/MyAVPlayer.h"
#include "output/PlayEffectDialog.h"
#include "platform/UserDefaults.h"

namespace output {
namespace {

// Shared by the clean-up and by the check after OK, so a key left out here would both leak between
// tests and go unchecked.
const char* const kGainKeys[] = {RGBDialog::kDefaultsRed, RGBDialog::kDefaultsGreen,
                                 RGBDialog::kDefaultsBlue};

// Keeps the sender's panel, not the sender, because the close test compares the recorded calls
// with dialog->panel(). It does not act on the request, so a dialog survives being asked to close.
class CloseRecorder : public QObject, public RGBDialogDelegate {
public:
    void RGBDialogOnBtnClose(RGBDialog* sender, bool close) override {
        calls.record(sender->panel(), close);
    }
    outputtest::CloseCalls calls;
};

// The -1 fallback makes a missing or non-numeric entry fail, as no test expects that gain. The
// size check then rejects a preview that carries extra entries.
void expectGains(const platform::Dictionary& info, double red, double green, double blue) {
    EXPECT_DOUBLE_EQ(info.get(key::kRed).toDouble(-1), red);
    EXPECT_DOUBLE_EQ(info.get(key::kGreen).toDouble(-1), green);
    EXPECT_DOUBLE_EQ(info.get(key::kBlue).toDouble(-1), blue);
    EXPECT_EQ(info.size(), 3u);
}

class RGBDialogTest : public ::testing::Test {
protected:
    // The destructor also runs after a failed ASSERT, so a test that stops half way still leaves
    // no gains for the next one.
    RGBDialogTest() { clearGains(); }
    ~RGBDialogTest() override { clearGains(); }

    static void clearGains() {
        for (const char* key : kGainKeys) {
            (void)defaults().remove(key);
        }
    }
    static platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }
    // A failing ASSERT here returns from this helper only; the calling test is marked failed but
    // keeps running.
    static void storeGains(double red, double green, double blue) {
        ASSERT_TRUE(defaults().set(RGBDialog::kDefaultsRed, red).ok());
        ASSERT_TRUE(defaults().set(RGBDialog::kDefaultsGreen, green).ok());
        ASSERT_TRUE(defaults().set(RGBDialog::kDefaultsBlue, blue).ok());
    }

    // The delegate is set before the window is shown. One preview has already been posted by the
    // time this returns, so tests that count later previews clear the recorder first. The caller
    // owns the dialog.
    std::unique_ptr<RGBDialog> open(QRect owner = QRect(500, 100, 300, 300)) {
        auto dialog = std::make_unique<RGBDialog>(player, owner, nullptr);
        dialog->setDelegate(&closer);
        dialog->showWindow();
        return dialog;
    }

    // The player, delegate and recorder are fixture members, so they outlive the dialogs, which
    // are locals of the test bodies.
    std::shared_ptr<media::MyAVPlayer> player = std::make_shared<media::MyAVPlayer>();
    CloseRecorder closer;
    outputtest::PostRecorder previews{MSG_MyEffectColorChanged};
};

TEST_F(RGBDialogTest, WithNothingStoredOpensAtOneAndPreviewsOnce) {
    auto dialog = open();
    for (PictureValueSlider* slider :
         {dialog->sld_R.data(), dialog->sld_G.data(), dialog->sld_B.data()}) {
        EXPECT_DOUBLE_EQ(slider->unitValue(), 1.0);
        EXPECT_TRUE(slider->isEnabled());
    }
    for (kit::MyTextView* text :
         {dialog->text_Value_R.data(), dialog->text_Value_G.data(), dialog->text_Value_B.data()}) {
        EXPECT_EQ(text->text(), "x1.00");
    }
    // Fatal on purpose, because the next line indexes the first post.
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_EQ(previews.posts()[0].object, dialog.get());
    expectGains(previews.last(), 1.0, 1.0, 1.0);
}

// Both ends of the range count as inside: 0.5 and 1.5 are kept. A value beyond them is replaced by
// 1.0, not clamped, so 1.7 opens at 1.0 and not at 1.5. Within the range the slider keeps full
// precision and only the text is rounded, as 1.234 shows "x1.23".
TEST_F(RGBDialogTest, StoredGainsOutsideTheRangeOrNotNumbersOpenAtOne) {
    const struct {
        const char* name;
        // Only green is stored, so red and blue stay missing and must come out as 1.0 in the
        // preview whatever green does.
        std::function<void()> store;
        double expect;
        const char* text;
    } kCases[] = {
        {"1.7", [] { ASSERT_TRUE(defaults().set(RGBDialog::kDefaultsGreen, 1.7).ok()); }, 1.0,
         "x1.00"},
        {"0.2", [] { ASSERT_TRUE(defaults().set(RGBDialog::kDefaultsGreen, 0.2).ok()); }, 1.0,
         "x1.00"},
        {"not a number",
         [] { ASSERT_TRUE(defaults().set(RGBDialog::kDefaultsGreen, std::nan("")).ok()); }, 1.0,
         "x1.00"},
        {"a string", [] { ASSERT_TRUE(defaults().set(RGBDialog::kDefaultsGreen, "abc").ok()); },
         1.0, "x1.00"},
        {"missing", [] {}, 1.0, "x1.00"},
        {"0.5", [] { ASSERT_TRUE(defaults().set(RGBDialog::kDefaultsGreen, 0.5).ok()); }, 0.5,
         "x0.50"},
        {"1.5", [] { ASSERT_TRUE(defaults().set(RGBDialog::kDefaultsGreen, 1.5).ok()); }, 1.5,
         "x1.50"},
        {"1.234", [] { ASSERT_TRUE(defaults().set(RGBDialog::kDefaultsGreen, 1.234).ok()); }, 1.234,
         "x1.23"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Without this the "missing" case would still find the string stored by the case before
        // it.
        clearGains();
        c.store();
        // Drops the posts of the previous case, so the count of one below belongs to this opening
        // alone.
        previews.clear();
        auto dialog = open();
        EXPECT_DOUBLE_EQ(dialog->sld_G->unitValue(), c.expect);
        EXPECT_EQ(dialog->text_Value_G->text(), c.text);
        ASSERT_EQ(previews.size(), 1u);
        expectGains(previews.last(), 1.0, c.expect, 1.0);
    }
}

TEST_F(RGBDialogTest, MovingTheRedSliderPreviewsItsGain) {
    auto dialog = open();
    previews.clear();
    // The slider works in thousandths: 1234 becomes a gain of 1.234. Moving it posts a preview but
    // leaves the defaults untouched; storing waits for OK.
    dialog->sld_R->setValue(1234);
    ASSERT_EQ(previews.size(), 1u);
    expectGains(previews.last(), 1.234, 1.0, 1.0);
    EXPECT_EQ(dialog->text_Value_R->text(), "x1.23");
    EXPECT_FALSE(defaults().contains(RGBDialog::kDefaultsRed));
}

TEST_F(RGBDialogTest, ResetThenOkStoresOneAndResetThenCancelStoresNothing) {
    storeGains(0.8, 1.2, 1.4);
    {
        auto dialog = open();
        dialog->btn_default->click();
        expectGains(previews.last(), 1.0, 1.0, 1.0);
        // Cancel undoes the reset by going back to the stored gains, in the sliders, the texts and
        // one more preview, so whoever listens returns to 0.8, 1.2 and 1.4.
        dialog->btn_cancel->click();
        expectGains(previews.last(), 0.8, 1.2, 1.4);
        EXPECT_DOUBLE_EQ(dialog->sld_R->unitValue(), 0.8);
        EXPECT_EQ(dialog->text_Value_B->text(), "x1.40");
        EXPECT_DOUBLE_EQ(defaults().doubleForKey(RGBDialog::kDefaultsRed), 0.8);
        EXPECT_DOUBLE_EQ(defaults().doubleForKey(RGBDialog::kDefaultsGreen), 1.2);
        EXPECT_DOUBLE_EQ(defaults().doubleForKey(RGBDialog::kDefaultsBlue), 1.4);
    }
    {
        auto dialog = open();
        dialog->btn_default->click();
        // Cleared after the reset, so the zero below shows that OK itself posts no preview.
        previews.clear();
        dialog->btn_OK->click();
        EXPECT_EQ(previews.size(), 0u);
        for (const char* key : kGainKeys) {
            SCOPED_TRACE(key);
            EXPECT_DOUBLE_EQ(defaults().doubleForKey(key), 1.0);
        }
    }
    {
        // Stored gains read back as stored.
        auto dialog = open();
        dialog->sld_R->setValue(1234);
        // 501 lies one step above the lower limit of 0.5. Comparing the integer slider positions
        // checks that thousandths survive the trip through a stored double without losing a step.
        dialog->sld_B->setValue(501);
        dialog->btn_OK->click();
        auto again = open();
        EXPECT_EQ(again->sld_R->storedValue(), 1234);
        EXPECT_EQ(again->sld_B->storedValue(), 501);
    }
}

TEST_F(RGBDialogTest, CancelWithNothingStoredPutsEverySliderBackToOne) {
    auto dialog = open();
    dialog->sld_R->setValue(600);
    dialog->sld_G->setValue(1400);
    dialog->btn_cancel->click();
    // With no stored gain to return to, Cancel uses 1.0, and it does not write that fallback to
    // the defaults.
    expectGains(previews.last(), 1.0, 1.0, 1.0);
    EXPECT_FALSE(defaults().contains(RGBDialog::kDefaultsRed));
}

TEST_F(RGBDialogTest, OkAndCancelEachAskTheDelegateToCloseAndTheDialogStaysOpen) {
    auto dialog = open();
    outputtest::expectEachClickAsksToClose(
        {{"OK", dialog->btn_OK}, {"corner cross", dialog->btn_cancel}}, closer.calls,
        dialog->panel());
}

TEST_F(RGBDialogTest, StandsLeftOfTheOwnerWithItsRows) {
    // Positions are taken relative to the primary screen, so the numbers hold even where its
    // origin is not 0,0.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    auto dialog = open(QRect(screen.x() + 500, screen.y() + 100, 200, 300));
    // The panel's right edge meets the owner's left edge, 500 - 318 = 182, and the bottoms line
    // up, 100 + 300 - 162 = 238.
    EXPECT_EQ(dialog->panel()->geometry(),
              QRect(QPoint(screen.x() + 182, screen.y() + 238), QSize(318, 162)));
    EXPECT_EQ(dialog->text_RGB->geometry(), QRect(0, 0, 318, 24));
    EXPECT_EQ(dialog->sld_B->geometry(), QRect(90, 78, 170, 40));
    EXPECT_EQ(dialog->btn_cancel->geometry(), QRect(298, 9, 8, 8));
    EXPECT_EQ(dialog->text_R->_alim, 1);
    EXPECT_EQ(dialog->text_RGB->text(), kit::KitStrings::localized("STR_ColorPreset_Custom"));
}

// Both dialogs draw a long localised Default or Reset title smaller.
TEST(EffectDialogTitles, LongDefaultAndResetTitlesAreDrawnAtElevenPoints) {
    // The change lies between 11 and 12 characters: "Elevenchars" keeps 14 points while "Twelve
    // chars" drops to 11.
    const struct {
        const char* title;
        double expect;
    } kCases[] = {
        {"Default", 14},
        {"Elevenchars", 14},
        {"Twelve chars", 11},
        {"Standardwerte zurücksetzen", 11},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.title);
        kittest::TempResources resources;
        QFile file(resources.path() + "/strings/Localizable.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A single arg() call fills both %1 places, so the Default and Reset keys get the same
        // title and one expected size serves both dialogs.
        file.write(QString("{\"STR_Default\": \"%1\", \"STR_Reset\": \"%1\", \"STR_OK\": "
                           "\"A very long OK title\"}")
                       .arg(c.title)
                       .toUtf8());
        // QFile buffers its writes, so the file has to be closed before the strings are loaded
        // again.
        file.close();
        kit::KitStrings::reloadForTesting();

        PlayEffectDialog effect(nullptr, QRect(500, 100, 300, 300), nullptr);
        effect.showWindow();
        RGBDialog rgb(nullptr, QRect(500, 100, 300, 300), nullptr);
        rgb.showWindow();
        EXPECT_EQ(effect.btn_default->_btnstr, c.title);
        EXPECT_DOUBLE_EQ(effect.btn_default->_fsize, c.expect);
        EXPECT_DOUBLE_EQ(rgb.btn_default->_fsize, c.expect);
        // Only the Default and Reset titles shrink.
        EXPECT_DOUBLE_EQ(effect.btn_OK->_fsize, 14);
        // The OK title has 20 characters, well past the length at which the others shrink, so 14
        // here is not owed to a short text.
        EXPECT_DOUBLE_EQ(rgb.btn_OK->_fsize, 14);
    }
    // The temporary resources of the last case are gone by now; loading again keeps its titles out
    // of later tests.
    kit::KitStrings::reloadForTesting();
}

}  // namespace
}  // namespace output
