#pragma once
// The viewer's one sequence of settling waits (after a seek, after the play panel is hidden or
// shown for tracking, before the cinematic-edit panel goes) and of what follows them. The page,
// its overlay and the cinematic-edit dialog share it, so that a wait in one holds back what the
// others do next, in the order of the calls, while the event loop goes on turning. Their
// buttons' clicks are steps too: a click during a wait runs after it, as it would have behind a
// blocked event loop. Main thread only.

#include <QAbstractButton>
#include <QObject>
#include <QPointer>

#include <functional>

#include "platform/MainQueueSteps.h"

namespace viewer {

class ViewerSteps {
public:
    static platform::MainQueueSteps& shared();

    // Each click of the button runs the action on the owner (a member function, or a callable
    // taking Owner&) as a step, dropped if the owner has gone by then.
    template <class Owner, class Action>
    static void connectClicks(QAbstractButton* button, Owner* owner, Action action) {
        QObject::connect(button, &QAbstractButton::clicked, owner, [owner, action] {
            shared().then([guard = QPointer<Owner>(owner), action] {
                if (guard) {
                    std::invoke(action, *guard);
                }
            });
        });
    }
};

}  // namespace viewer
