/*
 * Wraps a crypto library digest context set up for SHA-256. The constructor initialises the
 * context, Add feeds pieces of bytes into it, and HexDigest finalises it and writes the result as
 * lower-case hex. The context sits behind a pointer, so the header needs no library types, and it
 * is freed with EVP_MD_CTX_free when the object is destroyed.
 */
#include "platform/sys/Sha256.h"

#include "platform/sys/Exceptions.h"

#include <openssl/evp.h>

namespace corvane {

struct Sha256::State {
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> Context{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
};

Sha256::Sha256() : m_state(std::make_unique<State>()) {
    // Both a failed allocation and a failed initialisation make construction throw.
    if (!m_state->Context || EVP_DigestInit_ex(m_state->Context.get(), EVP_sha256(), nullptr) != 1) {
        throw Exception("SHA-256 is not available");
    }
}

Sha256::~Sha256() = default;

void Sha256::Add(std::string_view bytes) {
    // An empty piece skips the library call.
    if (!bytes.empty() && EVP_DigestUpdate(m_state->Context.get(), bytes.data(), bytes.size()) != 1) {
        throw Exception("SHA-256 failed");
    }
}

std::string Sha256::HexDigest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(m_state->Context.get(), digest, &length) != 1) {
        throw Exception("SHA-256 failed");
    }
    static const char* const digits = "0123456789abcdef";
    std::string hex;
    hex.reserve(size_t(length) * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // Each byte gives two digits, high nibble first; for example, 0x0f gives "0f".
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return hex;
}

std::string Sha256::HexOf(std::string_view bytes) {
    Sha256 digest;
    digest.Add(bytes);
    return digest.HexDigest();
}

} // namespace corvane
