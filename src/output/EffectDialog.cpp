/*
 * Fills a floating panel with picture controls, previews each edit by notification and writes to
 * the player only on OK. Stored values run from the player through storedValues and showValues
 * into the controls; edits run from the controls through previewInfo into a posted dictionary. The
 * edited values have no second copy: previewInfo and storeValues read the controls directly, so
 * these must be filled first. The constructor only creates and connects widgets; awakeFromNib, run
 * by the base class on the first showWindow, gives them images, frames, ranges and values. Reset,
 * OK and Cancel enter through the base class, which calls the overrides here.
 */
#include "output/EffectDialog.h"

#include <QFontMetricsF>
#include <QMetaObject>

#include <algorithm>
#include <cmath>

#include "kit/KitStrings.h"
#include "kit/MyFont.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerNotifications.h"

namespace output {

// The index in this table is the row number used throughout the dialog, so inserting or reordering
// entries means renumbering the calls below. Row 0 gives the panel its picture and its size of 354
// by 394, row 1 is the title strip, and entries without a picture name supply just a frame.
const kit::MyLayoutItem tableDataEffect[25] = {
    {"BG_EFFECT_EffectDlg_STITCH.png", 0, 0, 354, 394, 0, 0, 0, 0},
    {"", 0, 0, 354, 26, 0, 0, 0, 0},
    {"", 35, 32, 200, 27, 0, 0, 0, 0},
    {"", 20, 78, 70, 27, 0, 0, 0, 0},
    {"", 105, 78, 204, 27, 0, 0, 0, 0},
    {"PT_CTRL_CheckBox.png", 320, 78, 20, 20, 0, 0, 0, 0},
    {"", 20, 120, 70, 27, 0, 0, 0, 0},
    {"", 105, 120, 204, 27, 0, 0, 0, 0},
    {"", 20, 158, 70, 27, 0, 0, 0, 0},
    {"", 105, 158, 204, 27, 0, 0, 0, 0},
    {"", 20, 198, 70, 27, 0, 0, 0, 0},
    {"", 105, 198, 204, 27, 0, 0, 0, 0},
    {"", 35, 238, 200, 27, 0, 0, 0, 0},
    {"PT_CTRL_CheckBox.png", 19, 270, 20, 20, 0, 0, 0, 0},
    {"", 45, 270, 100, 20, 0, 0, 0, 0},
    {"PT_CTRL_CheckBox.png", 151, 270, 20, 20, 0, 0, 0, 0},
    {"", 177, 270, 100, 20, 0, 0, 0, 0},
    {"", 20, 265, 68, 28, 0, 0, 0, 0},
    {"btn_pan_left.png", 115, 265, 28, 28, 0, 0, 0, 0},
    {"btn_pan_right.png", 150, 265, 28, 28, 0, 0, 0, 0},
    {"", 205, 265, 160, 27, 0, 0, 0, 0},
    {"", 335, 265, 50, 20, 0, 0, 0, 0},
    {"btn_white_100x28.png", 130, 360, 100, 28, 0, 0, 0, 0},
    {"btn_white_100x28.png", 240, 360, 100, 28, 0, 0, 0, 0},
    {"BT_CMN_Close.png", 390, 8, 8, 8, 0, 0, 0, 0},
};

namespace {

constexpr int kModeProject = media::MyAVPlayerSettings::kModeProject;
// First and last table row of the stitch position line: label, two arrows, slider and value. They
// must stay adjacent in the table, because setupRow unites the frames of the whole range.
constexpr int kRowFirst = 17;
constexpr int kRowLast = 21;
constexpr int kLabelPadding = 4;  // points between the label's text and its neighbours

QString localizedText(const char* key) {
    return kit::KitStrings::localized(key);
}

// A project file may hold any number; the preview takes only the slider's range.
float clampPosition(double value) {
    // NaN needs its own branch: its comparisons are all false, so std::clamp would hand it back
    // unchanged. Other values are cut to the range, for example 50 becomes 35 and -80 becomes -35.
    if (std::isnan(value)) {
        return static_cast<float>(limitStitchPosData.reset);
    }
    return static_cast<float>(
        std::clamp(value, limitStitchPosData.minimum, limitStitchPosData.maximum));
}

}  // namespace

// The parameter has the same name as the member and is moved from in the initialiser list. Inside
// the constructor body the plain name means the emptied parameter, so code added there has to
// write this->player.
EffectDialog::EffectDialog(std::shared_ptr<media::MyAVPlayer> player, const QRect& rectMain,
                           QWidget* owner)
    : FloatingDialogBase(owner, rectMain, tableDataEffect, kTableRows, 1, "EffectDialog"),
      player(std::move(player)) {
    QWidget* bg = view_bg;
    text_Effect = new kit::MyTextView(bg);
    text_Color = new kit::MyTextView(bg);
    using Scale = PictureValueRows::Scale;
    // Takes the addresses of the label and slider pointers and fills them in, so these pointers
    // are null before this call. The two numbers at the end of each entry are the table rows of
    // the label and of its slider.
    pictureRows_.make(
        bg,
        {{&text_Sharpness, &sld_Sharpness, Scale::SharpnessLevels, "STR_Sharpness", 3, 4},
         {&text_Contrast, &sld_Contrast, Scale::Hundredths, "STR_Contrast", 6, 7},
         {&text_Brightness, &sld_Brightness, Scale::Hundredths, "STR_Brightness", 8, 9},
         {&text_Saturation, &sld_Saturation, Scale::Hundredths, "STR_Saturation", 10, 11}},
        this, [this] { changeValue(); });
    btn_sharpness = new kit::MyCheckBtn(bg);
    text_Blending = new kit::MyTextView(bg);
    btn_Smooth = new kit::MyCheckBtn(bg);
    text_Smooth = new kit::MyTextView(bg);
    btn_Sharp = new kit::MyCheckBtn(bg);
    text_Sharp = new kit::MyTextView(bg);
    // The stitch widgets are children of this view and not of the background, so one setGeometry
    // moves the whole line and their own frames count from the view's corner.
    view_pos = new QWidget(bg);
    text_pos = new kit::MyTextView(view_pos);
    btn_pos_left = new kit::MyButton(view_pos);
    btn_pos_right = new kit::MyButton(view_pos);
    sld_pos = new kit::MySlider(view_pos);
    text_pos_val = new kit::MyTextView(view_pos);
    btn_sharpness->setObjectName("btn_sharpness");
    btn_Smooth->setObjectName("btn_Smooth");
    btn_Sharp->setObjectName("btn_Sharp");
    view_pos->setObjectName("view_pos");
    btn_pos_left->setObjectName("btn_pos_left");
    btn_pos_right->setObjectName("btn_pos_right");
    sld_pos->setObjectName("sld_pos");
    text_pos_val->setObjectName("text_pos_val");

    for (kit::MyCheckBtn* check : {btn_sharpness.data(), btn_Smooth.data(), btn_Sharp.data()}) {
        connect(check, &QAbstractButton::clicked, this, [this, check] { clickCheck(check); });
    }
    connect(btn_pos_left, &QAbstractButton::clicked, this, [this] { onBtnPos(-1); });
    connect(btn_pos_right, &QAbstractButton::clicked, this, [this] { onBtnPos(1); });
}

EffectDialog::~EffectDialog() = default;

void EffectDialog::awakeFromNib() {
    auto& center = platform::NotificationCenter::defaultCenter();
    // A project read may come from a thread of the player; the reload runs on the main thread.
    readProjectToken_ = center.addObserver(
        media::MSG_MyAVPlayerReadProject, nullptr, [this](const platform::Notification&) {
            // AutoConnection runs the reload at once when the post comes from the dialog's own
            // thread and queues it otherwise. With the dialog as context object, a queued call is
            // dropped if the dialog is destroyed first.
            QMetaObject::invokeMethod(
                this, [this] { readProjectFile(); }, Qt::AutoConnection);
        });
    // Closing from outside takes the same path as the Cancel button. It ends by posting
    // MSG_MyEffectClosed, a different name from the one observed here, so the observer does not
    // set itself off again.
    closedPostToken_ =
        center.addObserver(MSG_MyEffectClosedPost, nullptr, [this](const platform::Notification&) {
            QMetaObject::invokeMethod(
                this, [this] { dialogCancel(); }, Qt::AutoConnection);
        });
    const Values stored = storedValues();

    setupBackground();
    const QColor white(Qt::white);
    const QColor black(Qt::black);
    const QColor grey(200, 200, 200);
    setupLabel(text_Effect, 1, localizedText("STR_Effect"), true, 14, white, 1);
    setupLabel(text_Color, 2, localizedText("STR_Advanced_Settings"), false, 12, grey, 0);
    setupRows(pictureRows_, 0);
    setupLabel(text_Blending, 12, localizedText("STR_Blending"), false, 12, grey, 0);
    setupLabel(text_Smooth, 14, localizedText("STR_Smooth"), false, 12, black, 0);
    setupLabel(text_Sharp, 16, localizedText("STR_Sharp"), false, 12, black, 0);
    // Black titles on these light buttons, white under the mouse.
    setupTitledButton(btn_default, 22, "STR_Reset", true, QColor(Qt::black));
    setupTitledButton(btn_OK, 23, "STR_OK", false, QColor(Qt::black));
    setupCornerCross(btn_cancel, 24);
    btn_cancel->move(kClosePosition);

    const int checks[3][2] = {{5, 0}, {13, 0}, {15, 0}};
    kit::MyCheckBtn* const checkButtons[3] = {btn_sharpness, btn_Smooth, btn_Sharp};
    for (int i = 0; i < 3; ++i) {
        checkButtons[i]->loadImage(layout->getImageNeme(checks[i][0]));
        checkButtons[i]->setEnabled(true);
        placeControl(checkButtons[i], checks[i][0]);
    }
    setupRow();
    // Comes after setupRow, which gives the position slider its minimum and maximum; a value set
    // earlier would meet a slider without its range.
    showValues(stored);

    placeLeftOfOwner();
}

void EffectDialog::setupRow() {
    // The row keeps its table frames inside a view that moves it below the blending choice and
    // far enough left that the value label lies inside the panel.
    QRectF band = layout->getFrameRect(kRowFirst);
    // With the present table the band is x 20 to 385 and y 265 to 293. Shifted by -31 and 40 it
    // starts at (-11, 305), and its right end lands on 354, the panel's width.
    for (int row = kRowFirst + 1; row <= kRowLast; ++row) {
        band = band.united(layout->getFrameRect(row));
    }
    view_pos->setGeometry(kit::MyLayout::toWidgetRect(band.translated(kRowShiftX, kRowShiftY)));
    const auto inRow = [&](int row) {
        return kit::MyLayout::toWidgetRect(layout->getFrameRect(row).translated(-band.topLeft()));
    };
    const kit::MyFont& fonts = kit::MyFont::sharedMyFont();
    text_pos->setMyTextViewFontFontsizeColor(localizedText("STR_StitchPosition"),
                                             fonts.getFontRegular(), 12, QColor(Qt::black));
    // Moved left with the row, the label would start left of the panel: it keeps the column of
    // the other labels and the width its text needs, and the arrows and the slider's left end
    // make room for it.
    QRect label = inRow(17);
    // The view starts left of the panel, so the column's x has to be converted to the view's
    // coordinates: 20 - (-11) = 31.
    label.moveLeft(static_cast<int>(layout->getFrameRect(3).x()) - view_pos->x());
    const int textWidth = static_cast<int>(
        std::ceil(QFontMetricsF(text_pos->font()).horizontalAdvance(text_pos->text())));
    label.setWidth(std::max(label.width(), textWidth + kLabelPadding));
    // How far the label reaches into the first arrow, padding included. For a text that fits the
    // table's 68 points, the label's last pixel is 31 + 68 - 1 = 98 and the arrow starts at 95, so
    // room is 98 + 4 - 95 = 7. A longer translation raises it, and max keeps a short label from
    // pulling the arrows left.
    const int room = std::max(0, label.right() + kLabelPadding - inRow(18).left());
    text_pos->setGeometry(label);
    text_pos->show();
    kit::MyButton* const arrows[2] = {btn_pos_left, btn_pos_right};
    for (int i = 0; i < 2; ++i) {
        arrows[i]->loadImage(layout->getImageNeme(18 + i));
        arrows[i]->setEnabled(true);
        arrows[i]->setGeometry(inRow(18 + i).translated(room, 0));
    }
    sld_pos->setDelegate(this);
    sld_pos->setHasTrim(false);
    sld_pos->setMySliderKnob("Bar.png");
    sld_pos->setMySliderTrimEnd("btn_tm_start.png", "btn_tm_end.png");
    sld_pos->setMinValue(limitStitchPosData.minimum);
    sld_pos->setMaxValue(limitStitchPosData.maximum);
    sld_pos->setBGColorLeft(QColor(Qt::white));
    sld_pos->setEnabled(true);
    // Only the left edge moves by room, so the slider gets shorter while its right end keeps its
    // distance to the value label: with room 7 it shrinks from 160 to 153.
    sld_pos->setFrame(QRectF(inRow(20).adjusted(room, 0, 0, 0)));
    text_pos_val->setMyTextViewFontFontsizeColor(QString(), fonts.getFontBold(), 12,
                                                 QColor(Qt::black));
    text_pos_val->setAlim(2);
    text_pos_val->setGeometry(inRow(21));
    text_pos_val->show();
    view_pos->show();
}

// Without a player the blending and position keep the defaults of Values, which are smooth and 0.
EffectDialog::Values EffectDialog::storedValues() const {
    Values values;
    values.picture = PictureAdjustment::stored(player.get(), kModeProject);
    if (player) {
        values.blending = player->getBlending();
        values.stitchPos = static_cast<float>(player->getStitchPosition());
    }
    return values;
}

void EffectDialog::showValues(const Values& values) {
    // Putting values into the controls is no change of the user's: it previews nothing. The
    // sliders clamp what a project file may hold beyond the preview's ranges.
    const PictureAdjustment& picture = values.picture;
    btn_sharpness->setBgState(picture.enable ? 1 : 0);
    pictureRows_.setStoredValues(
        {picture.level, picture.contrast, picture.brightness, picture.saturation});
    // The level can be changed only while the switch is on. setupRows leaves this slider's enabled
    // state alone, so it is set here and in clickCheck.
    sld_Sharpness->setEnabled(picture.enable);
    btn_Smooth->setBgState(values.blending ? 1 : 0);
    btn_Sharp->setBgState(values.blending ? 0 : 1);
    sld_pos->setDoubleValue(clampPosition(values.stitchPos));
    showPosition();
}

void EffectDialog::showPosition() {
    // The text is read back from the slider, so it shows the value after clamping. It is rounded
    // to whole degrees, while position() passes on the fraction: 12.4 reads as 12 but is previewed
    // and stored as 12.4.
    text_pos_val->setMyTextViewText(QString::asprintf("%2.0f", sld_pos->rawValue()));
    sld_pos->setNeedsDisplay();
}

void EffectDialog::showStoredValues() {
    showValues(storedValues());
}

// Only the controls and the preview change here; the player keeps its stored values until OK, so
// Cancel after Reset still brings them back.
void EffectDialog::showDefaults() {
    showValues(Values{});
    // Reset previews like a move of the position slider; the shared action previews once more.
    positionMoved();
}

platform::Dictionary EffectDialog::previewInfo() const {
    namespace key = media::key;
    const bool on = btn_sharpness->getBgState() == 1;
    platform::Dictionary info;
    info.set(key::kSharpnessFlag, on);
    // With the switch off the preview gets 0, but the slider keeps its level and storeValues saves
    // that level beside the flag. Switching sharpness on again therefore brings the former level
    // back.
    info.set(key::kSharpnessValue, on ? sld_Sharpness->storedValue() : 0);
    info.set(key::kContrastValue, static_cast<float>(sld_Contrast->unitValue()));
    info.set(key::kBrightnessValue, static_cast<float>(sld_Brightness->unitValue()));
    info.set(key::kSaturationValue, static_cast<float>(sld_Saturation->unitValue()));
    info.set(key::kBlendFlag, btn_Smooth->getBgState() == 1);
    info.set(key::kStitchPos, position());
    return info;
}

// Posts the complete state of the controls and not just the changed value, so a receiver need not
// remember earlier posts.
void EffectDialog::changeValue() {
    platform::NotificationCenter::defaultCenter().post(media::MSG_MyParamChanged, this,
                                                       previewInfo());
}

void EffectDialog::clickCheck(kit::MyCheckBtn* sender) {
    // The check has already flipped; the two blending checks act as one choice of two.
    if (sender == btn_sharpness) {
        sld_Sharpness->setEnabled(btn_sharpness->getBgState() == 1);
    } else if (sender == btn_Smooth || sender == btn_Sharp) {
        // Clicking the one that is on leaves it on.
        const bool smooth = sender == btn_Smooth;
        btn_Smooth->setBgState(smooth ? 1 : 0);
        btn_Sharp->setBgState(smooth ? 0 : 1);
    }
    changeValue();
}

void EffectDialog::positionMoved() {
    showPosition();
    changeValue();
}

void EffectDialog::mySliderDidChangeValue(kit::MySlider* slider, int) {
    // This override serves the position slider alone; the picture sliders report through the
    // callback given to pictureRows_.make.
    if (slider != sld_pos) {
        return;
    }
    positionMoved();
}

void EffectDialog::onBtnPos(double direction) {
    // Steps from the exact slider value without snapping to whole degrees: 10.4 goes to 11.4. Near
    // the end the step is cut, so 34.6 goes to 35.
    const double moved = sld_pos->rawValue() + direction * limitStitchPosData.step;
    sld_pos->setDoubleValue(
        std::clamp(moved, limitStitchPosData.minimum, limitStitchPosData.maximum));
    positionMoved();
    changeValue();
}

// Writes all values together on OK. The picture numbers are stored in the sliders' storedValue
// form, whereas the preview sends contrast, brightness and saturation as unitValue, so the two
// must not be swapped.
void EffectDialog::storeValues() {
    if (!player) {
        return;
    }
    // What the sliders show is what is stored: they hold the stored whole numbers.
    const PictureAdjustment picture{btn_sharpness->getBgState() == 1, sld_Sharpness->storedValue(),
                                    sld_Contrast->storedValue(), sld_Brightness->storedValue(),
                                    sld_Saturation->storedValue()};
    picture.store(*player, kModeProject);
    player->setBlending(btn_Smooth->getBgState() == 1);
    player->setStitchPosition(position());
}

// Replaces whatever the controls hold, including edits not yet confirmed with OK, by the values of
// the project just read. It posts no preview.
void EffectDialog::readProjectFile() {
    showStoredValues();
}

void EffectDialog::tellDelegateClose() {
    // Hidden before the post, so observers of the closing find the panel already off the screen.
    panel()->hide();
    platform::NotificationCenter::defaultCenter().post(MSG_MyEffectClosed, this);
}

void EffectDialog::setWindowPosition(const QPoint& origin) {
    panel()->setFrame(QRectF(origin, QSizeF(panel()->size())));
}

}  // namespace output
