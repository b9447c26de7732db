/*
 * Creates one set of preview controls under a parent and drives their look, place and visibility
 * from the Style it was given. The constructor styles them and puts them at their table positions;
 * later calls to place move them to computed frames. For newly opened sources, showStitchControls
 * must run first, because configurePanorama and configureTwoLenses each change just part of what
 * it sets. The table behind Style is held by pointer and read again by place and showPlaying, so
 * it must outlive this object.
 */
#include "workspace/StitchPreviewControls.h"

#include "kit/KitStrings.h"
#include "kit/MyFont.h"
#include "kit/TimeText.h"

#include <initializer_list>

namespace workspace {

namespace {

constexpr double kLabelSize = 12.0;
constexpr double kButtonSize = 14.0;
constexpr const char* kImageKnob = "PT_PLAY_SeekBarKnob.png";
constexpr const char* kImageTrimStart = "btn_tm_start.png";
constexpr const char* kImageTrimEnd = "btn_tm_end.png";

QString localized(const char* key) {
    return kit::KitStrings::localized(QString::fromLatin1(key));
}

}  // namespace

// The body runs after all the members are initialised, so applyStyle can rely on style_ and on the
// control pointers. No destructor here deletes the controls; they are created with parent as their
// parent.
StitchPreviewControls::StitchPreviewControls(QWidget* parent, const Style& style)
    : btn_frontback(new kit::MyCheckBtn(parent)),
      txt_frontback(new kit::MyButton(parent)),
      btn_updown(new kit::MyCheckBtn(parent)),
      txt_updown(new kit::MyButton(parent)),
      btn_reverse(new kit::MyCheckBtn(parent)),
      txt_reverse(new kit::MyButton(parent)),
      btn_calib(new kit::MyButton(parent)),
      btn_reset(new kit::MyButton(parent)),
      btn_play(new kit::MyButton(parent)),
      sld_stitch(new kit::MySlider(parent)),
      txt_current(new kit::MyTextView(parent)),
      txt_duration(new kit::MyTextView(parent)),
      btn_little(new kit::MyCheckBtn(parent)),
      btn_effect(new kit::MyButton(parent)),
      btn_output(new kit::MyButton(parent)),
      btn_enlarge(new kit::MyButton(parent)),
      style_(style) {
    applyStyle();
}

QString StitchPreviewControls::image(int row) const {
    return QString::fromLatin1(style_.table[row].imageName);
}

void StitchPreviewControls::applyStyle() {
    const kit::MyFont& fonts = kit::MyFont::sharedMyFont();
    const QString regular = fonts.getFontRegular();
    // No value means no outline colour; the same value serves the labels here and the two time
    // texts below.
    const std::optional<QColor> outline =
        style_.outlined ? std::optional<QColor>(Qt::black) : std::nullopt;
    const struct {
        kit::MyCheckBtn* button;
        int row;
    } checks[] = {{btn_frontback, style_.rows.frontback},
                  {btn_updown, style_.rows.updown},
                  {btn_reverse, style_.rows.reverse},
                  {btn_little, style_.rows.little}};
    for (const auto& c : checks) {
        c.button->setMyCtrlButtonStrFontFontsizeColor(image(c.row), "", regular, kLabelSize,
                                                      Qt::white);
    }
    const struct {
        kit::MyButton* label;
        const char* key;
    } labels[] = {{txt_frontback, "STR_Front_Back"},
                  {txt_updown, "STR_Up_Down"},
                  {txt_reverse, "STR_Rotation"}};
    for (const auto& l : labels) {
        l.label->setMyCtrlButtonStrFontFontsizeColor("", localized(l.key), regular, kLabelSize,
                                                     Qt::white);
        l.label->setTitleAlignment(Qt::AlignLeft);
        l.label->setFringeCol(style_.outlined, outline);
    }
    const struct {
        kit::MyButton* button;
        int row;
        const char* key;
    } texts[] = {{btn_calib, style_.rows.calib, "STR_Calibration"},
                 {btn_reset, style_.rows.reset, "STR_Reset"},
                 {btn_effect, style_.rows.effect, "STR_Effect"},
                 {btn_output, style_.rows.output, "STR_Export"}};
    for (const auto& t : texts) {
        t.button->setMyCtrlButtonStrFontFontsizeColor(image(t.row), localized(t.key), regular,
                                                      kButtonSize, style_.buttonText);
        t.button->setColorMouseOver(QColor(Qt::white));
        // These four start disabled and stay so until setButtonEnabled(true).
        t.button->setEnabled(false);
    }
    btn_play->setMyCtrlButtonStrFontFontsizeColor(image(style_.rows.play), "", regular, kLabelSize,
                                                  Qt::white);
    // Play starts hidden; displaySlider or configurePanorama brings it up.
    btn_play->hide();
    btn_enlarge->setMyCtrlButtonStrFontFontsizeColor(image(style_.rows.enlarge), "", regular,
                                                     kLabelSize, Qt::white);

    sld_stitch->setMySliderKnob(QString::fromLatin1(kImageKnob));
    sld_stitch->setMySliderTrimEnd(QString::fromLatin1(kImageTrimStart),
                                   QString::fromLatin1(kImageTrimEnd));
    // The slider starts with the range 0 to 100, the value at 0 and the trim marks at both ends,
    // so the whole range is selected.
    sld_stitch->setHasTrim(true);
    sld_stitch->setMinValue(0);
    sld_stitch->setMaxValue(100);
    sld_stitch->setDoubleValue(0);
    sld_stitch->setTrimStart(0);
    sld_stitch->setTrimEnd(100);
    sld_stitch->setEnabled(true);

    const QString zero = kit::TimeText::hoursMinutesSecondsHundredths(0);
    for (kit::MyTextView* t : {txt_current, txt_duration}) {
        t->setMyTextViewFontFontsizeColor(zero, regular, kLabelSize, style_.timeText);
        t->setFringeCol(style_.outlined, outline);
    }
    txt_current->setAlim(0);
    txt_duration->setAlim(2);

    // Frames that are all null make place fall back to the table rows, which gives the controls a
    // position before the owner has computed a layout.
    place(StitchPreviewControlFrames{});
}

void StitchPreviewControls::setButtonEnabled(bool on) {
    // SkinnedButtonBase is the type the check buttons and plain buttons share here, so one list
    // can hold both. Since enabling turns a check button off, call this before configureTwoLenses;
    // the other way round, the direction and rotation just set would be lost.
    kit::SkinnedButtonBase* const order[] = {
        btn_frontback, txt_frontback, btn_updown, txt_updown, btn_reverse, txt_reverse, btn_calib,
        btn_reset,     btn_little,    btn_effect, btn_output, btn_enlarge, btn_play};
    for (kit::SkinnedButtonBase* b : order) {
        b->setEnabled(on);
    }
}

void StitchPreviewControls::displaySlider(bool movie, bool panorama) {
    // A movie that is not a panorama gets the slider and times without play; a still panorama gets
    // none of the four.
    btn_play->setVisible(movie && panorama);
    sld_stitch->setVisible(movie);
    txt_current->setVisible(movie);
    txt_duration->setVisible(movie);
}

// Takes frames from stitchPreviewFrames or stitchPreviewOSDFrames. The array keeps references into
// f, which is fine because they are used before this call returns. The pause row is absent since
// play and pause share one button and, in both tables, the same rectangle.
void StitchPreviewControls::place(const StitchPreviewControlFrames& f) {
    const struct {
        kit::SkinnedButtonBase* button;
        const QRectF& frame;
        int row;
    } buttons[] = {
        {btn_frontback, f.frontback, style_.rows.frontback},
        {txt_frontback, f.txtFrontback, style_.rows.txtFrontback},
        {btn_updown, f.updown, style_.rows.updown},
        {txt_updown, f.txtUpdown, style_.rows.txtUpdown},
        {btn_reverse, f.reverse, style_.rows.reverse},
        {txt_reverse, f.txtReverse, style_.rows.txtReverse},
        {btn_calib, f.calib, style_.rows.calib},
        {btn_reset, f.reset, style_.rows.reset},
        {btn_play, f.play, style_.rows.play},
        {btn_little, f.little, style_.rows.little},
        {btn_effect, f.effect, style_.rows.effect},
        {btn_output, f.output, style_.rows.output},
        {btn_enlarge, f.enlarge, style_.rows.enlarge},
    };
    // Before the first layout every control stands at its table row.
    const bool fromTable = f.slider.isNull();
    // The slider's frame decides for the whole set. QRectF::isNull needs both width and height to
    // be zero, and a computed slider frame has a height of 40, so a real layout is not mistaken
    // for the empty one.
    auto tableFrame = [this](int row) {
        const kit::MyLayoutItem& r = style_.table[row];
        return QRectF(r.x, r.y, r.width, r.height);
    };
    for (const auto& b : buttons) {
        b.button->setFrame(fromTable ? tableFrame(b.row) : b.frame);
    }
    sld_stitch->setFrame(fromTable ? tableFrame(style_.rows.slider) : f.slider);
    txt_current->setFrame(fromTable ? tableFrame(style_.rows.current) : f.current);
    txt_duration->setFrame(fromTable ? tableFrame(style_.rows.duration) : f.duration);
}

void StitchPreviewControls::showPlaying(bool playing) {
    // This swaps the picture alone; playback, position and visibility are left as they are.
    btn_play->loadImage(image(playing ? style_.rows.pause : style_.rows.play));
}

void StitchPreviewControls::showStitchControls() {
    // The explicit QWidget* list is needed because the entries have different pointer types, from
    // which a plain braced list could not deduce one.
    for (QWidget* w : std::initializer_list<QWidget*>{
             btn_frontback, txt_frontback, btn_updown, txt_updown, btn_reverse, txt_reverse,
             btn_effect, btn_output, btn_enlarge, btn_little}) {
        w->show();
    }
    // Play and calibration belong to one case each, so both are hidden here and the matching
    // configure call shows its own. The trim marks come back in case a panorama was open before.
    btn_play->hide();
    btn_calib->hide();
    sld_stitch->setHasTrim(true);
}

// Calibration is not touched here: it is hidden because showStitchControls ran first.
void StitchPreviewControls::configurePanorama() {
    for (QWidget* w : std::initializer_list<QWidget*>{btn_frontback, txt_frontback, btn_updown,
                                                      txt_updown, btn_reverse, txt_reverse}) {
        w->hide();
    }
    // Play is shown whether or not the source is a movie, so a displaySlider call afterwards is
    // what hides it again for a still.
    btn_play->show();
    btn_effect->hide();
    btn_output->setMyCtrlText(localized("IDS_STR_UPLOAD"));
    sld_stitch->setHasTrim(false);
}

// The effect button and the trim marks are not restored here; after a panorama they depend on
// showStitchControls having run.
void StitchPreviewControls::configureTwoLenses(bool frontBack, bool reverse) {
    btn_calib->show();
    // The direction pair works as two opposite choices: frontBack = true gives states 1 and 0,
    // false gives 0 and 1.
    btn_frontback->setBgState(frontBack ? 1 : 0);
    btn_updown->setBgState(frontBack ? 0 : 1);
    btn_reverse->setBgState(reverse ? 1 : 0);
    btn_enlarge->setBgState(0);
    // The text is set again because configurePanorama may have left the upload title on this
    // button.
    btn_output->setMyCtrlText(localized("STR_Export"));
}

}  // namespace workspace
