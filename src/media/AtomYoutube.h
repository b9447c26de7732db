#pragma once
// The metadata writers for finished movies: the camera's user-data boxes, the "sver" version box,
// the "pose" motion box, the Spherical Video V1 box and the frame-duration patch, plus the slicing
// of a pose sample block to a time range. Each edit loads the movie as a CFile, changes the image
// and, only when the edit succeeded and something changed, replaces the file atomically; a failed
// edit leaves the file as it was. Boxes that grow move the tail of the movie box, which is refused
// unless all media data lies before the movie box (its chunk offsets would go stale otherwise).
// Thread rule: no state; calls may run on any thread, but never two edits of one file at once.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "media/DvFileInfo.h"
#include "platform/Status.h"

namespace media {

class AtomYoutube {
public:
    static constexpr const char* kVersionText = "1.8.0.0";
    static constexpr uint32_t kSphericalBoxSize = 441;
    static constexpr size_t kTailChunkBytes = 102400;

    // Rewrites the movie's user data with ©fmt, ©inf, "m cm" 0, "m vr" 1, "sver", "iadj", "free".
    platform::Status modifyUdtaTagOpeImageAdjustCameraType(const std::filesystem::path& file,
                                                           const std::string& ope,
                                                           bool imageAdjust, int cameraType);
    // Rewrites the movie's user data with the source's camera boxes, lens calibration and level.
    platform::Status modifyUdtaTagWithLensParamInfoOpe(const std::filesystem::path& file,
                                                       const dv_file_info& info,
                                                       const std::string& ope);
    // Appends a "sver" box to the movie's user data.
    platform::Status addSverTagTverOpe(const std::filesystem::path& file, const std::string& tver,
                                       const std::string& ope);
    // Appends "sver" and "pose", drops the earlier "pose" and moves ©fmt and ©inf to the front.
    platform::Status addSverPoseTagTverOpePose(const std::filesystem::path& file,
                                               const std::string& tver, const std::string& ope,
                                               const std::vector<uint8_t>& pose);
    // Appends the Spherical Video V1 box to the video track.
    platform::Status addUuidTag(const std::filesystem::path& file);
    // Sets the first sample delta of the video track.
    platform::Status modifySTTSTagDuration(const std::filesystem::path& file, uint64_t duration);

    // The samples of the first two sensor blocks for the frames of [start, end), clamped to the
    // samples the block holds; none when the block is too short for its own header.
    static std::optional<std::vector<uint8_t>> makeGyroDataFrameCountFpsStartEnd(
        const std::vector<uint8_t>& pose, uint64_t frameCount, double fps, double start,
        double end);
    // The big-endian u32 at offset; 0 when it is not all inside bytes.
    static uint32_t readValueOffset(const std::vector<uint8_t>& bytes, uint64_t offset);

    // The 441-byte Spherical Video V1 box.
    static std::vector<uint8_t> sphericalBox();
    static std::vector<uint8_t> sverBox(const std::string& tver, const std::string& ope);
};

}  // namespace media
