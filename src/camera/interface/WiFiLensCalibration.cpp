/*
 * Turns an XML calibration document into six rationals with a fixed denominator, all or nothing.
 * parse loads the bytes, then walks a table that pairs each element name with its neutral value
 * and its slot in a local record. readValue handles one element and passes the number to
 * toRational, which guards the 32-bit range. The local record reaches the caller only after the
 * last element has passed.
 */
#include "camera/interface/WiFiLensCalibration.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include <pugixml.hpp>

bool WiFiLensCalibration::toRational(float value, _Rational_t& out) {
    if (!std::isfinite(value)) {
        return false;
    }
    const float scaled = value * static_cast<float>(kDenominator);
    // 2^31 is exact as a float while INT32_MAX is not, hence >= for the upper bound. 128.0 scales
    // to 2147483520 and fits; the next float above it is refused. Casting an out-of-range float to
    // int32_t would be undefined.
    if (!std::isfinite(scaled) || scaled >= 2147483648.0f || scaled < -2147483648.0f) {
        return false;
    }
    // The cast drops the fraction toward zero: 0.5 scales to 8388607.5 and is stored as 8388607.
    out.nume = static_cast<int32_t>(scaled);
    out.deno = kDenominator;
    return true;
}

namespace {

bool readValue(const pugi::xml_node& root, const char* name, float neutral, _Rational_t& out,
               std::string* error, std::string* missing) {
    const pugi::xml_node node = root.child(name);
    if (!node) {
        *missing += (missing->empty() ? "" : " ") + std::string(name);
        return WiFiLensCalibration::toRational(neutral, out);
    }
    std::string text = node.child_value();
    const size_t first = text.find_first_not_of(" \t\r\n");
    const size_t last = text.find_last_not_of(" \t\r\n");
    // A present but blank element is an error, unlike an absent one, which has already taken its
    // neutral value.
    if (first == std::string::npos) {
        *error = std::string("empty element ") + name;
        return false;
    }
    // strtof skips leading blanks but stops at trailing ones, so an untrimmed "1.0" with a newline
    // after it would fail the end check below.
    text = text.substr(first, last - first + 1);
    char* end = nullptr;
    errno = 0;
    const float v = std::strtof(text.c_str(), &end);
    // The number must span the whole text, so "1.5x" is refused. strtof also accepts "nan" and
    // "inf" and turns "1e50" into infinity; toRational rejects these.
    if (end == text.c_str() || *end != '\0' || !WiFiLensCalibration::toRational(v, out)) {
        *error = std::string("bad value in ") + name;
        return false;
    }
    return true;
}

}  // namespace

bool WiFiLensCalibration::parse(const uint8_t* data, size_t size, _OpticalAxis_t& out,
                                std::string* error, std::string* missing) {
    std::string scratch;
    std::string& why = error != nullptr ? *error : scratch;
    std::string lacked;
    // Set before the first check so that each failing return leaves the record marked invalid; its
    // other fields keep what the caller had in them.
    out.Yaw.deno = 0;
    if (data == nullptr || size == 0) {
        why = "no document";
        return false;
    }
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(data, size, pugi::parse_default);
    const pugi::xml_node root = doc.document_element();
    if (!parsed || !root) {
        why = "not an XML document";
        return false;
    }
    _OpticalAxis_t r;
    const struct {
        const char* name;
        float neutral;
        _Rational_t* value;
    } kElements[] = {{"YAW", 0.0f, &r.Yaw},     {"ROLL", 0.0f, &r.Roll},
                     {"PITCH", 0.0f, &r.Pitch}, {"CENTERX", 0.0f, &r.X},
                     {"CENTERY", 0.0f, &r.Y},   {"RADIUS", 1.0f, &r.Radius}};
    for (const auto& e : kElements) {
        if (!readValue(root, e.name, e.neutral, *e.value, &why, &lacked)) {
            return false;
        }
    }
    out = r;
    // Written only on success; a failed parse leaves the caller's string as it was.
    if (missing != nullptr) {
        *missing = lacked;
    }
    return true;
}
