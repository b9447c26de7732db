/*
 * Holds at most one video client for product 1; each start first ends the running stream and then
 * makes a new client.
 */
#include "camera/liveview/LiveViewInterface.h"

namespace camera {

LiveViewInterface::~LiveViewInterface() { Stop(); }

int LiveViewInterface::Start(LiveViewClient::Callback callback, void* user) {
    Stop();
    client_ = std::make_unique<LiveViewClient>(1, false);
    client_->Start(callback, user);
    return 1;
}

void LiveViewInterface::Stop() {
    if (client_) {
        client_->Stop();
        client_.reset();
    }
}

}  // namespace camera
