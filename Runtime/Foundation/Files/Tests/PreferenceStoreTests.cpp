#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <string>

#include "Runtime/Foundation/Files/PreferenceStore.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Files/Tests/TemporaryFolder.h"

namespace
{
constexpr char kKey[] = "Software\\Test Co\\Game";

class PreferenceStoreTest : public ::testing::Test
{
protected:
    TemporaryFolder m_Folder;
    ScopedEnvironment m_Config{"XDG_CONFIG_HOME", m_Folder / "config"};
};

TEST_F(PreferenceStoreTest, TypedValuesRoundTrip)
{
    EXPECT_STREQ(PreferenceStore::GetRootFolder().CStr(), (m_Folder / "config/sorvi").c_str());
    EXPECT_FALSE(PreferenceStore::KeyExists(kKey));
    EXPECT_TRUE(PreferenceStore::SetDword(kKey, "Screenmanager Resolution Width_h182942802", 1920));
    EXPECT_TRUE(PreferenceStore::SetQword(kKey, "big", 0x0123456789ABCDEFull));
    EXPECT_TRUE(PreferenceStore::SetString(kKey, "name", "caf\xC3\xA9"));
    const uint8_t bytes[] = {'a', 0, 'b', 0};
    EXPECT_TRUE(PreferenceStore::SetValue(kKey, "blob", PreferenceStore::kTypeBinary, bytes, sizeof(bytes)));
    EXPECT_TRUE(PreferenceStore::KeyExists(kKey));

    uint32_t dword = 0;
    EXPECT_TRUE(PreferenceStore::GetDword(kKey, "Screenmanager Resolution Width_h182942802", dword));
    EXPECT_EQ(dword, 1920u);
    uint64_t qword = 0;
    EXPECT_TRUE(PreferenceStore::GetQword(kKey, "big", qword));
    EXPECT_EQ(qword, 0x0123456789ABCDEFull);
    EXPECT_STREQ(PreferenceStore::GetString(kKey, "name").CStr(), "caf\xC3\xA9");
    PreferenceStore::ValueType type;
    DynamicArray<uint8_t> data(kMemUtility);
    ASSERT_TRUE(PreferenceStore::GetValue(kKey, "blob", type, data));
    EXPECT_EQ(type, PreferenceStore::kTypeBinary);
    ASSERT_EQ(data.Size(), 4u);
    EXPECT_EQ(data[2], 'b');

    // A value of another type is not read as this one.
    EXPECT_FALSE(PreferenceStore::GetDword(kKey, "big", dword));
    EXPECT_STREQ(PreferenceStore::GetString(kKey, "blob", "default").CStr(), "default");
    EXPECT_FALSE(PreferenceStore::HasValue(kKey, "Name")); // names are exact

    // Replacing keeps one value of the name.
    EXPECT_TRUE(PreferenceStore::SetString(kKey, "name", "second"));
    EXPECT_STREQ(PreferenceStore::GetString(kKey, "name").CStr(), "second");
    EXPECT_TRUE(PreferenceStore::DeleteValue(kKey, "name"));
    EXPECT_FALSE(PreferenceStore::DeleteValue(kKey, "name"));
    EXPECT_FALSE(PreferenceStore::HasValue(kKey, "name"));
    EXPECT_TRUE(PreferenceStore::HasValue(kKey, "big"));
}

// A store whose folder is a file cannot save: one warning names the folder,
// however many values are dropped.
TEST_F(PreferenceStoreTest, ValuesThatCannotBeSavedAreSaidOncePerFolder)
{
    std::ofstream(m_Folder / "config") << "a file where the folder should be";
    LogCapture log;
    EXPECT_FALSE(PreferenceStore::SetDword(kKey, "a", 1));
    EXPECT_FALSE(PreferenceStore::SetDword(kKey, "b", 2));
    const std::string said = "Preferences could not be saved in '" + (m_Folder / "config/sorvi/Software/");
    size_t count = 0;
    for (const std::string& message : log.Messages())
        count += message.rfind(said, 0) == 0 && message.find("Game'") != std::string::npos;
    EXPECT_EQ(count, 1u) << said;
}

TEST_F(PreferenceStoreTest, ChangesReplaceTheValuesFileWhole)
{
    ASSERT_TRUE(PreferenceStore::SetDword(kKey, "a", 1));
    const std::string folder = m_Folder / "config/sorvi/Software/Test Co/Game";
    EXPECT_EQ(PreferenceStore::GetKeyFolder(kKey), String(folder.c_str()));
    const std::string before = ReadFileText(folder + "/%values");
    ASSERT_EQ(before.substr(0, 8), "SRVPREF1");
    ASSERT_TRUE(PreferenceStore::SetDword(kKey, "b", 2));
    // Only the values file and the lock file remain: nothing written aside is left.
    int entries = 0;
    DIR* listing = opendir(folder.c_str());
    ASSERT_NE(listing, nullptr);
    while (const dirent* entry = readdir(listing))
        entries += entry->d_name[0] == '.' ? 0 : 1;
    closedir(listing);
    EXPECT_EQ(entries, 2);

    // A damaged file reads as empty and is replaced by the next change.
    m_Folder.Write("config/sorvi/Software/Test Co/Game/%values", std::string("SRVPREF1\x05\x00\x00\x00garbage", 19));
    uint32_t value = 0;
    EXPECT_FALSE(PreferenceStore::GetDword(kKey, "a", value));
    EXPECT_TRUE(PreferenceStore::SetDword(kKey, "c", 3));
    EXPECT_TRUE(PreferenceStore::GetDword(kKey, "c", value));
    EXPECT_EQ(value, 3u);
}

TEST_F(PreferenceStoreTest, KeyComponentsCannotLeaveTheStore)
{
    ASSERT_TRUE(PreferenceStore::SetDword("Software\\..\\..\\x/y\\.\\%", "v", 7));
    EXPECT_TRUE(PathExists(m_Folder / "config/sorvi/Software/%2E%2E/%2E%2E/x%2Fy/%2E/%25/%values"));
    EXPECT_FALSE(PathExists(m_Folder / "x"));
    // Empty components are skipped; a key path of nothing names no key.
    uint32_t value = 0;
    EXPECT_TRUE(PreferenceStore::GetDword("\\Software\\\\..\\..\\x/y\\.\\%\\", "v", value));
    EXPECT_FALSE(PreferenceStore::SetDword("\\\\", "v", 1));
    EXPECT_FALSE(PreferenceStore::SetDword("", "v", 1));
}

TEST_F(PreferenceStoreTest, DeleteKeyRemovesSubkeys)
{
    ASSERT_TRUE(PreferenceStore::SetDword("Software\\Co", "top", 1));
    ASSERT_TRUE(PreferenceStore::SetDword("Software\\Co\\Game", "inner", 2));
    EXPECT_TRUE(PreferenceStore::DeleteKey("Software\\Co"));
    EXPECT_FALSE(PreferenceStore::KeyExists("Software\\Co\\Game"));
    EXPECT_FALSE(PreferenceStore::HasValue("Software\\Co", "top"));
    EXPECT_TRUE(PreferenceStore::KeyExists("Software"));
}

TEST_F(PreferenceStoreTest, RootFollowsTheConfigHome)
{
    ScopedEnvironment home("HOME", m_Folder / "home");
    {
        ScopedEnvironment relative("XDG_CONFIG_HOME", "relative/config");
        EXPECT_STREQ(PreferenceStore::GetRootFolder().CStr(), (m_Folder / "home/.config/sorvi").c_str());
    }
    EXPECT_STREQ(PreferenceStore::GetRootFolder().CStr(), (m_Folder / "config/sorvi").c_str());
}
} // namespace
