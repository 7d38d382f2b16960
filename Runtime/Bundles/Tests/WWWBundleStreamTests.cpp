// A legacy download whose body is an archive hands its bytes to a bundle
// download stream while it runs, and the finished stream's bundle is the
// download's.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/Bundles/AssetBundleDownloadStream.h"
#include "Runtime/Bundles/AssetBundleLoadOperation.h"
#include "Runtime/Bundles/WWWCached.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/WebRequest/Tests/LoopbackHttpServer.h"
#include "Runtime/WebRequest/WWWCurl.h"

namespace
{
// What the loaders behind the downloads' bundle streams received.
struct StreamLoaderLog
{
    std::string bytes;
    int completes = 0;
    int destroyed = 0;
    // Instance ID that Complete gives out as the loaded object; a test sets it before it asks for
    // the bundle.
    int32_t producedID = 0;
};
// Shared by all loaders, since the tests never hold one themselves. SetUp resets it for each test.
StreamLoaderLog s_StreamLog;

class RecordingStreamLoader : public AssetBundleStreamLoadOperation
{
public:
    RecordingStreamLoader(MemoryLabel label, const String& name) : AssetBundleStreamLoadOperation(label, name) {}
    ~RecordingStreamLoader() override { ++s_StreamLog.destroyed; }
    // Keeps the bytes in order of arrival and accepts them all, so the test can compare the joined
    // blocks with the whole body.
    bool Feed(const void* bytes, size_t length) override
    {
        s_StreamLog.bytes.append(static_cast<const char*>(bytes), length);
        return true;
    }
    bool FinishDecompression() override
    {
        ++s_StreamLog.completes;
        return true;
    }
    void Complete() override
    {
        // Stored before Release, which may drop the last reference and destroy the loader.
        m_Result.store(s_StreamLog.producedID);
        Release();
    }
};

class RecordingLoaderMaker final : public AssetBundleStreamLoadMakerInterface
{
public:
    AssetBundleStreamLoadOperation* MakeStreamLoadOperation(const String& name) override
    {
        return NewRefCounted<RecordingStreamLoader>(kMemFile, name);
    }
};

// The explicit length 8 keeps the zero byte that ends the signature; a plain literal would stop
// before it. The body is 8 + 3000 = 3008 bytes.
const std::string kArchiveBody = std::string("SorviFS\0", 8) + std::string(3000, 'x');

class WWWBundleStreamTest : public ::testing::Test
{
protected:
    void SetUp() override { s_StreamLog = StreamLoaderLog(); }
    void TearDown() override { DestroyDownloadStreamList(); }

    // Lives in the base class, so it is built before the derived fixture's install and destroyed
    // after it.
    RecordingLoaderMaker m_Maker;
};

// The download streams of these tests feed the recording loader.
class WWWRecordedBundleStreamTest : public WWWBundleStreamTest
{
protected:
    ScopedSeamInstall<AssetBundleStreamLoadMakerInterface> m_Install{AssetBundleStreamLoadMakerSeam(), &m_Maker};
};

TEST_F(WWWRecordedBundleStreamTest, ArchiveBodyFeedsTheStreamWhichIsDoneAfterThePublishingPass)
{
    LoopbackHttpServer server([](const RecordedRequest&) { return HttpResponse(200, "OK", kArchiveBody); });
    // The loop below waits for IsDownloadFinished, not IsDone: IsDone stays false until the
    // publishing pass, which this thread runs itself further down, so waiting for it would never
    // end.
    WWWCurl* www = WWWCurl::Create(server.Url("/b.sorvi3d").c_str(), nullptr, -1, {});
    while (!www->IsDownloadFinished())
        ThreadSleep(0.001);
    ASSERT_NE(www->GetBundleStream(), nullptr);
    EXPECT_EQ(s_StreamLog.bytes, kArchiveBody);
    EXPECT_EQ(s_StreamLog.completes, 1);
    EXPECT_FALSE(www->IsDone());
    EXPECT_FALSE(www->IsBundleCached());
    PublishCompletedDownloadStreams();
    EXPECT_TRUE(www->IsDone());
    EXPECT_TRUE(www->GetError().Empty());
    AssetBundle* bundle = Object::Produce<AssetBundle>();
    // Setting the ID this late works because the loader's Complete runs when the bundle is first
    // asked for. The second call must give the same object again.
    s_StreamLog.producedID = bundle->GetInstanceID();
    EXPECT_EQ(GetLegacyDownloadAssetBundle(*www), bundle);
    EXPECT_EQ(GetLegacyDownloadAssetBundle(*www), bundle);
    www->Release();
    // Releasing the download lets go of its stream, and with it the loader.
    EXPECT_EQ(s_StreamLog.destroyed, 1);
    EXPECT_EQ(GetListedDownloadStreamCount(), 0);
    DestroyObjectInstance(bundle);
}

TEST_F(WWWRecordedBundleStreamTest, AnObjectThatIsNoAssetBundleIsNotHandedOut)
{
    LoopbackHttpServer server([](const RecordedRequest&) { return HttpResponse(200, "OK", kArchiveBody); });
    WWWCurl* www = WWWCurl::Create(server.Url("/t.sorvi3d").c_str(), nullptr, -1, {});
    www->BlockUntilDone(); // publishes the stream
    EXPECT_TRUE(www->IsDone());
    TextAsset* text = Object::Produce<TextAsset>();
    // The ID belongs to a live object, so the null below comes from its type and not from a failed
    // lookup.
    s_StreamLog.producedID = text->GetInstanceID();
    EXPECT_EQ(GetLegacyDownloadAssetBundle(*www), nullptr);
    www->Release();
    DestroyObjectInstance(text);
}

TEST_F(WWWRecordedBundleStreamTest, PlainBodiesGetNoStreamAndFailedArchivesEndTheirStream)
{
    // "SorviFS" without its terminator in the first bytes is no signature.
    LoopbackHttpServer server(
        [](const RecordedRequest& r)
        {
            // In "SorviFSx" the eighth byte is 'x' where the signature has its zero, so the body
            // counts as plain. The other target sends a real signature under a 404, so a stream
            // begins and is then aborted.
            return r.target == "/a" ? HttpResponse(200, "OK", "SorviFSx and more")
                                    : HttpResponse(404, "Not Found", kArchiveBody);
        });
    WWWCurl* plain = WWWCurl::Create(server.Url("/a").c_str(), nullptr, -1, {});
    plain->BlockUntilDone();
    EXPECT_EQ(plain->GetBundleStream(), nullptr);
    EXPECT_TRUE(plain->IsDone());
    plain->Release();

    WWWCurl* missing = WWWCurl::Create(server.Url("/b").c_str(), nullptr, -1, {});
    missing->BlockUntilDone(); // ends although the stream never gets its last block
    ASSERT_NE(missing->GetBundleStream(), nullptr);
    EXPECT_TRUE(missing->GetBundleStream()->IsAborted());
    EXPECT_EQ(s_StreamLog.completes, 0);
    EXPECT_TRUE(missing->IsDone());
    EXPECT_STREQ(missing->GetError().CStr(), "404 Not Found");
    // The aborted stream stays listed for as long as the download holds it.
    EXPECT_EQ(GetListedDownloadStreamCount(), 1);
    missing->Release();
    EXPECT_EQ(GetListedDownloadStreamCount(), 0);
    EXPECT_EQ(s_StreamLog.destroyed, 1);
}

// Uses the base fixture, which installs no maker, so the recording loader is not involved.
TEST_F(WWWBundleStreamTest, AStreamFailureBecomesTheDownloadsErrorWithItsUrl)
{
    // The engine's own loader refuses a body that is no archive.
    LoopbackHttpServer server([](const RecordedRequest&) { return HttpResponse(200, "OK", kArchiveBody); });
    const std::string url = server.Url("/c.sorvi3d");
    WWWCurl* www = WWWCurl::Create(url.c_str(), nullptr, -1, {});
    www->BlockUntilDone();
    EXPECT_TRUE(www->IsDone());
    // The URL appears twice: once in the stream's own message as the bundle's name, and once added
    // by the download.
    EXPECT_EQ(www->GetError().CStr(), "Failed to decompress data for the AssetBundle '" + url + "'. URL: " + url);
    EXPECT_EQ(GetLegacyDownloadAssetBundle(*www), nullptr);
    www->Release();
    EXPECT_EQ(GetListedDownloadStreamCount(), 0);
}
} // namespace
