#pragma once
// The result object of both upload service layers: outcome, response dictionary and error text,
// and for a sign-in the token that signs in again, its expiry (seconds since 1970) and the
// permissions granted. Thread rule: a plain value.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/Value.h"

class NEBIQFBResult {
public:
    void setResult(bool r) { result = r; }
    void setResponce(std::optional<platform::Dictionary> r) { responce = std::move(r); }
    void setError(std::optional<std::string> e) { error = std::move(e); }

    // NO with a readable text, and the error dictionary {"code", "message"}.
    static NEBIQFBResult failure(const std::string& message, int64_t code = -1) {
        NEBIQFBResult r;
        r.error = message;
        r.responce = platform::Dictionary{{"code", code}, {"message", message}};
        return r;
    }
    static NEBIQFBResult success(std::optional<platform::Dictionary> responce = std::nullopt) {
        NEBIQFBResult r;
        r.result = true;
        r.responce = std::move(responce);
        return r;
    }
    // The progress dictionary {"current", "total"}.
    static NEBIQFBResult progress(uint64_t current, uint64_t total) {
        return success(platform::Dictionary{{"current", current}, {"total", total}});
    }

    bool result = false;
    std::optional<platform::Dictionary> responce;
    std::optional<std::string> error;
    // The service revoked the account's stored token: the account must sign in again.
    bool grantRevoked = false;
    // Sign-ins only.
    std::string token;
    std::optional<double> expiry;
    std::string permissions;
};

// The video service layer hands out the same kind of object.
using NEBIQYTResult = NEBIQFBResult;
