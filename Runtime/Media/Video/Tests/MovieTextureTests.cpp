/*
 * Runs generated Ogg Theora movies through MoviePlayback directly and through MovieTexture
 * objects, and checks a registry of custom webcam devices. MovieWithAudio describes a short file,
 * the writer turns it into bytes, and the tests load these whole, cut short or behind a
 * PartialDownload. MakeMovie sets textures up in a fixed order, data, then stream, then
 * OnCreatedOrLoaded, and its owning pointer destroys them when the test ends. The webcam registry
 * is shared by the whole process, so its test empties it at the end.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/Media/Video/CustomWebCamDevices.h"
#include "Runtime/Media/Video/MoviePlayback.h"
#include "Runtime/Media/Video/MovieTexture.h"
#include "Runtime/Media/Video/Tests/PartialDownload.h"
#include "Runtime/WebRequest/WWW.h"
#include "Tools/Media/OggTheoraTestWriter.h"

namespace
{
OggTheoraTestFile MovieWithAudio(int channels, const char* duration)
{
    OggTheoraTestFile file;
    file.frameCount = 5;
    file.audioChannels = channels;
    file.durationComment = duration;
    return file;
}

TEST(MoviePlaybackTest, HeadersGiveStreamsDurationAndAudioBuffer)
{
    const struct
    {
        int channels;
        const char* duration;
        // -1 is the answer for a movie that does not state its length.
        float expectedDuration;
    } cases[] = {{1, "", -1.0f}, {2, "2.5", 2.5f}, {0, "", -1.0f}};
    for (const auto& c : cases)
    {
        const std::vector<uint8_t> bytes = WriteOggTheoraTestFile(MovieWithAudio(c.channels, c.duration));
        MoviePlayback playback;
        ASSERT_TRUE(playback.LoadMovieData(bytes.data(), bytes.size())) << c.channels;
        EXPECT_TRUE(playback.HasVideo());
        EXPECT_EQ(playback.HasAudio(), c.channels > 0);
        EXPECT_EQ(playback.GetMovieWidth(), 64);
        EXPECT_EQ(playback.GetMovieHeight(), 48);
        EXPECT_FLOAT_EQ(playback.GetDuration(), c.expectedDuration);
        // Mono and stereo alike: 16384 bytes (8192 or 4096 sample frames).
        EXPECT_EQ(playback.GetAudioBufferSize(), c.channels > 0 ? 16384 : 0);
    }
}

TEST(MoviePlaybackTest, MoviesThatDoNotLoad)
{
    LogEntryCapture log;
    // One playback takes all the failing loads in turn, so each call also runs on whatever state
    // the one before it left.
    MoviePlayback playback;
    EXPECT_FALSE(playback.LoadMovieData(nullptr, 10));
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "MoviePlayback::LoadMovieData got NULL!");
    const std::vector<uint8_t> bytes = WriteOggTheoraTestFile(MovieWithAudio(2, ""));
    // Cut inside the headers: the data ends before the codec headers are in.
    EXPECT_FALSE(playback.LoadMovieData(bytes.data(), 300));
    EXPECT_FALSE(playback.HasVideo());
    // 5000 equal bytes cannot hold an Ogg page mark, whose letters differ, so a fair length alone
    // does not make a movie.
    const std::vector<uint8_t> noise(5000, 0x4F);
    EXPECT_FALSE(playback.LoadMovieData(noise.data(), noise.size()));
    EXPECT_FALSE(playback.LoadMovieData(bytes.data(), 0));
}

// Lets unique_ptr end an engine object through DestroyObjectInstance instead of a plain delete.
struct ObjectDestroyer
{
    void operator()(Object* object) const { DestroyObjectInstance(object); }
};
using OwnedMovie = std::unique_ptr<MovieTexture, ObjectDestroyer>;

OwnedMovie MakeMovie(const std::vector<uint8_t>& bytes, WWW* streaming = nullptr)
{
    OwnedMovie movie(Object::Produce<MovieTexture>());
    movie->SetMovieData(bytes.data(), bytes.size());
    // The source must be set before OnCreatedOrLoaded: the streaming test looks at the headers
    // right after that call, with no update between.
    if (streaming != nullptr)
        movie->SetStreamingSource(streaming);
    movie->OnCreatedOrLoaded(kAwakeModeDefault);
    return movie;
}

TEST(MovieTextureTest, ANewTextureIsOpaqueBlackUntilItsFirstPicture)
{
    OggTheoraTestFile file;
    file.width = 32;
    file.height = 32;
    const OwnedMovie movie = MakeMovie(WriteOggTheoraTestFile(file));
    // The count covers the whole process, so it is 1 only if the textures of earlier tests have
    // been destroyed.
    EXPECT_EQ(BaseVideoTexture::GetLiveVideoTextureCount(), 1u);
    ASSERT_NE(movie->GetImageData(), nullptr);
    ASSERT_EQ(movie->GetDataWidth(), 32);
    // Taken once and read again after playback, so the checks below rely on the image staying at
    // the same address.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(movie->GetImageData());
    // The bytes of a pixel run alpha, red, green, blue: 255, 0, 0, 0 is opaque black.
    for (int i = 0; i < 32 * 32; ++i)
        ASSERT_TRUE(bytes[i * 4] == 255 && bytes[i * 4 + 1] == 0 && bytes[i * 4 + 2] == 0 && bytes[i * 4 + 3] == 0);
    EXPECT_FALSE(movie->IsPlaying());
    movie->Play();
    EXPECT_TRUE(movie->IsPlaying());
    // The first frame shows once its time (one frame period) has come.
    for (int i = 0; i < 100 && !movie->IsUpdatedThisFrame(); ++i)
    {
        // At most 100 rounds of 5 ms, about half a second of sleep, so a movie that never shows a
        // picture fails the checks below instead of hanging the test.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        BaseVideoTexture::UpdateVideoTextures();
    }
    // The red first frame, alpha left as it was.
    EXPECT_EQ(bytes[0], 255);
    // The codec is lossy, so the colors may be off by up to 6 levels; alpha is compared exactly.
    EXPECT_NEAR(bytes[1], 255, 6);
    EXPECT_NEAR(bytes[2], 0, 6);
    EXPECT_NEAR(bytes[3], 0, 6);
    EXPECT_TRUE(movie->IsUpdatedThisFrame());
    movie->Stop();
    EXPECT_FALSE(movie->IsPlaying());
}

TEST(MovieTextureTest, AStreamedMovieLoadsOnlyOnceEnoughHasArrived)
{
    OggTheoraTestFile file;
    file.frameCount = 125;
    file.audioChannels = 2;
    const std::vector<uint8_t> bytes = WriteOggTheoraTestFile(file);
    // The first case cuts the file one byte below the threshold, which needs a file longer than
    // that.
    ASSERT_GT(bytes.size(), MovieTexture::kStreamingHeaderBytes);
    // A movie smaller than the header bytes, downloaded whole.
    const std::vector<uint8_t> small = WriteOggTheoraTestFile(OggTheoraTestFile{});
    ASSERT_LT(small.size(), MovieTexture::kStreamingHeaderBytes);
    // Either enough bytes or a finished download will do: one byte under the threshold fails, the
    // long movie loads though it is not done, and the small one loads only when done.
    const struct
    {
        // A reference, so both vectors above must outlive the table.
        const std::vector<uint8_t>& movie;
        size_t arrived;
        bool done, loads;
    } cases[] = {{bytes, MovieTexture::kStreamingHeaderBytes - 1, false, false},
                 {bytes, bytes.size(), false, true},
                 {small, small.size(), false, false},
                 {small, small.size(), true, true}};
    for (const auto& c : cases)
    {
        WWW* download = NewRefCounted<PartialDownload>(
            kMemVideo, std::vector<uint8_t>(c.movie.begin(), c.movie.begin() + long(c.arrived)), c.done);
        const OwnedMovie movie = MakeMovie({}, download);
        // Gives up the test's own reference; the checks below run with only what the movie holds.
        download->Release();
        EXPECT_EQ(movie->GetPlayback().AreHeadersLoaded(), c.loads) << c.arrived << " " << c.done;
        EXPECT_EQ(movie->GetPlayback().HasVideo(), c.loads) << c.arrived << " " << c.done;
    }
}
} // namespace

namespace
{
BaseVideoTexture* MakeNoTexture(const char*)
{
    return nullptr;
}

TEST(CustomWebCamDevicesTest, EntriesAreFoundByNameAndListedOnce)
{
    AddCustomWebCamDevice(CustomWebCamDevice{"Front", true, &MakeNoTexture});
    AddCustomWebCamDevice(CustomWebCamDevice{"Back", false, nullptr});
    EXPECT_TRUE(HasCustomWebCamDevice("Front"));
    EXPECT_FALSE(HasCustomWebCamDevice("front")); // names match exactly
    EXPECT_FALSE(HasCustomWebCamDevice(nullptr));
    // Null for two reasons: "Back" was registered without a function to make its texture, and
    // "Missing" was never registered.
    EXPECT_EQ(CreateCustomWebCamTexture("Back"), nullptr);
    EXPECT_EQ(CreateCustomWebCamTexture("Missing"), nullptr);
    std::vector<WebCamDeviceEntry> devices{{"Back", 0}};
    // "Back" is in the list already, so only "Front" is added; the 2 returned is therefore not the
    // number of entries appended.
    EXPECT_EQ(AppendCustomWebCamDevices(devices), 2);
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_STREQ(devices[1].name.CStr(), "Front");
    EXPECT_EQ(devices[1].flags, 1);
    // Without this the two entries would stay registered for every later test in the process.
    RemoveCustomWebCamDevices();
    EXPECT_FALSE(HasCustomWebCamDevice("Front"));
}
} // namespace
