#include "appserver/Certificate.h"

#include "platform/sys/Exceptions.h"
#include "platform/sys/SysUtils.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <cctype>
#include <set>
#include <fstream>
#include <memory>
#include <sys/stat.h>

namespace corvane::server {
namespace {

// Turns an OpenSSL free function into a unique_ptr deleter, so keys, certificates and BIOs are
// freed on every throw from Require.
template <typename T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Freer<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;

void Require(bool ok, const char* what) {
    if (!ok) {
        throw Exception(std::string("Cannot make the server certificate: ") + what);
    }
}

// Copies the whole contents of a memory BIO into a string.
std::string BioText(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<size_t>(size));
}

bool IsIpAddress(const std::string& host) {
    unsigned char bytes[16];
    return inet_pton(AF_INET, host.c_str(), bytes) == 1 || inet_pton(AF_INET6, host.c_str(), bytes) == 1;
}

} // namespace

bool IsCertificateHostName(const std::string& name) {
    if (IsIpAddress(name)) {
        return true;
    }
    // An IP address in IPv4 or IPv6 text form is taken as it is. Otherwise a name takes letters,
    // digits, hyphens and dots, up to 253 bytes, with no leading dot or hyphen, no trailing dot
    // and no empty label: "a..b" is refused.
    if (name.empty() || name.size() > 253 || name.front() == '.' || name.front() == '-' || name.back() == '.') {
        return false;
    }
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') {
            return false;
        }
    }
    return name.find("..") == std::string::npos;
}

CertificatePair MakeSelfSignedCertificate(const std::vector<std::string>& hosts, int days) {
    // The first host becomes the subject's common name; with no hosts it is "localhost".
    const std::string host = hosts.empty() ? std::string("localhost") : hosts.front();
    KeyPtr key(EVP_EC_gen("P-256"));
    Require(key != nullptr, "no key");
    CertPtr cert(X509_new());
    Require(cert != nullptr, "no certificate");
    // Version value 2 marks an X.509 version 3 certificate, which the extensions below need.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    std::ifstream random("/dev/urandom", std::ios::binary);
    random.read(reinterpret_cast<char*>(serial), sizeof serial);
    // Clearing the top bit keeps the 16-byte serial a positive integer.
    serial[0] &= 0x7F;
    ASN1_INTEGER* number = X509_get_serialNumber(cert.get());
    BIGNUM* value = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(value, number);
    BN_free(value);
    // Valid from a minute ago, so a client clock slightly behind still accepts it.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), static_cast<long>(days) * 24 * 60 * 60);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Corvane"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(host.c_str()), -1, -1, 0);
    // Issuer equals subject: the certificate signs itself.
    X509_set_issuer_name(cert.get(), name);

    std::string names = "DNS:localhost,IP:127.0.0.1";
    std::set<std::string> named = {"localhost", "127.0.0.1"};
    for (const std::string& name : hosts) {
        if (!name.empty() && named.insert(name).second) {
            names += (IsIpAddress(name) ? ",IP:" : ",DNS:") + name;
        }
    }
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert.get(), cert.get(), nullptr, nullptr, 0);
    // CA:TRUE with keyCertSign lets a client install this certificate as its own trusted root.
    for (const auto& [nid, text] : {std::pair<int, std::string>{NID_subject_alt_name, names},
                                    {NID_basic_constraints, "critical,CA:TRUE"},
                                    {NID_key_usage, "critical,digitalSignature,keyCertSign"}}) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, text.c_str());
        Require(extension != nullptr, "bad extension");
        X509_add_ext(cert.get(), extension, -1);
        X509_EXTENSION_free(extension);
    }
    Require(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signing failed");

    CertificatePair pair;
    BioPtr certText(BIO_new(BIO_s_mem()));
    Require(PEM_write_bio_X509(certText.get(), cert.get()) == 1, "cannot write the certificate");
    pair.CertificatePem = BioText(certText.get());
    BioPtr keyText(BIO_new(BIO_s_mem()));
    // The key is written without a password.
    Require(PEM_write_bio_PrivateKey(keyText.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1,
            "cannot write the key");
    pair.PrivateKeyPem = BioText(keyText.get());
    return pair;
}

bool WriteCertificatePairOnce(const std::string& base, const std::vector<std::string>& hosts) {
    // Existing files are kept only when both are present; if either is missing both are written
    // anew.
    if (FileExists(base + ".crt") && FileExists(base + ".key")) {
        return false;
    }
    const CertificatePair pair = MakeSelfSignedCertificate(hosts);
    {
        // The key file is created under umask 077, so only its owner can read it; the old umask is
        // restored before anything else is opened.
        const mode_t previous = umask(077);
        std::ofstream key(base + ".key", std::ios::binary | std::ios::trunc);
        umask(previous);
        key << pair.PrivateKeyPem;
        if (!key) {
            throw Exception("Cannot write the server key " + base + ".key");
        }
    }
    std::ofstream cert(base + ".crt", std::ios::binary | std::ios::trunc);
    cert << pair.CertificatePem;
    if (!cert) {
        throw Exception("Cannot write the server certificate " + base + ".crt");
    }
    return true;
}

} // namespace corvane::server
