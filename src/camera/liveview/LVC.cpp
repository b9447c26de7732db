/*
 * Wraps one or two streaming clients per camera in a handle for C-style callers. The start call
 * makes the handle, the setter may change it while the streams run, and the stop call frees it, so
 * the pointer must not be used afterwards. The one-shot fetch needs no handle.
 */
#include "camera/liveview/LVC.h"

#include <memory>

#include "camera/liveview/LiveViewClient.h"

struct LiveViewContext {
    std::unique_ptr<camera::LiveViewClient> video;
    std::unique_ptr<camera::LiveViewClient> audio;
};

LiveViewContext* LVC_Start(int product, LVC_Callback videoCallback, void* videoUser,
                           LVC_Callback audioCallback, void* audioUser) {
    if (product < KT410 || product > KT430) {
        return nullptr;
    }
    auto* context = new LiveViewContext;
    // Without an audio callback this pointer stays empty, so later code tests it before use.
    if (audioCallback != nullptr) {
        context->audio = std::make_unique<camera::LiveViewClient>(product, true);
        context->audio->Start(audioCallback, audioUser);
    }
    context->video = std::make_unique<camera::LiveViewClient>(product, false);
    context->video->Start(videoCallback, videoUser);
    return context;
}

void LVC_Stop(LiveViewContext* handle) {
    if (handle == nullptr) {
        return;
    }
    if (handle->video) {
        handle->video->Stop();
        handle->video.reset();
    }
    if (handle->audio) {
        handle->audio->Stop();
        handle->audio.reset();
    }
    delete handle;
}

int LVC_OneShot(int product, LVC_Callback callback, void* user, int attempts) {
    if (product < KT410 || product > KT430) {
        return 1;
    }
    return camera::LiveViewClient::OneShot(product, callback, user, attempts);
}

void LVC_SetDisableTimeout(LiveViewContext* handle, int value) {
    if (handle == nullptr) {
        return;
    }
    for (auto* client : {handle->video.get(), handle->audio.get()}) {
        // Clients of the other products are left as they are, whatever value is passed.
        if (client != nullptr && client->product() == KT430) {
            client->setDisableTimeout(value != 0);
        }
    }
}
