// The viewer page's file set-up: source kind, first projection and direction, the view record,
// the aspect and the button states that follow from them.

#include <QString>

#include "kit/MainThreadHop.h"
#include "media/MyAVPlayer.h"
#include "viewer/CinemaEditDialog.h"
#include "viewer/ViewerWindow.h"
#include "viewer/WhiteBalanceGains.h"

namespace viewer {

namespace {

constexpr int kUnfoldFront43 = 1;
constexpr int kUnfoldFront169 = 2;
constexpr int kUnfoldPanorama = 12;  // the two-lens equirectangular tag
constexpr int kUnfoldMagicFlat = 10;
constexpr int kUnfoldMagicPlanet = 13;
constexpr const char* kImageForward = "BT_SGVD_Forward.png";
constexpr const char* kImageFrontForward = "BT_SGVD_FrontFWD.png";

// Turns an aspect index from defaultViewAspect into the code the player takes: index 1 gives 169
// and index 2 gives 43. Index 3, found in rows 10 and 13 to 15, is not listed and gives 0.
int outputAspectCode(int aspect) {
    switch (aspect) {
        case 0:
            return 21;
        case 1:
            return 169;
        case 2:
            return 43;
        default:
            return 0;
    }
}

}  // namespace

// One row for each projection tag from 0 to 15, two aspect indices to a row;
// getViewAspectSettingsRec picks between them by full screen and recording.
const ViewAspect defaultViewAspect[16] = {
    {1, 1}, {2, 2}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1},
    {1, 1}, {1, 1}, {1, 3}, {0, 0}, {0, 0}, {1, 3}, {1, 3}, {1, 3},
};

// Sorts the opened file by the shape of slot 0's picture and sets projection, direction and
// buttons to match: equal sides, width exactly twice the height, or neither. Does nothing until
// the player exists and loaded_ is set.
void ViewerWindow::initBtnStatus() {
    if (!player || !loaded_) {
        return;
    }
    bCalib = false;
    view_output->setAdjustModeWithDraw(false, false);
    const int32_t w = player->getWidth(0);
    const int32_t h = player->getHeight(0);
    osd->setLevelCorrectionHiddenHireso(false, true, false);
    initColor();
    const int fileDirection = player->getDirection(0);
    if (w == h) {
        currentFile = kKindSquare;
        unfoldMode = kUnfoldMagicFlat;
        // Tag 10 lies in the 9 to 11 range that heeds the file direction, so a file with direction
        // 5 starts at 107 and one with an unlisted direction at 106.
        initDomeViewModeUnfold(fileDirection, kUnfoldMagicFlat);
        setUnfoldImage("BT_SGUM_MagicFlat.png");
        osd->setUnfoldBtnHidden(false);
        osd->setViewBtnHidden(false);
        btn_view->setEnabled(false);
        btn_control->setEnabled(true);
        osd->setControlBtnHidden(false);
        osd->setResetBtnHidden(false);
        // Doubled in 64 bits so that a large height cannot overflow. The match is exact: 3840 by
        // 1920 enters here, while 3840 by 1918 goes to the ratio test below and counts as
        // kKind169.
        closeLensCalibDialog();
    } else if (int64_t{w} == 2 * int64_t{h}) {
        if (player->getVRMode(0) == 2) {
            currentFile = kKindDualFisheye;
            view_output->setOpticalAxis(player->getOpticlAxis(0));
            btn_lens->setEnabled(true);
            osd->setLensBtnHidden(false);
        } else {
            currentFile = kKindPanorama;
            closeLensCalibDialog();
            btn_lens->setEnabled(false);
            osd->setLensBtnHidden(true);
        }
        btn_control->setEnabled(true);
        osd->setControlBtnHidden(false);
        // Has to be set, like currentFile, before initVRViewModeAlignment reads it. With tag 13
        // the panorama case there cannot apply, so the file direction goes through the longer
        // switch.
        unfoldMode = kUnfoldMagicPlanet;
        setUnfoldImage("BT_VRUM_MagicPlanet.png");
        osd->setUnfoldBtnHidden(false);
        osd->setViewBtnHidden(false);
        btn_view->setEnabled(true);
        const std::shared_ptr<media::MyGyroData> gyro = player->getGyroBuffer(0);
        // Usable gyro data fixes the start direction at 102 whatever the file says, since
        // alignment is passed as true; rolling-shutter handling is then enabled for the
        // dual-fisheye kind alone.
        if (checkGyroData(gyro)) {
            initVRViewModeAlignment(fileDirection, true);
            osd->setLevelCorrectionHiddenHireso(true, false, gyro->getNumUnit() > 1);
            view_output->setStabilizerForProc(true);
            gyro->setEnableRollingShutter(currentFile == kKindDualFisheye);
        } else {
            initVRViewModeAlignment(fileDirection, false);
        }
        closeControlDialog();
        osd->setResetBtnHidden(false);
        if (holdsMovie()) {
            btn_cinemaedit->show();
        } else {
            btn_cinemaedit->hide();
            closeCinemaEdit();
        }
    } else {
        // Single precision, as the camera's own shapes are judged.
        const float aspect = static_cast<float>(w) / static_cast<float>(h);
        // 1440 by 1080 gives 1.33 and counts as narrow, 1920 by 1080 gives 1.78 and does not; a
        // ratio of exactly 1.5 falls on the wide side.
        const bool narrow = aspect < 1.5f;
        currentFile = narrow ? kKind43 : kKind169;
        unfoldMode = narrow ? kUnfoldFront43 : kUnfoldFront169;
        setUnfoldImage(narrow ? "BT_SGUM_Front43.png" : "BT_SGUM_Front169.png");
        osd->setUnfoldBtnHidden(true);
        btn_view->loadImage(kImageForward);
        osd->setViewBtnHidden(true);
        osd->setViewImageEnable(kImageForward, narrow);
        osd->setControlBtnHidden(true);
        closeControlDialog();
        closeLensCalibDialog();
        osd->setResetBtnHidden(true);
    }
    if (currentFile != kKindPanorama && currentFile != kKindDualFisheye) {
        btn_lens->setEnabled(false);
        osd->setLensBtnHidden(true);
        btn_cinemaedit->hide();
        closeCinemaEdit();
    }
    updateBtnStatus();
    makeUnfoldData();
    if (controlDlg) {
        controlDlg->setEnableCalibBtn(currentFile == kKindSquare);
    }
    layOutOverlay();
    updateOSD();
}

// Data must hold at least one frame and cover the movie: for 300 movie frames, 299 gyro frames are
// refused and 301 are accepted. Null data or no player gives false.
bool ViewerWindow::checkGyroData(const std::shared_ptr<media::MyGyroData>& data) const {
    return data && player && data->frameCount() != 0 &&
           data->frameCount() >= player->getTotalFrame(0);
}

// Aligned pictures take 102. Otherwise the file direction decides, as 5 giving 100 or 7 giving
// 105, except that a panorama shown with tag 12 tells only direction 4, giving 103, from the rest.
void ViewerWindow::initVRViewModeAlignment(int fileDirection, bool alignment) {
    int dir = 102;
    if (!alignment) {
        if (unfoldMode == kUnfoldPanorama && currentFile == kKindPanorama) {
            dir = fileDirection == 4 ? 103 : 102;
        } else {
            switch (fileDirection) {
                case 4:
                    dir = 103;
                    break;
                case 5:
                    dir = 100;
                    break;
                case 6:
                    dir = 101;
                    break;
                case 7:
                    dir = 105;
                    break;
                case 8:
                    dir = 104;
                    break;
                default:
                    break;
            }
        }
    }
    dirMode = dir;
    showViewDirection(dir);
}

void ViewerWindow::initDomeViewModeUnfold(int fileDirection, int unfold) {
    int dir = 106;
    if (unfold >= 9 && unfold <= 11) {
        switch (fileDirection) {
            case 3:
                dir = 108;
                break;
            case 4:
                dir = 109;
                break;
            case 5:
                dir = 107;
                break;
            case 7:
                dir = 111;
                break;
            case 8:
                dir = 110;
                break;
            default:
                break;
        }
    }
    dirMode = dir;
    showViewDirection(dir);
}

void ViewerWindow::showViewDirection(int dir) {
    const QString image = lists_->getImageNameFromDirBtnList(dir).value_or(QString());
    btn_view->loadImage(image);
    osd->setViewImageEnable(image, true);
}

// Tags of one group can replace each other without a new view direction. Tag 12 depends on the
// file: group 3 for a panorama, otherwise group 4 with 13 to 15. Unknown tags give -1 and so
// compare as one group.
int ViewerWindow::groupUnfoldMode(int unfold) const {
    if (unfold >= 0 && unfold <= 2) {
        return 0;
    }
    if (unfold >= 3 && unfold <= 8) {
        return 1;
    }
    if (unfold >= 9 && unfold <= 11) {
        return 2;
    }
    if (unfold == kUnfoldPanorama) {
        return currentFile == kKindPanorama ? 3 : 4;
    }
    if (unfold >= 13 && unfold <= 15) {
        return 4;
    }
    return -1;
}

// Compares the new tag with the stored unfoldMode, so it must run before that member is
// overwritten. Going from 3 to 7 stays in group 1 and keeps the direction; 3 to 10 changes group
// and resets it.
void ViewerWindow::updateViewModeByUnfold(int unfold) {
    if (groupUnfoldMode(unfold) != groupUnfoldMode(unfoldMode)) {
        initViewModeByUnfold(unfold);
    }
}

// Tags above 11 return early and leave direction and view button as they are. Among the rest, 3 to
// 8 start at 106, 0 to 2 at 108 with the button disabled, and 9 to 11 follow the file direction.
void ViewerWindow::initViewModeByUnfold(int unfold) {
    if (unfold > 11 || unfold < 0) {
        return;
    }
    if (unfold >= 3 && unfold <= 8) {
        dirMode = 106;
        setViewButton(kImageForward, true);
    } else if (unfold <= 2) {
        dirMode = 108;
        setViewButton(kImageFrontForward, false);
    } else {
        initDomeViewModeUnfold(player ? player->getDirection(0) : 0, unfold);
        btn_view->setEnabled(true);
    }
}

void ViewerWindow::setViewButton(const char* image, bool enabled) {
    btn_view->loadImage(image);
    btn_view->setEnabled(enabled);
    osd->setViewImageEnable(image, enabled);
}

void ViewerWindow::setUnfoldImage(const char* image) {
    btn_unfold->loadImage(image);
    osd->setUnfoldImage(image);
}

// Besides returning the index, this hands the player its still size and output aspect, so calling
// it has an effect. The full-screen value is used only when not recording. Tag 1 holds 2 in both
// places, which sends code 43.
int ViewerWindow::getViewAspectSettingsRec(int unfold, bool rec) {
    if (unfold < 0 || unfold > 15) {
        unfold = 0;  // callers pass projection tags; anything else reads as the first row
    }
    const ViewAspect& row = defaultViewAspect[unfold];
    const int aspect = bFullScreen && !rec ? row.full : row.normal;
    if (player) {
        // The still sizes' first rows are one per aspect.
        player->setStillOutputSize(aspect);
        player->setOutputAspect(outputAspectCode(aspect));
    }
    return aspect;
}

// The four arguments go unused: the record is built from the page's members, which must be up to
// date before the call.
void ViewerWindow::makeUnfoldDataDirFileAspect(int, int, int, int) {
    if (!view_output) {
        return;
    }
    UnfoldData record;
    record.unfold = unfoldMode;
    record.dir = dirMode;
    record.fileMode = currentFile;
    record.viewAspect = getViewAspectSettingsRec(unfoldMode, bRec);
    if (player) {
        const int32_t cameraType = player->getCameraType(0);
        // Camera type 3 is split further by lens type, so lens type 2 becomes 5; other camera
        // types go in unchanged.
        record.lensType = cameraType == 3 ? 3 + player->getLensType() : cameraType;
        record.lensRadiusA = player->getLensCalibRadiusA();
        record.lensRadiusB = player->getLensCalibRadiusB();
        record.lensStitchPos = player->getLensCalibStitchPos();
        record.opticalFlowStitch = player->getOpticalFlowStitch();
    }
    view_output->setMode(record);
    if (cinemaEditDlg != nullptr) {
        cinemaEditDlg->setUnfoldMode(unfoldMode);
    }
}

void ViewerWindow::updateBtnStatus() {
    const bool adjusted = player && player->getImageAdjust(0) != 0;
    const bool full = bFullScreen;
    btn_back->setHidden(full);
    btn_wb->setHidden(full || adjusted);
    btn_effect->setHidden(full || adjusted);
    img_separator->setHidden(full);
    btn_del->setHidden(full);
    btn_export->setHidden(full || !holdsMovie());
    const bool front = currentFile == kKind169 || currentFile == kKind43;
    const bool hideTools = full || front;
    for (kit::MyButton* b :
         {btn_unfold.data(), btn_view.data(), btn_control.data(), btn_reset.data()}) {
        b->setHidden(hideTools);
    }
    btn_lens->setHidden(hideTools || currentFile == kKindPanorama || currentFile == kKindSquare);
    if (front || currentFile == kKindSquare) {
        btn_cinemaedit->hide();
    }
    const bool stopped = !player || player->rate(0) == 0.0f;
    btn_export->setEnabled(stopped);
    osd->setExportBtnEnabled(stopped);
}

void ViewerWindow::setButtonEnabled(bool enabled) {
    kit::runOnMainThread(this, [enabled](ViewerWindow* self) {
        self->btn_back->setEnabled(enabled);
        self->btn_unfold->setEnabled(enabled);
        // Enabling derives the view button from the projection again, and for tags 0 to 11 that
        // also puts dirMode back to the projection's start direction.
        if (enabled) {
            self->initViewModeByUnfold(self->unfoldMode);
        } else {
            self->btn_view->setEnabled(false);
        }
        for (kit::MyButton* b :
             {self->btn_wb.data(), self->btn_effect.data(), self->btn_reset.data(),
              self->btn_del.data(), self->btn_export.data()}) {
            b->setEnabled(enabled);
        }
    });
}

void ViewerWindow::initColor() {
    const QString normal =
        lists_->getImageNameFromWBBtnList(StitchView::kColorNormal).value_or(QString());
    // A picture with an image adjustment hides the colour tools and gets unit gains in the view.
    // wbMode is left alone, so the next file without one returns to the chosen preset.
    if (player && player->getImageAdjust(0) != 0) {
        btn_wb->loadImage(normal);
        btn_wb->hide();
        osd->setWBImage(normal);
        osd->setWBBtnHidden(true);
        btn_effect->hide();
        osd->setEffectBtnHidden(true);
        view_output->setColorRGB(StitchView::kColorNormal, 1.0f, 1.0f, 1.0f);
        player->setWBSetting(StitchView::kColorCustom);
        player->setEffectParameter(0);
        return;
    }
    const QString image = lists_->getImageNameFromWBBtnList(wbMode).value_or(normal);
    btn_wb->loadImage(image);
    btn_wb->setHidden(bFullScreen);
    osd->setWBImage(image);
    osd->setWBBtnHidden(false);
    btn_effect->setHidden(bFullScreen);
    osd->setEffectBtnHidden(false);
    const WhiteBalanceGains gains = WhiteBalanceGains::forPreset(wbMode);
    view_output->setColorRGB(wbMode, gains.red, gains.green, gains.blue);
    if (player) {
        player->setWBSetting(wbMode);
        player->setEffectParameter(2);
    }
}

}  // namespace viewer
