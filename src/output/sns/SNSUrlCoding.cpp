/*
 * Codes and parses form and query fields, makes base64url text and blanks secrets out of text.
 * Parsing splits on the separators first and decodes each piece afterwards, so an encoded
 * separator stays part of its value. Redaction edits a copy in passes: authorization header lines
 * first, then one pass for each secret field name.
 */
#include "output/sns/SNSUrlCoding.h"

#include <strings.h>
#include <cctype>

#include "platform/PercentCoding.h"

namespace SNSUrlCoding {

namespace {

constexpr const char* kRedacted = "[redacted]";

// Field names whose values are secrets wherever they appear: form, query or JSON.
constexpr const char* kSecretNames[] = {"access_token",  "refresh_token",    "code",
                                        "code_verifier", "client_secret",    "token",
                                        "id_token",      "fb_exchange_token"};

// Reads '+' as a space, as form coding does. A '%' counts as an escape only with two hex digits
// after it: "x+y%21" gives "x y!", while "100%" and "%4g" come out unchanged.
std::string percentDecode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out.push_back(' ');
        } else if (s[i] == '%' && i + 2 < s.size() && platform::hexDigitValue(s[i + 1]) >= 0 &&
                   platform::hexDigitValue(s[i + 2]) >= 0) {
            const int high = platform::hexDigitValue(s[i + 1]);
            out.push_back(static_cast<char>(high * 16 + platform::hexDigitValue(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// The cast matters because isalnum is undefined for negative char values. The underscore counts as
// part of a name, so "code" is not found inside "error_code".
bool nameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// Replaces the value that follows each "name=" or "\"name\": \"" occurrence of a secret name.
void redactNamed(std::string& text, const std::string& name) {
    size_t pos = 0;
    while ((pos = text.find(name, pos)) != std::string::npos) {
        const size_t end = pos + name.size();
        const bool startOk = pos == 0 || !nameChar(text[pos - 1]);
        // A name that ends the text has no value to hide. Longer names that merely begin with this
        // one, such as "code_verifier" for "code", drop out below because neither a quote nor '='
        // follows directly.
        if (!startOk || end >= text.size()) {
            pos = end;
            continue;
        }
        size_t v = end;
        bool json = false;
        // The JSON form needs the name in quotes on both sides and a quoted value: {"code": "abc"}
        // becomes {"code": "[redacted]"}.
        if (text[v] == '"' && pos > 0 && text[pos - 1] == '"') {
            ++v;
            while (v < text.size() && (text[v] == ' ' || text[v] == ':')) {
                ++v;
            }
            if (v >= text.size() || text[v] != '"') {
                pos = end;
                continue;
            }
            ++v;
            json = true;
        } else if (text[v] == '=') {
            ++v;
        } else {
            pos = end;
            continue;
        }
        size_t stop = v;
        while (stop < text.size()) {
            const char c = text[stop];
            // A JSON value runs to the next quote and may hold spaces or '&'. A form value ends at
            // those too, so "code=abc&x=1" keeps its "&x=1".
            if (json ? c == '"' : (c == '&' || c == ' ' || c == '\r' || c == '\n' || c == '"')) {
                break;
            }
            ++stop;
        }
        text.replace(v, stop - v, kRedacted);
        // Resuming behind the marker moves the search forward even when the value was empty.
        pos = v + std::char_traits<char>::length(kRedacted);
    }
}

// Matches the header name in any letter case and replaces the rest of the line, scheme included:
// "Authorization: Bearer abc" becomes "Authorization: [redacted]".
void redactAuthorization(std::string& text) {
    static constexpr std::string_view kHeader = "authorization:";
    size_t pos = 0;
    while (pos + kHeader.size() <= text.size()) {
        if (strncasecmp(text.c_str() + pos, kHeader.data(), kHeader.size()) != 0) {
            ++pos;
            continue;
        }
        const size_t v = pos + kHeader.size();
        size_t stop = text.find_first_of("\r\n", v);
        if (stop == std::string::npos) {
            stop = text.size();
        }
        text.replace(v, stop - v, std::string(" ") + kRedacted);
        // The extra 1 is the space put in front of the marker.
        pos = v + 1 + std::char_traits<char>::length(kRedacted);
    }
}

}  // namespace

std::string percentEncode(std::string_view text) {
    return platform::percentEncode(text);
}

// Names are encoded like values, so a '&' or '=' inside either cannot be taken for a separator.
// Fields keep their order, and repeated names are all written.
std::string encodeForm(const Fields& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty()) {
            out.push_back('&');
        }
        out += percentEncode(name) + "=" + percentEncode(value);
    }
    return out;
}

// Empty items are skipped and an item without '=' gets an empty value: "a=1&&b" gives a with "1"
// and b with "". Only the first '=' splits, so "x=a=b" has the value "a=b".
Fields parseQuery(std::string_view query) {
    Fields fields;
    if (!query.empty() && query.front() == '?') {
        query.remove_prefix(1);
    }
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view item = query.substr(0, amp);
        if (!item.empty()) {
            const size_t eq = item.find('=');
            fields.emplace_back(
                percentDecode(item.substr(0, eq)),
                eq == std::string_view::npos ? std::string() : percentDecode(item.substr(eq + 1)));
        }
        if (amp == std::string_view::npos) {
            break;
        }
        query.remove_prefix(amp + 1);
    }
    return fields;
}

// A missing field and one with an empty value look the same to the caller.
std::string field(const Fields& fields, std::string_view name) {
    for (const auto& [n, v] : fields) {
        if (n == name) {
            return v;
        }
    }
    return {};
}

// Each three bytes form a 24-bit group that is written as four 6-bit characters. A remainder of
// one or two bytes gives two or three characters and no '=': the bytes of "M" give "TQ", those of
// "Ma" give "TWE".
std::string base64url(const unsigned char* data, size_t size) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < size; i += 3) {
        const uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back(kAlphabet[v & 63]);
    }
    if (size - i == 1) {
        // The remaining byte goes to the top of the group, so the missing low bits of the second
        // character are zeros.
        const uint32_t v = data[i] << 16;
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
    } else if (size - i == 2) {
        const uint32_t v = (data[i] << 16) | (data[i + 1] << 8);
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
    }
    return out;
}

std::string redact(std::string_view text) {
    std::string out(text);
    redactAuthorization(out);
    for (const char* name : kSecretNames) {
        redactNamed(out, name);
    }
    return out;
}

}  // namespace SNSUrlCoding
