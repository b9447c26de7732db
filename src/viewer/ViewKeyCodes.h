#pragma once
// Turns the view's key presses and releases into the view's key codes: 126 up, 125 down, 123
// left, 124 right, 41 the ";"/"+" key (zoom in), 27 the "-" key (zoom out), 53 Escape, -1 any
// other key. A release is matched to its press by the key's scan code when the platform gives
// one, because the key's value changes with Shift (";" pressed, then released with Shift held,
// comes back as ":"), and a release read by its value alone would leave the zoom key held.
// Thread rule: main thread only.

#include <array>
#include <cstdint>

namespace viewer {

class ViewKeyCodes {
public:
    static constexpr int kUp = 126;
    static constexpr int kDown = 125;
    static constexpr int kLeft = 123;
    static constexpr int kRight = 124;
    static constexpr int kZoomIn = 41;
    static constexpr int kZoomOut = 27;
    static constexpr int kEscape = 53;
    static constexpr int kOther = -1;

    // The code of a Qt key value, without looking at scan codes.
    static int codeOf(int qtKey);

    // A press (scan code 0: unknown) answers its code and remembers its scan code.
    int pressed(int qtKey, uint32_t scanCode);
    // A release answers the code its press had when the scan code matches one held.
    int released(int qtKey, uint32_t scanCode);
    // Forgets every held press (focus moved away: their releases will not come here).
    void clear();

private:
    struct Held {
        uint32_t scanCode = 0;
        int code = kOther;
    };
    std::array<Held, 8> held_{};
};

}  // namespace viewer
