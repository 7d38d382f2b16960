// Sources, listeners and clips beyond the basics: the low-pass distance
// curve, filters added beside a working source or listener, older source
// data brought up to date, clips that answer from their run-time sound, and
// what a reset of the sound system leaves of idle components and video
// feeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/Tests/AudioComponentFixture.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Persistence/Serialize/Tests/GuidedReadTestSupport.h"
#include "Runtime/Shell/Objects/AddComponent.h"

namespace
{
class AudioSourceBehaviourTest : public AudioComponentTest
{
protected:
    GameObject* MakeObject(const char* name, const char* const* classes)
    {
        GameObject* gameObject = CreateGameObjectFromList(name, true, 0, classes);
        m_Objects.push_back(gameObject);
        return gameObject;
    }
    // The first unit under a channel group's head: where addDSP puts a unit.
    static FMOD::DSP* FirstUnitOf(FMOD::ChannelGroup* group)
    {
        FMOD::DSP* head = nullptr;
        FMOD::DSP* first = nullptr;
        if (group == nullptr || group->getDSPHead(&head) != FMOD::OK || head == nullptr)
            return nullptr;
        head->getInput(0, &first, nullptr);
        return first;
    }
};

AnimationCurve Curve(std::initializer_list<AnimationCurve::KeyframeType> keys)
{
    AnimationCurve curve;
    curve.AssignKeys(keys.begin(), keys.end());
    return curve;
}
} // namespace

// The low-pass filter beside a source follows its curve over the distance
// to the listener, read at distance / MaxDistance; the curve's value (not
// the distance) is held to [0, 1] before it becomes a cutoff.
TEST_F(AudioSourceBehaviourTest, TheLowPassCurveIsReadAtTheListenersDistance)
{
    const char* listenerClasses[] = {"Transform", "AudioListener", nullptr};
    MakeObject("Ears", listenerClasses);
    const char* sourceClasses[] = {"Transform", "AudioSource", "AudioLowPassFilter", nullptr};
    GameObject* gameObject = MakeObject("Muffled", sourceClasses);
    AudioSource* source = gameObject->FindComponent<AudioSource>();
    source->SetPlayOnAwake(false);
    source->SetClip(MakeClip());
    source->SetMaxDistance(10.0f);
    AudioLowPassFilter* lowPass = gameObject->FindComponent<AudioLowPassFilter>();
    // A straight fall from 1 to 0 over the normalised distance.
    AnimationCurve::KeyframeType falling[2] = {{0.0f, 1.0f}, {1.0f, 0.0f}};
    for (AnimationCurve::KeyframeType& key : falling)
        key.inSlope = key.outSlope = -1.0f;
    struct Case
    {
        AnimationCurve curve;
        float distance;
        float cutoff;
    };
    const Case cases[] = {
        {Curve({falling[0], falling[1]}), 5.0f, 0.5f * 21990.0f + 10.0f},
        {Curve({falling[0], falling[1]}), 2.0f, 0.8f * 21990.0f + 10.0f},
        {Curve({{0.0f, 2.0f}, {1.0f, 2.0f}}), 3.0f, 22000.0f},
        {Curve({{0.0f, -1.0f}, {1.0f, -1.0f}}), 3.0f, 10.0f},
    };
    for (const Case& c : cases)
    {
        gameObject->GetTransform()->SetPosition(Vector3f(c.distance, 0.0f, 0.0f));
        lowPass->lowpassLevelCustomCurve = c.curve;
        source->Play(0.0);
        ASSERT_NE(nullptr, lowPass->GetExistingDSP());
        source->UpdateChannels();
        float cutoff = 0.0f;
        lowPass->GetExistingDSP()->getParameter(0, &cutoff);
        EXPECT_NEAR(c.cutoff, cutoff, 0.05f) << c.distance;
    }
}

// A filter added beside a source that plays, or beside a listener, takes
// its place in the chain at once: the source's wet group, or the effects
// group the listener's filters sit on.
TEST_F(AudioSourceBehaviourTest, FiltersAddedBesideASourceOrListenerJoinItsChain)
{
    AudioSource* source = MakeSource("Playing", MakeClip());
    source->Play(0.0);
    ASSERT_NE(nullptr, source->GetWetGroup());
    GameObject& sourceObject = *source->GetGameObject();
    auto* echo = static_cast<AudioEchoFilter*>(AddComponentByName(sourceObject, "AudioEchoFilter", nullptr));
    ASSERT_NE(nullptr, echo);
    ASSERT_NE(nullptr, echo->GetExistingDSP());
    EXPECT_EQ(echo->GetExistingDSP(), FirstUnitOf(source->GetWetGroup()));

    const char* listenerClasses[] = {"Transform", "AudioListener", nullptr};
    GameObject* ears = MakeObject("Ears", listenerClasses);
    auto* distortion = static_cast<AudioDistortionFilter*>(AddComponentByName(*ears, "AudioDistortionFilter", nullptr));
    ASSERT_NE(nullptr, distortion);
    ASSERT_NE(nullptr, distortion->GetExistingDSP());
    EXPECT_EQ(distortion->GetExistingDSP(), FirstUnitOf(m_Manager->GetChannelGroup_FX_IgnoreVolume()));
}

namespace
{
// Source data of the first version: the volume rolled off by a factor.
struct SourceVersion1
{
    float m_Volume = 1.0f, m_Pitch = 1.0f, m_MinVolume = 0.0f, m_MaxVolume = 1.0f, m_RolloffFactor = 1.0f;
    static const char* GetTypeString() { return "AudioSource"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(m_Volume, "m_Volume");
        transfer.Transfer(m_Pitch, "m_Pitch");
        transfer.Transfer(m_MinVolume, "m_MinVolume");
        transfer.Transfer(m_MaxVolume, "m_MaxVolume");
        transfer.Transfer(m_RolloffFactor, "m_RolloffFactor");
    }
};

// Source data of the second version: curves keyed by distance.
struct SourceVersion2
{
    float MaxDistance = 20.0f;
    AnimationCurve rolloffCustomCurve, panLevelCustomCurve, spreadCustomCurve, reverbZoneMixCustomCurve;
    static const char* GetTypeString() { return "AudioSource"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(MaxDistance, "MaxDistance");
        transfer.Transfer(rolloffCustomCurve, "rolloffCustomCurve");
        transfer.Transfer(panLevelCustomCurve, "panLevelCustomCurve");
        transfer.Transfer(spreadCustomCurve, "spreadCustomCurve");
        transfer.Transfer(reverbZoneMixCustomCurve, "reverbZoneMixCustomCurve");
    }
};
} // namespace

// First-version data becomes a custom rolloff whose curve, read at
// distance / MaxDistance, gives the old volume at each of its keys.
TEST_F(AudioSourceBehaviourTest, FirstVersionDataRollsOffAsItDid)
{
    SourceVersion1 old;
    old.m_Volume = 0.8f;
    old.m_RolloffFactor = 2.0f;
    const StoredLayout stored = StoreLayout(old);
    AudioSource* source = MakeSource("Old", nullptr);
    ASSERT_TRUE(ReadObjectGuided(*source, stored));
    EXPECT_TRUE(source->NeedsUpgrade());
    EXPECT_EQ(AudioSource::kRolloffCustom, source->m_RolloffMode);
    EXPECT_EQ(1.0f, source->rolloffCustomCurve.GetKey(source->rolloffCustomCurve.GetKeyCount() - 1).time);
    // The old gain: volume / ((d - 1) x factor + 1) where that divides by
    // more than 0, else the volume; held to [minimum, maximum].
    auto gain = [](float d)
    {
        const float denominator = (d - 1.0f) * 2.0f + 1.0f;
        return std::clamp(denominator > 0.0f ? 0.8f / denominator : 0.8f, 0.0f, 1.0f);
    };
    float distance = 0.1f;
    for (int doubling = 0; doubling < 12; ++doubling, distance *= 2.0f)
        EXPECT_NEAR(gain(distance), source->CalculateRolloff(distance), 1e-5f) << distance;
    EXPECT_NEAR(gain(500.0f), source->CalculateRolloff(500.0f), 1e-5f);
}

// Second-version curves keyed by distance are put on MaxDistance's scale;
// the reverb-zone mix kept its times. A 2D clip under old data makes the
// source fully 2D without reverb-zone send.
TEST_F(AudioSourceBehaviourTest, SecondVersionCurvesAreNormalised)
{
    SourceVersion2 old;
    for (AnimationCurve* curve :
         {&old.rolloffCustomCurve, &old.panLevelCustomCurve, &old.spreadCustomCurve, &old.reverbZoneMixCustomCurve})
        *curve = Curve({{10.0f, 0.5f}});
    const StoredLayout stored = StoreLayout(old);
    AudioSource* source = MakeSource("Older", nullptr);
    ASSERT_TRUE(ReadObjectGuided(*source, stored));
    EXPECT_TRUE(source->NeedsUpgrade());
    EXPECT_EQ(20.0f, source->GetMaxDistance());
    EXPECT_EQ(0.5f, source->spreadCustomCurve.GetKey(0).time);
    EXPECT_EQ(0.5f, source->rolloffCustomCurve.GetKey(0).time);
    EXPECT_EQ(0.5f, source->panLevelCustomCurve.GetKey(0).time);
    EXPECT_EQ(10.0f, source->reverbZoneMixCustomCurve.GetKey(0).time);

    AudioClip* clip = MakeClip();
    source->m_AudioClip = clip;
    source->CheckConsistency();
    EXPECT_EQ(0.0f, source->GetSpatialBlend());
    EXPECT_EQ(0.0f, source->GetReverbZoneMix());
    EXPECT_EQ(0.5f, source->spreadCustomCurve.GetKey(0).value);
}

// A recording is a legacy clip: it answers length, samples, channels and
// rate from its sound, whatever its header holds, and is loaded for scripts.
TEST_F(AudioSourceBehaviourTest, ARecordingAnswersFromItsSound)
{
    AudioClip* clip = m_Manager->StartRecording(0, true, 2, 22050);
    ASSERT_NE(nullptr, clip);
    m_Clips.push_back(clip);
    ASSERT_NE(nullptr, clip->GetLegacyData());
    clip->m_Frequency = 0;
    clip->m_Channels = 0;
    clip->m_Length = 0.0f;
    EXPECT_EQ(22050, clip->GetFrequency());
    EXPECT_EQ(1, clip->GetChannelCount());
    EXPECT_EQ(44100, clip->GetSampleCount());
    EXPECT_FLOAT_EQ(2.0f, clip->GetLength());
    EXPECT_TRUE(clip->IsReadyToPlay());
    EXPECT_EQ(2, clip->GetScriptLoadState());
    m_Manager->GetFMODSystem()->recordStop(0);
}

// A downloaded clip is not loaded for scripts until its bytes are there;
// then its sample count is its sound's. A stream the type of whose URL is
// unknown makes no clip (and the stream goes with it).
TEST_F(AudioSourceBehaviourTest, DownloadedClipsReportTheirLoadAndTheirSound)
{
    auto* download = new AudioByteStream(uint32_t(m_Wav.size()));
    AudioClip* clip = AudioClip::CreateFromStream(download, "http://h/sounds/blip.WAV", false, false, 0);
    ASSERT_NE(nullptr, clip);
    m_Clips.push_back(clip);
    EXPECT_EQ(3, clip->GetLegacyData()->m_FeedState);
    EXPECT_EQ(0, clip->GetScriptLoadState());
    EXPECT_EQ(0, clip->GetSampleCount());
    download->Append(m_Wav.data(), m_Wav.size());
    EXPECT_EQ(2, clip->GetScriptLoadState());
    EXPECT_EQ(0, clip->GetLegacyData()->m_FeedState);
    EXPECT_EQ(100, clip->GetSampleCount());
    EXPECT_EQ(48000, clip->GetFrequency());

    LogCapture log;
    EXPECT_EQ(nullptr, AudioClip::CreateFromStream(new AudioByteStream(4), "http://h/dir.v2/file", false, false, 0));
    EXPECT_EQ(1u, log.Count("Unable to determine the audio type from the URL (http://h/dir.v2/file) . Please specify "
                            "the type."));
}

// An asset clip's load states reach scripts as 0 unloaded, 1 loading,
// 2 loaded and 3 failed.
TEST_F(AudioSourceBehaviourTest, AssetClipLoadStatesForScripts)
{
    AudioClip* clip = MakeClip();
    clip->m_PreloadAudioData = false;
    EXPECT_EQ(0, clip->GetScriptLoadState());
    clip->LoadAudioData();
    EXPECT_EQ(2, clip->GetScriptLoadState());
    AudioClip* broken = MakeClip();
    broken->m_Resource.m_Offset = 1; // not a WAV there
    broken->m_LoadInBackground = true;
    broken->LoadAudioData();
    EXPECT_EQ(1, broken->GetScriptLoadState());
}

// A video feed outlives a reset of the sound system: its voice and DSP go
// with the old kit system (the video player still writes its ring), and the
// feed is destroyed without touching them.
TEST_F(AudioSourceBehaviourTest, VideoFeedsGiveUpTheirVoiceWhenTheKitCloses)
{
    // One source plays; the other was disabled and left the manager.
    AudioSource* playing = MakeSource("Video", nullptr);
    AudioSource* disabled = MakeSource("Paused video", nullptr);
    std::vector<std::pair<AudioSource*, VideoAudioFeed*>> feeds;
    for (AudioSource* source : {playing, disabled})
    {
        feeds.emplace_back(source, source->CreateVideoAudioFeed(2, 48000));
        ASSERT_NE(nullptr, feeds.back().second);
        ASSERT_NE(nullptr, feeds.back().second->dsp);
    }
    disabled->SetEnabled(false);
    ASSERT_TRUE(m_Manager->SetConfiguration(m_Manager->GetConfiguration()));
    for (auto [source, feed] : feeds)
    {
        EXPECT_EQ(nullptr, feed->dsp) << source->GetName();
        EXPECT_FALSE(feed->channel.IsValid());
        EXPECT_EQ(1u, source->GetVideoFeedCount());
        const std::vector<float> samples(8, 0.5f);
        EXPECT_EQ(8u, WriteVideoAudio(feed->ring, samples.data(), samples.size()));
        source->DestroyVideoAudioFeed(feed);
        EXPECT_EQ(0u, source->GetVideoFeedCount());
    }
}

// A reset of the sound system reaches components out of the manager's
// lists too: a source that played and stopped, a disabled reverb zone and a
// filter with no source give up their kit objects with the old system, and
// make new ones when they are used again.
TEST_F(AudioSourceBehaviourTest, AResetReachesIdleComponents)
{
    AudioSource* source = MakeSource("Stopped", MakeClip());
    source->Play(0.0);
    source->Stop(true);
    ASSERT_NE(nullptr, source->GetDryGroup());
    const char* zoneClasses[] = {"Transform", "AudioReverbZone", nullptr};
    AudioReverbZone* zone = MakeObject("Zone", zoneClasses)->FindComponent<AudioReverbZone>();
    zone->SetEnabled(false);
    ASSERT_NE(nullptr, zone->GetReverb());
    const char* filterClasses[] = {"Transform", "AudioEchoFilter", nullptr};
    AudioEchoFilter* echo = MakeObject("Echo", filterClasses)->FindComponent<AudioEchoFilter>();
    ASSERT_NE(nullptr, echo->GetDSP());

    ASSERT_TRUE(m_Manager->SetConfiguration(m_Manager->GetConfiguration()));
    EXPECT_EQ(nullptr, source->GetDryGroup());
    EXPECT_EQ(nullptr, zone->GetReverb());
    EXPECT_EQ(nullptr, echo->GetExistingDSP());
    source->Play(0.0);
    EXPECT_TRUE(source->GetMainChannel().IsValid());
    EXPECT_NE(nullptr, source->GetDryGroup());
    zone->SetEnabled(true);
    EXPECT_NE(nullptr, zone->GetReverb());
    EXPECT_NE(nullptr, echo->GetDSP());
}
