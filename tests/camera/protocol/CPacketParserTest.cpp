// Parsers of received packets: the expected packets are read, and malformed ones are rejected
// without reading outside the packet.

#include "camera/protocol/CPacketParser.h"

#include <gtest/gtest.h>

#include "CameraSimulator.h"
#include "ProtocolTestSupport.h"
#include "camera/protocol/CDscKeyParser.h"
#include "camera/protocol/CDscStatParser.h"
#include "camera/protocol/CNotifyDscParaChgParser.h"
#include "camera/protocol/CWiFiInfoParser.h"

using camerasim::CameraSimulator;
using camerasim::Element;
using namespace prototest;

namespace {

// A received packet as the reader hands it over: without the end marker.
std::vector<uint8_t> received(uint32_t command, uint32_t code, const std::vector<Element>& e) {
    // The marker takes the last 8 bytes, which leaves 64 + 24 per element + data.
    std::vector<uint8_t> b = CameraSimulator::Build(command, code, 0, e);
    b.resize(b.size() - 8);
    return b;
}

TEST(CPacketParser, ReadsTheExpectedPackets) {
    // Each pair is a byte offset and a value: 16 goes to byte 16, read back as opMode, and 5 to
    // byte 88, read back as totalRec.
    const auto status = received(1002, camerasim::kAckSuccess,
                                 {{0, withText(words(224, {{16, 16}, {88, 5}}), 0, "0.0.33")}});
    _dsc_status_t_ s;
    ASSERT_TRUE(CDscStatParser::GetStatus(status.data(), status.size(), &s));
    EXPECT_EQ(16u, s.opMode);
    EXPECT_EQ(5, s.totalRec);

    const auto key =
        received(1020, camerasim::kAckSuccess,
                 {{0, withText(std::vector<uint8_t>(80, 0), 0, "KEY-0123456789-ABC")}});
    _dynamic_key_t_ k;
    ASSERT_TRUE(CDscKeyParser::GetDscKey(key.data(), key.size(), &k));
    EXPECT_EQ('K', k.bytes[0]);

    const auto settings =
        received(1004, camerasim::kAckSuccess, CameraSimulator::DefaultSettings());
    wifi_info info;
    ASSERT_TRUE(CWiFiInfoParser::GetInfo(settings.data(), settings.size(), &info));
    EXPECT_EQ(512u, info.u32(10, 8));
    EXPECT_EQ(1ULL << 47, info.u64(11, 16));
}

TEST(CPacketParser, RejectsMalformedPackets) {
    // One 32-byte element gives 64 + 24 + 32 = 120 bytes. The patches below hit its payload size
    // at 4, element count at 28, element offset at 64 and element length at 68.
    const auto good = received(1004, camerasim::kAckSuccess, {{10, words(32, {{8, 512}})}});
    auto patched = [](std::vector<uint8_t> b, size_t offset, uint32_t value) {
        CameraSimulator::Put32(b, offset, value);
        return b;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> packet;
        bool accepted;
    };
    // Offset 8 with length 32 ends at 40, past the 32 data bytes, and length 33 is one byte too
    // long. Offset 0xFFFFFFF8 plus 32 wraps to 24 in 32 bits, so a check on the plain sum would
    // let it through.
    const Case cases[] = {
        {"good", good, true},
        {"element beyond the data", patched(good, 64, 8), false},
        {"length beyond the data", patched(good, 68, 33), false},
        {"offset that wraps", patched(good, 64, 0xFFFFFFF8), false},
        {"payload word disagrees with size", patched(good, 4, 31), false},
        {"element count disagrees with size", patched(good, 28, 2), false},
        {"huge element count", patched(good, 28, 0xFFFFFFFF), false},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 40), false},
        {"other command", patched(good, 8, 1002), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wifi_info info;
        EXPECT_EQ(c.accepted, CWiFiInfoParser::GetInfo(c.packet.data(), c.packet.size(), &info));
        if (!c.accepted) {
            // A rejected packet must not leave the setting behind, even when just one header word
            // was wrong.
            EXPECT_EQ(0u, info.u32(10, 8));
        }
    }
}

// A status packet is accepted when it has exactly one element of 224 bytes. A whole status
// followed by a second element is refused too, so the count matters as well as the length.
TEST(CPacketParser, SingleRecordsNeedOneWholeElement) {
    struct Case {
        const char* name;
        std::vector<Element> elements;
        bool accepted;
    };
    const Case cases[] = {
        {"one status", {{0, std::vector<uint8_t>(224, 0)}}, true},
        {"short status", {{0, std::vector<uint8_t>(100, 0)}}, false},
        {"two elements", {{0, std::vector<uint8_t>(224, 0)}, {0, {1, 2, 3, 4}}}, false},
        {"no element", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = received(1002, camerasim::kAckSuccess, c.elements);
        _dsc_status_t_ s;
        EXPECT_EQ(c.accepted, CDscStatParser::GetStatus(p.data(), p.size(), &s));
    }
    _dsc_status_t_ s;
    EXPECT_FALSE(CDscStatParser::GetStatus(nullptr, 0, &s));
}

// The counts include the notify element, so 2 and 39 mean one and 38 settings. Three elements are
// well formed but must still be refused.
TEST(CPacketParser, ParameterChangeTakesTwoOrThirtyNineElements) {
    for (size_t count : {size_t{2}, size_t{3}, size_t{39}}) {
        SCOPED_TRACE(count);
        std::vector<Element> e;
        // Setting descriptors first, counted from after the notify words; the notify last.
        std::vector<uint8_t> data = words(8, {{0, 10}});
        for (size_t i = 0; i + 1 < count; ++i) {
            e.push_back({10, words(32, {{8, 256}})});
        }
        e.push_back({0, data});
        // Build gives the packet its full size and its descriptors. The data is then laid out
        // again by hand, because this packet has its notify words in front while their descriptor
        // comes last.
        std::vector<uint8_t> p = CameraSimulator::Build(3001, camerasim::kSynNotify, 0, e);
        p.resize(p.size() - 8);
        // Rewrite the data area: notify words first, then the settings, offsets from after them.
        const size_t body = 64 + 24 * count;
        std::copy(data.begin(), data.end(), p.begin() + static_cast<long>(body));
        // For two elements the body starts at 64 + 48 = 112, the notify words fill 112 to 119 and
        // the setting starts at 120, yet its descriptor says offset 0. The loop stops before the
        // last descriptor, so the notify's keeps what Build wrote.
        for (size_t i = 0; i + 1 < count; ++i) {
            const auto setting = words(32, {{8, 256}});
            std::copy(setting.begin(), setting.end(),
                      p.begin() + static_cast<long>(body + 8 + 32 * i));
            CameraSimulator::Put32(p, 64 + 24 * i, static_cast<uint32_t>(32 * i));
        }
        _notify_t_ n;
        wifi_info info;
        const bool ok = CNotifyDscParaChgParser::GetDscNotify(p.data(), p.size(), &n, &info);
        EXPECT_EQ(count != 3, ok);
        if (ok) {
            EXPECT_EQ(10u, n.para);
            EXPECT_EQ(10u, info.ID);
            EXPECT_EQ(256u, info.u32(10, 8));
            CNotifyDscParaChgParser::Dump(n, info);
        }
    }
}

}  // namespace
