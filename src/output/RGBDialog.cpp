/*
 * Lets the user set red, green and blue gains with three sliders, each with its value in text
 * beside it. Gains are kept in the user defaults: storedGain reads them and storeValues writes
 * them. showGains moves only the sliders; changeValue then brings the texts up to date and posts
 * the gains with MSG_MyEffectColorChanged, so it has to follow whenever the program sets values
 * that should be seen.
 */
#include "output/RGBDialog.h"

#include "kit/KitStrings.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

namespace output {

// Rows are addressed by index from the constructor and awakeFromNib: each channel takes three in a
// row, label, slider and value, starting at 2, 5 and 8.
const kit::MyLayoutItem tableDataRGB[14] = {
    {"BG_CBOX_ControlDlg.png", 0, 0, 318, 162, 0, 0, 0, 0},
    {"", 0, 0, 318, 24, 0, 0, 0, 0},
    {"", 20, 30, 60, 27, 0, 0, 0, 0},
    {"", 90, 28, 170, 40, 0, 0, 0, 0},
    {"", 270, 30, 30, 27, 0, 0, 0, 0},
    {"", 20, 55, 60, 27, 0, 0, 0, 0},
    {"", 90, 53, 170, 40, 0, 0, 0, 0},
    {"", 270, 55, 30, 27, 0, 0, 0, 0},
    {"", 20, 80, 60, 27, 0, 0, 0, 0},
    {"", 90, 78, 170, 40, 0, 0, 0, 0},
    {"", 270, 80, 30, 27, 0, 0, 0, 0},
    {"BT_CBOX_84x24.png", 20, 127, 84, 24, 0, 0, 0, 0},
    {"BT_CBOX_84x24.png", 214, 127, 84, 24, 0, 0, 0, 0},
    {"BT_CMN_Close.png", 298, 9, 8, 8, 0, 0, 0, 0},
};

namespace {

// Two decimals, though the slider moves in thousandths: 1.234 reads x1.23, so neighbouring steps
// can show the same text.
QString gainText(double gain) {
    return QString::asprintf("x%.02f", gain);
}

}  // namespace

RGBDialog::RGBDialog(std::shared_ptr<media::MyAVPlayer> player, const QRect& rectMain,
                     QWidget* owner)
    : FloatingDialogBase(owner, rectMain, tableDataRGB, kTableRows, 1, "RGBDialog"),
      player(std::move(player)) {
    QWidget* bg = view_bg;
    text_RGB = new kit::MyTextView(bg);
    constexpr auto kGain = PictureValueRows::Scale::GainThousandths;
    gainRows_.make(bg,
                   {{&text_R, &sld_R, kGain, "STR_Effect_Red", 2, 3, &text_Value_R, 4},
                    {&text_G, &sld_G, kGain, "STR_Effect_Green", 5, 6, &text_Value_G, 7},
                    {&text_B, &sld_B, kGain, "STR_Effect_Blue", 8, 9, &text_Value_B, 10}},
                   this, [this] { changeValue(); });
}

RGBDialog::~RGBDialog() = default;

// Ties each channel's slider, value text, defaults key and notification key together, so
// changeValue and storeValues cannot pair them differently.
std::array<RGBDialog::Channel, 3> RGBDialog::channels() const {
    return {{
        {sld_R, text_Value_R, kDefaultsRed, key::kRed},
        {sld_G, text_Value_G, kDefaultsGreen, key::kGreen},
        {sld_B, text_Value_B, kDefaultsBlue, key::kBlue},
    }};
}

double RGBDialog::storedGain(const char* defaultsKey) {
    // A missing key or a value that is no number reads as 0, which is out of range.
    const double gain = platform::UserDefaults::standard().doubleForKey(defaultsKey, 0.0);
    // An out-of-range gain becomes 1.0 and is not pulled to the nearest bound. Not a number fails
    // both comparisons and so also gives 1.0.
    return gain >= kMinGain && gain <= kMaxGain ? gain : 1.0;
}

void RGBDialog::awakeFromNib() {
    const double red = storedGain(kDefaultsRed);
    const double green = storedGain(kDefaultsGreen);
    const double blue = storedGain(kDefaultsBlue);

    setupBackground();
    setupLabel(text_RGB, 1, kit::KitStrings::localized("STR_ColorPreset_Custom"), true, 14,
               QColor(Qt::white), 1);
    setupRows(gainRows_, 1, gainText(1.0));
    showGains(red, green, blue);
    setupTitledButton(btn_default, 11, "STR_Reset", true);
    setupTitledButton(btn_OK, 12, "STR_OK", false);
    setupCornerCross(btn_cancel, 13);

    placeLeftOfOwner();
    // Setting the sliders calls no action, so this call is what writes the stored gains into the
    // value texts and previews them on opening.
    changeValue();
}

void RGBDialog::showGains(double red, double green, double blue) {
    // Matched by position to the rows made in the constructor: red, green, blue.
    gainRows_.setUnitValues({red, green, blue});
}

void RGBDialog::showStoredValues() {
    showGains(storedGain(kDefaultsRed), storedGain(kDefaultsGreen), storedGain(kDefaultsBlue));
}

void RGBDialog::changeValue() {
    platform::Dictionary info;
    for (const Channel& channel : channels()) {
        // The full gain is sent, not the rounded one in the text.
        const double gain = channel.slider->unitValue();
        channel.value->setMyTextViewText(gainText(gain));
        info.set(channel.infoKey, gain);
    }
    platform::NotificationCenter::defaultCenter().post(MSG_MyEffectColorChanged, this, info);
}

void RGBDialog::showDefaults() {
    showGains(1.0, 1.0, 1.0);
}

// Writes the gain, not the slider position: 1250 is stored as 1.25, and setUnitValues rounds it
// back to 1250 on the next opening.
void RGBDialog::storeValues() {
    for (const Channel& channel : channels()) {
        // A failed write is logged by the store; the dialog has no failure path of its own.
        (void)platform::UserDefaults::standard().set(channel.defaultsKey,
                                                     channel.slider->unitValue());
    }
}

void RGBDialog::tellDelegateClose() {
    askDelegateToClose(this, &RGBDialogDelegate::RGBDialogOnBtnClose);
}

}  // namespace output
