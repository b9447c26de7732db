/*
 * Judges a list of files for joining or for a time-lapse video, giving each row an empty status or
 * the reason it cannot be used. check() reads the files into rows and checkRows() does the judging
 * without touching the disk. The first row that is a camera file of the wanted kind becomes the
 * base, and readable rows other than the output are compared with it. OK is enabled when no row
 * has a complaint, there are enough rows and an output is set.
 */
#include "output/CombineListCheck.h"

#include <filesystem>
#include <system_error>

namespace output {

namespace {

// Reads one file's camera information and lets its motion arrays go at once.
CombineListCheck::Row readRow(const std::string& path, const std::string& output) {
    CombineListCheck::Row row;
    row.result = media::GetDvFileInfoFromFile(path.c_str(), &row.info);
    // The buffers are released for a recognised file, and the fields are cleared either way,
    // because the row's info is later copied into fileInfoBase and must not carry dangling
    // pointers.
    if (row.result != media::kDvFileNotRecognised) {
        media::DeleteGyroBuffer(row.info.GyroBuffer, row.info.PoseOffsetBuffer);
    }
    row.info.GyroBuffer = nullptr;
    row.info.GyroBufferSize = 0;
    row.info.PoseOffsetBuffer = nullptr;
    row.info.PoseOffsetSize = 0;
    row.isOutput = !output.empty() && CombineListCheck::sameFile(path, output);
    return row;
}

// Join Videos takes camera movies, Create Video camera stills (a movie in a time-lapse list
// would be read as no picture at all).
bool isCameraFile(CombineListCheck::Mode mode, const CombineListCheck::Row& row) {
    const int wanted = mode == CombineListCheck::Mode::JoinVideos ? media::kDvFileMovie
                                                                  : media::kDvFileCameraStill;
    return row.result == wanted && row.info.IsQX212 != 0;
}

// The first broken rule gives the reason, so a movie that differs in both size and sound reports
// its size. The base is also checked against itself, and a rate of 0 makes it unusable too.
std::string joinRule(const media::dv_file_info& row, const media::dv_file_info& base) {
    const float rate = CombineListCheck::frameRate(row);
    if (rate == 0.0f || row.IsQX212 == 0) {
        return CombineListCheck::kNotUsable;
    }
    if (row.IsQX212 != base.IsQX212) {
        return CombineListCheck::kOtherCamera;
    }
    if (row.Width != base.Width || row.Height != base.Height) {
        return CombineListCheck::kOtherSize;
    }
    // An exact comparison works because equal ratios divide to the same float: 30/1 and 60/2 both
    // give 30.
    if (rate != CombineListCheck::frameRate(base)) {
        return CombineListCheck::kOtherFrameRate;
    }
    if (row.IsAudio != base.IsAudio) {
        return CombineListCheck::kOtherSound;
    }
    // Sizes already match here, so testing the base for a square picture covers the row as well.
    // For other shapes a difference in UseEIS is accepted.
    if (base.Width == base.Height && row.UseEIS != base.UseEIS) {
        return CombineListCheck::kOtherStabilisation;
    }
    return "";
}

std::string timeLapseRule(const media::dv_file_info& row, const media::dv_file_info& base) {
    if (row.IsQX212 != base.IsQX212) {
        return CombineListCheck::kOtherCamera;
    }
    if (row.Width != base.Width || row.Height != base.Height) {
        return CombineListCheck::kOtherSize;
    }
    if (row.VRmode != base.VRmode) {
        return CombineListCheck::kOtherVRMode;
    }
    return "";
}

}  // namespace

// 30000 over 1001 gives about 29.97. A zero duration gives 0, which joinRule treats as unusable,
// instead of a division by zero.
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
        // Made absolute first, because weakly_canonical can leave a path relative when none of it
        // exists.
        return std::filesystem::weakly_canonical(std::filesystem::absolute(path, ignored), ignored);
    };
    return normal(a) == normal(b);
}

CombineListCheck::Result CombineListCheck::check(Mode mode, const std::vector<std::string>& files,
                                                 const std::string& output) {
    std::vector<Row> rows;
    rows.reserve(files.size());
    for (const std::string& file : files) {
        rows.push_back(readRow(file, output));
    }
    return checkRows(mode, rows, !output.empty());
}

CombineListCheck::Result CombineListCheck::checkRows(Mode mode, const std::vector<Row>& rows,
                                                     bool hasOutput) {
    Result out;
    // Rows start as unusable, so the early return below needs no further work when there is no
    // base.
    out.statusKeys.assign(rows.size(), kNotUsable);
    for (size_t i = 0; i < rows.size(); ++i) {
        // The search does not look at isOutput, so the base may be the output file itself; its own
        // row then gets kIsTheOutput.
        if (isCameraFile(mode, rows[i])) {
            out.firstUsableRow = static_cast<int>(i);
            out.fileInfoBase = rows[i].info;
            break;
        }
    }
    if (!out.fileInfoBase) {
        return out;
    }
    // Refers to the copy held in the result, which must not be reset while the rows are judged.
    const media::dv_file_info& base = *out.fileInfoBase;
    out.stitchFile = base.Width == 2 * base.Height;

    int valid = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        std::string& status = out.statusKeys[i];
        // A movie of another camera is judged by the rules below, after the output test.
        const bool readable =
            mode == Mode::JoinVideos ? row.result == media::kDvFileMovie : isCameraFile(mode, row);
        if (!readable) {
            status = kNotUsable;
        } else if (row.isOutput) {
            status = kIsTheOutput;
        } else {
            status =
                mode == Mode::JoinVideos ? joinRule(row.info, base) : timeLapseRule(row.info, base);
        }
        valid += status.empty() ? 1 : 0;
    }
    // One bad row is enough to disable OK: three movies with one of another size give 2 valid of
    // 3. A join also needs at least two files, while a time-lapse can start from one still.
    const bool allValid = valid == static_cast<int>(rows.size());
    const int needed = mode == Mode::JoinVideos ? 2 : 1;
    out.okEnabled = allValid && valid >= needed && hasOutput;
    return out;
}

}  // namespace output
