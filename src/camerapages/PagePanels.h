#pragma once
// What both camera pages do with their balloon menu and control panel: show a list under a
// toolbar button (anchored at the middle of its lower edge, in y-up screen coordinates, inside
// the visible frame of the page's screen) and let a panel go once the call that may have come
// from it has returned. Main thread only.

#include <QRectF>
#include <QWidget>

#include <memory>
#include <vector>

#include "kit/BalloonButtonData.h"
#include "kit/BalloonWindow.h"
#include "kit/ControlDialog.h"

namespace camerapages {

// `page` is the page's background view, `button` the button's frame in its coordinates;
// `lowerBy` moves the anchor down (points).
void showBalloonUnder(kit::BalloonWindow& balloon, int mode, const QWidget* page,
                      const QRectF& button, double lowerBy,
                      const std::vector<kit::BalloonButtonData>& list);
// Closes a floating dialog's window and releases the dialog later, since the call may have come
// from the dialog itself (its close button); nothing when there is none.
template <class Dialog>
void releasePanelLater(std::unique_ptr<Dialog>& dialog) {
    if (!dialog) {
        return;
    }
    Dialog* released = dialog.release();
    released->panel()->close();
    released->panel()->deleteLater();
    released->deleteLater();
}

inline void releaseControlPanel(std::unique_ptr<kit::ControlDialog>& panel) {
    releasePanelLater(panel);
}

}  // namespace camerapages
