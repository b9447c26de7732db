#pragma once
// Notification names posted or observed by the kit's views and panels, with their user-info keys.
// The viewer's, browser's and shell's names that the progress panel uses are declared here too,
// so those subsystems can observe them without the kit depending on them; the player's come from
// the player's own header. Constants only; usable from any thread.

#include <string_view>

#include "media/MyAVPlayerNotifications.h"

namespace kit {

// Posted by a drop-enabled MyCustomView: object the view, {"FILES": array of paths}.
inline constexpr std::string_view MSG_MyDropFile = "MyDropFile";
// Posted by MyMultiView after its frame changed: object the view, no user info.
inline constexpr std::string_view MSG_MyMultiSetFrame = "MyMultiSetFrame";

// The player's export notifications (observed and posted by the progress panel).
inline constexpr std::string_view MSG_MyAVPlayerRecProgress = media::MSG_MyAVPlayerRecProgress;
inline constexpr std::string_view MSG_MyAVPlayerRecStop = media::MSG_MyAVPlayerRecStop;
inline constexpr std::string_view MSG_MyAVPlayerRecCancel = media::MSG_MyAVPlayerRecCancel;
inline constexpr std::string_view MSG_MyAVPlayerRecFinished = media::MSG_MyAVPlayerRecFinished;

// The viewer's overlay observes these from the progress panel.
inline constexpr std::string_view MSG_MyViewerExported = "MyViewerOSDExported";
inline constexpr std::string_view MSG_MyViewerExportCanceled = "MyViewerOSDExportCanceled";
inline constexpr std::string_view MSG_MyViewerShare = "MyViewerOSDShare";

// The browser page observes these from the progress panel.
inline constexpr std::string_view MSG_MyMultiUploaded = "MyMultiUploaded";
inline constexpr std::string_view MSG_MyMultiDeleteCanceled = "MyMultiDeleteCanceled";

// Posted on the main thread by the title bar at each press of its full-screen button: object the
// title bar's delegate, no user info. Each post is one switch between windowed and full screen.
inline constexpr std::string_view MSG_WindowFull = "MSG_WindowFull";

// The application delegate observes this from the progress panel.
inline constexpr std::string_view MSG_MyWiFiDownloadCancel = "MyWiFiDownloadCancel";

// User-info keys.
inline constexpr std::string_view kKeyFiles = "FILES";
inline constexpr std::string_view kKeyPercent = media::key::kPercent;
inline constexpr std::string_view kKeyOutputURL = media::key::kOutputURL;
inline constexpr std::string_view kKeyShare = media::key::kShare;

}  // namespace kit
