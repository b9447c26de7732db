/*
 * Runs a floating panel that edits a player's lens calibration: a preset, two lens radii, a stitch
 * position and the optical-flow switch. Values move along three paths: from the player to the
 * controls (showPlayerValues), from the controls to the player and then the delegate
 * (updateParameter), and between the player and the user defaults (getParameter, storeValues). The
 * constructor only makes and connects the controls; awakeFromNib fills, places and shows them.
 * Code that sets sliders from stored or default values blocks their signals, so that only user
 * changes travel back to the player.
 */
#include "viewer/LensCalibDialog.h"

#include <QSignalBlocker>

#include <algorithm>

#include "kit/KitStrings.h"
#include "media/MyAVPlayer.h"
#include "platform/UserDefaults.h"

namespace viewer {

// The row number is the link between this table and the code: labels, buttons, pictures and
// changeLayout all name their row by index. A row inserted in the middle shifts all later ones, so
// those numbers and kCaptionRows must change with it.
const kit::MyLayoutItem tableDataLensCalib[19] = {
    {"BG_LensCalibDlg.png", 0, 0, 318, 324, 0, 0, 0, 0},
    {"", 0, 2, 318, 22, 0, 0, 0, 0},
    {"PT_CMN_TitleBar.png", 20, 30, 277, 22, 0, 0, 0, 0},
    {"", 15, -1, 220, 22, 0, 0, 0, 0},
    {"", 20, 58, 277, 26, 0, 0, 0, 0},
    {"PT_CMN_TitleBar.png", 20, 98, 277, 22, 0, 0, 0, 0},
    {"", 15, -1, 140, 22, 0, 0, 0, 0},
    {"", 25, 123, 90, 27, 0, 0, 0, 0},
    {"", 110, 123, 187, 40, 0, 0, 0, 0},
    {"", 25, 159, 90, 27, 0, 0, 0, 0},
    {"", 110, 159, 187, 40, 0, 0, 0, 0},
    {"PT_CMN_TitleBar.png", 20, 203, 277, 22, 0, 0, 0, 0},
    {"", 15, -1, 180, 22, 0, 0, 0, 0},
    {"", 20, 225, 277, 40, 0, 0, 0, 0},
    // The check box, its text and the close button lie inside the background picture, in the
    // band between the stitch-position slider and the buttons and in the title strip.
    {"PT_CTRL_CheckBox.png", 35, 267, 20, 20, 0, 0, 0, 0},
    {"", 80, 266, 217, 22, 0, 0, 0, 0},
    {"BT_CBOX_84x24.png", 115, 290, 84, 24, 0, 0, 0, 0},
    {"BT_CBOX_84x24.png", 215, 290, 84, 24, 0, 0, 0, 0},
    {"BT_CMN_Close.png", 298, 9, 8, 8, 0, 0, 0, 0},
};

namespace {

// Rows placed inside their title bars, in the bar's coordinates.
constexpr int kCaptionRows[] = {3, 6, 12};
const QColor kLightGrey = QColor::fromRgbF(2.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f, 1.0f);

// A radius moves in steps of 0.001, the stitch position in steps of 0.01.
constexpr int kRadiusStepsPerUnit = 1000;
constexpr int kStitchStepsPerUnit = 100;

// The order is the lens type's numbering: the popup index goes to the player as the type, and the
// player's type, 0 to 3, selects the popup row.
const char* const kPresetTitleKeys[] = {"STR_Including_Lens_Cover", "STR_Excluding_Lens_Cover",
                                        "STR_With_Waterproof_case_un_water",
                                        "STR_With_Waterproof_case_in_air"};

bool isCaptionRow(int row) {
    return std::find(std::begin(kCaptionRows), std::end(kCaptionRows), row) !=
           std::end(kCaptionRows);
}

// A slider over [low, high] in steps of 1 / stepsPerUnit.
output::PictureValueSlider* valueSlider(QWidget* parent, double low, double high,
                                        int stepsPerUnit) {
    using output::PictureValueSlider;
    return new PictureValueSlider(
        parent, static_cast<int>(PictureValueSlider::stepsForUnitValue(low, stepsPerUnit)),
        static_cast<int>(PictureValueSlider::stepsForUnitValue(high, stepsPerUnit)), stepsPerUnit);
}

}  // namespace

// The title texts are children of their bars rather than of the background, which is why their
// table rows count from the bar's corner. The popup is still empty and nothing has been read from
// the player at this point.
LensCalibDialog::LensCalibDialog(std::shared_ptr<media::MyAVPlayer> p, const QRect& frame,
                                 QWidget* owner)
    : FloatingDialogBase(owner, frame, tableDataLensCalib, kTableRows, 1, "LensCalibDialog"),
      player(std::move(p)),
      rectMain(frame) {
    QWidget* bg = view_bg;
    text_Effect = new kit::MyTextView(bg);
    bg_Preset = new kit::MyCustomView(bg);
    text_Preset = new kit::MyTextView(bg_Preset);
    cmb_Preset = new QComboBox(bg);
    bg_Radius = new kit::MyCustomView(bg);
    text_Radius = new kit::MyTextView(bg_Radius);
    text_LensA = new kit::MyTextView(bg);
    sld_LensA = valueSlider(bg, kMinRadius, kMaxRadius, kRadiusStepsPerUnit);
    text_LensB = new kit::MyTextView(bg);
    sld_LensB = valueSlider(bg, kMinRadius, kMaxRadius, kRadiusStepsPerUnit);
    bg_StitchPos = new kit::MyCustomView(bg);
    text_StitchPos = new kit::MyTextView(bg_StitchPos);
    sld_StitchPos = valueSlider(bg, kMinStitchPos, kMaxStitchPos, kStitchStepsPerUnit);
    btn_OpticalFlow = new kit::MyCheckBtn(bg);
    text_OpticalFlow = new kit::MyTextView(bg);
    cmb_Preset->setObjectName("cmb_Preset");
    sld_LensA->setObjectName("sld_LensA");
    sld_LensB->setObjectName("sld_LensB");
    sld_StitchPos->setObjectName("sld_StitchPos");
    btn_OpticalFlow->setObjectName("btn_OpticalFlow");

    // Neutral values until a player's are shown (without a player they stay).
    sld_LensA->setUnitValue(1.0);
    sld_LensB->setUnitValue(1.0);
    sld_StitchPos->setUnitValue(0.0);

    // activated fires only when the user picks an item, so filling the popup or setting its index
    // in code does not reach changePopup.
    connect(cmb_Preset, &QComboBox::activated, this, [this] { changePopup(); });
    // The sliders are connected after their neutral values are set; connected earlier, those
    // values would run changeValue and could reach the player before its own values were read.
    for (output::PictureValueSlider* slider :
         {sld_LensA.data(), sld_LensB.data(), sld_StitchPos.data()}) {
        connect(slider, &QAbstractSlider::valueChanged, this, [this] { changeValue(); });
    }
    connect(btn_OpticalFlow, &QAbstractButton::clicked, this, [this] { changeValue(); });
    cancelOnEscape();
}

LensCalibDialog::~LensCalibDialog() = default;

// Unites the rows placed directly on the panel. Caption rows are left out because their positions
// are relative to a bar: (15, -1) taken as a panel position would stretch the result above the top
// edge. In the table, the background's 318 x 324 encloses all the remaining rows.
QRect LensCalibDialog::panelRect() {
    const auto layout = kit::MyLayout::createCount(tableDataLensCalib, kTableRows);
    QRect united;
    for (int row = 0; row < kTableRows; ++row) {
        if (!isCaptionRow(row)) {
            united |= kit::MyLayout::toWidgetRect(layout->getFrameRect(row));
        }
    }
    return united;
}

// Meant to run once per dialog, since each run appends the four presets to the popup again.
void LensCalibDialog::awakeFromNib() {
    setupBackground();
    for (kit::MyCustomView* bar : {bg_Preset.data(), bg_Radius.data(), bg_StitchPos.data()}) {
        bar->show();
    }
    const QColor black(Qt::black);
    setupLabel(text_Effect, 1, kit::KitStrings::localized("STR_Lens_Calib"), true, 14,
               QColor(Qt::white), 1);
    setupLabel(text_Preset, 3, kit::KitStrings::localized("STR_Image_shooting_status"), false, 12,
               kLightGrey, 0);
    setupLabel(text_Radius, 6, kit::KitStrings::localized("STR_Radius"), false, 12, kLightGrey, 0);
    setupLabel(text_LensA, 7, kit::KitStrings::localized("STR_Lens_A"), false, 12, black, 0);
    setupLabel(text_LensB, 9, kit::KitStrings::localized("STR_Lens_B"), false, 12, black, 0);
    setupLabel(text_StitchPos, 12, kit::KitStrings::localized("STR_Stitch_Position"), false, 12,
               kLightGrey, 0);
    setupLabel(text_OpticalFlow, 15, kit::KitStrings::localized("STR_Optical_Flow_Stitch"), false,
               12, black, 0);

    for (const char* key : kPresetTitleKeys) {
        cmb_Preset->addItem(kit::KitStrings::localized(key));
    }
    cmb_Preset->setEnabled(true);
    cmb_Preset->show();
    for (output::PictureValueSlider* slider :
         {sld_LensA.data(), sld_LensB.data(), sld_StitchPos.data()}) {
        slider->setEnabled(true);
        slider->show();
    }
    btn_OpticalFlow->loadImage(layout->getImageNeme(14));
    btn_OpticalFlow->setFrame(layout->getFrameRect(14));
    btn_OpticalFlow->setEnabled(true);
    btn_OpticalFlow->show();
    // Has to follow the loop that fills the popup: an index set on an empty popup selects nothing.
    showPlayerValues();

    setupTitledButton(btn_default, 16, "STR_Default", true);
    setupTitledButton(btn_OK, 17, "STR_OK", false);
    setupCornerCross(btn_cancel, 18);
    btn_cancel->show();

    changeLayout();
    placeLeftOfOwner();
    // The cross lies in the title strip, over the title text.
    btn_cancel->raise();
}

// Puts controls and title bars back on their table rows and reloads the bar pictures. The check
// box, its text and the corner cross are not in the list; awakeFromNib sets them up itself.
void LensCalibDialog::changeLayout() {
    struct Placed {
        QWidget* control;
        int row;
    };
    const Placed placed[] = {
        {view_bg, 0},         {text_Effect, 1},    {bg_Preset, 2},    {text_Preset, 3},
        {cmb_Preset, 4},      {bg_Radius, 5},      {text_Radius, 6},  {text_LensA, 7},
        {sld_LensA, 8},       {text_LensB, 9},     {sld_LensB, 10},   {bg_StitchPos, 11},
        {text_StitchPos, 12}, {sld_StitchPos, 13}, {btn_default, 16}, {btn_OK, 17},
    };
    for (const Placed& p : placed) {
        placeControl(p.control, p.row);
    }
    for (const auto& [bar, row] : {std::pair{bg_Preset.data(), 2}, std::pair{bg_Radius.data(), 5},
                                   std::pair{bg_StitchPos.data(), 11}}) {
        bar->loadImage(layout->getImageNeme(row));
    }
    view_bg->update();
}

void LensCalibDialog::showPlayerValues() {
    // The blockers last until the method returns. Without them, setting lens A would run
    // changeValue while lens B and the stitch position still showed old values, and a half-updated
    // set could go to the player.
    const QSignalBlocker blockPopup(cmb_Preset);
    const QSignalBlocker blockA(sld_LensA);
    const QSignalBlocker blockB(sld_LensB);
    const QSignalBlocker blockStitch(sld_StitchPos);
    if (!player) {
        return;
    }
    // The clamp keeps the popup on an existing row: a type of 7 shows row 3, and -1 shows row 0.
    // It is done in 64 bits, before the narrowing to int.
    cmb_Preset->setCurrentIndex(static_cast<int>(std::clamp<int64_t>(player->getLensType(), 0, 3)));
    sld_LensA->setUnitValue(player->getLensCalibRadiusA());
    sld_LensB->setUnitValue(player->getLensCalibRadiusB());
    sld_StitchPos->setUnitValue(player->getLensCalibStitchPos());
    btn_OpticalFlow->setBgState(player->getOpticalFlowStitch() ? 1 : 0);
}

// Null when there is no delegate or when it does not implement this dialog's interface, so callers
// test the result.
LensCalibDialogDelegate* LensCalibDialog::lensDelegate() const {
    return dynamic_cast<LensCalibDialogDelegate*>(delegate());
}

// Reads the slider and popup values before calling out, so player and delegate get the same set.
// The player comes first: a delegate that looks at it during the call finds the new values.
// Without a player the delegate is still told.
void LensCalibDialog::updateParameter() {
    const int64_t preset = cmb_Preset->currentIndex();
    const double radiusA = sld_LensA->unitValue();
    const double radiusB = sld_LensB->unitValue();
    const double stitchPos = sld_StitchPos->unitValue();
    if (player) {
        player->setLensCalibLensALensBStitchPos(preset, radiusA, radiusB, stitchPos);
        player->setOpticalFlowStitch(btn_OpticalFlow->getBgState() == 1);
    }
    if (LensCalibDialogDelegate* d = lensDelegate()) {
        d->LensCalibDialogChangePresetRadiusARadiusBStitchPos(this, preset, radiusA, radiusB,
                                                              stitchPos);
    }
}

// The new type goes to the player first, and the sliders then show what the player reports for it.
// As they are blocked meanwhile, the delegate hears of the preset once, not again for each slider
// that moves. Without a player the sliders stay, and their current values go out with the new
// preset.
void LensCalibDialog::changePopup() {
    const int64_t preset = cmb_Preset->currentIndex();
    if (player) {
        player->setLensType(preset);
        const QSignalBlocker blockA(sld_LensA);
        const QSignalBlocker blockB(sld_LensB);
        const QSignalBlocker blockStitch(sld_StitchPos);
        sld_LensA->setUnitValue(player->getLensCalibRadiusA());
        sld_LensB->setUnitValue(player->getLensCalibRadiusB());
        sld_StitchPos->setUnitValue(player->getLensCalibStitchPos());
    }
    if (LensCalibDialogDelegate* d = lensDelegate()) {
        d->LensCalibDialogChangePresetRadiusARadiusBStitchPos(this, preset, sld_LensA->unitValue(),
                                                              sld_LensB->unitValue(),
                                                              sld_StitchPos->unitValue());
    }
}

// Changes only what the panel shows: the sliders are blocked, so neither player nor delegate hears
// of it until updateParameter or storeValues runs. The popup keeps its choice.
void LensCalibDialog::showDefaults() {
    const QSignalBlocker blockA(sld_LensA);
    const QSignalBlocker blockB(sld_LensB);
    const QSignalBlocker blockStitch(sld_StitchPos);
    sld_LensA->setUnitValue(1.0);
    sld_LensB->setUnitValue(1.0);
    sld_StitchPos->setUnitValue(0.0);
    btn_OpticalFlow->setBgState(0);
}

// Brings the player in line with the user defaults, then the controls in line with the player. If
// the key holds no dictionary, the player is reset and its reset calibration is stored, so the
// next call normally finds one.
void LensCalibDialog::getParameter() {
    if (player) {
        auto& defaults = platform::UserDefaults::standard();
        const platform::Value stored = defaults.get(kDefaultsLensType);
        if (const platform::Dictionary* calibration = stored.dictionary()) {
            player->setLensCalibration(*calibration);
        } else {
            // A failed write is logged by the store; the player keeps its defaults meanwhile.
            (void)defaults.set(kDefaultsLensType, platform::Value(player->resetLensCalibration()));
        }
    }
    showPlayerValues();
}

// The controls are sent to the player first because the stored calibration is read back from the
// player, not from the controls.
void LensCalibDialog::storeValues() {
    updateParameter();
    if (player) {
        // A failed write is logged by the store; the dialog has no failure path of its own.
        (void)platform::UserDefaults::standard().set(kDefaultsLensType,
                                                     platform::Value(player->getLensCalibration()));
    }
}

void LensCalibDialog::tellDelegateClose() {
    askDelegateToClose(this, &LensCalibDialogDelegate::LensCalibDialogOnBtnClose);
}

// Moves the panel only; its current size is passed back unchanged.
void LensCalibDialog::setWindowPosition(const QPoint& origin) {
    panel()->setFrame(QRectF(origin, QSizeF(panel()->size())));
}

}  // namespace viewer
