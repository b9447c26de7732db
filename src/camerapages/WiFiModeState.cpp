/*
 * Holds the camera page's current capture mode, lens mode, projection, direction and frame format,
 * and keeps them consistent when one changes. Changes cascade downwards: a capture mode picks a
 * default lens mode, a lens mode picks the format and projection, and a projection picks the
 * direction. The button look is updated along the way, and the page is told through the optional
 * effects object. The methods read the current fields as well as their arguments, so a caller must
 * store the new mode at the point each step expects.
 */
#include "camerapages/WiFiModeState.h"

#include "camerapages/WiFiCameraCodes.h"

namespace camerapages {

WiFiModeState::WiFiModeState(WiFiModeEffects* effects)
    : effects_(effects), arrayWifiView_(WiFiViewData::initWifiViewData()) {}

// Projection 1 has its own value 2 and is caught before the range test, which gives 1 to the rest
// of 0 to 10.
int WiFiModeState::getViewAspectSettings(int unfold) {
    switch (unfold) {
        case 1:
            return 2;
        case 11:
        case 12:
            return 0;
        case 13:
        case 14:
        case 15:
            return 3;
        default:
            return unfold >= 0 && unfold <= 10 ? 1 : 0;
    }
}

// Projections in one group share a set of view directions. Projection 12 is the exception that
// depends on the frame format: group 3 when stitched, otherwise group 4 with 13 to 15.
int WiFiModeState::groupUnfoldMode(int unfold) const {
    if (unfold >= 0 && unfold <= 2) {
        return 0;
    }
    if (unfold >= 3 && unfold <= 10) {
        return 1;
    }
    if (unfold == 11) {
        return 2;
    }
    if (unfold == 12 && currentFile == kFormatStitched) {
        return 3;
    }
    if (unfold >= 12 && unfold <= 15) {
        return 4;
    }
    return -1;
}

// The returned pointer refers to a list inside this object. Null means there is no menu, as for
// projections and directions with the front lens.
const WiFiBalloonLists::List* WiFiModeState::balloonListFor(int balloonMode) const {
    switch (balloonMode) {
        case kBalloonCapture:
            return &lists_.btnList_Capture;
        case kBalloonCamera:
            return currentCamName == kCamera430 ? &lists_.btnList_Camera430
                                                : &lists_.btnList_Camera;
        case kBalloonUnfold:
            if (cameraMode == kCamVR) {
                return &lists_.btnList_Unfold21;
            }
            return cameraMode == kCamDome ? &lists_.btnList_Unfold11 : nullptr;
        case kBalloonView:
            if (cameraMode == kCamVR) {
                return currentFile == kFormatStitched && unfoldMode == 12 ? &lists_.btnList_View21Eq
                                                                          : &lists_.btnList_View21;
            }
            if (cameraMode == kCamDome) {
                return unfoldMode >= 9 && unfoldMode <= 11 ? &lists_.btnList_View11Eq
                                                           : &lists_.btnList_View11;
            }
            return nullptr;
        default:
            return nullptr;
    }
}

viewer::UnfoldData WiFiModeState::unfoldData() const {
    viewer::UnfoldData record;
    record.unfold = unfoldMode;
    record.dir = dirMode;
    record.fileMode = currentFile;
    record.viewAspect = getViewAspectSettings(unfoldMode);
    record.lensType = currentCamName == kCamera430 ? 3 : 0;
    record.lensRadiusA = 1.0;
    record.lensRadiusB = 1.0;
    record.lensStitchPos = 0.0;
    record.opticalFlowStitch = false;
    return record;
}

// Matches on the stored camera, capture and lens modes, so these must be set before the call.
const WiFiViewData* WiFiModeState::firstRow() const {
    for (const WiFiViewData& row : arrayWifiView_) {
        if (row.camName() == currentCamName && row.capMode() == captureMode &&
            row.camMode() == cameraMode) {
            return &row;
        }
    }
    return nullptr;
}

void WiFiModeState::displayChanged() {
    if (effects_ != nullptr) {
        effects_->displayRecordChanged();
    }
}

void WiFiModeState::reset() {
    captureMode = kCapMovie;
    look_.shotImage = QStringLiteral("BT_CAPMD_Movie.png");
    if (currentCamName != kCameraNone) {
        // This path ends in initBtnByCamMode(), which refills the size list. That method returns
        // early when there is no camera, so the other branch refills the list itself.
        initBtnByCapMode(kCapMovie);
    } else {
        look_.unfoldEnabled = false;
        look_.viewEnabled = false;
        updateSizePopup();
    }
}

// Does not store `capture`: the caller sets `captureMode` first, because the row searches further
// down read the field. The lens mode always returns to the camera's default, VR for the 430 and
// dome for the others.
void WiFiModeState::initBtnByCapMode(int capture) {
    if (capture == kCapPhoto) {
        look_.capmdTitleKey = QStringLiteral("STR_Shutter");
        look_.sizeToolTipKey = QStringLiteral("STR_Photo_Size");
    } else if (capture == kCapMovie) {
        look_.capmdTitleKey = QStringLiteral("STR_REC");
        look_.sizeToolTipKey = QStringLiteral("STR_Movie_Size");
    }
    if (currentCamName == kCamera430) {
        cameraMode = kCamVR;
        look_.modeImage = QStringLiteral("BT_LDIR_VR.png");
    } else {
        cameraMode = kCamDome;
        look_.modeImage = QStringLiteral("BT_LDIR_Front235.png");
    }
    initBtnByCamMode(cameraMode);
}

void WiFiModeState::initBtnByCamMode(int lens) {
    if (currentCamName == kCameraNone) {
        look_.unfoldEnabled = false;
        look_.viewEnabled = false;
        return;
    }
    // The row is looked up by the `cameraMode` field, not by `lens`, so both must already agree.
    // Without a matching row, the VR and front branches keep the previous format.
    const WiFiViewData* row = firstRow();
    if (lens == kCamVR) {
        if (row != nullptr) {
            currentFile = row->format();
        }
        unfoldMode = 13;
        look_.unfoldImage = QStringLiteral("BT_VRUM_MagicPlanet.png");
        look_.unfoldShown = look_.unfoldEnabled = true;
        look_.viewShown = look_.controlShown = look_.resetShown = true;
        if (effects_ != nullptr) {
            effects_->closeControlPanel();
            effects_->applyOpticalAxis();
        }
    } else if (lens == kCamDome) {
        // Dome mode fixes the format to square instead of reading it from the row.
        currentFile = kFormatSquare;
        unfoldMode = 0;
        look_.unfoldImage = QStringLiteral("BT_SGUM_Global.png");
        look_.unfoldShown = look_.unfoldEnabled = true;
        look_.viewShown = look_.controlShown = look_.resetShown = true;
    } else if (lens == kCamFront) {
        if (row != nullptr) {
            currentFile = row->format();
        }
        if (currentFile == kFormat169) {
            unfoldMode = 2;
            look_.unfoldImage = QStringLiteral("BT_SGUM_Front169.png");
        } else {
            unfoldMode = 1;
            look_.unfoldImage = QStringLiteral("BT_SGUM_Front43.png");
        }
        look_.unfoldShown = look_.viewShown = look_.controlShown = look_.resetShown = false;
        if (effects_ != nullptr) {
            effects_->closeControlPanel();
        }
    }
    // The direction is set before the display record is announced, so that a view calling
    // unfoldData() from the effect gets a direction that fits the new projection.
    initBtnByUnfold(unfoldMode);
    displayChanged();
    updateSizePopup();
    if (effects_ != nullptr) {
        effects_->lensModeApplied();
    }
}

// Gives the projection's default direction and button state; a number outside 0 to 15 changes
// nothing.
void WiFiModeState::initBtnByUnfold(int unfold) {
    if (unfold >= 3 && unfold <= 11) {
        look_.viewImage = QStringLiteral("BT_SGVD_Forward.png");
        look_.viewEnabled = true;
        dirMode = 106;
    } else if (unfold >= 12 && unfold <= 15) {
        look_.viewImage = QStringLiteral("BT_VRVD_LCD_UP.png");
        look_.viewEnabled = true;
        dirMode = 102;
    } else if (unfold >= 0 && unfold <= 2) {
        look_.viewImage = QStringLiteral("BT_SGVD_FrontFWD.png");
        look_.viewEnabled = false;
        dirMode = 108;
    }
}

void WiFiModeState::updateViewModeByUnfold(int unfold) {
    // Must run while `unfoldMode` still holds the old projection. Going from 13 to 14 stays in
    // group 4 and keeps the user's direction; going from 5 to 11 changes group and resets it to
    // 106.
    if (groupUnfoldMode(unfold) != groupUnfoldMode(unfoldMode)) {
        initBtnByUnfold(unfold);
    }
}

// A format other than 4:3 or 16:9 is stored and announced, but the projection and its picture stay
// as they were.
void WiFiModeState::setFrontViewModeBtn(int format) {
    currentFile = format;
    if (format == kFormat43) {
        unfoldMode = 1;
        look_.unfoldImage = QStringLiteral("BT_SGUM_Front43.png");
    } else if (format == kFormat169) {
        unfoldMode = 2;
        look_.unfoldImage = QStringLiteral("BT_SGUM_Front169.png");
    }
    displayChanged();
}

void WiFiModeState::updateSizePopup() {
    currentSizeArray_.clear();
    for (const WiFiViewData& row : arrayWifiView_) {
        if (row.camName() == currentCamName && row.capMode() == captureMode &&
            row.camMode() == cameraMode) {
            // Pointers into `arrayWifiView_` are stored, so that table must not be resized or
            // reordered while this list is in use.
            currentSizeArray_.push_back(&row);
        }
    }
    // The first matching row becomes current; -1 stands for no match, and getWifiViewData() then
    // returns null.
    currentRow_ = currentSizeArray_.empty() ? -1 : 0;
    if (effects_ != nullptr) {
        effects_->sizeListChanged();
    }
}

// A bad index clears the selection instead of keeping the old row. In dome mode a valid index just
// moves the selection, since the format there stays square.
bool WiFiModeState::chooseRow(int index) {
    if (currentSizeArray_.empty() || index < 0 ||
        index >= static_cast<int>(currentSizeArray_.size())) {
        currentRow_ = -1;
        return false;
    }
    currentRow_ = index;
    const WiFiViewData& row = *currentSizeArray_[static_cast<size_t>(index)];
    if (cameraMode == kCamFront) {
        setFrontViewModeBtn(row.format());
    } else if (cameraMode == kCamVR) {
        // The direction menu for projection 12 depends on the format: direction 104 is offered for
        // dual fisheye but not for stitched frames. A format change therefore resets the direction
        // to 102, and the comparison has to come before `currentFile` is overwritten.
        if (unfoldMode == 12 && currentFile != row.format()) {
            initBtnByUnfold(12);
        }
        currentFile = row.format();
        displayChanged();
    }
    return true;
}

void WiFiModeState::applyBalloonTag(int64_t tag) {
    // Keeps the button's present picture when no list holds the tag, as with projection tag 1.
    const auto show = [](QString& image, const std::optional<QString>& found) {
        if (found) {
            image = *found;
        }
    };
    if (tag >= 0 && tag <= 15) {
        // The group comparison needs the old projection, so this call comes before the assignment
        // below. Projection and direction tags call no effects here; capture and lens tags do,
        // through initBtnByCamMode().
        updateViewModeByUnfold(static_cast<int>(tag));
        unfoldMode = static_cast<int>(tag);
        show(look_.unfoldImage, lists_.getImageNameFromUnfoldMode(tag));
    } else if (tag >= 16 && tag <= 111) {
        dirMode = static_cast<int>(tag);
        show(look_.viewImage, lists_.getImageNameFromViewMode(tag));
    } else if (tag >= 112 && tag <= 201) {
        captureMode = static_cast<int>(tag);
        show(look_.shotImage, lists_.getImageNameFromCapMode(tag));
        // Choosing a capture mode also resets the lens mode: tag 201 on a 430 in dome mode goes
        // back to VR with projection 13.
        initBtnByCapMode(captureMode);
    } else if (tag >= 202 && tag <= 302) {
        cameraMode = static_cast<int>(tag);
        show(look_.modeImage, lists_.getImageNameFromCamMode(tag));
        initBtnByCamMode(cameraMode);
    }
}

const WiFiViewData* WiFiModeState::getWifiViewData() const {
    if (currentRow_ < 0 || currentRow_ >= static_cast<int>(currentSizeArray_.size())) {
        return nullptr;
    }
    return currentSizeArray_[static_cast<size_t>(currentRow_)];
}

}  // namespace camerapages
