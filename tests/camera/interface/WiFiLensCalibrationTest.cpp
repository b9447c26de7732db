// The dual-lens camera's lens calibration document.

#include "camera/interface/WiFiLensCalibration.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The fixed values are binary fractions that a float holds exactly, so the expected numerators do
// not depend on how decimal text is rounded.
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
    // The value is multiplied by 16777215 and cut toward zero: 0.5 gives 8388607.5 and so 8388607,
    // and -0.5 gives -8388607, not -8388608.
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
    // The numerator has 32 bits: 129 * 16777215 is 2164260735, above the largest value 2147483647.
    // The C library's number parsing accepts "inf" and "nan", so such text has to be refused by
    // value and not by syntax.
    const struct {
        const char* name;
        std::string text;
    } kCases[] = {
        {"empty", ""},
        {"not XML", "calibration"},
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
        // Yaw starts with a non-zero denominator, and in the doc() cases its element is valid
        // while RADIUS is bad. A zero afterwards shows that a late failure leaves neither the old
        // value nor the part already read.
        r.Yaw = {5, 7};
        std::string error;
        EXPECT_FALSE(WiFiLensCalibration::parse(reinterpret_cast<const uint8_t*>(c.text.data()),
                                                c.text.size(), r, &error));
        EXPECT_EQ(r.Yaw.deno, 0);
        EXPECT_FALSE(error.empty());
    }
}

// A missing element takes the lenses' neutral value and the record is still filled.
TEST(WiFiLensCalibration, AMissingElementTakesItsNeutralValue) {
    // Every given value differs from its neutral one, so a field that was wrongly reset cannot
    // pass for one that was read. RADIUS alone has a neutral value of one, 16777215/16777215.
    const struct {
        const char* element;
        _Rational_t _OpticalAxis_t::*field;
        int32_t neutral;
        int32_t given;  // its value in the full document
    } kCases[] = {
        {"YAW", &_OpticalAxis_t::Yaw, 0, 4194303},
        {"ROLL", &_OpticalAxis_t::Roll, 0, -8388607},
        {"PITCH", &_OpticalAxis_t::Pitch, 0, 16777215},
        {"CENTERX", &_OpticalAxis_t::X, 0, 2097151},
        {"CENTERY", &_OpticalAxis_t::Y, 0, 4194303},
        {"RADIUS", &_OpticalAxis_t::Radius, 16777215, 8388607},
    };
    // CENTERY is 0.25 here, not the 0 of doc(), because 0 is also its neutral value.
    const std::string values[][2] = {{"YAW", "0.25"},   {"ROLL", "-0.5"},   {"PITCH", "1"},
                                     {"CENTERX", "0.125"}, {"CENTERY", "0.25"}, {"RADIUS", "0.5"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.element);
        std::string text = "<CALIB>";
        for (const auto& [name, value] : values) {
            if (name != c.element) {
                text += "<" + name + ">" + value + "</" + name + ">";
            }
        }
        text += "</CALIB>";
        _OpticalAxis_t r;
        std::string error;
        std::string missing;
        ASSERT_TRUE(WiFiLensCalibration::parse(reinterpret_cast<const uint8_t*>(text.data()),
                                               text.size(), r, &error, &missing))
            << error;
        EXPECT_EQ(missing, c.element);
        EXPECT_EQ((r.*c.field).nume, c.neutral);
        EXPECT_EQ((r.*c.field).deno, 16777215);
        // The others keep their values.
        for (const auto& other : kCases) {
            // Comparing member pointers leaves out the field whose element was dropped.
            if (other.field != c.field) {
                EXPECT_EQ((r.*other.field).nume, other.given) << other.element;
            }
        }
    }
    _OpticalAxis_t r;
    std::string missing;
    // With no elements at all parse still succeeds, lists the names in a fixed order separated by
    // spaces, and accepts a null error pointer.
    const std::string empty = "<CALIB/>";
    ASSERT_TRUE(WiFiLensCalibration::parse(reinterpret_cast<const uint8_t*>(empty.data()),
                                           empty.size(), r, nullptr, &missing));
    EXPECT_EQ(missing, "YAW ROLL PITCH CENTERX CENTERY RADIUS");
    EXPECT_EQ(r.Radius.nume, 16777215);
    EXPECT_EQ(r.Yaw.deno, 16777215) << "the record reads as valid";
}

TEST(WiFiLensCalibration, LargestValuesStillFit) {
    _Rational_t r;
    // 127.9 * 16777215 is about 2145805799, just under the 32-bit limit.
    EXPECT_TRUE(WiFiLensCalibration::toRational(127.9f, r));
    EXPECT_EQ(r.deno, 16777215);
    EXPECT_TRUE(WiFiLensCalibration::toRational(-128.0f, r));
    // The product is -2147483520, 128 above the lowest 32-bit value, so -128 is accepted where
    // -129 is refused.
    EXPECT_EQ(r.nume, static_cast<int32_t>(-128.0f * 16777215.0f));
}
