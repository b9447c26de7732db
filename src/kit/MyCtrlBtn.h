#pragma once
// A skinned control button with a fixed hover rectangle (x 8, y 10, 71 by 27) that moving the
// button does not change. A five-strip skin is required; the title is centred. Entering and
// leaving are ignored only while disabled. Main thread only.

#include "kit/SkinnedButtonBase.h"

namespace kit {

class MyCtrlBtn : public SkinnedButtonBase {
    Q_OBJECT

public:
    static constexpr QRectF kHoverRect{8, 10, 71, 27};

    explicit MyCtrlBtn(QWidget* parent);
    void awakeFromNib();

    void setMyCtrlButtonStrFontFontsizeColor(const QString& imageName, const QString& title,
                                             const QString& fontName, double fontSize,
                                             const QColor& colour);

protected:
    // The stored hover rectangle is registered again, not recomputed.
    void frameChanged() override;
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kit
