#pragma once
// One upload account slot of one service: nickname, default flag, the token that signs in again
// without the browser, its expiry (seconds since 1970) and the permissions granted with it.
// Thread rule: a plain value; one thread at a time.

#include <cstdint>
#include <optional>
#include <string>

class SNSAccountDetail {
public:
    int64_t index = 0;
    bool defaultFlag = false;
    std::string nickname;
    std::string accessToken;
    std::optional<double> expiry;
    std::string permissions;
    // A token still found in the defaults file whose move to the credential store failed; saving
    // carries it over until the move succeeds.
    std::string pendingLegacyToken;
    // The credential store could not be read for this slot: its entry, if any, is left alone.
    bool tokenUnread = false;

    bool isDef() const { return defaultFlag; }
    // Descending: -1 when this slot's index is greater, 1 when smaller, 0 when equal.
    int compareIndex(const SNSAccountDetail& other) const;
};
