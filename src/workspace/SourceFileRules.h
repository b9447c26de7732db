#pragma once
// The source-file dialog's rules on plain records: classifying one file from its metadata, the
// overall state of the pair (message key, OK, icon), the large-movie memory rule, the slot a
// file without a slot goes to, and the slot's description line. Pure functions.

#include <QString>

#include <cstdint>
#include <functional>

#include "workspace/SourceFileRecord.h"

namespace workspace {

// What the player's metadata check said of a file.
struct SourceFileFacts {
    bool checked = false;
    int32_t width = 0;
    int32_t height = 0;
    int32_t unfold = 0;
    int32_t cameraType = 0;  // 0 when the file is not the camera's
    uint64_t timeScale = 0;
    uint64_t frameDuration = 0;
    int32_t eis = 0;  // 1 on, 0 off, -1 when the file records nothing (counts as off)
};

struct SourceFileClass {
    int err = SourceFileRecord::kEmpty;
    bool stitched = false;  // a 2:1 camera panorama: it belongs in slot A alone
};

// Stores the facts in the record (width, height, unfold, fps, EIS) and answers the class.
SourceFileClass classifySourceFile(SourceFileRecord& record, const SourceFileFacts& facts);

// Icons of the state.
inline constexpr int kIconSuitable = 1;
inline constexpr int kIconSuitableEis = 2;
inline constexpr int kIconCaveat = 3;
inline constexpr int kIconFailure = 4;

struct SourceFileState {
    const char* messageKey;
    bool ok;
    int icon;
};
SourceFileState sourceFileState(const SourceFileRecord& a, const SourceFileRecord& b);

// The state's message and icon, with the large-movie memory warning when it applies; `localized`
// turns a key into its text.
struct SourceFileMessage {
    QString text;
    int icon;
};
SourceFileMessage sourceFileMessage(const SourceFileState& state, bool memoryLimited,
                                    const std::function<QString(const char*)>& localized);

// The large-movie memory rule of the systems from 10.13 on.
bool memoryLimitationApplies(bool systemAtLeast10_13, const SourceFileRecord& a, int32_t memoryGiB);

// The slot a file given without one goes to: 0 or 1; `clearBoth` when both held usable files.
struct SlotChoice {
    int slot;
    bool clearBoth;
};
SlotChoice chooseSourceSlot(const SourceFileRecord& a, const SourceFileRecord& b);

// The description line after "label " (the label itself is the caller's localised text).
QString sourceFileDetails(const SourceFileRecord& record);

}  // namespace workspace
