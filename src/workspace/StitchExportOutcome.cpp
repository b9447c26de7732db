/*
 * Tracks one export from started() through the player's reports to the panel's confirmation.
 * Reports outside the expected states are ignored, so a late stop cannot turn a failure into a
 * success.
 */
#include "workspace/StitchExportOutcome.h"

#include "media/MyAVPlayer.h"

namespace workspace {

void StitchExportOutcome::started() {
    state_ = State::Running;
    failureCode_ = 0;
    confirmed_ = false;
}

void StitchExportOutcome::recStop() {
    if (state_ == State::Running) {
        state_ = State::Stopped;
    }
}

void StitchExportOutcome::recFail(int64_t code) {
    if (state_ == State::Running || state_ == State::Stopped) {
        // a failure reported after the stop (the file could not be finished) still counts
        state_ = code == media::MyAVPlayer::kRecCancelled ? State::Cancelled : State::Failed;
        failureCode_ = code;
    }
}

bool StitchExportOutcome::finished(const void* sender, const void* ownPanel) {
    // The null test matters when ownPanel is null too, as the two would match. confirmed_ makes a
    // second confirmation answer false.
    if (sender == nullptr || sender != ownPanel || state_ == State::Idle || confirmed_) {
        return false;
    }
    confirmed_ = true;
    return true;
}

bool StitchExportOutcome::shouldUpload(uint32_t uploadTarget) const {
    return confirmed_ && state_ == State::Stopped && uploadTarget != 0;
}

}  // namespace workspace
