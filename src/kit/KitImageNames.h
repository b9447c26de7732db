#pragma once
// Image names that the kit's controls and dialogs use outside their layout tables. Each name is
// one file in resources/images/. Constants only.

namespace kit {

inline constexpr const char* kImageKnob = "Bar.png";
inline constexpr const char* kImageKnobLock = "Bar_lock.png";
inline constexpr const char* kImageWarningIcon = "Caveat_icon.png";
inline constexpr const char* kImageWarningNarrow = "Warning_popup_1.png";
inline constexpr const char* kImageWarningWide = "Warning_popup_2.png";
inline constexpr const char* kImageDialogButton = "BT_CMN_101x29.png";
inline constexpr const char* kImageProductName = "About_ZELMAR_Sphere_Studio.png";

inline constexpr const char* kImagesNamedInCode[] = {
    kImageKnob,        kImageKnobLock,     kImageWarningIcon, kImageWarningNarrow,
    kImageWarningWide, kImageDialogButton, kImageProductName,
};

}  // namespace kit
