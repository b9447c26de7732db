#include "output/sns/SNSReply.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "output/sns/SNSUrlCoding.h"

namespace SNSReply {

namespace {

constexpr int kMaxDepth = 32;

std::optional<platform::Value> toValue(const nlohmann::json& j, int depth) {
    if (depth > kMaxDepth) {
        return std::nullopt;
    }
    switch (j.type()) {
        case nlohmann::json::value_t::null:
            return platform::Value();
        case nlohmann::json::value_t::boolean:
            return platform::Value(j.get<bool>());
        case nlohmann::json::value_t::number_integer:
            return platform::Value(j.get<int64_t>());
        case nlohmann::json::value_t::number_unsigned:
            return platform::Value(static_cast<int64_t>(j.get<uint64_t>()));
        case nlohmann::json::value_t::number_float:
            return platform::Value(j.get<double>());
        case nlohmann::json::value_t::string:
            return platform::Value(j.get<std::string>());
        case nlohmann::json::value_t::array: {
            platform::Value::Array a;
            for (const auto& e : j) {
                auto v = toValue(e, depth + 1);
                if (!v) {
                    return std::nullopt;
                }
                a.push_back(std::move(*v));
            }
            return platform::Value(std::move(a));
        }
        case nlohmann::json::value_t::object: {
            platform::Dictionary d;
            for (auto it = j.begin(); it != j.end(); ++it) {
                auto v = toValue(it.value(), depth + 1);
                if (!v) {
                    return std::nullopt;
                }
                d.set(it.key(), std::move(*v));
            }
            return platform::Value(std::move(d));
        }
        default:
            return std::nullopt;
    }
}

}  // namespace

double secondsSince1970() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::optional<platform::Value> parseJSON(const std::string& body) {
    const nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
    if (j.is_discarded()) {
        return std::nullopt;
    }
    return toValue(j, 0);
}

ServiceError error(const SNSHttpResponse& response) {
    ServiceError e;
    e.code = response.status != 0 ? response.status : -1;
    e.transient = response.transient();
    if (auto body = parseJSON(response.body)) {
        const platform::Value& err = (*body)["error"];
        if (err.dictionary() != nullptr) {
            if (err["code"].isNumber()) {
                e.code = err["code"].toInt();
            }
            e.subcode = err["error_subcode"].toInt(0);
            e.transient = e.transient || err["is_transient"].toBool(false);
            e.message = err["message"].toString();
        } else if (err.string() != nullptr) {
            e.message = *err.string();
            const std::string description = (*body)["error_description"].toString();
            if (!description.empty()) {
                e.message += ": " + description;
            }
        }
    }
    if (e.message.empty()) {
        e.message = response.describe();
    }
    e.message = SNSUrlCoding::redact(e.message);
    return e;
}

std::optional<uint64_t> offset(const platform::Value& v) {
    if (v.type() == platform::Value::Type::Integer) {
        return v.toInt() < 0 ? std::nullopt : std::optional<uint64_t>(v.toInt());
    }
    const std::string* s = v.string();
    if (s == nullptr || s->empty() || s->size() > 18) {
        return std::nullopt;
    }
    uint64_t n = 0;
    for (char c : *s) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    return n;
}

std::string pathFromFileURL(const std::string& url) {
    static constexpr std::string_view kScheme = "file://";
    if (url.compare(0, kScheme.size(), kScheme) != 0) {
        return url;
    }
    std::string rest = url.substr(kScheme.size());
    if (rest.compare(0, 9, "localhost") == 0) {
        rest = rest.substr(9);
    }
    // Decode %XX only; '+' is a plain character in a path.
    std::string out;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit(rest[i + 1]) &&
            std::isxdigit(rest[i + 2])) {
            out.push_back(static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(rest[i]);
        }
    }
    return out;
}

}  // namespace SNSReply
