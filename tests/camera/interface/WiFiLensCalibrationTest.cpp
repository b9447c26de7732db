// The dual-lens camera's lens calibration document.

#include "camera/interface/WiFiLensCalibration.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string doc(const std::string& radius, bool withPitch = true) {
    return "<?xml version=\"1.0\"?><CALIB><YAW>0.25</YAW><ROLL>-0.5</ROLL>" +
           std::string(withPitch ? "<PITCH>1</PITCH>" : "") +
           "<CENTERX>0.125</CENTERX><CENTERY>0</CENTERY><RADIUS>" + radius + "</RADIUS></CALIB>";
}

}  // namespace

TEST(WiFiLensCalibration, ReadsEveryElementAsAScaledRational) {
    const std::string text = doc("0.5");
    _OpticalAxis_t r;
    std::string error;
    ASSERT_TRUE(WiFiLensCalibration::parse(reinterpret_cast<const uint8_t*>(text.data()),
                                           text.size(), r, &error))
        << error;
    EXPECT_EQ(r.Radius.nume, 8388607);
    EXPECT_EQ(r.Radius.deno, 16777215);
    EXPECT_EQ(r.Yaw.nume, 4194303);
    EXPECT_EQ(r.Roll.nume, -8388607);
    EXPECT_EQ(r.Pitch.nume, 16777215);
    EXPECT_EQ(r.X.nume, 2097151);
    EXPECT_EQ(r.Y.nume, 0);
    EXPECT_EQ(r.Yaw.deno, 16777215);
}

TEST(WiFiLensCalibration, BadDocumentsLeaveTheRecordInvalid) {
    const struct {
        const char* name;
        std::string text;
    } kCases[] = {
        {"empty", ""},
        {"not XML", "calibration"},
        {"missing element", doc("0.5", false)},
        {"not a number", doc("wide")},
        {"trailing junk", doc("0.5mm")},
        {"infinite", doc("inf")},
        {"not a number value", doc("nan")},
        {"overflows the numerator", doc("129")},
        {"overflows negatively", doc("-129")},
        {"too large for a float", doc("1e40")},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        _OpticalAxis_t r;
        r.Yaw = {5, 7};
        std::string error;
        EXPECT_FALSE(WiFiLensCalibration::parse(reinterpret_cast<const uint8_t*>(c.text.data()),
                                                c.text.size(), r, &error));
        EXPECT_EQ(r.Yaw.deno, 0);
        EXPECT_FALSE(error.empty());
    }
}

TEST(WiFiLensCalibration, LargestValuesStillFit) {
    _Rational_t r;
    EXPECT_TRUE(WiFiLensCalibration::toRational(127.9f, r));
    EXPECT_EQ(r.deno, 16777215);
    EXPECT_TRUE(WiFiLensCalibration::toRational(-128.0f, r));
    EXPECT_EQ(r.nume, static_cast<int32_t>(-128.0f * 16777215.0f));
}
