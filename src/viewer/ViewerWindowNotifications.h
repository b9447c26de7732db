#pragma once
// What the viewer page observes besides the player, the view and the shell: a new frame for the
// page's view. Constants; any thread.

#include <string_view>

namespace viewer {

// {"VIEWRECT": an array of four numbers, x, y, width and height}; the page takes that rectangle
// with x 0 and lays itself out again.
inline constexpr std::string_view MSG_TabChangedFrame = "TabChangedFrame";
inline constexpr std::string_view kKeyViewRect = "VIEWRECT";

}  // namespace viewer
