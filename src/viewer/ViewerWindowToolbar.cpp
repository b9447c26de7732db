// The viewer page's toolbar: the balloon menus and their choices, the colour preset, the
// floating dialogs and their reports, and the platform's full screen.

#include <QGuiApplication>
#include <QScreen>

#include "kit/ScreenGeometry.h"
#include "media/MyAVPlayer.h"
#include "viewer/CinemaEditDialog.h"
#include "viewer/ViewerWindow.h"

namespace viewer {

namespace {

// The window level of a floating panel that stays visible: above the full-screen window or not.
void setFloating(QWidget* panel, bool floating) {
    // A missing or hidden panel is left alone, since the show below would otherwise open it.
    if (panel == nullptr || !panel->isVisible()) {
        return;
    }
    panel->setWindowFlag(Qt::WindowStaysOnTopHint, floating);
    panel->show();  // changing the flags hides a window
}

}  // namespace

// ---- menus ----

void ViewerWindow::onBtnUnfold() {
    openMenu(ViewerBalloonLists::kModeProjection, btn_unfold);
}

void ViewerWindow::onBtnView() {
    openMenu(ViewerBalloonLists::kModeDirection, btn_view);
}

void ViewerWindow::onBtnWB() {
    openMenu(ViewerBalloonLists::kModeColour, btn_wb);
}

void ViewerWindow::openMenu(int mode, kit::MyButton* button) {
    // A second press on the button of the open menu closes it.
    if (balloonWnd->isVisible() && balloonWnd->getBalloonMode() == mode) {
        closeBalloon();
        return;
    }
    const bool recordingPath = view_output->getProc();
    // The projection cannot change while an export runs.
    if (mode == ViewerBalloonLists::kModeProjection && bRec && !recordingPath) {
        return;
    }
    // The old menu goes before the list is looked up, so a null list ends with no menu shown.
    closeBalloon();
    updateOSD();
    const ViewerBalloonLists::List* list =
        lists_->listFor(mode, currentFile, unfoldMode, recordingPath);
    if (list == nullptr) {
        return;
    }
    // The bottom centre of the page's own button, the menu's top edge on it.
    const QScreen* screen =
        this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    const QRect screenQt = screen != nullptr ? screen->geometry() : kit::primaryScreenQt();
    const QRect visibleQt = screen != nullptr ? screen->availableGeometry() : screenQt;
    const QRect b = button->geometry();
    // In the page's own coordinates a button at x 100, y 10 and 40 by 30 gives (120, 40), which is
    // then mapped to the screen.
    const QPoint bottomCentre = mapToGlobal(QPoint(b.x() + b.width() / 2, b.y() + b.height()));
    // The rectangle is empty, so its corner is the anchor point itself. Anchor and visible area
    // are both turned to y-up against the same screen rectangle and have to stay in one system.
    const QRectF anchorYUp = kit::yUpFromQtRect(QRect(bottomCentre, QSize(0, 0)), screenQt);
    balloonWnd->setListPosScreenList(mode, anchorYUp.topLeft(),
                                     kit::yUpFromQtRect(visibleQt, screenQt), *list, screenQt);
    balloonWnd->setIsVisible(true);
}

// One tag space carries three menus, tested from the top down: colour tags from kColorNormal up,
// directions from 100, projections below 100. A tag without a listed picture still takes effect
// and only leaves the button image as it was.
bool ViewerWindow::clickedButtonInBalloon(int64_t tag) {
    closeBalloon();
    if (tag >= StitchView::kColorNormal) {
        if (const std::optional<QString> image = lists_->getImageNameFromWBBtnList(tag)) {
            btn_wb->loadImage(*image);
            osd->setWBImage(*image);
        }
        setWBMode(static_cast<int>(tag));
        return true;
    }
    if (tag >= 100) {
        dirMode = static_cast<int>(tag);
        if (const std::optional<QString> image = lists_->getImageNameFromDirBtnList(tag)) {
            btn_view->loadImage(*image);
            osd->setViewImageEnable(*image, true);
        }
    } else {
        // Must come before the assignment, because it compares the new tag's group with that of
        // the old unfoldMode.
        updateViewModeByUnfold(static_cast<int>(tag));
        unfoldMode = static_cast<int>(tag);
        if (const std::optional<QString> image = lists_->getImageNameFromBtnList(tag)) {
            btn_unfold->loadImage(*image);
            osd->setUnfoldImage(*image);
        }
    }
    update();
    makeUnfoldData();
    layOutOverlay();
    updateOSD();
    return true;
}

// Custom leaves the view's gains untouched here and opens the RGB dialog; any other preset closes
// that dialog and returns the gains to 1.0. wbMode is stored in both cases and read again by
// initColor.
void ViewerWindow::setWBMode(int tag) {
    if (tag == StitchView::kColorCustom) {
        closeBalloon();
        updateOSD();
        showDialog(rgbDlg);
    } else {
        closeRGBDialog();
        view_output->setColorRGB(tag, 1.0f, 1.0f, 1.0f);
        if (player) {
            player->setWBSetting(tag);
        }
    }
    wbMode = tag;
}

// ---- dialogs ----

template <class Dialog>
void ViewerWindow::showDialog(std::unique_ptr<Dialog>& dialog) {
    closeBalloon();
    updateOSD();
    // Built at first need with the player and window frame of that moment; a dialog still held is
    // shown again as it is, with the delegate set anew.
    if (!dialog) {
        dialog = std::make_unique<Dialog>(player, window()->frameGeometry(), window());
    }
    dialog->setDelegate(this);
    dialog->showWindow();
}

void ViewerWindow::onBtnControl() {
    showDialog(controlDlg);
    // The same rule as in initBtnStatus, repeated because a dialog just created has not been told
    // the file kind.
    controlDlg->setEnableCalibBtn(currentFile == kKindSquare);
}

void ViewerWindow::onBtnEffect() {
    showDialog(effectDlg);
}

void ViewerWindow::onBtnLens() {
    showDialog(lensCalibDlg);
}

void ViewerWindow::onBtnCinemaEdit() {
    closeBalloon();
    osd->setTargetHidden(false);
    updateOSD();
    if (!player) {
        return;
    }
    // The dialog is a shared object, so the page keeps a plain pointer and does not own it.
    cinemaEditDlg = &CinemaEditDialog::sharedCinemaEditDialogViewRect(player, view_output,
                                                                      windowFrame().toRect());
    cinemaEditDlg->setDelegate(this);
    cinemaEditDlg->showWindow();
    cinemaEditDlg->setUnfoldMode(unfoldMode);
}

// Entering full screen closes the four tool dialogs and keeps the cinematic-edit panel on top of
// the window; leaving takes the stay-on-top flag off whichever panels are visible.
void ViewerWindow::setFullscreen(bool on) {
    if (on) {
        closeEffectDialog();
        closeControlDialog();
        closeLensCalibDialog();
        closeRGBDialog();
        if (cinemaEditDlg != nullptr) {
            setFloating(cinemaEditDlg->panel(), true);
        }
    } else {
        closeBalloon();
        // Dialogs not built yet enter the list as null, which setFloating skips; the casts give
        // the list entries one pointer type.
        for (QWidget* panel :
             {effectDlg ? static_cast<QWidget*>(effectDlg->panel()) : nullptr,
              controlDlg ? static_cast<QWidget*>(controlDlg->panel()) : nullptr,
              lensCalibDlg ? static_cast<QWidget*>(lensCalibDlg->panel()) : nullptr,
              rgbDlg ? static_cast<QWidget*>(rgbDlg->panel()) : nullptr,
              cinemaEditDlg != nullptr ? static_cast<QWidget*>(cinemaEditDlg->panel()) : nullptr}) {
            setFloating(panel, false);
        }
    }
    updateOSD();
}

void ViewerWindow::ControlDialogOnBtn(kit::ControlDialog*, int code) {
    // Indexed by the button code: 1 gives kBitUp and 6 gives kBitZoomIn. The zeros at 0 and 5 mean
    // no movement, and the range test below keeps codes past 7 out of the table.
    const int bits[] = {0,
                        StitchView::kBitUp,
                        StitchView::kBitLeft,
                        StitchView::kBitRight,
                        StitchView::kBitDown,
                        0,
                        StitchView::kBitZoomIn,
                        StitchView::kBitZoomOut};
    if (code == kit::ControlDialog::kCodeCenter) {
        view_output->resetPTRZ();
        view_output->update();
    } else if (code == kit::ControlDialog::kCodeCalibration) {
        // A toggle: starting calibration hides the overlay and disables the buttons and the
        // slider, and the second press undoes all of it.
        bCalib = !bCalib;
        view_output->setAdjustModeWithDraw(bCalib, true);
        osd->setHidden(bCalib);
        setButtonEnabled(!bCalib);
        if (controlDlg) {
            controlDlg->setEnableSlider(!bCalib);
        }
    } else if (code == kit::ControlDialog::kCodeClose) {
        closeControlDialog();
    } else if (code > 0 && code < static_cast<int>(std::size(bits)) && bits[code] != 0) {
        view_output->setPTR(bits[code]);
    }
}

void ViewerWindow::ControlDialogOnSlider(kit::ControlDialog*, int speed) {
    view_output->setRolling(speed);
}

void ViewerWindow::LensCalibDialogOnBtnClose(LensCalibDialog*, bool) {
    closeLensCalibDialog();
}

void ViewerWindow::LensCalibDialogChangePresetRadiusARadiusBStitchPos(LensCalibDialog*, int64_t,
                                                                      double, double, double) {
    // The dialog has stored its values in the player; the record reads them there.
    if (player && player->getCameraType(0) == 3) {
        makeUnfoldData();
    }
}

// ---- the cinematic-edit dialog's reports ----

void ViewerWindow::CinemaEditDialogOnBtnParam(CinemaEditDialog*, int code, int) {
    if (code == CinemaEditDialog::kCodeClosed) {
        closeCinemaEdit();
    } else if (code == CinemaEditDialog::kCodeTracking || code == CinemaEditDialog::kCodeHeld) {
        // The flag is true for the held state and false while tracking; codes not named here are
        // ignored.
        osd->setTargetColor(code == CinemaEditDialog::kCodeHeld);
    }
}

QWidget* ViewerWindow::CinemaEditDialog_AddPointTime(CinemaEditDialog*, double seconds) {
    return osd->addSliderAutoMovePoint(seconds);
}

QWidget* ViewerWindow::CinemaEditDialog_AddTrackTimeStartTimeEnd(CinemaEditDialog*,
                                                                 double startSeconds,
                                                                 double endSeconds) {
    return osd->addSliderTrackAreaEnd(startSeconds, endSeconds);
}

void ViewerWindow::CinemaEditDialog_TrackingTimeStartTimeEnd(CinemaEditDialog*, double startSeconds,
                                                             double endSeconds) {
    osd->setSliderTrackingStartEnd(true, startSeconds, endSeconds);
}

void ViewerWindow::CinemaEditDialog_TrackingTracking(CinemaEditDialog*, bool tracking) {
    // Tracking locks the zoom and hides the overlay's player until the report with false undoes
    // both.
    view_output->setZoomLock(tracking);
    osd->setPlayerHidden(tracking);
}

}  // namespace viewer
