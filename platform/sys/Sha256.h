// Sha256: the SHA-256 of bytes that arrive in pieces (a file sent or fetched
// in chunks), written as 64 lower-case hexadecimal digits. It uses the
// crypto library's implementation, which takes the processor's SHA
// instructions where there are some.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace corvane {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Add(std::string_view bytes);
    // The digest of everything added; the object is spent afterwards.
    std::string HexDigest();

    // The digest of one piece of bytes.
    static std::string HexOf(std::string_view bytes);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace corvane
