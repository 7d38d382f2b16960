/*
 * Tests how company and product names become folder names, keys and paths, and where preferences
 * are stored. The fixture installs a TestApplicationFolders whose callbacks answer from g_Shell,
 * so a test sets that global and then calls the functions under test. Real folders are made below
 * a TemporaryFolder, because several results depend on which folders already exist. TearDown puts
 * the earlier folder services back.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Foundation/Files/PreferenceStore.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Files/Tests/TemporaryFolder.h"
#include "Tools/Testing/TestApplicationFolders.h"

namespace
{
// What the player shell would answer, set by each test.
struct FakeShell
{
    std::string company;
    std::string product;
    bool hasSettings = true;
    bool lowIntegrity = false;
    std::string localLow;
    std::string temp;
    std::string dataFolder;
};
// Global because the callbacks are lambdas without captures; SetUp replaces it, so no test sees
// the values of another.
FakeShell g_Shell;

class ApplicationFoldersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Shell = FakeShell();
        g_Shell.localLow = m_Folder.MakeFolder("locallow");
        // Unlike localLow this ends in a slash, which the expected temporary cache path relies on.
        g_Shell.temp = m_Folder.MakeFolder("temp") + "/";
        TestApplicationFolders& services = m_Folders;
        services.dataFolderPath = [] { return String(g_Shell.dataFolder.c_str()); };
        services.companyAndProductName = [](String& company, String& product)
        {
            company = g_Shell.company.c_str();
            product = g_Shell.product.c_str();
            return g_Shell.hasSettings;
        };
        services.lowIntegrityProcess = [] { return g_Shell.lowIntegrity; };
        services.localLowFolder = [] { return String(g_Shell.localLow.c_str()); };
        services.tempFolder = [] { return String(g_Shell.temp.c_str()); };
        // The seam holds a pointer to a fixture member, so the earlier pointer is kept for
        // TearDown, which runs before the members are destroyed.
        m_PreviousFolders = ApplicationFolderSeam().Install(&services);
    }
    void TearDown() override { ApplicationFolderSeam().Install(m_PreviousFolders); }

    TestApplicationFolders m_Folders;
    ApplicationFolderInterface* m_PreviousFolders = nullptr;

    void SetNames(const char* company, const char* product)
    {
        g_Shell.company = company;
        g_Shell.product = product;
    }

    TemporaryFolder m_Folder;
};

// The folder name joins the two converted names with a slash, the key with an underscore.
// Conversion works byte by byte, so the two-byte UTF-8 letter in the sixth case gives two
// underscores.
TEST_F(ApplicationFoldersTest, NameFormsOfCompanyAndProduct)
{
    struct Case
    {
        const char* company;
        const char* product;
        int form;
        const char* folder;
        const char* key;
    };
    // Form 0 keeps an invalid character and replaces the one after it: in "A.B" the dot stays and
    // B turns into an underscore, giving "A._". Form 1 replaces the dot itself and gives "A_B".
    const Case cases[] = {
        {"My Co.", "Game", 3, "My Co_/Game", "My Co__Game"},
        {"My Co.", "Game", 1, "My Co_/Game", "My Co__Game"},
        {"My Co.", "Game", 0, "My Co./Game", "My Co._Game"},
        {"A.B", "Game", 0, "A._/Game", "A.__Game"},
        {"A.B", "Game", 1, "A_B/Game", "A_B_Game"},
        {"A\xC3\xA9Z", "G", 1, "A__Z/G", "A__Z_G"},
        // The product is converted in form 2 as well.
        {"Co", "Big:Game?", 2, "Co/Big_Game_", "Co_Big_Game_"},
        // Separators, parent references and control characters never reach a folder name.
        {"Co\x01\\..", "G\x1f/ame\x7f", 3, "Co____/G__ame_", "Co_____G__ame_"},
    };
    for (const Case& c : cases)
    {
        SetNames(c.company, c.product);
        EXPECT_STREQ(GetCompanyProductFolderName(c.form).CStr(), c.folder) << c.company << " form " << c.form;
        EXPECT_STREQ(GetCompanyProductKeyName(c.form).CStr(), c.key) << c.company << " form " << c.form;
    }
}

TEST_F(ApplicationFoldersTest, FolderNamesThatCouldLeaveTheRootAreRefused)
{
    struct Case
    {
        const char* company;
        const char* product;
        int form;
    };
    // Form 0 keeps the invalid character itself (and a last character), so
    // these would name the root itself or an absolute folder.
    const Case refused[] = {
        {".", "x", 0}, {"x", ".", 0}, {"/", "etc", 0}, {"", "/etc", 0}, {"", "", 3}, {"", "", 1},
    };
    // Refusal shows as an empty name, which callers can tell from a usable folder.
    for (const Case& c : refused)
    {
        SetNames(c.company, c.product);
        EXPECT_STREQ(GetCompanyProductFolderName(c.form).CStr(), "") << c.company << "/" << c.product;
    }
    // In form 0 the first dot stays and the second is replaced, so ".." becomes "._" and no longer
    // means the parent folder. Form 2 replaces both.
    SetNames("..", "..");
    EXPECT_STREQ(GetCompanyProductFolderName(0).CStr(), "._/._");
    EXPECT_STREQ(GetCompanyProductFolderName(2).CStr(), "__/__");
}

TEST_F(ApplicationFoldersTest, ProductNameCannotLeadOutOfTheRoot)
{
    // Left unconverted, this product would name locallow/a/../../escaped.
    SetNames("a", "../../escaped");
    // Resolving that path climbs out of a and then out of locallow, ending at this folder beside
    // locallow.
    m_Folder.MakeFolder("escaped");
    const String root(g_Shell.localLow.c_str());
    for (int form = 0; form < kFolderNameFormCount; ++form)
    {
        const String name = GetCompanyProductFolderName(form);
        // An empty name would pass the search for ".." below without proving anything.
        ASSERT_FALSE(name.Empty()) << form;
        EXPECT_EQ(std::string(name.CStr()).find(".."), std::string::npos) << form << " " << name.CStr();
    }
    String found;
    // False says that no such folder exists yet, but found still receives the name to create. The
    // six characters of "../../" have become six underscores.
    EXPECT_FALSE(FindCompanyProductFolder(root, found));
    EXPECT_STREQ(found.CStr(), (g_Shell.localLow + "/a/______escaped").c_str());
    // Asking for the path also creates the folder, as the next check shows.
    EXPECT_STREQ(GetPersistentDataPath().CStr(), found.CStr());
    EXPECT_TRUE(PathExists(found.CStr()));

    // Without settings and names there is no folder to choose, so the path is empty rather than
    // the bare root.
    g_Shell.hasSettings = false;
    g_Shell.company.clear();
    g_Shell.product.clear();
    EXPECT_STREQ(GetPersistentDataPath().CStr(), "");
}

TEST_F(ApplicationFoldersTest, PersistentDataPathPrefersAnOlderExistingFolder)
{
    SetNames("My Co.", "Game");
    // This is the form 0 spelling, with the dot kept. Once it exists it is used, so data saved
    // there stays reachable.
    m_Folder.MakeFolder("locallow/My Co.");
    m_Folder.MakeFolder("locallow/My Co./Game");
    EXPECT_STREQ(GetPersistentDataPath().CStr(), (g_Shell.localLow + "/My Co./Game").c_str());
    // The lookup must not leave a folder in the newer spelling behind as a side effect.
    EXPECT_FALSE(PathExists(g_Shell.localLow + "/My Co_"));

    // No folder exists for these names in any spelling, so this one is created, company folder
    // included.
    SetNames("Other", "Game 2");
    EXPECT_STREQ(GetPersistentDataPath().CStr(), (g_Shell.localLow + "/Other/Game 2").c_str());
    EXPECT_TRUE(PathExists(g_Shell.localLow + "/Other/Game 2"));
    EXPECT_STREQ(GetTemporaryCachePath().CStr(), (g_Shell.temp + "Other/Game 2").c_str());

    // An unknown root gives an empty path instead of one relative to the file system root.
    g_Shell.localLow.clear();
    EXPECT_STREQ(GetPersistentDataPath().CStr(), "");
}

TEST_F(ApplicationFoldersTest, DataAndStreamingAssetsPaths)
{
    g_Shell.dataFolder = "/games/Demo_Data";
    EXPECT_STREQ(GetDataPath().CStr(), "/games/Demo_Data");
    EXPECT_STREQ(GetStreamingAssetsPath().CStr(), "/games/Demo_Data/StreamingAssets");
}

// The key is chosen by looking for folders of that name in the current directory, hence the change
// into the temporary folder. With none present the converted form is the default. When both
// spellings exist, "A.__Game" from form 0 wins over "A_B_Game".
TEST_F(ApplicationFoldersTest, CompanyProductKeyFollowsExistingFolders)
{
    SetNames("A.B", "Game");
    ScopedCurrentDirectory current(m_Folder.Path());
    EXPECT_STREQ(GetCompanyProductKey().CStr(), "A_B_Game");
    m_Folder.MakeFolder("A_B_Game");
    EXPECT_STREQ(GetCompanyProductKey().CStr(), "A_B_Game");
    m_Folder.MakeFolder("A.__Game");
    EXPECT_STREQ(GetCompanyProductKey().CStr(), "A.__Game");
}

TEST_F(ApplicationFoldersTest, UniqueTemporaryDirectories)
{
    LogCapture log;
    const String base((m_Folder.Path() + "/cache-").c_str());
    const String first = CreateUniqueTemporaryDirectory(base, 3);
    const String second = CreateUniqueTemporaryDirectory(base, 3);
    // The name adds 32 lower-case hexadecimal digits to the base. This must stop the test on
    // failure, since the loop below indexes by the length.
    ASSERT_EQ(first.Length(), base.Length() + 32);
    EXPECT_TRUE(IsDirectoryCreated(first));
    EXPECT_FALSE(first == second);
    for (size_t i = base.Length(); i < first.Length(); ++i)
        EXPECT_TRUE(isxdigit(first[i]) && !isupper(first[i])) << first.CStr();

    // The parent folder does not exist, so both permitted attempts fail, and each one logs a
    // message.
    const String failed = CreateUniqueTemporaryDirectory(String((m_Folder / "missing/x-").c_str()), 2);
    EXPECT_TRUE(failed.Empty());
    const std::vector<std::string> messages = log.Messages();
    ASSERT_EQ(messages.size(), 2u);
    // Searching backwards from position 0 can match only at the start, so this compares the prefix
    // and ignores the generated digits.
    EXPECT_EQ(messages[0].rfind("Failed to create temporary cache directory '" + (m_Folder / "missing/x-"), 0), 0u);
}

TEST_F(ApplicationFoldersTest, PreferencesLiveUnderTheStandaloneKey)
{
    // Moves the preference store into the temporary folder, so the test does not touch the user's
    // own settings.
    ScopedEnvironment config("XDG_CONFIG_HOME", m_Folder / "config");
    EXPECT_STREQ(GetPreferenceKeyPath(), "Software\\Sorvi\\SorviStandalone");
    SetPreferenceString("Last Scene", "level2");
    EXPECT_STREQ(GetPreferenceString("Last Scene").CStr(), "level2");
    EXPECT_STREQ(GetPreferenceString("Missing").CStr(), "");
    // The backslashes of the key path become nested folders on disk.
    EXPECT_TRUE(PathExists(m_Folder / "config/sorvi/Software/Sorvi/SorviStandalone/%values"));

    SetPreferenceBool("Flag", true);
    // The default is the opposite of the stored value, so falling back to it would fail the check.
    EXPECT_TRUE(GetPreferenceBool("Flag", false));
    SetPreferenceBool("Flag", false);
    EXPECT_FALSE(GetPreferenceBool("Flag", true));
    // Text that is not a stored flag counts as no value: the two calls return their differing
    // defaults.
    SetPreferenceString("Flag", "Yes");
    EXPECT_TRUE(GetPreferenceBool("Flag", true));
    EXPECT_FALSE(GetPreferenceBool("Flag", false));

    // The key path follows the shell's answer at the time of the call, not the one from the first
    // use.
    g_Shell.lowIntegrity = true;
    EXPECT_STREQ(GetPreferenceKeyPath(), "Software\\AppDataLow\\Software\\Sorvi\\SorviStandalone");
    // The low-integrity key is a separate store; a value missing there is not looked up under the
    // normal key.
    EXPECT_STREQ(GetPreferenceString("Last Scene").CStr(), "");
    SetPreferenceString("Last Scene", "low");
    EXPECT_TRUE(PathExists(m_Folder / "config/sorvi/Software/AppDataLow/Software/Sorvi/SorviStandalone/%values"));
}
} // namespace
