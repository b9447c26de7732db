/*
 * Checks the time-ordered list of key points and tracked spans that turns a play time into angle
 * X, angle Y and zoom. Tests fill a CinemaEditTableController through addPoint and addSpan, then
 * query it through at() or read the list back with entries(). In a gap the answer is interpolated
 * round the circle; inside a span it comes from the samples, averaged just before a restart flag.
 * Other tests cover the static angle and time-text functions, and the order of the list after
 * random additions. No table view is attached here.
 */
#include "viewer/CinemaEditTableController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "CinemaPathSupport.h"

namespace viewer {
namespace {

using cinematest::addPoint;
using cinematest::addSpan;
using cinematest::samples;

// The outputs start at -1, so a test can tell a value that was never written from a real answer.
struct View {
    bool answered = false;
    float x = -1.0f;
    float y = -1.0f;
    float zoom = -1.0f;
};

View at(CinemaEditTableController& path, double t) {
    View v;
    v.answered = path.getItemAngleXAngleYZoom(t, &v.x, &v.y, &v.zoom);
    return v;
}

TEST(CinemaEditTableController, KeyPointsTurnAlongTheShorterArc) {
    // The two key points stand at 10 s and 20 s, so 15.0 is the middle. 350 to 10 is walked as 350
    // to 370, whose middle 360 comes back as 0. From 0 to 90, 12.5 is a quarter of the way, hence
    // 22.5.
    const struct {
        float from;
        float to;
        double at;
        float expectY;
    } kCases[] = {
        {350.0f, 10.0f, 15.0, 0.0f},  // through 360, not through 180
        {10.0f, 350.0f, 15.0, 0.0f},
        {0.0f, 180.0f, 15.0, 270.0f},  // half a turn apart: down from the smaller angle
        {180.0f, 0.0f, 15.0, 270.0f},  // and up from the larger one
        {0.0f, 90.0f, 12.5, 22.5f},
        {-30.0f, 30.0f, 15.0, 0.0f},  // a negative angle is a full circle too
        {720.0f, 0.0f, 17.5, 0.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        CinemaEditTableController path;
        addPoint(path, 10.0, c.from, 0.0f, 1.0f);
        addPoint(path, 20.0, c.to, 0.0f, 3.0f);
        const View v = at(path, c.at);
        ASSERT_TRUE(v.answered);
        EXPECT_NEAR(v.y, c.expectY, 1e-3);
        // Zoom is plainly linear with no wrapping: from 1 to 3, a quarter of the way gives 1.5.
        EXPECT_NEAR(v.zoom, 1.0f + 2.0f * static_cast<float>((c.at - 10.0) / 10.0), 1e-5);
    }
}

TEST(CinemaEditTableController, AnswersBeforeTheFirstAndAfterTheLastEntry) {
    CinemaEditTableController empty;
    EXPECT_FALSE(at(empty, 3.0).answered);

    CinemaEditTableController point;
    addPoint(point, 10.0, 42.0f, 7.0f, 2.0f);
    // Ahead of the first entry its own values are held, so time 0 already gives the point set at
    // 10 s.
    const View before = at(point, 0.0);
    EXPECT_TRUE(before.answered);
    EXPECT_FLOAT_EQ(before.y, 42.0f);
    EXPECT_FLOAT_EQ(before.x, 7.0f);
    EXPECT_FLOAT_EQ(before.zoom, 2.0f);
    // The point's own instant still counts; 0.01 s later there is nothing to move towards, and no
    // answer.
    EXPECT_TRUE(at(point, 10.0).answered);
    const View after = at(point, 10.01);
    EXPECT_FALSE(after.answered);
    EXPECT_EQ(after.y, -1.0f);  // untouched

    CinemaEditTableController span;
    addSpan(span, samples(5.0, 6.0, 0.1, 100.0f, 1.0f));
    const View first = at(span, 1.0);
    EXPECT_TRUE(first.answered);
    EXPECT_FLOAT_EQ(first.y, 100.0f);
    // Unlike a point, a final span goes on answering with its last sample: eleven samples from 100
    // in steps of 1 end at 110.
    const View last = at(span, 60.0);
    EXPECT_TRUE(last.answered);
    EXPECT_FLOAT_EQ(last.y, 110.0f);
}

TEST(CinemaEditTableController, InterpolatesIntoTheGapBeforeASpan) {
    CinemaEditTableController path;
    addPoint(path, 0.0, 10.0f);
    addSpan(path, samples(10.0, 11.0, 0.5, 30.0f, 1.0f));
    // Halfway from the point's 10 to the span's first sample, 30.
    const View mid = at(path, 5.0);
    ASSERT_TRUE(mid.answered);
    EXPECT_NEAR(mid.y, 20.0f, 1e-4);
    // The samples lie at 10.0, 10.5 and 11.0 with angles 30, 31 and 32. Inside a span nothing is
    // interpolated, otherwise 10.4 would give 30.8.
    const View inside = at(path, 10.4);
    EXPECT_FLOAT_EQ(inside.y, 31.0f);  // the first sample at or after the time
}

TEST(CinemaEditTableController, ReplacesWhatANewEntryOverlaps) {
    // For a point only start is used; end matters for spans.
    struct Entry {
        bool point;
        double start;
        double end;
    };
    // A span's end is inclusive against a point, so a point at 4 removes the span from 2 to 4, but
    // two spans may share an instant. In each overlap the newcomer wins and the older entry goes
    // as a whole; it is not trimmed.
    const struct {
        const char* name;
        std::vector<Entry> add;
        std::vector<double> expectStarts;
    } kCases[] = {
        {"a point at a point's instant replaces it", {{true, 5, 5}, {true, 5, 5}}, {5}},
        {"a point inside a span removes the span", {{false, 2, 4}, {true, 3, 3}}, {3}},
        {"a point at a span's end removes it", {{false, 2, 4}, {true, 4, 4}}, {4}},
        {"a span over points removes them",
         {{true, 1, 1}, {true, 3, 3}, {true, 9, 9}, {false, 0.5, 3.5}},
         {0.5, 9}},
        {"touching spans are both kept", {{false, 1, 2}, {false, 2, 3}}, {1, 2}},
        {"overlapping spans: the new one stays", {{false, 1, 3}, {false, 2, 4}}, {2}},
        {"entries stay in time order", {{true, 8, 8}, {true, 2, 2}, {false, 4, 6}}, {2, 4, 8}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CinemaEditTableController path;
        for (const Entry& e : c.add) {
            if (e.point) {
                addPoint(path, e.start, 0.0f);
            } else {
                addSpan(path, samples(e.start, e.end, 0.5));
            }
        }
        const auto list = path.entries();
        // The size is asserted first because the loop uses list positions as indexes into
        // expectStarts.
        ASSERT_EQ(list->size(), c.expectStarts.size());
        for (size_t i = 0; i < list->size(); ++i) {
            EXPECT_DOUBLE_EQ((*list)[i].Time, c.expectStarts[i]);
            // Numbers run from 1 without holes, whatever was inserted or removed in between.
            EXPECT_EQ((*list)[i].no, static_cast<int>(i) + 1);
        }
    }
}

// Samples 0..n-1 at 0.1 s, angle Y = 10 * index, with restart flags at the given indexes.
std::vector<TrackingData> flagged(int n, std::initializer_list<int> restarts) {
    std::vector<TrackingData> s;
    for (int i = 0; i < n; ++i) {
        s.push_back(TrackingData{0.1 * i, 0.0f, 10.0f * static_cast<float>(i), 1.0f, false});
    }
    for (int r : restarts) {
        // Each index must be below n, as nothing checks it here.
        s[static_cast<size_t>(r)].restart = true;
    }
    return s;
}

TEST(CinemaEditTableController, AveragesOnlyJustBeforeAResumedRun) {
    // For k = 6 the followers are samples 7 to 11: a restart at 10 gives the mean of 60 to 110,
    // which is 85, while one at 12 leaves 60. Near the end the mean takes what exists, so k = 7 of
    // ten samples uses 70, 80 and 90.
    const struct {
        const char* name;
        int count;
        std::initializer_list<int> restarts;
        int k;  // the sample asked for
        float expectY;
    } kCases[] = {
        {"one run: nothing averaged", 20, {1}, 5, 50.0f},
        {"restart among k+1..k+5: mean of k and its followers",
         20,
         {1, 10},
         6,
         (60.0f + 70.0f + 80.0f + 90.0f + 100.0f + 110.0f) / 6.0f},
        {"restart at k+6: not averaged", 20, {1, 12}, 6, 60.0f},
        {"k below 2 is its own", 20, {1, 3}, 1, 10.0f},
        {"k at n-1 is its own", 20, {1, 19}, 19, 190.0f},
        {"followers cut at the end", 10, {1, 9}, 7, (70.0f + 80.0f + 90.0f) / 3.0f},
        {"three samples are never averaged", 3, {1, 2}, 1, 10.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CinemaEditTableController path;
        const auto s = flagged(c.count, c.restarts);
        addSpan(path, s);
        // The lookup takes the first sample at or after the time, so asking a hair early still
        // lands on k; the sample before it is 0.1 s back.
        const View v = at(path, s[static_cast<size_t>(c.k)].frameTime - 1e-9);
        ASSERT_TRUE(v.answered);
        EXPECT_NEAR(v.y, c.expectY, 1e-3);
    }
}

TEST(CinemaEditTableController, AveragingBringsFollowersNearTheSample) {
    CinemaEditTableController path;
    std::vector<TrackingData> s = flagged(12, {1, 5});
    s[3].angleY = 359.0f;
    s[4].angleY = 1.0f;
    s[5].angleY = 3.0f;
    addSpan(path, s);
    // The six values add up to 2373 and their mean is 395.5: an averaged answer is not brought
    // back below 360, unlike an interpolated one.
    const View v = at(path, s[3].frameTime);
    // 359 with 1, 3, 60, 70, 80 brought within half a turn of it: 361, 363, 420, 430, 440.
    EXPECT_NEAR(v.y, (359.0f + 361.0f + 363.0f + 420.0f + 430.0f + 440.0f) / 6.0f, 1e-3);
}

TEST(CinemaEditTableController, RoundingEndsForAnyAngle) {
    // The row with -1e-8 guards the upper bound: adding 360 to it in float gives exactly 360,
    // which is out of range and has to become 0. An infinity has no remainder and is answered with
    // 0.
    const struct {
        float in;
        float expect;
    } kCases[] = {
        {0.0f, 0.0f},
        {360.0f, 0.0f},
        {-90.0f, 270.0f},
        {725.0f, 5.0f},
        {-1e-8f, 0.0f},
        {1e10f, std::fmod(1e10f, 360.0f)},
        {-1e12f, 360.0f + std::fmod(-1e12f, 360.0f)},
        {std::numeric_limits<float>::infinity(), 0.0f},
        {-std::numeric_limits<float>::infinity(), 0.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.in);
        const float r = CinemaEditTableController::roundAngle(c.in);
        EXPECT_FLOAT_EQ(r, c.expect);
        // The range is half open: 0 is allowed, 360 is not.
        EXPECT_GE(r, 0.0f);
        EXPECT_LT(r, 360.0f);
    }
    // Results lie from base - 180 up to but not including base + 180, so 180 seen from 0 becomes
    // -180. For 1e9 the remainder 280 is above 10 + 180 and loses one more turn.
    const struct {
        float base;
        float in;
        float expect;
    } kBase[] = {
        {359.0f, 1.0f, 361.0f},
        {0.0f, 180.0f, -180.0f},
        {0.0f, -180.0f, -180.0f},
        {10.0f, 1e9f, -80.0f},  // 1e9 is 280 past whole turns
    };
    for (const auto& c : kBase) {
        SCOPED_TRACE(c.in);
        const float r = CinemaEditTableController::roundAngleBaseAngle(c.base, c.in);
        EXPECT_NEAR(r, c.expect, 1e-3);
        EXPECT_GE(r, c.base - 180.0f);
        EXPECT_LT(r, c.base + 180.0f);
    }
}

TEST(CinemaEditTableController, TimesAreCutNotRounded) {
    CinemaEditData point;
    point.Time = 2.999;
    point.endTime = 2.999;
    // Rounding would show 3.00 here, a time the entry never reaches.
    EXPECT_EQ(CinemaEditTableController::cellText(point, "TimePoint"), "00:00:02.99");
    CinemaEditData span;
    span.type = CinemaEditData::kTypeTracking;
    span.Time = 3725.5;
    span.endTime = 3726.019;
    // 3725.5 s is 1 h, 2 min and 5.5 s; the .019 of the end is cut to .01.
    EXPECT_EQ(CinemaEditTableController::cellText(span, "TimePoint"), "01:02:05.50 - 01:02:06.01");
    // The type of point was never set, so this also pins Point as the default.
    EXPECT_EQ(CinemaEditTableController::cellText(point, "Type"), "Point");
    EXPECT_EQ(CinemaEditTableController::cellText(span, "Type"), "Tracking");
    EXPECT_EQ(CinemaEditTableController::cellText(span, ""), "");
}

// Random additions keep the list's invariants, and every interpolated answer is an angle of
// the circle.
TEST(CinemaEditTableController, RandomAdditionsKeepTheListSortedAndApart) {
    // The fixed seed lets a failure be repeated with the same standard library.
    std::mt19937 random(20261216);
    std::uniform_real_distribution<double> time(0.0, 100.0);
    std::uniform_real_distribution<float> angle(-720.0f, 720.0f);
    for (int round = 0; round < 20; ++round) {
        CinemaEditTableController path;
        for (int i = 0; i < 40; ++i) {
            // Whole tenths of a second let equal instants and touching ends come up, which
            // arbitrary doubles would hardly produce.
            const double t = std::floor(time(random) * 10.0) / 10.0;
            if (random() % 3 == 0) {
                // One to thirty steps, so a span lasts 0.1 s to 3.0 s.
                auto s = samples(t, t + 0.1 * static_cast<double>(1 + random() % 30), 0.1,
                                 angle(random), 1.0f);
                addSpan(path, s);
            } else {
                addPoint(path, t, angle(random), angle(random));
            }
            // Checking after each addition stops the test at the entry that broke the list.
            const auto list = path.entries();
            for (size_t k = 0; k < list->size(); ++k) {
                const CinemaEditData& e = (*list)[k];
                ASSERT_EQ(e.no, static_cast<int>(k) + 1);
                ASSERT_LE(e.Time, e.endTime);
                if (k > 0) {
                    const CinemaEditData& p = (*list)[k - 1];
                    ASSERT_LT(p.Time, e.Time);
                    // Next to a point the times must be strictly apart; only two spans may touch.
                    if (p.isPoint() || e.isPoint()) {
                        ASSERT_LT(p.endTime, e.Time);
                    } else {
                        ASSERT_LE(p.endTime, e.Time);
                    }
                }
            }
        }
        const auto list = path.entries();
        for (size_t k = 1; k < list->size(); ++k) {
            const double gapStart = (*list)[k - 1].endTime;
            const double gapEnd = (*list)[k].Time;
            // Touching spans leave no gap, so there is nothing to interpolate between them.
            if (gapEnd - gapStart < 1e-6) {
                continue;
            }
            const View v = at(path, (gapStart + gapEnd) / 2.0);
            ASSERT_TRUE(v.answered);
            // The upper bound is exclusive, which catches a wrap that lands on exactly 360.
            EXPECT_GE(v.x, 0.0f);
            EXPECT_LT(v.x, 360.0f);
            EXPECT_GE(v.y, 0.0f);
            EXPECT_LT(v.y, 360.0f);
        }
    }
}

}  // namespace
}  // namespace viewer
