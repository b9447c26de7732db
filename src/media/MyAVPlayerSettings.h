#pragma once
// The player's store of output, picture, calibration and lens settings, and the project record
// they share with the project file. The player derives from it and supplies the slot queries the
// project needs through the hooks at the end.
// Thread rule: main thread; no locks (the export only reads).

#include <string>

#include "media/PlayerTimeline.h"
#include "media/ProjectFileData.h"
#include "platform/Value.h"

namespace media {

class MyAVPlayerSettings {
public:
    // Lens presets by "LensType" number.
    static constexpr const char* kLensPresetNames[4] = {"NormalWithCover", "NormalWithoutCover",
                                                        "WaterproofInAir", "WaterproofInWater"};
    // The lens values' ranges; the player's lens values are read clamped into them.
    static constexpr double kMinLensRadius = 0.95;
    static constexpr double kMaxLensRadius = 1.05;
    static constexpr double kMinLensStitchPos = -10.0;
    static constexpr double kMaxLensStitchPos = 10.0;
    // Mode argument of the picture accessors.
    static constexpr int kModeProject = 1;
    static constexpr int kModeViewer = 2;

    MyAVPlayerSettings();
    virtual ~MyAVPlayerSettings() = default;

    // Output settings.
    std::string getOutputFile() const { return project_.outputPath; }
    std::string getOutputURL() const { return project_.outputPath; }
    void setOutputFile(const std::string& path);
    // True while the output path came from a project file and nobody has confirmed it since.
    bool isOutputFileFromProject() const { return outputFromProject_; }
    uint32_t getOutputSize() const { return project_.sizeIndex; }
    void setOutputSize(uint32_t index) { setMarking(project_.sizeIndex, index); }
    uint32_t getOutputAudio() const { return project_.audio; }
    void setOutputAudio(uint32_t audio) { setMarking(project_.audio, audio); }
    uint32_t getOutputYoutube() const { return project_.uploadTarget; }
    void setOutputYoutube(uint32_t target) { setMarking(project_.uploadTarget, target); }
    uint32_t getOutputExpander() const { return project_.expander; }
    void setOutputExpander(uint32_t expander) { setMarking(project_.expander, expander); }
    uint32_t getOutputDirection() const { return project_.direction; }
    void setOutputDirection(uint32_t direction) { setMarking(project_.direction, direction); }
    uint32_t getOutputYoutubeType() const { return project_.uploadType; }
    void setOutputYoutubeType(uint32_t type) { setMarking(project_.uploadType, type); }
    std::string getOutputYoutubeTitle() const { return project_.uploadTitle; }
    void setOutputYoutubeTitle(const std::string& title) { setText(project_.uploadTitle, title); }
    std::string getOutputYoutubeDescription() const { return project_.uploadDescription; }
    void setOutputYoutubeDescription(const std::string& text) {
        setText(project_.uploadDescription, text);
    }
    std::string getOutputSNSNinckname() const { return nickname_; }
    void setOutputSNSNinckname(const std::string& nickname) { nickname_ = nickname; }
    int getStillOutputSize() const { return total.indexStillSize; }
    void setStillOutputSize(int index);
    int getOutputAspect() const { return total.outputAspect; }
    void setOutputAspect(int aspect) { total.outputAspect = aspect; }
    int getOutputCodec() const { return total.outputCodec; }
    void setOutputCodec(int codec) { total.outputCodec = codec; }
    bool getOpticalFlowStitch() const { return total.OpticalFlowStitch; }
    void setOpticalFlowStitch(bool on) { total.OpticalFlowStitch = on; }

    // Picture settings by mode (1 project, 2 viewer; any other reads neutral, writes nothing).
    bool getSharpnessEnable(int mode) const;
    void setSharpnessEnableMode(bool enable, int mode);
    uint32_t getSharpness() const { return project_.sharpness.value; }
    void setSharpness(uint32_t level);
    uint32_t getContrast(int mode) const { return pictureValue(mode, &Words::contrast); }
    void setContrastMode(uint32_t value, int mode) { setPictureValue(value, mode, &Words::contrast); }
    uint32_t getBrightness(int mode) const { return pictureValue(mode, &Words::brightness); }
    void setBrightnessMode(uint32_t value, int mode) {
        setPictureValue(value, mode, &Words::brightness);
    }
    uint32_t getSaturation(int mode) const { return pictureValue(mode, &Words::saturation); }
    void setSaturationMode(uint32_t value, int mode) {
        setPictureValue(value, mode, &Words::saturation);
    }
    bool getBlending() const { return project_.blending != 0; }
    void setBlending(bool on) { setMarking(project_.blending, on ? 1u : 0u); }
    double getStitchPosition() const { return project_.stitchposition.value(); }
    void setStitchPosition(double position);
    bool getReverse() const { return project_.reverse != 0; }
    void setReverse(bool on) { project_.reverse = on ? 1 : 0; }
    bool getLittlePlanet() const { return project_.littleplanet != 0; }
    void setLittlePlanet(bool on) { project_.littleplanet = on ? 1 : 0; }
    int getViewRolling() const { return viewRolling_; }
    void setViewRolling(int rolling) { viewRolling_ = rolling; }
    int getWBSetting() const { return WBSetting_; }
    void setWBSetting(int preset) { WBSetting_ = preset; }
    int getModeEffect() const { return modeEffect_; }
    // The still metadata's "adjusted" mark for the last announced mode.
    bool isPictureAdjusted() const;

    // Per-input calibration (input 0 or 1).
    double getPan(int input) const;
    void setPanVal(int input, double value);
    double getTilt(int input) const;
    void setTiltVal(int input, double value);
    double getRoll(int input) const;
    void setRollVal(int input, double value);
    ProjectRational_t getDistance(int input) const;
    void setDistanceVal(int input, double value);

    // Posts "MyParamChanged" with the mode's picture settings.
    void setEffectParameter(int mode);

    // Lens calibration ("LENS_TYPE"), kept as handed over (it comes from the user's defaults).
    // It is read clamped: "LensType" into 0..3 (0 when no number), a preset's values into the
    // ranges above, and a missing or non-numeric value as neutral (1.0, 1.0, 0.0).
    void setLensCalibration(const platform::Dictionary& calibration);
    const platform::Dictionary& getLensCalibration() const { return lensCalib_; }
    bool hasLensCalibration() const { return hasLensCalib_; }
    void setLensType(int64_t type);
    int64_t getLensType() const;
    double getLensCalibRadiusA() const {
        return lensValue("RADIUSA", 1.0, kMinLensRadius, kMaxLensRadius);
    }
    double getLensCalibRadiusB() const {
        return lensValue("RADIUSB", 1.0, kMinLensRadius, kMaxLensRadius);
    }
    double getLensCalibStitchPos() const {
        return lensValue("STITCHPOS", 0.0, kMinLensStitchPos, kMaxLensStitchPos);
    }
    void setLensCalibLensALensBStitchPos(int64_t type, double radiusA, double radiusB,
                                         double stitchPos);
    const platform::Dictionary& resetLensCalibration();

    // Project glue.
    void initProjectFile();
    void releaseProjectFile();
    bool readProjectFile(const std::string& path);
    bool createProjectFile(const std::string& path);
    bool isProject() const { return bProject_; }
    bool isProjectNew() const;
    bool isProjectEdit() const;
    void setProjectEdit() { bProjectEdit_ = true; }
    int getFileCount() const { return project_.inputCount; }
    void setFileCount(int count);
    // The stored input path, when it names a movie or still; empty otherwise.
    std::string getProjectInputFileURL(int input) const;
    std::string getProjectFileName() const { return projectPath_; }
    void setFileNameUrl(int input, const std::string& path);
    void showErrorErrStr(const std::string& title, const std::string& message);
    const ProjectFileData_t& projectRecord() const { return project_; }

    // The common timeline and the output settings beside it.
    PlayerTotal_t total;

protected:
    // Hooks the player supplies.
    virtual void closeSlotsForProjectRelease() {}
    virtual double projectSlotStart(int /*slot*/) const { return 0.0; }
    virtual double projectSlotDuration(int /*slot*/) const { return 0.0; }
    virtual bool slotZeroIsStitchedPanorama() const { return false; }

private:
    struct Words {
        EffectWord_t contrast, brightness, saturation, sharpness;
    };

    void setMarking(uint32_t& field, uint32_t value);
    void setText(std::string& field, const std::string& value);
    uint32_t pictureValue(int mode, EffectWord_t Words::*word) const;
    void setPictureValue(uint32_t value, int mode, EffectWord_t Words::*word);
    EffectWord_t& projectWord(EffectWord_t Words::*word);
    double lensValue(const char* key, double neutral, double low, double high) const;
    bool setCalibration(int input, ProjectSignedRational_t ProjectInput_t::*field, double value);
    void reportMissingInputs();

    ProjectFileData_t project_;
    Words viewEffect_;
    int viewRolling_ = 0;
    int WBSetting_ = 0;
    int modeEffect_ = 0;
    std::string nickname_;
    platform::Dictionary lensCalib_;
    bool hasLensCalib_ = false;
    bool bProject_ = false;
    bool bProjectEdit_ = false;
    bool outputFromProject_ = false;
    std::string projectPath_;
};

}  // namespace media
