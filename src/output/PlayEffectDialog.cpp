/*
 * Lays out and runs a sharpness switch and four picture sliders. The constructor makes and
 * connects the controls; awakeFromNib later places and fills them. Values travel as one
 * PictureAdjustment: storedValues reads it from the player, showValues puts it into the controls,
 * and storeValues builds it from the controls again. User changes go through changeValue, which
 * posts what previewInfo reads from the controls.
 */
#include "output/PlayEffectDialog.h"

#include <QMetaObject>

#include "kit/KitStrings.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerNotifications.h"

namespace output {

// An entry's index is the row number used by the constructor's slider rows and by the setup calls
// in awakeFromNib, so moving an entry means changing those numbers too. Index 4 is the sharpness
// label, 5 its slider, and 15 the corner cross.
const kit::MyLayoutItem tableDataPlayEffect[16] = {
    {"BG_EFFECT_EffectDlg.png", 0, 0, 354, 280, 0, 0, 0, 0},
    {"", 0, 0, 354, 22, 0, 0, 0, 0},
    {"PT_CTRL_CheckBox2.png", 130, 36, 20, 20, 0, 0, 0, 0},
    {"", 156, 36, 100, 20, 0, 0, 0, 0},
    {"", 35, 56, 70, 27, 0, 0, 0, 0},
    {"", 130, 56, 189, 40, 0, 0, 0, 0},
    {"", 35, 101, 70, 27, 0, 0, 0, 0},
    {"", 130, 101, 189, 40, 0, 0, 0, 0},
    {"", 35, 146, 70, 27, 0, 0, 0, 0},
    {"", 130, 146, 189, 40, 0, 0, 0, 0},
    {"", 35, 195, 70, 27, 0, 0, 0, 0},
    {"", 130, 195, 189, 40, 0, 0, 0, 0},
    {"BT_CBOX_84x24.png", 35, 245, 84, 24, 0, 0, 0, 0},
    {"BT_CBOX_84x24.png", 135, 245, 84, 24, 0, 0, 0, 0},
    {"BT_CBOX_84x24.png", 235, 245, 84, 24, 0, 0, 0, 0},
    {"BT_CMN_Close.png", 334, 12, 8, 8, 0, 0, 0, 0},
};

namespace {

constexpr int kModeViewer = media::MyAVPlayerSettings::kModeViewer;

}  // namespace

PlayEffectDialog::PlayEffectDialog(std::shared_ptr<media::MyAVPlayer> player, const QRect& rectMain,
                                   QWidget* owner)
    : FloatingDialogBase(owner, rectMain, tableDataPlayEffect, kTableRows, 1, "PlayEffectDialog"),
      player(std::move(player)) {
    QWidget* bg = view_bg;
    text_Effect = new kit::MyTextView(bg);
    text_Enable = new kit::MyTextView(bg);
    btn_Enable = new kit::MyCheckBtn(bg);
    using Scale = PictureValueRows::Scale;
    // The order of these rows is also the order in which showValues must pass its values.
    pictureRows_.make(
        bg,
        {{&text_Sharpness, &sld_Sharpness, Scale::SharpnessLevels, "STR_Sharpness", 4, 5},
         {&text_Contrast, &sld_Contrast, Scale::Hundredths, "STR_Contrast", 6, 7},
         {&text_Brightness, &sld_Brightness, Scale::Hundredths, "STR_Brightness", 8, 9},
         {&text_Saturation, &sld_Saturation, Scale::Hundredths, "STR_Saturation", 10, 11}},
        this, [this] { changeValue(); });
    btn_close = new kit::MyButton(bg);
    btn_Enable->setObjectName("btn_Enable");
    btn_close->setObjectName("btn_close");

    connect(btn_Enable, &QAbstractButton::clicked, this, [this] { clickCheck(); });
    // Close takes the same inherited cancel path, so it is no third way out beside OK and Cancel.
    connect(btn_close, &QAbstractButton::clicked, this, [this] { dialogCancel(); });
}

PlayEffectDialog::~PlayEffectDialog() = default;

void PlayEffectDialog::awakeFromNib() {
    // A project read may come from a thread of the player; the reload runs on the main thread.
    readProjectToken_ = platform::NotificationCenter::defaultCenter().addObserver(
        media::MSG_MyAVPlayerReadProject, nullptr, [this](const platform::Notification&) {
            // With AutoConnection the reload runs at once when the notice arrives on the dialog's
            // own thread and is queued otherwise. Passing the dialog as context drops a call still
            // queued when the dialog is destroyed.
            QMetaObject::invokeMethod(
                this, [this] { readProjectFile(); }, Qt::AutoConnection);
        });
    const PictureAdjustment stored = storedValues();

    setupBackground();
    const QColor white(Qt::white);
    const QColor black(Qt::black);
    setupLabel(text_Effect, 1, kit::KitStrings::localized("STR_Effect"), true, 14, white, 1);
    setupLabel(text_Enable, 3, kit::KitStrings::localized("STR_Enable"), false, 12, black, 0);
    setupRows(pictureRows_, 0);
    setupTitledButton(btn_default, 12, "STR_Default", true);
    setupTitledButton(btn_OK, 13, "STR_OK", false);
    setupTitledButton(btn_close, 14, "STR_Close", false);
    setupCornerCross(btn_cancel, 15);

    btn_Enable->loadImage(layout->getImageNeme(2));
    btn_Enable->setEnabled(true);
    placeControl(btn_Enable, 2);
    showValues(stored);

    placeLeftOfOwner();
}

PictureAdjustment PlayEffectDialog::storedValues() const {
    return PictureAdjustment::stored(player.get(), kModeViewer);
}

void PlayEffectDialog::showValues(const PictureAdjustment& values) {
    // Putting values into the controls is no change of the user's: it previews nothing.
    btn_Enable->setBgState(values.enable ? 1 : 0);
    // Matched to the rows by position only: sharpness, contrast, brightness, saturation. A swap
    // here would compile and set the wrong sliders.
    pictureRows_.setStoredValues(
        {values.level, values.contrast, values.brightness, values.saturation});
    // Only the sharpness slider follows the switch; the other three stay usable with it off.
    sld_Sharpness->setEnabled(values.enable);
}

void PlayEffectDialog::showStoredValues() {
    showValues(storedValues());
}

void PlayEffectDialog::showDefaults() {
    showValues(PictureAdjustment{});
}

// Sharpness goes out as a whole level, the other three as fractions: a contrast position of 55 is
// sent as 0.55. With the switch off the level is sent as 0 while the slider keeps its position.
// Without a player, blending is sent as true.
platform::Dictionary PlayEffectDialog::previewInfo() const {
    namespace key = media::key;
    const bool on = switchOn();
    platform::Dictionary info;
    info.set(key::kSharpnessFlag, on);
    info.set(key::kSharpnessValue, on ? sld_Sharpness->storedValue() : 0);
    info.set(key::kContrastValue, sld_Contrast->unitValue());
    info.set(key::kBrightnessValue, sld_Brightness->unitValue());
    info.set(key::kSaturationValue, sld_Saturation->unitValue());
    info.set(key::kBlendFlag, player ? player->getBlending() : true);
    return info;
}

void PlayEffectDialog::changeValue() {
    platform::NotificationCenter::defaultCenter().post(media::MSG_MyParamChanged, this,
                                                       previewInfo());
}

void PlayEffectDialog::clickCheck() {
    sld_Sharpness->setEnabled(switchOn());
    changeValue();
}

// Passes on the slider's level even with the switch off, unlike previewInfo, so the chosen level
// is not replaced by 0.
void PlayEffectDialog::storeValues() {
    if (!player) {
        return;
    }
    const PictureAdjustment values{switchOn(), sld_Sharpness->storedValue(),
                                   sld_Contrast->storedValue(), sld_Brightness->storedValue(),
                                   sld_Saturation->storedValue()};
    values.store(*player, kModeViewer);
}

// Positions the user has moved but not yet stored are overwritten by the player's values.
void PlayEffectDialog::readProjectFile() {
    showStoredValues();
}

void PlayEffectDialog::tellDelegateClose() {
    askDelegateToClose(this, &PlayEffectDialogDelegate::PlayEffectDialogOnBtnClose);
}

}  // namespace output
