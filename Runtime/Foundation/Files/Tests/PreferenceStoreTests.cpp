#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

std::string Word(uint32_t value)
{
    return std::string{char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
}

std::set<std::string> FolderEntries(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

ino_t InodeOf(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// The bytes this process has handed to write calls so far.
uint64_t BytesWritten()
{
    std::ifstream io("/proc/self/io");
    std::string field;
    uint64_t value = 0;
    while (io >> field >> value)
        if (field == "wchar:")
            return value;
    return 0;
}

// The first change of a process writes the values file; later ones go to the
// journal beside it and leave the file as it is; the fold puts them in the
// file (which a reader of the file alone then sees) and removes the journal.
// Nothing written aside is left.
TEST_F(PreferenceStoreTest, ChangesGoToTheJournalAndFoldIntoTheValuesFile)
{
    const std::string folder = m_Folder / "config/sorvi/Software/Test Co/Game";
    ASSERT_TRUE(PreferenceStore::SetDword(kKey, "a", 1));
    EXPECT_EQ(PreferenceStore::GetKeyFolder(kKey), String(folder.c_str()));
    const std::string before = ReadFileText(folder + "/%values");
    ASSERT_EQ(before.substr(0, 12), "SRVPREF1" + Word(1));
    ASSERT_TRUE(PreferenceStore::SetDword(kKey, "b", 2));
    ASSERT_TRUE(PreferenceStore::SetString(kKey, "c", "three"));
    ASSERT_TRUE(PreferenceStore::DeleteValue(kKey, "a"));
    EXPECT_EQ(ReadFileText(folder + "/%values"), before);
    EXPECT_EQ(FolderEntries(folder), (std::set<std::string>{"%journal", "%lock", "%values"}));
    uint32_t value = 0;
    EXPECT_FALSE(PreferenceStore::HasValue(kKey, "a"));
    EXPECT_TRUE(PreferenceStore::GetDword(kKey, "b", value));
    EXPECT_EQ(value, 2u);

    PreferenceStore::FoldJournals();
    EXPECT_EQ(FolderEntries(folder), (std::set<std::string>{"%lock", "%values"}));
    const std::string after = ReadFileText(folder + "/%values");
    EXPECT_EQ(after.substr(0, 12), "SRVPREF1" + Word(2));
    EXPECT_EQ(after.find(Word(1) + "a"), std::string::npos);
    EXPECT_STREQ(PreferenceStore::GetString(kKey, "c").CStr(), "three");
    EXPECT_TRUE(PreferenceStore::GetDword(kKey, "b", value));
    EXPECT_FALSE(PreferenceStore::HasValue(kKey, "a"));
}

// 5,000 sets of new names: the values file is replaced a few times, not once
// a set, and all the writes together take a few times the bytes of the
// values, not the bytes of the file again for every set.
TEST_F(PreferenceStoreTest, ASetCostsAboutItsOwnBytes)
{
    constexpr uint32_t kSets = 5000;
    const std::string values = m_Folder / "config/sorvi/Software/Test Co/Game/%values";
    ASSERT_TRUE(PreferenceStore::SetDword(kKey, "first", 0));
    const uint64_t writtenBefore = BytesWritten();
    ino_t inode = InodeOf(values);
    uint32_t replacements = 0;
    for (uint32_t i = 0; i < kSets; ++i)
    {
        ASSERT_TRUE(PreferenceStore::SetDword(kKey, ("Preference " + std::to_string(i)).c_str(), i));
        const ino_t now = InodeOf(values);
        replacements += now != inode;
        inode = now;
    }
    PreferenceStore::FoldJournals();
    const uint64_t written = BytesWritten() - writtenBefore;
    struct stat info;
    ASSERT_EQ(stat(values.c_str(), &info), 0);
    EXPECT_LT(replacements, 16u);
    EXPECT_LT(written, 8 * uint64_t(info.st_size)) << "values file of " << info.st_size << " bytes";
    std::printf("%u sets: %u replacements of the values file, %llu bytes written for a file of %lld\n", kSets,
                replacements, (unsigned long long)written, (long long)info.st_size);
    for (uint32_t i : {0u, 1234u, kSets - 1})
    {
        uint32_t value = 0;
        EXPECT_TRUE(PreferenceStore::GetDword(kKey, ("Preference " + std::to_string(i)).c_str(), value));
        EXPECT_EQ(value, i);
    }
}

// A process killed right after its changes keeps them: the journal holds
// them, and the next reader (this process) finds them. Bytes a cut write
// left at the journal's end are dropped, and the next change replaces them;
// a journal beside a values file another program replaced holds nothing.
TEST_F(PreferenceStoreTest, ChangesOutliveAKilledProcess)
{
    const std::string folder = m_Folder / "config/sorvi/Software/Test Co/Game";
    ASSERT_TRUE(PreferenceStore::SetDword(kKey, "a", 1));
    const std::string before = ReadFileText(folder + "/%values");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        const bool stored = PreferenceStore::SetDword(kKey, "killed", 42) && PreferenceStore::DeleteValue(kKey, "a");
        kill(getpid(), stored ? SIGKILL : SIGABRT);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_EQ(ReadFileText(folder + "/%values"), before);
    uint32_t value = 0;
    EXPECT_TRUE(PreferenceStore::GetDword(kKey, "killed", value));
    EXPECT_EQ(value, 42u);
    EXPECT_FALSE(PreferenceStore::HasValue(kKey, "a"));

    // Half a record at the end.
    std::ofstream(folder + "/%journal", std::ios::app) << std::string("\x04\0\0\0\x05\0\0", 7);
    EXPECT_TRUE(PreferenceStore::GetDword(kKey, "killed", value));
    ASSERT_TRUE(PreferenceStore::SetDword(kKey, "later", 7));
    EXPECT_TRUE(PreferenceStore::GetDword(kKey, "later", value));
    EXPECT_TRUE(PreferenceStore::GetDword(kKey, "killed", value));

    // Another program's values file: the journal's changes are not its.
    const std::string other =
        "SRVPREF1" + Word(1) + Word(PreferenceStore::kTypeDword) + Word(1) + Word(4) + "a" + Word(5);
    m_Folder.Write("config/sorvi/Software/Test Co/Game/%values.other", other);
    ASSERT_EQ(rename((folder + "/%values.other").c_str(), (folder + "/%values").c_str()), 0);
    EXPECT_FALSE(PreferenceStore::HasValue(kKey, "killed"));
    EXPECT_TRUE(PreferenceStore::GetDword(kKey, "a", value));
    EXPECT_EQ(value, 5u);
    ASSERT_TRUE(PreferenceStore::SetDword(kKey, "after", 8));
    EXPECT_TRUE(PreferenceStore::HasValue(kKey, "after"));
    EXPECT_FALSE(PreferenceStore::HasValue(kKey, "later"));
}

std::string FileSize(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? std::to_string(info.st_size) : "none";
}

// The number of messages that start with the text.
size_t CountStarting(LogCapture& log, const std::string& text)
{
    size_t count = 0;
    for (const std::string& message : log.Messages())
        count += message.rfind(text, 0) == 0;
    return count;
}

// A values file the store does not read (damaged, larger than it reads, not
// a file) is kept as it is: reads find nothing, changes are refused, and one
// message names the file. Once it is gone the store saves again.
TEST_F(PreferenceStoreTest, AFileTheStoreDoesNotReadIsKeptAndNeverReplaced)
{
    const struct
    {
        const char* what;
        void (*make)(const std::string& path);
    } cases[] = {
        {"damaged",
         [](const std::string& path) { std::ofstream(path) << std::string("SRVPREF1\x05\0\0\0garbage", 19); }},
        {"not a values file", [](const std::string& path) { std::ofstream(path) << "a note"; }},
        {"larger than it reads",
         [](const std::string& path)
         {
             // Sparse: its size, not its bytes, is past the limit.
             std::ofstream(path) << "SRVPREF1";
             ASSERT_EQ(truncate(path.c_str(), (off_t(256) << 20) + 1), 0);
         }},
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
        {"a folder", [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); }},
    };
    int number = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A key of its own: the message is said once per key.
        const std::string key = "Software\\Test Co\\Game" + std::to_string(++number);
        const std::string values =
            m_Folder / ("config/sorvi/Software/Test Co/Game" + std::to_string(number) + "/%values");
        ASSERT_TRUE(PreferenceStore::SetDword(key.c_str(), "a", 1));
        ASSERT_EQ(rename(values.c_str(), (values + ".old").c_str()), 0);
        c.make(values);
        const std::string size = FileSize(values);
        LogCapture log;
        uint32_t value = 0;
        EXPECT_FALSE(PreferenceStore::GetDword(key.c_str(), "a", value));
        EXPECT_FALSE(PreferenceStore::SetDword(key.c_str(), "b", 2));
        EXPECT_FALSE(PreferenceStore::DeleteValue(key.c_str(), "a"));
        EXPECT_FALSE(PreferenceStore::HasValue(key.c_str(), "b"));
        EXPECT_EQ(FileSize(values), size);
        EXPECT_EQ(CountStarting(log, "The preferences in '" + values + "' cannot be read ("), 1u);

        ASSERT_EQ(system(("rm -rf '" + values + "'").c_str()), 0);
        EXPECT_TRUE(PreferenceStore::SetDword(key.c_str(), "b", 2));
        EXPECT_TRUE(PreferenceStore::GetDword(key.c_str(), "b", value));
    }
}

// A set that would make the values file larger than the store reads is
// refused with one message and changes nothing; replacing a large value by
// another as large is not such a set. (Two 130 MiB values, written once.)
TEST_F(PreferenceStoreTest, ASetPastTheLargestFileTheStoreReadsIsRefused)
{
    for (uint32_t i = 0; i < 10; ++i)
        ASSERT_TRUE(PreferenceStore::SetDword(kKey, ("int" + std::to_string(i)).c_str(), i * 11));
    std::string large(size_t(130) << 20, 'x');
    ASSERT_TRUE(PreferenceStore::SetValue(kKey, "first", PreferenceStore::kTypeBinary, large.data(), large.size()));
    const std::string values = m_Folder / "config/sorvi/Software/Test Co/Game/%values";
    const std::string size = FileSize(values);
    LogCapture log;
    EXPECT_FALSE(PreferenceStore::SetValue(kKey, "second", PreferenceStore::kTypeBinary, large.data(), large.size()));
    EXPECT_FALSE(PreferenceStore::SetValue(kKey, "third", PreferenceStore::kTypeBinary, large.data(), large.size()));
    EXPECT_EQ(CountStarting(log, "Preference 'second' is not saved: the preferences in '"), 1u);
    EXPECT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(FileSize(values), size);
    EXPECT_FALSE(PreferenceStore::HasValue(kKey, "second"));
    for (uint32_t i = 0; i < 10; ++i)
    {
        uint32_t value = 0;
        EXPECT_TRUE(PreferenceStore::GetDword(kKey, ("int" + std::to_string(i)).c_str(), value));
        EXPECT_EQ(value, i * 11);
    }
    large[0] = 'y';
    EXPECT_TRUE(PreferenceStore::SetValue(kKey, "first", PreferenceStore::kTypeBinary, large.data(), large.size()));
    EXPECT_EQ(FileSize(values), size);
    EXPECT_TRUE(PreferenceStore::DeleteValue(kKey, "first"));
}

// A file of many values, written by another program: every one is found,
// the first of a repeated name wins, and changes keep the others.
TEST_F(PreferenceStoreTest, ManyValuesAreFoundAndKeptAcrossChanges)
{
    constexpr uint32_t kValues = 100000;
    std::string bytes = "SRVPREF1" + Word(kValues + 1);
    const auto add = [&bytes](const std::string& name, uint32_t value)
    { bytes += Word(PreferenceStore::kTypeDword) + Word(uint32_t(name.size())) + Word(4) + name + Word(value); };
    for (uint32_t i = 0; i < kValues; ++i)
        add("v" + std::to_string(i), i);
    add("v7", 12345);
    ASSERT_TRUE(PreferenceStore::SetDword(kKey, "made", 1));
    m_Folder.Write("config/sorvi/Software/Test Co/Game/%values", bytes);
    const auto check = [](uint32_t i, uint32_t expected)
    {
        uint32_t value = 0;
        EXPECT_TRUE(PreferenceStore::GetDword(kKey, ("v" + std::to_string(i)).c_str(), value)) << i;
        EXPECT_EQ(value, expected) << i;
    };
    for (uint32_t i : {0u, 7u, 4242u, kValues - 1})
        check(i, i);
    EXPECT_FALSE(PreferenceStore::HasValue(kKey, "made"));
    EXPECT_FALSE(PreferenceStore::HasValue(kKey, "v"));
    ASSERT_TRUE(PreferenceStore::SetDword(kKey, "v4242", 1));
    ASSERT_TRUE(PreferenceStore::DeleteValue(kKey, "v0"));
    ASSERT_TRUE(PreferenceStore::SetDword(kKey, "new", 2));
    check(4242, 1);
    check(kValues - 1, kValues - 1);
    EXPECT_FALSE(PreferenceStore::HasValue(kKey, "v0"));
    EXPECT_TRUE(PreferenceStore::HasValue(kKey, "new"));
}

// Files a killed save left aside go with the next change; a link in the lock
// file's place is not followed (the change is refused and the link's target
// stays as it was).
TEST_F(PreferenceStoreTest, LeftoversOfAKilledSaveGoAndTheLockIsNoLink)
{
    const std::string folder = m_Folder / "config/sorvi/Software/Test Co/Game";
    ASSERT_TRUE(PreferenceStore::SetDword(kKey, "a", 1));
    m_Folder.Write("config/sorvi/Software/Test Co/Game/%values.tmp99999.12345", "half a save");
    ASSERT_TRUE(PreferenceStore::SetDword(kKey, "b", 2));
    EXPECT_FALSE(PathExists(folder + "/%values.tmp99999.12345"));

    const std::string target = m_Folder.Write("elsewhere", "untouched");
    ASSERT_EQ(unlink((folder + "/%lock").c_str()), 0);
    ASSERT_EQ(symlink(target.c_str(), (folder + "/%lock").c_str()), 0);
    EXPECT_FALSE(PreferenceStore::SetDword(kKey, "c", 3));
    EXPECT_EQ(ReadFileText(target), "untouched");
    uint32_t value = 0;
    EXPECT_TRUE(PreferenceStore::GetDword(kKey, "b", value));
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
