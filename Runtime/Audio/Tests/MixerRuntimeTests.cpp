// Mixers on the kit: the channel-group tree under "MuteGroup", mute and solo,
// output chaining and its circular check, the bypass rule, suspending a
// silent mixer, exposed parameters and snapshots heard on the output.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Audio/mixer/MixerMath.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Tools/SerializedFile/MixerWriter.h"

namespace
{
// Groups Master, Music (under Master), Drums (under Music) and Voice (under
// Master); parameters: 0 Master volume, 1 pitch, 2 Music volume, 3 a level
// for effects, 4 Drums volume.
ComposedMixer FourGroups(const char* name)
{
    ComposedMixer mixer;
    mixer.name = name;
    // Each entry is name, parent index, volume parameter and pitch parameter. Voice shares volume
    // parameter 0 with Master, and all four groups share pitch parameter 1.
    mixer.groups = {{"Master", -1, 0, 1}, {"Music", 0, 2, 1}, {"Drums", 1, 4, 1}, {"Voice", 0, 0, 1}};
    // The values stand in parameter order, so the two snapshots differ only in parameter 2: Music
    // at 0 dB or at -20 dB.
    mixer.snapshots = {{"Snapshot", {0.0f, 1.0f, 0.0f, 0.0f, 0.0f}, {}, {}},
                       {"Quiet", {0.0f, 1.0f, -20.0f, 0.0f, 0.0f}, {}, {}}};
    mixer.exposed = {{"MusicVolume", 2}};
    return mixer;
}

std::string GroupName(FMOD::ChannelGroup* group)
{
    // A null group gives an empty name, so a missing group shows up as a failed comparison and not
    // as a crash.
    char name[64] = {};
    if (group != nullptr)
        group->getName(name, sizeof(name));
    return name;
}

// Gives each test its own silent manager and keeps the mixers and sounds a test makes, so that
// TearDown can release them before the manager goes.
class MixerRuntimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = StartOfflineAudioManager(&m_Previous);
        ASSERT_NE(nullptr, m_Manager);
    }
    void TearDown() override
    {
        for (FMOD::Sound* sound : m_Sounds)
            if (sound != nullptr)
                sound->release();
        for (ComposedMixerObjects& objects : m_Mixers)
            DestroyMixerObjects(objects);
        // Null when the start failed or when the test has stopped the manager itself; a second
        // stop would destroy it twice.
        if (m_Manager != nullptr)
            StopOfflineAudioManager(m_Manager, m_Previous);
    }
    ComposedMixerObjects& Mixer(const ComposedMixer& description, bool suspend = false)
    {
        std::string error;
        m_Mixers.push_back(MakeMixerObjects(description, error));
        EXPECT_NE(nullptr, m_Mixers.back().mixer) << error;
        if (AudioMixer* mixer = m_Mixers.back().mixer)
        {
            // Set before the mixer joins the manager, so the flag is in place before any run time
            // is built.
            mixer->m_EnableSuspend = suspend;
            mixer->OnCreatedOrLoaded(kAwakeModeDefault); // joins the manager
        }
        return m_Mixers.back();
    }
    // A looping stereo channel of a steady value playing into the group.
    void Play(FMOD::ChannelGroup* group, int16_t value)
    {
        // Stored even when null: the check below then fails the test, and TearDown skips the
        // entry.
        m_Sounds.push_back(PlaySteadyValue(m_Manager->GetFMODSystem(), group, value));
        ASSERT_NE(nullptr, m_Sounds.back());
    }
    // One audio update; the last value of channel 0 of the group's block.
    float Level(FMOD::ChannelGroup* group)
    {
        // An update mixes one block of 1024 frames, which is just what is read back here, so the
        // last element is the level the block ended on.
        m_Manager->Update();
        std::vector<float> wave(1024);
        group->getWaveData(wave.data(), 1024, 0);
        return wave.back();
    }
    // Tells whether the head unit of the master's channel group is processing. The mixer must
    // already have its run time.
    static bool HeadActive(const AudioMixer& mixer)
    {
        FMOD::DSP* head = nullptr;
        bool active = false;
        mixer.GetRuntime()->channelGroups[0]->getDSPHead(&head);
        head->getActive(&active);
        return active;
    }

    AudioManager* m_Manager = nullptr;
    Object* m_Previous = nullptr;
    std::vector<ComposedMixerObjects> m_Mixers;
    std::vector<FMOD::Sound*> m_Sounds;
};

TEST_F(MixerRuntimeTest, GroupsFormATreeAndASoloMutesTheRest)
{
    ComposedMixer description = FourGroups("Solo");
    // Becomes group 4, a child of Drums (2), to show that a solo carries down to children.
    description.groups.push_back({"Kick", 2, 0, 1});
    description.groups[2].solo = true;
    ComposedMixerObjects& objects = Mixer(description);
    AudioMixer& mixer = *objects.mixer;
    ASSERT_TRUE(mixer.EnsureRuntime());
    const AudioMixerRuntime& runtime = *mixer.GetRuntime();
    // The master hangs under the manager's "FX_UseVol", each group under its parent.
    FMOD::ChannelGroup* parent = nullptr;
    runtime.channelGroups[0]->getParentGroup(&parent);
    EXPECT_EQ(m_Manager->GetChannelGroup_FX_UseVolume(), parent);
    runtime.channelGroups[2]->getParentGroup(&parent);
    EXPECT_EQ(runtime.channelGroups[1], parent);
    bool muted = false;
    runtime.muteGroup->getMute(&muted);
    EXPECT_TRUE(muted);
    EXPECT_EQ("MuteGroup", GroupName(runtime.muteGroup));

    // Drums is soloed: its ancestors and Voice are muted, Drums and its child not.
    const std::vector<std::string> expected = {"MuteGroup", "MuteGroup", "Drums", "MuteGroup", "Kick"};
    for (size_t g = 0; g < expected.size(); ++g)
        EXPECT_EQ(expected[g], GroupName(mixer.GetGroupChannelGroup(objects.groups[g]->m_GroupID))) << g;
    // Differs from the GUIDs of all five groups. An unknown group gives null, not the mute group.
    GUID unknown;
    unknown.data[0] = 99;
    EXPECT_EQ(nullptr, mixer.GetGroupChannelGroup(unknown));

    DynamicArray<AudioMixerGroup*> found(kMemTest);
    // The search looks at the whole path from the root, so all five groups match "Master", and
    // they come in the order of the constant.
    mixer.FindMatchingGroups("Master", found);
    ASSERT_EQ(5u, found.Size());
    EXPECT_EQ(objects.groups[0], found[0]);
    EXPECT_EQ(objects.groups[2], found[2]);
    // Matches Drums and also Kick, whose path runs through Drums. The size of 2, not 7, shows that
    // a search replaces the earlier results.
    mixer.FindMatchingGroups("/Drums", found);
    ASSERT_EQ(2u, found.Size());
    EXPECT_EQ(objects.groups[4], found[1]);
}

TEST_F(MixerRuntimeTest, AMutedGroupHandsOutTheMuteGroup)
{
    ComposedMixer description = FourGroups("Mute");
    // Muting Music also mutes its child Drums, while its parent Master and its sibling Voice keep
    // their own channel groups.
    description.groups[1].mute = true;
    ComposedMixerObjects& objects = Mixer(description);
    const std::vector<std::string> expected = {"Master", "MuteGroup", "MuteGroup", "Voice"};
    for (size_t g = 0; g < expected.size(); ++g)
        EXPECT_EQ(expected[g], GroupName(objects.mixer->GetGroupChannelGroup(objects.groups[g]->m_GroupID))) << g;
}

TEST_F(MixerRuntimeTest, OutputsChainWithoutCircles)
{
    AudioMixer& a = *Mixer(FourGroups("A")).mixer;
    ComposedMixerObjects& bObjects = Mixer(FourGroups("B"));
    AudioMixer& b = *bObjects.mixer;
    // Taken only after B was added, because adding to the vector can move its elements. The
    // reference a stays good either way, as it refers to the mixer object itself.
    ComposedMixerObjects& aObjects = m_Mixers[0];
    b.SetOutputAudioMixerGroup(aObjects.groups[3]);
    FMOD::ChannelGroup* parent = nullptr;
    b.GetRuntime()->channelGroups[0]->getParentGroup(&parent);
    EXPECT_EQ(a.GetRuntime()->channelGroups[3], parent);

    LogCapture log;
    // B already plays into A, so sending A into B's Music would close the circle A, B, A. The call
    // is refused with one error, and A stays without an output group, under the manager's group.
    a.SetOutputAudioMixerGroup(bObjects.groups[1]);
    EXPECT_EQ(1u, log.Count("Cannot set Output Mixer for AudioMixer: A, creates curcular routing."));
    EXPECT_EQ(nullptr, a.m_OutputGroup.Resolve());
    a.GetRuntime()->channelGroups[0]->getParentGroup(&parent);
    EXPECT_EQ(m_Manager->GetChannelGroup_FX_UseVolume(), parent);

    // Stored outputs that loop: the mixer that finds the loop plays into the device.
    ComposedMixerObjects& c = Mixer(FourGroups("C"));
    ComposedMixerObjects& d = Mixer(FourGroups("D"));
    // Writing the fields directly goes around the check in SetOutputAudioMixerGroup, just as
    // outputs read from stored data would, so the circle is only met when the run times are built.
    c.mixer->m_OutputGroup = PPtr<AudioMixerGroup>(d.groups[0]);
    d.mixer->m_OutputGroup = PPtr<AudioMixerGroup>(c.groups[0]);
    ASSERT_TRUE(c.mixer->EnsureRuntime());
    EXPECT_EQ(1u, log.Count("Cannot set Output Mixer for AudioMixer: C, creates curcular routing."));
    c.mixer->WakeOutputChain(); // builds D, which finds the loop too
    EXPECT_EQ(1u, log.Count("Cannot set Output Mixer for AudioMixer: D, creates curcular routing."));

    // Destroying the mixer B outputs into releases B's run time too.
    a.ReleaseRuntime();
    EXPECT_EQ(nullptr, b.GetRuntime());
    // B loses its constant together with its run time.
    EXPECT_EQ(nullptr, b.GetMixerConstant());
}

TEST_F(MixerRuntimeTest, SilentEffectsAreBypassedButReceivesNever)
{
    ComposedMixer description = FourGroups("Bypass");
    // Parameter 3 is at -80 dB in both snapshots, so the effects that use it as wet level are
    // silent whichever snapshot is current.
    description.snapshots[0].values[3] = -80.0f;
    description.snapshots[1].values[3] = -80.0f;
    description.numSideChainBuffers = 1;
    // 0 a low-pass at -80 dB, 1 a receive, 2 a send to it at -80 dB, 3 a
    // send to the low-pass (no buffer: no unit), 4 a low-pass at 0 dB.
    auto effect = [](int32_t type, uint32_t group, uint32_t sendTarget, uint32_t wetLevel)
    {
        ComposedMixerEffect e;
        e.type = type, e.group = group, e.sendTarget = sendTarget, e.wetLevel = wetLevel;
        return e;
    };
    // Marks an effect that sends to no other effect.
    const uint32_t kNone = 0xFFFFFFFFu;
    ComposedMixerEffect lowpass = effect(3, 0, kNone, 3), receive = effect(-4, 1, kNone, 3);
    ComposedMixerEffect send = effect(-3, 0, 1, 3), deadSend = effect(-3, 0, 0, 3), loud = effect(3, 0, kNone, 2);
    // The order matters, since a send names its target by index in this list: 1 is the receive and
    // 0 the low-pass.
    description.effects = {lowpass, receive, send, deadSend, loud};
    LogCapture log;
    ComposedMixerObjects& objects = Mixer(description);
    ASSERT_TRUE(objects.mixer->EnsureRuntime());
    // The streamed message is evaluated only when the check fails, so the empty list is not
    // indexed on success.
    EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0];
    const AudioMixerRuntime& runtime = *objects.mixer->GetRuntime();
    EXPECT_EQ(nullptr, runtime.effectStates[3].dsp);
    // The receive is never bypassed, although its level is -80 dB too. Entry 3 is a filler: that
    // effect has no unit and the loop leaves it out.
    const bool expected[] = {true, false, true, false, false};
    for (int i : {0, 1, 2, 4})
    {
        bool bypass = false;
        ASSERT_NE(nullptr, runtime.effectStates[i].dsp) << i;
        runtime.effectStates[i].dsp->getBypass(&bypass);
        EXPECT_EQ(expected[i], bypass) << i;
    }
    // At -80 dB the gain is exactly 0, not the 0.0001 that the decibel formula would give.
    EXPECT_EQ(0.0f, runtime.effectStates[0].wetGain.load());
    EXPECT_NE(nullptr, runtime.effectStates[0].dryConnection);
    // A send reaches its receive by sharing one side-chain buffer with it.
    EXPECT_EQ(runtime.effectStates[1].sideChainBuffer, runtime.effectStates[2].sideChainBuffer);
}

TEST_F(MixerRuntimeTest, ASuspendingMixerSleepsUntilSomethingPlays)
{
    AudioMixer& sleeper = *Mixer(FourGroups("Sleeper"), true).mixer;
    AudioMixer& awake = *Mixer(FourGroups("Awake"), false).mixer;
    ASSERT_TRUE(sleeper.EnsureRuntime());
    ASSERT_TRUE(awake.EnsureRuntime());
    // A mixer that may suspend is asleep as soon as it is built, before any update; the other one
    // starts active.
    EXPECT_FALSE(HeadActive(sleeper));
    EXPECT_EQ(-1, sleeper.GetRuntime()->levelStates[0].holdOff.load());
    EXPECT_TRUE(HeadActive(awake));
    // Called only for its update, the level is not used. A block of silence neither wakes the
    // sleeper nor puts the other mixer to sleep.
    Level(m_Manager->GetChannelGroup_FX_UseVolume());
    EXPECT_FALSE(HeadActive(sleeper));
    EXPECT_TRUE(HeadActive(awake));

    // 8192 of 32768 is a level of 0.25. It plays into Music, a child group, and one update is
    // enough to wake the master's head.
    Play(sleeper.GetRuntime()->channelGroups[1], 8192);
    Level(m_Manager->GetChannelGroup_FX_UseVolume());
    EXPECT_TRUE(HeadActive(sleeper));
}

TEST_F(MixerRuntimeTest, ExposedParametersAndSnapshotsReachTheOutput)
{
    ComposedMixerObjects& objects = Mixer(FourGroups("Levels"));
    AudioMixer& mixer = *objects.mixer;
    ASSERT_TRUE(mixer.EnsureRuntime());
    FMOD::ChannelGroup* master = mixer.GetRuntime()->channelGroups[0];
    // 16384 of 32768 is 0.5, the level expected at the master while every volume on the way is 0
    // dB.
    Play(mixer.GetRuntime()->channelGroups[1], 16384);
    // The first block after the start is thrown away, and the second is the one measured.
    Level(master);
    const float full = Level(master);
    EXPECT_NEAR(0.5f, full, 0.001f);

    float value = 0.0f;
    EXPECT_TRUE(mixer.SetFloat("MusicVolume", -6.0f));
    EXPECT_TRUE(mixer.GetFloat("MusicVolume", &value));
    EXPECT_EQ(-6.0f, value);
    // Runs one update so that the new value is applied; the next block is then measured. The same
    // pair of calls follows below after each change.
    Level(master);
    // -6 dB is a factor of about 0.501, so the level falls from 0.5 to about 0.25.
    EXPECT_NEAR(full * 0.50105947f, Level(master), 0.001f);
    EXPECT_TRUE(mixer.ClearFloat("MusicVolume"));
    EXPECT_TRUE(mixer.GetFloat("MusicVolume", &value));
    EXPECT_EQ(-6.0f, value); // the evaluated value until the next update
    Level(master);
    EXPECT_TRUE(mixer.GetFloat("MusicVolume", &value));
    EXPECT_EQ(0.0f, value);
    EXPECT_NEAR(full, Level(master), 0.001f);

    LogCapture log;
    EXPECT_FALSE(mixer.SetFloat("Nothing", 1.0f));
    EXPECT_FALSE(mixer.GetFloat("Nothing", &value));
    EXPECT_FALSE(mixer.ClearFloat("Nothing"));
    EXPECT_EQ(3u, log.Count("Exposed name does not exist: Nothing"));

    // The quiet snapshot takes Music to -20 dB; back at the start snapshot.
    mixer.TransitionToSnapshot(objects.snapshots[1], 0.0f);
    Level(master);
    // -20 dB is a factor of about 0.1, so 0.5 falls to about 0.05.
    EXPECT_NEAR(full * 0.10047039f, Level(master), 0.001f);
    mixer.ResetToStartSnapshot();
    Level(master);
    EXPECT_NEAR(full, Level(master), 0.001f);
    AudioMixerSnapshot* both[] = {objects.snapshots[0], objects.snapshots[1]};
    const float weights[] = {1.0f, 1.0f};
    mixer.TransitionToSnapshots(both, weights, 2, 0.0f);
    Level(master);
    // Equal weights average the decibel values: 0 and -20 give -10 dB, a factor of about 0.316.
    // Averaging the linear gains would give about 0.55 instead.
    EXPECT_NEAR(full * MixerDecibelToLinear(-10.0f), Level(master), 0.001f);
}

TEST_F(MixerRuntimeTest, AMixerWithoutAConstantSaysSoOncePerFrameLoop)
{
    // Made by hand and not through Mixer(), so it has no constant and the test must destroy it
    // itself.
    AudioMixer* mixer = Object::Produce<AudioMixer>();
    mixer->SetName("Empty");
    mixer->OnCreatedOrLoaded(kAwakeModeDefault);
    LogCapture log;
    m_Manager->Update();
    m_Manager->Update();
    // Two updates log a single message, while the two direct calls below log one each, which makes
    // three.
    EXPECT_EQ(1u, log.Count("Mixer is not initialized"));
    float value = 0.0f;
    EXPECT_FALSE(mixer->GetFloat("Volume", &value));
    EXPECT_EQ(nullptr, mixer->GetGroupChannelGroup(GUID()));
    EXPECT_EQ(3u, log.Count("Mixer is not initialized"));
    DestroyObjectInstance(mixer);
}

// The manager going first takes the run time's kit objects with it.
TEST_F(MixerRuntimeTest, TheManagerReleasesRunTimesBeforeTheKitCloses)
{
    AudioMixer& mixer = *Mixer(FourGroups("Outlives")).mixer;
    ASSERT_TRUE(mixer.EnsureRuntime());
    StopOfflineAudioManager(m_Manager, m_Previous);
    // Keeps TearDown from stopping the manager again. The mixer object is still alive here and is
    // destroyed there, after its manager.
    m_Manager = nullptr;
    EXPECT_EQ(nullptr, mixer.GetRuntime());
}

TEST_F(MixerRuntimeTest, AMissingPluginEffectIsLeftOutOfTheChain)
{
    ComposedMixer description = FourGroups("Plugins");
    description.pluginEffects = {"Missing"};
    ComposedMixerEffect plugin;
    // Picks entry 0 of the plug-in names; the second message below reports that 0 as the type.
    plugin.type = 1000;
    plugin.group = 1;
    description.effects = {plugin};
    LogCapture log;
    ComposedMixerObjects& objects = Mixer(description);
    ASSERT_TRUE(objects.mixer->EnsureRuntime());
    // The run time is still built when a plug-in is missing. The effect keeps its place in the
    // states, only without a unit, so the indices of other effects do not shift.
    EXPECT_EQ(nullptr, objects.mixer->GetRuntime()->effectStates[0].dsp);
    EXPECT_EQ(1u, log.Count("Audio effect Missing could not be found. Check that the project contains the correct "
                            "native audio plugin libraries and that the importer settings are set up correctly."));
    EXPECT_EQ(1u, log.Count("AudioMixer: Instantiation of DSP effect of type 0 failed. The target platform does not "
                            "seem to support it.\n"));
}
} // namespace
