#include "output/PlayEffectDialog.h"

#include <QMetaObject>
#include <QSignalBlocker>

#include "kit/KitStrings.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerNotifications.h"

namespace output {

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

constexpr int kMaxSharpness = 8;  // the largest level the renderer accepts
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
    text_Sharpness = new kit::MyTextView(bg);
    sld_Sharpness = PictureValueSlider::levels(bg, kMaxSharpness);
    text_Contrast = new kit::MyTextView(bg);
    sld_Contrast = PictureValueSlider::hundredths(bg);
    text_Brightness = new kit::MyTextView(bg);
    sld_Brightness = PictureValueSlider::hundredths(bg);
    text_Saturation = new kit::MyTextView(bg);
    sld_Saturation = PictureValueSlider::hundredths(bg);
    btn_close = new kit::MyButton(bg);
    btn_Enable->setObjectName("btn_Enable");
    btn_close->setObjectName("btn_close");

    for (PictureValueSlider* slider : {sld_Sharpness.data(), sld_Contrast.data(),
                                       sld_Brightness.data(), sld_Saturation.data()}) {
        connect(slider, &QAbstractSlider::valueChanged, this, [this] { changeValue(); });
    }
    connect(btn_Enable, &QAbstractButton::clicked, this, [this] { clickCheck(); });
    connect(btn_close, &QAbstractButton::clicked, this, [this] { dialogCancel(); });
}

PlayEffectDialog::~PlayEffectDialog() = default;

void PlayEffectDialog::awakeFromNib() {
    // A project read may come from a thread of the player; the reload runs on the main thread.
    readProjectToken_ = platform::NotificationCenter::defaultCenter().addObserver(
        media::MSG_MyAVPlayerReadProject, nullptr, [this](const platform::Notification&) {
            QMetaObject::invokeMethod(
                this, [this] { readProjectFile(); }, Qt::AutoConnection);
        });
    const Values stored = storedValues();

    setupBackground();
    const QColor white(Qt::white);
    const QColor black(Qt::black);
    setupLabel(text_Effect, 1, kit::KitStrings::localized("STR_Effect"), true, 14, white, 1);
    setupLabel(text_Enable, 3, kit::KitStrings::localized("STR_Enable"), false, 12, black, 0);
    setupLabel(text_Sharpness, 4, kit::KitStrings::localized("STR_Sharpness"), false, 12, black, 0);
    setupLabel(text_Contrast, 6, kit::KitStrings::localized("STR_Contrast"), false, 12, black, 0);
    setupLabel(text_Brightness, 8, kit::KitStrings::localized("STR_Brightness"), false, 12, black,
               0);
    setupLabel(text_Saturation, 10, kit::KitStrings::localized("STR_Saturation"), false, 12, black,
               0);
    setupTitledButton(btn_default, 12, "STR_Default", true);
    setupTitledButton(btn_OK, 13, "STR_OK", false);
    setupTitledButton(btn_close, 14, "STR_Close", false);
    setupCornerCross(btn_cancel, 15);

    btn_Enable->loadImage(layout->getImageNeme(2));
    btn_Enable->setEnabled(true);
    placeControl(btn_Enable, 2);
    placeControl(sld_Sharpness, 5);
    placeControl(sld_Contrast, 7);
    placeControl(sld_Brightness, 9);
    placeControl(sld_Saturation, 11);
    for (PictureValueSlider* slider :
         {sld_Contrast.data(), sld_Brightness.data(), sld_Saturation.data()}) {
        slider->setEnabled(true);
    }
    showValues(stored);

    placeLeftOfOwner();
}

PlayEffectDialog::Values PlayEffectDialog::storedValues() const {
    Values values;
    if (player) {
        values.enable = player->getSharpnessEnable(kModeViewer);
        values.level = player->getSharpness();
        values.contrast = player->getContrast(kModeViewer);
        values.brightness = player->getBrightness(kModeViewer);
        values.saturation = player->getSaturation(kModeViewer);
    }
    return values;
}

void PlayEffectDialog::showValues(const Values& values) {
    // Putting values into the controls is no change of the user's: it previews nothing.
    const QSignalBlocker blockSharpness(sld_Sharpness);
    const QSignalBlocker blockContrast(sld_Contrast);
    const QSignalBlocker blockBrightness(sld_Brightness);
    const QSignalBlocker blockSaturation(sld_Saturation);
    btn_Enable->setBgState(values.enable ? 1 : 0);
    sld_Sharpness->setStoredValue(values.level);
    sld_Sharpness->setEnabled(values.enable);
    sld_Contrast->setStoredValue(values.contrast);
    sld_Brightness->setStoredValue(values.brightness);
    sld_Saturation->setStoredValue(values.saturation);
}

void PlayEffectDialog::showStoredValues() {
    showValues(storedValues());
}

void PlayEffectDialog::showDefaults() {
    showValues(Values{});
}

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

void PlayEffectDialog::storeValues() {
    if (!player) {
        return;
    }
    // The level is stored whether or not the switch is on.
    player->setSharpnessEnableMode(switchOn(), kModeViewer);
    player->setSharpness(static_cast<uint32_t>(sld_Sharpness->storedValue()));
    player->setContrastMode(static_cast<uint32_t>(sld_Contrast->storedValue()), kModeViewer);
    player->setBrightnessMode(static_cast<uint32_t>(sld_Brightness->storedValue()), kModeViewer);
    player->setSaturationMode(static_cast<uint32_t>(sld_Saturation->storedValue()), kModeViewer);
}

void PlayEffectDialog::readProjectFile() {
    showStoredValues();
}

void PlayEffectDialog::tellDelegateClose() {
    askDelegateToClose(this, &PlayEffectDialogDelegate::PlayEffectDialogOnBtnClose);
}

}  // namespace output
