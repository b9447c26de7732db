#pragma once
// Reading the upload services' answers: JSON bodies into Values (malformed or truncated JSON
// gives nothing, never an exception), their error texts and codes, strict decimal offsets, and
// the local file behind a file URL. Thread rule: pure functions.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "output/sns/SNSHttp.h"
#include "platform/Value.h"

namespace SNSReply {

// Texts both layers answer with.
inline constexpr const char* kNotConfigured = "upload service not configured";
inline constexpr const char* kCancelled = "cancelled";

// Wall-clock now, as the accounts keep expiry dates.
double secondsSince1970();

std::optional<platform::Value> parseJSON(const std::string& body);

struct ServiceError {
    int64_t code = -1;
    int64_t subcode = 0;
    bool transient = false;
    std::string message;  // readable, redacted, never empty
};
// The service's own error from the body ({"error":{...}} or {"error":"...",
// "error_description":"..."}), or a description of the exchange.
ServiceError error(const SNSHttpResponse& response);

// For a failure after the last try: the answer's HTTP status with the service's message
// ("HTTP 503: Backend Error"), or why no answer came.
std::string lastAnswer(const SNSHttpResponse& response);

// A sign-out that ran out of time: how long it waited and the last answer; the token stays.
std::string signOutTimedOut(const SNSHttpResponse& response, std::chrono::milliseconds limit);

// A revocation refused because the token is already dead (expired, revoked, unknown).
bool deadToken(const SNSHttpResponse& response);

// A service's message as plain text: markup tags (the links some messages carry) removed and
// the common character entities decoded.
std::string plainText(const std::string& message);

// A decimal offset given as a JSON string of digits (or a whole number); nothing otherwise.
std::optional<uint64_t> offset(const platform::Value& v);

// "file:///a%20b.mp4" or "/a b.mp4" → "/a b.mp4".
std::string pathFromFileURL(const std::string& url);

}  // namespace SNSReply
