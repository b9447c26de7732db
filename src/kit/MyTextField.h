#pragma once
// An editable text field that calls its action on every key release, with itself as sender,
// also for keys that leave the text unchanged; the release is not passed on. Main thread only.

#include <QLineEdit>
#include <QPointer>

#include <functional>

namespace kit {

class MyTextField : public QLineEdit {
    Q_OBJECT

public:
    using Action = std::function<void(MyTextField* sender)>;

    explicit MyTextField(QWidget* parent) : QLineEdit(parent) {}
    // The action runs only while its target lives.
    void setKeyActionTarget(Action action, QObject* target);

protected:
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    Action keyAnction;
    QPointer<QObject> keyTarget;
};

}  // namespace kit
