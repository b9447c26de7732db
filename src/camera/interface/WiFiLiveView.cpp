/*
 * Runs the live-view client for the connected camera and passes its frames and sound on. Start and
 * stop are posted to the facade's queue, where the client handle is kept in the device record. The
 * frame and sound handlers come in on the client's thread and see only the state under liveMutex_.
 * Each side copies or changes that state under the lock and releases it before calling the client,
 * the sound output or a delegate. A finished start or stop then advances the command sequence.
 */
#include "camera/interface/WiFiLiveView.h"

#include "camera/interface/WiFiCallbacks.h"
#include "camera/interface/WiFiLinkContext.h"
#include "camera/interface/WiFiNotifications.h"
#include "camera/interface/WiFiSequenceRunner.h"
#include "camera/liveview/AudioStream.h"
#include "camera/liveview/LVC.h"
#include "platform/Log.h"

using platform::Dictionary;
using platform::Value;

WiFiLiveView::WiFiLiveView(WiFiLinkContext& context, WiFiSequenceRunner& sequences)
    : context_(context), sequences_(sequences) {
    // setProcess calls this on the queue, and it takes liveMutex_, which is not recursive:
    // setProcess must not be called with that mutex held.
    context_.setProcessListener([this](int64_t process) {
        std::lock_guard<std::mutex> lock(liveMutex_);
        liveStartPending_ = process == 6;
    });
}

void WiFiLiveView::stopLiveClient() {
    WiFiDevice& device = context_.device();
    LiveViewContext* handle = device.lvc();
    {
        std::lock_guard<std::mutex> lock(liveMutex_);
        // Lowered before LVC_Stop, so that sound, and frames with no start pending, arriving
        // during the stop are dropped. The lock is released first, leaving the handlers free to
        // take it meanwhile.
        liveRunning_ = false;
    }
    if (handle != nullptr) {
        LVC_Stop(handle);
        device.setLvc(nullptr);
    }
}

void WiFiLiveView::stopSound() {
    std::shared_ptr<camera::AudioStream> audio;
    {
        std::lock_guard<std::mutex> lock(liveMutex_);
        // Taking the stream out under the lock hides it from later packets. A handler that already
        // copied the pointer keeps the object alive until it returns.
        audio = std::move(audioStream_);
        audioCount_ = 0;
        audioFlag_ = false;
    }
    if (audio) {
        audio->stopAudio();
    }
}

void WiFiLiveView::shutDown() {
    stopLiveClient();
    stopSound();
}

void WiFiLiveView::WiFiStartLiveview() {
    context_.async([this] { startLiveview(); });
}

void WiFiLiveView::startLiveview() {
    // A client still running would be lost with its handle: it goes first.
    shutDown();
    // Must precede LVC_Start: frames can arrive before liveRunning_ is set below, and the pending
    // flag raised here is what lets them through.
    context_.setProcess(6);
    WiFiDevice& device = context_.device();
    const int64_t product = device.product();
    LiveViewContext* handle = nullptr;
    if (product == 0) {
        handle = LVC_Start(KT410, &lvc_callback, &context_.owner(), nullptr, nullptr);
    } else if (product == 1 || product == 2) {
        auto audio = std::make_shared<camera::AudioStream>();
        const platform::Status st = audio->init(product == 1 ? 420 : 430);
        // A failed sound output is only logged; the client still starts and the picture does not
        // depend on it.
        if (!st.ok()) {
            platform::Log::format("WiFiInterface: live sound output: %s", st.message().c_str());
        }
        {
            // Stored before LVC_Start, so the stream is in place when the sound callback first
            // comes. Packets that arrive before liveRunning_ is set are still dropped.
            std::lock_guard<std::mutex> lock(liveMutex_);
            audioStream_ = audio;
            liveProduct_ = product;
        }
        handle = LVC_Start(static_cast<int>(product), &lvc_callback, &context_.owner(),
                           &lvc_callback_audio, &context_.owner());
    }
    device.setLvc(handle);
    {
        std::lock_guard<std::mutex> lock(liveMutex_);
        liveRunning_ = handle != nullptr;
        liveProduct_ = product;
    }
    // Only failure is answered here, including a product other than 0, 1 or 2, which leaves the
    // handle null. Success is reported by the frame handler.
    if (handle == nullptr) {
        context_.report([&](WiFiInterfaceDelegate& d, WiFiInterface* w) {
            d.myWiFiResultWiFiStartLiveview(w, false);
        });
    }
    // Called after a failed start as well, and without waiting for the first frame, so a sequence
    // does not stall here.
    sequences_.runNext();
}

void WiFiLiveView::WiFiStopLiveview() {
    context_.async([this] {
        shutDown();
        context_.report([&](WiFiInterfaceDelegate& d, WiFiInterface* w) {
            // The answer is true even when no client was running.
            d.myWiFiResultWiFiStopLiveview(w, true);
        });
        sequences_.runNext();
    });
}

void WiFiLiveView::notificationLiviView(const Dictionary& d) {
    bool pending = false;
    bool running = false;
    {
        std::lock_guard<std::mutex> lock(liveMutex_);
        pending = liveStartPending_;
        running = liveRunning_;
    }
    const Value::Bytes* buff = d.get(kWiFiKeyBuff).bytes();
    const uint8_t* bytes = buff != nullptr ? buff->data() : nullptr;
    const uint64_t size = buff != nullptr ? buff->size() : 0;
    // While the last request code is 6, a frame also answers the start, with true if it carries
    // bytes. The flag drops only when setProcess records another code.
    if (pending) {
        context_.report([&](WiFiInterfaceDelegate& dl, WiFiInterface* w) {
            dl.myWiFiResultWiFiStartLiveview(w, size > 0);
        });
    }
    if (pending || running) {
        context_.report([&](WiFiInterfaceDelegate& dl, WiFiInterface* w) {
            // The bytes are borrowed from the notification, so a delegate that keeps the frame
            // must copy it. A notification without a buffer is passed on as null with size 0.
            dl.myWiFiResultWiFiFrameLiveviewSize(w, bytes, size);
        });
    }
}

void WiFiLiveView::notificationAudio(const Dictionary& d) {
    std::shared_ptr<camera::AudioStream> audio;
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(liveMutex_);
        if (!liveRunning_ || liveProduct_ == 0 || !audioStream_) {
            return;
        }
        audio = audioStream_;
        ++audioCount_;
        // The eleventh packet triggers the start: ten are written ahead, and this one is written
        // below before startAudio. Raising the flag under the lock limits this to one attempt
        // until stopSound resets it, even if the attempt fails.
        if (!audioFlag_ && audioCount_ > 10) {
            audioFlag_ = true;
            start = true;
        }
    }
    const Value::Bytes* buff = d.get(kWiFiKeyBuff).bytes();
    if (buff != nullptr && !buff->empty()) {
        audio->audioWritePacketsSize(buff->data(), buff->size());
    }
    if (start) {
        const platform::Status st = audio->startAudio();
        if (!st.ok()) {
            platform::Log::format("WiFiInterface: live sound did not start: %s",
                                  st.message().c_str());
        }
    }
}
