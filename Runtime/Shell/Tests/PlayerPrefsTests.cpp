/*
 * Checks the player preferences and the registry functions against a store kept in a temporary
 * configuration folder. The fixture installs an application-folder seam whose callbacks answer
 * from one global settings record, so a test changes company, product, loaded or integrity there
 * and the next preference call sees it. Values go in through the preference functions and are
 * looked at again through PreferenceStore, or the other way round, which pins down the stored form
 * as well as the round trip. The record returns to its defaults before a fixture test, and the
 * earlier seam is put back after it.
 */
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Files/PreferenceStore.h"
#include "Runtime/Shell/Settings/PlayerPrefs.h"
#include "Runtime/Shell/Linux/RegistryAccess.h"
#include "Runtime/Shell/Tests/ShellTestProcesses.h"
#include "Tools/Testing/TestApplicationFolders.h"

namespace
{
// The player settings the preferences see.
struct Settings
{
    // False makes GetNames fail, which stands for player settings that are not there.
    bool loaded = true;
    const char* company = "Sorvi Games";
    const char* product = "Demo";
    bool lowIntegrity = false;
};
// Global because GetNames and IsLowIntegrity are plain functions with no argument that could carry
// the fixture.
Settings s_Settings;

bool GetNames(String& company, String& product)
{
    // On failure company and product stay as the caller passed them.
    if (!s_Settings.loaded)
        return false;
    company = s_Settings.company;
    product = s_Settings.product;
    return true;
}

bool IsLowIntegrity()
{
    return s_Settings.lowIntegrity;
}

// The per-user store in a folder of its own and player settings filled in.
class PreferencesFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Folders.companyAndProductName = GetNames;
        m_Folders.lowIntegrityProcess = IsLowIntegrity;
        // Install hands back the seam that was there before; TearDown puts it back while m_Folders
        // still exists.
        m_PreviousFolders = ApplicationFolderSeam().Install(&m_Folders);
        // Tests change the record and may leave it changed, so it starts over here.
        s_Settings = Settings();
    }
    void TearDown() override { ApplicationFolderSeam().Install(m_PreviousFolders); }

    // Built from the default company and product above; a test that changes either one works on
    // another key.
    static constexpr const char* kKey = "Software\\Sorvi Games\\Demo";

    // Declared before m_ConfigHome, whose initialiser reads this folder's path: members are
    // constructed in the order of declaration.
    TemporaryFolder m_Config;
    ScopedEnvironment m_ConfigHome{"XDG_CONFIG_HOME", m_Config.Path().c_str()};
    TestApplicationFolders m_Folders;
    ApplicationFolderInterface* m_PreviousFolders = nullptr;
};

// A value name is the plain name, then "_h" and the hash in decimal. The hash starts at 5381,
// which the empty name shows unchanged, and takes in a byte as hash * 33 xor byte: for "a", 5381 *
// 33 = 177573, and 177573 xor 97 = 177604. 2627697771 lies past the signed 32-bit range, so the
// number is printed unsigned.
TEST(PlayerPrefsTest, ValueNamesCarryTheHashOfTheName)
{
    const struct
    {
        const char* name;
        const char* valueName;
    } cases[] = {
        {"a", "a_h177604"},
        {"Screenmanager Resolution Width", "Screenmanager Resolution Width_h182942802"},
        {"Screenmanager Resolution Height", "Screenmanager Resolution Height_h2627697771"},
        // Bytes from 0x80 count as negative numbers.
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9_h118318609"},
        {"", "_h5381"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(PlayerPrefsValueName(c.name).CStr(), c.valueName) << c.name;
}

// A value read as the other kind yields the caller's default, without conversion. Ints and floats
// both carry the DWORD type, so the stored size is what tells them apart.
TEST_F(PreferencesFixture, NumbersKeepTheirKind)
{
    // 0.75 is exact in float and in double, so the equality checks below need no tolerance.
    ASSERT_TRUE(PlayerPrefs::SetFloat("Volume", 0.75f));
    ASSERT_TRUE(PlayerPrefs::SetInt("Screenmanager Resolution Width", 1920));
    float volume = 0;
    EXPECT_TRUE(PlayerPrefsGetFloat(volume, "Volume", 1.0f));
    EXPECT_EQ(volume, 0.75f);
    int asInt = 0;
    // False reports the mismatch, and the output still receives the default 7.
    EXPECT_FALSE(PlayerPrefsGetInt("Volume", 7, asInt));
    EXPECT_EQ(asInt, 7);
    EXPECT_EQ(PlayerPrefs::GetInt("Volume", 7), 7);
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Width", 0), 1920);
    EXPECT_EQ(PlayerPrefs::GetFloat("Screenmanager Resolution Width", -1.0f), -1.0f);
    EXPECT_EQ(PlayerPrefs::GetFloat("Missing", 2.5f), 2.5f);

    // As stored: a 4-byte DWORD, a DWORD-typed double, binary text ending in 0.
    ASSERT_TRUE(PlayerPrefsSetString("Name", "Ann"));
    PreferenceStore::ValueType type;
    DynamicArray<uint8_t> data(kMemTest);
    ASSERT_TRUE(PreferenceStore::GetValue(kKey, "Screenmanager Resolution Width_h182942802", type, data));
    EXPECT_EQ(type, PreferenceStore::kTypeDword);
    EXPECT_EQ(data.Size(), 4u);
    ASSERT_TRUE(PreferenceStore::GetValue(kKey, PlayerPrefsValueName("Volume").CStr(), type, data));
    EXPECT_EQ(type, PreferenceStore::kTypeDword);
    ASSERT_EQ(data.Size(), 8u);
    double stored;
    memcpy(&stored, data.Data(), 8);
    EXPECT_EQ(stored, 0.75);
    ASSERT_TRUE(PreferenceStore::GetValue(kKey, PlayerPrefsValueName("Name").CStr(), type, data));
    EXPECT_EQ(type, PreferenceStore::kTypeBinary);
    // Length 4 takes in the literal's own terminating zero: the stored bytes are A, n, n, 0.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.Data()), data.Size()), std::string("Ann", 4));
    EXPECT_STREQ(PlayerPrefsGetString("Name", "none").CStr(), "Ann");
}

// Zero bytes are part of a text and of a name: "abc\0def" reads back whole,
// and "a\0b" is a name of its own that leaves "a" as it was.
TEST_F(PreferencesFixture, TextsAndNamesAreKeptWhole)
{
    // The explicit length keeps the inner zero; a length taken with strlen would stop at 3.
    const String inner("abc\0def", 7, kMemTest);
    const String zeroName("a\0b", 3, kMemTest);
    ASSERT_TRUE(PlayerPrefsSetString("v", inner));
    ASSERT_TRUE(PlayerPrefsSetString("a", "first"));
    ASSERT_TRUE(PlayerPrefsSetString(zeroName, "second"));
    const String read = PlayerPrefsGetString("v", "none");
    EXPECT_EQ(std::string(read.CStr(), read.Length()), std::string("abc\0def", 7));
    EXPECT_STREQ(PlayerPrefsGetString("a", "none").CStr(), "first");
    EXPECT_STREQ(PlayerPrefsGetString(zeroName, "none").CStr(), "second");
    EXPECT_NE(PlayerPrefsHash(zeroName), PlayerPrefsHash("a"));
    PlayerPrefsDeleteKey(zeroName);
    EXPECT_FALSE(PlayerPrefsHasKey(zeroName));
    EXPECT_TRUE(PlayerPrefsHasKey("a"));

    // A binary value another tool wrote without the terminating zero reads whole.
    ASSERT_TRUE(PreferenceStore::SetValue(kKey, "Raw", PreferenceStore::kTypeBinary, "xyz", 3));
    EXPECT_STREQ(PlayerPrefsGetString("Raw", "none").CStr(), "xyz");
}

// Without company and product there is no key to work on: writes report false, reads return the
// default, and the configuration folder stays empty.
TEST_F(PreferencesFixture, WithoutPlayerSettingsNothingIsWritten)
{
    s_Settings.loaded = false;
    EXPECT_FALSE(PlayerPrefs::SetInt("Screenmanager Resolution Width", 1280));
    EXPECT_FALSE(PlayerPrefs::SetFloat("Volume", 0.5f));
    EXPECT_FALSE(PlayerPrefsSetString("Name", "Ann"));
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Width", 640), 640);
    EXPECT_FALSE(PlayerPrefsHasKey("Screenmanager Resolution Width"));
    EXPECT_FALSE(DeleteAllPlayerPrefs());
    EXPECT_TRUE(ListFolder(m_Config.Path()).empty());
}

// The byte 0xff occurs in no valid UTF-8 text, so the company name cannot be converted and no key
// path comes about. Setting and reading then behave as without settings, while deleting everything
// also prints a message.
TEST_F(PreferencesFixture, NamesThatAreNotTextMakeNoKey)
{
    s_Settings.company = "Bad\xff";
    EXPECT_FALSE(PlayerPrefs::SetInt("Level", 1));
    EXPECT_EQ(PlayerPrefs::GetInt("Level", -1), -1);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(DeleteAllPlayerPrefs());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Failed to convert keyname to UTF16 and couldn't delete it."),
              std::string::npos);
    EXPECT_TRUE(ListFolder(m_Config.Path()).empty());
}

// A value under its bare name, without the hash suffix, is a fallback for reading. Here 33 is
// found that way until 34 is written under the hashed name, which then wins. Deleting has to
// remove both, or the old 33 would show up again on the next read.
TEST_F(PreferencesFixture, PlainNamesOfOtherToolsAreFoundAndDeleted)
{
    ASSERT_TRUE(PreferenceStore::SetDword(kKey, "Legacy", 33));
    EXPECT_TRUE(PlayerPrefsHasKey("Legacy"));
    EXPECT_EQ(PlayerPrefs::GetInt("Legacy", 0), 33);
    ASSERT_TRUE(PlayerPrefs::SetInt("Legacy", 34)); // written under the hashed name
    EXPECT_EQ(PlayerPrefs::GetInt("Legacy", 0), 34);
    PlayerPrefsDeleteKey("Legacy");
    EXPECT_FALSE(PlayerPrefsHasKey("Legacy"));
    EXPECT_FALSE(PreferenceStore::HasValue(kKey, "Legacy"));

    // Plain text values count only when they are ASCII.
    ASSERT_TRUE(PreferenceStore::SetString(kKey, "Motto", "carpe diem"));
    ASSERT_TRUE(PreferenceStore::SetString(kKey, "Greeting", "h\xc3\xa9"));
    EXPECT_STREQ(PlayerPrefsGetString("Motto", "").CStr(), "carpe diem");
    EXPECT_STREQ(PlayerPrefsGetString("Greeting", "default").CStr(), "default");
}

// For a low-integrity process the whole path moves below Software\AppDataLow, and the usual key is
// not even created.
TEST_F(PreferencesFixture, LowIntegrityPreferencesGoBelowAppDataLow)
{
    s_Settings.lowIntegrity = true;
    ASSERT_TRUE(PlayerPrefs::SetInt("SorviSelectMonitor", 1));
    EXPECT_TRUE(PreferenceStore::HasValue("Software\\AppDataLow\\Software\\Sorvi Games\\Demo",
                                          PlayerPrefsValueName("SorviSelectMonitor").CStr()));
    EXPECT_FALSE(PreferenceStore::KeyExists(kKey));
}

// Other Game sits under the same company key, which makes its value the witness that a deletion
// stays inside the product's own key.
TEST_F(PreferencesFixture, DeletingAllRemovesOnlyTheProductsOwnKey)
{
    ASSERT_TRUE(PlayerPrefs::SetInt("Level", 3));
    ASSERT_TRUE(PreferenceStore::SetDword("Software\\Sorvi Games\\Other Game", "Level", 9));
    EXPECT_TRUE(DeleteAllPlayerPrefs());
    EXPECT_FALSE(PreferenceStore::KeyExists(kKey));
    EXPECT_TRUE(PreferenceStore::HasValue("Software\\Sorvi Games\\Other Game", "Level"));

    // An empty product name would make the company's key the product's:
    // refused, and nothing goes.
    s_Settings.product = "";
    // Storing still works with an empty product name, and this value has to survive the refused
    // deletion.
    ASSERT_TRUE(PlayerPrefs::SetInt("Level", 4));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(DeleteAllPlayerPrefs());
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(PreferenceStore::HasValue("Software\\Sorvi Games\\Other Game", "Level"));
    EXPECT_EQ(PlayerPrefs::GetInt("Level", 0), 4);
    s_Settings.product = "Demo";
    // An empty company is refused in the same way, even with a product name present.
    s_Settings.company = "";
    testing::internal::CaptureStdout();
    EXPECT_FALSE(DeleteAllPlayerPrefs());
    testing::internal::GetCapturedStdout();
}

// A path may name the user root in upper or lower case or leave the root out; these spellings
// reach the same value. Under another root a read gives the default and a write is refused, even
// where the same path exists below the user root.
TEST_F(PreferencesFixture, RegistryValuesAreReadUnderTheUserRootOnly)
{
    ASSERT_TRUE(PreferenceStore::SetDword("Software\\Tools", "Count", 12));
    EXPECT_EQ(GetRegistryDwordUtf8("HKEY_CURRENT_USER\\Software\\Tools", "Count", -1), 12);
    EXPECT_EQ(GetRegistryDwordUtf8("hkey_current_user\\Software\\Tools", "Count", -1, kRegistryView64), 12);
    EXPECT_EQ(GetRegistryDwordUtf8("Software\\Tools", "Count", -1), 12);
    EXPECT_EQ(GetRegistryDwordUtf8("HKEY_LOCAL_MACHINE\\Software\\Tools", "Count", -1), -1);
    EXPECT_EQ(GetRegistryDwordUtf8("Software\\Tools", "Missing", -1), -1);
    // A QWORD is not narrowed, although 5 would fit a DWORD.
    ASSERT_TRUE(PreferenceStore::SetQword("Software\\Tools", "Wide", 5));
    EXPECT_EQ(GetRegistryDwordUtf8("Software\\Tools", "Wide", -1), -1);

    ASSERT_TRUE(SetRegistryString("HKEY_CURRENT_USER\\Software\\Tools", "Path", "/opt/tools"));
    EXPECT_FALSE(SetRegistryString("HKEY_CLASSES_ROOT\\Software\\Tools", "Path", "/x"));
    String text;
    EXPECT_STREQ(GetRegistryString(text, "Software\\Tools", "Path", "none").CStr(), "/opt/tools");
    EXPECT_STREQ(GetRegistryString(text, "HKEY_CLASSES_ROOT\\Software\\Tools", "Path", "none").CStr(), "none");
    // The output argument holds the default too, not the "/opt/tools" of the read before.
    EXPECT_STREQ(text.CStr(), "none");

    // The UTF-16 functions work on the same values as the UTF-8 ones, with conversion in between:
    // U+00E4 written below comes back as the bytes C3 A4.
    WString wide;
    GetRegistryStringW(wide, u"Software\\Tools", u"Path", u"");
    EXPECT_EQ(std::u16string(wide.CStr(), wide.Length()), u"/opt/tools");
    EXPECT_TRUE(WriteRegistryString(u"Software\\Tools", u"Name", u"T\u00e4st"));
    EXPECT_STREQ(GetRegistryString(text, "Software\\Tools", "Name", "").CStr(), "T\xc3\xa4st");
    EXPECT_EQ(GetRegistryDword(u"Software\\Tools", u"Count", 0), 12);
}

// A name between percent signs is replaced by its environment variable; one that is not set stays
// as written, percent signs included.
TEST_F(PreferencesFixture, ExpandableStringsTakeTheEnvironment)
{
    ScopedEnvironment folder("SORVI_TEST_FOLDER", "/data");
    const char expandable[] = "%SORVI_TEST_FOLDER%/saves/%SORVI_TEST_UNSET%";
    ASSERT_TRUE(PreferenceStore::SetValue("Software\\Tools", "Saves", PreferenceStore::ValueType(2), expandable,
                                          strlen(expandable)));
    String text;
    EXPECT_STREQ(GetRegistryString(text, "Software\\Tools", "Saves", "").CStr(), "/data/saves/%SORVI_TEST_UNSET%");
    // Past 2047 characters the raw text is used.
    const std::string large(3000, 'x');
    // The folder's 3000 characters alone pass the limit, so neither name is expanded and the
    // stored text comes back unchanged.
    setenv("SORVI_TEST_FOLDER", large.c_str(), 1);
    EXPECT_STREQ(GetRegistryString(text, "Software\\Tools", "Saves", "").CStr(), expandable);
}
} // namespace
