#pragma once
// What the camera page posts for the shell, which turns it into camera commands. Constants only.

#include <string_view>

namespace camerapages {

// The camera settings may have changed: object the page, no user info; the receiver reads the
// page's current row (getWifiViewData) and sends what differs.
inline constexpr std::string_view MSG_WifiWinUpdateParam = "WifiWinUpdateParam";
// {"WifiRecCommand": 0 start a recording, 1 stop it, 2 take a photo}; object the page.
inline constexpr std::string_view MSG_WifiWinRecCommand = "WifiWinRecCommand";
inline constexpr std::string_view kKeyWifiRecCommand = "WifiRecCommand";
inline constexpr int kRecCommandStart = 0;
inline constexpr int kRecCommandStop = 1;
inline constexpr int kRecCommandPhoto = 2;

}  // namespace camerapages

namespace camerapages {

// The camera-file viewer's download request for the shell: object the page,
// {"DownloadData": [{"FilePathInfo": the camera's file dictionary, "SaveURL": file URL,
// "KeepExisting": true unless the user chose the target in a save panel}]} (the same request
// the browser posts).
inline constexpr std::string_view MSG_MyWiFiDownload = "MyWiFiDownload";
inline constexpr std::string_view kKeyDownloadData = "DownloadData";
inline constexpr std::string_view kKeyFilePathInfo = "FilePathInfo";
inline constexpr std::string_view kKeySaveURL = "SaveURL";
inline constexpr std::string_view kKeyKeepExisting = "KeepExisting";

}  // namespace camerapages
