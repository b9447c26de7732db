/*
 * Keeps secret strings in the desktop keyring through libsecret's blocking calls. Each public call
 * checks service and account first, then calls libsecret with the shared schema and the same two
 * attributes, so what one call stores the others can find. A GError becomes a logged Status that
 * names the entry but not the secret. GLib objects are held by unique_ptr deleters, so the early
 * returns release them too.
 */
#include "platform/secret/SecureStore.h"

#include <memory>

#include <libsecret/secret.h>

#include "platform/Log.h"

namespace platform {

namespace {

// libsecret gets a pointer to this on each call, so it is a static, built on first use. The null
// name ends the attribute list. With SECRET_SCHEMA_NONE the schema name takes part in matching, so
// entries kept under another schema name are not found.
const SecretSchema* schema() {
    static const SecretSchema s = {
        SecureStore::kSchemaName,
        SECRET_SCHEMA_NONE,
        {
            {SecureStore::kServiceAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
            {SecureStore::kAccountAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct ValueUnref {
    void operator()(SecretValue* v) const { secret_value_unref(v); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

// D-Bus strings must be UTF-8 without NUL; anything else would be refused deep inside GLib.
bool validKeyPart(const std::string& s) {
    // The explicit length makes a NUL inside the string fail the check. Without it, c_str() would
    // cut "ab\0c" to "ab" and address a different entry.
    return g_utf8_validate_len(s.data(), s.size(), nullptr) != 0;
}

Status checkKey(const char* what, const std::string& service, const std::string& account) {
    if (validKeyPart(service) && validKeyPart(account))
        return Status::Ok();
    Log::format("SecureStore: %s refused: service or account is not UTF-8 text", what);
    return Status::Error("service and account must be UTF-8 text without NUL");
}

Status failure(const char* what, const std::string& service, const std::string& account,
               const ErrorPtr& error) {
    // The store call can report failure with raw still null, so a fixed reason stands in for the
    // missing message.
    const std::string reason =
        error && error->message ? error->message : "the credential store gave no reason";
    Log::format("SecureStore: %s of (%s, %s) failed: %s", what, service.c_str(), account.c_str(),
                reason.c_str());
    return Status::Error(std::string(what) + " failed: " + reason);
}

}  // namespace

Status SecureStore::store(const std::string& service, const std::string& account,
                          const std::string& secret) {
    if (Status s = checkKey("store", service, account); !s)
        return s;
    const std::string label = "ZELMAR Sphere Studio: " + service + " / " + account;
    // Passing the size keeps zero bytes inside the secret and lets an empty one through.
    ValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()),
                                    "text/plain"));
    GError* raw = nullptr;
    const gboolean ok = secret_password_store_binary_sync(
        schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(), nullptr, &raw,
        kServiceAttribute, service.c_str(), kAccountAttribute, account.c_str(), nullptr);
    ErrorPtr error(raw);
    if (!ok || error)
        return failure("store", service, account, error);
    return Status::Ok();
}

std::optional<std::string> SecureStore::lookup(const std::string& service,
                                               const std::string& account, Status* errorOut) {
    Status status = checkKey("lookup", service, account);
    std::optional<std::string> result;
    if (status) {
        GError* raw = nullptr;
        ValuePtr value(secret_password_lookup_binary_sync(
            schema(), nullptr, &raw, kServiceAttribute, service.c_str(), kAccountAttribute,
            account.c_str(), nullptr));
        ErrorPtr error(raw);
        // Three outcomes: an error replaces the status, a value fills the result, and neither
        // means there is no such entry, which leaves the status Ok and the result empty.
        if (error) {
            status = failure("lookup", service, account, error);
        } else if (value) {
            gsize length = 0;
            const gchar* bytes = secret_value_get(value.get(), &length);
            result.emplace(bytes ? bytes : "", bytes ? length : 0);
        }
    }
    // Written on success too, so an older error in the caller's Status does not survive.
    if (errorOut)
        *errorOut = std::move(status);
    return result;
}

Status SecureStore::remove(const std::string& service, const std::string& account) {
    if (Status s = checkKey("remove", service, account); !s)
        return s;
    GError* raw = nullptr;
    // Returns false without an error when nothing matched: that is success here.
    secret_password_clear_sync(schema(), nullptr, &raw, kServiceAttribute, service.c_str(),
                               kAccountAttribute, account.c_str(), nullptr);
    ErrorPtr error(raw);
    if (error)
        return failure("remove", service, account, error);
    return Status::Ok();
}

}  // namespace platform
