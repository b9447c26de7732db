/*
 * Feeds hand-built HEVC bytes to three static helpers: one reads the size of the length prefix
 * from a configuration record, one classifies a sample by its first slice, and one rewrites slice
 * types in place. Samples are put together from length-prefixed units, so each table row differs
 * only in unit types or in where the bytes stop. Malformed input has to yield no value, Unknown or
 * an untouched sample.
 */
#include "platform/media/HevcNalUnits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace platform::media {
namespace {

using Bytes = std::vector<uint8_t>;

// One unit of the given type with a 4-byte length, layer 0, temporal id 1, and a payload byte.
Bytes unit(int type, size_t payload = 1) {
    // The length counts the two header bytes plus the payload, and only its lowest byte is filled,
    // so payload must not exceed 253. The type sits one bit up in the first header byte: 21
    // becomes 0x2a.
    Bytes b = {0, 0, 0, static_cast<uint8_t>(2 + payload), static_cast<uint8_t>(type << 1), 1};
    b.insert(b.end(), payload, 0xa5);
    return b;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

TEST(HevcNalUnitsTest, ReadsTheLengthSizeOfAConfigurationRecord) {
    // 23 bytes is the fixed part of the record, and its first byte is the version, which must be
    // 1. One byte less is refused below.
    Bytes config(23, 0);
    config[0] = 1;
    const struct {
        const char* name;
        Bytes bytes;
        std::optional<int> expected;
    } kCases[] = {
        {"four bytes",
         [&] {
             // The low two bits of byte 21 hold the length size minus one: 0xff gives 3 + 1 = 4,
             // and 0xfc gives 0 + 1 = 1.
             auto c = config;
             c[21] = 0xff;
             return c;
         }(),
         4},
        {"one byte",
         [&] {
             auto c = config;
             c[21] = 0xfc;
             return c;
         }(),
         1},
        {"three bytes is not allowed",
         [&] {
             auto c = config;
             // Low bits 2 would mean a length size of 3, which the format does not permit.
             c[21] = 0x02;
             return c;
         }(),
         std::nullopt},
        {"another version",
         [&] {
             auto c = config;
             c[0] = 0;
             return c;
         }(),
         std::nullopt},
        {"cut off", Bytes(config.begin(), config.begin() + 22), std::nullopt},
        {"empty", Bytes(), std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HevcNalUnits::lengthSize(c.bytes.data(), c.bytes.size()), c.expected);
    }
}

TEST(HevcNalUnitsTest, TellsThePictureByItsFirstSliceAndRefusesBrokenSamples) {
    using P = HevcNalUnits::Picture;
    const Bytes cut = [] {
        // The full unit is 10 bytes and declares 6 after its length; dropping one leaves 5, so the
        // declared length runs past the end.
        Bytes b = unit(21, 4);
        b.resize(b.size() - 1);
        return b;
    }();
    // Types 32 and above are not slices and are passed over until a slice decides the answer. In
    // the row without a header, 0x2a alone would read as type 21, but a length of 1 cannot hold
    // the two-byte header.
    const struct {
        const char* name;
        Bytes sample;
        int lengthSize;
        P expected;
    } kCases[] = {
        {"clean random access", unit(21), 4, P::Clean},
        {"after parameter sets and a message",
         join({unit(32), unit(33), unit(34), unit(39), unit(21)}), 4, P::Clean},
        {"skipped leading", unit(8), 4, P::Leading},
        {"decodable leading", unit(7), 4, P::Leading},
        {"instantaneous refresh", unit(20), 4, P::OtherIrap},
        {"broken link", unit(16), 4, P::OtherIrap},
        {"trailing", unit(1), 4, P::Trailing},
        {"no slice", join({unit(39), unit(35)}), 4, P::Unknown},
        {"a unit cut off", cut, 4, P::Unknown},
        {"a unit without its header", Bytes{0, 0, 0, 1, 0x2a}, 4, P::Unknown},
        {"a length cut off", Bytes{0, 0, 0}, 4, P::Unknown},
        {"no length size", unit(21), 0, P::Unknown},
        {"empty", Bytes(), 4, P::Unknown},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HevcNalUnits::picture(c.sample.data(), c.sample.size(), c.lengthSize),
                  c.expected);
    }
}

TEST(HevcNalUnitsTest, MarksTheSlicesOfACleanRandomAccessPictureAsABrokenLink) {
    const struct {
        const char* name;
        Bytes sample;
        Bytes expected;
        bool changed;
    } kCases[] = {
        {"two slices after a message", join({unit(39), unit(21), unit(21)}),
         join({unit(39), unit(16), unit(16)}), true},
        {"a trailing picture stays", unit(1), unit(1), false},
        {"an instantaneous refresh stays", unit(19), unit(19), false},
        {"a broken sample stays", Bytes{0, 0, 0, 9, 21 << 1, 1}, Bytes{0, 0, 0, 9, 21 << 1, 1},
         false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The marking works in place, so each row runs on a copy of the const table entry. Only
        // the type changes: a slice's header byte goes from 0x2a to 0x20 (16 << 1), while lengths
        // and payload stay as they were.
        Bytes sample = c.sample;
        EXPECT_EQ(HevcNalUnits::markBrokenLink(sample.data(), sample.size(), 4), c.changed);
        EXPECT_EQ(sample, c.expected);
    }
}

}  // namespace
}  // namespace platform::media
