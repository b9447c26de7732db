#pragma once
// Notification names of the viewer that the shell and the browser observe, with their keys.
// They live below every page so that neither side includes the other. Constants; any thread.

#include <string_view>

#include "kit/ShellNotifications.h"

namespace kit {

// The overlay while an output of the viewer is prepared or runs: object the overlay,
// {"Recording": true} at the start, {"Recording": false} at the end. The shell blocks tab
// switching in between.
inline constexpr std::string_view MSG_MyViewerOSDRecording = "MyViewerOSDRecording";
inline constexpr std::string_view kKeyRecording = "Recording";

// The viewer page asks the browser (through the shell) for the next, previous or deleted file;
// the delete request carries {"View": the viewer's view}.
inline constexpr std::string_view MSG_MyViewerSelectNext = "MyViewerSelectNext";
inline constexpr std::string_view MSG_MyViewerSelectPrev = "MyViewerSelectPrev";
inline constexpr std::string_view MSG_MyViewerDeleteCurrent = "MyViewerDeleteCurrent";
inline constexpr std::string_view kKeyView = "View";
// The browser's list became empty: the shell shows the browser again.
inline constexpr std::string_view MSG_MyBackFromSingle = "MyBackFromSingle";
// MSG_PlayerFull {"modePlayerFull"} is in ShellNotifications.h.

}  // namespace kit
