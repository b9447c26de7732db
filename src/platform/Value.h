#pragma once
// One dynamic value for user-info and file-information dictionaries, defaults and records:
// null, bool, 64-bit integer, double, string, bytes, array, ordered dictionary or a shared object.
// Typed accessors answer a default on the wrong type instead of throwing.
// Thread rule: a value type; share a Value between threads only for reading.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

class Value;

// Keys keep their insertion order; lookups are linear, which suits the small records used here.
class Dictionary {
public:
    using Entry = std::pair<std::string, Value>;

    Dictionary() = default;
    Dictionary(std::initializer_list<Entry> entries);

    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    // The value under key, or a shared null value when there is none.
    const Value& get(std::string_view key) const;
    // Inserts a null value when the key is missing.
    Value& operator[](std::string_view key);
    void set(std::string_view key, Value value);
    bool erase(std::string_view key);
    // These five are defined after Value: they need its complete type (clang insists).
    void clear();
    size_t size() const;
    bool empty() const;
    std::vector<Entry>::const_iterator begin() const;
    std::vector<Entry>::const_iterator end() const;

    bool operator==(const Dictionary& other) const;

private:
    std::vector<Entry> entries_;
};

class Value {
public:
    enum class Type { Null, Bool, Integer, Double, String, Bytes, Array, Dictionary, Object };
    using Bytes = std::vector<uint8_t>;
    using Array = std::vector<Value>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : data_(b) {}
    Value(int i) : data_(static_cast<int64_t>(i)) {}
    Value(unsigned i) : data_(static_cast<int64_t>(i)) {}
    Value(long i) : data_(static_cast<int64_t>(i)) {}
    Value(long long i) : data_(static_cast<int64_t>(i)) {}
    Value(unsigned long i) : data_(static_cast<int64_t>(i)) {}
    Value(unsigned long long i) : data_(static_cast<int64_t>(i)) {}
    Value(double d) : data_(d) {}
    Value(float f) : data_(static_cast<double>(f)) {}
    Value(const char* s) : data_(std::string(s)) {}
    Value(std::string_view s) : data_(std::string(s)) {}
    Value(std::string s) : data_(std::move(s)) {}
    Value(Bytes b) : data_(std::move(b)) {}
    Value(Array a) : data_(std::move(a)) {}
    Value(platform::Dictionary d) : data_(std::move(d)) {}

    // Wraps a shared object; object<T>() hands it back only as the same T.
    template <class T>
    static Value fromObject(std::shared_ptr<T> object) {
        Value v;
        if (object) {
            v.data_ = ObjectHolder{std::type_index(typeid(T)), std::move(object)};
        }
        return v;
    }

    Type type() const { return static_cast<Type>(data_.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isNumber() const { return type() == Type::Integer || type() == Type::Double; }

    bool toBool(bool fallback = false) const;
    // Integers, doubles (truncated) and bools convert; anything else answers the fallback.
    int64_t toInt(int64_t fallback = 0) const;
    double toDouble(double fallback = 0.0) const;
    std::string toString(std::string fallback = {}) const;

    // Direct access without copying; null when the type differs.
    const std::string* string() const { return std::get_if<std::string>(&data_); }
    const Bytes* bytes() const { return std::get_if<Bytes>(&data_); }
    const Array* array() const { return std::get_if<Array>(&data_); }
    Array* array() { return std::get_if<Array>(&data_); }
    const platform::Dictionary* dictionary() const {
        return std::get_if<platform::Dictionary>(&data_);
    }
    platform::Dictionary* dictionary() { return std::get_if<platform::Dictionary>(&data_); }

    // Dictionary lookup; a shared null value for a missing key or a value that is no dictionary.
    const Value& operator[](std::string_view key) const;
    // Array element; a shared null value when out of range or not an array.
    const Value& at(size_t index) const;
    size_t size() const;

    template <class T>
    std::shared_ptr<T> object() const {
        const auto* holder = std::get_if<ObjectHolder>(&data_);
        if (holder == nullptr || holder->type != std::type_index(typeid(T))) {
            return nullptr;
        }
        return std::static_pointer_cast<T>(holder->pointer);
    }

    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

    static const Value& null();

private:
    struct ObjectHolder {
        std::type_index type;
        std::shared_ptr<void> pointer;
        bool operator==(const ObjectHolder& o) const { return pointer == o.pointer; }
    };

    std::variant<std::monostate, bool, int64_t, double, std::string, Bytes, Array,
                 platform::Dictionary, ObjectHolder>
        data_;
};

inline void Dictionary::clear() { entries_.clear(); }
inline size_t Dictionary::size() const { return entries_.size(); }
inline bool Dictionary::empty() const { return entries_.empty(); }
inline std::vector<Dictionary::Entry>::const_iterator Dictionary::begin() const {
    return entries_.begin();
}
inline std::vector<Dictionary::Entry>::const_iterator Dictionary::end() const {
    return entries_.end();
}

}  // namespace platform
