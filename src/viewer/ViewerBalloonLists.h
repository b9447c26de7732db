#pragma once
// The viewer page's nine balloon lists (projections with and without path recording, view
// directions, colour presets), built once with localised titles, the picture look-ups by tag
// that the toolbar and overlay buttons use, and which list a menu shows for a source kind.
// Main thread only.

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "kit/BalloonButtonData.h"

namespace viewer {

class ViewerBalloonLists {
public:
    using List = std::vector<kit::BalloonButtonData>;

    // Balloon modes of the page's three menus.
    static constexpr int kModeProjection = 2;
    static constexpr int kModeDirection = 3;
    static constexpr int kModeColour = 4;

    // `initButtonArray`.
    ViewerBalloonLists();

    List btnList_11;
    List btnList_11Rec;
    List btnList_21;
    List btnList_21Rec;
    List btnList_11Dir;
    List btnList_11EqDir;
    List btnList_21Dir;
    List btnList_21EqDir;
    List btnList_WB;

    // The picture of the first item with the tag; none when no searched list holds it.
    std::optional<QString> getImageNameFromBtnList(int64_t tag) const;
    std::optional<QString> getImageNameFromDirBtnList(int64_t tag) const;
    std::optional<QString> getImageNameFromWBBtnList(int64_t tag) const;

    // The list a menu of `mode` shows for source kind `fileKind` (0 to 4) and projection
    // `unfoldMode`, `recordingPath` while the view records its view path; null when the menu
    // only closes (kinds 3 and 4, or an unknown mode or kind).
    const List* listFor(int mode, int fileKind, int unfoldMode, bool recordingPath) const;
};

}  // namespace viewer
