#include "admin/Tlsfiles.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace admin {

namespace {

template <typename T, void (*F)(T*)>
struct Freer {
    void operator()(T* p) const { F(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Freer<X509, X509_free>>;
using Crl = std::unique_ptr<X509_CRL, Freer<X509_CRL, X509_CRL_free>>;
using Bio = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;

std::string BioText(BIO* b) {
    char* data = nullptr;
    const long n = BIO_get_mem_data(b, &data);
    return n > 0 ? std::string(data, static_cast<size_t>(n)) : std::string();
}

std::string KeyPem(EVP_PKEY* key) {
    Bio b(BIO_new(BIO_s_mem()));
    if (!b || !PEM_write_bio_PrivateKey(b.get(), key, nullptr, nullptr, 0, nullptr, nullptr))
        return "";
    return BioText(b.get());
}

std::string CertPem(X509* cert) {
    Bio b(BIO_new(BIO_s_mem()));
    if (!b || !PEM_write_bio_X509(b.get(), cert)) return "";
    return BioText(b.get());
}

Key ReadKey(const std::string& pem) {
    Bio b(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    return Key(b ? PEM_read_bio_PrivateKey(b.get(), nullptr, nullptr, nullptr) : nullptr);
}

Cert ReadCert(const std::string& pem) {
    Bio b(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    return Cert(b ? PEM_read_bio_X509(b.get(), nullptr, nullptr, nullptr) : nullptr);
}

std::string SerialHex(X509* cert) {
    BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get_serialNumber(cert), nullptr);
    if (!bn) return "";
    char* hex = BN_bn2hex(bn);
    std::string out = hex ? hex : "";
    OPENSSL_free(hex);
    BN_free(bn);
    return out;
}

// A random positive serial of 128 bits.
bool SetRandomSerial(X509* cert) {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return false;
    bytes[0] &= 0x7f;
    bytes[0] |= 0x01;
    BIGNUM* bn = BN_bin2bn(bytes, sizeof bytes, nullptr);
    const bool ok = bn && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
    BN_free(bn);
    return ok;
}

bool AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext) return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

Cert NewCertificate(EVP_PKEY* key, const std::string& commonName, long days) {
    Cert cert(X509_new());
    if (!cert || X509_set_version(cert.get(), 2) != 1 || !SetRandomSerial(cert.get()))
        return nullptr;
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), days * 24 * 3600);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1,
                               0);
    if (X509_set_pubkey(cert.get(), key) != 1) return nullptr;
    return cert;
}

}  // namespace

bool MakeCa(CKeyAndCertificate& out) {
    Key key(EVP_EC_gen("P-256"));
    if (!key) return false;
    unsigned char tag[6];
    if (RAND_bytes(tag, sizeof tag) != 1) return false;
    std::string name = "Solvane installation CA ";
    for (unsigned char c : tag)
        name += "0123456789abcdef"[c >> 4], name += "0123456789abcdef"[c & 15];
    Cert cert = NewCertificate(key.get(), name, 7300);
    if (!cert || X509_set_issuer_name(cert.get(), X509_get_subject_name(cert.get())) != 1 ||
        !AddExtension(cert.get(), cert.get(), NID_basic_constraints,
                      "critical,CA:TRUE,pathlen:0") ||
        !AddExtension(cert.get(), cert.get(), NID_key_usage, "critical,keyCertSign,cRLSign") ||
        !AddExtension(cert.get(), cert.get(), NID_subject_key_identifier, "hash") ||
        X509_sign(cert.get(), key.get(), EVP_sha256()) == 0)
        return false;
    out = {KeyPem(key.get()), CertPem(cert.get()), SerialHex(cert.get())};
    return !out.KeyPem.empty() && !out.CertificatePem.empty();
}

bool IssueServerCertificate(const CKeyAndCertificate& ca, const std::string& commonName,
                            const std::vector<std::string>& names, CKeyAndCertificate& out) {
    Key caKey = ReadKey(ca.KeyPem);
    Cert caCert = ReadCert(ca.CertificatePem);
    Key key(EVP_EC_gen("P-256"));
    if (!caKey || !caCert || !key) return false;
    std::string san;
    for (const auto& n : names) san += (san.empty() ? "" : ",") + n;
    Cert cert = NewCertificate(key.get(), commonName, 3650);
    if (!cert || X509_set_issuer_name(cert.get(), X509_get_subject_name(caCert.get())) != 1 ||
        !AddExtension(cert.get(), caCert.get(), NID_subject_alt_name, san) ||
        !AddExtension(cert.get(), caCert.get(), NID_basic_constraints, "critical,CA:FALSE") ||
        !AddExtension(cert.get(), caCert.get(), NID_key_usage, "critical,digitalSignature") ||
        !AddExtension(cert.get(), caCert.get(), NID_ext_key_usage, "serverAuth") ||
        X509_sign(cert.get(), caKey.get(), EVP_sha256()) == 0)
        return false;
    out = {KeyPem(key.get()), CertPem(cert.get()), SerialHex(cert.get())};
    return !out.KeyPem.empty() && !out.CertificatePem.empty();
}

bool MakeCrl(const CKeyAndCertificate& ca, const std::vector<std::string>& serials,
             unsigned long number, std::string& crlPem) {
    Key caKey = ReadKey(ca.KeyPem);
    Cert caCert = ReadCert(ca.CertificatePem);
    Crl crl(X509_CRL_new());
    if (!caKey || !caCert || !crl || X509_CRL_set_version(crl.get(), 1) != 1 ||
        X509_CRL_set_issuer_name(crl.get(), X509_get_subject_name(caCert.get())) != 1)
        return false;
    ASN1_TIME* now = X509_gmtime_adj(nullptr, -60);
    ASN1_TIME* next = X509_gmtime_adj(nullptr, 3650L * 24 * 3600);
    const bool times = X509_CRL_set1_lastUpdate(crl.get(), now) == 1 &&
                       X509_CRL_set1_nextUpdate(crl.get(), next) == 1;
    for (const std::string& s : serials) {
        BIGNUM* bn = nullptr;
        if (!BN_hex2bn(&bn, s.c_str())) continue;
        X509_REVOKED* r = X509_REVOKED_new();
        ASN1_INTEGER* serial = BN_to_ASN1_INTEGER(bn, nullptr);
        BN_free(bn);
        if (!r || !serial || X509_REVOKED_set_serialNumber(r, serial) != 1 ||
            X509_REVOKED_set_revocationDate(r, now) != 1 ||
            X509_CRL_add0_revoked(crl.get(), r) != 1) {
            ASN1_INTEGER_free(serial);
            X509_REVOKED_free(r);
            ASN1_TIME_free(now);
            ASN1_TIME_free(next);
            return false;
        }
        ASN1_INTEGER_free(serial);
    }
    ASN1_TIME_free(now);
    ASN1_TIME_free(next);
    ASN1_INTEGER* n = ASN1_INTEGER_new();
    const bool numbered = n && ASN1_INTEGER_set(n, static_cast<long>(number)) == 1 &&
                          X509_CRL_add1_ext_i2d(crl.get(), NID_crl_number, n, 0, 0) == 1;
    ASN1_INTEGER_free(n);
    if (!times || !numbered || X509_CRL_sort(crl.get()) != 1 ||
        X509_CRL_sign(crl.get(), caKey.get(), EVP_sha256()) == 0)
        return false;
    Bio b(BIO_new(BIO_s_mem()));
    if (!b || !PEM_write_bio_X509_CRL(b.get(), crl.get())) return false;
    crlPem = BioText(b.get());
    return true;
}

namespace {

Crl ReadCrl(const std::string& pem) {
    Bio b(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    return Crl(b ? PEM_read_bio_X509_CRL(b.get(), nullptr, nullptr, nullptr) : nullptr);
}

long NumberOf(X509_CRL* crl) {
    ASN1_INTEGER* n =
        static_cast<ASN1_INTEGER*>(X509_CRL_get_ext_d2i(crl, NID_crl_number, nullptr, nullptr));
    const long out = n ? ASN1_INTEGER_get(n) : 0;
    ASN1_INTEGER_free(n);
    return out;
}

}  // namespace

std::string CrlLine(const std::string& crlPem) {
    Crl crl = ReadCrl(crlPem);
    if (!crl) return "";
    unsigned char* der = nullptr;
    const int n = i2d_X509_CRL(crl.get(), &der);
    if (n <= 0) return "";
    std::string out(static_cast<size_t>(4 * ((n + 2) / 3)) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), der, n);
    OPENSSL_free(der);
    out.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return out;
}

std::string CrlFromLine(const std::string& line, const std::string& caPem, long* number) {
    if (number) *number = 0;
    if (line.empty() || line.size() > 1 << 20) return "";
    std::string der(line.size(), '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(der.data()),
                                  reinterpret_cast<const unsigned char*>(line.data()),
                                  static_cast<int>(line.size()));
    if (n <= 0) return "";
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
    Crl crl(d2i_X509_CRL(nullptr, &p, n));
    Cert ca = ReadCert(caPem);
    if (!crl || !ca) return "";
    EVP_PKEY* key = X509_get0_pubkey(ca.get());
    // Only a list the installation's CA signed: whoever carried it cannot forge one.
    if (!key || X509_CRL_verify(crl.get(), key) != 1 ||
        X509_NAME_cmp(X509_CRL_get_issuer(crl.get()), X509_get_subject_name(ca.get())) != 0)
        return "";
    if (number) *number = NumberOf(crl.get());
    Bio b(BIO_new(BIO_s_mem()));
    if (!b || !PEM_write_bio_X509_CRL(b.get(), crl.get())) return "";
    return BioText(b.get());
}

long CrlNumberOf(const std::string& crlPem) {
    Crl crl = ReadCrl(crlPem);
    return crl ? NumberOf(crl.get()) : -1;
}

std::string FirstCertificate(const std::string& text) {
    Cert cert = ReadCert(text);
    return cert ? CertPem(cert.get()) : "";
}

std::string SerialOf(const std::string& certificatePem) {
    Cert cert = ReadCert(certificatePem);
    return cert ? SerialHex(cert.get()) : "";
}

}  // namespace admin
