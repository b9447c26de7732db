#pragma once
// The window of every dialog, popup and panel: a transparent, non-opaque window that can become
// active. This class is always borderless, whatever style it is asked for; MyCustomPanelWithTitle
// keeps the style it is given. Modal runs end with a code (1 OK, 0 cancel, -1 failed merge); a
// panel closed while running modally ends the run with 0. Main thread only.

#include <QEventLoop>
#include <QPointer>
#include <QRectF>
#include <QWidget>

namespace kit {

class MyCustomPanel : public QWidget {
    Q_OBJECT

public:
    // The style is ignored: the panel is borderless.
    explicit MyCustomPanel(QWidget* owner, Qt::WindowFlags style = {});

    bool canBecomeKeyWindow() const { return true; }
    // Places the window on a frame in global (screen) coordinates, rounded once.
    void setFrame(const QRectF& frame);

    // Shows the panel application-modal and returns the code it was stopped with; the panel is
    // ordered out when the run ends.
    int runModal();
    void stopModalWithCode(int code);
    bool isRunningModal() const { return loop_ != nullptr; }

    // Activates the panel and raises it above the other windows.
    void makeKeyAndOrderFront();

protected:
    MyCustomPanel(QWidget* owner, Qt::WindowFlags style, bool keepStyle);
    void hideEvent(QHideEvent* event) override;

private:
    QEventLoop* loop_ = nullptr;  // the running modal loop, owned by runModal's frame
};

}  // namespace kit
