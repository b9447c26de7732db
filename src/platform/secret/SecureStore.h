#pragma once
// The user's credential store (the desktop's Secret Service): secret strings kept by
// (service, account) under this program's own schema, so that tokens and passwords never land in
// the defaults file. Every call is synchronous over D-Bus; a missing bus or service is an error,
// never an abort. Secrets are never logged; failures log one line naming service and account.
// Thread-safe; calls block, so keep them off the UI thread's tight paths.

#include <optional>
#include <string>

#include "platform/Status.h"

namespace platform {

class SecureStore {
public:
    // Schema name and its two attributes, as other tools see them in the keyring.
    static constexpr const char* kSchemaName = "org.zelmar.SphereStudio.Secret";
    static constexpr const char* kServiceAttribute = "service";
    static constexpr const char* kAccountAttribute = "account";

    // Creates or replaces the entry. The secret may be empty or hold any bytes.
    static Status store(const std::string& service, const std::string& account,
                        const std::string& secret);
    // The entry's secret; nullopt when there is none or the store failed (then *error, when
    // given, says why; it is Ok when the entry is simply absent).
    static std::optional<std::string> lookup(const std::string& service,
                                             const std::string& account,
                                             Status* error = nullptr);
    // Deletes the entry; an absent entry is not an error.
    static Status remove(const std::string& service, const std::string& account);
};

}  // namespace platform
