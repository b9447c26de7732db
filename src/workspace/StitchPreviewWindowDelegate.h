#pragma once
// Told by the preview pane about its export, effect and calibration buttons; the owner (the
// Stitch page) runs the dialogs and the export. Main thread only.

#include <QObject>

namespace workspace {

class StitchPreviewWindow;

class StitchPreviewWindowDelegate {
public:
    virtual ~StitchPreviewWindowDelegate() = default;
    virtual void StitchPreviewWindowOnBtnOutput(StitchPreviewWindow*, QObject* /*sender*/) {}
    virtual void StitchPreviewWindowOnBtnEffect(StitchPreviewWindow*, QObject* /*sender*/) {}
    virtual void StitchPreviewWindowOnBtnCalib(StitchPreviewWindow*, QObject* /*sender*/) {}
};

}  // namespace workspace
