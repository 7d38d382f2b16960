#include <unistd.h>

#include <string>

#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/Tests/TemporaryFolder.h"
#include "Runtime/Persistence/Preload/LoadObjectsOperation.h"
#include "Runtime/Persistence/Preload/PreloadQueue.h"
#include "Runtime/Rendering/Textures/AsyncUploadManager.h"
#include "Runtime/Rendering/Textures/Tests/TextureTestSupport.h"

namespace
{
// A clock that never moves: every round uploads all that is ready.
uint64_t FrozenClock()
{
    return 0;
}

// Streamed textures read from a resource file in a temporary data folder.
class AsyncUploadTest : public TextureDeviceTest
{
protected:
    void SetUp() override
    {
        TextureDeviceTest::SetUp();
        ASSERT_TRUE(m_Reads.Start());
        m_SavedDirectory = GetFileSystem().SetCurrentDirectory(m_Folder.Path().c_str());
        GetAsyncUploadManager().SetReadManager(&m_Reads);
        GetAsyncUploadManager().SetClock(&FrozenClock);
    }
    void TearDown() override
    {
        DestroyAsyncUploadManager();
        GetFileSystem().SetCurrentDirectory(m_SavedDirectory.CStr());
        TextureDeviceTest::TearDown();
    }

    // A non-readable RGBA32 texture whose pixels lie at offset in the resource file.
    TextureHandle StreamedTexture(const char* name, int size, uint32_t offset, const char* path = "level.resource")
    {
        TextureHandle texture = NewTexture();
        texture->SetName(name);
        EXPECT_TRUE(texture->InitTexture(size, size, kTexFormatRGBA32, 0, 1, -1));
        texture->SetIsReadable(false);
        StreamingInfo& stream = texture->GetStreamData();
        stream.path = path;
        stream.offset = offset;
        stream.size = uint32_t(size * size * 4);
        return texture;
    }

    // Rounds until the texture's command completes (bounded).
    int RoundsUntilComplete(Texture& texture, int ringSizeMB)
    {
        AsyncUploadHandle& handle = texture.GetAsyncUploadHandle();
        for (int round = 1; round <= 2000; ++round)
        {
            GetAsyncUploadManager().ProcessUploads(device, 10, ringSizeMB, DeviceTextureId());
            if (GetAsyncUploadManager().IsCommandComplete(handle.command, handle.version))
                return round;
            usleep(500);
        }
        return -1;
    }

    AsyncReadManager m_Reads;
    TemporaryFolder m_Folder;
    String m_SavedDirectory;
};
} // namespace

TEST_F(AsyncUploadTest, TextureLargerThanTheRingUploadsOnALaterRound)
{
    std::string bytes(512 * 512 * 4, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    m_Folder.Write("level.resource", bytes);
    TextureHandle texture = StreamedTexture("Big", 512, 0);
    QueueAsyncUpload(*texture, 1);

    AsyncUploadManager& manager = GetAsyncUploadManager();
    manager.ProcessUploads(device, 10, 1, DeviceTextureId());
    EXPECT_EQ(1u << 20, manager.GetRingSize());
    EXPECT_GT(manager.GetRequiredSize(), 1u << 20); // recorded, not yet fitting
    EXPECT_TRUE(device.uploads.empty());

    EXPECT_GT(RoundsUntilComplete(*texture, 1), 0);
    EXPECT_EQ(2u << 20, manager.GetPeakSize());
    ASSERT_EQ(1u, device.uploads.size());
    EXPECT_EQ(texture->GetMainTextureID().m_ID, device.uploads[0].texture);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), device.uploads[0].bytes);
    EXPECT_EQ(1u, device.uploads[0].uploadFlags);

    // A round with nothing queued releases the ring.
    manager.ProcessUploads(device, 10, 1, DeviceTextureId());
    EXPECT_EQ(0u, manager.GetRingSize());
}

TEST_F(AsyncUploadTest, ReadFailuresNameTheTextureAndThePath)
{
    TextureHandle texture = StreamedTexture("Lost", 4, 0, "missing.resource");
    QueueAsyncUpload(*texture, 1);
    testing::internal::CaptureStdout();
    const int rounds = RoundsUntilComplete(*texture, 1);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_GT(rounds, 0);
    const std::string expected =
        "async texture load: failed to load Lost from " + m_Folder.Path() + "/missing.resource\n";
    EXPECT_NE(std::string::npos, printed.find(expected)) << printed;
    EXPECT_TRUE(device.uploads.empty());
}

TEST_F(AsyncUploadTest, WaitingForATextureUploadsTheEarlierOnesFirst)
{
    std::string bytes(3 * 64, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i / 64 + 1);
    m_Folder.Write("level.resource", bytes);
    TextureHandle first = StreamedTexture("First", 4, 0);
    TextureHandle second = StreamedTexture("Second", 4, 64);
    TextureHandle third = StreamedTexture("Third", 4, 128);
    for (Texture2D* texture : {first.get(), second.get(), third.get()})
        QueueAsyncUpload(*texture, 1);

    EXPECT_TRUE(second->UploadFromStreamedData()); // waits for its own command
    ASSERT_EQ(2u, device.uploads.size());
    EXPECT_EQ(first->GetMainTextureID().m_ID, device.uploads[0].texture);
    EXPECT_EQ(second->GetMainTextureID().m_ID, device.uploads[1].texture);
    EXPECT_EQ(2, device.uploads[1].bytes[0]);
    EXPECT_EQ(nullptr, second->GetImageData()); // the CPU record goes after the upload
    EXPECT_GT(RoundsUntilComplete(*third, 1), 0);
    ASSERT_EQ(3u, device.uploads.size());
    EXPECT_EQ(3, device.uploads[2].bytes[0]);
}

TEST_F(AsyncUploadTest, PathsOutsideTheDataAndShortFilesAreRefused)
{
    String resolved;
    EXPECT_TRUE(ResolveStreamedDataPath("level.resource", resolved));
    EXPECT_EQ(m_Folder.Path() + "/level.resource", std::string(resolved.CStr()));
    for (const char* path : {"../level.resource", "a/../../b", "/etc/passwd", "", "c:\\x"})
        EXPECT_FALSE(ResolveStreamedDataPath(path, resolved)) << path;

    TextureHandle climbing = StreamedTexture("Climbing", 4, 0, "../secret.resource");
    QueueAsyncUpload(*climbing, 1);
    TextureHandle shortFile = StreamedTexture("Short", 4, 0);
    shortFile->GetStreamData().size = 10; // less than the 64 bytes it describes
    QueueAsyncUpload(*shortFile, 1);
    testing::internal::CaptureStdout();
    EXPECT_GT(RoundsUntilComplete(*shortFile, 1), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(device.uploads.empty());
}

TEST(AsyncUploadRingBufferTest, SpansNeverWrapAndReleaseInOrder)
{
    AsyncUploadRingBuffer ring(100); // rounded up to 128
    ASSERT_EQ(128u, ring.GetCapacity());
    uint8_t* a = ring.Allocate(60);
    uint8_t* b = ring.Allocate(60);
    ASSERT_NE(nullptr, a);
    ASSERT_EQ(a + 60, b);
    EXPECT_EQ(nullptr, ring.Allocate(20)); // 8 left at the end, nothing free at the start
    ring.Release(60);
    uint8_t* c = ring.Allocate(40); // wraps to the start
    EXPECT_EQ(a, c);
    EXPECT_EQ(nullptr, ring.Allocate(30)); // would reach the live span b
    ring.Release(60);
    ring.Release(40);
    EXPECT_EQ(a, ring.Allocate(128)); // empty again: the whole ring
}

TEST_F(AsyncUploadTest, NonPowerOfTwoStreamedTexturesAreConvertedBeforeTheUpload)
{
    GetGraphicsCaps().npot = 0;
    std::string bytes(6 * 6 * 4, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i % 4 == 3 ? 255 : i / 24 * 10); // rows of grey 0, 10, ... 50
    m_Folder.Write("level.resource", bytes);
    TextureHandle texture = StreamedTexture("Odd", 6, 0);
    QueueAsyncUpload(*texture, 1);
    EXPECT_GT(RoundsUntilComplete(*texture, 1), 0);
    ASSERT_EQ(2u, device.uploads.size());
    const CapturedUpload& scaled = device.uploads[0];
    const CapturedUpload& padded = device.uploads[1];
    EXPECT_EQ(texture->GetMainTextureID().m_ID, scaled.texture);
    EXPECT_EQ(texture->GetUnscaledTextureID().m_ID, padded.texture);
    EXPECT_EQ(8, scaled.width);
    EXPECT_EQ(8, padded.height);
    // The padded copy repeats the last row (grey 50) into rows 6 and 7.
    EXPECT_EQ(50, padded.bytes[size_t(7 * 8 + 2) * 4]);
    EXPECT_EQ(20, padded.bytes[size_t(2 * 8 + 7) * 4]);
}

// The loading steps see a streamed texture's pending upload through the seam
// the area installs: a fence while the upload is queued, "not done" until
// the manager's rounds finish it, then done, and no fence for the texture
// any more. The integration queue holds the texture back until then.
TEST_F(AsyncUploadTest, TheLoadingStepsWaitOnTheUploadFence)
{
    m_Folder.Write("level.resource", std::string(8 * 8 * 4, '\x5a'));
    TextureHandle texture = StreamedTexture("Waited", 8, 0);
    PreloadUploadInterface& uploads = PreloadUploadSeam().Get();
    ASSERT_EQ(&uploads, PreloadUploadSeam().Installed()) << "installed by the area's registration";
    EXPECT_EQ(0u, uploads.GetUploadFence(texture.get())) << "nothing queued yet";
    QueueAsyncUpload(*texture, 1);

    const uint64_t fence = uploads.GetUploadFence(texture.get());
    ASSERT_NE(0u, fence);
    EXPECT_FALSE(uploads.IsUploadFenceDone(fence));
    IntegrationQueue queue;
    IntegrationQueue::OnObjectLoaded(texture.get(), &queue);
    EXPECT_FALSE(queue.Step(100)) << "the texture waits for its upload";
    EXPECT_FALSE(queue.IsEmpty());
    EXPECT_FALSE(uploads.IsUploadFenceDone(fence));

    ASSERT_GT(RoundsUntilComplete(*texture, 1), 0);
    EXPECT_TRUE(uploads.IsUploadFenceDone(fence));
    EXPECT_EQ(0u, uploads.GetUploadFence(texture.get()));
    ASSERT_EQ(1u, device.uploads.size());
}
