#pragma once
// The facade's link to the camera: the flat interface's session, discovery (alternating between
// the two discovery targets, again each second while nothing answers), the connect with its
// bounded wait and its retries of a busy camera, the camera key, the user's disconnect, and the
// camera's notifications of a lost link, after which it looks for the camera again. After the
// user's disconnect only the user's next connect looks for the camera.
// Thread rule: the public W… operations may be called from any thread and post to the queue;
// everything else runs on the facade's queue.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/Value.h"

class WiFiLinkContext;
class WiFiLiveView;
class WiFiSequenceRunner;

class WiFiConnection {
public:
    WiFiConnection(WiFiLinkContext& context, WiFiLiveView& liveView, WiFiSequenceRunner& sequences);
    WiFiConnection(const WiFiConnection&) = delete;
    WiFiConnection& operator=(const WiFiConnection&) = delete;

    // Posted to the queue.
    void WiFiConnect();
    void WiFiSearchDevice();
    void WiFiLink();
    void WiFiDisconnect();

    // ---- queue only ----
    // A fresh session of the flat interface; queued sequence commands are dropped.
    void _wifiClientInitialize();
    // Live view, sound, sequences and the session all end; the device is forgotten.
    void _wifiTerminate();
    // A busy answer to the connect (request code 1).
    void retryConnect();
    // An answer to the user's disconnect (request code 2): a busy one is retried, any other
    // ends the link.
    void disconnectAnswered(bool busy);

    void notificationClientFound(const platform::Dictionary& d);
    void notificationConnect(const platform::Dictionary& d);
    void notificationNotify(const platform::Dictionary& d);

    // 410, 420, 430 for products 0, 1, 2; 0 otherwise.
    static int64_t convCameraType(int64_t product);
    // Product from the discovery reply's name field (at most 15 bytes); nothing for an unknown.
    static std::optional<int64_t> productFromName(const uint8_t* field, size_t size);

private:
    void connectDevice();
    void searchDevice();
    void link();
    // Bounds the wait for the connect just posted; a silent session counts as a failed connect.
    void awaitConnectAnswer();
    void startSearchTimer();
    // Reads the camera key of a single-lens camera; false when the camera gives none.
    bool readKey();
    void reportConnected(bool linked, int64_t camera);
    void reportNotConnected() { reportConnected(false, 0); }

    WiFiLinkContext& context_;
    WiFiLiveView& liveView_;
    WiFiSequenceRunner& sequences_;

    // ---- queue only ----
    int discoveryTarget_ = 0;
    int connectErrors_ = 0;
    bool sessionUsed_ = false;  // the current session has been asked to connect
    uint64_t searchTimerGeneration_ = 0;
    uint64_t connectWaitGeneration_ = 0;  // a new connect or its answer ends the last wait
    bool userDisconnected_ = false;       // set by the user's disconnect, cleared by a connect
};
