#pragma once
// Proof keys for the sign-in code exchange: a random verifier of 64 characters, its S256
// challenge (base64url of the raw SHA-256, no padding) and random state values.
// Thread rule: pure functions; the random source is the system's.

#include <string>

namespace SNSPkce {

std::string verifier();
std::string challengeS256(const std::string& verifier);
// base64url of bytes random bytes.
std::string randomToken(size_t bytes = 32);

}  // namespace SNSPkce
