#pragma once
// The camera command sequences that set up live view for a size-table row and that carry a
// settings change to the camera, as lists of (command, first, second parameter, wait after in
// seconds). Pure functions; any thread.

#include <optional>
#include <vector>

#include "camera/interface/WifiSeqCmd.h"
#include "shell/LiveViewRow.h"

namespace shell {

class LiveViewCommands {
public:
    static constexpr int64_t kCameraSingle = 410;
    static constexpr int64_t kCameraDome = 420;
    static constexpr int64_t kCameraDual = 430;

    // Full set-up: mode, live view and the row's settings in the camera's order.
    static std::vector<WifiSeqCmd> startSequence(const LiveViewRow& row);
    // Only what changed against the row last sent (none yet: all zero).
    static std::vector<WifiSeqCmd> changeSequence(const LiveViewRow& row,
                                                  const std::optional<LiveViewRow>& sent);

    // The dual-lens camera's output-format value of a frame format; none outside 0 to 4.
    static std::optional<int64_t> outputFormatValue(int32_t format);
};

}  // namespace shell
