#pragma once
// Keeps one button of a window answering while a modal box blocks that window (the main
// window's close button): the window system hands a blocked window no clicks, so while a box is
// up a stand-in showing the button's picture stands over it as a window of the box's own family,
// which the box does not block; its click clicks the button. Follows nested boxes; gone once no
// box blocks the window. Main thread only.

#include <QAbstractButton>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace kit {

class BlockedButtonStandIn : public QObject {
    Q_OBJECT

public:
    explicit BlockedButtonStandIn(QAbstractButton* button);
    ~BlockedButtonStandIn() override;

    // The stand-in while it shows, else null.
    QWidget* standIn() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs on a later turn of the loop: Qt reports a block while it walks its window list,
    // which a new window must not change.
    void followLater();
    void follow();

    QPointer<QAbstractButton> button_;
    QPointer<QWidget> window_;
    bool blocked_ = false;
    std::unique_ptr<QWidget> standIn_;  // a window of its own, made at the first block
};

}  // namespace kit
