/*
 * Gives senders and observers one shared spelling for each notification name and dictionary key,
 * so both sides match on the same text. The constants are inline, so several source files can
 * include them without clashing definitions. In the settings code, MSG_MyParamChanged carries the
 * picture keys, MSG_MyAVPlayerUpdate carries kNo, and MSG_MyAVPlayerReadProject goes out without a
 * dictionary.
 */
#pragma once
// Names and user-info keys of the notifications the player posts or observes.

namespace media {

inline constexpr const char* MSG_MyAVPlayerOpen = "MyAVPlayerOpen";
inline constexpr const char* MSG_MyAVPlayerUpdate = "MyAVPlayerUpdate";
inline constexpr const char* MSG_MyAVPlayerDisplay = "MyAVPlayerDisplay";
inline constexpr const char* MSG_MyAVPlayerImage = "MyAVPlayerImage";
inline constexpr const char* MSG_MyAVPlayerRelease = "MyAVPlayerRelease";
inline constexpr const char* MSG_MyAVPlayerRecReady = "MyAVPlayerRecReady";
inline constexpr const char* MSG_MyAVPlayerRecProgress = "MyAVPlayerRecProgress";
inline constexpr const char* MSG_MyAVPlayerRecStop = "MyAVPlayerRecStop";
inline constexpr const char* MSG_MyAVPlayerRecFail = "MyAVPlayerRecFail";
inline constexpr const char* MSG_MyAVPlayerRecCancel = "MyAVPlayerRecCancel";
inline constexpr const char* MSG_MyAVPlayerRecFinished = "MyAVPlayerRecFinished";
inline constexpr const char* MSG_MyAVPlayerSearch = "MyAVPlayerSearch";
inline constexpr const char* MSG_MyAVPlayerEnd = "MyAVPlayerEnd";
inline constexpr const char* MSG_MyAVPlayerReadProject = "MyAVPlayerReadProject";
// Picture settings; the effect dialogs post under this name too.
inline constexpr const char* MSG_MyParamChanged = "MyParamChanged";

namespace key {
// Sent as 0 with MSG_MyAVPlayerUpdate once a project has been released.
inline constexpr const char* kNo = "NO";
inline constexpr const char* kPixBuff = "PIXBUFF";
inline constexpr const char* kTime = "TIME";
inline constexpr const char* kImage = "IMAGE";
inline constexpr const char* kPercent = "PERCENT";
inline constexpr const char* kErrorCode = "ErrorCode";
inline constexpr const char* kOutputURL = "OutputURL";
inline constexpr const char* kShare = "Share";
inline constexpr const char* kResult1 = "RESULT1";
inline constexpr const char* kResult2 = "RESULT2";
inline constexpr const char* kCurrent = "CURRENT";
// The setting keys from here to the saturation value travel together: the flag as a boolean, the
// sharpness level as an integer and the other three as floats divided by 100, so a stored 50
// arrives as 0.5.
inline constexpr const char* kSharpnessFlag = "SHARPNESSFLG";
inline constexpr const char* kSharpnessValue = "SHARPNESSVAL";
inline constexpr const char* kContrastValue = "CONTRASTVAL";
inline constexpr const char* kBrightnessValue = "BRIGHTNESSVAL";
inline constexpr const char* kSaturationValue = "SATURATIONVAL";
inline constexpr const char* kBlendFlag = "BLENDFLG";
// Absent while no project is loaded, so an observer must accept a dictionary without it.
inline constexpr const char* kStitchPos = "STITCHPOS";
}  // namespace key

}  // namespace media
