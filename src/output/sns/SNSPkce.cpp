#include "output/sns/SNSPkce.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

#include "output/sns/SNSUrlCoding.h"

namespace SNSPkce {

std::string randomToken(size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1) {
        // Without randomness a sign-in would be guessable; refuse rather than go on.
        throw std::runtime_error("no random source");
    }
    return SNSUrlCoding::base64url(raw.data(), raw.size());
}

std::string verifier() {
    return randomToken(48);  // 64 characters of the unreserved set
}

std::string challengeS256(const std::string& verifier) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(verifier.data(), verifier.size(), digest, &length, EVP_sha256(), nullptr);
    return SNSUrlCoding::base64url(digest, length);
}

}  // namespace SNSPkce
