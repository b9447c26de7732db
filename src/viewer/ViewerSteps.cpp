/*
 * Maps a widget to the step sequence it must queue on. A lookup walks from the widget up its
 * parents and compares each with the owners in a registry that constructors and destructors keep
 * current. With no match it ends at the loose sequence. Main thread only, since the registry has
 * no lock.
 */
#include "viewer/ViewerSteps.h"

#include <QVariant>

#include <algorithm>
#include <vector>

namespace viewer {

namespace {

constexpr const char* kAnchorProperty = "viewerStepsAnchor";

std::vector<ViewerSteps*>& owners() {
    static std::vector<ViewerSteps*> live;
    return live;
}

platform::MainQueueSteps& loose() {
    // Lives for the application's life, as the shared dialog that may use it.
    static auto* steps = new platform::MainQueueSteps();
    return *steps;
}

}  // namespace

// The owner's address serves for comparison alone and is not dereferenced here.
ViewerSteps::ViewerSteps(const QObject* owner) : owner_(owner) {
    owners().push_back(this);
}

ViewerSteps::~ViewerSteps() {
    std::vector<ViewerSteps*>& live = owners();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

platform::MainQueueSteps& ViewerSteps::of(const QObject* member) {
    // One anchor at most is followed, so two members that follow each other cannot loop.
    bool followed = false;
    for (const QObject* o = member; o != nullptr;) {
        for (ViewerSteps* s : owners()) {
            if (s->owner_ == o) {
                return s->steps_;
            }
        }
        // The anchor is tried before the parent, so a dialog parented elsewhere still reaches its
        // window's sequence. A deleted anchor reads as null and the walk goes on to the parent.
        if (!followed) {
            const QPointer<QObject> anchor =
                o->property(kAnchorProperty).value<QPointer<QObject>>();
            if (anchor) {
                followed = true;
                o = anchor.data();
                continue;
            }
        }
        o = o->parent();
    }
    return loose();
}

void ViewerSteps::follow(QObject* member, QObject* anchor) {
    member->setProperty(kAnchorProperty, QVariant::fromValue(QPointer<QObject>(anchor)));
}

bool ViewerSteps::Overall::idle() const {
    return loose().idle() && std::all_of(owners().begin(), owners().end(),
                                         [](const ViewerSteps* s) { return s->steps_.idle(); });
}

const ViewerSteps::Overall& ViewerSteps::shared() {
    static const Overall overall;
    return overall;
}

}  // namespace viewer
