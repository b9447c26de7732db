/*
 * Keeps the player's settings in a project record, a separate viewer set and a lens dictionary,
 * and moves the project record to and from disk. Setters change these in memory, and many raise
 * the edit flag that loading and saving clear; setEffectParameter then announces the picture
 * values to observers. Reading a project first releases a loaded one, then fills the record and
 * the trim range. Writing works on a copy that replaces the live record only after the file was
 * created. What the slots hold comes from the derived player through virtual hooks.
 */
#include "media/MyAVPlayerSettings.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "media/MyAVPlayerNotifications.h"
#include "media/PlayerEnvironment.h"
#include "media/ProjectFile.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

namespace media {
namespace {

// Sent to observers as 0.5; isPictureAdjusted counts any other contrast, brightness or saturation
// as an adjustment.
constexpr uint32_t kNeutralPicture = 50;

// Truncates value x scale toward zero into 32 bits, saturating instead of overflowing.
int32_t scaledSigned(double value, double scale) {
    const double scaled = std::trunc(value * scale);
    // Only NaN differs from itself. It has to leave here, because clamp would pass it through and
    // converting it to an integer is undefined.
    if (!(scaled == scaled)) {
        return 0;
    }
    // A double holds both limits exactly, so the clamped value always fits the cast.
    return static_cast<int32_t>(std::clamp(scaled, -2147483648.0, 2147483647.0));
}

// Calibration values in thousandths, truncated toward zero after a tolerance of 1e-6
// thousandths, so that a value read back from the record stores unchanged (1.001 stays 1001).
double thousandthsWithTolerance(double value) {
    const double scaled = value * 1000.0;
    // The nudge points away from zero for either sign: a product that lands a hair short, such as
    // -1000.9999999999999, truncates to -1001 instead of -1000.
    return scaled + std::copysign(1e-6, scaled);
}

// Judges by the name alone and never touches the disk. The match is exact, so a mixed-case ending
// such as ".Mp4" does not count.
bool isMediaPath(const std::string& path) {
    const std::string extension = std::filesystem::path(path).extension().string();
    return extension == ".mp4" || extension == ".MP4" || extension == ".jpg" || extension == ".JPG";
}

// These equal the neutral fallbacks of the lens getters, so a reset calibration reads the same as
// having none.
platform::Dictionary defaultPreset() {
    return platform::Dictionary{{"RADIUSA", 1.0}, {"RADIUSB", 1.0}, {"STITCHPOS", 0.0}};
}

// A stored lens value inside the calibration panel's range; the neutral value when it is
// missing or no finite number, so no radius 0 or wild seam reaches the renderer.
double lensValueInRange(const platform::Value* stored, double neutral, double low, double high) {
    if (stored == nullptr || !stored->isNumber()) {
        return neutral;
    }
    const double value = stored->toDouble(neutral);
    // With the radius limits 0.95 and 1.05, a stored 1.2 reads as 1.05, while an infinity gives
    // the neutral value rather than a limit.
    return std::isfinite(value) ? std::clamp(value, low, high) : neutral;
}

// The preset number of a stored calibration, 0 to 3; 0 when it is no finite number.
int64_t lensTypeInRange(const platform::Value* stored) {
    if (stored == nullptr || !stored->isNumber() || !std::isfinite(stored->toDouble())) {
        return 0;
    }
    // Clamping before the cast keeps huge numbers out of an undefined conversion: 2.7 becomes 2,
    // -1 becomes 0. The result indexes the four preset names, so it must stay in this range.
    return static_cast<int64_t>(std::clamp(stored->toDouble(), 0.0, 3.0));
}

}  // namespace

// The viewer's values lie outside the project record. initProjectFile does not touch them, so they
// are set once here and survive the release of a project.
MyAVPlayerSettings::MyAVPlayerSettings() {
    viewEffect_.sharpness = {0, 5};
    viewEffect_.contrast = {0, kNeutralPicture};
    viewEffect_.brightness = {0, kNeutralPicture};
    viewEffect_.saturation = {0, kNeutralPicture};
    initProjectFile();
}

// Storing the same value again leaves the edit flag alone, so a dialog that writes back unchanged
// settings does not mark the project as edited.
void MyAVPlayerSettings::setMarking(uint32_t& field, uint32_t value) {
    if (field != value) {
        field = value;
        bProjectEdit_ = true;
    }
}

void MyAVPlayerSettings::setText(std::string& field, const std::string& value) {
    if (field.empty()) {
        field = value;
        bProjectEdit_ = true;
        return;
    }
    if (field != value) {
        field = value;
        bProjectEdit_ = true;
    }
}

// Calling this with the path already stored still confirms it: the project-origin flag drops even
// when setText sees no change.
void MyAVPlayerSettings::setOutputFile(const std::string& path) {
    setText(project_.outputPath, path);
    outputFromProject_ = false;
}

void MyAVPlayerSettings::setStillOutputSize(int index) {
    if (index >= 0 && index <= 15) {
        total.indexStillSize = index;
    }
}

// Translates a member of Words into the matching field of the project record, so one member
// pointer can address both stores. It returns a reference because setPictureValue writes through
// it; sharpness is what remains after the three tests.
EffectWord_t& MyAVPlayerSettings::projectWord(EffectWord_t Words::*word) {
    if (word == &Words::contrast) {
        return project_.contrast;
    }
    if (word == &Words::brightness) {
        return project_.brightness;
    }
    if (word == &Words::saturation) {
        return project_.saturation;
    }
    return project_.sharpness;
}

uint32_t MyAVPlayerSettings::pictureValue(int mode, EffectWord_t Words::*word) const {
    if (mode == kModeProject) {
        // The cast only lets this const getter share projectWord; the record is read, not changed.
        return const_cast<MyAVPlayerSettings*>(this)->projectWord(word).value;
    }
    if (mode == kModeViewer) {
        return (viewEffect_.*word).value;
    }
    // modeEffect_ starts at 0, so these values read as neutral until setEffectParameter has been
    // called with a real mode.
    return kNeutralPicture;
}

// Only project mode raises the edit flag, since the viewer's values are not part of the saved
// record.
void MyAVPlayerSettings::setPictureValue(uint32_t value, int mode, EffectWord_t Words::*word) {
    if (mode == kModeProject) {
        EffectWord_t& stored = projectWord(word);
        // The comparison is against the 16-bit half, so a value past 65535 always counts.
        if (stored.value != value) {
            stored.value = static_cast<uint16_t>(value);
            bProjectEdit_ = true;
        }
    } else if (mode == kModeViewer) {
        (viewEffect_.*word).value = static_cast<uint16_t>(value);
    }
}

bool MyAVPlayerSettings::getSharpnessEnable(int mode) const {
    if (mode == kModeProject) {
        return project_.sharpness.enable != 0;
    }
    if (mode == kModeViewer) {
        return viewEffect_.sharpness.enable != 0;
    }
    return false;
}

void MyAVPlayerSettings::setSharpnessEnableMode(bool enable, int mode) {
    const uint16_t value = enable ? 1 : 0;
    if (mode == kModeProject) {
        if (project_.sharpness.enable != value) {
            project_.sharpness.enable = value;
            bProjectEdit_ = true;
        }
    } else if (mode == kModeViewer) {
        viewEffect_.sharpness.enable = value;
    }
}

// setEffectParameter sends this one level in either mode; only the enable flag is kept per mode.
void MyAVPlayerSettings::setSharpness(uint32_t level) {
    if (project_.sharpness.value != level) {
        project_.sharpness.value = static_cast<uint16_t>(level);
        bProjectEdit_ = true;
    }
}

void MyAVPlayerSettings::setStitchPosition(double position) {
    // Kept in hundredths, with further digits cut toward zero: 1.25 becomes 125/100 and -0.129
    // becomes -12/100.
    project_.stitchposition = {scaledSigned(position, 100.0), 100};
    bProjectEdit_ = true;
}

bool MyAVPlayerSettings::isPictureAdjusted() const {
    return WBSetting_ != 400 || getSharpnessEnable(modeEffect_) ||
           getContrast(modeEffect_) != kNeutralPicture ||
           getBrightness(modeEffect_) != kNeutralPicture ||
           getSaturation(modeEffect_) != kNeutralPicture;
}

// Shared by the pan, tilt and roll setters, which pass the field to write. An input other than 0
// or 1 changes nothing. The edit flag is not raised here; setProjectEdit does that.
bool MyAVPlayerSettings::setCalibration(int input, ProjectSignedRational_t ProjectInput_t::*field,
                                        double value) {
    if (input != 0 && input != 1) {
        return false;
    }
    // The value is already in thousandths, so the scale is 1.0 and scaledSigned only truncates and
    // saturates: 0.5 is stored as 500/1000.
    project_.inputs[input].*field = {scaledSigned(thousandthsWithTolerance(value), 1.0), 1000};
    return true;
}

double MyAVPlayerSettings::getPan(int input) const {
    return input == 0 || input == 1 ? project_.inputs[input].pan.value() : 0.0;
}
void MyAVPlayerSettings::setPanVal(int input, double value) {
    setCalibration(input, &ProjectInput_t::pan, value);
}
double MyAVPlayerSettings::getTilt(int input) const {
    return input == 0 || input == 1 ? project_.inputs[input].tilt.value() : 0.0;
}
void MyAVPlayerSettings::setTiltVal(int input, double value) {
    setCalibration(input, &ProjectInput_t::tilt, value);
}
double MyAVPlayerSettings::getRoll(int input) const {
    return input == 0 || input == 1 ? project_.inputs[input].roll.value() : 0.0;
}
void MyAVPlayerSettings::setRollVal(int input, double value) {
    setCalibration(input, &ProjectInput_t::roll, value);
}

ProjectRational_t MyAVPlayerSettings::getDistance(int input) const {
    // An invalid input yields 0/0, so a caller that divides the two parts itself must check the
    // denominator first.
    return input == 0 || input == 1 ? project_.inputs[input].distance : ProjectRational_t{0, 0};
}

void MyAVPlayerSettings::setDistanceVal(int input, double value) {
    if (input != 0 && input != 1) {
        return;
    }
    // The numerator is unsigned, so a negative value or NaN fails the comparison below and stores
    // 0, while a huge one stops at 4294967295. For example, 2.5 becomes 2500/1000.
    const double scaled = std::trunc(thousandthsWithTolerance(value));
    const uint32_t nume =
        scaled > 0.0 ? static_cast<uint32_t>(std::min(scaled, 4294967295.0)) : 0u;
    project_.inputs[input].distance = {nume, 1000};
}

// The mode is remembered first, so that isPictureAdjusted later judges the picture announced here.
// Blending comes from the project record whatever the mode.
void MyAVPlayerSettings::setEffectParameter(int mode) {
    modeEffect_ = mode;
    platform::Dictionary info{
        {key::kSharpnessFlag, getSharpnessEnable(mode)},
        {key::kSharpnessValue, static_cast<int64_t>(getSharpness())},
        {key::kContrastValue, static_cast<float>(getContrast(mode)) / 100.0f},
        {key::kBrightnessValue, static_cast<float>(getBrightness(mode)) / 100.0f},
        {key::kSaturationValue, static_cast<float>(getSaturation(mode)) / 100.0f},
        {key::kBlendFlag, getBlending()},
    };
    // The raw seam offset, and only from a loaded project: without one a 0.0 would wipe the
    // offset that the lens calibration gave the view.
    if (isProject()) {
        info.set(key::kStitchPos, static_cast<float>(getStitchPosition()));
    }
    // The cast gives the address of the complete object, so the sender's identity does not depend
    // on where this base class sits inside the player.
    platform::NotificationCenter::defaultCenter().post(MSG_MyParamChanged,
                                                       dynamic_cast<const void*>(this), info);
}

void MyAVPlayerSettings::setLensCalibration(const platform::Dictionary& calibration) {
    lensCalib_ = calibration;
    hasLensCalib_ = true;
}

int64_t MyAVPlayerSettings::getLensType() const {
    return hasLensCalib_ ? lensTypeInRange(lensCalib_.find("LensType")) : 0;
}

// Looks the key up in the preset that "LensType" selects, so changing the type switches both radii
// and the seam offset together.
double MyAVPlayerSettings::lensValue(const char* key, double neutral, double low,
                                     double high) const {
    if (!hasLensCalib_) {
        return neutral;
    }
    // A missing preset or value reads as the neutral one: a zero radius would divide later.
    const platform::Value& preset = lensCalib_.get(kLensPresetNames[getLensType()]);
    const platform::Dictionary* values = preset.dictionary();
    return lensValueInRange(values != nullptr ? values->find(key) : nullptr, neutral, low, high);
}

// Rebuilds the dictionary from the type and the known presets, dropping other keys. The number is
// stored as given and clamped on reading, so 7 reads back as 3.
void MyAVPlayerSettings::setLensType(int64_t type) {
    platform::Dictionary next{{"LensType", type}};
    for (const char* name : kLensPresetNames) {
        if (const platform::Value* preset = lensCalib_.find(name)) {
            next.set(name, *preset);
        }
    }
    setLensCalibration(next);
}

void MyAVPlayerSettings::setLensCalibLensALensBStitchPos(int64_t type, double radiusA,
                                                          double radiusB, double stitchPos) {
    // The type picks the preset to replace, so one out of range is refused instead of clamped. The
    // other presets are carried over, and the new values are stored raw because the getters clamp
    // them.
    if (type < 0 || type > 3) {
        return;
    }
    platform::Dictionary next{{"LensType", type}};
    for (int i = 0; i < 4; ++i) {
        if (i == type) {
            next.set(kLensPresetNames[i],
                     platform::Dictionary{
                         {"RADIUSA", radiusA}, {"RADIUSB", radiusB}, {"STITCHPOS", stitchPos}});
        } else if (const platform::Value* preset = lensCalib_.find(kLensPresetNames[i])) {
            next.set(kLensPresetNames[i], *preset);
        }
    }
    setLensCalibration(next);
}

const platform::Dictionary& MyAVPlayerSettings::resetLensCalibration() {
    platform::Dictionary defaults{{"LensType", 0}};
    for (const char* name : kLensPresetNames) {
        defaults.set(name, defaultPreset());
    }
    setLensCalibration(defaults);
    // This refers to the member itself, so a later lens setter changes what the caller sees; copy
    // it to keep the defaults.
    return lensCalib_;
}

// Resets the record, the timeline and the project flags, but leaves the lens calibration, nickname
// and output choices in total, such as the codec. The constructor calls it too, where a virtual
// call would not reach the player's override.
void MyAVPlayerSettings::initProjectFile() {
    project_ = ProjectFileData_t();
    total.currentTime = 0.0;
    total.currentPos = 0;
    total.duration = 0.0;
    total.trimingStart = 0.0;
    total.trimingEnd = 10000.0;
    bProject_ = false;
    bProjectEdit_ = false;
    outputFromProject_ = false;
    projectPath_.clear();
}

void MyAVPlayerSettings::releaseProjectFile() {
    // The slots close while the record and trim range still hold the project's values. The
    // notification goes last, so observers find the state already reset.
    closeSlotsForProjectRelease();
    initProjectFile();
    platform::NotificationCenter::defaultCenter().post(
        MSG_MyAVPlayerUpdate, dynamic_cast<const void*>(this), platform::Dictionary{{key::kNo, 0}});
}

void MyAVPlayerSettings::showErrorErrStr(const std::string& /*title*/, const std::string& message) {
    PlayerEnvironment::current()->displayWarning(message, "");
}

bool MyAVPlayerSettings::readProjectFile(const std::string& path) {
    if (!path.empty()) {
        // The release wipes both the record and projectPath_, so it has to come before either is
        // filled.
        if (bProject_) {
            releaseProjectFile();
        }
        projectPath_ = std::filesystem::absolute(path).string();
        ProjectFile file;
        // A file that reads well but lists no input counts as a failure too.
        if (file.ReadProjectFile(path.c_str(), &project_) == 0 && project_.inputCount > 0) {
            total.trimingStart = project_.trimStart.seconds();
            total.trimingEnd = project_.trimEnd.seconds();
            bProject_ = true;
            bProjectEdit_ = false;
            // A project from elsewhere only suggests where to export; the user confirms it.
            outputFromProject_ = !project_.outputPath.empty();
            // Missing inputs only cause a warning; the project stays loaded and the call still
            // returns true.
            reportMissingInputs();
            platform::NotificationCenter::defaultCenter().post(MSG_MyAVPlayerReadProject,
                                                               dynamic_cast<const void*>(this));
            return true;
        }
    }
    // The read goes straight into project_, so a failure has to reset the record and the path set
    // above. An empty path ends here as well and closes the current project. The warning takes the
    // name from the argument because projectPath_ is now empty.
    releaseProjectFile();
    auto environment = PlayerEnvironment::current();
    const std::string name = std::filesystem::path(path).filename().string();
    showErrorErrStr(environment->localize("IDS_ERR_TITLE"),
                    environment->localize("IDS_ERR_PROJECT") + "\n<" + name + ">");
    return false;
}

void MyAVPlayerSettings::reportMissingInputs() {
    std::string missing;
    for (int i = 0; i < std::min<int>(project_.inputCount, 2); ++i) {
        const std::string& path = project_.inputs[i].path;
        // With an error code supplied, a path that cannot be examined counts as missing instead of
        // throwing.
        std::error_code error;
        if (!isMediaPath(path) || !std::filesystem::is_regular_file(path, error)) {
            platform::Log::format("MyAVPlayer : project input %d is missing or not a movie or still",
                                  i);
            // Names are collected, without their folders, so that two missing inputs give one
            // warning, as in "a.mp4, b.jpg".
            missing += (missing.empty() ? "" : ", ") + std::filesystem::path(path).filename().string();
        }
    }
    if (!missing.empty()) {
        auto environment = PlayerEnvironment::current();
        showErrorErrStr(environment->localize("IDS_ERR_TITLE"),
                        environment->localize("IDS_ERR_PROJECT") + "\n<" + missing + ">");
    }
}

bool MyAVPlayerSettings::createProjectFile(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    // Working on a copy means a failed write leaves the live record, its edit flag and its path as
    // they were.
    ProjectFileData_t record = project_;
    record.trimStart = ProjectFile::timeFromSeconds(total.trimingStart);
    record.trimEnd = ProjectFile::timeFromSeconds(total.trimingEnd);
    for (int slot = 0; slot < 2; ++slot) {
        record.inputs[slot].start = ProjectFile::timeFromSeconds(projectSlotStart(slot));
        record.inputs[slot].duration = ProjectFile::timeFromSeconds(projectSlotDuration(slot));
    }
    record.sizeIndex = getOutputSize();
    ProjectFile file;
    if (file.CreateProjectFile(path.c_str(), &record) != 0) {
        return false;
    }
    project_ = std::move(record);
    bProjectEdit_ = false;
    // Made absolute so that the stored path still holds after a change of working directory.
    projectPath_ = std::filesystem::absolute(path).string();
    return true;
}

// A stitched panorama in slot 0 never counts as new, whether or not a project is loaded.
bool MyAVPlayerSettings::isProjectNew() const {
    if (bProject_ && !projectPath_.empty()) {
        return false;
    }
    return !slotZeroIsStitchedPanorama();
}

bool MyAVPlayerSettings::isProjectEdit() const {
    // The panorama only hides the flag here; bProjectEdit_ keeps its value and shows again once
    // slot 0 holds something else.
    return slotZeroIsStitchedPanorama() ? false : bProjectEdit_;
}

void MyAVPlayerSettings::setFileCount(int count) {
    // Only the low byte counts, and it is then capped at the two inputs: 5 gives 2, 256 gives 0.
    project_.inputCount = std::min<uint8_t>(static_cast<uint8_t>(count & 0xFF), 2);
}

std::string MyAVPlayerSettings::getProjectInputFileURL(int input) const {
    if (input != 0 && input != 1) {
        return {};
    }
    const std::string& path = project_.inputs[input].path;
    // The filter sits on the reading side: setFileNameUrl stores any text, so a path of another
    // type stays in the record but is not handed out.
    return isMediaPath(path) ? path : std::string();
}

// Changes the path alone; the number of inputs is set separately through setFileCount.
void MyAVPlayerSettings::setFileNameUrl(int input, const std::string& path) {
    if (input == 0 || input == 1) {
        project_.inputs[input].path = path;
    }
}

}  // namespace media
