#pragma once
// Keys of the file-information dictionary (a platform::Dictionary) that the file managers make
// and the camera link and browser read. Each key's text is its own name. Value forms: URLs are
// strings written by QFURL (never with credentials); paths are byte strings; sizes, indices and
// durations (milliseconds) are integers; dates are doubles, seconds since 1970-01-01 UTC.
// Thread rule: constants.

inline constexpr const char* QFFileInfoURLKey = "QFFileInfoURLKey";
inline constexpr const char* QFFileInfoPathKey = "QFFileInfoPathKey";
inline constexpr const char* QFFileInfoAcsPathKey = "QFFileInfoAcsPathKey";
inline constexpr const char* QFFileInfoThmPathKey = "QFFileInfoThmPathKey";
inline constexpr const char* QFFileInfoScnPathKey = "QFFileInfoScnPathKey";
inline constexpr const char* QFFileInfoSizeKey = "QFFileInfoSizeKey";
inline constexpr const char* QFFileInfoLastUpdateKey = "QFFileInfoLastUpdateKey";
inline constexpr const char* QFFileInfoDirectoryKey = "QFFileInfoDirectoryKey";
inline constexpr const char* QFFileInfoIndexKey = "QFFileInfoIndexKey";
inline constexpr const char* QFFileInfoViewModeKey = "QFFileInfoViewModeKey";
inline constexpr const char* QFFileInfoImgTypeKey = "QFFileInfoImgTypeKey";
inline constexpr const char* QFFileInfoDurationKey = "QFFileInfoDurationKey";
inline constexpr const char* QFFileInfoWidthKey = "QFFileInfoWidthKey";
inline constexpr const char* QFFileInfoHeightKey = "QFFileInfoHeightKey";
