/*
 * Keeps settings in a dictionary in memory and mirrors it to a JSON file. The constructor loads
 * the file once through fromJson; after that, reads are answered from memory, and a change made by
 * set or remove rewrites the whole file through toJson. Lookups try the stored values first and
 * the registered defaults second. One mutex covers both dictionaries, and write relies on its
 * caller holding it.
 */
#include "platform/UserDefaults.h"

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/AtomicFileWriter.h"
#include "platform/PercentCoding.h"
#include "platform/Log.h"
#include "platform/Paths.h"

namespace platform {
namespace {

using Json = nlohmann::ordered_json;

// Bytes have no JSON form of their own: they are stored as {"$bytes": "<hex>"}.
constexpr const char* kBytesTag = "$bytes";

// Two lowercase digits a byte, high half first: 0x4f splits into 4 and 15 and gives "4f".
std::string toHex(const Value::Bytes& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 15]);
    }
    return hex;
}

// Answers false for an odd length or a character that is no hex digit. In the second case out
// already holds the bytes decoded so far, so use it only after true. "4f" gives 4 << 4 | 15 = 79.
bool fromHex(const std::string& hex, Value::Bytes& out) {
    if (hex.size() % 2 != 0) {
        return false;
    }
    out.clear();
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = hexDigitValue(hex[i]);
        int lo = hexDigitValue(hex[i + 1]);
        if (hi < 0 || lo < 0) {
            return false;
        }
        out.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    return true;
}

// Shared objects cannot be stored. One inside an array turns into null, so the elements after it
// keep their indexes; one inside a dictionary is left out together with its key.
Json toJson(const Value& value) {
    switch (value.type()) {
        case Value::Type::Null:
        case Value::Type::Object:
            return nullptr;
        case Value::Type::Bool:
            return value.toBool();
        case Value::Type::Integer:
            return value.toInt();
        case Value::Type::Double:
            return value.toDouble();
        case Value::Type::String:
            return *value.string();
        case Value::Type::Bytes:
            // The inner braces form a key and value pair, so this builds an object with one
            // member, not an array.
            return Json{{kBytesTag, toHex(*value.bytes())}};
        case Value::Type::Array: {
            Json array = Json::array();
            for (const auto& item : *value.array()) {
                array.push_back(toJson(item));
            }
            return array;
        }
        case Value::Type::Dictionary: {
            Json object = Json::object();
            for (const auto& [key, item] : *value.dictionary()) {
                if (item.type() != Value::Type::Object) {
                    object[key] = toJson(item);
                }
            }
            return object;
        }
    }
    return nullptr;
}

Value fromJson(const Json& json) {
    switch (json.type()) {
        case Json::value_t::boolean:
            return json.get<bool>();
        case Json::value_t::number_integer:
            return json.get<int64_t>();
        // The parser reports integers without a minus sign as unsigned, so an ordinary 5 arrives
        // here and goes back to int64_t. A number above INT64_MAX, such as 9223372036854775808,
        // becomes a double, which keeps its size but may lose low digits.
        case Json::value_t::number_unsigned: {
            auto u = json.get<uint64_t>();
            return u > static_cast<uint64_t>(INT64_MAX) ? Value(static_cast<double>(u))
                                                        : Value(static_cast<int64_t>(u));
        }
        case Json::value_t::number_float:
            return json.get<double>();
        case Json::value_t::string:
            return json.get<std::string>();
        case Json::value_t::array: {
            Value::Array array;
            array.reserve(json.size());
            for (const auto& item : json) {
                array.push_back(fromJson(item));
            }
            return array;
        }
        case Json::value_t::object: {
            // Bytes are recognised only as an object whose single member is the tag with a string
            // value. If the hex does not decode, the object is kept as an ordinary dictionary.
            if (json.size() == 1 && json.contains(kBytesTag) && json[kBytesTag].is_string()) {
                Value::Bytes bytes;
                if (fromHex(json[kBytesTag].get<std::string>(), bytes)) {
                    return bytes;
                }
            }
            Dictionary dictionary;
            for (const auto& [key, item] : json.items()) {
                dictionary.set(key, fromJson(item));
            }
            return dictionary;
        }
        default:
            return Value();
    }
}

}  // namespace

std::filesystem::path UserDefaults::standardPath() {
    return Paths::configDirectory() / "defaults.json";
}

UserDefaults& UserDefaults::standard() {
    // Built on the first call, which is also when the file is read; concurrent first callers wait
    // until that is done.
    static UserDefaults defaults(standardPath());
    return defaults;
}

UserDefaults::UserDefaults(std::filesystem::path file) : path_(std::move(file)) {
    load();
}

// Called only from the constructor, before the object can be shared, so it takes no lock. A
// missing file just leaves the store empty.
void UserDefaults::load() {
    std::error_code error;
    if (!std::filesystem::exists(path_, error)) {
        return;
    }
    std::ifstream in(path_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Without exceptions, malformed or empty text gives a discarded value. That fails is_object
    // below, as does valid JSON with an array or a number at the top.
    Json json = Json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
    if (!in.bad() && json.is_object()) {
        Value value = fromJson(json);
        values_ = std::move(*value.dictionary());
        return;
    }
    // Keep the unreadable file for the user instead of overwriting it.
    auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
    auto aside = path_;
    aside += ".corrupt-" + std::to_string(stamp);
    std::filesystem::rename(path_, aside, error);
    Log::format("UserDefaults : %s is unreadable, kept as %s; starting with empty settings",
                path_.c_str(), aside.c_str());
}

// Returns a copy made under the lock, so the result stays valid when another thread changes the
// store. A key found in neither dictionary gives a null value.
Value UserDefaults::get(std::string_view key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (const Value* value = values_.find(key)) {
        return *value;
    }
    return registered_.get(key);
}

bool UserDefaults::contains(std::string_view key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_.contains(key) || registered_.contains(key);
}

// The fallback also covers a stored value of the wrong type. With "12" stored as a string and 7
// registered, a fallback of 3 answers 3, because the stored value hides the registered one. The
// other typed getters work the same way.
int64_t UserDefaults::integerForKey(std::string_view key, int64_t fallback) const {
    return get(key).toInt(fallback);
}

double UserDefaults::doubleForKey(std::string_view key, double fallback) const {
    return get(key).toDouble(fallback);
}

bool UserDefaults::boolForKey(std::string_view key, bool fallback) const {
    return get(key).toBool(fallback);
}

std::string UserDefaults::stringForKey(std::string_view key, std::string fallback) const {
    return get(key).toString(std::move(fallback));
}

Status UserDefaults::set(std::string_view key, Value value) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_.set(key, std::move(value));
    return write();
}

// Removing a key that is not stored writes nothing. After a removal, a registered default for the
// key shows through again.
Status UserDefaults::remove(std::string_view key) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!values_.erase(key)) {
        return Status::Ok();
    }
    return write();
}

// Adds to the defaults registered earlier; a key registered again takes the newer value.
void UserDefaults::registerDefaults(const Dictionary& defaults) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [key, value] : defaults) {
        registered_.set(key, value);
    }
}

void UserDefaults::failNextWriteAfterBytesForTesting(size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    failAfterBytes_ = static_cast<long>(bytes);
}

// Caller holds mutex_.
Status UserDefaults::write() {
    // Both Dictionary and ordered_json keep insertion order, so the settings stay in a stable
    // order in the file from one write to the next.
    const std::string text = toJson(Value(values_)).dump(2) + "\n";
    AtomicFileWriter writer(path_, 0600);
    if (Status s = writer.open(); !s) {
        return s;
    }
    if (failAfterBytes_ >= 0) {
        // A crash mid-write: part of the bytes reach the temporary file, the rename never runs.
        size_t length = std::min(text.size(), static_cast<size_t>(failAfterBytes_));
        // Back to -1, which means off, so only one write is cut short.
        failAfterBytes_ = -1;
        (void)writer.write(text.data(), length);
        return Status::Error("simulated crash during write");
    }
    if (Status s = writer.write(text.data(), text.size()); !s) {
        return s;
    }
    // Reached only after the full text was written without error; the early returns above leave
    // without committing.
    return writer.commit();
}

}  // namespace platform
