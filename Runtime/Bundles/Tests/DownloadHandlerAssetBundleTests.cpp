// A web request's asset bundle handler: a bundle the cache holds opens
// without a transfer, and bodies that are no bundle fail the request.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Runtime/Bundles/AssetBundleLoadOperation.h"
#include "Runtime/Bundles/DownloadHandlerAssetBundle.h"
#include "Runtime/Bundles/Tests/AssetBundleTestSupport.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/WebRequest/Tests/LoopbackHttpServer.h"
#include "Runtime/WebRequest/Tests/WebRequestRunTest.h"

namespace
{
// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class DownloadHandlerAssetBundleTest : public WebRequestRunTest
{
};

// A stream load whose bundle the cache holds: its entry opens without a
// transfer.
class CachedStreamLoad : public AssetBundleStreamLoadOperation
{
public:
    // The entry path is set at construction, so the operation already counts as having a cache
    // entry when the handler first looks at it. No file of that name is needed, since
    // LoadFromCache below just answers true.
    CachedStreamLoad(MemoryLabel label, const String& name) : AssetBundleStreamLoadOperation(label, name)
    {
        SetCacheEntryPath("cached-bundle");
    }
    bool LoadFromCache() override { return true; }
    // The stand-in entry holds no bundle to make.
    void Complete() override { Release(); }
};

// Put into the stream load seam, this makes a handler's load a CachedStreamLoad.
class CachedStreamLoadMaker final : public AssetBundleStreamLoadMakerInterface
{
public:
    AssetBundleStreamLoadOperation* MakeStreamLoadOperation(const String& name) override
    {
        return NewRefCounted<CachedStreamLoad>(kMemFile, name);
    }
};

TEST_F(DownloadHandlerAssetBundleTest, AssetBundleFromTheCacheOrFromAnEmptyBody)
{
    // Answers with success and no bytes. The first request must never get here, the second one
    // must.
    LoopbackHttpServer server([](const RecordedRequest&) { return HttpResponse(200, "OK", ""); });

    CachedStreamLoadMaker maker;
    // Held in an optional so that the install can end in the middle of the test, before the second
    // request.
    std::optional<ScopedSeamInstall<AssetBundleStreamLoadMakerInterface>> install;
    install.emplace(AssetBundleStreamLoadMakerSeam(), &maker);
    SorviWebRequest* cached = NewGet(server.Url("/b.sorvi3d"));
    DownloadHandlerAssetBundle* fromCache = NewWebRequestHandler<DownloadHandlerAssetBundle>(String("b.sorvi3d"), 0u);
    cached->SetDownloadHandler(fromCache);
    Perform(cached);
    EXPECT_EQ(cached->GetState(), kWebRequestStateDone);
    // No answer came from a server, so the request is done with response code 0 rather than 200.
    EXPECT_EQ(cached->GetResponseCode(), 0);
    EXPECT_EQ(cached->GetHopCount(), 0u);
    EXPECT_TRUE(fromCache->IsDone());
    EXPECT_EQ(server.Requests().size(), 0u);
    cached->Release();
    fromCache->Release();
    // From here on the maker is out of the seam. Left in, it would let the second request open
    // from the cache too, and the empty body would never be read.
    install.reset();

    LogCapture log;
    SorviWebRequest* empty = NewGet(server.Url("/b.sorvi3d"));
    DownloadHandlerAssetBundle* bundle = NewWebRequestHandler<DownloadHandlerAssetBundle>(String("b.sorvi3d"), 0u);
    empty->SetDownloadHandler(bundle);
    Perform(empty);
    // Status 200 is not enough: a body of zero bytes ends as an error of its own, with one log
    // line and no bundle.
    EXPECT_EQ(empty->GetErrorCode(), kWebRequestResultNoResponseData);
    EXPECT_EQ(log.Count("Asset Bundle download is complete, but no data have been received"), 1u);
    EXPECT_EQ(bundle->GetAssetBundle(), nullptr);
    empty->Release();
    bundle->Release();
}

TEST_F(DownloadHandlerAssetBundleTest, AssetBundleThatFailsAfterDataReportsUnknownError)
{
    // These bytes do arrive, unlike the empty body above, so the failure comes from the loader
    // refusing them.
    LoopbackHttpServer server([](const RecordedRequest&) { return HttpResponse(200, "OK", "not an archive"); });
    LogCapture log;
    SorviWebRequest* request = NewGet(server.Url("/b.sorvi3d"));
    DownloadHandlerAssetBundle* bundle = NewWebRequestHandler<DownloadHandlerAssetBundle>(String("b.sorvi3d"), 0u);
    request->SetDownloadHandler(bundle);
    Perform(request);
    EXPECT_EQ(request->GetState(), kWebRequestStateFailed);
    EXPECT_NE(request->GetErrorCode(), kWebRequestResultOK);
    EXPECT_EQ(bundle->GetStage(), DownloadHandlerAssetBundle::kStageFailed);
    // The text after the prefix is left open; rfind with position 0 matches at the start of a
    // message and nowhere else.
    bool logged = false;
    for (const std::string& message : log.Messages())
        logged |= message.rfind("Error while downloading Asset Bundle: ", 0) == 0;
    EXPECT_TRUE(logged);
    request->Release();
    bundle->Release();
}

// An archive that unpacks but whose serialized file is damaged: the bundle
// cannot be made, and the request says so as its error.
TEST_F(DownloadHandlerAssetBundleTest, ABundleThatCannotBeMadeFailsTheRequestWithTheLoadersError)
{
    GetFileSystem().AcquireMemoryHandler();
    // Starts from an empty registry, so serialized files left by earlier tests cannot affect this
    // load. The same pair at the end clears what this test leaves.
    DestroySerializedFileRegistry();
    CreateSerializedFileRegistry();
    std::vector<uint8_t> damaged = ComposeTextBundleFile(BundleTexts());
    // Changes bytes 0, 3, 6 and so on. XOR with a nonzero value alters each byte it touches, and
    // the length stays as it was, so the archive's sizes still agree.
    for (size_t i = 0; i < damaged.size(); i += 3)
        damaged[i] ^= 0xA5;
    // The damage is done before packing, so the archive around the file is intact and unpacking
    // succeeds.
    const std::vector<uint8_t> archive =
        ComposeBundleArchive({{"CAB-props", 4, damaged}}, ComposedBundleCompression::kStored);
    // The server's lambda refers to this string, so it is declared before the server and outlives
    // it.
    const std::string body(archive.begin(), archive.end());
    LoopbackHttpServer server([&](const RecordedRequest&) { return HttpResponse(200, "OK", body); });
    LogCapture log;
    SorviWebRequest* request = NewGet(server.Url("/b.sorvi3d"));
    DownloadHandlerAssetBundle* bundle = NewWebRequestHandler<DownloadHandlerAssetBundle>(String("b.sorvi3d"), 0u);
    request->SetDownloadHandler(bundle);
    Perform(request);
    EXPECT_TRUE(request->IsError());
    // Stops the test on null, because the text is appended to a std::string further down.
    ASSERT_NE(request->GetErrorText(), nullptr);
    EXPECT_STRNE(request->GetErrorText(), "");
    EXPECT_EQ(bundle->GetAssetBundle(), nullptr);
    size_t logged = 0;
    for (const std::string& message : log.Messages())
        if (message.rfind("Error while getting Asset Bundle: ", 0) == 0)
        {
            ++logged;
            // The log and the request must carry the same loader error, word for word.
            EXPECT_EQ(message, std::string("Error while getting Asset Bundle: ") + request->GetErrorText());
        }
    EXPECT_EQ(logged, 1u);
    request->Release();
    bundle->Release();
    DestroySerializedFileRegistry();
    CreateSerializedFileRegistry();
    GetFileSystem().ReleaseMemoryHandler();
}
} // namespace
