/*
 * Tests the download stream's life cycle with fake loaders that only count calls and fail on
 * request. The maker seam hands the fakes to each stream, the tests feed blocks, and s_Log records
 * what reached the loader and when it was destroyed. Most checks are about ownership: a listed
 * stream is held by the list as well as by its download, and it goes only when both have let go.
 * The publishing pass is what normally marks a stream done and takes it off the list.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Runtime/Bundles/AssetBundleDownloadStream.h"
#include "Runtime/Bundles/AssetBundleLoadOperation.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Shell/Caching/CachingManager.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"

namespace
{
// What the fake loaders of one test did.
struct LoaderLog
{
    // The counters do not carry the method names: blocks counts Feed, completes counts
    // FinishDecompression and finishes counts Complete.
    int blocks = 0;
    int completes = 0;
    int finishes = 0;
    int destroyed = 0;
    bool refuseBlocks = false;
    bool failComplete = false;
    bool dropCacheFolder = false;
    int32_t producedID = 0;
};
// Global because the loaders are made behind the seam and their destruction is counted after they
// are gone.
LoaderLog s_Log;

class FakeStreamLoader : public AssetBundleStreamLoadOperation
{
public:
    FakeStreamLoader(MemoryLabel label, const String& name) : AssetBundleStreamLoadOperation(label, name) {}
    ~FakeStreamLoader() override { ++s_Log.destroyed; }

    bool Feed(const void*, size_t) override
    {
        // Counted before the error check, so refused blocks show up in the total too.
        ++s_Log.blocks;
        if (GetErrorCode() != kAssetBundleLoadNone)
            return false;
        if (s_Log.refuseBlocks)
        {
            SetError(kAssetBundleLoadDecompressionFailure);
            return false;
        }
        return true;
    }
    bool FinishDecompression() override
    {
        ++s_Log.completes;
        // An emptied path is how the loader tells its stream that the bundle did not end up in the
        // cache.
        if (s_Log.dropCacheFolder)
            SetCacheEntryPath(String());
        if (s_Log.failComplete)
            SetError(kAssetBundleLoadDecompressionFailure);
        return !s_Log.failComplete;
    }
    void Complete() override
    {
        ++s_Log.finishes;
        m_Result.store(s_Log.producedID);
        // Drops one of the loader's two references, as a real completion does. It comes last
        // because it may destroy the object.
        Release();
    }
};

class FakeLoaderMaker final : public AssetBundleStreamLoadMakerInterface
{
public:
    AssetBundleStreamLoadOperation* MakeStreamLoadOperation(const String& name) override
    {
        return NewRefCounted<FakeStreamLoader>(kMemFile, name);
    }
};

class DownloadStreamTest : public ::testing::Test
{
protected:
    void SetUp() override { s_Log = LoaderLog(); }
    void TearDown() override
    {
        // Streams that use the cache start the caching manager: join its
        // indexing thread.
        if (Cache* cache = GetCachingManager().GetCurrentCache())
            cache->WaitUntilIndexed();
        DestroyDownloadStreamList();
    }

    FakeLoaderMaker m_Maker;
    // Declared after m_Maker, so the seam is restored before the maker it points to is destroyed.
    ScopedSeamInstall<AssetBundleStreamLoadMakerInterface> m_Install{AssetBundleStreamLoadMakerSeam(), &m_Maker};

    // A stream as the download holds it: constructed, then its own reference.
    static AssetBundleDownloadStream* Download(bool useCache = false)
    {
        AssetBundleDownloadStream* stream =
            new AssetBundleDownloadStream(String("http://host/b.sorvi3d"), Hash128(), 0, useCache);
        // The constructor's reference belongs to the list; this second one is the download's.
        stream->AddRef();
        return stream;
    }
};

TEST_F(DownloadStreamTest, DoneOnlyAfterTheNextPublishingPass)
{
    // The phase is emptied first, so the check below proves that the install call filled it.
    SetPlayerLoopPhase(PlayerLoopPhase::kPublishCompletedDownloadStreams, nullptr);
    InstallDownloadStreamPhase();
    ASSERT_EQ(GetPlayerLoopPhase(PlayerLoopPhase::kPublishCompletedDownloadStreams), &PublishCompletedDownloadStreams);

    AssetBundleDownloadStream* stream = Download();
    EXPECT_EQ(GetListedDownloadStreamCount(), 1);
    stream->Feed("ab", 2, false);
    stream->Feed("cd", 2, true);
    EXPECT_EQ(s_Log.blocks, 2);
    EXPECT_EQ(s_Log.completes, 1);
    // All data is in and decompressed, yet the stream is not done until the pass has run.
    EXPECT_FALSE(stream->IsDone());
    RunPlayerLoopPhase(PlayerLoopPhase::kPublishCompletedDownloadStreams);
    EXPECT_TRUE(stream->IsDone());
    EXPECT_FALSE(stream->IsCached());
    EXPECT_EQ(GetListedDownloadStreamCount(), 0);
    // The pass gave up the list's reference and left the download's.
    EXPECT_EQ(stream->GetReferenceCount(), 1);
    stream->Release();
    EXPECT_EQ(s_Log.destroyed, 1);
}

TEST_F(DownloadStreamTest, AFailedStreamIsDoneAtOnceAndGoesWithTheDownloadsRelease)
{
    s_Log.refuseBlocks = true;
    AssetBundleDownloadStream* stream = Download();
    stream->Feed("ab", 2, false);
    EXPECT_TRUE(stream->IsDone());
    EXPECT_STREQ(stream->GetError().CStr(), "Failed to decompress data for the AssetBundle 'http://host/b.sorvi3d'.");
    stream->Feed("cd", 2, true);
    EXPECT_EQ(s_Log.blocks, 2); // every block is handed over
    // The last block is flagged as final, but a failed load is not finished.
    EXPECT_EQ(s_Log.completes, 0);
    EXPECT_EQ(stream->TakeAssetBundle(), 0);
    EXPECT_EQ(s_Log.finishes, 0);
    stream->WaitUntilComplete();
    stream->Release();
    // No publishing pass was needed: after a failure the list holds nothing back.
    EXPECT_EQ(s_Log.destroyed, 1);
    EXPECT_EQ(GetListedDownloadStreamCount(), 0);
}

TEST_F(DownloadStreamTest, AnAbortedDownloadEndsItsWaitAndItsStream)
{
    AssetBundleDownloadStream* stream = Download();
    stream->Feed("ab", 2, false);
    // Abort may run before or after the wait begins, and the wait has to end either way.
    std::thread transfer([stream] { stream->Abort(); });
    stream->WaitUntilComplete();
    transfer.join();
    EXPECT_FALSE(stream->IsDone());
    stream->Release();
    EXPECT_EQ(s_Log.destroyed, 1);
    EXPECT_EQ(GetListedDownloadStreamCount(), 0);
}

TEST_F(DownloadStreamTest, TakeAssetBundleFinishesTheLoaderOnce)
{
    // Any object will do as the bundle, because only its instance ID passes through the stream.
    TextAsset* bundle = Object::Produce<TextAsset>();
    s_Log.producedID = bundle->GetInstanceID();
    AssetBundleDownloadStream* stream = Download();
    stream->Feed("ab", 2, true);
    // The wait completes the stream by itself, without a publishing pass.
    stream->WaitUntilComplete();
    EXPECT_TRUE(stream->IsDone());
    EXPECT_EQ(stream->TakeAssetBundle(), bundle->GetInstanceID());
    // The second call returns the remembered ID; the loader is completed only once.
    EXPECT_EQ(stream->TakeAssetBundle(), bundle->GetInstanceID());
    EXPECT_EQ(s_Log.finishes, 1);
    EXPECT_EQ(s_Log.destroyed, 1); // both loader references are gone
    stream->Release();
    DestroyObjectInstance(bundle);
}

TEST_F(DownloadStreamTest, CachedOnlyWhenTheLoaderKeptItsCacheFolder)
{
    AssetBundleDownloadStream* cached = Download(true);
    cached->Feed("ab", 2, true);
    EXPECT_TRUE(cached->IsCached());
    s_Log.dropCacheFolder = true;
    AssetBundleDownloadStream* inMemory = Download(true);
    inMemory->Feed("ab", 2, true);
    EXPECT_FALSE(inMemory->IsCached());
    s_Log.failComplete = true;
    AssetBundleDownloadStream* failed = Download(false);
    failed->Feed("ab", 2, true);
    EXPECT_TRUE(failed->IsDone());
    cached->Release();
    inMemory->Release();
    failed->Release();
    // Only the failed stream is gone. The two successful ones are still held by the list until the
    // pass below, which raises the count to 3.
    EXPECT_EQ(s_Log.destroyed, 1);
    PublishCompletedDownloadStreams();
    EXPECT_EQ(s_Log.destroyed, 3);
}

TEST_F(DownloadStreamTest, ShutdownDestroysListOnlyStreamsAndUnlinksHeldOnes)
{
    // No AddRef follows, so the list has the only reference and the shutdown destroys this stream.
    AssetBundleDownloadStream* listOnly = new AssetBundleDownloadStream(String("a"), Hash128(), 0, false);
    (void)listOnly;
    AssetBundleDownloadStream* held = Download();
    EXPECT_EQ(GetListedDownloadStreamCount(), 2);
    DestroyDownloadStreamList();
    EXPECT_EQ(s_Log.destroyed, 1);
    // The held stream survives the shutdown unlinked, and its own release destroys it later.
    EXPECT_FALSE(held->IsListed());
    held->Release();
    EXPECT_EQ(s_Log.destroyed, 2);
}
} // namespace

namespace
{
// Adds nothing to the fixture but gives the threaded test a suite name of its own.
class DownloadStreamConcurrencyTest : public DownloadStreamTest
{
};

// The transfer thread feeds while the main thread runs its frames.
TEST_F(DownloadStreamConcurrencyTest, FeedingThreadAndPublishingFrames)
{
    AssetBundleDownloadStream* stream = Download();
    stream->SetPriority(1);
    std::thread transfer(
        [stream]
        {
            // Feeds 200 blocks, numbered 0 to 199, and flags only number 199 as the last.
            for (int i = 0; i < 200; ++i)
                stream->Feed("block", 5, i == 199);
        });
    while (!stream->IsDone())
        PublishCompletedDownloadStreams();
    // The counters are plain integers written on the transfer thread, so they are read only after
    // the join.
    transfer.join();
    EXPECT_EQ(s_Log.blocks, 200);
    EXPECT_EQ(GetListedDownloadStreamCount(), 0);
    stream->Release();
    EXPECT_EQ(s_Log.destroyed, 1);
}
} // namespace
