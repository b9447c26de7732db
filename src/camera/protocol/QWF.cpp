/*
 * Puts a flat C interface over one camera session and one discovery search, both held in globals
 * behind a mutex. A request copies the shared pointer under the lock, drops the lock and then
 * calls the session, so callbacks may call back in. QWF_Initialize must come first, because
 * searches and requests are refused without a session. A search reports an address and port, which
 * the caller passes to QWF_Connect, and that call also ends the search. QWF_Terminate empties both
 * globals, after which QWF_Initialize can build a new session.
 */
#include "camera/protocol/QWF.h"

#include <memory>
#include <mutex>
#include <thread>

#include "camera/protocol/CServerSearcher.h"
#include "camera/protocol/CZubWiFi.h"
#include "camera/protocol/ProtocolSettings.h"
#include "platform/Log.h"

namespace {

// A protocol thread cannot join itself: an object released on its own thread is deleted by a
// helper thread once its loop has ended.
template <class T>
void releaseThreadObject(T* object) {
    if (object == nullptr) {
        return;
    }
    if (object->IsOwnThread()) {
        object->Stop();
        std::thread([object] { delete object; }).detach();
        return;
    }
    // On any other thread the delete runs right here, so whoever drops the last reference waits
    // for the destructor.
    delete object;
}

std::mutex gLock;  // guards the two globals; never held while a session or callback runs
// Null before QWF_Initialize and after QWF_Terminate; a disconnect leaves it set.
std::shared_ptr<CZubWiFi> gSession;
// Stays set after a search has reported its result. Only QWF_Connect and QWF_Terminate empty it,
// and until then a new search is refused.
std::shared_ptr<CServerSearcher> gSearcher;

// Returns a copy, so the session outlives the caller's use of it even if QWF_Terminate empties the
// global meanwhile.
std::shared_ptr<CZubWiFi> session() {
    std::lock_guard<std::mutex> lock(gLock);
    return gSession;
}

// Keeps C++ exceptions from crossing into C callers: each is logged under the function's name and
// becomes -1. That holds whatever the no-session value is, so QWF_StillCapture gives -2 without a
// session but -1 after a throw.
template <class Fn>
int guarded(const char* name, Fn fn) {
    try {
        return fn();
    } catch (const std::exception& e) {
        platform::Log::format("%s: %s", name, e.what());
    } catch (...) {
        platform::Log::format("%s: unexpected exception", name);
    }
    return -1;
}

// The session's answer, or `absent` without a session.
template <class Fn>
int withSession(const char* name, int absent, Fn fn) {
    return guarded(name, [&] {
        // May become the last reference if QWF_Terminate runs during fn; the session is then
        // released as this lambda ends.
        std::shared_ptr<CZubWiFi> s = session();
        return s ? fn(*s) : absent;
    });
}

}  // namespace

extern "C" {

const char* QWF_GetRevision(void) {
    return "140725.0";
}

// While a session exists a further call changes nothing: the new notify and user are ignored.
void QWF_Initialize(QWF_NotifyCallback notify, uint64_t user) {
    guarded("QWF_Initialize", [&] {
        std::shared_ptr<CZubWiFi> created;
        {
            std::lock_guard<std::mutex> lock(gLock);
            if (gSession) {
                return 0;
            }
            // The custom deleter is needed because a callback may call QWF_Terminate, dropping the
            // last reference on the session's own thread.
            created =
                std::shared_ptr<CZubWiFi>(new CZubWiFi(notify, user, ProtocolSettings::timing()),
                                          [](CZubWiFi* s) { releaseThreadObject(s); });
            gSession = created;
        }
        // Started after the lock is released, so a callback that calls a QWF_ function cannot
        // block on gLock. The local reference keeps the object alive if another thread terminates
        // it first.
        created->Start();
        return 0;
    });
}

void QWF_Terminate(void) {
    guarded("QWF_Terminate", [] {
        std::shared_ptr<CZubWiFi> s;
        std::shared_ptr<CServerSearcher> searcher;
        {
            std::lock_guard<std::mutex> lock(gLock);
            // Moving leaves the global null, so later requests see no session at once, even while
            // the old one is still being torn down.
            s = std::move(gSession);
            searcher = std::move(gSearcher);
        }
        // Released outside the lock: a call in flight on another thread keeps its reference,
        // and the last one out deletes.
        searcher.reset();
        s.reset();
        return 0;
    });
}

int QWF_SearchClient(QWF_FoundCallback found, uint64_t user, int target) {
    return guarded("QWF_SearchClient", [&] {
        std::shared_ptr<CServerSearcher> created;
        {
            std::lock_guard<std::mutex> lock(gLock);
            if (!gSession || gSearcher) {
                return -1;
            }
            CServerSearcher::Config config;
            config.address = ProtocolSettings::discoveryAddress(target);
            config.queryPort = ProtocolSettings::discoveryQueryPort();
            config.replyPort = ProtocolSettings::discoveryReplyPort();
            // One copy supplies both the wait and the query count, so the two belong together.
            const CProtocolTiming timing = ProtocolSettings::timing();
            config.waitMs = timing.discoveryWaitMs;
            config.maxQueries = timing.discoveryQueries;
            // Captures found and user by value, since it runs on the searcher's thread after this
            // function has returned.
            auto report = [found, user](CServerSearcher& searcher, uint16_t port,
                                        const char* address, const char* product) {
                if (found != nullptr) {
                    found(port, address, product, user);
                }
                // One result is enough: the search stops once the first camera has been reported.
                searcher.Stop();
            };
            // The found callback may call QWF_Connect, which releases the searcher on its own
            // thread; the deleter handles that case.
            created = std::shared_ptr<CServerSearcher>(
                new CServerSearcher(target, std::move(config), std::move(report)),
                [](CServerSearcher* s) { releaseThreadObject(s); });
            gSearcher = created;
        }
        created->Start();
        return 0;
    });
}

int QWF_Connect(uint16_t port, const char* address, QWF_ConnectCallback callback, uint64_t user) {
    return guarded("QWF_Connect", [&] {
        std::shared_ptr<CServerSearcher> searcher;
        std::shared_ptr<CZubWiFi> s;
        {
            std::lock_guard<std::mutex> lock(gLock);
            // Taken even when there is no session, so a connect that returns -1 for that reason
            // still ends the search.
            searcher = std::move(gSearcher);
            s = gSession;
        }
        // Must happen outside the lock: deleting the searcher can wait for its thread, whose found
        // callback may itself need gLock.
        searcher.reset();
        if (!s) {
            return -1;
        }
        return s->ConnectToServer(port, address, callback, user);
    });
}

int QWF_Disconnect(QWF_CommonCallback callback, uint64_t user) {
    return withSession("QWF_Disconnect", -1,
                       [&](CZubWiFi& s) { return s.Disconnect(callback, user); });
}

int QWF_GetDscKey(char* out) {
    return withSession("QWF_GetDscKey", -1, [&](CZubWiFi& s) { return s.GetDscKey(out); });
}

int QWF_GetDscKeyNew(QWF_KeyCallback callback, uint64_t user) {
    return withSession("QWF_GetDscKeyNew", -1,
                       [&](CZubWiFi& s) { return s.GetDscKeyAsync(callback, user); });
}

// Here and in the requests below, -2 means no session, and the callback is then not called.
int QWF_SetCameraMode(int mode, QWF_CommonCallback callback, uint64_t user) {
    return withSession("QWF_SetCameraMode", -2,
                       [&](CZubWiFi& s) { return s.SetMode(mode, callback, user); });
}

int QWF_StillCapture(QWF_CommonCallback callback, uint64_t user) {
    return withSession("QWF_StillCapture", -2,
                       [&](CZubWiFi& s) { return s.StillCapture(callback, user); });
}

int QWF_StartRec(QWF_CommonCallback callback, uint64_t user) {
    return withSession("QWF_StartRec", -2, [&](CZubWiFi& s) { return s.StartRec(callback, user); });
}

int QWF_StopRec(QWF_CommonCallback callback, uint64_t user) {
    return withSession("QWF_StopRec", -2, [&](CZubWiFi& s) { return s.StopRec(callback, user); });
}

int QWF_SetCameraParam(int type, uint64_t value, QWF_CommonCallback callback, uint64_t user) {
    return withSession("QWF_SetCameraParam", -2,
                       [&](CZubWiFi& s) { return s.SetParameter(type, value, callback, user); });
}

int QWF_GetCameraParams(QWF_ParamsCallback callback, uint64_t user) {
    return withSession("QWF_GetCameraParams", -2,
                       [&](CZubWiFi& s) { return s.GetParameters(callback, user); });
}

int QWF_DeleteFiles(const int32_t* indexes, int count, QWF_CommonCallback callback, uint64_t user) {
    return withSession("QWF_DeleteFiles", -2,
                       [&](CZubWiFi& s) { return s.DeleteFiles(indexes, count, callback, user); });
}

int QWF_GetCameraStatus(QWF_StatusCallback callback, uint64_t user) {
    return withSession("QWF_GetCameraStatus", -2,
                       [&](CZubWiFi& s) { return s.GetStatus(callback, user); });
}

int QWF_GetProfile(QWF_ProfileCallback callback, uint64_t user) {
    return withSession("QWF_GetProfile", -2,
                       [&](CZubWiFi& s) { return s.GetProfile(callback, user); });
}

int QWF_SetProfile(const _PrivateProfile_t* profile, QWF_CommonCallback callback, uint64_t user) {
    return withSession("QWF_SetProfile", -2,
                       [&](CZubWiFi& s) { return s.SetProfile(profile, callback, user); });
}

int QWF_GetFWVersion(QWF_VersionCallback callback, uint64_t user) {
    return withSession("QWF_GetFWVersion", -2,
                       [&](CZubWiFi& s) { return s.GetVersion(callback, user); });
}

// Has no result to return, so a missing session or a logged exception goes unnoticed by the
// caller.
void QWF_StartHBTimer(void) {
    withSession("QWF_StartHBTimer", 0, [](CZubWiFi& s) {
        s.StartHBTimer();
        return 0;
    });
}

void QWF_StopHBTimer(void) {
    withSession("QWF_StopHBTimer", 0, [](CZubWiFi& s) {
        s.StopHBTimer();
        return 0;
    });
}

}  // extern "C"
