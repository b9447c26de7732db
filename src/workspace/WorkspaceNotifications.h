#pragma once
// Notification names the Stitch page's dialogs and panes post to each other, with their keys.
// Constants only; usable from any thread.

#include <string_view>

namespace workspace {

// The calibration dialog (object the dialog): editing is active, no user info.
inline constexpr std::string_view MSG_MyCalibStart = "MyCalibStart";
// {"NO": lens 0 or 1, "PAN", "TILT", "ROLL", "DIST": that lens's values in single precision};
// always twice in a row, lens 0 then lens 1.
inline constexpr std::string_view MSG_MyCalibChanged = "MyCalibChanged";
// Editing has ended or paused; no user info.
inline constexpr std::string_view MSG_MyCalibEnd = "MyCalibEnd";

inline constexpr std::string_view kKeyNo = "NO";
inline constexpr std::string_view kKeyPan = "PAN";
inline constexpr std::string_view kKeyTilt = "TILT";
inline constexpr std::string_view kKeyRoll = "ROLL";
inline constexpr std::string_view kKeyDist = "DIST";

}  // namespace workspace
