#pragma once
// Notifications that the thumbnail grid posts (object: the grid) for the pane that draws the
// rubber band.
// Thread rule: constants.

#include <string_view>

inline constexpr std::string_view MSG_MyMultiMouseDown = "MyMultiMouseDown";
inline constexpr std::string_view MSG_MyMultiMouseUp = "MyMultiMouseUp";
inline constexpr std::string_view MSG_MyMultiMouseDragged = "MyMultiMouseDragged";
// The band in the window's own coordinates, origin top left: an array of x, y, width, height
// (doubles). Mapping it into any widget of the window gives the band the grid selects with.
inline constexpr const char* MouseDragRectKey = "MouseDragRect";

// Download requests for the shell: object the grid, {"DownloadData": array of records}, each
// record {"FilePathInfo": the camera's file dictionary, "SaveURL": file URL of the target,
// "KeepExisting": true when the target was picked as a free name, so a file that appears there
// meanwhile is kept (absent when the user chose the target and may have agreed to replace)}.
inline constexpr std::string_view MSG_MyWiFiDownload = "MyWiFiDownload";
inline constexpr const char* DownloadDataKey = "DownloadData";
inline constexpr const char* FilePathInfoKey = "FilePathInfo";
inline constexpr const char* SaveURLKey = "SaveURL";
inline constexpr const char* KeepExistingKey = "KeepExisting";
