#pragma once
// A thin holder of one video client of the single-lens 4K camera.
// Thread rule: one thread at a time.

#include <memory>

#include "camera/liveview/LiveViewClient.h"

namespace camera {

class LiveViewInterface {
public:
    ~LiveViewInterface();
    // Answers 1.
    int Start(LiveViewClient::Callback callback, void* user);
    void Stop();

private:
    std::unique_ptr<LiveViewClient> client_;
};

}  // namespace camera
