// The facade's fixed rules: camera codes, product names, modes, firmware heartbeat rule,
// version numbers and the playback frame check.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include <string>
#include <vector>

#include "camera/interface/WiFiInterface.h"

TEST(WiFiInterfaceRules, CameraCodesAndProductNames) {
    EXPECT_EQ(WiFiInterface::convCameraType(0), 410);
    EXPECT_EQ(WiFiInterface::convCameraType(1), 420);
    EXPECT_EQ(WiFiInterface::convCameraType(2), 430);
    // Values on either side of the known products 0 to 2 give code 0.
    EXPECT_EQ(WiFiInterface::convCameraType(-1), 0);
    EXPECT_EQ(WiFiInterface::convCameraType(3), 0);
    const struct {
        const char* field;
        std::optional<int64_t> product;
    } kNames[] = {
        {"ZELMAR QX212", 0},       {"ZELMAR QX212 4K", 1},
        {"ZELMAR QX848RT", 2},     {"ZELMAR Vintu360", 2},
        {"ZELMAR VINTU360", 2},    {"ZELMAR QX212 4KX", 1},  // the field is cut to 15 characters
        {"QX-DUAL", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : kNames) {
        SCOPED_TRACE(c.field);
        // Zero-filled, so short names are padded as in a fixed field. The 16-character row leaves
        // no NUL at all, so the function has to go by the size it is given.
        uint8_t field[16] = {};
        std::memcpy(field, c.field, std::min<size_t>(16, std::strlen(c.field)));
        EXPECT_EQ(WiFiInterface::productFromName(field, sizeof(field)), c.product);
    }
}

TEST(WiFiInterfaceRules, ModesFromStatusAndToTheCamera) {
    // The whole value is matched, not single bits: 1280 is 1024 + 256, and although 256 alone
    // means mode 2, the sum gives -1.
    const std::pair<uint32_t, int64_t> kOpModes[] = {{16, 0},   {8, 1},     {256, 2},   {512, 3},
                                                     {8192, 4}, {16384, 5}, {1280, -1}, {0, -1}};
    for (const auto& [op, mode] : kOpModes) {
        SCOPED_TRACE(op);
        EXPECT_EQ(WiFiInterface::modeFromOpMode(op), mode);
    }
    // The result depends on the product: mode 4 stays 4 for product 2 but becomes 2 for product 0.
    // Modes outside the known range give no value.
    EXPECT_EQ(WiFiInterface::mappedCameraMode(4, 2), 4);
    EXPECT_EQ(WiFiInterface::mappedCameraMode(4, 0), 2);
    EXPECT_EQ(WiFiInterface::mappedCameraMode(5, 1), 5);
    EXPECT_EQ(WiFiInterface::mappedCameraMode(3, 0), 3);
    EXPECT_EQ(WiFiInterface::mappedCameraMode(7, 2), std::nullopt);
    EXPECT_EQ(WiFiInterface::mappedCameraMode(-1, 2), std::nullopt);
}

TEST(WiFiInterfaceRules, FirmwareHeartbeatRule) {
    // The rule has two separate ranges and no single threshold: 0.30 and 1.00 to 1.01 stop the
    // heartbeat, whereas 0.31, 0.50, 1.02 and 2.1 keep it running. An empty version stops it as
    // well.
    const struct {
        const char* version;
        bool stops;
    } kCases[] = {
        {"1.01", true},  {"0.30", true},  {"", true},     {"1.00", true},  {"1.02", false},
        {"0.50", false}, {"0.31", false}, {"2.1", false}, {"v1.01", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(
            WiFiInterface::stopsHeartbeatWhileRecording(WiFiInterface::versionNumber(c.version)),
            c.stops);
    }
    // Reading ends at the first character that cannot continue the number: " beta" is ignored, and
    // "0.0.33" ends at its second dot, which leaves 0.0.
    EXPECT_FLOAT_EQ(WiFiInterface::versionNumber("12.5 beta"), 12.5f);
    EXPECT_FLOAT_EQ(WiFiInterface::versionNumber("0.0.33"), 0.0f);
    EXPECT_FLOAT_EQ(WiFiInterface::versionNumber("3."), 3.0f);
}

TEST(WiFiInterfaceRules, PlaybackFrameMustBeACompleteJpeg) {
    // Builds a buffer of zeros with the JPEG start marker FF D8 in front and the end marker FF D9
    // at the back.
    auto frame = [](size_t size) {
        std::vector<uint8_t> b(size, 0);
        if (size >= 2) {
            b[0] = 0xFF;
            b[1] = 0xD8;
            b[size - 2] = 0xFF;
            b[size - 1] = 0xD9;
        }
        return b;
    };
    // 4 bytes is the smallest size that holds both markers without overlap, and 10,000,000 is the
    // largest one accepted. The last two rows each spoil one marker at a size that would otherwise
    // pass.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ok;
    } kCases[] = {
        {"3 bytes", {0xFF, 0xD8, 0xD9}, false},
        {"4 bytes", frame(4), true},
        {"10,000,000 bytes", frame(10'000'000), true},
        {"10,000,001 bytes", frame(10'000'001), false},
        {"no end marker", {0xFF, 0xD8, 0, 0, 0xFF, 0xD8}, false},
        {"no start marker", {0xFF, 0xD9, 0, 0, 0xFF, 0xD9}, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WiFiInterface::isCompleteJpeg(c.bytes.data(), c.bytes.size()), c.ok);
    }
    // The size has to be checked before the first byte is read.
    EXPECT_FALSE(WiFiInterface::isCompleteJpeg(nullptr, 0));
}
