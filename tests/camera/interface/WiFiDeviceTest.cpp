// The camera state record: its reset state and the Base64 text of the camera key.

#include "camera/interface/WiFiDevice.h"

#include <gtest/gtest.h>

TEST(WiFiDevice, StartsAndResetsToNoCameraButKeepsTheRecordingFlag) {
    WiFiDevice d;
    EXPECT_FALSE(d.isInit());
    EXPECT_EQ(d.process(), -1);
    EXPECT_EQ(d.product(), -1);
    EXPECT_EQ(d.port(), 0);
    EXPECT_STREQ(d.pIP(), "");
    EXPECT_EQ(d.lvc(), nullptr);
    EXPECT_FALSE(d.dscKey());

    // Each field gets a value unlike its reset state, so a field that resetDevice forgot would
    // show.
    d.setInitFlag(true);
    d.setProcess(13);
    d.setLink(true);
    d.setProduct(2);
    d.setPort(5000);
    d.setIP("192.168.100.200-and-more", 24);
    d.setDscKey("S2V5");
    d.setRecording(true);
    EXPECT_STREQ(d.pIP(), "192.168.100.200") << "at most 15 characters and a NUL";
    d.resetDevice();
    EXPECT_FALSE(d.isInit());
    EXPECT_FALSE(d.isLink());
    EXPECT_EQ(d.process(), -1);
    EXPECT_EQ(d.product(), -1);
    EXPECT_EQ(d.port(), 0);
    EXPECT_STREQ(d.pIP(), "");
    EXPECT_FALSE(d.dscKey());
    // The recording flag is the one value set above that has to survive the reset.
    EXPECT_TRUE(d.isRec());
}

TEST(WiFiDevice, EncodesBase64WithPadding) {
    const struct {
        const char* in;
        const char* out;
    } kCases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"0123456789ABCDEF", "MDEyMzQ1Njc4OUFCQ0RFRg=="},
        {"\xff\xfe\xfd", "//79"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.in);
        // The longest row, 16 bytes, encodes to 24 characters and a NUL. The row of bytes above
        // 0x7F gives "//79" only if they are treated as unsigned.
        char out[32];
        EXPECT_EQ(WiFiDevice::makeBase64Base(c.in, out), 0);
        EXPECT_STREQ(out, c.out);
    }
}
