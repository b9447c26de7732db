// The live-view set-up and settings-change sequences: command, both parameters and the wait.

#include "shell/LiveViewCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace shell {
namespace {

using Command = std::tuple<int64_t, int64_t, int64_t, double>;

// Tuples, and vectors of them, bring their own ==, so one EXPECT_EQ checks the ids, both
// parameters, the waits and the order of sending. The waits are compared exactly.
std::vector<Command> flat(const std::vector<WifiSeqCmd>& commands) {
    std::vector<Command> out;
    for (const auto& c : commands) {
        out.emplace_back(c.commandID(), c.param1(), c.param2(), c.suffixWait());
    }
    return out;
}

// In these rows 200 expects {6, 1} and a size sent as {8, 1, n}, 201 expects {6, 0} and {8, 4, n},
// with n the last field. The 420 puts {8, 9} ahead of the size, 5 for 302 and 1 for 301. The 430
// puts {8, 11} there when the format is in its table, 2 for format 3 and 4 for format 0, and sends
// command 3 last instead of second.
TEST(LiveViewCommands, StartSequenceTable) {
    const struct {
        const char* name;
        LiveViewRow row;
        std::vector<Command> expected;
    } kCases[] = {
        {"410 photo", {410, 200, 302, 1, 3}, {{6, 1, 0, 1.0}, {3, 0, 0, 0.5}, {8, 1, 3, 0.5}}},
        {"420 movie front",
         {420, 201, 302, 1, 9},
         {{6, 0, 0, 1.0}, {3, 0, 0, 0.5}, {8, 9, 5, 0.5}, {8, 4, 9, 0.5}}},
        {"420 photo dome",
         {420, 200, 301, 0, 2},
         {{6, 1, 0, 1.0}, {3, 0, 0, 0.5}, {8, 9, 1, 0.5}, {8, 1, 2, 0.5}}},
        {"430 movie 16:9",
         {430, 201, 300, 3, 6},
         {{6, 0, 0, 1.0}, {8, 11, 2, 0.5}, {8, 4, 6, 0.5}, {3, 0, 0, 0.5}}},
        {"430 photo square",
         {430, 200, 300, 0, 4},
         {{6, 1, 0, 1.0}, {8, 11, 4, 0.5}, {8, 1, 4, 0.5}, {3, 0, 0, 0.5}}},
        {"430 format outside the table",
         {430, 200, 300, 7, 4},
         {{6, 1, 0, 1.0}, {8, 1, 4, 0.5}, {3, 0, 0, 0.5}}},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(flat(LiveViewCommands::startSequence(c.row)), c.expected) << c.name;
    }
}

// For the 430, only differences from the row sent before count: a format going from 3 to 2 gives
// just {8, 11, 1}, and equal rows give an empty list. The 420 and 410 rows send the size even when
// it is unchanged. The 420 waits longer than at the start: 2.0 after command 6 and 1.0 after {8,
// 9}.
TEST(LiveViewCommands, ChangeSequenceTable) {
    const struct {
        const char* name;
        LiveViewRow row;
        std::optional<LiveViewRow> sent;
        std::vector<Command> expected;
    } kCases[] = {
        {"430 only the format",
         {430, 201, 300, 2, 6},
         LiveViewRow{430, 201, 300, 3, 6},
         {{8, 11, 1, 0.5}}},
        {"430 nothing changed", {430, 201, 300, 3, 6}, LiveViewRow{430, 201, 300, 3, 6}, {}},
        {"430 all",
         {430, 200, 300, 4, 2},
         LiveViewRow{430, 201, 300, 0, 6},
         {{6, 1, 0, 1.0}, {8, 11, 2, 0.5}, {8, 1, 2, 0.5}}},
        {"430 never sent", {430, 201, 300, 0, 6}, std::nullopt, {{6, 0, 0, 1.0}, {8, 4, 6, 0.5}}},
        {"420 same capture mode",
         {420, 201, 301, 3, 9},
         LiveViewRow{420, 201, 302, 3, 9},
         {{8, 9, 1, 1.0}, {8, 4, 9, 0.5}}},
        {"420 new capture mode",
         {420, 200, 302, 3, 1},
         LiveViewRow{420, 201, 302, 3, 9},
         {{6, 1, 0, 2.0}, {8, 9, 5, 1.0}, {8, 1, 1, 0.5}}},
        {"410 unchanged still sends the size",
         {410, 200, 302, 1, 3},
         LiveViewRow{410, 200, 302, 1, 3},
         {{8, 1, 3, 0.5}}},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(flat(LiveViewCommands::changeSequence(c.row, c.sent)), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace shell
