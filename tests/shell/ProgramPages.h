#pragma once
// What whole-program tests read off the pages as a person sees them: a balloon menu's item by
// its tag, and which tab the tab bar shows selected.

#include "kit/BalloonWindow.h"
#include "kit/MyButton.h"
#include "shell/MyTabBtn.h"
#include "shell/MyTabController.h"

namespace shell::program {

// The shown item of the balloon that carries that tag, or null.
inline kit::MyButton* balloonButton(kit::BalloonWindow& balloon, int tag) {
    for (int i = 0; i < kit::BalloonLayout::kMaxSlots; ++i) {
        kit::MyButton* b = balloon.button(i);
        if (b != nullptr && b->isVisible() && b->property("tag").toLongLong() == tag) {
            return b;
        }
    }
    return nullptr;
}

// The index of the tab the bar draws selected (0 Playback, 1 Wi-Fi, 2 Stitch), -1 for none.
inline int selectedTab(const MyTabController& bar) {
    const MyTabBtn* tabs[] = {bar.btn_Tab1, bar.btn_Tab2, bar.btn_Tab3};
    for (int i = 0; i < 3; ++i) {
        if (tabs[i] != nullptr && tabs[i]->getBgState() == MyTabBtn::kStateSelected) {
            return i;
        }
    }
    return -1;
}

}  // namespace shell::program
