#pragma once
// Notifications that the Playback page posts (object: the page) for the shell, with their keys.
// Constants; any thread.

#include <cstdint>
#include <string_view>

// A local file to open: {"URL": file URL, "Date": seconds since 1970, "hasNeighborFile": bits}.
inline constexpr std::string_view MSG_MyMultiDoubleClick = "MyMultiDoubleClick";
// A camera file to open: {"FilePathInfo", "FileName", "Date", "hasNeighborFile"}.
inline constexpr std::string_view MSG_MyMultiDVDoubleClick = "MyMultiDVDoubleClick";
// A new output file to show when it lies in the shown folder: {"OutputURL"}.
inline constexpr std::string_view MSG_MyMultiAddThumbnail = "MyMultiAddThumbnail";
inline constexpr const char* kKeyURL = "URL";
inline constexpr const char* kKeyDate = "Date";
inline constexpr const char* kKeyHasNeighborFile = "hasNeighborFile";
inline constexpr const char* kKeyFilePathInfo = "FilePathInfo";
inline constexpr const char* kKeyFileName = "FileName";
// Neighbour bits: a shown file before the opened one, and one after it.
inline constexpr int64_t kNeighborPrevious = 1;
inline constexpr int64_t kNeighborNext = 16;
