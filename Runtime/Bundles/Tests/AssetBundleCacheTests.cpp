/*
 * Runs asset bundle loads against a real cache in a temporary folder and checks what they leave on
 * disk. The fixture redirects the application folders and the clock, then creates the cache;
 * StreamLoad plays a whole download into it, from feeding the archive to taking the bundle. Tests
 * then inspect the entry folder with its __data and __info files, open the entry again through a
 * cached load, or damage the surroundings to force a fallback. The folders, the clock and the
 * cache are process-wide, so TearDown has to take them down again after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <sys/stat.h>

#include "Runtime/Bundles/AssetBundleLoadOperation.h"
#include "Runtime/Bundles/Tests/AssetBundleTestSupport.h"
#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Utilities/Compression.h"
#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/Persistence/Archive/ArchiveStorageReader.h"
#include "Runtime/Persistence/Preload/PreloadQueue.h"
#include "Runtime/Shell/Caching/Cache.h"
#include "Runtime/Shell/Caching/CachingManager.h"
#include "Tools/Testing/TemporaryFolder.h"
#include "Tools/Testing/TestApplicationFolders.h"

namespace
{
namespace fs = std::filesystem;

// Kept outside the fixture because the folder interface takes a plain function pointer, which
// cannot reach fixture members.
std::string s_LocalLow;

String TestLocalLow()
{
    return String(s_LocalLow.c_str());
}

// Gives the same time on every call, so nothing the cache does with time varies between runs.
class FixedClock final : public CachingClockInterface
{
public:
    uint64_t Now() override { return 1700000000; }
};

// A caching root in a fresh folder with a current cache of the given size.
class AssetBundleCacheTest : public AssetBundleLoadFixture
{
protected:
    // The order matters: the folder and clock replacements must be in place before SetCache, which
    // would otherwise work with the real ones. Waiting for the index keeps the indexing thread
    // from running alongside the test body.
    void SetUp() override
    {
        AssetBundleLoadFixture::SetUp();
        s_LocalLow = m_Folder.Path();
        m_Folders.localLowFolder = &TestLocalLow;
        m_PreviousFolders = ApplicationFolderSeam().Install(&m_Folders);
        m_ClockInstall.emplace(CachingClockSeam(), &m_Clock);
        // The size is 1 << 30, or 1073741824, far more than the small bundles here need, so only a
        // test that lowers the limit can fill the cache.
        ASSERT_TRUE(GetCachingManager().SetCache(String("Bundles"), 1 << 30, false));
        GetCachingManager().GetCurrentCache()->WaitUntilIndexed();
    }
    // The cache goes while the clock and folders it was made with are still installed. Its
    // indexing is waited for first, so that no thread is left working on a list that is being
    // destroyed.
    void TearDown() override
    {
        AssetBundleLoadFixture::TearDown();
        // A test may end without a current cache, hence the null check.
        if (Cache* current = GetCachingManager().GetCurrentCache())
            current->WaitUntilIndexed();
        DestroyCacheList();
        m_ClockInstall.reset();
        ApplicationFolderSeam().Install(m_PreviousFolders);
    }

    // Builds the name from the URL and a default hash, the same pair the cached loads in these
    // tests are made with, so both sides arrive at one entry.
    static String EntryName(const char* url = kURL)
    {
        return GetVersionFolderName(*GetCachingManager().GetCurrentCache(), String(url), Hash128());
    }
    static String EntryFolder(const char* url = kURL)
    {
        return GetCachingManager().GetCurrentCache()->GetFolderPath(EntryName(url), false);
    }

    // A bundle the cache cannot take: it loads from memory, the cache keeps
    // no entry of it and the warning says why.
    void ExpectLoadedFromMemoryWarning(const std::string& warning)
    {
        // The capture has to exist before the load starts, since the warning is logged during it.
        LogEntryCapture log;
        AssetBundle* bundle = StreamLoad(ComposeTextBundle({}, ComposedBundleCompression::kLzmaStreamed));
        ASSERT_NE(bundle, nullptr);
        // Find returns the position of the match, so 0 means that the path begins with the memory
        // prefix.
        EXPECT_EQ(bundle->m_DataFolderPath.Find("mem:/"), 0u);
        EXPECT_FALSE(bundle->m_DataFolderIsCached);
        bool warned = false;
        // Other messages may be logged as well; one exact match is enough.
        for (const LogEntryCapture::Entry& entry : log.Entries())
            warned |= entry.message == warning;
        EXPECT_TRUE(warned) << warning;
        EXPECT_FALSE(IsFileOrDirectoryCreated(EntryFolder()));
    }

    // A download's stream load of the archive, cached under the URL.
    AssetBundle* StreamLoad(const std::vector<uint8_t>& archive, const char* url = kURL)
    {
        // A new operation holds two references. Complete drops one and the Release at the end
        // drops the other, so the bundle pointer must be fetched before that Release.
        AssetBundleStreamLoadOperation* operation =
            NewRefCounted<AssetBundleStreamLoadOperation>(kMemFile, String(url));
        // The path is set before the first Feed, so the load knows from its first byte that it
        // writes to the cache.
        operation->SetCacheEntryPath(EntryName(url));
        operation->SetBlockingFeed(true);
        EXPECT_TRUE(operation->Feed(archive.data(), archive.size()));
        EXPECT_TRUE(operation->FinishDecompression());
        operation->Complete();
        AssetBundle* bundle = Keep(operation->GetAssetBundle());
        operation->Release();
        return bundle;
    }

    // The default URL for every helper; tests that need several entries pass their own.
    static constexpr const char* kURL = "http://host/props.sorvi3d";
    TemporaryFolder m_Folder;
    TestApplicationFolders m_Folders;
    ApplicationFolderInterface* m_PreviousFolders = nullptr;
    FixedClock m_Clock;
    // Optional because the install has to start in SetUp and end in the middle of TearDown, after
    // the cache list is destroyed. It is declared after m_Clock, so it can never outlive the clock
    // it points to.
    std::optional<ScopedSeamInstall<CachingClockInterface>> m_ClockInstall;
};

TEST_F(AssetBundleCacheTest, ACachedStreamLoadWritesAnEntryThatLoadsAgainWithoutConversion)
{
    const std::vector<uint8_t> archive = ComposeTextBundle({}, ComposedBundleCompression::kLzmaStreamed);
    AssetBundle* bundle = StreamLoad(archive);
    ASSERT_NE(bundle, nullptr);
    const String entry = EntryFolder();
    EXPECT_TRUE(bundle->m_DataFolderIsCached);
    EXPECT_STREQ(bundle->m_DataFolderPath.CStr(), entry.CStr());
    EXPECT_TRUE(IsFileCreated(entry + "/__data"));
    EXPECT_TRUE(IsFileCreated(entry + "/__info"));
    // A finished entry has no lock file left beside its data.
    EXPECT_FALSE(IsFileCreated(entry + "/__lock"));
    // The loaded bundle holds the entry; UnloadAssetBundle gives it back through ReleaseEntry
    // because the data folder is marked as cached.
    EXPECT_TRUE(GetCachingManager().IsEntryInUse(entry));
    UnloadAssetBundle(bundle, true);
    EXPECT_FALSE(GetCachingManager().IsEntryInUse(entry));
    EXPECT_TRUE(IsFileCreated(entry + "/__data")); // kept for the next load

    AssetBundleCachedLoadOperation* cached =
        NewRefCounted<AssetBundleCachedLoadOperation>(kMemFile, String(kURL), Hash128());
    cached->SetCacheEntryPath(EntryName());
    EXPECT_TRUE(cached->LoadFromCache());
    EXPECT_EQ(cached->GetDecompressedSize(), 0u); // no converter ran
    EXPECT_TRUE(cached->ConvertToAssetBundle());
    AssetBundle* again = Keep(cached->GetAssetBundle());
    ASSERT_NE(again, nullptr);
    ASSERT_NE(Asset(*again, "assets/text/rock.txt"), nullptr);
    // This load is driven by hand and never goes through Complete, so both references are dropped
    // here.
    cached->Release();
    cached->Release();
}

// Two loads of one entry at once, as two players sharing the cache make
// them: the one that finishes second finds the entry in place, keeps it
// (the first may be reading it) instead of replacing it, takes it instead
// of its own copy (which goes) and loads; neither fails.
TEST_F(AssetBundleCacheTest, TheSecondOfTwoLoadsOfOneEntryTakesTheFirstsEntry)
{
    const std::vector<uint8_t> archive = ComposeTextBundle({}, ComposedBundleCompression::kLzmaStreamed);
    AssetBundleStreamLoadOperation* loads[2];
    // Both loads are fed completely before either finishes, so each has its own copy under way
    // when the first one puts its entry in place.
    for (AssetBundleStreamLoadOperation*& load : loads)
    {
        load = NewRefCounted<AssetBundleStreamLoadOperation>(kMemFile, String(kURL));
        load->SetCacheEntryPath(EntryName());
        load->SetBlockingFeed(true);
        ASSERT_TRUE(load->Feed(archive.data(), archive.size()));
    }
    const String entry = EntryFolder();
    LogEntryCapture log;
    ASSERT_TRUE(loads[0]->FinishDecompression());
    // The inode number identifies the file itself. Had the second load replaced __data with its
    // own copy, even one with equal bytes, the number would be expected to change.
    struct stat first = {};
    ASSERT_EQ(stat((entry + "/__data").CStr(), &first), 0);
    ASSERT_TRUE(loads[1]->FinishDecompression());
    struct stat kept = {};
    ASSERT_EQ(stat((entry + "/__data").CStr(), &kept), 0);
    EXPECT_EQ(kept.st_ino, first.st_ino);
    // Each load must give a working bundle from the shared entry. The first bundle is unloaded
    // before the second is made, so the second also shows that unloading left the entry usable.
    for (AssetBundleStreamLoadOperation* load : loads)
    {
        EXPECT_EQ(load->GetErrorCode(), kAssetBundleLoadNone) << load->GetErrorMessage().CStr();
        load->Complete();
        AssetBundle* bundle = load->GetAssetBundle();
        ASSERT_NE(bundle, nullptr);
        EXPECT_STREQ(bundle->m_DataFolderPath.CStr(), entry.CStr());
        EXPECT_NE(Asset(*bundle, "assets/text/rock.txt"), nullptr);
        UnloadAssetBundle(bundle, true);
        load->Release();
    }
    // Losing the race is a normal outcome, so any logged line at all fails the test.
    for (const LogEntryCapture::Entry& line : log.Entries())
        ADD_FAILURE() << line.message;
    // The copy that was not used must be gone from the temporary folder too.
    EXPECT_TRUE(fs::is_empty(std::string(GetCachingRoot().CStr()) + "/Temp"));
}

// With compression on, a cached entry is kept in LZ4 chunks (converted when
// the download is not in them already, copied unchanged when it is); with it
// off, as one stored stream. Either way the entry loads again from the cache.
TEST_F(AssetBundleCacheTest, TheCompressionSettingPicksTheBlocksOfACachedEntry)
{
    struct Case
    {
        const char* url;
        ComposedBundleCompression download;
        bool compressed;
    };
    // The cases cover conversion to LZ4, an unchanged copy, and conversion to a single stored
    // stream. Each has its own URL and so its own entry, which keeps one case from finding the
    // data of another.
    const Case cases[] = {{"http://host/a.sorvi3d", ComposedBundleCompression::kLzmaStreamed, true},
                          {"http://host/b.sorvi3d", ComposedBundleCompression::kLz4Chunked, true},
                          {"http://host/c.sorvi3d", ComposedBundleCompression::kLzmaStreamed, false}};
    // The setting belongs to the shared manager and outlives this test, so it is put back at the
    // end.
    const bool wasCompressed = GetCachingManager().GetCompressionEnabled();
    BundleTexts texts;
    texts.assets = {"rock", "tree", "rock-large", "tree-large", "rock-small", "tree-small"};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        GetCachingManager().SetCompressionEnabled(c.compressed);
        const std::vector<uint8_t> archive = ComposeTextBundle(texts, c.download);
        AssetBundle* bundle = StreamLoad(archive, c.url);
        ASSERT_NE(bundle, nullptr);
        ASSERT_TRUE(bundle->m_DataFolderIsCached);
        // Unloading gives the entry back but leaves __data on disk, which is then opened directly
        // as an archive.
        UnloadAssetBundle(bundle, true);
        const String data = EntryFolder(c.url) + "/__data";

        ArchiveStorageReader* reader = NewRefCounted<ArchiveStorageReader>(kMemFile);
        EXPECT_EQ(reader->OpenArchivePath(data.CStr(), 0), 0);
        bool lz4 = false;
        for (const ArchiveBlock& block : reader->GetBlocks())
        {
            // A block without compression is accepted among the chunks, so this check alone would
            // pass for an archive with no LZ4 in it; the lz4 flag below demands at least one such
            // block.
            if (c.compressed)
                EXPECT_TRUE(block.flags == kCompressionLz4 || block.flags == kCompressionNone) << block.flags;
            else
                EXPECT_EQ(block.flags, 0x40u); // one stored stream
            lz4 |= block.GetKind() == kCompressionLz4;
        }
        // Works in both directions: with compression on an LZ4 block must have been seen, with it
        // off none may have been.
        EXPECT_EQ(lz4, c.compressed);
        reader->Close();
        reader->Release();
        // Only this download already has the wanted form, so its entry must equal the downloaded
        // archive byte for byte.
        if (c.download == ComposedBundleCompression::kLz4Chunked)
        {
            std::ifstream in(data.CStr(), std::ios::binary);
            EXPECT_TRUE(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}) == archive);
        }

        AssetBundleCachedLoadOperation* cached =
            NewRefCounted<AssetBundleCachedLoadOperation>(kMemFile, String(c.url), Hash128());
        cached->SetCacheEntryPath(EntryName(c.url));
        EXPECT_TRUE(cached->LoadFromCache());
        EXPECT_TRUE(cached->ConvertToAssetBundle());
        AssetBundle* again = Keep(cached->GetAssetBundle());
        ASSERT_NE(again, nullptr);
        EXPECT_NE(Asset(*again, "assets/text/tree-large.txt"), nullptr);
        cached->Release();
        cached->Release();
        // Unloaded inside the loop so that no bundle of this case is still loaded when the next
        // one starts.
        UnloadAssetBundle(again, true);
    }
    GetCachingManager().SetCompressionEnabled(wasCompressed);
}

TEST_F(AssetBundleCacheTest, ADamagedHeaderDeletesTheEntryWithoutAnError)
{
    const std::vector<uint8_t> archive = ComposeTextBundle({}, ComposedBundleCompression::kLzmaStreamed);
    AssetBundle* bundle = StreamLoad(archive);
    ASSERT_NE(bundle, nullptr);
    UnloadAssetBundle(bundle, true);
    const String entry = EntryFolder();
    // Opening the stream truncates the file, so the whole header becomes the one line. The
    // temporary stream closes at the end of the statement, which puts the text on disk before the
    // load reads it.
    std::ofstream(std::string(entry.CStr()) + "/__info") << "7\n";

    AssetBundleCachedLoadOperation* cached =
        NewRefCounted<AssetBundleCachedLoadOperation>(kMemFile, String(kURL), Hash128());
    cached->StartCachedLoad();
    // The load runs through the preload queue, so the results below are only settled after this
    // wait.
    GetPreloadQueue().WaitForAllAsyncOperationsToComplete();
    // A damaged entry counts as a miss: there is no bundle, but no error either, and the entry is
    // gone so that a new download can fill it.
    EXPECT_EQ(cached->GetResult(), 0);
    EXPECT_EQ(cached->GetErrorCode(), kAssetBundleLoadNone);
    EXPECT_FALSE(IsFileOrDirectoryCreated(entry));
    cached->Release();
}

// A download that ends before its archive is whole, or whose archive is no
// bundle, leaves neither an entry nor its half-written folder in the
// cache's temporary folder, which would otherwise grow with every failure.
TEST_F(AssetBundleCacheTest, AFailedDownloadLeavesNothingInTheCache)
{
    const std::vector<uint8_t> bundle = ComposeTextBundle({}, ComposedBundleCompression::kLzmaStreamed);
    // The first half of the archive: a valid beginning that stops too early.
    const std::vector<uint8_t> cut(bundle.begin(), bundle.begin() + bundle.size() / 2);
    // The loop holds pointers so that the checksum line can tell the downloads apart by address.
    for (const std::vector<uint8_t>* download : {&cut, &bundle})
    {
        AssetBundleStreamLoadOperation* operation =
            NewRefCounted<AssetBundleStreamLoadOperation>(kMemFile, String(kURL));
        operation->SetCacheEntryPath(EntryName());
        // The whole bundle fails by its checksum.
        operation->SetExpectedCRC(download == &bundle ? 1u : 0u);
        // Both downloads are fed without complaint; the failure only shows when the decompression
        // is finished.
        EXPECT_TRUE(operation->Feed(download->data(), download->size()));
        EXPECT_FALSE(operation->FinishDecompression());
        // Complete is never called after a failure, so both references are still held and must be
        // released here.
        operation->Release();
        operation->Release();
        EXPECT_FALSE(IsFileOrDirectoryCreated(EntryFolder()));
        std::vector<String> temporary;
        GetDirectoryContents(GetCachingPath("Temp", false), temporary, kDirectoryContentsAbsolute);
        // The message is only evaluated when the check fails, so front() is never called on an
        // empty list.
        EXPECT_TRUE(temporary.empty()) << temporary.front().CStr();
    }
}

// A cache whose temporary folder cannot be made (here a file stands in its
// place) says which folder.
TEST_F(AssetBundleCacheTest, AnUnwritableCacheNamesItsFolderAndTheBundleStillLoadsFromMemory)
{
    const std::string temp = GetCachingPath("Temp", false).CStr();
    fs::remove_all(temp);
    // The parent folder has to exist, or the file that blocks the name Temp could not be created.
    fs::create_directories(fs::path(temp).parent_path());
    std::ofstream(temp) << "not a folder";
    ExpectLoadedFromMemoryWarning("Couldn't create temporary cache directory '" + temp + "'!");
}

TEST_F(AssetBundleCacheTest, AFullCacheWarnsAndTheBundleStillLoadsFromMemory)
{
    // A limit of 16 is smaller than the composed bundle, so the entry cannot fit.
    GetCachingManager().GetCurrentCache()->SetMaximumAvailableDiskSpace(16);
    ExpectLoadedFromMemoryWarning("Not enough space in cache to write file.");
}
} // namespace
