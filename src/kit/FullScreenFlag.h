#pragma once
// Follows the title bar's full-screen button: every MSG_WindowFull post flips the flag. It starts
// clear (the program starts in a window). Menus read it to decide whether closing closes their
// window or only hides it. Read on the main thread; a post from another thread is carried there.

#include <QObject>

#include "platform/NotificationCenter.h"

namespace kit {

class FullScreenFlag : public QObject {
    Q_OBJECT

public:
    explicit FullScreenFlag(QObject* parent = nullptr);

    bool isOn() const { return on_; }
    void toggle() { on_ = !on_; }

private:
    bool on_ = false;
    platform::NotificationCenter::Token token_;
};

}  // namespace kit
