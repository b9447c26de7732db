#pragma once
// Told by the full-screen overlay of the preview pane about each of its buttons; the check
// buttons pass their new state (0 off, 1 on). Main thread only.

#include <QObject>

namespace workspace {

class StitchPreviewWindowOSD;

class StitchPreviewWindowOSDDelegate {
public:
    virtual ~StitchPreviewWindowOSDDelegate() = default;
    virtual void stitchOSDOnBtnDirectionFB(StitchPreviewWindowOSD*, QObject* /*sender*/) {}
    virtual void stitchOSDOnBtnDirectionUD(StitchPreviewWindowOSD*, QObject* /*sender*/) {}
    virtual void stitchOSDOnBtnReverse(StitchPreviewWindowOSD*, int /*state*/) {}
    virtual void stitchOSDOnBtnLittlePlanet(StitchPreviewWindowOSD*, int /*state*/) {}
    virtual void stitchOSDOnBtnEffect(StitchPreviewWindowOSD*, QObject* /*sender*/) {}
    virtual void stitchOSDOnBtnOutput(StitchPreviewWindowOSD*, QObject* /*sender*/) {}
    virtual void stitchOSDOnBtnPlay(StitchPreviewWindowOSD*, QObject* /*sender*/) {}
    virtual void stitchOSDOnBtnReset(StitchPreviewWindowOSD*, QObject* /*sender*/) {}
    virtual void stitchOSDOnBtnCalibration(StitchPreviewWindowOSD*, QObject* /*sender*/) {}
    virtual void stitchOSDOnBtnFullScreen(StitchPreviewWindowOSD*, QObject* /*sender*/) {}
};

}  // namespace workspace
