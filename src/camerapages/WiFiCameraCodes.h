#pragma once
// The numbers the camera pages and the shell's camera glue share: camera codes, capture modes,
// lens modes and the frame formats the live view carries (also the 360 view's source kinds).
// Constants only.

#include <cstdint>

namespace camerapages {

// Camera codes (`WiFiCameraType`).
inline constexpr int64_t kCameraNone = 0;
inline constexpr int64_t kCamera410 = 410;  // single lens
inline constexpr int64_t kCamera420 = 420;  // single lens, 4K
inline constexpr int64_t kCamera430 = 430;  // two lenses

// Capture modes (`WiFiCapMode`).
inline constexpr int kCapPhoto = 200;
inline constexpr int kCapMovie = 201;

// Lens modes (`WiFiCamMode`).
inline constexpr int kCamVR = 300;  // both lenses, camera 430 only
inline constexpr int kCamDome = 301;
inline constexpr int kCamFront = 302;

// Frame formats (`WiFiFileFormat`).
inline constexpr int kFormatSquare = 0;
inline constexpr int kFormatStitched = 1;     // 2:1 stitched panorama
inline constexpr int kFormatDualFisheye = 2;  // 2:1, two fisheye circles
inline constexpr int kFormat169 = 3;
inline constexpr int kFormat43 = 4;

}  // namespace camerapages
