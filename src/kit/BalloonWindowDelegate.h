#pragma once
// Told by a BalloonWindow which item was pressed (by its tag). The implementer closes the menu
// and acts on the tag; the balloon ignores the answer. Main thread only.

#include <cstdint>

namespace kit {

class BalloonWindowDelegate {
public:
    virtual ~BalloonWindowDelegate() = default;
    virtual bool clickedButtonInBalloon(int64_t tag) {
        (void)tag;
        return false;
    }
};

}  // namespace kit
