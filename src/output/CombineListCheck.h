#pragma once
// The merge dialog's check of its file list: every listed file is compared with the first usable
// one and given a status key ("" when it can be used), and OK is allowed only for a list that can
// be combined. Join Videos takes camera MP4 clips of one camera type, size, frame rate and sound
// (and, for square pictures, one stabilisation setting); Create Video takes camera JPEG stills of
// one camera type, size and VR mode. A listed file that is the output file, however it is spelled
// (a symbolic link, "./"), is refused. Every check reads every file's camera information again.
// Thread rule: any thread (it only reads files).

#include <optional>
#include <string>
#include <vector>

#include "media/DvFileInfo.h"

namespace output {

class CombineListCheck {
public:
    enum class Mode { JoinVideos = 0, CreateVideo = 1 };

    static constexpr const char* kNotUsable = "STR_Error1";
    static constexpr const char* kIsTheOutput = "IDS_ERR_INVALID_INPUT_FILENAME";
    static constexpr const char* kOtherCamera = "STR_Error2";
    static constexpr const char* kOtherSize = "STR_Error3";
    static constexpr const char* kOtherFrameRate = "STR_Error4";
    static constexpr const char* kOtherSound = "STR_Error5";
    static constexpr const char* kOtherStabilisation = "STR_Error6";
    static constexpr const char* kOtherVRMode = "STR_Error11";

    struct Result {
        std::vector<std::string> statusKeys;  // per row, in list order; "" for a usable file
        int firstUsableRow = -1;
        // The first usable file's information, without its motion samples.
        std::optional<media::dv_file_info> fileInfoBase;
        bool stitchFile = false;  // the first usable file is exactly twice as wide as high
        bool okEnabled = false;
    };

    static Result check(Mode mode, const std::vector<std::string>& files,
                        const std::string& output);

    // What the check knows of one listed file: the reader's result and the information it gave
    // (without motion arrays), and whether the file is the output.
    struct Row {
        int result = media::kDvFileNotRecognised;
        media::dv_file_info info;
        bool isOutput = false;
    };
    // The rules over rows already read; `hasOutput` says whether an output is chosen.
    static Result checkRows(Mode mode, const std::vector<Row>& rows, bool hasOutput);

    // True when both paths name one file: the same device and inode where both exist, else the
    // same path once made absolute and normal.
    static bool sameFile(const std::string& a, const std::string& b);
    // Movie time units per second over units per frame, in single precision; 0 when unknown.
    static float frameRate(const media::dv_file_info& info);
};

}  // namespace output
