// A self-signed certificate and its private key for a demonstration server
// (a site uses a certificate of its own authority).
#pragma once

#include <string>

namespace corvane::server {

struct CertificatePair {
    std::string CertificatePem;
    std::string PrivateKeyPem;
};

// An EC P-256 key and a certificate for it valid for `days` days, naming
// `host` as its subject and, with "localhost" and 127.0.0.1, as its subject
// alternative names. Throws Exception when the library fails.
CertificatePair MakeSelfSignedCertificate(const std::string& host, int days = 825);

// Writes a pair as <base>.crt and <base>.key (the key readable by its owner only)
// unless both files exist already; answers true when it wrote them.
bool WriteCertificatePairOnce(const std::string& base, const std::string& host);

} // namespace corvane::server
