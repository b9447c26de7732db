#pragma once
// The camera page's nine balloon lists (capture modes, lens modes, projections and view
// directions, each item a picture, a localised title and its tag) and the picture look-ups by
// tag that the toolbar buttons use. Built once per page set-up; main thread only.

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "kit/BalloonButtonList.h"

namespace camerapages {

class WiFiBalloonLists {
public:
    using List = kit::BalloonButtonList;

    // `initButtonArray`: builds all nine lists, titles localised now.
    WiFiBalloonLists();

    List btnList_Capture;
    List btnList_Camera;
    List btnList_Camera430;
    List btnList_Unfold21;
    List btnList_Unfold11;
    List btnList_View21;
    List btnList_View21Eq;
    List btnList_View11;
    List btnList_View11Eq;

    // The picture of the first item with the tag; none when no searched list holds it.
    std::optional<QString> getImageNameFromCapMode(int64_t tag) const;
    std::optional<QString> getImageNameFromCamMode(int64_t tag) const;
    std::optional<QString> getImageNameFromUnfoldMode(int64_t tag) const;
    std::optional<QString> getImageNameFromViewMode(int64_t tag) const;
};

}  // namespace camerapages
