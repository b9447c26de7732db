#pragma once
// What became of the export the Stitch page started, from the player's reports: a stop seen for
// that export is a success and allows the upload; a cancel or a failure never does. The
// progress panel's confirmation counts only when it comes from the page's own panel, so a
// viewer export's confirmation changes nothing here. Main thread only.

#include <cstdint>

namespace workspace {

class StitchExportOutcome {
public:
    enum class State { Idle, Running, Stopped, Cancelled, Failed };

    // The page has started an export (its panel is shown).
    void started();
    // "MyAVPlayerRecStop" and "MyAVPlayerRecFail" {"ErrorCode"} from the player.
    void recStop();
    void recFail(int64_t code);
    // "MyAVPlayerRecFinished": true when it is the page's own panel confirming the page's export;
    // the outcome stays readable until the next start.
    bool finished(const void* sender, const void* ownPanel);
    // Only a stopped export with an upload target set is uploaded.
    bool shouldUpload(uint32_t uploadTarget) const;

    State state() const { return state_; }
    int64_t failureCode() const { return failureCode_; }

private:
    State state_ = State::Idle;
    int64_t failureCode_ = 0;
    bool confirmed_ = false;
};

}  // namespace workspace
