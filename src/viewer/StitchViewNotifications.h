#pragma once
// Notification names posted by a StitchView (object: the view) and their user-info keys.
// Constants only; usable from any thread.

#include <string_view>

#include "kit/KitNotifications.h"

namespace viewer {

// {"EVENT": the mouse event}, on a press, release, move inside the view and after each drag step.
inline constexpr std::string_view MSG_MyMouseDown = "MyMouseDown";
inline constexpr std::string_view MSG_MyMouseUp = "MyMouseUp";
inline constexpr std::string_view MSG_MyMouseMoved = "MyMouseMoved";
inline constexpr std::string_view MSG_MyMouseDragged = "MyMouseDragged";
// Escape pressed in the view; no user info.
inline constexpr std::string_view MSG_MyKeyESC = "MyKeyESC";
// Files dropped on a drop-enabled view: {"FILES": array of paths}.
inline constexpr std::string_view MSG_MyDropFile = kit::MSG_MyDropFile;

inline constexpr std::string_view kKeyEvent = "EVENT";
inline constexpr std::string_view kKeyFiles = kit::kKeyFiles;
// The event's keys: its position in the window (Qt's coordinates, from the top left, in
// points), the buttons held and the keyboard modifiers (Qt's flags), and the click count.
inline constexpr std::string_view kKeyEventX = "x";
inline constexpr std::string_view kKeyEventY = "y";
inline constexpr std::string_view kKeyEventButtons = "buttons";
inline constexpr std::string_view kKeyEventModifiers = "modifiers";
inline constexpr std::string_view kKeyEventClickCount = "clickCount";

}  // namespace viewer
