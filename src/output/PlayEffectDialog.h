#pragma once
// The viewer's picture-adjustment dialog: a sharpness switch and level, and contrast, brightness
// and saturation. Every change is previewed at once through "MyParamChanged"; OK stores the
// values as the player's viewer values, Cancel puts the stored values back and previews them.
// The seam blending rides along unchanged from the player; the seam offset is not sent, so the
// view keeps its calibration's. A project read reloads the controls without a preview.
// Main thread only.

#include <QPointer>

#include <memory>

#include "kit/MyCheckBtn.h"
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

class PlayEffectDialog;

// Told when OK or Cancel was pressed; it closes the dialog and lets it go (not from inside the
// call).
class PlayEffectDialogDelegate {
public:
    virtual ~PlayEffectDialogDelegate() = default;
    virtual void PlayEffectDialogOnBtnClose(PlayEffectDialog* sender, bool close) = 0;
};

extern const kit::MyLayoutItem tableDataPlayEffect[16];

class PlayEffectDialog : public FloatingDialogBase {
    Q_OBJECT

public:
    static constexpr int kTableRows = 16;
    static constexpr int kDefaultSharpness = PictureAdjustment::kDefaultSharpness;
    static constexpr int kDefaultPicture = PictureAdjustment::kDefaultPicture;

    // `player` may be null: the dialog then shows and previews the defaults and stores nothing.
    // `rectMain` is the owner window's frame in Qt global coordinates.
    PlayEffectDialog(std::shared_ptr<media::MyAVPlayer> player, const QRect& rectMain,
                     QWidget* owner);
    ~PlayEffectDialog() override;

    // Actions of the controls (Default, OK and Cancel are the base's).
    void changeValue() override;
    void clickCheck();
    void readProjectFile();

    QPointer<kit::MyTextView> text_Effect;
    QPointer<kit::MyTextView> text_Enable;
    QPointer<kit::MyCheckBtn> btn_Enable;
    QPointer<kit::MyTextView> text_Sharpness;
    QPointer<PictureValueSlider> sld_Sharpness;
    QPointer<kit::MyTextView> text_Contrast;
    QPointer<PictureValueSlider> sld_Contrast;
    QPointer<kit::MyTextView> text_Brightness;
    QPointer<PictureValueSlider> sld_Brightness;
    QPointer<kit::MyTextView> text_Saturation;
    QPointer<PictureValueSlider> sld_Saturation;
    QPointer<kit::MyButton> btn_close;

protected:
    void awakeFromNib() override;
    void showDefaults() override;
    void showStoredValues() override;
    void storeValues() override;
    void tellDelegateClose() override;

private:
    PictureAdjustment storedValues() const;
    void showValues(const PictureAdjustment& values);
    bool switchOn() const { return btn_Enable->getBgState() == 1; }
    platform::Dictionary previewInfo() const;

    std::shared_ptr<media::MyAVPlayer> player;
    PictureValueRows pictureRows_;
    platform::NotificationCenter::Token readProjectToken_;  // last: unregisters first
};

}  // namespace output
