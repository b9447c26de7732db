/*
 * Keeps the account slots of three services in memory and moves them between the settings tree and
 * the credential store. Reading fills the slot lists from the tree and then adds the tokens from
 * the store, carrying over tokens that older settings still hold. Saving goes the other way:
 * tokens first, then the tree, then the removal of entries without a token. The getters and
 * setters work on the lists alone, so changes last only after saveSNSAccountSettings. A slot's
 * index is both its place in the list and part of its credential account name, so the two must
 * agree.
 */
#include "output/sns/SNSAccountData.h"

#include <chrono>

#include "output/sns/SNSCredentialStore.h"
#include "output/sns/SNSReply.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

using platform::Dictionary;
using platform::Status;
using platform::Value;

namespace {

// Keys inside each slot's stored dictionary. Changing one makes the values already saved under it
// unreadable.
constexpr const char* kDefault = "SNS_default";
constexpr const char* kNickName = "SNS_NickName";
constexpr const char* kExpiry = "SNS_expiry";
constexpr const char* kPermissions = "SNS_permissions";
// Where older settings hold the token itself; readTokens moves it to the credential store.
constexpr const char* kLegacyToken = "SNS_token";

std::string stringOrEmpty(const Value& v) {
    const std::string* s = v.string();
    return s ? *s : std::string();
}

bool validSlot(int64_t slot) {
    return slot >= 0 && slot < SNSAccountData::kSlotCount;
}

}  // namespace

// Names a service both in the settings tree and in the credential account names, so a changed
// string loses the saved slots and their tokens. The numbers must match those in list. An unknown
// service gives an empty key.
std::string SNSAccountData::serviceKey(int64_t service) {
    switch (service) {
        case 0:
            return "SNS_facebook";
        case 1:
            return "SNS_youtube";
        case 2:
            return "SNS_googlephoto";
        default:
            return {};
    }
}

SNSAccountData::SNSAccountData()
    : SNSAccountData(platform::UserDefaults::standard(), SNSCredentialStore::system()) {}

SNSAccountData::SNSAccountData(platform::UserDefaults& defaults,
                               std::shared_ptr<SNSCredentialStore> tokens)
    : defaults_(defaults), tokens_(std::move(tokens)) {}

// Writes a full tree with placeholder nicknames and no tokens, replacing whatever was under the
// settings key.
void SNSAccountData::createSNSAccountSettings(platform::UserDefaults& defaults) {
    Dictionary tree;
    for (int service = 0; service < kServiceCount; ++service) {
        Dictionary slots;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            slots.set(std::to_string(slot), Dictionary{{kDefault, false},
                                                       {kNickName, kNonNickname},
                                                       {kExpiry, SNSReply::secondsSince1970()},
                                                       {kPermissions, ""}});
        }
        tree.set(serviceKey(service), std::move(slots));
    }
    (void)defaults.set(kSettingsKey, std::move(tree));
}

// The pointer returned leads into tree and is valid only as long as tree is unchanged. An unknown
// service or a tree that is not a dictionary gives null.
const Value* SNSAccountData::separateDataData(int64_t service, const Value& tree) {
    const std::string key = serviceKey(service);
    const Dictionary* root = tree.dictionary();
    if (key.empty() || root == nullptr) {
        return nullptr;
    }
    return root->find(key);
}

// Yields exactly kSlotCount entries whatever the dictionary holds; missing or mistyped fields
// become empty, unset or false. Tokens are not filled in here, that is left to readTokens.
void SNSAccountData::getLocalDetailData(std::vector<SNSAccountDetail>& list,
                                        const Value& serviceDictionary) {
    list.clear();
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const Value& d = serviceDictionary[std::to_string(slot)];
        SNSAccountDetail detail;
        detail.index = slot;
        const Value& def = d[kDefault];
        // The type is checked first, so a string in this place does not count as a default mark.
        detail.defaultFlag = (def.type() == Value::Type::Bool || def.isNumber()) && def.toBool();
        detail.nickname = stringOrEmpty(d[kNickName]);
        if (d[kExpiry].isNumber()) {
            detail.expiry = d[kExpiry].toDouble();
        }
        detail.permissions = stringOrEmpty(d[kPermissions]);
        list.push_back(std::move(detail));
    }
}

void SNSAccountData::setLocalDetailData(const std::vector<SNSAccountDetail>& list,
                                        Dictionary& serviceDictionary) {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        SNSAccountDetail empty;
        empty.index = slot;
        // A list shorter than kSlotCount is padded with empty slots, so the stored dictionary is
        // complete.
        const SNSAccountDetail& detail = slot < static_cast<int>(list.size()) ? list[slot] : empty;
        Dictionary d{{kDefault, detail.defaultFlag}, {kNickName, detail.nickname}};
        // Permissions are written only beside an expiry; a slot without one reads back with empty
        // permissions.
        if (detail.expiry) {
            d.set(kExpiry, *detail.expiry);
            d.set(kPermissions, detail.permissions);
        }
        // Writes the old copy back while the credential store has not taken the token, since
        // otherwise this save would delete the only stored one.
        if (!detail.pendingLegacyToken.empty()) {
            d.set(kLegacyToken, detail.pendingLegacyToken);
        }
        serviceDictionary.set(std::to_string(slot), std::move(d));
    }
}

// Stores the token and reads it back, and reports success only if the same text returns. Callers
// drop other copies on the strength of this answer.
Status SNSAccountData::storeVerified(const std::string& account, const std::string& token) {
    if (Status s = tokens_->store(account, token); !s) {
        return s;
    }
    Status lookupStatus;
    const std::optional<std::string> back = tokens_->lookup(account, &lookupStatus);
    if (!lookupStatus) {
        return lookupStatus;
    }
    if (back != token) {
        return Status::Error("the credential store did not keep the token");
    }
    return Status::Ok();
}

// Fills in the tokens of one service and returns whether the settings should be written again to
// shed old token copies. A token found in the settings takes precedence over the store's entry and
// overwrites it.
bool SNSAccountData::readTokens(int64_t service, const Value& serviceDictionary) {
    bool rewrite = false;
    std::vector<SNSAccountDetail>& slots = *list(service);
    for (SNSAccountDetail& detail : slots) {
        const std::string account =
            SNSCredentialStore::accountName(serviceKey(service), detail.index);
        const Value* legacy = nullptr;
        if (const Dictionary* d = serviceDictionary[std::to_string(detail.index)].dictionary()) {
            legacy = d->find(kLegacyToken);
        }
        const std::string legacyToken = legacy ? stringOrEmpty(*legacy) : std::string();
        if (!legacyToken.empty()) {
            // The old tree may leave its copy only once the store has verifiably taken it.
            detail.accessToken = legacyToken;
            if (Status s = storeVerified(account, legacyToken); s) {
                rewrite = true;
            } else {
                detail.pendingLegacyToken = legacyToken;
                platform::Log::format(
                    "SNSAccountData: the token of %s stays in the settings until the credential "
                    "store can take it (%s)",
                    account.c_str(), s.message().c_str());
            }
            continue;
        }
        // An old token key that is present but empty also calls for a rewrite, which leaves it
        // out.
        rewrite = rewrite || legacy != nullptr;
        Status s;
        detail.accessToken = tokens_->lookup(account, &s).value_or(std::string());
        // Tells a failed lookup from an account without a token. Both leave accessToken empty, but
        // only the second lets a save remove the store's entry.
        detail.tokenUnread = !s.ok();
    }
    return rewrite;
}

void SNSAccountData::readSNSAccountSettings() {
    Value tree = defaults_.get(kSettingsKey);
    if (tree.dictionary() == nullptr || tree.dictionary()->empty()) {
        createSNSAccountSettings(defaults_);
        tree = defaults_.get(kSettingsKey);
    }
    bool rewrite = false;
    for (int service = 0; service < kServiceCount; ++service) {
        const Value* serviceDictionary = separateDataData(service, tree);
        const Value& d = serviceDictionary ? *serviceDictionary : Value::null();
        getLocalDetailData(*list(service), d);
        // readTokens must stand on the left: behind a true rewrite it would be skipped, and the
        // remaining services would keep empty tokens.
        rewrite = readTokens(service, d) || rewrite;
    }
    // Saving waits until all services are read because it writes the whole tree and removes the
    // entries of slots without a token; a save inside the loop would treat unread services as
    // signed out.
    if (rewrite) {
        (void)saveSNSAccountSettings();
    }
}

// Writes all services at once. A token that cannot be stored makes the result false but does not
// stop the other slots from being saved.
bool SNSAccountData::saveSNSAccountSettings() {
    bool ok = true;
    std::vector<std::string> stale;
    Dictionary tree;
    for (int service = 0; service < kServiceCount; ++service) {
        std::vector<SNSAccountDetail>& slots = *list(service);
        for (SNSAccountDetail& detail : slots) {
            const std::string account =
                SNSCredentialStore::accountName(serviceKey(service), detail.index);
            if (detail.accessToken.empty()) {
                detail.pendingLegacyToken.clear();
                // A token that could not be read is not known to be gone: keep its entry.
                if (!detail.tokenUnread) {
                    stale.push_back(account);
                }
                continue;
            }
            // New tokens go in first; a failed write keeps the entry (or legacy copy) there was.
            if (Status s = storeVerified(account, detail.accessToken); s) {
                // Verified in the store, so the tree built below no longer needs to carry the old
                // copy.
                detail.pendingLegacyToken.clear();
            } else {
                ok = false;
                platform::Log::format("SNSAccountData: the token of %s was not stored (%s)",
                                      account.c_str(), s.message().c_str());
            }
        }
        Dictionary serviceDictionary;
        setLocalDetailData(slots, serviceDictionary);
        tree.set(serviceKey(service), std::move(serviceDictionary));
    }
    // On failure nothing is removed from the store, so the old settings still find the tokens they
    // belong to.
    if (Status s = defaults_.set(kSettingsKey, std::move(tree)); !s) {
        return false;
    }
    for (const std::string& account : stale) {
        if (Status s = tokens_->remove(account); !s) {
            ok = false;
        }
    }
    return ok;
}

std::vector<SNSAccountDetail>* SNSAccountData::list(int64_t service) {
    switch (service) {
        case 0:
            return &facebook;
        case 1:
            return &youtube;
        case 2:
            return &googlephoto;
        default:
            return nullptr;
    }
}

const std::vector<SNSAccountDetail>* SNSAccountData::list(int64_t service) const {
    // The cast only shares the lookup; the other overload changes nothing.
    return const_cast<SNSAccountData*>(this)->list(service);
}

// Gives null for an unknown service, a slot out of range or a list that is too short. The pointer
// does not outlive a new read or arrangeAccountList, which both refill the lists.
SNSAccountDetail* SNSAccountData::getDataAtIndex(int64_t service, int64_t slot) {
    std::vector<SNSAccountDetail>* l = list(service);
    if (l == nullptr || !validSlot(slot) || slot >= static_cast<int64_t>(l->size())) {
        return nullptr;
    }
    return &(*l)[static_cast<size_t>(slot)];
}

const SNSAccountDetail* SNSAccountData::getDataAtIndex(int64_t service, int64_t slot) const {
    return const_cast<SNSAccountData*>(this)->getDataAtIndex(service, slot);
}

// A slot whose token could not be read counts as not signed in.
bool SNSAccountData::isLoginIndex(int64_t service, int64_t slot) const {
    const SNSAccountDetail* d = getDataAtIndex(service, slot);
    return d != nullptr && !d->accessToken.empty();
}

bool SNSAccountData::getDefaultIndex(int64_t service, int64_t slot) const {
    const SNSAccountDetail* d = getDataAtIndex(service, slot);
    return d != nullptr && d->defaultFlag;
}

// Returns the lowest matching slot, so a duplicate nickname finds the first one. An empty nickname
// finds the first unnamed slot, since the placeholder reads as empty. An unknown service gives -1.
int64_t SNSAccountData::getIndexFromNickNameNickname(int64_t service,
                                                     const std::string& nickname) const {
    for (int64_t slot = 0; slot < kSlotCount; ++slot) {
        if (getNickNameIndex(service, slot) == nickname) {
            return slot;
        }
    }
    return -1;
}

std::optional<std::string> SNSAccountData::getNickNameIndex(int64_t service, int64_t slot) const {
    const SNSAccountDetail* d = getDataAtIndex(service, slot);
    if (d == nullptr) {
        return std::nullopt;
    }
    // Any nickname that contains the placeholder text counts as unnamed, not only an exact match.
    if (d->nickname.find(kNonNickname) != std::string::npos) {
        return std::string();
    }
    return d->nickname;
}

std::optional<std::string> SNSAccountData::getTokenIndex(int64_t service, int64_t slot) const {
    const SNSAccountDetail* d = getDataAtIndex(service, slot);
    // No value means there is no such slot, while an empty string means the slot has no token.
    return d ? std::optional<std::string>(d->accessToken) : std::nullopt;
}

std::optional<double> SNSAccountData::getExpiryIndex(int64_t service, int64_t slot) const {
    const SNSAccountDetail* d = getDataAtIndex(service, slot);
    return d ? d->expiry : std::nullopt;
}

std::optional<std::string> SNSAccountData::getPermissionsIndex(int64_t service,
                                                               int64_t slot) const {
    const SNSAccountDetail* d = getDataAtIndex(service, slot);
    return d ? std::optional<std::string>(d->permissions) : std::nullopt;
}

// Leaves at most one default per service. Setting slot 2 to true clears the others; a false flag
// or an invalid slot clears them all.
void SNSAccountData::setDefaultIndexFlag(int64_t service, int64_t slot, bool flag) {
    std::vector<SNSAccountDetail>* l = list(service);
    if (l == nullptr) {
        return;
    }
    for (SNSAccountDetail& d : *l) {
        d.defaultFlag = d.index == slot && validSlot(slot) ? flag : false;
    }
}

void SNSAccountData::setNickNameIndexNickname(int64_t service, int64_t slot,
                                              const std::string& nickname) {
    if (SNSAccountDetail* d = getDataAtIndex(service, slot)) {
        d->nickname = nickname;
    }
}

void SNSAccountData::setTokenIndexToken(int64_t service, int64_t slot, const std::string& token) {
    if (SNSAccountDetail* d = getDataAtIndex(service, slot)) {
        d->accessToken = token;
        // The token is now known, even when it is empty. Without this, clearing a token that could
        // not be read would leave its store entry in place at the next save.
        d->tokenUnread = false;
    }
}

void SNSAccountData::setPermissionsIndexPermissions(int64_t service, int64_t slot,
                                                    const std::string& permissions) {
    if (SNSAccountDetail* d = getDataAtIndex(service, slot)) {
        d->permissions = permissions;
    }
}

void SNSAccountData::setExpiryIndexExpiry(int64_t service, int64_t slot,
                                          std::optional<double> expiry) {
    if (SNSAccountDetail* d = getDataAtIndex(service, slot)) {
        d->expiry = expiry;
    }
}

// Closes gaps by moving slots with a nickname to the front in their old order. If only slots 0 and
// 2 are named, slot 2 becomes slot 1 and the rest are filled with empty slots. Default flags and
// tokens move along with their slot.
void SNSAccountData::arrangeAccountList() {
    for (int service = 0; service < kServiceCount; ++service) {
        std::vector<SNSAccountDetail>& l = *list(service);
        std::vector<SNSAccountDetail> kept;
        for (SNSAccountDetail& d : l) {
            if (!d.nickname.empty()) {
                // Renumbered to the new position, so the next save stores the token under the
                // account name that a later read will look up.
                d.index = static_cast<int64_t>(kept.size());
                kept.push_back(std::move(d));
            }
        }
        while (kept.size() < static_cast<size_t>(kSlotCount)) {
            SNSAccountDetail empty;
            empty.index = static_cast<int64_t>(kept.size());
            kept.push_back(std::move(empty));
        }
        l = std::move(kept);
    }
}
