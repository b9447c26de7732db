// The Stitch page's export outcome: only its own panel's confirmation of an export it saw stop
// leads to an upload; cancels, failures, foreign confirmations and repeats do not.

#include "workspace/StitchExportOutcome.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using workspace::StitchExportOutcome;
using State = StitchExportOutcome::State;

// Plays the reports of an export into a StitchExportOutcome in the order each row lists them, then
// checks the state, whether a confirmation was taken, and whether an upload follows. The order is
// what is tested: a stop or a confirmation counts only after a start, and a failure overrides an
// earlier stop. The second test keeps one object through two exports to show what a new start
// resets.
TEST(StitchExportOutcome, OnlyTheOwnPanelsConfirmationOfAStoppedExportUploads) {
    // Only the addresses of these two matter, as the identity of a panel; their values are equal
    // on purpose, so comparing values would not tell them apart.
    const int panel = 0;
    const int viewerPanel = 0;
    const struct {
        const char* name;
        std::vector<std::string> reports;  // "start", "stop", "fail N", "own", "foreign"
        State state;
        bool acted;
        bool upload;
    } cases[] = {
        {"stopped and confirmed", {"start", "stop", "own"}, State::Stopped, true, true},
        {"cancelled", {"start", "fail 20", "own"}, State::Cancelled, true, false},
        {"failed", {"start", "fail 5", "own"}, State::Failed, true, false},
        {"failed after its stop", {"start", "stop", "fail 5", "own"}, State::Failed, true, false},
        {"a viewer export's confirmation",
         {"start", "stop", "foreign"},
         State::Stopped,
         false,
         false},
        {"confirmed before any stop", {"start", "own"}, State::Running, true, false},
        {"no export started", {"stop", "own"}, State::Idle, false, false},
        {"a stop of another export", {"stop", "start", "own"}, State::Running, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StitchExportOutcome outcome;
        bool acted = false;
        for (const std::string& r : c.reports) {
            if (r == "start") {
                outcome.started();
            } else if (r == "stop") {
                outcome.recStop();
            } else if (r.rfind("fail ", 0) == 0) {
                // Skips the five characters of the prefix, so "fail 20" passes 20, the code that
                // means cancelled; 5 is an ordinary failure.
                outcome.recFail(std::stoi(r.substr(5)));
            } else {
                // The call stands left of the || so that it runs for each confirmation, even when
                // an earlier one has already been taken.
                acted = outcome.finished(r == "own" ? &panel : &viewerPanel, &panel) || acted;
            }
        }
        EXPECT_EQ(outcome.state(), c.state);
        EXPECT_EQ(acted, c.acted);
        EXPECT_EQ(outcome.shouldUpload(1), c.upload);
        EXPECT_FALSE(outcome.shouldUpload(0));  // no target, no upload
    }
}

TEST(StitchExportOutcome, AConfirmationCountsOnceAndAFailureKeepsItsCode) {
    const int panel = 0;
    StitchExportOutcome outcome;
    outcome.started();
    outcome.recFail(7);
    EXPECT_EQ(outcome.failureCode(), 7);
    EXPECT_TRUE(outcome.finished(&panel, &panel));
    EXPECT_FALSE(outcome.finished(&panel, &panel));
    // Two null panels are equal, yet this must not pass as a confirmation.
    EXPECT_FALSE(outcome.finished(nullptr, nullptr));
    // A new start clears the old failure code and lets the same panel confirm once more.
    outcome.started();
    EXPECT_EQ(outcome.failureCode(), 0);
    outcome.recStop();
    EXPECT_TRUE(outcome.finished(&panel, &panel));
    EXPECT_TRUE(outcome.shouldUpload(2));
}

}  // namespace
