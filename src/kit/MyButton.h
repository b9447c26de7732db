#pragma once
// The general push and toggle button: a five-strip skin (or one picture for every state when
// the image is no taller than the button), a title with normal, hover and disabled colours, an
// optional outline, balloon mode (hovering shows the pressed look) and a double-click action.
// Entering and leaving are ignored while selected (1) or disabled (4). Main thread only.

#include <QPointer>

#include <functional>

#include "kit/SkinnedButtonBase.h"

namespace kit {

class MyButton : public SkinnedButtonBase {
    Q_OBJECT

public:
    using Action = std::function<void(MyButton* sender)>;

    explicit MyButton(QWidget* parent);
    // The state of a button loaded from an interface file: disabled look, no image or title,
    // sized from its window.
    void awakeFromNib();

    void setMyCtrlButtonStrFontFontsizeColor(const QString& imageName, const QString& title,
                                             const QString& fontName, double fontSize,
                                             const QColor& colour);
    void setColorDisable(const std::optional<QColor>& colour);
    void setBalloonMode(bool on) { _replaceMO = on; }
    // Sent instead of the normal press on the second click of a double click; runs only while
    // the target lives.
    void setDoubleClickActionTarget(Action action, QObject* target);

    std::optional<QColor> _colorDisable;
    bool _replaceMO = false;

protected:
    void mouseEntered() override;
    void mouseExited() override;
    void pressed(QMouseEvent* event, int clickCount) override;
    void released(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Action keyAnction;
    QPointer<QObject> keyTarget;
    bool doubleClickSent_ = false;
};

}  // namespace kit
