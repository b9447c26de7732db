#pragma once
// The floating lens-calibration panel of the dual-lens camera's pictures: a lens preset (with or
// without the lens cover, in the waterproof case under water or in air), each preset's two
// image-circle radii and stitch position, and the optical-flow seam option. Every change goes
// into the player's lens settings at once and is reported to the delegate; OK stores the player's
// whole lens calibration under "LENS_TYPE", the close button puts the stored one back.
// Main thread only.

#include <QComboBox>
#include <QPointer>
#include <QRect>

#include <cstdint>
#include <memory>

#include "kit/MyCheckBtn.h"
#include "kit/MyCustomView.h"
#include "kit/MyTextView.h"
#include "media/MyAVPlayerSettings.h"
#include "output/FloatingDialogBase.h"
#include "output/PictureValueSlider.h"
#include "viewer/LensCalibDialogDelegate.h"

namespace media {
class MyAVPlayer;
}

namespace viewer {

extern const kit::MyLayoutItem tableDataLensCalib[19];

class LensCalibDialog : public output::FloatingDialogBase {
    Q_OBJECT

public:
    static constexpr int kTableRows = 19;
    static constexpr const char* kDefaultsLensType = "LENS_TYPE";
    // Slider ranges: radii 0.95 to 1.05 in thousandths, stitch position -10 to 10 in hundredths.
    static constexpr double kMinRadius = media::MyAVPlayerSettings::kMinLensRadius;
    static constexpr double kMaxRadius = media::MyAVPlayerSettings::kMaxLensRadius;
    static constexpr double kMinStitchPos = media::MyAVPlayerSettings::kMinLensStitchPos;
    static constexpr double kMaxStitchPos = media::MyAVPlayerSettings::kMaxLensStitchPos;

    // `rectMain` is the owner window's frame in Qt global coordinates. The delegate (set with
    // setDelegate) is a QObject implementing LensCalibDialogDelegate.
    LensCalibDialog(std::shared_ptr<media::MyAVPlayer> player, const QRect& rectMain,
                    QWidget* owner = nullptr);
    ~LensCalibDialog() override;

    // The room the controls take: the union of the table's frames but for the three captions
    // placed inside their title bars; it is the background picture's.
    static QRect panelRect();

    // Actions: the preset popup, the sliders and the check box (changeValue), Default, OK and
    // the close button (the base's dialogDefault, dialogOK, dialogCancel).
    void changePopup();
    void changeValue() override { updateParameter(); }
    // The controls' values into the player, then to the delegate.
    void updateParameter();
    // The stored calibration into the player (the defaults stored when none is), then the
    // controls from the player.
    void getParameter();
    void changeLayout();
    void setWindowPosition(const QPoint& origin);

    QPointer<kit::MyTextView> text_Effect;
    QPointer<kit::MyCustomView> bg_Preset;
    QPointer<kit::MyTextView> text_Preset;
    QPointer<QComboBox> cmb_Preset;
    QPointer<kit::MyCustomView> bg_Radius;
    QPointer<kit::MyTextView> text_Radius;
    QPointer<kit::MyTextView> text_LensA;
    QPointer<output::PictureValueSlider> sld_LensA;
    QPointer<kit::MyTextView> text_LensB;
    QPointer<output::PictureValueSlider> sld_LensB;
    QPointer<kit::MyCustomView> bg_StitchPos;
    QPointer<kit::MyTextView> text_StitchPos;
    QPointer<output::PictureValueSlider> sld_StitchPos;
    QPointer<kit::MyCheckBtn> btn_OpticalFlow;
    QPointer<kit::MyTextView> text_OpticalFlow;

protected:
    void awakeFromNib() override;
    void showDefaults() override;
    void showStoredValues() override { getParameter(); }
    void storeValues() override;
    void tellDelegateClose() override;

private:
    // Puts the player's preset, values and flag into the controls without reporting.
    void showPlayerValues();
    LensCalibDialogDelegate* lensDelegate() const;

    std::shared_ptr<media::MyAVPlayer> player;
    QRect rectMain;
};

}  // namespace viewer
