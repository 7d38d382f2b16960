// Signed VR runtimes: certificates, keys and signatures are made here at run
// time with OpenSSL; the runtime is a stand-in library built with the tests.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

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
#include "Runtime/Foundation/Files/Tests/LogCapture.h"

namespace fs = std::filesystem;

namespace
{
constexpr const char* kMarker = "SORVI_FAKE_VR_RUNTIME_LOADED";
constexpr const char* kInvalid = "Security error. This plugin is invalid!\n";

struct Identity
{
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
};

std::vector<Identity> s_Made;

// A certificate of the common name, signed by the issuer (itself when null);
// authorities carry the CA constraint.
Identity MakeIdentity(const char* commonName, const Identity* issuer, bool authority)
{
    Identity identity;
    identity.key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    X509_set_version(certificate, 2);
    static long serial = 1;
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial++);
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
    X509_add_ext(certificate, constraint, -1);
    X509_EXTENSION_free(constraint);
    X509_sign(certificate, issuer != nullptr ? issuer->key : identity.key, EVP_sha256());
    identity.certificate = certificate;
    s_Made.push_back(identity);
    return identity;
}

std::string Der(X509* certificate)
{
    unsigned char* bytes = nullptr;
    const int length = i2d_X509(certificate, &bytes);
    std::string out(reinterpret_cast<char*>(bytes), size_t(length));
    OPENSSL_free(bytes);
    return out;
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A detached CMS signature (DER) of the bytes by each signer, carrying the
// extra certificates.
std::string Sign(const std::string& content, const std::vector<const Identity*>& signers,
                 const std::vector<const Identity*>& extra)
{
    STACK_OF(X509)* certificates = sk_X509_new_null();
    for (const Identity* identity : extra)
        sk_X509_push(certificates, identity->certificate);
    BIO* data = BIO_new_mem_buf(content.data(), int(content.size()));
    CMS_ContentInfo* cms = CMS_sign(nullptr, nullptr, certificates, nullptr, CMS_DETACHED | CMS_BINARY | CMS_PARTIAL);
    for (const Identity* signer : signers)
        CMS_add1_signer(cms, signer->certificate, signer->key, EVP_sha256(), CMS_BINARY);
    CMS_final(cms, data, nullptr, CMS_DETACHED | CMS_BINARY);
    BIO* out = BIO_new(BIO_s_mem());
    i2d_CMS_bio(out, cms);
    char* bytes = nullptr;
    const long length = BIO_get_mem_data(out, &bytes);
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

class VRRuntimeLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        unsetenv(kMarker);
        m_Folder = fs::temp_directory_path() / ("sorvi-vr-runtime-" + std::to_string(getpid()));
        fs::create_directories(m_Folder);
        m_Fixture = fs::read_symlink("/proc/self/exe").parent_path() / "Fixtures/libFakeVRRuntime.so";
        root = MakeIdentity("Sorvi Test Root CA", nullptr, true);
        authority = MakeIdentity("Sorvi Code Signing CA", &root, true);
        publisher = MakeIdentity("Runtime Vendor", &authority, false);
        trust.anchors = {Der(root.certificate)};
        VRPublisherChain chain;
        chain.names[0][0] = "Sorvi Code Signing CA";
        chain.names[0][1] = "Runtime Vendor";
        chain.names[1][0] = chain.names[1][1] = chain.names[2][0] = chain.names[2][1] = "Sorvi Test Root CA";
        chain.names[1][1] = "Sorvi Code Signing CA";
        trust.accepted = {chain};
    }
    void TearDown() override
    {
        for (Identity& identity : s_Made)
        {
            X509_free(identity.certificate);
            EVP_PKEY_free(identity.key);
        }
        s_Made.clear();
        fs::remove_all(m_Folder);
        unsetenv(kMarker);
    }
    // A copy of the stand-in runtime with the signature beside it (none when
    // empty); the library's path.
    std::string Place(const char* name, const std::string& signature)
    {
        const fs::path library = m_Folder / name;
        fs::copy_file(m_Fixture, library, fs::copy_options::overwrite_existing);
        if (!signature.empty())
            std::ofstream(library.string() + ".p7s", std::ios::binary) << signature;
        return library.string();
    }
    std::string Library() const { return ReadBytes(m_Fixture); }
    bool Loaded() const { return getenv(kMarker) != nullptr; }

    Identity root, authority, publisher;
    ConfiguredTrust trust;
    fs::path m_Folder;
    fs::path m_Fixture;
};

TEST_F(VRRuntimeLoaderTest, ASignedRuntimeLoadsAndResolvesItsFunctions)
{
    ASSERT_TRUE(fs::exists(m_Fixture)) << m_Fixture;
    ScopedSeamInstall<VRSignatureTrustInterface> install(VRSignatureTrustSeam(), &trust);
    const std::string path = Place("libOVRPlugin.so", Sign(Library(), {&publisher}, {&authority}));
    void* module = LoadRuntimeLibrary(path, true);
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(Loaded());

    VRRuntimeFunctionTable table;
    const char* const names[] = {"FakeRuntime_Version", "FakeRuntime_Missing", "FakeRuntime_Version"};
    {
        LogCapture log;
        EXPECT_FALSE(ResolveRuntimeFunctions(table, module, names, 3, "VR: could not load symbol %s."));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"VR: could not load symbol FakeRuntime_Missing."});
    }
    EXPECT_FALSE(table.loaded);
    ASSERT_NE(table.functions[2], nullptr) << "the names after a missing one still resolve";
    EXPECT_EQ(reinterpret_cast<int (*)()>(table.functions[0])(), 7);
    EXPECT_TRUE(ResolveRuntimeFunctions(table, module, names, 1, "%s"));
    EXPECT_TRUE(table.loaded);
    dlclose(module);
}

TEST_F(VRRuntimeLoaderTest, AnythingButTheAcceptedChainIsRefusedAndNeverLoaded)
{
    ASSERT_TRUE(fs::exists(m_Fixture)) << m_Fixture;
    ScopedSeamInstall<VRSignatureTrustInterface> install(VRSignatureTrustSeam(), &trust);
    const std::string bytes = Library();
    // A second intermediate makes a chain of four.
    const Identity second = MakeIdentity("Runtime Vendor", &authority, true);
    const Identity deep = MakeIdentity("Runtime Vendor", &second, false);
    // A root of the right names that is not the trusted one.
    const Identity fakeRoot = MakeIdentity("Sorvi Test Root CA", nullptr, true);
    const Identity fakeAuthority = MakeIdentity("Sorvi Code Signing CA", &fakeRoot, true);
    const Identity fakePublisher = MakeIdentity("Runtime Vendor", &fakeAuthority, false);
    const Identity other = MakeIdentity("Another Publisher", &authority, false);

    struct Case
    {
        const char* what;
        std::string signature;
        bool changeByte;
    };
    const Case cases[] = {
        {"one byte changed after signing", Sign(bytes, {&publisher}, {&authority}), true},
        {"a chain of four", Sign(bytes, {&deep}, {&second, &authority}), false},
        {"a test root with the right names", Sign(bytes, {&fakePublisher}, {&fakeAuthority, &fakeRoot}), false},
        {"a second signer", Sign(bytes, {&publisher, &other}, {&authority}), false},
        {"another publisher", Sign(bytes, {&other}, {&authority}), false},
        {"no signature", std::string(), false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = Place("libOVRPlugin.so", c.signature);
        if (c.changeByte)
        {
            std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(std::streamoff(bytes.size() - 1));
            file.put(char(bytes.back() ^ 0x5A));
        }
        if (c.signature.empty())
            fs::remove(path + ".p7s");
        LogCapture log;
        EXPECT_EQ(LoadRuntimeLibrary(path, true), nullptr);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{kInvalid});
        EXPECT_FALSE(Loaded()) << "the runtime's load-time code ran";
    }
}

TEST_F(VRRuntimeLoaderTest, TheBuildsOwnTrustAndALinkAreRefused)
{
    ASSERT_TRUE(fs::exists(m_Fixture)) << m_Fixture;
    const std::string path = Place("libOVRPlugin.so", Sign(Library(), {&publisher}, {&authority}));
    {
        // A build configures no trust: every signed runtime is refused.
        LogCapture log;
        EXPECT_EQ(LoadRuntimeLibrary(path, true), nullptr);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{kInvalid});
    }
    ScopedSeamInstall<VRSignatureTrustInterface> install(VRSignatureTrustSeam(), &trust);
    const fs::path link = m_Folder / "libLinked.so";
    fs::create_symlink(path, link);
    std::ofstream(link.string() + ".p7s", std::ios::binary) << ReadBytes(path + ".p7s");
    EXPECT_EQ(LoadRuntimeLibrary(link.string(), true), nullptr) << "links are not followed";
    EXPECT_FALSE(Loaded());

    // A runtime without a signature loads when none is asked for.
    void* module = LoadRuntimeLibrary(Place("libopenvr_api.so", std::string()), false);
    EXPECT_NE(module, nullptr);
    EXPECT_TRUE(Loaded());
    if (module != nullptr)
        dlclose(module);
}
} // namespace
