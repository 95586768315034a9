#pragma once
// The installation's certificates, made with OpenSSL's library in memory (the keys never pass
// through a file other than their own): its certificate authority, a server's certificate for its
// names and addresses, and the revocation list of the certificates it took back.
#include <string>
#include <vector>

namespace admin {

struct CKeyAndCertificate {
    std::string KeyPem, CertificatePem, Serial;  // Serial in hex
};

// A new CA (P-256, twenty years) named with a random part, so that no two installations share
// a name.
bool MakeCa(CKeyAndCertificate& out);
// A server certificate signed by the CA for `names` ("DNS:host", "IP:10.0.0.1"), ten years.
bool IssueServerCertificate(const CKeyAndCertificate& ca, const std::string& commonName,
                            const std::vector<std::string>& names, CKeyAndCertificate& out);
// The CA's revocation list of the serials (hex), numbered `number`, valid ten years.
bool MakeCrl(const CKeyAndCertificate& ca, const std::vector<std::string>& serials,
             unsigned long number, std::string& crlPem);
// A revocation list as one line (its DER form in base64), for a server setting that carries it
// to the joined machines; "" when crlPem is none.
std::string CrlLine(const std::string& crlPem);
// The list of such a line as PEM, only when the CA signed it ("" otherwise); its number in
// *number (0 when it has none).
std::string CrlFromLine(const std::string& line, const std::string& caPem, long* number);
// The number of a revocation list in PEM (-1 when it is none).
long CrlNumberOf(const std::string& crlPem);
// The first certificate in a text of PEM blocks, as PEM ("" when there is none); the serial of a
// certificate ("" when it is none).
std::string FirstCertificate(const std::string& text);
std::string SerialOf(const std::string& certificatePem);

}  // namespace admin
