#pragma once
/* The flat camera interface: at most one protocol session and one discovery search, driven by
   QWF_ functions whose results come back through callbacks with the caller's user word.
   Requests return 0 when posted, -1 when not (with an immediate callback carrying 10 when the
   session is busy), and -1 or -2 as listed when no session exists.
   Thread-safe: any thread may call any function, also from inside a callback; a session or
   searcher terminated from its own thread is finished off on a helper thread. Session callbacks
   run on the session thread, the found callback on the searcher's thread. */

#include <stdint.h>

#include "camera/protocol/QWFTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

const char* QWF_GetRevision(void);
void QWF_Initialize(QWF_NotifyCallback notify, uint64_t user);
void QWF_Terminate(void);
/* target 0: the dual-lens camera's fixed address; 1: broadcast on the single-lens network. */
int QWF_SearchClient(QWF_FoundCallback found, uint64_t user, int target);
int QWF_Connect(uint16_t port, const char* address, QWF_ConnectCallback callback, uint64_t user);
int QWF_Disconnect(QWF_CommonCallback callback, uint64_t user);
/* out: at least 17 bytes. */
int QWF_GetDscKey(char* out);
/* Answers at once on the calling thread from the key received at connection; -1 without one. */
int QWF_GetDscKeyNew(QWF_KeyCallback callback, uint64_t user);
int QWF_SetCameraMode(int mode, QWF_CommonCallback callback, uint64_t user);
int QWF_StillCapture(QWF_CommonCallback callback, uint64_t user);
int QWF_StartRec(QWF_CommonCallback callback, uint64_t user);
int QWF_StopRec(QWF_CommonCallback callback, uint64_t user);
int QWF_SetCameraParam(int type, uint64_t value, QWF_CommonCallback callback, uint64_t user);
int QWF_GetCameraParams(QWF_ParamsCallback callback, uint64_t user);
/* At most 53 indexes; more are refused with -1. */
int QWF_DeleteFiles(const int32_t* indexes, int count, QWF_CommonCallback callback, uint64_t user);
int QWF_GetCameraStatus(QWF_StatusCallback callback, uint64_t user);
int QWF_GetProfile(QWF_ProfileCallback callback, uint64_t user);
int QWF_SetProfile(const _PrivateProfile_t* profile, QWF_CommonCallback callback, uint64_t user);
int QWF_GetFWVersion(QWF_VersionCallback callback, uint64_t user);
void QWF_StartHBTimer(void);
void QWF_StopHBTimer(void);

#ifdef __cplusplus
}
#endif
