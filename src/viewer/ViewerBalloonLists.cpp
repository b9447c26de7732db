/*
 * Builds the viewer's menu lists from shared items and answers look-ups on them. An item is a tag,
 * a picture file and a title key. After construction the methods only read: listFor picks the list
 * for a menu, and the picture look-ups search the fuller lists by tag. Apart from the colour
 * presets, the tags are the projection and direction numbers that UnfoldData carries.
 */
#include "viewer/ViewerBalloonLists.h"

#include "kit/BalloonButtonList.h"

namespace viewer {

namespace {

using Item = kit::BalloonItem;

constexpr Item kGlobal{0, "BT_SGUM_Global.png", "STR_Global"};
constexpr Item kFront43{1, "BT_SGUM_Front43.png", "STR_Front43"};
constexpr Item kFront169{2, "BT_SGUM_Front169.png", "STR_Front169"};
constexpr Item kSeg{3, "BT_SGUM_Seg.png", "STR_Seg"};
constexpr Item kQuad{4, "BT_SGUM_Quad.png", "STR_Quad"};
constexpr Item kPanorama{5, "BT_SGUM_Panorama.png", "STR_Panorama"};
constexpr Item kExtraction{6, "BT_SGUM_Extract.png", "STR_Extraction"};
constexpr Item kThrowOut{7, "BT_SGUM_ThrowOut.png", "STR_Throw_out"};
constexpr Item kRing{8, "BT_SGUM_Ring.png", "STR_Ring"};
constexpr Item kDome{9, "BT_SGUM_Dome.png", "STR_Dome"};
constexpr Item kMagicFlat{10, "BT_SGUM_MagicFlat.png", "STR_Magic_flat"};
constexpr Item kEq11{11, "BT_VRUM_Equirectangular.png", "STR_Eq"};
// It shares picture and title key with kEq11, but its own tag, 12, belongs to source kinds 1 and
// 2, so a choice by tag tells the two apart.
constexpr Item kEq21{12, "BT_VRUM_Equirectangular.png", "STR_Eq"};
// Magic planet carries the single-lens Magic flat title key.
constexpr Item kMagicPlanet{13, "BT_VRUM_MagicPlanet.png", "STR_Magic_flat"};
constexpr Item kLittlePlanet{15, "BT_VRUM_LittlePlanet.png", "STR_Little_Planet"};
constexpr Item kFishEye{14, "BT_VRUM_FishEye.png", "STR_Fish_Eye"};

// Up and down appear in both direction lists of kind 0, and the two LCD items in both lists for
// kinds 1 and 2; one definition keeps their tags, pictures and titles alike.
constexpr Item kUp{106, "BT_SGVD_Forward.png", "STR_Up"};
constexpr Item kDown{107, "BT_SGVD_Backward.png", "STR_Down"};
constexpr Item kLcdUp{102, "BT_VRVD_LCD_UP.png", "STR_LCD_UP"};
constexpr Item kLcdDown{103, "BT_VRVD_LCD_Down.png", "STR_LCD_Down"};

}  // namespace

// The lists for path recording are shorter: btnList_11Rec leaves out tags 1 and 11, and
// btnList_21Rec leaves out tag 12.
ViewerBalloonLists::ViewerBalloonLists()
    : btnList_11(kit::makeBalloonList({kGlobal, kFront43, kFront169, kSeg, kQuad, kPanorama,
                                       kExtraction, kThrowOut, kRing, kDome, kMagicFlat, kEq11})),
      btnList_11Rec(kit::makeBalloonList({kGlobal, kFront169, kSeg, kQuad, kPanorama, kExtraction,
                                          kThrowOut, kRing, kDome, kMagicFlat})),
      btnList_21(kit::makeBalloonList({kEq21, kMagicPlanet, kLittlePlanet, kFishEye})),
      btnList_21Rec(kit::makeBalloonList({kMagicPlanet, kLittlePlanet, kFishEye})),
      btnList_11Dir(kit::makeBalloonList({kUp, kDown})),
      btnList_11EqDir(kit::makeBalloonList({kUp,
                                            kDown,
                                            {108, "BT_SGVD_FrontFWD.png", "STR_LCD_UP"},
                                            {109, "BT_SGVD_FrontBWD.png", "STR_LCD_Down"},
                                            {110, "BT_SGVD_Logo_UP.png", "STR_Logo_Up"},
                                            {111, "BT_SGVD_Logo_Down.png", "STR_Logo_Down"}})),
      btnList_21Dir(kit::makeBalloonList({kLcdUp,
                                          kLcdDown,
                                          {100, "BT_VRVD_4KLENS_UP.png", "STR_Front_LENS_UP"},
                                          {101, "BT_VRVD_4KLENS_Down.png", "STR_Front_LENS_Down"},
                                          {104, "BT_VRVD_Logo_UP.png", "STR_Logo_Up"},
                                          {105, "BT_VRVD_Logo_Down.png", "STR_Logo_Down"}})),
      btnList_21EqDir(kit::makeBalloonList({kLcdUp, kLcdDown})),
      btnList_WB(
          kit::makeBalloonList({{400, "BT_EFFECT_Normal.png", "STR_ColorPreset_Normal"},
                                {402, "BT_EFFECT_Sepia.png", "STR_ColorPreset_Sepia"},
                                {404, "BT_EFFECT_Custom.png", "STR_ColorPreset_Custom"},
                                {401, "BT_EFFECT_Underwater.png", "STR_ColorPreset_Underwater"},
                                {403, "BT_EFFECT_Monochrome.png", "STR_ColorPreset_Monochrome"}})) {
}

// The full lists hold every tag of the recording ones, so these two are enough. Their tags, 0 to
// 11 and 12 to 15, do not overlap.
std::optional<QString> ViewerBalloonLists::getImageNameFromBtnList(int64_t tag) const {
    return kit::balloonImageForTag(tag, {&btnList_11, &btnList_21});
}

// Between them these two lists cover directions 100 to 111; the shorter direction lists repeat
// some of their items.
std::optional<QString> ViewerBalloonLists::getImageNameFromDirBtnList(int64_t tag) const {
    return kit::balloonImageForTag(tag, {&btnList_11EqDir, &btnList_21Dir});
}

std::optional<QString> ViewerBalloonLists::getImageNameFromWBBtnList(int64_t tag) const {
    return kit::balloonImageForTag(tag, {&btnList_WB});
}

// The answer points into this object, so it is valid only as long as the object lives. Only the
// projection menu looks at recordingPath, and only the direction menu at unfoldMode.
const ViewerBalloonLists::List* ViewerBalloonLists::listFor(int mode, int fileKind, int unfoldMode,
                                                            bool recordingPath) const {
    if (mode == kModeColour) {
        return &btnList_WB;
    }
    if (mode == kModeProjection) {
        switch (fileKind) {
            case 0:
                return recordingPath ? &btnList_11Rec : &btnList_11;
            case 1:
            case 2:
                return recordingPath ? &btnList_21Rec : &btnList_21;
            default:
                return nullptr;
        }
    }
    if (mode == kModeDirection) {
        switch (fileKind) {
            case 0:
                // Tags 9 to 11 offer six directions. For the ring, tag 8, UnfoldModeMapping has no
                // view mode for 108 to 111, so the menu offers just 106 and 107.
                return unfoldMode >= 9 && unfoldMode <= 11 ? &btnList_11EqDir : &btnList_11Dir;
            case 1:
                // Kind 1 with tag 12 offers just 102 and 103; with tag 13 it offers all six from
                // 100 to 105.
                return unfoldMode == 12 ? &btnList_21EqDir : &btnList_21Dir;
            case 2:
                return &btnList_21Dir;
            default:
                return nullptr;
        }
    }
    return nullptr;
}

}  // namespace viewer
