/*
 * Exercises a disk cache of version folders: its small text files, indexing, expiry, locks,
 * freeing space and the manager that holds the current cache. CachingTest places the caching root
 * in a temporary folder and replaces the clock with s_Now, so times and file contents can be
 * compared exactly. Most tests first lay out folders on disk, then let a Cache index them on its
 * own thread and wait before reading the entries. Locks of another process come from a helper
 * program that holds a file until its input is closed. The manager and the cache list outlive a
 * single test, so TearDown clears them out before the folders and clock are put back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Files/PathNameUtility.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/Shell/Caching/Cache.h"
#include "Runtime/Shell/Caching/CacheFiles.h"
#include "Runtime/Shell/Caching/CachingManager.h"
#include "Runtime/Shell/System/ApplicationFolders.h"
#include "Runtime/Shell/Tests/ShellTestProcesses.h"
#include "Tools/Testing/TestApplicationFolders.h"

namespace fs = std::filesystem;

namespace
{
// Read through TestLocalLow, because the folder interface takes a plain function. An empty value
// stands for a system without a caching root.
std::string s_LocalLow;
// The time in seconds that the code under test sees. It has ten digits, and so do the slightly
// earlier times used below, on which the expected file sizes depend.
uint64_t s_Now = 1700000000;

String TestLocalLow()
{
    return String(s_LocalLow.c_str());
}
class TestClock final : public CachingClockInterface
{
public:
    uint64_t Now() override { return s_Now; }
};

void WriteText(const fs::path& path, const std::string& text)
{
    // The missing parent folders are created first, as opening the stream would fail without them.
    // The stream is a temporary that closes at the end of its statement, so the file is complete
    // when this returns.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A caching root in a fresh folder and a clock the test sets.
class CachingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The path is set before the folders are installed, so the first question for the root
        // already gets this test's folder.
        s_LocalLow = m_Folder.Path();
        m_Folders.localLowFolder = &TestLocalLow;
        m_PreviousFolders = ApplicationFolderSeam().Install(&m_Folders);
        s_Now = 1700000000;
        // Held in an optional so that TearDown can end the replacement at a chosen point instead
        // of waiting for the members to be destroyed.
        m_ClockInstall.emplace(CachingClockSeam(), &m_Clock);
        // Must match the path the cache code itself forms below the local folder, since the tests
        // look for its files here.
        m_Root = fs::path(m_Folder.Path()) / "Sorvi/WebPlayer/Cache";
    }
    void TearDown() override
    {
        // The manager's cache may still index this test's folder.
        if (Cache* current = GetCachingManager().GetCurrentCache())
            current->WaitUntilIndexed();
        // The caches go while the test's clock and folders are still installed, because they were
        // set up with both.
        DestroyCacheList();
        m_ClockInstall.reset();
        ApplicationFolderSeam().Install(m_PreviousFolders);
    }

    // A version folder with a version file of the time and one data file.
    fs::path MakeVersion(const std::string& cache, const std::string& name, uint64_t time, size_t bytes)
    {
        // Writing the data file also creates the folder that the version file then goes into. The
        // version file lists just "__data" and adds its own bytes to the space used.
        const fs::path folder = m_Root / cache / name;
        WriteText(folder / "__data", std::string(bytes, 'x'));
        EXPECT_GT(WriteVersionFile(String(folder.c_str()), {String("__data")}, time), 0u);
        return folder;
    }

    // Declared first and therefore destroyed last, after everything that refers to paths inside
    // it.
    TemporaryFolder m_Folder;
    fs::path m_Root;
    TestApplicationFolders m_Folders;
    ApplicationFolderInterface* m_PreviousFolders = nullptr;
    TestClock m_Clock;
    std::optional<ScopedSeamInstall<CachingClockInterface>> m_ClockInstall;
};

TEST_F(CachingTest, ExpirationDelayIsCappedWithItsMessage)
{
    LogEntryCapture log;
    Cache cache;
    cache.Init(String("Game"), false);
    // The request is cut to 12960000 seconds, which is 150 days, and reported once. The later
    // value of 1000 lies below the cap and adds no message.
    cache.SetExpirationDelay(20000000);
    EXPECT_EQ(cache.GetExpirationDelay(), 12960000);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "Cache expiration may not be higher then 12960000");
    cache.SetExpirationDelay(1000);
    EXPECT_EQ(cache.GetExpirationDelay(), 1000);
    EXPECT_EQ(log.Count(), 1u);
}

TEST_F(CachingTest, IndexFileHoldsExpirationVersionAndOldestTime)
{
    // The newer version is made first, so finding the older time in entries[0] shows that entries
    // are ordered by time and not by creation.
    MakeVersion("Game", "b", s_Now - 50, 30);
    MakeVersion("Game", "a", s_Now - 100, 20);
    Cache cache;
    cache.Init(String("Game"), true);
    cache.WaitUntilIndexed();
    EXPECT_TRUE(cache.IsReady());
    // The data plus two version files of the shape "-1\n<10 digits>\n1\n__data\n".
    EXPECT_EQ(cache.GetSpaceUsed(), 50u + 2 * strlen("-1\n1699999900\n1\n__data\n"));
    const std::vector<Cache::Entry> entries = cache.GetEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].time, s_Now - 100);
    // With the default delay the first line is 1700000000 + 12960000 = 1712960000, followed by the
    // version 1 and the oldest time, 1699999900.
    const std::string expected =
        FormatString("%llu\n1\n%llu\n", (unsigned long long)(s_Now + 12960000), (unsigned long long)(s_Now - 100))
            .CStr();
    EXPECT_EQ(ReadFileText((m_Root / "Game/__info").string()), expected);

    // An empty cache writes 0 as its oldest time.
    fs::create_directories(m_Root / "Empty");
    Cache empty;
    empty.Init(String("Empty"), true);
    empty.WaitUntilIndexed();
    EXPECT_EQ(ReadFileText((m_Root / "Empty/__info").string()),
              FormatString("%llu\n1\n0\n", (unsigned long long)(s_Now + 12960000)).CStr());
}

TEST_F(CachingTest, IndexingDeletesExpiredVersionsAndKeepsUnknownTimes)
{
    // One second older than the default delay allows, so this is the nearest case that must be
    // deleted.
    const fs::path expired = MakeVersion("Game", "old", s_Now - 12960001, 10);
    const fs::path fresh = MakeVersion("Game", "new", s_Now - 10, 10);
    // "soon" is no number and is taken as an unknown time. Such a version is kept rather than
    // treated as extremely old, which is why two entries remain.
    WriteText(m_Root / "Game/garbled/__info", "-1\nsoon\n0\n");
    Cache cache;
    cache.Init(String("Game"), true);
    cache.WaitUntilIndexed();
    EXPECT_FALSE(fs::exists(expired));
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_TRUE(fs::exists(m_Root / "Game/garbled"));
    EXPECT_EQ(cache.GetEntries().size(), 2u);
}

TEST_F(CachingTest, FreeSpaceSparesLockedFoldersAndFoldersHeldByAnotherProcess)
{
    // The digits and times agree in order: the locked folder is the oldest and the free one the
    // newest. Cleaning by age alone would take the wrong folders first.
    const fs::path locked = MakeVersion("Game", "1locked", s_Now - 300, 100);
    const fs::path held = MakeVersion("Game", "2held", s_Now - 200, 100);
    const fs::path free = MakeVersion("Game", "3free", s_Now - 100, 100);
    // The lock file has to exist before the helper starts, as the helper is told to hold this very
    // file.
    WriteText(held / "__lock", "");

    HelperProcess holder;
    ASSERT_TRUE(holder.Start(GetTestProgramPath(), "hold-file", {(held / "__lock").string()}));
    std::string line;
    // Waiting for the helper's line makes sure that the file is held before the cache looks at it.
    ASSERT_TRUE(holder.ReadLine(line));
    ASSERT_EQ(line, "ready");

    Cache cache;
    // Three folders of 100 data bytes and a 23-byte version file make 369 bytes, so they fit below
    // the limit of 400 and nothing has to go during indexing.
    cache.SetMaximumAvailableDiskSpace(400);
    cache.Init(String("Game"), true);
    cache.WaitUntilIndexed();
    // This lock belongs to the cache itself, unlike the one of the helper process, and both kinds
    // must be respected.
    cache.LockFolder(String(locked.c_str()));
    EXPECT_TRUE(fs::exists(locked / "__lock"));

    // Asking for everything removes only the free folder.
    EXPECT_FALSE(cache.FreeSpace(400));
    EXPECT_TRUE(fs::exists(locked));
    EXPECT_TRUE(fs::exists(held));
    EXPECT_FALSE(fs::exists(free));
    EXPECT_EQ(cache.GetEntries().size(), 2u);

    // The cache's own lock keeps the folder from being cleaned too.
    EXPECT_FALSE(cache.Clean());
    // The helper leaves when its input closes, and waiting for it makes sure its hold on the file
    // has ended.
    holder.CloseInput();
    EXPECT_EQ(holder.Wait(), 0);
    // Asks for one byte more than is left, so a further folder must go. The older "1locked" is
    // passed over because this cache still locks it, and "2held" is taken now that its holder is
    // gone.
    EXPECT_TRUE(cache.FreeSpace(cache.GetMaximumAvailableDiskSpace() - cache.GetSpaceUsed() + 1));
    EXPECT_FALSE(fs::exists(held));
    cache.UnlockFolder(String(locked.c_str()));
    EXPECT_FALSE(fs::exists(locked / "__lock"));
    // With the last lock removed, cleaning succeeds and takes the cache's folder as well as its
    // versions.
    EXPECT_TRUE(cache.Clean());
    EXPECT_FALSE(fs::exists(m_Root / "Game"));
}

TEST_F(CachingTest, CleanNamedCacheRefusesAFolderInUse)
{
    const fs::path held = MakeVersion("Game", "v", s_Now, 10);
    WriteText(held / "__lock", "");
    HelperProcess holder;
    ASSERT_TRUE(holder.Start(GetTestProgramPath(), "hold-file", {(held / "__lock").string()}));
    std::string line;
    ASSERT_TRUE(holder.ReadLine(line));
    // One held version is enough to refuse the whole request, and the data beside the lock file
    // stays in place.
    EXPECT_FALSE(CleanNamedCache(String("Game")));
    EXPECT_TRUE(fs::exists(held / "__data"));
    holder.CloseInput();
    EXPECT_EQ(holder.Wait(), 0);
    EXPECT_TRUE(CleanNamedCache(String("Game")));
    EXPECT_FALSE(fs::exists(m_Root / "Game"));
}

TEST_F(CachingTest, ManagerStartDeletesExpiredCachesButNeverTemp)
{
    // The first line of an index file is the time the cache expires. "Old" passed it one second
    // ago, "Fresh" has 100 seconds left, and "Unreadable" has no usable number and is kept.
    WriteText(m_Root / "Old/__info", FormatString("%llu\n1\n0\n", (unsigned long long)(s_Now - 1)).CStr());
    WriteText(m_Root / "Fresh/__info", FormatString("%llu\n1\n0\n", (unsigned long long)(s_Now + 100)).CStr());
    WriteText(m_Root / "Unreadable/__info", "never\n1\n0\n");
    // An expiry time of 1 is long past, yet Temp must survive as a folder. Its contents are
    // cleaned one by one instead: "stale" goes, "held" stays while the helper has its lock file.
    WriteText(m_Root / "Temp/__info", "1\n1\n0\n");
    WriteText(m_Root / "Temp/stale/file", "x");
    WriteText(m_Root / "Temp/held/__lock", "");
    HelperProcess holder;
    ASSERT_TRUE(holder.Start(GetTestProgramPath(), "hold-file", {(m_Root / "Temp/held/__lock").string()}));
    std::string line;
    ASSERT_TRUE(holder.ReadLine(line));

    // Started only after the helper has answered, or "Temp/held" could be removed before it is
    // held.
    GetCachingManager().Init();
    EXPECT_FALSE(fs::exists(m_Root / "Old"));
    EXPECT_TRUE(fs::exists(m_Root / "Fresh"));
    EXPECT_TRUE(fs::exists(m_Root / "Unreadable"));
    EXPECT_FALSE(fs::exists(m_Root / "Temp/stale"));
    EXPECT_TRUE(fs::exists(m_Root / "Temp/held"));
    EXPECT_TRUE(GetCachingManager().GetEnabled());
    holder.CloseInput();
    holder.Wait();

    std::vector<std::string> names;
    for (Cache* cache : GetCacheList())
        names.push_back(cache->GetPath().CStr());
    // Sorted because the order of a folder listing is not fixed. Temp is absent from the list, as
    // it is no cache.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Fresh", "Unreadable"}));

    const String temp = GetCachingTempFolder();
    ASSERT_FALSE(temp.Empty());
    EXPECT_TRUE(fs::is_directory(temp.CStr()));
    // Each path handed out is a folder directly inside Temp, not Temp itself.
    EXPECT_EQ(fs::path(temp.CStr()).parent_path(), m_Root / "Temp");
}

TEST_F(CachingTest, TimesAfter2038ReadBackExactly)
{
    // Larger than 2147483647, the highest signed 32-bit number, so a narrower type on the way
    // would change it.
    const uint64_t late = 4102444800ull; // 2100-01-01
    const fs::path folder = m_Root / "Game/v";
    fs::create_directories(folder);
    ASSERT_GT(WriteVersionFile(String(folder.c_str()), {String("a")}, late), 0u);
    EXPECT_EQ(ReadFileText((folder / "__info").string()), "-1\n4102444800\n1\na\n");
    uint64_t time = 0;
    std::vector<String> files;
    EXPECT_TRUE(ReadVersionFile(String(folder.c_str()), &time, &files));
    EXPECT_EQ(time, late);

    // The expiry time now becomes 4102444800 + 12960000 = 4115404800, so the index file is also
    // checked beyond the signed 32-bit range.
    s_Now = late;
    Cache cache;
    cache.Init(String("Game"), false);
    cache.WriteIndexFile(true);
    Cache reread;
    reread.Init(String("Game"), false);
    EXPECT_EQ(reread.GetExpirationTime(), late + 12960000);
}

TEST_F(CachingTest, VersionFolderNamesAreTheDigestOfNameAndHash)
{
    Cache cache;
    // Turned off so that the expected digests rest on the file name and hash alone.
    cache.SetScopedToPlayer(false);
    // The bytes 0 to 15 give the hexadecimal text "000102" up to "0f" that follows the name in the
    // digest's input.
    Hash128 version;
    for (int i = 0; i < 16; ++i)
        version.bytes[i] = uint8_t(i);
    // SHA-1 of "bundle.sorvi3d000102030405060708090a0b0c0d0e0f" and of "bundle.sorvi3d".
    EXPECT_STREQ(GetVersionFolderName(cache, String("http://host/dl/bundle.sorvi3d"), version).CStr(),
                 "2f137c3b3bc7f2b6910213f82e4454d5003a8378");
    // The query must be cut off before the last path part is taken. Otherwise the slash in
    // "user=1/2" would make "2&k=v" the name and change the digest.
    EXPECT_STREQ(GetVersionFolderName(cache, String("http://host/dl/bundle.sorvi3d?user=1/2&k=v"), version).CStr(),
                 "2f137c3b3bc7f2b6910213f82e4454d5003a8378");
    // A default hash adds no text, so only the name goes into this digest.
    EXPECT_STREQ(GetVersionFolderName(cache, String("http://host/bundle.sorvi3d"), Hash128()).CStr(),
                 "bbc1c544085016708d0787a41972c3f0c251f4c4");
}

TEST(CacheFilesTest, VersionFileReading)
{
    // The withList field decides whether the caller asks for the file names, which makes the
    // parser stricter. The names field counts only where reading succeeds with a list.
    struct Case
    {
        const char* text;
        bool withList;
        bool expected;
        size_t names;
    };
    // The lines are a leading -1, the time, the number of names and the names. Two promised names
    // with one present fail if the list is wanted and pass if not, while surplus names are
    // ignored. With a list even a count of 0 needs one more line after it. Blank lines are
    // skipped, and a negative or far too large count is refused.
    const Case cases[] = {
        {"-1\n5\n2\none\n", true, false, 0},
        {"-1\n5\n2\none\n", false, true, 0},
        {"-1\n5\n2\none\ntwo\n", true, true, 2},
        {"-1\n5\n1\none\ntwo\n", true, true, 1},
        {"-1\n5\n0\n", true, false, 0},
        {"-1\n5\n0\nextra\n", true, true, 0},
        {"1\n5\n1\none\n", true, false, 0},
        {"-1\n5\n", false, false, 0},
        {"-1\n\n\n5\n\n1\n\none\n", true, true, 1},
        {"-1\n5\n999999999999\none\n", true, false, 0},
        {"-1\n5\n-3\none\n", true, false, 0},
        {"", false, false, 0},
    };
    for (const Case& c : cases)
    {
        std::vector<String> names;
        // Both outputs may be null. The length is passed along, so the parser is given the extent
        // of the text.
        const bool read = ParseVersionFileText(c.text, strlen(c.text), nullptr, c.withList ? &names : nullptr);
        EXPECT_EQ(read, c.expected) << c.text;
        if (read && c.withList)
        {
            EXPECT_EQ(names.size(), c.names) << c.text;
        }
    }
    // Starts at 7 so that both a stored time and a reset to 0 can be told from an untouched
    // variable.
    uint64_t time = 7;
    EXPECT_FALSE(ParseVersionFileText("-1\n42\n", 6, &time, nullptr));
    EXPECT_EQ(time, 42u); // stored before the line count is checked
    EXPECT_TRUE(ParseVersionFileText("-1\nlater\n0\n", 11, &time, nullptr));
    EXPECT_EQ(time, 0u); // an unknown time
}

TEST(CacheFilesTest, IndexTimesAre64BitAndUnparsableTimesAreUnknown)
{
    uint64_t time = 0;
    // A number of 17 digits, far beyond 32 bits, must come back unchanged.
    EXPECT_TRUE(ParseCacheIndexText("18446744073709551\n1\n0\n", 22, time));
    EXPECT_EQ(time, 18446744073709551ull);
    // The whole line has to be a number: "12x" is not read as 12, a sign is refused, and a text of
    // blank lines holds no time at all.
    EXPECT_FALSE(ParseCacheIndexText("12x\n1\n0\n", 8, time));
    EXPECT_FALSE(ParseCacheIndexText("-5\n", 3, time));
    EXPECT_FALSE(ParseCacheIndexText("\n\n", 2, time));
}

TEST_F(CachingTest, WithoutARootEveryPathIsEmptyAndDeletionRefusesRelativePaths)
{
    // Takes the root away after SetUp, so every path built from it must come out empty instead of
    // pointing to some other place.
    s_LocalLow.clear();
    LogEntryCapture log;
    EXPECT_TRUE(GetCachingRoot().Empty());
    EXPECT_TRUE(GetCachingPath(String("Game"), true).Empty());
    EXPECT_TRUE(GetCachingPath(String(), false).Empty());
    EXPECT_TRUE(GetCachingTempFolder().Empty());
    // Only the request for the temporary folder reports the missing root; the path requests before
    // it stay silent.
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Failed to get Caching Temp directory!"});
    EXPECT_FALSE(CleanNamedCache(String("Game")));
    EXPECT_FALSE(DeleteCacheFolder(String()));
    WriteText(fs::path(m_Folder.Path()) / "keep/file", "x");
    EXPECT_FALSE(DeleteCacheFolder(String("keep")));
    Cache cache;
    // Even with indexing asked for, a cache without a name or root must finish waiting and writing
    // without touching a folder.
    cache.Init(String(), true);
    cache.WaitUntilIndexed();
    cache.WriteIndexFile(true);
    EXPECT_TRUE(cache.Clean() == false);
    EXPECT_TRUE(fs::exists(fs::path(m_Folder.Path()) / "keep/file"));
}

TEST_F(CachingTest, MarkAsUsedMovesTheVersionToTheNewestPlace)
{
    CachingManager& manager = GetCachingManager();
    // The first call provides the cache that GetVersionFolderName needs, since the folder name can
    // depend on its settings. The versions are then made under that name.
    manager.SetCache(String("Game"), 1000, false);
    Cache* cache = manager.GetCurrentCache();
    const String url("http://host/a.sorvi3d");
    const String name = GetVersionFolderName(*cache, url, Hash128());
    MakeVersion("Game", name.CStr(), s_Now - 500, 1);
    MakeVersion("Game", "other", s_Now - 400, 1);
    // Selected again so that the versions written since the first call are indexed. The current
    // cache is then asked for anew instead of using the earlier pointer.
    manager.SetCache(String("Game"), 1000, false);
    manager.GetCurrentCache()->WaitUntilIndexed();
    EXPECT_TRUE(manager.IsVersionCached(url, Hash128()));
    EXPECT_FALSE(manager.IsVersionCached(String("http://host/b.sorvi3d"), Hash128()));
    EXPECT_TRUE(manager.MarkAsUsed(url, Hash128()));
    const std::vector<Cache::Entry> entries = manager.GetCurrentCache()->GetEntries();
    ASSERT_EQ(entries.size(), 2u);
    // The version was the older one, 500 seconds against 400. Using it sets its time to the
    // clock's and so moves it behind "other" to the last place.
    EXPECT_EQ(entries[1].time, s_Now);
    EXPECT_EQ(GetLastPathNameComponent(entries[1].path), name);

    // Moving onto an existing folder is refused with its message.
    LogEntryCapture log;
    const String source((m_Root / "Game/other").c_str());
    // The target already holds a version, so the move is refused and the source stays where it is,
    // ready for the second attempt.
    EXPECT_FALSE(MoveCacheFolder(source, entries[1].path));
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_TRUE(MoveCacheFolder(source, String((m_Root / "Game/moved").c_str())));
    EXPECT_TRUE(fs::exists(m_Root / "Game/moved/__data"));
    manager.SetCache(String(), 0, false);
}
} // namespace

namespace
{
// The indexing thread and the main thread share one cache.
class CachingConcurrencyTest : public CachingTest
{
};

TEST_F(CachingConcurrencyTest, MainThreadWorksWhileIndexing)
{
    // The times run from 100 to 61 seconds ago, all within the delay of 5000 set below, so no
    // version expires during the test.
    for (int i = 0; i < 40; ++i)
        MakeVersion("Game", "v" + std::to_string(i), s_Now - 100 + uint64_t(i), 10);
    Cache cache;
    cache.SetMaximumAvailableDiskSpace(100000);
    cache.Init(String("Game"), true);
    const String first((m_Root / "Game/v0").c_str());
    // There is no wait after Init, so this and the following calls may meet the indexing thread at
    // any point of its work.
    cache.LockFolder(first);
    cache.SetExpirationDelay(5000);
    // The folder may or may not be indexed yet. The final count of 40 shows that it is neither
    // lost nor listed twice.
    cache.MarkUsed(first, s_Now);
    // Forty versions of 10 + 23 bytes use 1320 of 100000, so there is room enough and nothing has
    // to be deleted.
    EXPECT_TRUE(cache.FreeSpace(10));
    cache.UnlockFolder(first);
    cache.WaitUntilIndexed();
    EXPECT_EQ(cache.GetEntries().size(), 40u);
}

// What the manager does at process exit: every indexing thread it started is
// told to quit and waited for, and the caches stay usable.
TEST_F(CachingConcurrencyTest, TheManagerStopsEveryIndexingThreadItStarted)
{
    for (int i = 0; i < 200; ++i)
        MakeVersion("Game", "v" + std::to_string(i), s_Now - 1000 + uint64_t(i), 10);
    MakeVersion("Other", "v0", s_Now - 10, 10);
    CachingManager& manager = GetCachingManager();
    ASSERT_TRUE(manager.SetCache(String("Game"), 100000, false));
    const std::vector<Cache*>& list = GetCacheList();
    ASSERT_FALSE(list.empty());
    // Returns only when the threads have ended, so the checks below need no waiting of their own.
    manager.StopIndexing();
    Cache* current = manager.GetCurrentCache();
    ASSERT_NE(current, nullptr);
    EXPECT_TRUE(current->IsReady());
    for (Cache* cache : list)
        EXPECT_TRUE(cache->IsReady()) << cache->GetPath().CStr();
    // Indexing may have been cut short, so fewer than 200 entries are allowed and only the upper
    // limit can be checked.
    EXPECT_LE(current->GetEntries().size(), 200u);
    const String added((m_Root / "Game/v0").c_str());
    // Works on a cache whose index may be incomplete, where this folder may be known already or
    // not.
    current->MarkUsed(added, s_Now);
    EXPECT_TRUE(current->EnsureFreeSpace(10));
}
} // namespace

// The system temporary folder the shell answers is an existing absolute
// folder with a closing '/', and the same on every request.
TEST(ApplicationFoldersTest, TheTemporaryFolderIsAbsoluteAndEndsWithASlash)
{
    const String folder = GetTemporaryFolder();
    // Stops the test on an empty path, because Length() - 1 is used as an index below.
    ASSERT_FALSE(folder.Empty());
    EXPECT_EQ(folder.CStr()[0], '/');
    EXPECT_EQ(folder.CStr()[folder.Length() - 1], '/');
    EXPECT_TRUE(std::filesystem::is_directory(folder.CStr()));
    EXPECT_STREQ(GetTemporaryFolder().CStr(), folder.CStr());
}
