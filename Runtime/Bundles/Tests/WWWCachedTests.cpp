#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "Runtime/Bundles/AssetBundleDownloadStream.h"
#include "Runtime/Bundles/AssetBundleLoadOperation.h"
#include "Runtime/Bundles/AssetBundleManager.h"
#include "Runtime/Bundles/Tests/AssetBundleTestSupport.h"
#include "Runtime/Bundles/WWWCached.h"
#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Persistence/Preload/PreloadQueue.h"
#include "Runtime/Shell/Caching/Cache.h"
#include "Runtime/Shell/Caching/CachingManager.h"
#include "Runtime/WebRequest/Tests/LoopbackHttpServer.h"
#include "Tools/Testing/TemporaryFolder.h"
#include "Tools/Testing/TestApplicationFolders.h"

namespace
{
// What the process prints to its standard output while it lives.
class PrintedText
{
public:
    PrintedText()
    {
        fflush(stdout);
        m_File = tmpfile();
        m_Saved = dup(fileno(stdout));
        dup2(fileno(m_File), fileno(stdout));
    }
    ~PrintedText() { Take(); }
    std::string Take()
    {
        if (m_File == nullptr)
            return m_Text;
        fflush(stdout);
        dup2(m_Saved, fileno(stdout));
        close(m_Saved);
        rewind(m_File);
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), m_File)) > 0)
            m_Text.append(buffer, n);
        fclose(m_File);
        m_File = nullptr;
        return m_Text;
    }

private:
    FILE* m_File = nullptr;
    int m_Saved = -1;
    std::string m_Text;
};

std::string s_CacheRoot;
String CacheRoot()
{
    return String(s_CacheRoot.c_str());
}

// A loopback server handing out one bundle archive; a cache root in a fresh
// folder, with or without a current cache.
class WWWCachedTest : public AssetBundleLoadFixture
{
protected:
    void SetUp() override
    {
        AssetBundleLoadFixture::SetUp();
        CurrentThread::SetAsMainThread();
        s_CacheRoot = m_Folder.Path();
        m_Folders.localLowFolder = &CacheRoot;
        m_PreviousFolders = ApplicationFolderSeam().Install(&m_Folders);
        m_WasEnabled = GetCachingManager().GetEnabled();
        GetCachingManager().SetEnabled(true);
    }
    void TearDown() override
    {
        GetPreloadQueue().WaitForAllAsyncOperationsToComplete();
        AssetBundleLoadFixture::TearDown();
        if (Cache* current = GetCachingManager().GetCurrentCache())
            current->WaitUntilIndexed();
        DestroyCacheList();
        GetCachingManager().SetEnabled(m_WasEnabled);
        ApplicationFolderSeam().Install(m_PreviousFolders);
    }
    void UseCache()
    {
        ASSERT_TRUE(GetCachingManager().SetCache(String("Bundles"), 1 << 30, false));
        GetCachingManager().GetCurrentCache()->WaitUntilIndexed();
    }
    std::string Url() const { return m_Server.Url("/props.sorvi3d"); }

    // Polls as the player's frames do until the download is done.
    static bool RunUntilDone(WWW& www)
    {
        for (int step = 0; step < 5000; ++step)
        {
            if (www.IsDone())
                return true;
            PublishCompletedDownloadStreams();
            GetPreloadQueue().UpdateTimeSlice();
            ThreadSleep(0.002);
        }
        return false;
    }
    // The download of the URL from start to end, with what it printed.
    AssetBundle* Fetch(std::string& printed, Hash128 version = Hash128(1, 2))
    {
        PrintedText output;
        WWWCached* www = WWWCached::Create(Url().c_str(), version.u64[0], version.u64[1], 0);
        const bool done = RunUntilDone(*www);
        EXPECT_TRUE(done);
        EXPECT_TRUE(www->GetError().Empty()) << www->GetError().CStr();
        EXPECT_FLOAT_EQ(www->GetProgress(), 1.0f);
        AssetBundle* bundle = done ? Keep(GetLegacyDownloadAssetBundle(*www)) : nullptr;
        printed = output.Take();
        www->Release();
        return bundle;
    }
    size_t Downloads() { return m_Server.Requests().size(); }

    const std::vector<uint8_t> m_Archive = ComposeTextBundle({}, ComposedBundleCompression::kLzmaStreamed);
    LoopbackHttpServer m_Server{[this](const RecordedRequest&)
                                { return HttpResponse(200, "OK", std::string(m_Archive.begin(), m_Archive.end())); }};
    TemporaryFolder m_Folder;
    TestApplicationFolders m_Folders;
    ApplicationFolderInterface* m_PreviousFolders = nullptr;
    bool m_WasEnabled = false;
};

// A miss downloads into the cache and opens the bundle from there; the next
// request of the same URL and version opens it without the network.
TEST_F(WWWCachedTest, AMissDownloadsIntoTheCacheAndTheNextRequestOpensTheEntry)
{
    UseCache();
    std::string printed;
    AssetBundle* first = Fetch(printed);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->m_DataFolderIsCached);
    EXPECT_NE(Asset(*first, "assets/text/rock.txt"), nullptr);
    EXPECT_EQ(printed, "starting www download: " + Url() + "\nloading from cache: " + Url() + "\n");
    EXPECT_EQ(Downloads(), 1u);
    UnloadAssetBundle(first, true);

    AssetBundle* again = Fetch(printed);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(Downloads(), 1u);
    // Another version is another entry.
    UnloadAssetBundle(again, true);
    ASSERT_NE(Fetch(printed, Hash128(3, 4)), nullptr);
    EXPECT_EQ(Downloads(), 2u);
}

// A cache is not ready while its folders are being indexed (enough of them
// keep the indexing thread busy past the request): the request waits for it
// rather than download past it, and the bundle is cached as when the cache
// was ready from the start.
TEST_F(WWWCachedTest, ARequestWhileTheCacheIndexesWaitsForItAndCachesTheBundle)
{
    UseCache();
    const std::string root = GetCachingManager().GetCurrentCache()->GetCacheFolder().CStr();
    std::filesystem::create_directories(root);
    for (int i = 0; i < 3000; ++i)
        std::filesystem::create_directory(root + "/entry" + std::to_string(i));
    GetCachingManager().SetCache(String("Bundles"), 1 << 30, false);
    const bool indexing = !GetCachingManager().GetReady();
    PrintedText output;
    WWWCached* www = WWWCached::Create(Url().c_str(), 1, 2, 0);
    const bool startedAtOnce = www->GetInnerDownload() != nullptr;
    const bool done = RunUntilDone(*www);
    const std::string printed = output.Take();
    if (indexing)
    {
        EXPECT_FALSE(startedAtOnce);
    }
    ASSERT_TRUE(done);
    EXPECT_TRUE(www->GetError().Empty()) << www->GetError().CStr();
    EXPECT_EQ(printed, "starting www download: " + Url() + "\nloading from cache: " + Url() + "\n");
    AssetBundle* bundle = Keep(GetLegacyDownloadAssetBundle(*www));
    ASSERT_NE(bundle, nullptr);
    EXPECT_TRUE(bundle->m_DataFolderIsCached);
    EXPECT_EQ(www->GetData(), nullptr); // bytes are refused
    www->Release();
}

// A load gives its bundle or an error: a body that is no archive (a page
// answered in its place) ends the request with one, never with neither.
TEST_F(WWWCachedTest, ABodyThatIsNoBundleEndsTheRequestWithAnError)
{
    UseCache();
    LoopbackHttpServer page([](const RecordedRequest&) { return HttpResponse(200, "OK", "<html>moved</html>"); });
    const std::string url = page.Url("/props.sorvi3d");
    PrintedText output;
    WWWCached* www = WWWCached::Create(url.c_str(), 1, 2, 0);
    ASSERT_TRUE(RunUntilDone(*www));
    EXPECT_STREQ(www->GetError().CStr(), ("The data downloaded from '" + url + "' is not an asset bundle.").c_str());
    EXPECT_EQ(GetLegacyDownloadAssetBundle(*www), nullptr);
    www->Release();
}

TEST_F(WWWCachedTest, CancellingWhileTheEntryOpensWaitsForTheBundleAndUnloadsIt)
{
    UseCache();
    std::string printed;
    AssetBundle* cached = Fetch(printed);
    ASSERT_NE(cached, nullptr);
    UnloadAssetBundle(cached, true);

    WWWCached* www = WWWCached::Create(Url().c_str(), 1, 2, 0);
    EXPECT_EQ(www->GetInnerDownload(), nullptr);
    www->Cancel();
    EXPECT_TRUE(www->IsDone());
    EXPECT_EQ(GetAssetBundleManager().FindBundleByName("props"), nullptr);
    www->Release();
    EXPECT_EQ(Downloads(), 1u);
}

// A download that does not load as a bundle leaves nothing in the cache: a
// good bundle of the same file name from elsewhere is downloaded, not refused.
TEST_F(WWWCachedTest, ABundleThatFailsToLoadIsNotKeptInTheCache)
{
    UseCache();
    const std::vector<uint8_t> corrupt = ComposeBundleArchive({{"CAB-props", 4, std::vector<uint8_t>(4096, 0x5A)}},
                                                              ComposedBundleCompression::kLzmaStreamed);
    LoopbackHttpServer server(
        [&](const RecordedRequest& r)
        {
            const std::vector<uint8_t>& body = r.target == "/bad/props.sorvi3d" ? corrupt : m_Archive;
            return HttpResponse(200, "OK", std::string(body.begin(), body.end()));
        });
    for (const char* path : {"/bad/props.sorvi3d", "/bad/props.sorvi3d", "/good/props.sorvi3d"})
    {
        SCOPED_TRACE(path);
        const bool good = strcmp(path, "/good/props.sorvi3d") == 0;
        PrintedText output;
        WWWCached* www = WWWCached::Create(server.Url(path).c_str(), 1, 2, 0);
        ASSERT_TRUE(RunUntilDone(*www));
        EXPECT_EQ(www->GetError().Empty(), good) << www->GetError().CStr();
        AssetBundle* bundle = Keep(GetLegacyDownloadAssetBundle(*www));
        EXPECT_EQ(bundle != nullptr, good);
        www->Release();
    }
    size_t fetched = 0;
    for (const RecordedRequest& r : server.Requests())
        fetched += r.target == "/good/props.sorvi3d";
    EXPECT_EQ(fetched, 1u);
}

// An entry whose files are loaded already fails with the loader's code 7,
// which is final: nothing is downloaded again.
TEST_F(WWWCachedTest, ALoaderErrorOfAnAlreadyLoadedBundleIsFinal)
{
    UseCache();
    std::string printed;
    ASSERT_NE(Fetch(printed), nullptr); // kept loaded

    WWWCached* www = WWWCached::Create(Url().c_str(), 1, 2, 0);
    ASSERT_TRUE(RunUntilDone(*www));
    EXPECT_NE(std::string(www->GetError().CStr()).find("already loaded"), std::string::npos) << www->GetError().CStr();
    EXPECT_EQ(www->GetInnerDownload(), nullptr);
    EXPECT_EQ(GetLegacyDownloadAssetBundle(*www), nullptr);
    www->Release();
    EXPECT_EQ(Downloads(), 1u);
}
} // namespace
