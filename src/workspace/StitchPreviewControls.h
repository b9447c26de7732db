#pragma once
// The controls the preview pane and its full-screen overlay both carry: direction pair, rotation,
// calibration and reset along the top, play, time slider with its two time labels, little
// planet, effect and export along the bottom, and the enlarge button. Made under one parent and
// styled from that owner's layout table; the enabling order, the slider's visibility rule and the
// placement are shared. Main thread only.

#include <QColor>
#include <QWidget>

#include "kit/MyButton.h"
#include "kit/MyCheckBtn.h"
#include "kit/MyLayout.h"
#include "kit/MySlider.h"
#include "kit/MyTextView.h"
#include "workspace/StitchPreviewLayout.h"

namespace workspace {

class StitchPreviewControls {
public:
    // The owner's layout rows of each control.
    struct Rows {
        int frontback, txtFrontback, updown, txtUpdown, reverse, txtReverse, calib, reset;
        int play, pause, slider, current, duration, little, effect, output, enlarge;
    };
    // The owner's table, rows and look.
    struct Style {
        const kit::MyLayoutItem* table = nullptr;
        Rows rows;
        QColor buttonText;  // of the calibration, reset, effect and export buttons
        QColor timeText;
        bool outlined = false;  // labels and times stroked in black, for text over a picture
    };

    StitchPreviewControls(QWidget* parent, const Style& style);

    // In the order both owners enable them; the slider is not among them. Enabling a check
    // button also turns it off.
    void setButtonEnabled(bool on);
    // The play button only for a movie whose slot 0 holds a stitched panorama; the slider and
    // its labels for any movie.
    void displaySlider(bool movie, bool panorama);
    void place(const StitchPreviewControlFrames& frames);
    // The play button's picture: the pause picture while playing, else the play picture.
    void showPlaying(bool playing);
    // Configuring for the open sources: first everything a stitch offers; then either a stitched
    // panorama (no stitch controls, play, upload instead of export, no trim) or two lenses (the
    // calibration button, the direction and rotation of the project, export).
    void showStitchControls();
    void configurePanorama();
    void configureTwoLenses(bool frontBack, bool reverse);
    const Style& style() const { return style_; }

    kit::MyCheckBtn* btn_frontback;
    kit::MyButton* txt_frontback;
    kit::MyCheckBtn* btn_updown;
    kit::MyButton* txt_updown;
    kit::MyCheckBtn* btn_reverse;
    kit::MyButton* txt_reverse;
    kit::MyButton* btn_calib;
    kit::MyButton* btn_reset;
    kit::MyButton* btn_play;
    kit::MySlider* sld_stitch;
    kit::MyTextView* txt_current;
    kit::MyTextView* txt_duration;
    kit::MyCheckBtn* btn_little;
    kit::MyButton* btn_effect;
    kit::MyButton* btn_output;
    kit::MyButton* btn_enlarge;

private:
    void applyStyle();
    QString image(int row) const;

    Style style_;
};

}  // namespace workspace
