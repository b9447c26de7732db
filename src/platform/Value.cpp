/*
 * Implements a variant-based value and the ordered dictionary that nests inside it. Dictionary
 * stores its entries in a vector, and insertions go through operator[], which searches first and
 * so keeps keys unique. The Value accessors check the held type and answer a fallback or one
 * shared null instead of failing, so nested lookups can be chained without checks between them.
 */
#include "platform/Value.h"

namespace platform {

// A repeated key keeps its first position and takes the last value: a=1, b=2, a=3 gives a=3, b=2.
Dictionary::Dictionary(std::initializer_list<Entry> entries) {
    for (const auto& entry : entries) {
        set(entry.first, entry.second);
    }
}

const Value* Dictionary::find(std::string_view key) const {
    for (const auto& entry : entries_) {
        if (entry.first == key) {
            return &entry.second;
        }
    }
    return nullptr;
}

Value* Dictionary::find(std::string_view key) {
    for (auto& entry : entries_) {
        if (entry.first == key) {
            return &entry.second;
        }
    }
    return nullptr;
}

const Value& Dictionary::get(std::string_view key) const {
    const Value* value = find(key);
    return value != nullptr ? *value : Value::null();
}

// The reference points into the vector, so a later insertion or erase can invalidate it.
Value& Dictionary::operator[](std::string_view key) {
    if (Value* value = find(key)) {
        return *value;
    }
    entries_.emplace_back(std::string(key), Value());
    return entries_.back().second;
}

void Dictionary::set(std::string_view key, Value value) {
    (*this)[key] = std::move(value);
}

bool Dictionary::erase(std::string_view key) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->first == key) {
            entries_.erase(it);
            return true;
        }
    }
    return false;
}

// Order does not matter. Keys are unique and the sizes match, so finding each entry in other is
// enough; no reverse check is needed.
bool Dictionary::operator==(const Dictionary& other) const {
    if (size() != other.size()) {
        return false;
    }
    for (const auto& entry : entries_) {
        const Value* theirs = other.find(entry.first);
        if (theirs == nullptr || !(*theirs == entry.second)) {
            return false;
        }
    }
    return true;
}

const Value& Value::null() {
    static const Value kNull;
    return kNull;
}

bool Value::toBool(bool fallback) const {
    switch (type()) {
        case Type::Bool:
            return std::get<bool>(data_);
        case Type::Integer:
            return std::get<int64_t>(data_) != 0;
        case Type::Double:
            return std::get<double>(data_) != 0.0;
        default:
            return fallback;
    }
}

// Doubles lose their fraction toward zero: 2.9 gives 2 and -2.9 gives -2. The bounds lie just
// inside the int64_t limits of about 9.22e18.
int64_t Value::toInt(int64_t fallback) const {
    switch (type()) {
        case Type::Bool:
            return std::get<bool>(data_) ? 1 : 0;
        case Type::Integer:
            return std::get<int64_t>(data_);
        case Type::Double: {
            double d = std::get<double>(data_);
            // Out-of-range or NaN doubles would be undefined to convert.
            if (!(d >= -9.2e18 && d <= 9.2e18)) {
                return fallback;
            }
            return static_cast<int64_t>(d);
        }
        default:
            return fallback;
    }
}

double Value::toDouble(double fallback) const {
    switch (type()) {
        case Type::Bool:
            return std::get<bool>(data_) ? 1.0 : 0.0;
        case Type::Integer:
            // Beyond 2^53 not every integer has an exact double: 9007199254740993 becomes
            // 9007199254740992.
            return static_cast<double>(std::get<int64_t>(data_));
        case Type::Double:
            return std::get<double>(data_);
        default:
            return fallback;
    }
}

// Numbers and bools are not formatted as text; they answer the fallback.
std::string Value::toString(std::string fallback) const {
    if (const auto* s = string()) {
        return *s;
    }
    return fallback;
}

// Unlike the operator of Dictionary, this never inserts a missing key.
const Value& Value::operator[](std::string_view key) const {
    if (const auto* d = dictionary()) {
        return d->get(key);
    }
    return null();
}

const Value& Value::at(size_t index) const {
    if (const auto* a = array(); a != nullptr && index < a->size()) {
        return (*a)[index];
    }
    return null();
}

// Counts array elements or dictionary entries; a string or bytes value answers 0.
size_t Value::size() const {
    if (const auto* a = array()) {
        return a->size();
    }
    if (const auto* d = dictionary()) {
        return d->size();
    }
    return 0;
}

// The held types must match too, so integer 1 and double 1.0 differ. Shared objects are equal only
// when they are the same object.
bool Value::operator==(const Value& other) const {
    return data_ == other.data_;
}

}  // namespace platform
