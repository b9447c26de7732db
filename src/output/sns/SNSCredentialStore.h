#pragma once
// Where account tokens are kept: one secret per service and slot. The default store is the
// desktop's credential store (service "sns", account "SNS_youtube/2"); tests may hand in their own.
// Thread-safe as long as the implementation is.

#include <memory>
#include <optional>
#include <string>

#include "platform/Status.h"

class SNSCredentialStore {
public:
    virtual ~SNSCredentialStore() = default;
    virtual platform::Status store(const std::string& account, const std::string& secret) = 0;
    // nullopt when absent or when the store failed (then *error says why).
    virtual std::optional<std::string> lookup(const std::string& account,
                                              platform::Status* error) = 0;
    virtual platform::Status remove(const std::string& account) = 0;

    // The credential store of the desktop session.
    static std::shared_ptr<SNSCredentialStore> system();
    // Tests stand in their own store for system(); null restores the desktop's.
    static void replaceSystemForTesting(std::shared_ptr<SNSCredentialStore> store);
    // "SNS_youtube/2" for the service key "SNS_youtube" and slot 2.
    static std::string accountName(const std::string& serviceKey, int64_t slot);
    static constexpr const char* kService = "sns";
};
