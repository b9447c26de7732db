// Setting codes to camera elements and back.

#include "camera/protocol/DscParamCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "camera/protocol/CInitNegotiator.h"

namespace {

// All 64 bits set, the same value as static_cast<uint64_t>(-1); the decoding test expects it in a
// parameter slot whose element value has no code.
constexpr uint64_t kNone = ~0ULL;

TEST(DscParamCodec, EncodesCodesIntoTheirElements) {
    struct Case {
        int type;
        uint64_t value;
        uint32_t elementType;
        size_t size;
        size_t offset;
        uint64_t expected;
        bool wide;
    };
    // The wide flag picks a 64-bit read for the rows whose field is eight bytes: 1ULL << 42 would
    // read as 0 through the low 32 bits alone. The exposure row passes -3 as an unsigned 64-bit
    // value, and its low word 0xFFFFFFFD is what must land in the element.
    const Case cases[] = {
        {PARAM_STILL_MODE, 1, 25, 4, 0, 1, false},
        {PARAM_STILL_SIZE, 10, 10, 32, 8, 512, false},
        {PARAM_STILL_SIZE, 5, 10, 32, 8, 0x8000000, false},
        {PARAM_STILL_WB, 3, 8, 32, 8, 16, false},
        {PARAM_MOVIE_WB, 4, 8, 32, 8, 8192, false},
        {PARAM_MOVIE_SIZE, 0, 11, 48, 16, 1ULL << 42, true},
        {PARAM_MOVIE_SIZE, 19, 11, 48, 16, 1ULL << 45, true},
        {PARAM_TIME_LAPSE, 6, 7, 88, 0, 0xFFFFFFFF, false},
        {PARAM_TIME_LAPSE, 2, 7, 88, 0, 5, false},
        {PARAM_LOOP_REC, 2, 26, 48, 16, 4, true},
        {PARAM_VIEW_MODE, 0, 28, 4, 0, 4, false},
        {PARAM_VIEW_MODE, 5, 28, 4, 0, 1, false},
        {PARAM_EV, static_cast<uint64_t>(-3), 1, 144, 0, 0xFFFFFFFD, false},
        {PARAM_OUTPUT_FORMAT, 4, 35, 32, 8, 4, false},
        {PARAM_OUTPUT_FORMAT, 3, 35, 32, 8, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " value " << c.value);
        const auto e = encodeDscParam(c.type, c.value);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(c.elementType, e->type);
        // Fatal on a mismatch, because the read below indexes the buffer at c.offset and would run
        // past a shorter one.
        ASSERT_EQ(c.size, e->bytes.size());
        EXPECT_EQ(c.expected, c.wide ? wire::u64(e->bytes.data() + c.offset)
                                     : wire::u32(e->bytes.data() + c.offset));
    }
    // Besides the current value at offset 0, the time-lapse element carries a word of 6 at offset
    // 4 and seven list words at offsets 8 to 32. Code 2 encodes to 5, which is list[2], but code 6
    // encodes to 0xFFFFFFFF while list[6] is 0.
    const auto tl = encodeDscParam(PARAM_TIME_LAPSE, 0);
    ASSERT_TRUE(tl.has_value());
    EXPECT_EQ(6u, wire::u32(tl->bytes.data() + 4));
    const uint32_t list[] = {1, 2, 5, 10, 30, 60, 0};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(list[i], wire::u32(tl->bytes.data() + 8 + 4 * i));
    }
}

TEST(DscParamCodec, RefusesUnknownTypesAndCodesOutsideTheTables) {
    struct Case {
        int type;
        uint64_t value;
    };
    // Several rows sit one past a code accepted above, such as movie size 20 after 19. The
    // negative ones arrive as huge unsigned values; a bounds check that narrowed them to int and
    // tested only the upper limit would let -1 through to the table.
    const Case cases[] = {
        {PARAM_MOVIE_MODE, 0},
        {PARAM_MOTION_DETECT, 1},
        {12, 0},
        {-1, 0},
        {PARAM_STILL_MODE, 2},
        {PARAM_STILL_SIZE, 11},
        {PARAM_STILL_WB, 5},
        {PARAM_MOVIE_SIZE, 20},
        {PARAM_TIME_LAPSE, 7},
        {PARAM_LOOP_REC, 3},
        {PARAM_VIEW_MODE, 6},
        {PARAM_STILL_SIZE, static_cast<uint64_t>(-1)},
        {PARAM_MOVIE_SIZE, static_cast<uint64_t>(-5)},
        {PARAM_VIEW_MODE, static_cast<uint64_t>(-1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " value " << c.value);
        EXPECT_FALSE(encodeDscParam(c.type, c.value).has_value());
    }
}

TEST(DscParamCodec, EncodedCodesDecodeBack) {
    for (int type : {PARAM_STILL_SIZE, PARAM_STILL_WB, PARAM_MOVIE_SIZE, PARAM_TIME_LAPSE,
                     PARAM_LOOP_REC, PARAM_VIEW_MODE, PARAM_STILL_MODE}) {
        // Twenty codes reach the highest movie size, 19. Shorter tables return no value for the
        // rest, which are skipped, as is time-lapse code 6.
        for (uint64_t code = 0; code < 20; ++code) {
            const auto e = encodeDscParam(type, code);
            if (!e || (type == PARAM_TIME_LAPSE && code == 6)) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << "type " << type << " code " << code);
            // A fresh wifi_info for each code keeps an element applied in an earlier pass from
            // supplying the answer.
            wifi_info info;
            info.Apply(e->type, e->bytes.data(), e->bytes.size());
            uint64_t params[PARAM_COUNT];
            convDscParams(info, params);
            EXPECT_EQ(code, params[type]);
        }
    }
}

TEST(DscParamCodec, ValuesWithoutCodesDecodeToMinusOne) {
    wifi_info info;
    // The 32-bit word 0xFFFFFFFE has to come back sign-extended to 64 bits; zero extension would
    // give 4294967294 and fail against slot 10 of the expected array.
    info.set32(1, 0, static_cast<uint32_t>(-2));
    uint64_t params[PARAM_COUNT];
    convDscParams(info, params);
    const uint64_t expected[PARAM_COUNT] = {
        0, kNone, kNone, kNone, kNone, kNone, kNone, kNone, 0, kNone, static_cast<uint64_t>(-2), 0};
    for (int i = 0; i < PARAM_COUNT; ++i) {
        EXPECT_EQ(expected[i], params[i]) << i;
    }
    // These values match no code: time-lapse 3, for instance, is missing from the list 1, 2, 5,
    // 10, 30, 60.
    info.set32(8, 8, 8);
    info.set32(7, 0, 3);
    info.set64(26, 16, 3);
    info.set32(27, 0, 2);
    convDscParams(info, params);
    EXPECT_EQ(kNone, params[PARAM_STILL_WB]);
    EXPECT_EQ(kNone, params[PARAM_TIME_LAPSE]);
    EXPECT_EQ(kNone, params[PARAM_LOOP_REC]);
    EXPECT_EQ(kNone, params[PARAM_MOTION_DETECT]);
}

TEST(CInitNegotiator, DateTimeIsLocalSecondsSince2000) {
    const char* old = std::getenv("TZ");
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string saved = old != nullptr ? old : "";
    // POSIX offsets count westward, so UTC-1 means one hour ahead of UTC. From 1577917800,
    // subtract 946684800 for the start of 2000 and add 3600 to get 631236600.
    setenv("TZ", "UTC-1", 1);
    tzset();
    // 2020-01-01 22:30 UTC is 23:30 local one hour ahead.
    EXPECT_EQ(631236600u, CInitNegotiator::getOffsetTime(1577917800));
    // An unset TZ differs from an empty one, so each case is restored in its own way. The check
    // above is non-fatal, so this runs even when it fails.
    if (old != nullptr) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

}  // namespace
