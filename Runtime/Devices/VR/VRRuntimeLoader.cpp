/*
 * Reads a native library into memory, checks those bytes against a detached signature when asked,
 * and hands them to dlopen through a sealed memory file. LoadRuntimeLibrary drives this: one
 * buffer filled by ReadWhole goes to VerifyPluginSignature and then to LoadFromSealedCopy.
 * Verification has two stages, the cryptographic check by CMS_verify and then a comparison of the
 * certificate chain with the publishers that VRSignatureTrustSeam supplies. The module handle then
 * goes to ResolveRuntimeFunctions, which fills a function table in the order of the caller's
 * names.
 */
#include "Runtime/Devices/VR/VRRuntimeLoader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <memory>

#include "Runtime/Devices/VR/VRDevice.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

SORVI_DEFINE_SEAM(VRSignatureTrustSeam, VRSignatureTrustInterface, BuildVRSignatureTrust, Devices, NullInPlayer)

namespace
{
constexpr const char* kInvalidPluginMessage = "Security error. This plugin is invalid!\n";

struct OpenSSLFree
{
    void operator()(X509* p) const { X509_free(p); }
    void operator()(X509_STORE* p) const { X509_STORE_free(p); }
    void operator()(X509_STORE_CTX* p) const { X509_STORE_CTX_free(p); }
    void operator()(CMS_ContentInfo* p) const { CMS_ContentInfo_free(p); }
    void operator()(BIO* p) const { BIO_free(p); }
};
template <class T> using Owned = std::unique_ptr<T, OpenSSLFree>;

// Converts the name to UTF-8 first, so that names stored in different ASN.1 string types compare
// equal. A missing or unconvertible common name gives an empty string.
std::string CommonName(const X509_NAME* name)
{
    const int index = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
    if (index < 0)
        return std::string();
    const ASN1_STRING* value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
    unsigned char* text = nullptr;
    const int length = ASN1_STRING_to_UTF8(&text, value);
    if (length < 0)
        return std::string();
    std::string result(reinterpret_cast<char*>(text), size_t(length));
    // ASN1_STRING_to_UTF8 allocates the buffer, so it has to go back through OpenSSL's own free.
    OPENSSL_free(text);
    return result;
}

bool IsSelfSigned(X509* certificate)
{
    return X509_check_issued(certificate, certificate) == X509_V_OK;
}

bool IsTrustAnchor(X509* certificate, const std::vector<Owned<X509>>& anchors)
{
    // Whole certificates are compared, not names: a self-made root that merely carries an anchor's
    // name does not match.
    for (const Owned<X509>& anchor : anchors)
        if (X509_cmp(certificate, anchor.get()) == 0)
            return true;
    return false;
}

// 0 for a match; -1 a chain of another length; -2 a self-signed certificate
// that is no trust anchor; -3 other names.
int CheckChain(STACK_OF(X509) * chain, const VRPublisherChain& accepted, const std::vector<Owned<X509>>& anchors)
{
    // OpenSSL orders a built chain from the signer upwards: 0 is the signing certificate, 1 the
    // intermediate, 2 the root. VRPublisherChain uses the same order, so one index serves both.
    if (chain == nullptr || sk_X509_num(chain) != 3)
        return -1;
    for (int i = 0; i < 3; ++i)
    {
        X509* certificate = sk_X509_value(chain, i);
        if (IsSelfSigned(certificate) && !IsTrustAnchor(certificate, anchors))
            return -2;
        if (CommonName(X509_get_subject_name(certificate)) != accepted.names[i][1] ||
            CommonName(X509_get_issuer_name(certificate)) != accepted.names[i][0])
            return -3;
    }
    return 0;
}

// The size is taken once, up front. A file that shrinks meanwhile makes pread return 0 and the
// read fails, instead of leaving zero bytes at the end. An empty regular file succeeds with an
// empty string.
bool ReadWhole(int fd, std::string& out)
{
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    out.resize(size_t(info.st_size));
    size_t done = 0;
    while (done < out.size())
    {
        // A read may return less than asked: for 10 bytes arriving as 6 and 4, done goes 0, 6, 10
        // and the loop ends.
        const ssize_t n = pread(fd, &out[done], out.size() - done, off_t(done));
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

bool ReadFileNoFollow(const std::string& path, std::string& out)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool read = ReadWhole(fd, out);
    close(fd);
    return read;
}

// A sealed in-memory copy of the bytes, loaded through its descriptor.
// Runtimes are loaded a few times a run, so the descriptors kept are few.
void* LoadFromSealedCopy(const std::string& content)
{
    const int fd = memfd_create("sorvi-vr-runtime", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return nullptr;
    size_t done = 0;
    while (done < content.size())
    {
        const ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n <= 0)
        {
            close(fd);
            return nullptr;
        }
        done += size_t(n);
    }
    void* module = nullptr;
    // Sealing comes before dlopen so that the bytes can no longer change once they are mapped.
    // F_SEAL_SEAL also fixes the set of seals itself. If sealing fails, module stays null and the
    // descriptor is closed below.
    if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) == 0)
    {
        const std::string name = "/proc/self/fd/" + std::to_string(fd);
        // RTLD_NOW makes an unresolved symbol fail here instead of at a later call; RTLD_LOCAL
        // keeps the runtime's symbols from resolving those of libraries loaded later.
        module = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    // A loaded copy keeps its descriptor: the loader knows libraries by
    // their path, and a later copy under the same descriptor number would be
    // taken for this one.
    if (module == nullptr)
        close(fd);
    return module;
}
} // namespace

bool VerifyPluginSignature(const std::string& content, const std::string& signature)
{
    if (signature.empty())
        return false;
    std::vector<std::string> anchorBytes;
    std::vector<VRPublisherChain> chains;
    VRSignatureTrustSeam()->GetTrust(anchorBytes, chains);
    // Without at least one root and one publisher chain nothing can be accepted, so an
    // unconfigured build refuses here, before any parsing.
    if (anchorBytes.empty() || chains.empty())
        return false;

    Owned<X509_STORE> store(X509_STORE_new());
    std::vector<Owned<X509>> anchors;
    for (const std::string& bytes : anchorBytes)
    {
        // d2i_X509 advances the pointer it is given, so it gets a local one.
        const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
        Owned<X509> anchor(d2i_X509(nullptr, &p, long(bytes.size())));
        // The store takes its own reference, so the certificate stays valid in anchors for
        // CheckChain as well. A single unreadable root refuses the whole check.
        if (anchor == nullptr || X509_STORE_add_cert(store.get(), anchor.get()) != 1)
            return false;
        anchors.push_back(std::move(anchor));
    }

    // The memory BIO reads the string's bytes in place, so signature must outlive it; the same
    // holds for content and contentBio below.
    Owned<BIO> signatureBio(BIO_new_mem_buf(signature.data(), int(signature.size())));
    Owned<CMS_ContentInfo> cms(d2i_CMS_bio(signatureBio.get(), nullptr));
    // A detached signature holds no content of its own, so the bytes that get verified have to
    // come from the library passed in.
    if (cms == nullptr || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed || !CMS_is_detached(cms.get()))
        return false;
    STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms.get());
    if (signers == nullptr || sk_CMS_SignerInfo_num(signers) != 1)
        return false;
    CMS_SignerInfo* signerInfo = sk_CMS_SignerInfo_value(signers, 0);
    X509_ALGOR* digest = nullptr;
    CMS_SignerInfo_get0_algs(signerInfo, nullptr, nullptr, &digest, nullptr);
    const ASN1_OBJECT* digestObject = nullptr;
    if (digest != nullptr)
        X509_ALGOR_get0(&digestObject, nullptr, nullptr, digest);
    if (digestObject == nullptr || OBJ_obj2nid(digestObject) != NID_sha256)
        return false;

    // The signature over the bytes, with the chain to a trusted root;
    // revocation is not checked.
    Owned<BIO> contentBio(BIO_new_mem_buf(content.data(), int(content.size())));
    // CMS_BINARY keeps OpenSSL from translating line endings as it would for text, which would
    // change the digest of a library.
    if (CMS_verify(cms.get(), nullptr, store.get(), contentBio.get(), nullptr, CMS_BINARY) != 1)
        return false;

    // The get1 call returns a list with its own references, freed at the end. The signer found in
    // it is borrowed, so the list must stay alive until the chain check is over.
    STACK_OF(X509)* certificates = CMS_get1_certs(cms.get());
    X509* signer = nullptr;
    for (int i = 0; certificates != nullptr && i < sk_X509_num(certificates); ++i)
        if (CMS_SignerInfo_cert_cmp(signerInfo, sk_X509_value(certificates, i)) == 0)
            signer = sk_X509_value(certificates, i);
    bool accepted = false;
    Owned<X509_STORE_CTX> context(X509_STORE_CTX_new());
    // The chain is built a second time because CMS_verify does not hand out the one it used, and
    // CheckChain needs its certificates.
    if (signer != nullptr && X509_STORE_CTX_init(context.get(), store.get(), signer, certificates) == 1 &&
        X509_verify_cert(context.get()) == 1)
    {
        STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(context.get());
        for (const VRPublisherChain& chainNames : chains)
            if (CheckChain(chain, chainNames, anchors) == 0)
            {
                accepted = true;
                break;
            }
    }
    sk_X509_pop_free(certificates, X509_free);
    return accepted;
}

void* LoadRuntimeLibrary(const std::string& path, bool verifySignature)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::string content;
    const bool read = ReadWhole(fd, content);
    close(fd);
    if (!read)
        return nullptr;
    if (verifySignature)
    {
        std::string signature;
        // For "libx.so" the signature is read from "libx.so.p7s". A missing signature file is
        // refused with the same message as a wrong signature.
        if (!ReadFileNoFollow(path + ".p7s", signature) || !VerifyPluginSignature(content, signature))
        {
            ErrorString(kInvalidPluginMessage);
            return nullptr;
        }
    }
    return LoadFromSealedCopy(content);
}

bool ResolveRuntimeFunctions(VRRuntimeFunctionTable& table, void* module, const char* const* names, int count,
                             const char* missingMessage)
{
    // The table gets count entries even when module is null, so an index into names stays valid
    // for functions. With a null module no name is looked up or logged, and the result is false.
    table.functions.assign(size_t(count), nullptr);
    bool all = module != nullptr;
    for (int i = 0; module != nullptr && i < count; ++i)
    {
        table.functions[size_t(i)] = dlsym(module, names[i]);
        if (table.functions[size_t(i)] == nullptr)
        {
            WarningString(FormatVRMessage(missingMessage, {names[i]}).c_str());
            all = false;
        }
    }
    table.loaded = all;
    return all;
}
