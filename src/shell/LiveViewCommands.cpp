/*
 * Turns a live-view row into an ordered list of timed camera commands, built by small helpers that
 * each map one row field to a command. Both sequences put the mode command first when they send
 * one. In the start sequence the dual camera gets its output format and size before live view
 * starts, while the other cameras start live view straight after the mode.
 */
#include "shell/LiveViewCommands.h"

namespace shell {

namespace {

constexpr int32_t kCapMovie = 201;
constexpr int32_t kCamDome = 301;
constexpr int64_t kParamStillSize = 1;
constexpr int64_t kParamMovieSize = 4;
constexpr int64_t kParamViewMode = 9;
constexpr int64_t kParamOutputFormat = 11;

// Movie mode goes out as 0 and every other capture mode as 1, so 201 gives 0 and 200 gives 1.
WifiSeqCmd modeCommand(const LiveViewRow& row, double wait) {
    return WifiSeqCmd(WifiSeqCmdSetCameraMode, row.capMode == kCapMovie ? 0 : 1, 0, wait);
}

WifiSeqCmd viewModeCommand(const LiveViewRow& row, double wait) {
    return WifiSeqCmd(WifiSeqCmdSetCameraParam, kParamViewMode, row.camMode == kCamDome ? 1 : 5,
                      wait);
}

// The row has one size code, and the capture mode decides its parameter: code 7 in a movie row
// becomes parameter 4 with value 7.
WifiSeqCmd sizeCommand(const LiveViewRow& row) {
    return WifiSeqCmd(WifiSeqCmdSetCameraParam,
                      row.capMode == kCapMovie ? kParamMovieSize : kParamStillSize,
                      row.modeSendToCam, 0.5);
}

WifiSeqCmd liveCommand() {
    return WifiSeqCmd(WifiSeqCmdStartLiveview, 0, 0, 0.5);
}

}  // namespace

// Formats 1 and 2 share a value, as do 3 and 4, so a change from 1 to 2 still sends a command,
// with the same value.
std::optional<int64_t> LiveViewCommands::outputFormatValue(int32_t format) {
    switch (format) {
        case 0:
            return 4;
        case 1:
        case 2:
            return 1;
        case 3:
        case 4:
            return 2;
        default:
            return std::nullopt;
    }
}

std::vector<WifiSeqCmd> LiveViewCommands::startSequence(const LiveViewRow& row) {
    std::vector<WifiSeqCmd> out;
    out.push_back(modeCommand(row, 1.0));
    if (row.camName != kCameraDual) {
        out.push_back(liveCommand());
    }
    if (row.camName == kCameraDome) {
        out.push_back(viewModeCommand(row, 0.5));
    }
    if (row.camName == kCameraDual) {
        if (auto value = outputFormatValue(row.format)) {
            out.emplace_back(WifiSeqCmdSetCameraParam, kParamOutputFormat, *value, 0.5);
        }
    }
    out.push_back(sizeCommand(row));
    if (row.camName == kCameraDual) {
        out.push_back(liveCommand());
    }
    return out;
}

std::vector<WifiSeqCmd> LiveViewCommands::changeSequence(const LiveViewRow& row,
                                                         const std::optional<LiveViewRow>& sent) {
    const LiveViewRow before = sent.value_or(LiveViewRow{});
    std::vector<WifiSeqCmd> out;
    if (row.camName == kCameraDual) {
        if (row.capMode != before.capMode) {
            out.push_back(modeCommand(row, 1.0));
        }
        if (row.format != before.format) {
            if (auto value = outputFormatValue(row.format)) {
                out.emplace_back(WifiSeqCmdSetCameraParam, kParamOutputFormat, *value, 0.5);
            }
        }
        if (row.modeSendToCam != before.modeSendToCam) {
            out.push_back(sizeCommand(row));
        }
        return out;
    }
    // From here only the mode is compared; the size, and the dome's view mode, go out on every
    // call, even for an unchanged row.
    if (row.capMode != before.capMode) {
        out.push_back(modeCommand(row, 2.0));
    }
    if (row.camName == kCameraDome) {
        out.push_back(viewModeCommand(row, 1.0));
    }
    out.push_back(sizeCommand(row));
    return out;
}

}  // namespace shell
