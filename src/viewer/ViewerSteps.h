#pragma once
// Sequences of settling waits (after a seek, after the play panel is hidden or shown for
// tracking, before the cinematic-edit panel goes) and of what follows them, one per viewer
// window. The window, its overlay and the cinematic-edit dialog while it serves the window share
// the window's sequence, so that a wait in one holds back what the others do next, in the order
// of the calls, while the event loop goes on turning; another window's clicks do not wait. Their
// buttons' clicks are steps too: a click during a wait runs after it, as it would have behind a
// blocked event loop. Widgets outside every window share one loose sequence. Main thread only.

#include <QAbstractButton>
#include <QObject>
#include <QPointer>

#include <functional>

#include "platform/MainQueueSteps.h"

namespace viewer {

class ViewerSteps {
public:
    // The sequence of `owner` and of everything inside it; destroying it drops what it holds.
    explicit ViewerSteps(const QObject* owner);
    ~ViewerSteps();
    ViewerSteps(const ViewerSteps&) = delete;
    ViewerSteps& operator=(const ViewerSteps&) = delete;

    // The sequence of the nearest owner around `member` (itself, a parent, or what it follows);
    // the loose sequence when there is none.
    static platform::MainQueueSteps& of(const QObject* member);
    // `member`, which lives outside the window it serves (a shared dialog), uses the sequence
    // that `anchor` uses, for as long as the anchor lives.
    static void follow(QObject* member, QObject* anchor);

    // Every sequence at once: idle while none of them waits or holds a step.
    class Overall {
    public:
        bool idle() const;
    };
    static const Overall& shared();

    // Each click of the button runs the action on the owner (a member function, or a callable
    // taking Owner&) as a step of the owner's sequence, dropped if the owner has gone by then.
    template <class Owner, class Action>
    static void connectClicks(QAbstractButton* button, Owner* owner, Action action) {
        QObject::connect(button, &QAbstractButton::clicked, owner, [owner, action] {
            of(owner).then([guard = QPointer<Owner>(owner), action] {
                if (guard) {
                    std::invoke(action, *guard);
                }
            });
        });
    }

private:
    const QObject* const owner_;
    platform::MainQueueSteps steps_;
};

}  // namespace viewer
