/*
 * Turns protocol callbacks into a list of events that a test can inspect or wait on. Each callback
 * function copies its arguments into an Event, casts the user word back to its Recorder and calls
 * add, which stores the event, wakes waiters and then runs the optional hook. Tests read the list
 * through copied snapshots or block in the wait functions, with one mutex guarding it against
 * callback threads. A test passes user() along with the matching callback and must keep the
 * recorder alive until no more callbacks can arrive. The byte builders stand apart and produce
 * input elements.
 */
#pragma once
// Shared helpers of the protocol tests: a recorder that the plain callbacks of the protocol
// write into (the user word carries the recorder), and a little-endian element builder that is
// independent of the program's packer.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "camera/protocol/QWFTypes.h"

namespace prototest {

// One flat record serves all callback kinds, so only the fields its callback fills carry meaning
// and the others keep their defaults.
struct Event {
    enum Kind { Notify, Connect, Common, Params, Status, Profile, Version, Key, Found };
    explicit Event(Kind k = Notify) : kind(k) {}
    Kind kind;
    int result = 0;
    int notify = 0;
    // Tells a null pointer argument from a record that merely holds default values.
    bool hasRecord = false;
    std::vector<uint64_t> params;
    _CameraStatus_t status{};
    _PrivateProfile_t profile{};
    std::string text;
    std::string text2;
    uint16_t port = 0;
};

class Recorder {
public:
    void add(Event e) {
        std::function<void(const Event&)> hook;
        {
            // Notified under the lock: a waiter may destroy the recorder as soon as it wakes.
            std::lock_guard<std::mutex> lock(mutex_);
            events_.push_back(e);
            // Copied under the lock so that the call below touches no member once the mutex is
            // released. The hook may therefore query the recorder without deadlocking. Assign
            // onEvent before callbacks can arrive, since a plain assignment takes no lock.
            hook = onEvent;
            changed_.notify_all();
        }
        if (hook) {
            hook(e);
        }
    }
    // Returns a copy, so the caller can iterate while other threads keep adding.
    std::vector<Event> events() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    std::vector<Event> of(Event::Kind kind) const {
        std::vector<Event> out;
        for (const Event& e : events()) {
            if (e.kind == kind) {
                out.push_back(e);
            }
        }
        return out;
    }
    // Final answers of one kind: everything but "still waiting" (8).
    std::vector<Event> finals(Event::Kind kind) const {
        std::vector<Event> out;
        for (const Event& e : of(kind)) {
            // Notify events are kept whatever their result; the waiting filter applies to the
            // other kinds.
            if (e.kind == Event::Notify || e.result != WIFI_RESULT_STILL_WAITING) {
                out.push_back(e);
            }
        }
        return out;
    }
    // The predicate runs with mutex_ held, so it must look only at the vector it is given; calling
    // events() or of() from it would lock the mutex twice. Events already recorded count, so the
    // wait can return at once. On timeout the result is the predicate's last answer.
    bool waitFor(const std::function<bool(const std::vector<Event>&)>& pred, int timeoutMs) const {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [&] { return pred(events_); });
    }
    // Counts from the last clear(), not from this call: to wait for a second answer, pass 2 or
    // clear first.
    bool waitForFinal(Event::Kind kind, size_t count, int timeoutMs) const {
        return waitFor(
            [&](const std::vector<Event>& ev) {
                size_t n = 0;
                for (const Event& e : ev) {
                    // Same test as in finals(), repeated here because finals() would take the lock
                    // that is already held.
                    if (e.kind == kind &&
                        (kind == Event::Notify || e.result != WIFI_RESULT_STILL_WAITING)) {
                        ++n;
                    }
                }
                return n >= count;
            },
            timeoutMs);
    }
    bool waitForNotify(int code, size_t count, int timeoutMs) const {
        return waitFor(
            [&](const std::vector<Event>& ev) {
                size_t n = 0;
                for (const Event& e : ev) {
                    // The conditional binds loosest, so 1 is added only when both the kind and the
                    // code match.
                    n += e.kind == Event::Notify && e.notify == code ? 1 : 0;
                }
                return n >= count;
            },
            timeoutMs);
    }
    size_t notifies(int code) const {
        size_t n = 0;
        for (const Event& e : of(Event::Notify)) {
            n += e.notify == code ? 1 : 0;
        }
        return n;
    }
    uint64_t user() { return reinterpret_cast<uint64_t>(this); }
    // Resets the counts that the wait functions see; the onEvent hook stays installed.
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.clear();
    }

    // Called (outside the recorder's lock) for every event, on the thread of the callback.
    std::function<void(const Event&)> onEvent;

private:
    // Mutable so that the const queries and waits can lock it.
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Event> events_;
};

// Inverse of Recorder::user(). The word is not checked, so it must come from a recorder that still
// exists.
inline Recorder* rec(uint64_t user) {
    return reinterpret_cast<Recorder*>(user);
}

inline void onNotify(int result, int notify, const _CameraStatus_t* status, uint64_t user) {
    Event e{Event::Notify};
    e.result = result;
    e.notify = notify;
    e.hasRecord = status != nullptr;
    if (status != nullptr) {
        // Copied by value, so the event does not depend on the caller's record after the callback
        // returns.
        e.status = *status;
    }
    rec(user)->add(e);
}
inline void onConnect(int result, const uint64_t* params, uint64_t user) {
    Event e{Event::Connect};
    e.result = result;
    e.hasRecord = params != nullptr;
    if (params != nullptr) {
        // A non-null params must point to at least PARAM_COUNT values, since the array carries no
        // length.
        e.params.assign(params, params + PARAM_COUNT);
    }
    rec(user)->add(e);
}
inline void onCommon(int result, uint64_t user) {
    Event e{Event::Common};
    e.result = result;
    rec(user)->add(e);
}
inline void onParams(int result, const uint64_t* params, uint64_t user) {
    Event e{Event::Params};
    e.result = result;
    e.hasRecord = params != nullptr;
    if (params != nullptr) {
        e.params.assign(params, params + PARAM_COUNT);
    }
    rec(user)->add(e);
}
inline void onStatus(int result, const _CameraStatus_t* status, uint64_t user) {
    Event e{Event::Status};
    e.result = result;
    e.hasRecord = status != nullptr;
    if (status != nullptr) {
        e.status = *status;
    }
    rec(user)->add(e);
}
inline void onProfile(int result, const _PrivateProfile_t* profile, uint64_t user) {
    Event e{Event::Profile};
    e.result = result;
    e.hasRecord = profile != nullptr;
    if (profile != nullptr) {
        e.profile = *profile;
    }
    rec(user)->add(e);
}
inline void onVersion(int result, const char* version, uint64_t user) {
    Event e{Event::Version};
    e.result = result;
    e.hasRecord = version != nullptr;
    if (version != nullptr) {
        e.text = version;
    }
    rec(user)->add(e);
}
inline void onKey(int result, const char* key, uint64_t user) {
    Event e{Event::Key};
    e.result = result;
    e.hasRecord = key != nullptr;
    if (key != nullptr) {
        e.text = key;
    }
    rec(user)->add(e);
}
// hasRecord follows the address alone; a null product just leaves text2 empty, and result stays 0.
inline void onFound(uint16_t port, const char* address, const char* product, uint64_t user) {
    Event e{Event::Found};
    e.port = port;
    e.hasRecord = address != nullptr;
    if (address != nullptr) {
        e.text = address;
    }
    if (product != nullptr) {
        e.text2 = product;
    }
    rec(user)->add(e);
}

// Little-endian element bytes built word by word.
inline std::vector<uint8_t> words(size_t size,
                                  std::initializer_list<std::pair<size_t, uint32_t>> at) {
    std::vector<uint8_t> b(size, 0);
    for (const auto& [offset, value] : at) {
        for (int i = 0; i < 4; ++i) {
            // Lowest byte first: 0x01020304 at offset 8 stores 04, 03, 02, 01 in bytes 8 to 11.
            // The offset plus 4 must not exceed size, as nothing checks it, and a later entry
            // overwrites an overlapping earlier one.
            b[offset + i] = static_cast<uint8_t>(value >> (8 * i));
        }
    }
    return b;
}

// Works on its own copy of the bytes, so calls can be nested around words(). No terminator is
// written; text ends at whatever byte follows, which is zero in an untouched buffer from words().
// The offset plus the text length must fit in the buffer.
inline std::vector<uint8_t> withText(std::vector<uint8_t> b, size_t offset, const std::string& s) {
    std::memcpy(b.data() + offset, s.data(), s.size());
    return b;
}

}  // namespace prototest
