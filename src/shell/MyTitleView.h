#pragma once
// The controls of the title bar: icon, title text, the Merge, account and About buttons and the
// minimise, full-screen and close buttons, laid out for the bar's width with the right-hand
// controls keeping their distance from the right edge. Every button and pointer gesture becomes
// a notification whose object is the host title bar; the title follows "MSG_ProjectFile".
// `fullscreen` is the bar's own record: it changes only through its minimise and full-screen
// actions. Main thread only; a "MSG_ProjectFile" posted elsewhere is shown on the main thread.

#include <QPointer>
#include <QRectF>
#include <QString>

#include <memory>
#include <string_view>

#include "kit/MyButton.h"
#include "kit/MyCustomView.h"
#include "kit/MyLayout.h"
#include "kit/MyTextBtn.h"
#include "kit/MyTextView.h"
#include "kit/MyViewController.h"
#include "platform/NotificationCenter.h"

namespace shell {

extern const kit::MyLayoutItem tableDataTitle[10];

class MyTitleView : public kit::MyViewController {
    Q_OBJECT

public:
    static constexpr int kTableRows = 10;
    static constexpr const char* kProductName = "ZELMAR Sphere Studio";

    // A title view over {0, 0, rect's size}, its controls set up and laid out.
    static MyTitleView* create(const QRectF& rect, QWidget* parent);
    explicit MyTitleView(QWidget* parent);

    void setFrame(const QRectF& frame);
    void changeLayout();
    void notifyProjectFile(const platform::Dictionary& userInfo);

    void onBtnIcon() {}
    void onBtnMerge();
    void onBtnSNS();
    void onBtnAbout();
    void onBtnMin();
    void onBtnMax();
    void onBtnClose();

    std::unique_ptr<kit::MyLayout> layout;
    // The host title bar: the object of every notification posted here.
    QPointer<QObject> delegate;
    bool fullscreen = false;

    QPointer<kit::MyCustomView> view_bg;
    QPointer<kit::MyButton> btnIcon;
    QPointer<kit::MyTextView> textTitle;
    QPointer<kit::MyTextBtn> btnMarge;
    QPointer<kit::MyTextBtn> btnSNS;
    QPointer<kit::MyTextBtn> btnAbout;
    QPointer<kit::MyButton> btnMin;
    QPointer<kit::MyButton> btnMax;
    QPointer<kit::MyButton> btnClose;

protected:
    // A press that reaches the view is one outside its buttons.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void awakeFromNib();
    void post(std::string_view name, const platform::Dictionary& info = {});

    platform::NotificationCenter::Token projectFileToken_;
};

}  // namespace shell
