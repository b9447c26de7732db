/*
 * Makes the label, slider and optional value text of each row and later loads values into the
 * sliders without setting off their change callback. make stores the new widgets through the
 * pointers held in each Row, and the setters reach the sliders through the same pointers. So make
 * comes first, and the variables pointed at must live as long as the rows are used.
 */
#include "output/PictureValueRows.h"

#include <QSignalBlocker>

namespace output {

namespace {

PictureValueSlider* makeSlider(QWidget* parent, PictureValueRows::Scale scale) {
    switch (scale) {
        case PictureValueRows::Scale::GainThousandths:
            return PictureValueSlider::gainThousandths(parent);
        case PictureValueRows::Scale::SharpnessLevels:
            return PictureValueSlider::levels(parent, PictureValueRows::kMaxSharpness);
        case PictureValueRows::Scale::Hundredths:
            break;
    }
    // Hundredths leaves the switch to end here, so each path returns a slider.
    return PictureValueSlider::hundredths(parent);
}

// Calls `put` for each row's slider with its value, the slider's signals blocked meanwhile.
template <class T, class Put>
void putValues(const std::vector<PictureValueRows::Row>& rows, std::initializer_list<T> values,
               Put put) {
    // All sliders are blocked before the first value goes in and released together on return; a
    // callback that reads several sliders would otherwise see new values mixed with old ones.
    std::vector<QSignalBlocker> blockers;
    blockers.reserve(rows.size());
    for (const PictureValueRows::Row& row : rows) {
        blockers.emplace_back(row.slider->data());
    }
    auto value = values.begin();
    // Stops at the shorter list: three values for five rows set the first three sliders and leave
    // the last two as they are.
    for (size_t i = 0; i < rows.size() && value != values.end(); ++i, ++value) {
        put(*rows[i].slider, *value);
    }
}

}  // namespace

void PictureValueRows::make(QWidget* parent, std::initializer_list<Row> rows, QObject* context,
                            const std::function<void()>& moved) {
    rows_.assign(rows);
    for (const Row& row : rows_) {
        *row.label = new kit::MyTextView(parent);
        *row.slider = makeSlider(parent, row.scale);
        // A null pointer here marks a row without a value text.
        if (row.value != nullptr) {
            *row.value = new kit::MyTextView(parent);
        }
        // One callback serves all rows and receives no value, so it has to read the sliders
        // itself. The connection ends when the context is destroyed.
        QObject::connect(row.slider->data(), &QAbstractSlider::valueChanged, context, moved);
    }
}

void PictureValueRows::setStoredValues(std::initializer_list<int64_t> stored) const {
    putValues(rows_, stored,
              [](PictureValueSlider* slider, int64_t v) { slider->setStoredValue(v); });
}

void PictureValueRows::setUnitValues(std::initializer_list<double> unitValues) const {
    putValues(rows_, unitValues,
              [](PictureValueSlider* slider, double v) { slider->setUnitValue(v); });
}

}  // namespace output
