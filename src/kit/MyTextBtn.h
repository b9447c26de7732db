#pragma once
// A text-only button on a background colour by state (normal; selected, pressed and hover;
// disabled), with a hover title colour and an optional outline. Entering and leaving are ignored
// only while disabled. Main thread only.

#include "kit/SkinnedButtonBase.h"

namespace kit {

class MyTextBtn : public SkinnedButtonBase {
    Q_OBJECT

public:
    explicit MyTextBtn(QWidget* parent);
    void awakeFromNib();

    void setMyCtrlButtonFontFontsizeColor(const QString& title, const QString& fontName,
                                          double fontSize, const QColor& colour);
    // Clears the inside flag as well.
    void setBgState(int newState) override;
    void setColorBG(const std::optional<QColor>& colour) { _colorBG = colour; }
    void setColorBGMouseOver(const std::optional<QColor>& colour) { _colorBGMouseOver = colour; }
    void setColorBGDisable(const std::optional<QColor>& colour) { _colorBGDisable = colour; }

    std::optional<QColor> _colorBG;
    std::optional<QColor> _colorBGMouseOver;
    std::optional<QColor> _colorBGDisable;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kit
