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
    if (!std::isfinite(scaled) || scaled >= 2147483648.0f || scaled < -2147483648.0f) {
        return false;
    }
    out.nume = static_cast<int32_t>(scaled);
    out.deno = kDenominator;
    return true;
}

namespace {

bool readValue(const pugi::xml_node& root, const char* name, _Rational_t& out, std::string* error) {
    const pugi::xml_node node = root.child(name);
    if (!node) {
        *error = std::string("no element ") + name;
        return false;
    }
    std::string text = node.child_value();
    const size_t first = text.find_first_not_of(" \t\r\n");
    const size_t last = text.find_last_not_of(" \t\r\n");
    if (first == std::string::npos) {
        *error = std::string("empty element ") + name;
        return false;
    }
    text = text.substr(first, last - first + 1);
    char* end = nullptr;
    errno = 0;
    const float v = std::strtof(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !WiFiLensCalibration::toRational(v, out)) {
        *error = std::string("bad value in ") + name;
        return false;
    }
    return true;
}

}  // namespace

bool WiFiLensCalibration::parse(const uint8_t* data, size_t size, _OpticalAxis_t& out,
                                std::string* error) {
    std::string scratch;
    std::string& why = error != nullptr ? *error : scratch;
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
    if (!readValue(root, "YAW", r.Yaw, &why) || !readValue(root, "ROLL", r.Roll, &why) ||
        !readValue(root, "PITCH", r.Pitch, &why) || !readValue(root, "CENTERX", r.X, &why) ||
        !readValue(root, "CENTERY", r.Y, &why) || !readValue(root, "RADIUS", r.Radius, &why)) {
        return false;
    }
    out = r;
    return true;
}
