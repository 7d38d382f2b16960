// Detached signatures of VR runtimes: the input's first two bytes give the
// length of the signed content, the content follows and the rest is the
// signature (DER CMS), checked against a root made once at start-up.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Devices/VR/VRRuntimeLoader.h"

namespace
{
// Runs signature verification on content and a signature cut from the input, against trust data
// made in the process. The constructor builds a self-signed root and one chain of names, and
// GetTrust hands out copies of both. The object is installed once and serves every later input.
class FuzzTrust final : public VRSignatureTrustInterface
{
public:
    FuzzTrust()
    {
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* root = X509_new();
        X509_set_version(root, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(root), 1);
        X509_gmtime_adj(X509_getm_notBefore(root), -3600);
        X509_gmtime_adj(X509_getm_notAfter(root), 3600);
        X509_NAME* name = X509_get_subject_name(root);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Fuzz Root"), -1,
                                   -1, 0);
        // Issuer and subject are the same name, and the root's own key signs it, which makes it
        // self-signed.
        X509_set_issuer_name(root, name);
        X509_set_pubkey(root, key);
        X509_sign(root, key, EVP_sha256());
        // With a null pointer i2d_X509 allocates the buffer itself, hence the OPENSSL_free once
        // the bytes are copied.
        unsigned char* bytes = nullptr;
        const int length = i2d_X509(root, &bytes);
        m_Anchor.assign(reinterpret_cast<char*>(bytes), size_t(length));
        OPENSSL_free(bytes);
        X509_free(root);
        EVP_PKEY_free(key);
        // Each row's first name is the second name of the row after it; the last row holds the
        // root's name twice.
        m_Chain.names[0][0] = "Fuzz CA";
        m_Chain.names[0][1] = "Fuzz Publisher";
        m_Chain.names[1][0] = "Fuzz Root";
        m_Chain.names[1][1] = "Fuzz CA";
        m_Chain.names[2][0] = m_Chain.names[2][1] = "Fuzz Root";
    }
    void GetTrust(std::vector<std::string>& trustAnchors, std::vector<VRPublisherChain>& chains) override
    {
        trustAnchors = {m_Anchor};
        chains = {m_Chain};
    }

private:
    std::string m_Anchor;
    VRPublisherChain m_Chain;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzTrust trust;
    // The comma expression makes Install part of a static initialiser, so it runs on the first
    // input only.
    static bool installed = (VRSignatureTrustSeam().Install(&trust), true);
    (void)installed;
    if (size < 2)
        return 0;
    // The length is little-endian and capped at what is left: bytes 05 01 ask for 261, but an
    // input of 100 bytes gives 98 and an empty signature.
    const size_t contentSize = std::min(size - 2, size_t(data[0]) | (size_t(data[1]) << 8));
    const std::string content(reinterpret_cast<const char*>(data + 2), contentSize);
    const std::string signature(reinterpret_cast<const char*>(data + 2 + contentSize), size - 2 - contentSize);
    (void)VerifyPluginSignature(content, signature);
    return 0;
}
