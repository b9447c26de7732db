#pragma once
// The dual-lens camera's lens calibration document turned into its record of six rationals.
// A missing element takes the lenses' neutral value (angles and centre offsets 0, radius 1),
// as the player's lens settings do, and is named in *missing. An element that is present must
// hold a finite number whose scaled value fits the rational's 32-bit numerator; otherwise the
// record stays invalid (Yaw's denominator 0). Thread rule: stateless.

#include <cstddef>
#include <cstdint>
#include <string>

struct _Rational_t {
    int32_t nume = 0;
    int32_t deno = 0;
};

struct _OpticalAxis_t {
    _Rational_t Yaw;
    _Rational_t Roll;
    _Rational_t Pitch;
    _Rational_t X;
    _Rational_t Y;
    _Rational_t Radius;
};

class WiFiLensCalibration {
public:
    static constexpr int32_t kDenominator = 16777215;

    // Fills out and answers true for a good document, listing the elements it lacked in
    // *missing ("" when none); else sets out.Yaw.deno to 0, writes the reason into *error and
    // answers false.
    static bool parse(const uint8_t* data, size_t size, _OpticalAxis_t& out, std::string* error,
                      std::string* missing = nullptr);
    // One value as its rational; false when it is not finite or overflows.
    static bool toRational(float value, _Rational_t& out);
};
