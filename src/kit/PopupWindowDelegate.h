#pragma once
// Told by a PopupWindow which frame number was clicked; answering true moves the popup's focus
// frame to that cell. Main thread only.

#include <cstdint>

namespace kit {

class PopupWindowDelegate {
public:
    virtual ~PopupWindowDelegate() = default;
    virtual bool popupCellDidRecognizeClick(int64_t frameNumber) {
        (void)frameNumber;
        return false;
    }
};

}  // namespace kit
