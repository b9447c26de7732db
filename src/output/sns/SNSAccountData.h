#pragma once
// The upload account store: five slots for each of three services (0 Facebook, 1 YouTube,
// 2 Google Photos), kept in the user default "SNSSettings" without tokens; each slot's token is
// one credential-store entry. Setters change only this object until saveSNSAccountSettings.
// Thread rule: one thread at a time (window code on the main thread).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "output/sns/SNSAccountDetail.h"
#include "platform/Status.h"
#include "platform/Value.h"

namespace platform {
class UserDefaults;
}
class SNSCredentialStore;

class SNSAccountData {
public:
    static constexpr const char* kSettingsKey = "SNSSettings";
    static constexpr const char* kNonNickname = "SNS_NON_NICKNAME";
    static constexpr int kServiceCount = 3;
    static constexpr int kSlotCount = 5;
    // "SNS_facebook", "SNS_youtube", "SNS_googlephoto"; empty for any other index.
    static std::string serviceKey(int64_t service);

    // The standard defaults and the desktop credential store.
    SNSAccountData();
    SNSAccountData(platform::UserDefaults& defaults, std::shared_ptr<SNSCredentialStore> tokens);

    void readSNSAccountSettings();
    static void createSNSAccountSettings(platform::UserDefaults& defaults);
    // True when the tree and every token were stored; a failure keeps what was stored before.
    bool saveSNSAccountSettings();

    static const platform::Value* separateDataData(int64_t service, const platform::Value& tree);
    static void getLocalDetailData(std::vector<SNSAccountDetail>& list,
                                   const platform::Value& serviceDictionary);
    static void setLocalDetailData(const std::vector<SNSAccountDetail>& list,
                                   platform::Dictionary& serviceDictionary);

    SNSAccountDetail* getDataAtIndex(int64_t service, int64_t slot);
    const SNSAccountDetail* getDataAtIndex(int64_t service, int64_t slot) const;
    bool isLoginIndex(int64_t service, int64_t slot) const;
    bool getDefaultIndex(int64_t service, int64_t slot) const;
    int64_t getIndexFromNickNameNickname(int64_t service, const std::string& nickname) const;
    std::optional<std::string> getNickNameIndex(int64_t service, int64_t slot) const;
    std::optional<std::string> getTokenIndex(int64_t service, int64_t slot) const;
    std::optional<double> getExpiryIndex(int64_t service, int64_t slot) const;
    std::optional<std::string> getPermissionsIndex(int64_t service, int64_t slot) const;

    void setDefaultIndexFlag(int64_t service, int64_t slot, bool flag);
    void setNickNameIndexNickname(int64_t service, int64_t slot, const std::string& nickname);
    void setTokenIndexToken(int64_t service, int64_t slot, const std::string& token);
    void setPermissionsIndexPermissions(int64_t service, int64_t slot,
                                        const std::string& permissions);
    void setExpiryIndexExpiry(int64_t service, int64_t slot, std::optional<double> expiry);

    void arrangeAccountList();

    std::vector<SNSAccountDetail> facebook;
    std::vector<SNSAccountDetail> youtube;
    std::vector<SNSAccountDetail> googlephoto;

private:
    std::vector<SNSAccountDetail>* list(int64_t service);
    const std::vector<SNSAccountDetail>* list(int64_t service) const;
    // Stores the token and reads it back; only an equal read-back counts as stored.
    platform::Status storeVerified(const std::string& account, const std::string& token);
    // Fills each slot's token from the credential store or the legacy key; true when the tree
    // must be written back without its legacy keys.
    bool readTokens(int64_t service, const platform::Value& serviceDictionary);

    platform::UserDefaults& defaults_;
    std::shared_ptr<SNSCredentialStore> tokens_;
};
