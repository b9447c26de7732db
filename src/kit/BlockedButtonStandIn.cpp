/*
 * Lets a button be clicked while a modal box blocks its window, by laying a small top-level
 * picture of it over the same spot. The event filter notes when the window is blocked or unblocked
 * and schedules follow, which compares the current state with what is needed and shows, moves or
 * hides the picture. A click on the picture goes back to the real button through a callback.
 */
#include "kit/BlockedButtonStandIn.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <utility>

namespace kit {

namespace {

// The button's picture as its window last drew it; a press and a release inside it click.
class ButtonPicture : public QWidget {
public:
    explicit ButtonPicture(std::function<void()> click)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
          click_(std::move(click)) {
        setObjectName("BlockedButtonStandIn");
        setAttribute(Qt::WA_ShowWithoutActivating);
    }

    void setPicture(const QPixmap& picture) {
        picture_ = picture;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawPixmap(rect(), picture_);
    }
    void mousePressEvent(QMouseEvent* event) override {
        pressed_ = event->button() == Qt::LeftButton;
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const bool inside = rect().contains(event->position().toPoint());
        if (pressed_ && inside && event->button() == Qt::LeftButton) {
            // Cleared before the callback, since the click may run code that hides this widget or
            // starts another event loop.
            pressed_ = false;
            click_();
            return;
        }
        pressed_ = false;
    }

private:
    std::function<void()> click_;
    QPixmap picture_;
    bool pressed_ = false;
};

}  // namespace

// The button is the parent, so this object dies with it. The window is looked up once, here, so
// the button must already sit in its final window.
BlockedButtonStandIn::BlockedButtonStandIn(QAbstractButton* button)
    : QObject(button), button_(button), window_(button->window()) {
    window_->installEventFilter(this);
}

BlockedButtonStandIn::~BlockedButtonStandIn() = default;

QWidget* BlockedButtonStandIn::standIn() const {
    return standIn_ && standIn_->isVisible() ? standIn_.get() : nullptr;
}

bool BlockedButtonStandIn::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == window_ && (type == QEvent::WindowBlocked || type == QEvent::WindowUnblocked)) {
        blocked_ = type == QEvent::WindowBlocked;
        followLater();
    } else if (watched == standIn_.get() && type == QEvent::WindowBlocked) {
        // A box opened over the box the stand-in belongs to.
        followLater();
    }
    return QObject::eventFilter(watched, event);
}

void BlockedButtonStandIn::followLater() {
    // The timer is bound to this object, so a pending call is dropped if the object is destroyed
    // first.
    QTimer::singleShot(0, this, [this] { follow(); });
}

void BlockedButtonStandIn::follow() {
    QWindow* box = QGuiApplication::modalWindow();
    const bool needed = blocked_ && box != nullptr && button_ && window_ && button_->isVisible() &&
                        window_->isVisible();
    if (!needed) {
        if (standIn_) {
            // Hidden, not destroyed, so the next block reuses the same widget and its callback.
            standIn_->hide();
        }
        return;
    }
    if (!standIn_) {
        // The callback holds a guarded pointer, so a click after the button has gone does nothing.
        standIn_ = std::make_unique<ButtonPicture>([guard = button_] {
            if (guard) {
                guard->click();
            }
        });
        standIn_->installEventFilter(this);
    }
    const QPoint inWindow = button_->mapTo(window_, QPoint(0, 0));
    // Grabbed anew on each run, so the picture matches the button's present look and size.
    static_cast<ButtonPicture*>(standIn_.get())
        ->setPicture(window_->grab(QRect(inWindow, button_->size())));
    standIn_->setGeometry(QRect(button_->mapToGlobal(QPoint(0, 0)), button_->size()));
    (void)standIn_->winId();
    if (QWindow* handle = standIn_->windowHandle(); handle->transientParent() != box) {
        // A window of the box's family is not blocked by it.
        handle->setTransientParent(box);
    }
    standIn_->show();
    standIn_->raise();
}

}  // namespace kit
