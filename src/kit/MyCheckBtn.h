#pragma once
// Check boxes and radio buttons: a five-strip skin is required (strip 0 unchecked, 1 checked,
// 4 disabled); no hover. A press on an enabled button flips unchecked and checked, then Qt's
// press runs. Without a skin nothing is drawn, title included. Main thread only.

#include "kit/SkinnedButtonBase.h"

namespace kit {

class MyCheckBtn : public SkinnedButtonBase {
    Q_OBJECT

public:
    explicit MyCheckBtn(QWidget* parent) : SkinnedButtonBase(parent) {}
    // Loaded from an interface file: the same values as made in code; the frame is left alone.
    void awakeFromNib();

    void setMyCtrlButtonStrFontFontsizeColor(const QString& imageName, const QString& title,
                                             const QString& fontName, double fontSize,
                                             const QColor& colour);

protected:
    void mouseEntered() override {}
    void mouseExited() override {}
    void pressed(QMouseEvent* event, int clickCount) override;
    void released(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kit
