/*
 * Stands between a view and the renderer so that a test can read which renderer calls the view
 * made, with their arguments. The constructor fills a function table with one generated wrapper
 * per renderer function; a wrapper turns its arguments into a line of text, stores it in the
 * shared log and then calls the real function. Tests pass api() to the view, clear the log before
 * the step of interest and compare the lines afterwards.
 */
#pragma once
// A renderer table for view tests: every call goes to the real renderer and is logged first, as
// "name arg arg ..." (the handle left out, out-pointers as "*", calibration and stabilisation
// records by their values, other pointers as "p" or "0").

#include <cstdio>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "viewer/OcvrApi.h"

namespace viewertest {

class RecordingRenderer {
public:
    // The wrappers are plain static functions without an object to refer to, so they find the log
    // through this one instance.
    static RecordingRenderer& shared();
    // The table whose calls are logged here.
    const viewer::OcvrApi& api() const { return api_; }

    void clear();
    std::vector<std::string> calls() const;
    // The calls whose name is one of names, in order.
    std::vector<std::string> callsOf(std::initializer_list<const char*> names) const;
    int count(const std::string& name) const;
    void record(std::string line);

private:
    RecordingRenderer();
    viewer::OcvrApi api_;
    // Mutable, so that the const readers can lock it too.
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

namespace detail {

inline void appendArg(std::string&, ocvr_handle_t*) {}
inline void appendArg(std::string& line, int32_t v) {
    line += " " + std::to_string(v);
}
inline void appendArg(std::string& line, float v) {
    char text[32];
    // %g drops trailing zeros, so 10.0f is logged as "10" and 1.8f as "1.8"; the expected strings
    // in the tests rely on this.
    std::snprintf(text, sizeof text, " %g", static_cast<double>(v));
    line += text;
}
inline void appendFloats(std::string& line, std::initializer_list<float> values) {
    for (float v : values) {
        appendArg(line, v);
    }
}
inline void appendArg(std::string& line, const ocvr_factory_calib_t* c) {
    if (c != nullptr) {
        appendFloats(line, {c->yaw, c->roll, c->pitch, c->x, c->y, c->radius});
    }
}
inline void appendArg(std::string& line, const ocvr_stabilize_data_t* d) {
    if (d != nullptr) {
        appendFloats(line, {d->qw, d->qx, d->qy, d->qz, d->sx, d->sy, d->sz});
    }
}
// Catches the pointers that have no overload of their own. A non-const pointer to a calibration or
// stabilisation record also lands here, as an exact match, and is logged as "*".
template <class T>
void appendArg(std::string& line, T* p) {
    if constexpr (std::is_const_v<T> || std::is_void_v<T>) {
        line += p != nullptr ? " p" : " 0";
    } else {
        line += " *";
    }
}

// Lets a string literal be a template argument. N counts the terminating zero, so chars can be
// read as a C string.
template <size_t N>
struct Name {
    constexpr Name(const char (&text)[N]) { std::copy_n(text, N, chars); }
    char chars[N];
};

template <Name name, class F, F real>
struct Logged;

// Takes the function type apart into R and A, so that call has exactly the signature the table
// entry needs.
template <Name name, class R, class... A, R (*real)(A...)>
struct Logged<name, R (*)(A...), real> {
    static R call(A... args) {
        std::string line = name.chars;
        (appendArg(line, args), ...);
        RecordingRenderer::shared().record(std::move(line));
        return real(args...);
    }
};

}  // namespace detail

inline RecordingRenderer::RecordingRenderer() {
#define ZSS_LOGGED(fn) api_.fn = &detail::Logged<#fn, decltype(&ocvr_##fn), &ocvr_##fn>::call;
    ZSS_OCVR_API_FUNCTIONS(ZSS_LOGGED)
#undef ZSS_LOGGED
}

inline RecordingRenderer& RecordingRenderer::shared() {
    static RecordingRenderer instance;
    return instance;
}

inline void RecordingRenderer::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
}

inline std::vector<std::string> RecordingRenderer::calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

inline std::vector<std::string> RecordingRenderer::callsOf(
    std::initializer_list<const char*> names) const {
    std::vector<std::string> out;
    for (const std::string& call : calls()) {
        // A call without arguments has no space; find then gives npos and substr keeps the whole
        // line, as for "set_default".
        const std::string head = call.substr(0, call.find(' '));
        for (const char* name : names) {
            if (head == name) {
                out.push_back(call);
            }
        }
    }
    return out;
}

inline int RecordingRenderer::count(const std::string& name) const {
    int n = 0;
    // Works on the copy from calls(), so the lock is not held during the scan.
    for (const std::string& call : calls()) {
        n += call.substr(0, call.find(' ')) == name ? 1 : 0;
    }
    return n;
}

inline void RecordingRenderer::record(std::string line) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(std::move(line));
}

}  // namespace viewertest
