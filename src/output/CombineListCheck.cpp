#include "output/CombineListCheck.h"

#include <filesystem>
#include <system_error>

namespace output {

namespace {

// One file's camera information; owns the motion arrays the reader hands over.
struct FileRead {
    explicit FileRead(const std::string& path)
        : result(media::GetDvFileInfoFromFile(path.c_str(), &info)) {}
    ~FileRead() {
        if (result != media::kDvFileNotRecognised) {
            media::DeleteGyroBuffer(info.GyroBuffer, info.PoseOffsetBuffer);
        }
    }
    FileRead(const FileRead&) = delete;
    FileRead& operator=(const FileRead&) = delete;

    // Join Videos takes camera movies, Create Video camera stills (a movie in a time-lapse list
    // would be read as no picture at all).
    bool isCameraFile(CombineListCheck::Mode mode) const {
        const int wanted = mode == CombineListCheck::Mode::JoinVideos ? media::kDvFileMovie
                                                                      : media::kDvFileCameraStill;
        return result == wanted && info.IsQX212 != 0;
    }

    media::dv_file_info info;
    int result = media::kDvFileNotRecognised;
};

std::string joinRule(const FileRead& row, const media::dv_file_info& base) {
    const float rate = CombineListCheck::frameRate(row.info);
    if (rate == 0.0f || row.info.IsQX212 == 0) {
        return CombineListCheck::kNotUsable;
    }
    if (row.info.IsQX212 != base.IsQX212) {
        return CombineListCheck::kOtherCamera;
    }
    if (row.info.Width != base.Width || row.info.Height != base.Height) {
        return CombineListCheck::kOtherSize;
    }
    if (rate != CombineListCheck::frameRate(base)) {
        return CombineListCheck::kOtherFrameRate;
    }
    if (row.info.IsAudio != base.IsAudio) {
        return CombineListCheck::kOtherSound;
    }
    if (base.Width == base.Height && row.info.UseEIS != base.UseEIS) {
        return CombineListCheck::kOtherStabilisation;
    }
    return "";
}

std::string timeLapseRule(const FileRead& row, const media::dv_file_info& base) {
    if (row.info.IsQX212 != base.IsQX212) {
        return CombineListCheck::kOtherCamera;
    }
    if (row.info.Width != base.Width || row.info.Height != base.Height) {
        return CombineListCheck::kOtherSize;
    }
    if (row.info.VRmode != base.VRmode) {
        return CombineListCheck::kOtherVRMode;
    }
    return "";
}

}  // namespace

float CombineListCheck::frameRate(const media::dv_file_info& info) {
    if (info.TimeDuration == 0) {
        return 0.0f;
    }
    return static_cast<float>(info.TimeScale) / static_cast<float>(info.TimeDuration);
}

bool CombineListCheck::sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    if (std::filesystem::exists(a, error) && std::filesystem::exists(b, error)) {
        return std::filesystem::equivalent(a, b, error);
    }
    const auto normal = [](const std::string& path) {
        std::error_code ignored;
        return std::filesystem::weakly_canonical(std::filesystem::absolute(path, ignored), ignored);
    };
    return normal(a) == normal(b);
}

CombineListCheck::Result CombineListCheck::check(Mode mode, const std::vector<std::string>& files,
                                                 const std::string& output) {
    Result out;
    out.statusKeys.assign(files.size(), kNotUsable);
    for (size_t i = 0; i < files.size() && !out.fileInfoBase; ++i) {
        const FileRead read(files[i]);
        if (read.isCameraFile(mode)) {
            out.firstUsableRow = static_cast<int>(i);
            out.fileInfoBase = read.info;
            out.fileInfoBase->GyroBuffer = nullptr;
            out.fileInfoBase->GyroBufferSize = 0;
            out.fileInfoBase->PoseOffsetBuffer = nullptr;
            out.fileInfoBase->PoseOffsetSize = 0;
        }
    }
    if (!out.fileInfoBase) {
        return out;
    }
    const media::dv_file_info& base = *out.fileInfoBase;
    out.stitchFile = base.Width == 2 * base.Height;

    int valid = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const FileRead row(files[i]);
        std::string& status = out.statusKeys[i];
        // A movie of another camera is judged by the rules below, after the output test.
        const bool readable =
            mode == Mode::JoinVideos ? row.result == media::kDvFileMovie : row.isCameraFile(mode);
        if (!readable) {
            status = kNotUsable;
        } else if (!output.empty() && sameFile(files[i], output)) {
            status = kIsTheOutput;
        } else {
            status = mode == Mode::JoinVideos ? joinRule(row, base) : timeLapseRule(row, base);
        }
        valid += status.empty() ? 1 : 0;
    }
    const bool allValid = valid == static_cast<int>(files.size());
    const int needed = mode == Mode::JoinVideos ? 2 : 1;
    out.okEnabled = allValid && valid >= needed && !output.empty();
    return out;
}

}  // namespace output
