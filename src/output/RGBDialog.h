#pragma once
// The custom white-balance dialog: red, green and blue gains from 0.5 to 1.5. It previews the
// stored gains when it opens and every change after, through "MyEffectColorChanged"; OK stores
// the gains in the user defaults, Cancel puts the stored gains back and previews them.
// Main thread only.

#include <QPointer>

#include <array>
#include <memory>
#include <string_view>

#include "output/FloatingDialogBase.h"
#include "output/PictureValueRows.h"
#include "output/PictureValueSlider.h"
#include "platform/Value.h"

namespace media {
class MyAVPlayer;
}

namespace output {

// The gains to preview: object the dialog, {"R", "G", "B": gains as numbers, 0.5 to 1.5}.
inline constexpr std::string_view MSG_MyEffectColorChanged = "MyEffectColorChanged";
namespace key {
inline constexpr std::string_view kRed = "R";
inline constexpr std::string_view kGreen = "G";
inline constexpr std::string_view kBlue = "B";
}  // namespace key

class RGBDialog;

// Told when OK or Cancel was pressed; it closes the dialog and lets it go (not from inside the
// call).
class RGBDialogDelegate {
public:
    virtual ~RGBDialogDelegate() = default;
    virtual void RGBDialogOnBtnClose(RGBDialog* sender, bool close) = 0;
};

extern const kit::MyLayoutItem tableDataRGB[14];

class RGBDialog : public FloatingDialogBase {
    Q_OBJECT

public:
    static constexpr int kTableRows = 14;
    // The user defaults of the custom preset's gains.
    static constexpr const char* kDefaultsRed = "COLOR_R";
    static constexpr const char* kDefaultsGreen = "COLOR_G";
    static constexpr const char* kDefaultsBlue = "COLOR_B";
    static constexpr double kMinGain = 0.5;
    static constexpr double kMaxGain = 1.5;

    // The gains do not live in the player; it is kept for the page's sake. `rectMain` is the
    // owner window's frame in Qt global coordinates.
    RGBDialog(std::shared_ptr<media::MyAVPlayer> player, const QRect& rectMain, QWidget* owner);
    ~RGBDialog() override;

    // A stored gain: the value of the key when it is a number from 0.5 to 1.5, else 1.0.
    static double storedGain(const char* defaultsKey);

    // The sliders' action (Reset, OK and Cancel are the base's).
    void changeValue() override;

    QPointer<kit::MyTextView> text_RGB;
    QPointer<kit::MyTextView> text_R;
    QPointer<PictureValueSlider> sld_R;
    QPointer<kit::MyTextView> text_Value_R;
    QPointer<kit::MyTextView> text_G;
    QPointer<PictureValueSlider> sld_G;
    QPointer<kit::MyTextView> text_Value_G;
    QPointer<kit::MyTextView> text_B;
    QPointer<PictureValueSlider> sld_B;
    QPointer<kit::MyTextView> text_Value_B;

protected:
    void awakeFromNib() override;
    void showDefaults() override;
    void showStoredValues() override;
    void storeValues() override;
    void tellDelegateClose() override;

private:
    struct Channel {
        PictureValueSlider* slider;
        kit::MyTextView* value;
        const char* defaultsKey;
        std::string_view infoKey;
    };
    std::array<Channel, 3> channels() const;
    // Puts gains into the sliders without previewing each one.
    void showGains(double red, double green, double blue);

    std::shared_ptr<media::MyAVPlayer> player;
    PictureValueRows gainRows_;
};

}  // namespace output
