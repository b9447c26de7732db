#pragma once
// The stitch window's effect dialog: sharpness switch and level, contrast, brightness,
// saturation, seam blending (smooth or sharp) and the stitch position. Every change is
// previewed through "MyParamChanged"; OK writes the values into the player's stitching project,
// Cancel (also on "MyEffectClosedPost") previews the stored values again. Both then hide the
// dialog and post "MyEffectClosed"; the stitch window lets it go (not from inside the post).
// Main thread only.

#include <QPointer>
#include <QWidget>

#include <memory>

#include "kit/MyCheckBtn.h"
#include "kit/MySlider.h"
#include "kit/MySliderDelegate.h"
#include "output/FloatingDialogBase.h"
#include "output/PictureAdjustment.h"
#include "output/PictureValueRows.h"
#include "output/PictureValueSlider.h"
#include "platform/NotificationCenter.h"
#include "platform/Value.h"

namespace media {
class MyAVPlayer;
}

namespace output {

inline constexpr const char* MSG_MyEffectClosed = "MyEffectClosed";
inline constexpr const char* MSG_MyEffectClosedPost = "MyEffectClosedPost";

// The stitch position's range in degrees, the arrows' step and what Reset restores.
struct StitchPosLimit {
    double minimum;
    double maximum;
    double step;
    double reset;
};
inline constexpr StitchPosLimit limitStitchPosData{-35.0, 35.0, 1.0, 0.0};

extern const kit::MyLayoutItem tableDataEffect[25];

class EffectDialog : public FloatingDialogBase, public kit::MySliderDelegate {
    Q_OBJECT

public:
    static constexpr int kTableRows = 25;
    static constexpr int kDefaultSharpness = PictureAdjustment::kDefaultSharpness;
    static constexpr int kDefaultPicture = PictureAdjustment::kDefaultPicture;
    static constexpr int kMaxSharpness = PictureValueRows::kMaxSharpness;
    // The table puts the stitch row on the blending band and its right end beyond the panel:
    // the row sits in a view moved by this much, and the corner cross at kClosePosition.
    static constexpr int kRowShiftX = -31;
    static constexpr int kRowShiftY = 40;
    static constexpr QPoint kClosePosition{338, 8};

    // `player` may be null: the dialog then shows and previews the defaults and stores nothing.
    // `rectMain` is the owner window's frame in Qt global coordinates.
    EffectDialog(std::shared_ptr<media::MyAVPlayer> player, const QRect& rectMain,
                 QWidget* owner = nullptr);
    ~EffectDialog() override;

    void changeValue() override;
    void clickCheck(kit::MyCheckBtn* sender);
    void onBtnPos(double direction);
    void readProjectFile();
    void mySliderDidChangeValue(kit::MySlider* slider, int trimMoved) override;
    void setWindowPosition(const QPoint& origin);

    QPointer<kit::MyTextView> text_Effect;
    QPointer<kit::MyTextView> text_Color;
    QPointer<kit::MyTextView> text_Sharpness;
    QPointer<PictureValueSlider> sld_Sharpness;
    QPointer<kit::MyCheckBtn> btn_sharpness;
    QPointer<kit::MyTextView> text_Contrast;
    QPointer<PictureValueSlider> sld_Contrast;
    QPointer<kit::MyTextView> text_Brightness;
    QPointer<PictureValueSlider> sld_Brightness;
    QPointer<kit::MyTextView> text_Saturation;
    QPointer<PictureValueSlider> sld_Saturation;
    QPointer<kit::MyTextView> text_Blending;
    QPointer<kit::MyCheckBtn> btn_Smooth;
    QPointer<kit::MyTextView> text_Smooth;
    QPointer<kit::MyCheckBtn> btn_Sharp;
    QPointer<kit::MyTextView> text_Sharp;
    QPointer<QWidget> view_pos;  // encloses the stitch row
    QPointer<kit::MyTextView> text_pos;
    QPointer<kit::MyButton> btn_pos_left;
    QPointer<kit::MyButton> btn_pos_right;
    QPointer<kit::MySlider> sld_pos;
    QPointer<kit::MyTextView> text_pos_val;

protected:
    void awakeFromNib() override;
    void showDefaults() override;
    void showStoredValues() override;
    void storeValues() override;
    void tellDelegateClose() override;

private:
    struct Values {
        PictureAdjustment picture;
        bool blending = true;
        float stitchPos = 0.0f;
    };
    Values storedValues() const;
    void showValues(const Values& values);
    void setupRow();
    void showPosition();
    void positionMoved();
    float position() const { return static_cast<float>(sld_pos->rawValue()); }
    platform::Dictionary previewInfo() const;

    std::shared_ptr<media::MyAVPlayer> player;
    PictureValueRows pictureRows_;
    // Last: they unregister first.
    platform::NotificationCenter::Token readProjectToken_;
    platform::NotificationCenter::Token closedPostToken_;
};

}  // namespace output
