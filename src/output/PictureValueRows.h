#pragma once
// The labelled slider rows of the effect, playback effect and white-balance dialogs: each row a
// label, a picture-value slider and, where the dialog shows it, the value beside the slider,
// made in that order into the dialog's own outlets. A move of the user's on any slider calls one
// action; values the program puts in call nothing, as they are no change to preview.
// Main thread only.

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "kit/MyTextView.h"
#include "output/PictureValueSlider.h"

namespace output {

class PictureValueRows {
public:
    enum class Scale { Hundredths, GainThousandths, SharpnessLevels };
    static constexpr int kMaxSharpness = 8;  // the largest level the preview accepts

    struct Row {
        QPointer<kit::MyTextView>* label;  // the dialog's outlets the row fills
        QPointer<PictureValueSlider>* slider;
        Scale scale;
        const char* key;  // the label's text
        int labelRow;     // rows of the dialog's layout table
        int sliderRow;
        QPointer<kit::MyTextView>* value = nullptr;  // none: the row shows no value
        int valueRow = 0;
    };

    // Makes the rows' controls on `parent`; each slider's moves call `moved` within `context`.
    void make(QWidget* parent, std::initializer_list<Row> rows, QObject* context,
              const std::function<void()>& moved);

    const std::vector<Row>& rows() const { return rows_; }
    // One value a row, in the rows' order, put in without calling the action.
    void setStoredValues(std::initializer_list<int64_t> stored) const;
    void setUnitValues(std::initializer_list<double> unitValues) const;

private:
    std::vector<Row> rows_;
};

}  // namespace output
