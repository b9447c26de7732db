/*
 * Builds the camera page's menus as fixed tables of tag, picture and title key, and finds a
 * picture again from its tag. The tags are the mode numbers themselves: the chosen tag goes to
 * WiFiModeState::applyBalloonTag, which picks the field to change from the tag's range. Each
 * look-up searches as few lists as cover its kind of tag.
 */
#include "camerapages/WiFiBalloonLists.h"

#include "kit/BalloonButtonList.h"

namespace camerapages {

namespace {

using Item = kit::BalloonItem;
using kit::makeBalloonList;

// Items that appear in more than one list are defined once, so their tag, picture and title stay
// the same in each.
constexpr Item kDome{301, "BT_LDIR_Front235.png", "STR_Dome_Mode"};
constexpr Item kFront{302, "BT_LDIR_Front155.png", "STR_Front_Mode"};
constexpr Item kLcdUp{102, "BT_VRVD_LCD_UP.png", "STR_LCD_UP"};
constexpr Item kLcdDown{103, "BT_VRVD_LCD_Down.png", "STR_LCD_Down"};
constexpr Item kUp{106, "BT_SGVD_Forward.png", "STR_Up"};
constexpr Item kDown{107, "BT_SGVD_Backward.png", "STR_Down"};

}  // namespace

// Tags must stay in the ranges applyBalloonTag tests: 0 to 15 for projections, 16 to 111 for view
// directions, 112 to 201 for capture modes and 202 to 302 for lens modes. An item numbered outside
// its range would change a different mode.
WiFiBalloonLists::WiFiBalloonLists()
    : btnList_Capture(makeBalloonList(
          {{200, "BT_CAPMD_Still.png", "STR_Photo"}, {201, "BT_CAPMD_Movie.png", "STR_Movie"}})),
      btnList_Camera(makeBalloonList({kDome, kFront})),
      btnList_Camera430(makeBalloonList({{300, "BT_LDIR_VR.png", "STR_VR_Mode"}, kDome, kFront})),
      btnList_Unfold21(makeBalloonList({{12, "BT_VRUM_Equirectangular.png", "STR_Eq"},
                                        {13, "BT_VRUM_MagicPlanet.png", "STR_Magic_flat"},
                                        {15, "BT_VRUM_LittlePlanet.png", "STR_Little_Planet"},
                                        {14, "BT_VRUM_FishEye.png", "STR_Fish_Eye"}})),
      btnList_Unfold11(makeBalloonList({{0, "BT_SGUM_Global.png", "STR_Global"},
                                        {3, "BT_SGUM_Seg.png", "STR_Seg"},
                                        {4, "BT_SGUM_Quad.png", "STR_Quad"},
                                        {5, "BT_SGUM_Panorama.png", "STR_Panorama"},
                                        {8, "BT_SGUM_Ring.png", "STR_Ring"},
                                        {9, "BT_SGUM_Dome.png", "STR_Dome"},
                                        {10, "BT_SGUM_MagicFlat.png", "STR_Magic_flat"},
                                        {11, "BT_VRUM_Equirectangular.png", "STR_Eq"}})),
      btnList_View21(makeBalloonList({kLcdUp,
                                      kLcdDown,
                                      {100, "BT_VRVD_4KLENS_UP.png", "STR_Front_LENS_UP"},
                                      {101, "BT_VRVD_4KLENS_Down.png", "STR_Front_LENS_Down"},
                                      {104, "BT_VRVD_Logo_UP.png", "STR_Logo_Up"},
                                      {105, "BT_VRVD_Logo_Down.png", "STR_Logo_Down"}})),
      btnList_View21Eq(makeBalloonList({kLcdUp, kLcdDown})),
      btnList_View11(makeBalloonList({kUp, kDown})),
      btnList_View11Eq(makeBalloonList({kUp,
                                        kDown,
                                        {108, "BT_SGVD_FrontFWD.png", "STR_LCD_UP"},
                                        {109, "BT_SGVD_FrontBWD.png", "STR_LCD_Down"},
                                        {110, "BT_SGVD_Logo_UP.png", "STR_Logo_Up"},
                                        {111, "BT_SGVD_Logo_Down.png", "STR_Logo_Down"}})) {}

std::optional<QString> WiFiBalloonLists::getImageNameFromCapMode(int64_t tag) const {
    return kit::balloonImageForTag(tag, {&btnList_Capture});
}

// Tags 301 and 302 are in both lists with the same picture; 300 is found in the second one.
std::optional<QString> WiFiBalloonLists::getImageNameFromCamMode(int64_t tag) const {
    return kit::balloonImageForTag(tag, {&btnList_Camera, &btnList_Camera430});
}

// Tags 1 and 2, the front-lens projections, are in neither list and give no picture.
std::optional<QString> WiFiBalloonLists::getImageNameFromUnfoldMode(int64_t tag) const {
    return kit::balloonImageForTag(tag, {&btnList_Unfold11, &btnList_Unfold21});
}

// These two lists contain all the items of the shorter `btnList_View11` and `btnList_View21Eq`, so
// those need no search. Tag 107, for example, is found in the first list.
std::optional<QString> WiFiBalloonLists::getImageNameFromViewMode(int64_t tag) const {
    return kit::balloonImageForTag(tag, {&btnList_View11Eq, &btnList_View21});
}

}  // namespace camerapages
