// Signed VR runtimes: certificates, keys and signatures are made here at run
// time with OpenSSL; the runtime is a stand-in library built with the tests.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/Devices/VR/Tests/VRSigningSupport.h"
#include "Runtime/Devices/VR/VRRuntimeLoader.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"

namespace fs = std::filesystem;

namespace
{
constexpr const char* kMarker = "SORVI_FAKE_VR_RUNTIME_LOADED";
// Compared with the whole captured log, so a refusal has to log exactly this one message, newline
// included.
constexpr const char* kInvalid = "Security error. This plugin is invalid!\n";

class VRRuntimeLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        unsetenv(kMarker);
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        m_Folder = fs::temp_directory_path() / ("sorvi-vr-runtime-" + std::to_string(getpid()));
        fs::create_directories(m_Folder);
        // Found beside the running executable, so the tests do not depend on the working
        // directory.
        m_Fixture = fs::read_symlink("/proc/self/exe").parent_path() / "Fixtures/libFakeVRRuntime.so";
        // Issuers come first: MakeIdentity signs with the issuer's key and copies its name, so
        // root, authority and publisher have to be made in this order.
        root = MakeIdentity("Sorvi Test Root CA", nullptr, true);
        authority = MakeIdentity("Sorvi Code Signing CA", &root, true);
        publisher = MakeIdentity("Runtime Vendor", &authority, false);
        // The root alone is an anchor. The authority's certificate therefore has to travel inside
        // each signature, which is why Sign gets it as an extra.
        trust.anchors = {Der(root.certificate)};
        trust.accepted = {AcceptedChain("Runtime Vendor", "Sorvi Code Signing CA", "Sorvi Test Root CA")};
    }
    void TearDown() override
    {
        // Also frees the identities a test made for itself, since MakeIdentity records them all in
        // one list.
        FreeIdentities();
        fs::remove_all(m_Folder);
        unsetenv(kMarker);
    }
    // A copy of the stand-in runtime with the signature beside it (none when
    // empty); the library's path.
    std::string Place(const char* name, const std::string& signature)
    {
        const fs::path library = m_Folder / name;
        // Overwriting lets a test place the same name again for each of its cases. With an empty
        // signature an earlier .p7s file stays where it is, so a caller reusing a name removes it.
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
        // The missing name in the middle gives one message and a false result, but does not stop
        // the loop over the names.
        EXPECT_FALSE(ResolveRuntimeFunctions(table, module, names, 3, "VR: could not load symbol %s."));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"VR: could not load symbol FakeRuntime_Missing."});
    }
    EXPECT_FALSE(table.loaded);
    ASSERT_NE(table.functions[2], nullptr) << "the names after a missing one still resolve";
    EXPECT_EQ(reinterpret_cast<int (*)()>(table.functions[0])(), 7);
    // The same table is used again with the first name alone; loaded now turns true, so it
    // reflects the latest call.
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
    // Chain of deep, second, authority and root. The extra link bears the publisher's name, so the
    // case turns on the chain's length and not on an unknown name.
    const Identity deep = MakeIdentity("Runtime Vendor", &second, false);
    // A root of the right names that is not the trusted one.
    const Identity fakeRoot = MakeIdentity("Sorvi Test Root CA", nullptr, true);
    // The names match the accepted chain at each level; just the keys differ.
    const Identity fakeAuthority = MakeIdentity("Sorvi Code Signing CA", &fakeRoot, true);
    const Identity fakePublisher = MakeIdentity("Runtime Vendor", &fakeAuthority, false);
    const Identity other = MakeIdentity("Another Publisher", &authority, false);

    struct Case
    {
        const char* what;
        std::string signature;
        bool changeByte;
    };
    // Each case departs from the accepted set-up in one respect, so a failure points at one check.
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
            // Opened for reading and writing, so the file is not truncated. XOR with a nonzero
            // value changes the last byte whatever it was, and the size stays the same.
            std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(std::streamoff(bytes.size() - 1));
            file.put(char(bytes.back() ^ 0x5A));
        }
        // Place wrote no signature this time, but the file of the previous case is still there.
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
    // The link gets its own copy of a valid signature and the trust is installed by now, so being
    // a link is the one thing left to refuse.
    const fs::path link = m_Folder / "libLinked.so";
    fs::create_symlink(path, link);
    std::ofstream(link.string() + ".p7s", std::ios::binary) << ReadBytes(path + ".p7s");
    EXPECT_EQ(LoadRuntimeLibrary(link.string(), true), nullptr) << "links are not followed";
    // Has to be checked before the unsigned load below, which sets the marker.
    EXPECT_FALSE(Loaded());

    // A runtime without a signature loads when none is asked for.
    void* module = LoadRuntimeLibrary(Place("libopenvr_api.so", std::string()), false);
    EXPECT_NE(module, nullptr);
    EXPECT_TRUE(Loaded());
    if (module != nullptr)
        dlclose(module);
}
} // namespace
