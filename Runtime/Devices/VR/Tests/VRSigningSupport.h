/*
 * Builds small certificate chains and signs bytes with them, all in memory. MakeIdentity creates a
 * key and a certificate and records both in a shared list; Sign turns such identities into a
 * detached signature, while Der and AcceptedChain describe what a loader should accept, handed
 * over through ConfiguredTrust. Issuers must be made before what they issue, and FreeIdentities
 * comes last, because the Identity values are plain pointers into that shared list's objects.
 */
#pragma once

// Keys, certificates and detached CMS signatures made at run time for the
// tests of signed VR runtimes.
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Devices/VR/VRRuntimeLoader.h"

// Copies share the same key and certificate. Ownership lies with s_Made, so a copy must not be
// used after FreeIdentities.
struct Identity
{
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
};

inline std::vector<Identity> s_Made;

// A certificate of the common name, signed by the issuer (itself when null);
// authorities carry the CA constraint.
inline Identity MakeIdentity(const char* commonName, const Identity* issuer, bool authority)
{
    Identity identity;
    identity.key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    // Version numbers count from zero: 2 means X.509 v3, the version that allows the extension
    // added below.
    X509_set_version(certificate, 2);
    static long serial = 1;
    // CMS finds a signer's certificate by issuer and serial number, so two certificates of one
    // issuer must not share a serial.
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial++);
    // Valid from an hour ago to a year ahead, so a check made right after creation falls inside
    // the period.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600L * 24 * 365);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(certificate, issuer != nullptr ? X509_get_subject_name(issuer->certificate) : name);
    X509_set_pubkey(certificate, identity.key);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer != nullptr ? issuer->certificate : certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* constraint =
        X509V3_EXT_conf_nid(nullptr, &context, NID_basic_constraints, authority ? "critical,CA:TRUE" : "CA:FALSE");
    // X509_add_ext stores a copy, so the extension made here is still ours to free.
    X509_add_ext(certificate, constraint, -1);
    X509_EXTENSION_free(constraint);
    // Signing comes last because the signature covers the names, dates, key and extension set
    // above.
    X509_sign(certificate, issuer != nullptr ? issuer->key : identity.key, EVP_sha256());
    identity.certificate = certificate;
    s_Made.push_back(identity);
    return identity;
}

inline std::string Der(X509* certificate)
{
    // With a null pointer i2d_X509 allocates the buffer itself, which then has to go back through
    // OPENSSL_free.
    unsigned char* bytes = nullptr;
    const int length = i2d_X509(certificate, &bytes);
    std::string out(reinterpret_cast<char*>(bytes), size_t(length));
    OPENSSL_free(bytes);
    return out;
}

inline std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A detached CMS signature (DER) of the bytes by each signer, carrying the
// extra certificates.
inline std::string Sign(const std::string& content, const std::vector<const Identity*>& signers,
                        const std::vector<const Identity*>& extra)
{
    // The stack borrows the certificates; sk_X509_free below frees the stack and leaves them to
    // s_Made.
    STACK_OF(X509)* certificates = sk_X509_new_null();
    for (const Identity* identity : extra)
        sk_X509_push(certificates, identity->certificate);
    BIO* data = BIO_new_mem_buf(content.data(), int(content.size()));
    // CMS_PARTIAL leaves the structure open, so that any number of signers can be added before
    // CMS_final digests the content. CMS_BINARY keeps line endings as they are, and CMS_DETACHED
    // keeps the content out of the result.
    CMS_ContentInfo* cms = CMS_sign(nullptr, nullptr, certificates, nullptr, CMS_DETACHED | CMS_BINARY | CMS_PARTIAL);
    for (const Identity* signer : signers)
        CMS_add1_signer(cms, signer->certificate, signer->key, EVP_sha256(), CMS_BINARY);
    CMS_final(cms, data, nullptr, CMS_DETACHED | CMS_BINARY);
    BIO* out = BIO_new(BIO_s_mem());
    i2d_CMS_bio(out, cms);
    char* bytes = nullptr;
    const long length = BIO_get_mem_data(out, &bytes);
    // The bytes belong to the memory BIO, so they are copied before it is freed.
    std::string signature(bytes, size_t(length));
    BIO_free(out);
    BIO_free(data);
    CMS_ContentInfo_free(cms);
    sk_X509_free(certificates);
    return signature;
}

class ConfiguredTrust final : public VRSignatureTrustInterface
{
public:
    void GetTrust(std::vector<std::string>& trustAnchors, std::vector<VRPublisherChain>& chains) override
    {
        trustAnchors = anchors;
        chains = accepted;
    }
    std::vector<std::string> anchors;
    std::vector<VRPublisherChain> accepted;
};

// The accepted chain of a signer, its authority and their root, by their
// certificates' common names.
inline VRPublisherChain AcceptedChain(const char* signer, const char* authority, const char* root)
{
    // One row per certificate, signer first, each row holding issuer then subject. The fixture's
    // chain gives {Sorvi Code Signing CA, Runtime Vendor}, {Sorvi Test Root CA, Sorvi Code Signing
    // CA} and the root twice, as it issued itself.
    VRPublisherChain chain;
    chain.names[0][0] = authority;
    chain.names[0][1] = signer;
    chain.names[1][0] = root;
    chain.names[1][1] = authority;
    chain.names[2][0] = chain.names[2][1] = root;
    return chain;
}

// Frees every identity made since the last call.
inline void FreeIdentities()
{
    for (Identity& identity : s_Made)
    {
        X509_free(identity.certificate);
        EVP_PKEY_free(identity.key);
    }
    s_Made.clear();
}
