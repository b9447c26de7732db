/*
 * Judges two source files in stages: classifySourceFile() fills a record and returns its code,
 * sourceFileState() weighs the two records, and sourceFileMessage() turns that state into text and
 * icon. The pair rules read the code from the record's err, which classification returns but does
 * not store, so the caller must put it there first.
 */
#include "workspace/SourceFileRules.h"

#include <QFileInfo>

namespace workspace {

QString SourceFileRecord::extensionUpper() const {
    return path ? QFileInfo(*path).suffix().toUpper() : QString();
}

SourceFileClass classifySourceFile(SourceFileRecord& r, const SourceFileFacts& f) {
    if (!r.holdsFile()) {
        return {SourceFileRecord::kEmpty, false};
    }
    // Copied before any verdict, so a refused file still has its values for the description line.
    r.width = f.width;
    r.height = f.height;
    r.unfold = f.unfold;
    r.eis = f.eis;
    // A time scale of 30000 with a frame duration of 1001 gives about 29.97; a zero duration gives
    // 0 instead of a division by zero.
    r.fps = f.frameDuration != 0
                ? static_cast<double>(f.timeScale) / static_cast<double>(f.frameDuration)
                : 0.0;
    if (!f.checked) {
        return {SourceFileRecord::kMissing, false};
    }
    const bool square = f.width == f.height;
    if (square && f.cameraType == 0) {
        return {SourceFileRecord::kNotCamera, false};
    }
    if (square && f.unfold == 0) {
        return {SourceFileRecord::kUnfoldZero, false};
    }
    // Stills skip this test, so a square JPG with EIS recorded ends as kUsable.
    if (square && !r.isStill() && f.eis > 0) {
        return {SourceFileRecord::kUsableEis, false};
    }
    if (square) {
        return {SourceFileRecord::kUsable, false};
    }
    // A 5760x2880 camera file lands here. Its unfold is overwritten with kStitchedUnfold, which is
    // what isStitched() tests later.
    if (f.width == 2 * f.height && f.cameraType != 0) {
        r.unfold = SourceFileRecord::kStitchedUnfold;
        return {SourceFileRecord::kUsable, true};
    }
    if (f.width == 2 * f.height) {
        return {SourceFileRecord::kNotCamera, false};
    }
    return {SourceFileRecord::kAspect, false};
}

SourceFileState sourceFileState(const SourceFileRecord& a, const SourceFileRecord& b) {
    // A stitched file in slot A is enough by itself, so this comes before the pair checks and
    // ignores slot B.
    if (a.err == SourceFileRecord::kUsable && a.isStitched()) {
        return {"IDS_ERR_STATE_OK_STITCH", true, kIconSuitable};
    }
    if (a.isUsable() && b.isUsable()) {
        if (a.extensionUpper() != b.extensionUpper()) {
            return {"IDS_ERR_MEDIA_MISMATCH", false, kIconFailure};
        }
        if (a.width != b.width) {
            return {"IDS_ERR_STATE_SIZE", false, kIconFailure};
        }
        // The rates are compared exactly: 30000/1001 and 2997/100 differ, though both print as
        // 29.97.
        if (a.fps != b.fps) {
            return {"IDS_ERR_STATE_FPS", false, kIconFailure};
        }
        if (a.err == SourceFileRecord::kUsableEis || b.err == SourceFileRecord::kUsableEis) {
            return {"IDS_ERR_STATE_EIS_ON_2", true, kIconSuitableEis};
        }
        return {"IDS_ERR_STATE_OK", true, kIconSuitable};
    }
    const struct {
        int err;
        SourceFileState state;
    } kRefusals[] = {
        {SourceFileRecord::kMissing, {"IDS_ERR_STATE_NON", false, kIconCaveat}},
        {SourceFileRecord::kNotCamera, {"IDS_ERR_STATE_INVALID", false, kIconCaveat}},
        {SourceFileRecord::kAspect, {"IDS_ERR_STATE_ASPECT", false, kIconFailure}},
        {SourceFileRecord::kSize, {"IDS_ERR_STATE_SIZE", false, kIconFailure}},
        {SourceFileRecord::kUnfoldZero, {"IDS_ERR_STATE_MODE", false, kIconCaveat}},
    };
    // The table's order decides, not the slot: with kAspect in A and kMissing in B, the kMissing
    // row wins. A usable file beside an empty slot matches no row and gets the final return.
    for (const auto& refusal : kRefusals) {
        if (a.err == refusal.err || b.err == refusal.err) {
            return refusal.state;
        }
    }
    return {"IDS_ERR_STATE_NON", false, kIconCaveat};
}

SourceFileMessage sourceFileMessage(const SourceFileState& state, bool memoryLimited,
                                    const std::function<QString(const char*)>& localized) {
    constexpr const char* kEisKey = "IDS_ERR_STATE_EIS_ON_2";
    constexpr const char* kMemoryKey = "STR_HighSierra_Memory_Limitation";
    const bool eis = QString(state.messageKey) == kEisKey;
    // The memory warning replaces the plain success text but is appended to the EIS text. Failure
    // and caveat states pass through unchanged.
    if (memoryLimited && state.icon == kIconSuitable) {
        return {"\r\n\r\n" + localized(kMemoryKey), kIconCaveat};
    }
    if (memoryLimited && state.icon == kIconSuitableEis) {
        return {localized(kEisKey) + "\r\n" + localized(kMemoryKey), kIconCaveat};
    }
    return {(eis ? "\r\n" : "\r\n\r\n") + localized(state.messageKey), state.icon};
}

bool memoryLimitationApplies(bool systemAtLeast10_13, const SourceFileRecord& a,
                             int32_t memoryGiB) {
    // Both limits are sharp: a height of 2880 with 5 GiB is limited, with 6 GiB it is not.
    return systemAtLeast10_13 && a.extensionUpper() == "MP4" && a.height >= 2880 && memoryGiB < 6;
}

SlotChoice chooseSourceSlot(const SourceFileRecord& a, const SourceFileRecord& b) {
    // Refused files are replaced before empty slots are filled: with A empty and B refused, the
    // answer is slot 1.
    if (a.holdsFile() && !a.isUsable()) {
        return {0, false};
    }
    if (b.holdsFile() && !b.isUsable()) {
        return {1, false};
    }
    if (!a.holdsFile()) {
        return {0, false};
    }
    if (!b.holdsFile()) {
        return {1, false};
    }
    return {0, true};
}

QString sourceFileDetails(const SourceFileRecord& r) {
    const QString size = QString("%1x%2").arg(r.width).arg(r.height);
    const QString kind = r.isStitched() ? "Stitched" : (r.width == r.height ? "Round" : "Front");
    if (r.isStill()) {
        return QString("%1/%2").arg(size, kind);
    }
    // Gives, for example, "2880x2880/29.97FPS/Round/EIS ON"; an eis of -1 prints as OFF.
    return QString("%1/%2/%3/EIS %4")
        .arg(size, QString::asprintf("%.2fFPS", r.fps), kind, r.eis > 0 ? "ON" : "OFF");
}

}  // namespace workspace
