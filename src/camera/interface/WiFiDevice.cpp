/*
 * Resets the camera record, stores its address and encodes text as Base64. The address buffer is
 * zeroed before each copy, which gives it its closing NUL.
 */
#include "camera/interface/WiFiDevice.h"

#include <cstring>

void WiFiDevice::resetDevice() {
    initFlag_ = false;
    process_ = -1;
    link_ = false;
    product_ = -1;
    port_ = 0;
    std::memset(ip_, 0, sizeof(ip_));
    dscKey_.reset();
    lvc_ = nullptr;
}

void WiFiDevice::setIP(const char* text, size_t length) {
    std::memset(ip_, 0, sizeof(ip_));
    if (text == nullptr) {
        return;
    }
    // The cap of 15 leaves ip_[15] zero, and strnlen lets text lack a NUL within length.
    const size_t n = ::strnlen(text, length < 15 ? length : 15);
    std::memcpy(ip_, text, n);
}

int WiFiDevice::makeBase64Base(const char* input, char* out) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* in = reinterpret_cast<const unsigned char*>(input);
    const size_t n = std::strlen(input);
    size_t o = 0;
    for (size_t i = 0; i < n; i += 3) {
        const size_t left = n - i;
        // Missing bytes count as zero: "Ma" gives the group 0x4D6100, indexes 19, 22 and 4, hence
        // "TWE=".
        const uint32_t group = (uint32_t{in[i]} << 16) | (left > 1 ? uint32_t{in[i + 1]} << 8 : 0) |
                               (left > 2 ? uint32_t{in[i + 2]} : 0);
        out[o++] = kAlphabet[(group >> 18) & 63];
        out[o++] = kAlphabet[(group >> 12) & 63];
        out[o++] = left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        out[o++] = left > 2 ? kAlphabet[group & 63] : '=';
    }
    out[o] = '\0';
    return 0;
}
