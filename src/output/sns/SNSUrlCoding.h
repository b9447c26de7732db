#pragma once
// Form and query coding for the upload services: percent-encoding of form fields, query parsing,
// base64url without padding, and the redaction of every secret (Authorization headers, tokens,
// authorization codes, PKCE verifiers, client secrets) from text bound for a log or an error.
// Thread rule: pure functions.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace SNSUrlCoding {

using Fields = std::vector<std::pair<std::string, std::string>>;

std::string percentEncode(std::string_view text);
// "a=1&b=x%20y"
std::string encodeForm(const Fields& fields);
// Splits "a=1&b=x+y" (a leading '?' is skipped); malformed escapes are kept as they stand.
Fields parseQuery(std::string_view query);
// The value of the first field named name, or empty.
std::string field(const Fields& fields, std::string_view name);
std::string base64url(const unsigned char* data, size_t size);

std::string redact(std::string_view text);

}  // namespace SNSUrlCoding
