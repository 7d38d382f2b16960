// A web request's asset bundle handler: a bundle the cache holds opens
// without a transfer, and bodies that are no bundle fail the request.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Runtime/Bundles/AssetBundleLoadOperation.h"
#include "Runtime/Bundles/DownloadHandlerAssetBundle.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/WebRequest/Tests/LoopbackHttpServer.h"
#include "Runtime/WebRequest/Tests/WebRequestRunTest.h"

namespace
{
class DownloadHandlerAssetBundleTest : public WebRequestRunTest
{
};

// A stream load whose bundle the cache holds: its entry opens without a
// transfer.
class CachedStreamLoad : public AssetBundleStreamLoadOperation
{
public:
    CachedStreamLoad(MemoryLabel label, const String& name) : AssetBundleStreamLoadOperation(label, name)
    {
        SetCacheEntryPath("cached-bundle");
    }
    bool LoadFromCache() override { return true; }
};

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
    LoopbackHttpServer server([](const RecordedRequest&) { return HttpResponse(200, "OK", ""); });

    CachedStreamLoadMaker maker;
    std::optional<ScopedSeamInstall<AssetBundleStreamLoadMakerInterface>> install;
    install.emplace(AssetBundleStreamLoadMakerSeam(), &maker);
    SorviWebRequest* cached = NewGet(server.Url("/b.sorvi3d"));
    DownloadHandlerAssetBundle* fromCache = NewWebRequestHandler<DownloadHandlerAssetBundle>(String("b.sorvi3d"), 0u);
    cached->SetDownloadHandler(fromCache);
    Perform(cached);
    EXPECT_EQ(cached->GetState(), kWebRequestStateDone);
    EXPECT_EQ(cached->GetResponseCode(), 0);
    EXPECT_EQ(cached->GetHopCount(), 0u);
    EXPECT_TRUE(fromCache->IsDone());
    EXPECT_EQ(server.Requests().size(), 0u);
    cached->Release();
    fromCache->Release();
    install.reset();

    LogCapture log;
    SorviWebRequest* empty = NewGet(server.Url("/b.sorvi3d"));
    DownloadHandlerAssetBundle* bundle = NewWebRequestHandler<DownloadHandlerAssetBundle>(String("b.sorvi3d"), 0u);
    empty->SetDownloadHandler(bundle);
    Perform(empty);
    EXPECT_EQ(empty->GetErrorCode(), kWebRequestResultNoResponseData);
    EXPECT_EQ(log.Count("Asset Bundle download is complete, but no data have been received"), 1u);
    EXPECT_EQ(bundle->GetAssetBundle(), nullptr);
    empty->Release();
    bundle->Release();
}

TEST_F(DownloadHandlerAssetBundleTest, AssetBundleThatFailsAfterDataReportsUnknownError)
{
    LoopbackHttpServer server([](const RecordedRequest&) { return HttpResponse(200, "OK", "not an archive"); });
    LogCapture log;
    SorviWebRequest* request = NewGet(server.Url("/b.sorvi3d"));
    DownloadHandlerAssetBundle* bundle = NewWebRequestHandler<DownloadHandlerAssetBundle>(String("b.sorvi3d"), 0u);
    request->SetDownloadHandler(bundle);
    Perform(request);
    EXPECT_EQ(request->GetState(), kWebRequestStateFailed);
    EXPECT_NE(request->GetErrorCode(), kWebRequestResultOK);
    EXPECT_EQ(bundle->GetStage(), DownloadHandlerAssetBundle::kStageFailed);
    bool logged = false;
    for (const std::string& message : log.Messages())
        logged |= message.rfind("Error while downloading Asset Bundle: ", 0) == 0;
    EXPECT_TRUE(logged);
    request->Release();
    bundle->Release();
}
} // namespace
