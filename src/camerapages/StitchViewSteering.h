#pragma once
// The camera page's steering of its own 360 view: the view's own steps, reset and rotation.
// Main thread only; the view owns it.

#include <QObject>
#include <QPointer>

#include "camerapages/WiFiViewSteering.h"
#include "viewer/StitchView.h"

namespace camerapages {

class StitchViewSteering : public QObject, public WiFiViewSteering {
public:
    explicit StitchViewSteering(viewer::StitchView* view) : QObject(view), view_(view) {}

    void setPTR(int bits) override {
        if (view_) {
            view_->setPTR(bits);
        }
    }
    void resetPTRZ() override {
        if (view_) {
            view_->resetPTRZ();
        }
    }
    void setRolling(int speed) override {
        if (view_) {
            view_->setRolling(speed);
        }
    }

private:
    QPointer<viewer::StitchView> view_;
};

}  // namespace camerapages
