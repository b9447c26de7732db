// The packet layout: the two worked examples, the name tables and the version word.

#include "camera/protocol/CPacketPacker.h"

#include <gtest/gtest.h>

#include "ProtocolTestSupport.h"
#include "camera/protocol/CNotifyDscStatParser.h"
#include "camera/protocol/CPacketParser.h"
#include "camera/protocol/ProtocolTypes.h"

using namespace prototest;

namespace {

// Packs elements with CPacketPacker and compares the result with known bytes, then hands one
// packet to CNotifyDscStatParser to show that both sides agree on the layout. AddBuf appends
// elements in call order and GenBuffer joins them: a 64-byte header, one 24-byte descriptor per
// element, then the data. The remaining tests cover the element limit, the command and code names,
// and the version text.
TEST(CPacketPacker, TwoElementPacketHasRunningOffsets) {
    const std::vector<uint8_t> notify = words(8, {{0, 4}, {4, 0}});
    const std::vector<uint8_t> status = withText(words(224, {{16, 8}}), 0, "0.0.33");
    CPacketPacker packer(CMD_NOTIFY_DSC_STATUS, SYN_NOTIFY, 0);
    ASSERT_TRUE(packer.AddBuf(notify.data(), 8, 0));
    ASSERT_TRUE(packer.AddBuf(status.data(), 224, 0));
    const std::vector<uint8_t> b = packer.GenBuffer();

    // 64 header bytes, two 24-byte descriptors and 8 + 224 data bytes make 344.
    ASSERT_EQ(64u + 48u + 232u, b.size());
    EXPECT_EQ(33u, wire::u32(&b[0]));
    EXPECT_EQ(232u, wire::u32(&b[4]));
    EXPECT_EQ(3002u, wire::u32(&b[8]));
    EXPECT_EQ(0x80000003u, wire::u32(&b[12]));
    EXPECT_EQ(1u, wire::u32(&b[20]));
    EXPECT_EQ(0u, wire::u32(&b[24]));
    EXPECT_EQ(2u, wire::u32(&b[28]));
    EXPECT_EQ(0u, wire::u32(&b[64]));
    EXPECT_EQ(8u, wire::u32(&b[68]));
    // The second descriptor starts at 64 + 24 = 88, and its offset is 8 because the first
    // element's 8 bytes come before it.
    EXPECT_EQ(8u, wire::u32(&b[88]));
    EXPECT_EQ(224u, wire::u32(&b[92]));
    EXPECT_EQ(std::vector<uint8_t>(notify), std::vector<uint8_t>(b.begin() + 112, b.begin() + 120));

    _notify_t_ n;
    _dsc_status_t_ s;
    ASSERT_TRUE(CNotifyDscStatParser::GetDscNotify(b.data(), b.size(), &n, &s));
    EXPECT_EQ(4u, n.para);
    EXPECT_EQ(8u, s.opMode);
    EXPECT_STREQ("0.0.33", s.version);
}

TEST(CPacketPacker, EmptyPacketIsJustTheHeader) {
    CPacketPacker packer(CMD_GET_DSC_STATUS, SYN_REQUEST, 0);
    const std::vector<uint8_t> b = packer.GenBuffer();
    // Words are little-endian: EA 03 reads as 0x03EA = 1002, and the bytes at 12 to 15 read as
    // 0x80000001.
    std::vector<uint8_t> expected(64, 0);
    expected[0] = 33;
    expected[8] = 0xEA;
    expected[9] = 0x03;
    expected[12] = 0x01;
    expected[15] = 0x80;
    expected[20] = 1;
    EXPECT_EQ(expected, b);
}

TEST(CPacketPacker, HoldsAtMostTwentyElements) {
    CPacketPacker packer(CMD_GET_DSC_PARM, SYN_REQUEST, 0);
    const uint8_t byte = 7;
    for (int i = 0; i < CPacketPacker::kMaxElements; ++i) {
        ASSERT_TRUE(packer.AddBuf(&byte, 1, 0));
    }
    // The refused element leaves the stored ones alone, so the packet still has twenty.
    EXPECT_FALSE(packer.AddBuf(&byte, 1, 0));
    EXPECT_EQ(64u + 24u * 20u + 20u, packer.GenBuffer().size());
}

TEST(PacketNames, KnownAndUnknownValues) {
    EXPECT_STREQ("SEND_APP_STATUS", GetCmdIdName(1001));
    EXPECT_STREQ("GET_MOBILE_HEARTBEAT", GetCmdIdName(2002));
    EXPECT_STREQ("unknown:00000404", GetCmdIdName(1028));
    EXPECT_STREQ("ACK_SESSION_OK", GetSynAckName(0x80002001));
    EXPECT_STREQ("ACK_MAX", GetSynAckName(0x8f000001));
    EXPECT_STREQ("unknown:00000001", GetSynAckName(1));
}

TEST(PacketNames, ProtocolVersionText) {
    EXPECT_EQ(33, getProtocolVersion("0.0.33"));
    // The parts are packed as 1 << 24, 2 << 16 and 3, giving 16908291.
    EXPECT_EQ((1L << 24) + (2L << 16) + 3, getProtocolVersion("1.2.3"));
    EXPECT_EQ(-1, getProtocolVersion("1.2"));
    EXPECT_EQ(-1, getProtocolVersion(nullptr));
}

}  // namespace
