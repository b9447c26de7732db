#pragma once
// One slot of the source-file dialog: the chosen file and what its metadata said. A plain value.

#include <QString>

#include <cstdint>
#include <optional>

namespace workspace {

struct SourceFileRecord {
    // Source check codes.
    static constexpr int kEmpty = 0;
    static constexpr int kUsable = 1;
    static constexpr int kMissing = 2;
    static constexpr int kNotCamera = 3;
    static constexpr int kAspect = 4;
    static constexpr int kSize = 5;  // never produced by the check; the state rules test it
    static constexpr int kUnfoldZero = 6;
    static constexpr int kUsableEis = 8;
    static constexpr int32_t kStitchedUnfold = 410;

    std::optional<QString> path;
    std::optional<QString> name;
    int32_t width = 0;
    int32_t height = 0;
    int32_t unfold = 0;
    double fps = 0.0;
    int32_t eis = 0;
    int32_t err = kEmpty;

    bool holdsFile() const { return path.has_value(); }
    bool isStitched() const { return unfold == kStitchedUnfold; }
    bool isUsable() const { return err == kUsable || err == kUsableEis; }
    // The file's extension upper-cased ("" without one).
    QString extensionUpper() const;
    bool isStill() const { return extensionUpper() == "JPG"; }
};

}  // namespace workspace
