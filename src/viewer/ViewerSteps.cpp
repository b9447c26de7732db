#include "viewer/ViewerSteps.h"

namespace viewer {

platform::MainQueueSteps& ViewerSteps::shared() {
    // Lives for the application's life, as the shared dialog that uses it.
    static auto* steps = new platform::MainQueueSteps();
    return *steps;
}

}  // namespace viewer
