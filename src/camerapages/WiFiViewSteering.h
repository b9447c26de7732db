#pragma once
// How the camera page steers its 360 view from the control panel and the reset button: one
// step of pan, tilt or zoom by direction bits (1 up, 2 down, 4 left, 8 right, 16 zoom in,
// 32 zoom out), back to the projection's defaults, and automatic rotation at a speed. The page
// steers its own view through it; tests record the calls. Main thread only.

namespace camerapages {

class WiFiViewSteering {
public:
    static constexpr int kUp = 1;
    static constexpr int kDown = 2;
    static constexpr int kLeft = 4;
    static constexpr int kRight = 8;
    static constexpr int kZoomIn = 16;
    static constexpr int kZoomOut = 32;

    virtual ~WiFiViewSteering() = default;
    virtual void setPTR(int bits) = 0;
    virtual void resetPTRZ() = 0;
    virtual void setRolling(int speed) = 0;
};

}  // namespace camerapages
