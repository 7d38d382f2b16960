/*
 * Drives video players on real game objects through the player manager, checking their sources,
 * seeks, events, targets, drawing and loading from a bundle. Decode fills the queues of fake
 * decoders by hand, and UpdatePlayers then presents frames and raises events, which Record appends
 * to the shared s_Events for the tests to count. The fixture swaps the global playback settings
 * and event sink and creates the player manager before there are players. TearDown destroys the
 * game objects first, then the clip and the player manager, and expects no playback to have
 * outlived its player.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Bundles/AssetBundleLoadOperation.h"
#include "Runtime/Bundles/AssetBundleRequest.h"
#include "Runtime/Bundles/AssetBundleUnload.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/LoggingGfxDevice.h"
#include "Runtime/Media/Video/Tests/FakeVideoDecoder.h"
#include "Runtime/Media/Video/VideoClip.h"
#include "Runtime/Media/Video/VideoPlaybackManager.h"
#include "Runtime/Media/Video/VideoPlayer.h"
#include "Runtime/Media/Video/VideoPlayerManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Persistence/Loading/PersistentStorage.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Tools/Bundles/BundleComposer.h"

namespace
{
struct RaisedEvent
{
    VideoPlayerEvent event;
    // A copy of the text, so it can be read after the sink call that passed it has returned. A
    // null message is kept as an empty one.
    std::string message;
    int64_t frame;
};

// Players on game objects with the player manager, hand-driven decoding
// over fake decoders and the events recorded.
class VideoPlayerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Saved = GetVideoPlaybackSettings();
        GetVideoPlaybackSettings() = {0, &Now, &FakeVideoDecoder::Create};
        m_SavedSink = GetVideoPlayerEventSink();
        SetVideoPlayerEventSink(&Record);
        // The list is static and outlives each fixture, so events of an earlier test would
        // otherwise be counted.
        s_Events.clear();
        VideoPlayerManager::Create();
        m_Clip = Object::Produce<VideoClip>();
        m_Clip->SetFormat(kVideoMediaKindWebM);
        m_Clip->SetExternalResources({"data.resource", 64, 4096});
        // The clip's one track, stereo and marked "en". The track count and track query tests rely
        // on these values.
        m_Clip->AddAudioTrack(2, 48000, "en");
    }
    void TearDown() override
    {
        // Destroying the players ends their playbacks, which the check for a missing playback
        // manager below depends on.
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectHierarchy(*gameObject);
        DestroyObjectInstance(m_Clip);
        EXPECT_EQ(VideoPlaybackManager::Get(), nullptr);
        VideoPlayerManager::Destroy();
        // Also covers the test that puts in a sink of its own.
        SetVideoPlayerEventSink(m_SavedSink);
        GetVideoPlaybackSettings() = m_Saved;
        FakeVideoDecoder::s_NextFrameCount = 10;
    }
    // Time stands still here, so playback clocks move through SetClock or a seek and not by
    // waiting.
    static double Now() { return 0.0; }
    static void Record(VideoPlayer&, VideoPlayerEvent event, const char* message, int64_t frame)
    {
        s_Events.push_back({event, message != nullptr ? message : "", frame});
    }
    static size_t Count(VideoPlayerEvent event)
    {
        return size_t(std::count_if(s_Events.begin(), s_Events.end(),
                                    [event](const RaisedEvent& e) { return e.event == event; }));
    }

    // A game object with the named components and a player.
    VideoPlayer& MakePlayer(std::vector<const char*> components = {})
    {
        // The list is passed as a bare pointer without a length, so the null at its end is what
        // stops the reading.
        components.insert(components.begin(), "Transform");
        components.push_back("VideoPlayer");
        components.push_back(nullptr);
        GameObject* gameObject = CreateEngineGameObject("video", components.data());
        m_GameObjects.push_back(gameObject);
        return *gameObject->FindComponent<VideoPlayer>();
    }
    VideoPlayer& MakeClipPlayer(int64_t frames)
    {
        // Read when a decoder is made, which is at Prepare or Play and not here. A second call
        // before that changes the length for the first player too.
        FakeVideoDecoder::s_NextFrameCount = frames;
        VideoPlayer& player = MakePlayer();
        // Turned off before a source is set, so that playback starts when the test asks for it.
        player.SetPlayOnAwake(false);
        player.SetClip(m_Clip);
        return player;
    }
    static VideoClipPlayback& PlaybackOf(VideoPlayer& player)
    {
        // An unchecked cast that holds between Prepare or Play and Stop. Without a playback the
        // reference would be to nothing.
        return *static_cast<VideoClipPlayback*>(player.GetPlayback());
    }
    // Needs a live playback manager, so some player must have a playback. As in a decode thread, a
    // pick is followed at once by its step, and a turn with nothing to pick is skipped.
    static void Decode(int count)
    {
        VideoDecodeThread thread;
        for (int i = 0; i < count; ++i)
            if (VideoClipPlayback* picked = VideoPlaybackManager::Get()->PickNext(&thread))
                VideoPlaybackManager::DecodeStep(*picked);
    }

    static inline std::vector<RaisedEvent> s_Events;
    VideoPlaybackSettings m_Saved;
    VideoPlayerEventSink m_SavedSink = nullptr;
    VideoClip* m_Clip = nullptr;
    std::vector<GameObject*> m_GameObjects;
};

TEST_F(VideoPlayerTest, PlaybackSpeedIsAtLeastAThousandth)
{
    VideoPlayer& player = MakePlayer();
    // Zero, a value just under the limit and a negative speed end up at the same minimum, so there
    // is no backward play and no standstill through the speed.
    for (float speed : {0.0f, 0.0005f, -3.0f})
    {
        player.SetPlaybackSpeed(speed);
        EXPECT_FLOAT_EQ(player.GetPlaybackSpeed(), 0.001f);
    }
    player.SetPlaybackSpeed(2.0f);
    EXPECT_FLOAT_EQ(player.GetPlaybackSpeed(), 2.0f);
}

TEST_F(VideoPlayerTest, ControlledTrackCountIsCappedForUrlsAndTheClipsOwnOtherwise)
{
    VideoPlayer& clipPlayer = MakeClipPlayer(10);
    EXPECT_EQ(clipPlayer.GetControlledAudioTrackCount(), 1);
    // Ignored for a clip: the count stays that of its own single track.
    clipPlayer.SetControlledAudioTrackCount(70);
    EXPECT_EQ(clipPlayer.GetControlledAudioTrackCount(), 1);

    VideoPlayer& urlPlayer = MakePlayer();
    urlPlayer.SetPlayOnAwake(false);
    urlPlayer.SetUrl("movie.webm");
    // A URL's tracks are not known yet, so the number is accepted, but cut from 70 to 64. That
    // leaves 63 as the last valid index.
    urlPlayer.SetControlledAudioTrackCount(70);
    EXPECT_EQ(urlPlayer.GetControlledAudioTrackCount(), 64);
    EXPECT_TRUE(urlPlayer.IsAudioTrackEnabled(63));
    EXPECT_FALSE(urlPlayer.IsAudioTrackEnabled(64));
}

TEST_F(VideoPlayerTest, UrlsOfOtherKindsRaiseTheErrorAndChangeNothing)
{
    VideoPlayer& player = MakePlayer();
    player.SetPlayOnAwake(false);
    player.SetUrl("first.webm");
    // Refused by its extension. The error is raised on setting, without a Play, and the earlier
    // URL stays.
    player.SetUrl("x.mov");
    ASSERT_EQ(Count(VideoPlayerEvent::kErrorReceived), 1u);
    EXPECT_EQ(s_Events.back().message, "Can't play movie [x.mov]");
    EXPECT_STREQ(player.GetUrl().CStr(), "first.webm");
    // The extension is compared without regard to case, and the error count below stays at 1.
    player.SetUrl("clip.MP4");
    EXPECT_STREQ(player.GetUrl().CStr(), "clip.MP4");
    EXPECT_EQ(player.GetSource(), 1);
    EXPECT_EQ(Count(VideoPlayerEvent::kErrorReceived), 1u);
}

// A file URL plays the file it names; the player keeps the URL as given.
TEST_F(VideoPlayerTest, AFileUrlOpensItsPath)
{
    // The forms cover the scheme in capitals, a bare path, localhost as the host, a single slash
    // and a percent escape, where %69 is the letter i.
    for (const char* url : {"file:///clips/clip.mp4", "FILE:///clips/clip.mp4", "/clips/clip.mp4",
                            "file://localhost/clips/clip.mp4", "file:/clips/clip.mp4", "file:///clips/cl%69p.mp4"})
    {
        SCOPED_TRACE(url);
        VideoPlayer& player = MakePlayer();
        player.SetPlayOnAwake(false);
        player.SetUrl(url);
        // The path is static, so without this an earlier URL's result would satisfy the check for
        // one that never reached the decoder.
        FakeVideoDecoder::s_LastPath.clear();
        player.Play();
        ASSERT_NE(player.GetPlayback(), nullptr);
        EXPECT_EQ(FakeVideoDecoder::s_LastPath, "/clips/clip.mp4");
        EXPECT_STREQ(player.GetUrl().CStr(), url);
        // The count runs across the whole loop. It must still be 0 at the end for the single error
        // of the last URL to be told apart.
        EXPECT_EQ(Count(VideoPlayerEvent::kErrorReceived), 0u);
        player.Stop();
    }
    // Another machine's file is not played, and says so through the event.
    VideoPlayer& player = MakePlayer();
    player.SetPlayOnAwake(false);
    player.SetUrl("file://server/clips/clip.mp4");
    player.Play();
    EXPECT_EQ(player.GetPlayback(), nullptr);
    EXPECT_EQ(Count(VideoPlayerEvent::kErrorReceived), 1u);
}

TEST_F(VideoPlayerTest, MissingSourceOrDecoderRaisesCantPlay)
{
    VideoPlayer& player = MakePlayer();
    player.SetPlayOnAwake(false);
    player.SetUrl("gone.webm");
    // Replaced after the URL is set and before Play. The extension is accepted, so the failure
    // comes from making the decoder, and no started event may follow it.
    GetVideoPlaybackSettings().createDecoder = [](VideoMediaKind) -> VideoMediaDecoder* { return nullptr; };
    player.Play();
    EXPECT_EQ(player.GetPlayback(), nullptr);
    ASSERT_EQ(Count(VideoPlayerEvent::kErrorReceived), 1u);
    EXPECT_EQ(s_Events.back().message, "Can't play movie [gone.webm]");
    EXPECT_EQ(Count(VideoPlayerEvent::kStarted), 0u);
}

TEST_F(VideoPlayerTest, TimeSetBeforePrepareSeeksWithoutEvent)
{
    VideoPlayer& player = MakeClipPlayer(300);
    // There is no playback to seek yet, so the player keeps the time itself, in seconds.
    player.SetTime(5.0);
    EXPECT_EQ(player.GetPendingSeek(), 5.0);
    player.Prepare();
    ASSERT_NE(player.GetPlayback(), nullptr);
    // Prepare hands the stored time on as a frame, 5.0 * 30 = 150, and the player's own value goes
    // back to -1, which stands for no seek.
    EXPECT_EQ(PlaybackOf(player).GetPendingSeekFrame(), 150);
    EXPECT_EQ(player.GetPendingSeek(), -1.0);
    // Ten steps cover the seek and the 8 frames that make a 16-frame queue prepared.
    Decode(10);
    // Several updates, so that a prepare event raised twice or a seek event coming late would show
    // up in the counts.
    for (int i = 0; i < 3; ++i)
        VideoPlayerManager::Get()->UpdatePlayers();
    EXPECT_TRUE(player.IsPrepared());
    EXPECT_EQ(Count(VideoPlayerEvent::kSeekCompleted), 0u);
    EXPECT_EQ(Count(VideoPlayerEvent::kPrepareCompleted), 1u);

    // A seek on a prepared player reports when its frame is shown.
    player.SetFrame(200);
    Decode(10);
    VideoPlayerManager::Get()->UpdatePlayers();
    EXPECT_EQ(Count(VideoPlayerEvent::kSeekCompleted), 1u);
}

TEST_F(VideoPlayerTest, PreparedOnlyAfterTheFirstFrameAndIdleAfterStop)
{
    VideoPlayer& player = MakeClipPlayer(10);
    player.Play();
    // Started is raised by Play itself, before a single frame has been decoded.
    EXPECT_EQ(Count(VideoPlayerEvent::kStarted), 1u);
    EXPECT_FALSE(player.IsPrepared());
    EXPECT_EQ(player.GetTexture(), nullptr);
    // An update with an empty queue changes nothing.
    VideoPlayerManager::Get()->UpdatePlayers();
    EXPECT_FALSE(player.IsPrepared());
    // Five frames are half of this clip's 10-frame queue, enough for the playback to be prepared.
    // The player follows on the next update, when the first frame is shown, and hands out its
    // output texture from then on.
    Decode(5);
    VideoPlayerManager::Get()->UpdatePlayers();
    EXPECT_TRUE(player.IsPrepared());
    EXPECT_EQ(player.GetTexture(), static_cast<Texture*>(player.GetOutputTexture()));
    // Stop drops the playback, and with it the prepared state and the texture. The player is back
    // where it was before Play.
    player.Stop();
    EXPECT_FALSE(player.IsPrepared());
    EXPECT_EQ(player.GetTexture(), nullptr);
    EXPECT_EQ(player.GetPlayback(), nullptr);
}

TEST_F(VideoPlayerTest, FrameIsTheTimeTimesTheRateRounded)
{
    VideoPlayer& player = MakeClipPlayer(300);
    // Without a playback both answers are 0.
    EXPECT_EQ(player.GetFrame(), 0);
    EXPECT_EQ(player.GetTime(), 0.0);
    player.Prepare();
    // 2.0 seconds * 30 frames per second = 60, well inside the 300-frame clip.
    PlaybackOf(player).SetClock(2.0);
    EXPECT_EQ(player.GetFrame(), 60);
    EXPECT_EQ(player.GetFrameRate(), 30.0);
}

TEST_F(VideoPlayerTest, ResetChoosesTheRenderModeFromTheComponents)
{
    VideoPlayer& withRenderer = MakePlayer({"MeshRenderer"});
    // A renderer on the same game object gives mode 3 and becomes the target, a camera gives mode
    // 0 and does the same, and with neither the mode is 2. An audio source changes the audio mode
    // from 2 to 1 and takes track 0.
    withRenderer.Reset();
    EXPECT_EQ(withRenderer.GetRenderMode(), 3);
    EXPECT_NE(withRenderer.GetTargetMaterialRenderer(), nullptr);
    VideoPlayer& withCamera = MakePlayer({"Camera", "AudioSource"});
    withCamera.Reset();
    EXPECT_EQ(withCamera.GetRenderMode(), 0);
    EXPECT_NE(withCamera.GetTargetCamera(), nullptr);
    EXPECT_EQ(withCamera.GetAudioOutputMode(), 1);
    EXPECT_NE(withCamera.GetTargetAudioSource(0), nullptr);
    VideoPlayer& bare = MakePlayer();
    // With no components to go by, the player still gets one controlled track, enabled and at full
    // volume.
    bare.Reset();
    EXPECT_EQ(bare.GetRenderMode(), 2);
    EXPECT_EQ(bare.GetAudioOutputMode(), 2);
    EXPECT_EQ(bare.GetControlledAudioTrackCount(), 1);
    EXPECT_TRUE(bare.IsAudioTrackEnabled(0));
    EXPECT_EQ(bare.GetDirectAudioVolume(0), 1.0f);
}

TEST_F(VideoPlayerTest, TargetAudioSourceGrowsTheArrayAndMovesBetweenTracks)
{
    VideoPlayer& player = MakePlayer({"AudioSource"});
    player.Reset();
    AudioSource* a = player.GetGameObject()->FindComponent<AudioSource>();
    // Reset gave the audio source to track 0. It is taken off so that the next call starts from a
    // source that has no track.
    player.SetTargetAudioSource(0, nullptr);
    // Setting index 2 grows the array to 3 entries, and the skipped entry 1 is null.
    player.SetTargetAudioSource(2, a);
    ASSERT_EQ(player.GetTargetAudioSources().Size(), 3u);
    EXPECT_EQ(player.GetTargetAudioSource(0), nullptr);
    EXPECT_EQ(player.GetTargetAudioSource(1), nullptr);
    EXPECT_EQ(player.GetTargetAudioSource(2), a);
    // A source serves one track at a time, so giving it to track 0 clears track 2. The array keeps
    // its length.
    player.SetTargetAudioSource(0, a);
    EXPECT_EQ(player.GetTargetAudioSource(0), a);
    EXPECT_EQ(player.GetTargetAudioSource(2), nullptr);
}

TEST_F(VideoPlayerTest, TrackQueriesWithoutPlaybackComeFromTheClip)
{
    VideoPlayer& player = MakeClipPlayer(10);
    // No playback exists yet, so the language and the channel count come from the clip. An index
    // past its tracks, 5 here, gives 0 channels and not an error.
    EXPECT_STREQ(player.GetAudioLanguageCode(0).CStr(), "en");
    EXPECT_EQ(player.GetAudioChannelCount(0), 2);
    EXPECT_EQ(player.GetAudioChannelCount(5), 0);
    // The getter asks the playback, and while there is none it answers false whatever was set.
    player.SetDirectAudioMute(0, true);
    EXPECT_FALSE(player.GetDirectAudioMute(0)); // the playback's answer
}

// Output.

TEST(VideoPlayerOutputTest, PictureSizeByAspectRatio)
{
    struct Case
    {
        int32_t aspect;
        float width, height;
    };
    // A 1920 x 1080 picture in a 1000 x 1000 area. Mode 0 keeps the picture's own size, mode 1
    // fits the height (1000 * 1920 / 1080 = 1777.78), mode 2 fits the width (1000 * 1080 / 1920 =
    // 562.5) and mode 5 stretches to the area.
    for (const Case& c : {Case{0, 1920.0f, 1080.0f}, Case{1, 1777.7778f, 1000.0f}, Case{2, 1000.0f, 562.5f},
                          Case{3, 1000.0f, 562.5f}, Case{4, 1000.0f, 562.5f}, Case{5, 1000.0f, 1000.0f}})
    {
        SCOPED_TRACE(c.aspect);
        float w = 0.0f, h = 0.0f;
        VideoPlayer::ComputePictureSize(c.aspect, 1920, 1080, 1000.0f, 1000.0f, w, h);
        EXPECT_NEAR(w, c.width, 0.01f);
        EXPECT_NEAR(h, c.height, 0.01f);
    }
}

TEST_F(VideoPlayerTest, NearPlaneEventFollowsTheAlpha)
{
    VideoPlayer& player = MakePlayer({"Camera"});
    player.Reset();
    // Set before the mode, because binding reads the alpha: 0.5 selects event 2, while full alpha
    // selects event 1.
    player.SetTargetCameraAlpha(0.5f);
    player.SetRenderMode(1);
    EXPECT_EQ(player.GetBoundCameraEvent(), 2);
    player.SetTargetCameraAlpha(1.0f);
    EXPECT_EQ(player.GetBoundCameraEvent(), 2); // moves only on the next bind
    // Leaving mode 1 and coming back binds again, and that is when the new alpha of 1.0 is taken
    // up.
    player.SetRenderMode(0);
    player.SetRenderMode(1);
    EXPECT_EQ(player.GetBoundCameraEvent(), 1);
    // Mode 4 does not draw through a camera, so the event is unbound.
    player.SetRenderMode(4);
    EXPECT_EQ(player.GetBoundCameraEvent(), VideoPlayer::kNoCameraEvent);
}

TEST_F(VideoPlayerTest, NothingIsDrawnBeforeTheFirstFrame)
{
    LoggingGfxDevice device;
    SetGfxDeviceForThread(&device);
    VideoPlayer& player = MakeClipPlayer(10);
    player.SetRenderMode(0);
    player.Play();
    // Enough frames to be prepared, but UpdatePlayers is not called, so none has been presented
    // and the draw below must issue nothing.
    Decode(5);
    player.RenderToTarget(0.0f, 0.0f, 100.0f, 100.0f);
    EXPECT_EQ(device.CountCalls(kGfxOp_ImmediateBegin), 0);
    // The device is a local, so the thread must stop pointing at it before the test returns.
    SetGfxDeviceForThread(nullptr);
}
} // namespace

namespace
{
TEST_F(VideoPlayerTest, ApplicationPausePausesPlayingPlayersAndResumesThem)
{
    VideoPlayer& player = MakeClipPlayer(10);
    player.Play();
    EXPECT_TRUE(player.IsPlaying());
    // Pauses the player and the shared playback clock together. Both are checked, since a clock
    // left paused would freeze a player that says it is playing.
    VideoPlayerManager::Get()->SetPaused(true);
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_TRUE(VideoPlaybackManager::Get()->IsClockPaused());
    VideoPlayerManager::Get()->SetPaused(false);
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_FALSE(VideoPlaybackManager::Get()->IsClockPaused());
}

TEST_F(VideoPlayerTest, PresentedFramesGetAnOutputTextureAndRenderTextureTargetsAreClearedFirst)
{
    LoggingGfxDevice device;
    SetGfxDeviceForThread(&device);
    VideoPlayer& player = MakeClipPlayer(10);
    player.SetRenderMode(2);
    RenderTexture* target = Object::Produce<RenderTexture>();
    // Against a square target the 4 x 2 picture becomes 1000 x 500, half the height. Centred, it
    // leaves a quarter above and below, hence the 0.25 and 0.75 in the expected vertices.
    target->SetWidth(1000);
    target->SetHeight(1000);
    player.SetTargetTexture(target);
    player.Play();
    Decode(5);
    // Presents the first frame, which creates the output texture that the target is later drawn
    // from.
    VideoPlayerManager::Get()->UpdatePlayers();
    ASSERT_TRUE(player.IsPrepared());
    ASSERT_NE(player.GetOutputTexture(), nullptr);
    // Drops what the update logged, so that the lines below come from RenderToTextureTargets.
    device.ClearLog();
    VideoPlayerManager::Get()->RenderToTextureTargets();
    std::vector<std::string> calls;
    // Finding the text at position 0 with rfind is a test for the start of the line. The kept
    // lines stay in order, so the comparison also proves that the clear comes before the quad.
    for (const std::string& line : device.GetLog())
        if (line.rfind("Clear(", 0) == 0 || line.rfind("ImmediateVertex", 0) == 0)
            calls.push_back(line);
    // A 4 x 2 picture fitted to the width of a square target.
    EXPECT_EQ(calls, (std::vector<std::string>{"Clear(7, {0, 0, 0, 0}, 1, 0)", "ImmediateVertex(0, 0.25, 0)",
                                               "ImmediateVertex(0, 0.75, 0)", "ImmediateVertex(1, 0.75, 0)",
                                               "ImmediateVertex(1, 0.25, 0)"}));
    // The player and the target are released while the logging device is still set for the thread.
    player.Stop();
    DestroyObjectInstance(target);
    SetGfxDeviceForThread(nullptr);
}
} // namespace

namespace
{
TEST_F(VideoPlayerTest, LoopPointEventMayStopThePlayer)
{
    // Stop runs inside the event, so the playback disappears while UpdatePlayers is still working
    // on this player. Code that raises the event must not touch the playback afterwards without
    // checking for it.
    SetVideoPlayerEventSink(
        [](VideoPlayer& player, VideoPlayerEvent event, const char*, int64_t)
        {
            if (event == VideoPlayerEvent::kLoopPointReached)
            {
                // Record is not installed in this test, so the event is added here for Count to
                // find.
                s_Events.push_back({event, "", 0});
                player.Stop();
            }
        });
    VideoPlayer& player = MakeClipPlayer(3);
    player.Play();
    // The handler may have stopped the player, and PlaybackOf needs a playback, so it is checked
    // on each round. Frame 2 is the clip's last and raises the event.
    for (int frame = 0; frame < 3 && player.GetPlayback() != nullptr; ++frame)
    {
        Decode(3);
        PlaybackOf(player).SetClock(double(frame) / 30.0);
        VideoPlayerManager::Get()->UpdatePlayers();
    }
    EXPECT_EQ(Count(VideoPlayerEvent::kLoopPointReached), 1u);
    EXPECT_EQ(player.GetPlayback(), nullptr);
}
} // namespace

namespace
{
// A prefab bundle whose "Screen" lists a player stored as the "Owner"'s,
// which does not list it: the load removes it from the screen and attaches it
// to its owner, so it goes with the owner however the bundle is unloaded
// (the shut-down's scene pass destroys kept game objects with what they list).
TEST_F(VideoPlayerTest, APlayerStoredUnderAnotherGameObjectJoinsItAndGoesWithIt)
{
    // Paired with the release at the end of the test, and the registry is made anew at both ends
    // so that loaded files are not carried in or out.
    GetFileSystem().AcquireMemoryHandler();
    DestroySerializedFileRegistry();
    CreateSerializedFileRegistry();
    const char* classes[] = {"Transform", nullptr};
    GameObject* screen = CreateEngineGameObject("Screen", classes);
    GameObject* owner = CreateEngineGameObject("Owner", classes);
    VideoPlayer* stored = Object::Produce<VideoPlayer>();
    // The order makes the mismatch: the player is first listed by the screen, then its own
    // reference is turned to the owner, which does not list it.
    screen->AttachComponentSilently(*stored);
    stored->SetGameObjectInternal(owner);
    ComposedBundleFile description;
    description.bundleName = "props";
    description.assets.push_back(
        {"assets/props/screen.prefab", {screen, screen->GetTransform(), stored, owner, owner->GetTransform()}});
    const std::vector<uint8_t> archive = ComposeBundleArchive({{"CAB-props", 4, ComposeAssetBundleFile(description)}},
                                                              ComposedBundleCompression::kLz4Chunked);
    // The mismatch is taken apart by hand. The screen drops the player from its list and the
    // player drops its owner, so destroying it leaves no entry behind for the hierarchies
    // destroyed next.
    screen->ForgetDeletedComponent(stored);
    stored->SetGameObjectInternal(nullptr);
    DestroyObjectInstance(stored);
    // The originals must be gone before loading, because the search by type below expects a single
    // player.
    DestroyObjectHierarchy(*screen);
    DestroyObjectHierarchy(*owner);

    for (bool unloadAll : {true, false})
    {
        SCOPED_TRACE(unloadAll ? "Unload(true)" : "Unload(false)");
        // In place before the load, so that both repair messages are caught.
        LogEntryCapture log;
        AssetBundle* bundle = LoadAssetBundleFromMemory(archive.data(), archive.size(), 0);
        ASSERT_NE(bundle, nullptr);
        std::vector<Object*> assets;
        LoadAssets(*bundle, AllEntries(*bundle), nullptr, false, assets);
        // The prefab's five objects count as one asset, its root.
        ASSERT_EQ(assets.size(), 1u);
        GameObject* loadedScreen = ObjectCast<GameObject>(assets[0]);
        ASSERT_NE(loadedScreen, nullptr);
        DynamicArray<int32_t> players(kMemTempAlloc);
        FindAllDerivedInstanceIDs(TypeOf<VideoPlayer>(), players);
        ASSERT_EQ(players.Size(), 1u);
        // The ID is kept because the pointer may be dangling after the unload, while a lookup by
        // ID can still tell whether the player exists.
        const int32_t playerID = players[0];
        VideoPlayer* player = ObjectCast<VideoPlayer>(FindInstanceIDInMap(playerID));
        GameObject* loadedOwner = player->GetGameObject();
        ASSERT_NE(loadedOwner, nullptr);
        EXPECT_STREQ(loadedOwner->GetName(), "Owner");
        // An index of 0 or more means the game object lists the player, and a negative one that it
        // does not.
        EXPECT_GE(loadedOwner->GetComponentIndex(player), 0);
        EXPECT_LT(loadedScreen->GetComponentIndex(player), 0);
        const std::vector<std::string> messages = log.Messages();
        for (const char* message : {"Failed to load component (VideoPlayer)! Removing it!",
                                    "CheckConsistency: GameObject does not reference component VideoPlayer. Fixing."})
            EXPECT_NE(std::find(messages.begin(), messages.end(), message), messages.end()) << message;

        UnloadAssetBundle(bundle, unloadAll);
        // Unload(false) keeps the loaded objects, so the test destroys both game objects itself.
        // The player has to go with its owner, just as it does when Unload(true) removes
        // everything.
        if (!unloadAll)
        {
            DestroyObjectHierarchy(*loadedScreen);
            DestroyObjectHierarchy(*loadedOwner);
        }
        if (VideoPlayer* left = ObjectCast<VideoPlayer>(FindInstanceIDInMap(playerID)))
        {
            ADD_FAILURE() << "the player outlived the game object it claims";
            // After a failure the player is detached from a game object that is already gone and
            // then destroyed, so the second pass again finds one player.
            left->SetGameObjectInternal(nullptr);
            DestroyObjectInstance(left);
        }
    }
    DestroySerializedFileRegistry();
    CreateSerializedFileRegistry();
    GetFileSystem().ReleaseMemoryHandler();
}
} // namespace
