/*
 * Works out how a camera file is shown: the size of its screennail gives the source kind, the kind
 * gives a starting projection, and the projection gives a direction and the button pictures. Menu
 * picks then change projection or direction within the same fields. unfoldData turns the fields
 * into the record for the view and, on the way, sets the player's output aspect.
 */
#include "camerapages/WiFiViewerState.h"

#include <QDateTime>

#include "camera/files/QFFileInfoKeys.h"
#include "camerapages/WiFiCameraCodes.h"
#include "camerapages/WiFiModeState.h"
#include "kit/KitStrings.h"
#include "media/MyAVPlayerSettings.h"

namespace camerapages {

namespace {

kit::BalloonButtonData item(int64_t tag, const char* image, const char* titleKey) {
    kit::BalloonButtonData data;
    data.setTag(tag);
    data.setImageName(QString::fromLatin1(image));
    data.setImageSize(QSizeF(38, 38));
    data.setImageTitle(kit::KitStrings::localized(QString::fromLatin1(titleKey)));
    return data;
}

}  // namespace

// The base list is copied so that lists_ keeps the shorter one. The insertion point is four
// entries from the start, so the copied list must hold at least four.
WiFiViewerState::WiFiViewerState(media::MyAVPlayerSettings* player) : player_(player) {
    btnList_Unfold11_ = lists_.btnList_Unfold11;
    // The live page's single-lens list plus the two projections only files offer, after 5.
    const auto afterPanorama = btnList_Unfold11_.begin() + 4;
    btnList_Unfold11_.insert(afterPanorama, {item(6, "BT_SGUM_Extract.png", "STR_Extraction"),
                                             item(7, "BT_SGUM_ThrowOut.png", "STR_Throw_out")});
}

// Projections of one group share a set of directions, so applyMenuTag keeps the direction within a
// group and resets it between groups. 12 stands alone for a stitched file but belongs with 13 to
// 15 for other kinds; the result therefore depends on currentFile. Outside 0 to 15 it is -1.
int WiFiViewerState::groupUnfoldMode(int unfold) const {
    if (unfold >= 0 && unfold <= 2) {
        return 0;
    }
    if (unfold >= 3 && unfold <= 10) {
        return 1;
    }
    if (unfold == 11) {
        return 2;
    }
    if (unfold == 12) {
        return currentFile == kFormatStitched ? 3 : 4;
    }
    return unfold >= 13 && unfold <= 15 ? 4 : -1;
}

// Touches only the direction, its picture and whether it can be chosen; unfoldMode is left to the
// caller. A number outside 0 to 15 changes nothing.
void WiFiViewerState::initBtnByUnfold(int unfold) {
    if (unfold >= 0 && unfold <= 2) {
        dirMode = 108;
        viewImage = QStringLiteral("BT_SGVD_FrontFWD.png");
        viewEnabled = false;
    } else if (unfold >= 3 && unfold <= 11) {
        dirMode = 106;
        viewImage = QStringLiteral("BT_SGVD_Forward.png");
        viewEnabled = true;
    } else if (unfold >= 12 && unfold <= 15) {
        dirMode = 102;
        viewImage = QStringLiteral("BT_VRVD_LCD_UP.png");
        viewEnabled = true;
    }
}

// The order of the tests matters. 0 x 0 counts as square, and the check of the height keeps the
// division away from zero. 3840 x 1920 is exactly two to one, 3526 x 2644 gives 1.33 and falls
// under 1.5, and 3840 x 2160 gives 1.78 and takes the last branch. Size cannot tell the two-to-one
// kinds apart, so the file's image type decides; without an integer type the file counts as
// stitched.
void WiFiViewerState::classify(int width, int height, const platform::Dictionary* info) {
    if (width == height) {
        currentFile = kFormatSquare;
        unfoldMode = 0;
        unfoldImage = QStringLiteral("BT_SGUM_Global.png");
    } else if (width == 2 * height) {
        const platform::Value* type = info != nullptr ? info->find(QFFileInfoImgTypeKey) : nullptr;
        const bool dual = type != nullptr && type->type() == platform::Value::Type::Integer &&
                          type->toInt() == kImageTypeDualFisheye;
        currentFile = dual ? kFormatDualFisheye : kFormatStitched;
        unfoldMode = 13;
        unfoldImage = QStringLiteral("BT_VRUM_MagicPlanet.png");
    } else if (height > 0 && static_cast<float>(width) / static_cast<float>(height) < 1.5f) {
        currentFile = kFormat43;
        unfoldMode = 1;
        unfoldImage = QStringLiteral("BT_SGUM_Front43.png");
    } else {
        currentFile = kFormat169;
        unfoldMode = 2;
        unfoldImage = QStringLiteral("BT_SGUM_Front169.png");
    }
    // A dual-fisheye file's own view mode would pick its starting direction, but the direction
    // rule of its projection sets 102 right after, as the camera files have always been shown.
    initBtnByUnfold(unfoldMode);
}

int WiFiViewerState::getViewAspectSettings(int unfold) {
    // The same in both layouts; row 10 fills the view here, unlike the live page.
    const int code = unfold == 10 ? 3 : WiFiModeState::getViewAspectSettings(unfold);
    if (player_ != nullptr) {
        player_->setStillOutputSize(code);
        // Code 0 becomes 21, 1 becomes 169 and 2 becomes 43; others, such as the 3 of projection
        // 10, become 0. As the look-up writes to the player, ask only for the projection about to
        // be shown.
        player_->setOutputAspect(code == 0 ? 21 : code == 1 ? 169 : code == 2 ? 43 : 0);
    }
    return code;
}

viewer::UnfoldData WiFiViewerState::unfoldData() {
    viewer::UnfoldData record;
    record.unfold = unfoldMode;
    record.dir = dirMode;
    record.fileMode = currentFile;
    record.viewAspect = getViewAspectSettings(unfoldMode);
    // The connected camera's own lens model, never whatever local file the player last opened.
    if (currentCamName == kCamera430) {
        // The offset of 3 leaves 0 to 2 to the other cameras: a player lens type of 1 gives 4, and
        // no player gives 3.
        record.lensType = (player_ != nullptr ? player_->getLensType() : 0) + 3;
    } else {
        record.lensType = currentCamName == kCamera410 ? 1 : currentCamName == kCamera420 ? 2 : 0;
    }
    record.lensRadiusA = player_ != nullptr ? player_->getLensCalibRadiusA() : 1.0;
    record.lensRadiusB = player_ != nullptr ? player_->getLensCalibRadiusB() : 1.0;
    record.lensStitchPos = player_ != nullptr ? player_->getLensCalibStitchPos() : 0.0;
    record.opticalFlowStitch = player_ != nullptr && player_->getOpticalFlowStitch();
    return record;
}

// The list returned belongs to this object, so it is valid only as long as the state is. Square
// files get other directions for projections 9 to 11, stitched files for 12.
const WiFiBalloonLists::List* WiFiViewerState::menuFor(int balloonMode) const {
    if (balloonMode == WiFiModeState::kBalloonUnfold) {
        if (currentFile == kFormatSquare) {
            return &btnList_Unfold11_;
        }
        return currentFile <= kFormatDualFisheye ? &lists_.btnList_Unfold21 : nullptr;
    }
    if (balloonMode == WiFiModeState::kBalloonView) {
        switch (currentFile) {
            case kFormatSquare:
                return unfoldMode >= 9 && unfoldMode <= 11 ? &lists_.btnList_View11Eq
                                                           : &lists_.btnList_View11;
            case kFormatStitched:
                return unfoldMode == 12 ? &lists_.btnList_View21Eq : &lists_.btnList_View21;
            case kFormatDualFisheye:
                return &lists_.btnList_View21;
            default:
                return nullptr;
        }
    }
    return nullptr;
}

void WiFiViewerState::applyMenuTag(int64_t tag) {
    if (tag >= 0 && tag <= 15) {
        const int unfold = static_cast<int>(tag);
        // The groups are compared before unfoldMode is overwritten, because the old projection is
        // needed. Going from 2 to 3 crosses from group 0 to 1 and sets direction 106; going from 3
        // to 7 keeps the direction.
        if (groupUnfoldMode(unfold) != groupUnfoldMode(unfoldMode)) {
            initBtnByUnfold(unfold);
        }
        unfoldMode = unfold;
        for (const WiFiBalloonLists::List* l : {&btnList_Unfold11_, &lists_.btnList_Unfold21}) {
            for (const kit::BalloonButtonData& d : *l) {
                if (d.tag() == tag) {
                    unfoldImage = d.imageName();
                    return;
                }
            }
        }
    } else if (tag >= 16 && tag <= 111) {
        dirMode = static_cast<int>(tag);
        // A direction without a picture of its own still takes effect; the button then keeps its
        // last picture.
        if (const std::optional<QString> image = lists_.getImageNameFromViewMode(tag)) {
            viewImage = *image;
        }
    }
}

int64_t WiFiViewerState::durationMs(const platform::Dictionary* info) {
    const platform::Value* value = info != nullptr ? info->find(QFFileInfoDurationKey) : nullptr;
    if (value == nullptr || !value->isNumber()) {
        return 0;
    }
    const int64_t ms = value->toInt();
    return ms > 0 ? ms : 0;
}

// Parts of a second are dropped: 3725999 gives 01:02:05, and 500 gives 00:00:00 rather than none.
std::optional<QString> WiFiViewerState::durationText(int64_t ms) {
    if (ms <= 0) {
        return std::nullopt;
    }
    return QString::asprintf("%02lld:%02lld:%02lld", static_cast<long long>(ms / 3600000),
                             static_cast<long long>((ms % 3600000) / 60000),
                             static_cast<long long>((ms % 3600000 % 60000) / 1000));
}

QString WiFiViewerState::fileLine(int64_t secondsSinceEpoch, const QString& name) {
    const QDateTime date = QDateTime::fromSecsSinceEpoch(secondsSinceEpoch, Qt::LocalTime);
    return date.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) + QStringLiteral(" Name:") + name;
}

}  // namespace camerapages
