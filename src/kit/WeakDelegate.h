#pragma once
// A weak hold on a delegate interface. A delegate that is also a QObject (the pages and dialogs)
// is tracked through QPointer, so a destroyed delegate is simply not called; any other delegate
// must outlive its sender. Main thread only, like the senders that use it.

#include <QObject>
#include <QPointer>

namespace kit {

template <class Interface>
class WeakDelegate {
public:
    void set(Interface* delegate) {
        raw_ = delegate;
        object_ = dynamic_cast<QObject*>(delegate);
        tracked_ = object_ != nullptr;
    }
    // Null when none was set or a tracked delegate is gone.
    Interface* get() const {
        if (tracked_ && object_.isNull()) {
            return nullptr;
        }
        return raw_;
    }

private:
    Interface* raw_ = nullptr;
    QPointer<QObject> object_;
    bool tracked_ = false;
};

}  // namespace kit
