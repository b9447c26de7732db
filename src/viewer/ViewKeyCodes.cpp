/*
 * Maps Qt key values to the view's codes and keeps a small table of held keys, found by scan code.
 * pressed fills a slot, released empties it and answers the stored code, and both fall back on
 * codeOf when the table cannot help.
 */
#include "viewer/ViewKeyCodes.h"

#include <Qt>

namespace viewer {

int ViewKeyCodes::codeOf(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Up:
            return kUp;
        case Qt::Key_Down:
            return kDown;
        case Qt::Key_Left:
            return kLeft;
        case Qt::Key_Right:
            return kRight;
        case Qt::Key_Semicolon:
        case Qt::Key_Colon:
        case Qt::Key_Plus:
            return kZoomIn;
        case Qt::Key_Minus:
        case Qt::Key_Underscore:
            return kZoomOut;
        case Qt::Key_Escape:
            return kEscape;
        default:
            return kOther;
    }
}

int ViewKeyCodes::pressed(int qtKey, uint32_t scanCode) {
    const int code = codeOf(qtKey);
    if (scanCode == 0 || code == kOther) {
        return code;
    }
    Held* free = nullptr;
    for (Held& h : held_) {
        if (h.scanCode == scanCode) {
            h.code = code;
            return code;
        }
        // The search goes on past a free slot, as the same key may be held in a later one.
        if (h.scanCode == 0 && free == nullptr) {
            free = &h;
        }
    }
    // With all eight slots taken the press is not remembered, and its release is read by key
    // value.
    if (free != nullptr) {
        *free = {scanCode, code};
    }
    return code;
}

int ViewKeyCodes::released(int qtKey, uint32_t scanCode) {
    if (scanCode != 0) {
        for (Held& h : held_) {
            if (h.scanCode == scanCode) {
                const int code = h.code;
                h = {};
                return code;
            }
        }
    }
    return codeOf(qtKey);
}

void ViewKeyCodes::clear() {
    held_.fill({});
}

}  // namespace viewer
