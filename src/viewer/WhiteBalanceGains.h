#pragma once
// The colour gains the viewer page gives its view for a colour preset at file set-up: unit
// gains for every preset but Custom (404), whose gains come from the user defaults "COLOR_R",
// "COLOR_G" and "COLOR_B", each read as a float and replaced by 1.0 unless it is a number from
// 0.5 to 1.5, so no other value reaches the renderer. Any thread (the store is thread-safe).

namespace viewer {

struct WhiteBalanceGains {
    static constexpr int kPresetCustom = 404;

    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;

    static WhiteBalanceGains forPreset(int wbMode);

    bool operator==(const WhiteBalanceGains&) const = default;
};

}  // namespace viewer
