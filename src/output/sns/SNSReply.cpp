/*
 * Reads what a service answered: it turns JSON bodies into platform values and builds codes,
 * messages and retry hints from failed responses. Parsing goes through parseJSON, which reports
 * failure as an empty optional instead of throwing. The message path centres on error, which takes
 * the service's text, strips markup, falls back to the response's own description and redacts the
 * result; lastAnswer and signOutTimedOut build on it. The functions keep no state between calls.
 */
#include "output/sns/SNSReply.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "output/sns/SNSUrlCoding.h"

namespace SNSReply {

namespace {

constexpr int kMaxDepth = 32;

std::optional<platform::Value> toValue(const nlohmann::json& j, int depth) {
    // The outermost value has depth 0, so 32 levels of nesting below it pass and the next one
    // makes the whole conversion fail. This bounds the recursion.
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
    // -1 stands for no answer; a numeric code in the body replaces the HTTP status below.
    e.code = response.status != 0 ? response.status : -1;
    e.transient = response.transient();
    if (auto body = parseJSON(response.body)) {
        const platform::Value& err = (*body)["error"];
        // Two shapes are understood: an object with its own code and message, or a plain string
        // with error_description beside it.
        if (err.dictionary() != nullptr) {
            if (err["code"].isNumber()) {
                e.code = err["code"].toInt();
            }
            e.subcode = err["error_subcode"].toInt(0);
            // The body can mark an error as transient but cannot take back what a 5xx status has
            // already decided.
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
    e.message = plainText(e.message);
    if (e.message.empty()) {
        e.message = response.describe();
    }
    // Redaction comes last so that it sees the decoded text and the fallback text alike.
    e.message = SNSUrlCoding::redact(e.message);
    return e;
}

std::string lastAnswer(const SNSHttpResponse& response) {
    const ServiceError e = error(response);
    // The prefix is left out when the message is already the response's own description, which
    // names the status itself. A text from the service with status 400 gives "HTTP 400: " and the
    // text.
    if (response.status == 0 || e.message == response.describe()) {
        return e.message;
    }
    return "HTTP " + std::to_string(response.status) + ": " + e.message;
}

std::string signOutTimedOut(const SNSHttpResponse& response, std::chrono::milliseconds limit) {
    // Rounds up to whole seconds, with 1 as the least: 1500 ms gives 2499 / 1000 = 2, and 0 ms
    // gives 1.
    const int64_t seconds = std::max<int64_t>(1, (limit.count() + 999) / 1000);
    return "the sign-out was not confirmed within " + std::to_string(seconds) + " s (" +
           lastAnswer(response) + "); the account stays signed in";
}

// True when a 400 or 401 also says in its body that the token is invalid or not found. A bare 401
// or an unreadable body gives false.
bool deadToken(const SNSHttpResponse& response) {
    if (response.status != 400 && response.status != 401) {
        return false;
    }
    const auto body = parseJSON(response.body);
    if (!body) {
        return false;
    }
    const platform::Value& b = *body;
    std::string said = b["error"].toString() + " " + b["error_description"].toString() + " " +
                       b["error"]["message"].toString();
    for (char& c : said) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const char* text : {"invalid_token", "invalid token", "token not found"}) {
        if (said.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Works in one pass from left to right, so decoded characters are not examined again: "&amp;lt;"
// becomes "&lt;" and stays so. A '<' with no later '>' is kept as ordinary text.
std::string plainText(const std::string& message) {
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
    std::string out;
    for (size_t i = 0; i < message.size();) {
        if (message[i] == '<') {
            const size_t close = message.find('>', i);
            if (close != std::string::npos) {
                i = close + 1;
                continue;
            }
        }
        bool decoded = false;
        if (message[i] == '&') {
            for (const auto& [entity, c] : kEntities) {
                if (message.compare(i, entity.size(), entity) == 0) {
                    out.push_back(c);
                    i += entity.size();
                    decoded = true;
                    break;
                }
            }
        }
        if (!decoded) {
            out.push_back(message[i++]);
        }
    }
    return out;
}

std::optional<uint64_t> offset(const platform::Value& v) {
    if (v.type() == platform::Value::Type::Integer) {
        return v.toInt() < 0 ? std::nullopt : std::optional<uint64_t>(v.toInt());
    }
    const std::string* s = v.string();
    // 18 digits make at most 999,999,999,999,999,999, which fits, so the loop below cannot
    // overflow. Signs, spaces and other characters give nullopt instead of a partial number.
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
