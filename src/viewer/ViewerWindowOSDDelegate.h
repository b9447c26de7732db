#pragma once
// What the viewer overlay reports to the page that lays it over its view. Every operation has
// an empty default, so a page answers only what it needs. Main thread only.

namespace viewer {

class ViewerWindowOSD;

class ViewerWindowOSDDelegate {
public:
    virtual ~ViewerWindowOSDDelegate() = default;
    virtual void ViewerWindowOSDSelectNextFile(ViewerWindowOSD* osd, void* sender) {
        (void)osd, (void)sender;
    }
    virtual void ViewerWindowOSDSelectPrevFile(ViewerWindowOSD* osd, void* sender) {
        (void)osd, (void)sender;
    }
    // View-path recording on or off.
    virtual void ViewerWindowOSDSetProc(ViewerWindowOSD* osd, bool on) { (void)osd, (void)on; }
    // Clear the recorded view path (always true).
    virtual void ViewerWindowOSDResetProc(ViewerWindowOSD* osd, bool reset) {
        (void)osd, (void)reset;
    }
    virtual void ViewerWindowOSDSetPlaying(ViewerWindowOSD* osd, bool playing) {
        (void)osd, (void)playing;
    }
    virtual void ViewerWindowOSDSetPlayerFull(ViewerWindowOSD* osd, bool full) {
        (void)osd, (void)full;
    }
    // The button codes 0 to 11 (kOSDCode...).
    virtual void ViewerWindowOSDOnBtn(ViewerWindowOSD* osd, int code) { (void)osd, (void)code; }
    virtual void ViewerWindowOSDOnBtnLevelCorrection(ViewerWindowOSD* osd, bool on) {
        (void)osd, (void)on;
    }
    virtual void ViewerWindowOSDSetRecAspectOverride(ViewerWindowOSD* osd, bool aspect,
                                                     bool override360) {
        (void)osd, (void)aspect, (void)override360;
    }
    // The trim range differs from the whole movie.
    virtual void ViewerWindowOSDSetTrimKnobMoved(ViewerWindowOSD* osd, bool moved) {
        (void)osd, (void)moved;
    }
};

// Codes of ViewerWindowOSDOnBtn.
inline constexpr int kOSDCodeBackToBrowser = 0;
inline constexpr int kOSDCodeUnfold = 1;
inline constexpr int kOSDCodeView = 2;
inline constexpr int kOSDCodeControl = 3;
inline constexpr int kOSDCodeWB = 4;
inline constexpr int kOSDCodeEffect = 5;
inline constexpr int kOSDCodeReset = 6;
inline constexpr int kOSDCodeLens = 7;
inline constexpr int kOSDCodeDelete = 8;
inline constexpr int kOSDCodeExport = 9;
inline constexpr int kOSDCodeSlider = 10;
inline constexpr int kOSDCodePlayerButton = 11;

}  // namespace viewer
