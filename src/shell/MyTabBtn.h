#pragma once
// One tab of the tab bar: a five-row skin (row k is skin state k: 0 normal, 1 selected, 2 pressed,
// 3 hover, 4 disabled), a title, an optional icon strip whose row is the icon state, the alpha
// hit test of the skin and the pointer steps of a tab. Hover is not tracked by the tab itself:
// the tab controller follows the pointer over the whole bar, sends each tab its enter and exit
// and hands the move events to the tab that holds the bar's focus. Main thread only.

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include <optional>

namespace shell {

class MyTabBtn : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kStateNormal = 0;
    static constexpr int kStateSelected = 1;
    static constexpr int kStatePressed = 2;
    static constexpr int kStateHover = 3;
    static constexpr int kStateDisabled = 4;

    // State 4, no skin, empty title, size 0, pointer outside, icon state 0.
    explicit MyTabBtn(QWidget* parent);

    void setMyCtrlButtonStrFontFontsizeColor(const QString& imageName, const QString& title,
                                             const QString& fontName, double fontSize,
                                             const QColor& colour);
    // An absent colour is ignored.
    void setColorMouseOver(const std::optional<QColor>& colour);
    // The platform's enable, then state 4 for false and 0 for true.
    void setEnabled(bool on);
    void setBgState(int newState);
    int getBgState() const { return state; }
    void setICONState(int iconState);
    int getICONState() const { return stateICON; }
    void loadIconSize(const QString& imageName, const QSizeF& size);
    void deleteIcon();
    void setButtonPrevNext(MyTabBtn* prev, MyTabBtn* next);
    MyTabBtn* buttonPrev() const { return btn_prev; }
    MyTabBtn* buttonNext() const { return btn_next; }
    bool isMouseInside() const { return minout != 0; }
    bool hasSkin() const { return !imgWall.isNull(); }

    // The alpha (0 to 1) of the skin pixel under a position in the tab, read from the row that is
    // drawn for the current state; 0 without a skin or outside it.
    double getAlphaChannelPos(const QPointF& pos) const;

    // The pointer steps, sent by the tab controller; positions are in the tab. pointerMoved
    // answers the neighbour that takes the focus over, or null.
    void pointerEntered(const QPointF& pos);
    void pointerExited();
    MyTabBtn* pointerMoved(const QPointF& pos);
    // A hand-over gave this tab the focus.
    void tookFocus();

    QString btnstr;
    QString font;
    double fsize = 0.0;
    QColor color;
    std::optional<QColor> colorOver;
    QSizeF sizeICON;
    int stateICON = 0;
    int state = kStateDisabled;
    int minout = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool isFixedState() const { return state == kStateSelected || state == kStateDisabled; }
    void handlePress(QMouseEvent* event);

    QPixmap imgWall;
    QImage wallPixels_;  // the skin as pixels for the alpha test, made once per skin
    QPixmap imgICON;
    QPointer<MyTabBtn> btn_prev;
    QPointer<MyTabBtn> btn_next;
    bool pressTracked_ = false;
};

}  // namespace shell
