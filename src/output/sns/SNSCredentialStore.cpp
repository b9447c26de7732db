/*
 * Keeps account secrets by forwarding to the platform's secure store under one fixed service name,
 * unless a test has put another store in its place. Reading the current choice and changing it
 * both go through one mutex.
 */
#include "output/sns/SNSCredentialStore.h"

#include <mutex>

#include "platform/secret/SecureStore.h"

namespace {

class SystemCredentialStore final : public SNSCredentialStore {
public:
    platform::Status store(const std::string& account, const std::string& secret) override {
        return platform::SecureStore::store(kService, account, secret);
    }
    std::optional<std::string> lookup(const std::string& account,
                                      platform::Status* error) override {
        return platform::SecureStore::lookup(kService, account, error);
    }
    platform::Status remove(const std::string& account) override {
        return platform::SecureStore::remove(kService, account);
    }
};

std::mutex& systemMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<SNSCredentialStore>& replacement() {
    static std::shared_ptr<SNSCredentialStore> store;
    return store;
}

}  // namespace

std::shared_ptr<SNSCredentialStore> SNSCredentialStore::system() {
    // Built once, on the first call; C++ makes that initialization thread-safe without the mutex.
    // The caller gets its own shared pointer, so a store already handed out stays alive when the
    // replacement changes.
    static const std::shared_ptr<SNSCredentialStore> desktop =
        std::make_shared<SystemCredentialStore>();
    std::lock_guard<std::mutex> lock(systemMutex());
    return replacement() ? replacement() : desktop;
}

void SNSCredentialStore::replaceSystemForTesting(std::shared_ptr<SNSCredentialStore> store) {
    std::lock_guard<std::mutex> lock(systemMutex());
    replacement() = std::move(store);
}

std::string SNSCredentialStore::accountName(const std::string& serviceKey, int64_t slot) {
    return serviceKey + "/" + std::to_string(slot);
}
