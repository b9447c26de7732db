#include "output/sns/SNSCredentialStore.h"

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

}  // namespace

std::shared_ptr<SNSCredentialStore> SNSCredentialStore::system() {
    static const std::shared_ptr<SNSCredentialStore> store =
        std::make_shared<SystemCredentialStore>();
    return store;
}

std::string SNSCredentialStore::accountName(const std::string& serviceKey, int64_t slot) {
    return serviceKey + "/" + std::to_string(slot);
}
