// A self-signed certificate and its private key for a demonstration server
// (a site uses a certificate of its own authority).
#pragma once

#include <string>
#include <vector>

namespace corvane::server {

struct CertificatePair {
    std::string CertificatePem;
    std::string PrivateKeyPem;
};

// An EC P-256 key and a certificate for it valid for `days` days, naming the
// first of `hosts` as its subject and every one of them, with "localhost" and
// 127.0.0.1, as its subject alternative names (one certificate for several
// servers of a site). Throws Exception when the library fails.
CertificatePair MakeSelfSignedCertificate(const std::vector<std::string>& hosts, int days = 825);
inline CertificatePair MakeSelfSignedCertificate(const std::string& host, int days = 825) {
    return MakeSelfSignedCertificate(std::vector<std::string>{host}, days);
}

// True when `name` can stand in a certificate as a server's name: an IPv4 or
// IPv6 address, or a host name of letters, digits, "-" and ".".
bool IsCertificateHostName(const std::string& name);

// Writes a pair for `hosts` as <base>.crt and <base>.key (the key readable by
// its owner only) unless both files exist already; answers true when it wrote them.
bool WriteCertificatePairOnce(const std::string& base, const std::vector<std::string>& hosts);

} // namespace corvane::server
