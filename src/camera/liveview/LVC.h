#pragma once
// The flat interface of the live-view client: start and stop a camera's live picture (and its
// sound), switch off receive time-outs, and fetch one frame on the calling thread. Parts reach
// the callbacks on the clients' own callback threads (LVC_OneShot: on the caller's thread).
// Thread rule: a handle is started, changed and stopped from one thread at a time.

#include <cstdint>

// Camera products.
enum _LVC_DV {
    KT410 = 0,  // the single-lens camera
    KT420 = 1,  // the single-lens 4K camera
    KT430 = 2,  // the dual-lens camera
};

// Part callback: the bytes belong to the client and are freed after the call returns.
using LVC_Callback = void (*)(const uint8_t* bytes, int32_t size, void* user);

// Opaque: the video client and, when sound was asked for, the audio client.
struct LiveViewContext;

// Starts the audio client first when an audio callback is given, then the video client.
// Answers none for an unknown product.
LiveViewContext* LVC_Start(int product, LVC_Callback videoCallback, void* videoUser,
                           LVC_Callback audioCallback, void* audioUser);
// Stops and deletes the video client, then the audio client, and frees the handle.
void LVC_Stop(LiveViewContext* handle);
// Fetches one part; 1 when all attempts were used up without delivering one, else 0.
int LVC_OneShot(int product, LVC_Callback callback, void* user, int attempts);
// For the clients of product 2: non-zero lets receives wait without a time limit.
void LVC_SetDisableTimeout(LiveViewContext* handle, int value);
