// The audio manager on an offline kit output: settings, start-up and its
// fallbacks, the group tree and master DSP, pause and DSP time, scheduled
// starts, shut-down, the kit's file system and the module wiring.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Audio/AudioKitServices.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/Kit/Tests/KitTestSupport.h"
#include "Runtime/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

namespace
{
namespace fs = std::filesystem;

// A manager of the test's own in slot 3, started on the kit's non-real-time
// silent output (each kit update mixes one 1024-frame block at 48 kHz).
class AudioManagerTest : public ::testing::Test
{
protected:
    // Puts the test's manager in the slot but doesn't start the kit, so a test can still change
    // settings that are read at start. GetAudioManager and the audio interface then reach this
    // manager.
    void SetUp() override
    {
        AudioManager::SetOutputTypeOverride(FMOD::OUTPUTTYPE_NOSOUND_NRT);
        m_Previous = GlobalManagerSlots::GetManager(kAudioManagerSlot);
        m_Manager = Object::Produce<AudioManager>();
        GlobalManagerSlots::SetManager(kAudioManagerSlot, m_Manager);
    }
    void TearDown() override
    {
        // The slot gets its old manager back before the test's one is destroyed, so it never
        // points at a dead object.
        GlobalManagerSlots::SetManager(kAudioManagerSlot, m_Previous);
        DestroyObjectInstance(m_Manager);
        // The override is static and would otherwise carry over into later tests.
        AudioManager::SetOutputTypeOverride(FMOD::OUTPUTTYPE_AUTODETECT);
    }
    void Start()
    {
        // Must come before AwakeFromLoad, which starts the kit with the stored settings. The clock
        // numbers in the tests count blocks of 1024 frames.
        m_Manager->SetDSPBufferSize(1024);
        m_Manager->AwakeFromLoad();
        ASSERT_NE(nullptr, m_Manager->GetFMODSystem());
    }
    // The group must not be null. The buffer starts zeroed, so a call that writes nothing gives an
    // empty name.
    static std::string GroupName(FMOD::ChannelGroup* group)
    {
        char name[64] = {};
        group->getName(name, sizeof(name));
        return name;
    }
    static FMOD::ChannelGroup* Parent(FMOD::ChannelGroup* group)
    {
        FMOD::ChannelGroup* parent = nullptr;
        group->getParentGroup(&parent);
        return parent;
    }

    AudioManager* m_Manager = nullptr;
    // Whatever held the slot before the test. It is only put back, not destroyed here.
    Object* m_Previous = nullptr;
};

// A source that records what the manager asks of it.
struct FakeSource : AudioListMember
{
    uint64_t startTick = 0;
    int frameUpdates = 0, fixedUpdates = 0, playRefreshes = 0, pauseRefreshes = 0, releases = 0;
    // Shared by several fakes and owned by the test. When null, frame updates are counted but
    // their order is not recorded.
    std::vector<std::string>* order = nullptr;
    const char* name = "";
    void AudioFrameUpdate() override
    {
        ++frameUpdates;
        if (order != nullptr)
            order->push_back(name);
    }
    void AudioFixedUpdate() override { ++fixedUpdates; }
    void ApplyScheduledStart(uint64_t tick) override { startTick = tick; }
    void RefreshPlayState() override { ++playRefreshes; }
    void RefreshPause() override { ++pauseRefreshes; }
    void ReleaseKitObjects() override { ++releases; }
};
} // namespace

TEST_F(AudioManagerTest, ConsistencyCheckClampsTheSettings)
{
    struct Case
    {
        int real, virtualCount, rate, buffer;
        int wantReal, wantVirtual, wantRate, wantBuffer;
    };
    // Each row holds four inputs, then the four results in the same order. The real voice count is
    // kept in 1 to 255 (300 gives 255, 0 gives 1), the virtual count in 1 to 4095, the rate in 0
    // to 96000 and the buffer in 0 to 8192. The last row's other values are in range and pass
    // unchanged.
    const Case cases[] = {
        {300, 0, -5, 9000, 255, 1, 0, 8192},
        {256, 5000, 96001, -1, 255, 4095, 96000, 0},
        {0, 512, 44100, 512, 1, 512, 44100, 512},
    };
    for (const Case& c : cases)
    {
        m_Manager->SetRealVoiceCount(c.real);
        m_Manager->SetVirtualVoiceCount(c.virtualCount);
        m_Manager->SetSampleRate(c.rate);
        m_Manager->SetDSPBufferSize(c.buffer);
        m_Manager->CheckConsistency();
        EXPECT_EQ(c.wantReal, m_Manager->GetRealVoiceCount());
        EXPECT_EQ(c.wantVirtual, m_Manager->GetVirtualVoiceCount());
        EXPECT_EQ(c.wantRate, m_Manager->GetSampleRate());
        EXPECT_EQ(c.wantBuffer, m_Manager->GetDSPBufferSize());
    }
    // The reset values.
    m_Manager->Reset();
    // The last row left the real voice count at 1, so 32 shows that Reset wrote it.
    EXPECT_EQ(32, m_Manager->GetRealVoiceCount());
    EXPECT_EQ(512, m_Manager->GetVirtualVoiceCount());
    EXPECT_EQ(2, m_Manager->GetSpeakerMode());
    EXPECT_EQ(1.0f, m_Manager->GetVolume());
}

TEST_F(AudioManagerTest, DisabledAudioCreatesNoKitSystem)
{
    // Set before AwakeFromLoad, so no kit system is ever made and the later InitFMOD call is
    // refused too.
    m_Manager->SetDisableAudio(true);
    m_Manager->AwakeFromLoad();
    EXPECT_EQ(nullptr, m_Manager->GetFMODSystem());
    EXPECT_FALSE(m_Manager->InitFMOD());
    // With audio disabled the setter has no effect: the getter still answers 1, not 0.25.
    m_Manager->SetListenerVolume(0.25f);
    EXPECT_EQ(1.0f, m_Manager->GetListenerVolume());
    EXPECT_EQ(0.0, m_Manager->GetDSPTime());
    m_Manager->Update(); // nothing to do, no crash
    ASSERT_NE(nullptr, GetAudioInterface());
    EXPECT_TRUE(GetAudioInterface()->IsAudioDisabled());
    EXPECT_EQ(0, GetAudioInterface()->GetOutputDriverCount());
    EXPECT_EQ(0, m_Manager->GetNumDrivers()) << "no kit system, no drivers";
}

TEST_F(AudioManagerTest, FailingOutputFallsBackToTheNullOutput)
{
    // An explicit device the machine does not have.
    LogCapture log;
    {
        // Lives only to the end of the inner block, so it covers the start and not the checks that
        // follow.
        const KitTest::DriverListOverride driverList(
            [](char names[][256], int)
            {
                std::strcpy(names[0], "no-such-device-for-the-manager-test");
                return 1;
            },
            nullptr);
        // Replaces the fixture's silent output for this test, because the fallback needs a device
        // output that fails. TearDown clears it as usual.
        AudioManager::SetOutputTypeOverride(FMOD::OUTPUTTYPE_ALSA);
        m_Manager->AwakeFromLoad();
    }
    ASSERT_NE(nullptr, m_Manager->GetFMODSystem());
    // Exactly one message: the first start fails and the single retry on the null output succeeds.
    EXPECT_EQ(1u, log.Count("FMOD failed to initialize the output device, attempting to initialize the null output."));
    int output = -1;
    m_Manager->GetFMODSystem()->getOutput(&output);
    EXPECT_EQ(FMOD::OUTPUTTYPE_NOSOUND, output);
    EXPECT_EQ(1, m_Manager->GetNumDrivers()) << "the null output is one driver";
    // Falling back is not the same as disabled audio: the manager goes on as a started one, with
    // its group tree built.
    EXPECT_FALSE(m_Manager->IsAudioDisabled());
    EXPECT_NE(nullptr, m_Manager->GetChannelGroup_FX_UseVolume());
}

TEST_F(AudioManagerTest, DriverSpeakerModeWinsWhenLowerExceptForProLogic)
{
    // The kit's drivers report stereo (2) as their own mode.
    struct Case
    {
        int project, kit;
    };
    // The lower of the project's and the driver's mode is used: 5 against the driver's 2 gives 2,
    // and 1 stays 1. Mode 7 is the exception and is kept although it is above 2. Neighbouring rows
    // differ in mode, so each later AwakeFromLoad has a change to act on.
    const Case cases[] = {{5, 2}, {1, 1}, {2, 2}, {7, 7}};
    for (const Case& c : cases)
    {
        m_Manager->SetSpeakerMode(c.project);
        if (m_Manager->GetFMODSystem() == nullptr)
            Start();
        else
            m_Manager->AwakeFromLoad(); // a changed mode reloads
        // No mode has the value -1, so a getter that writes nothing can't pass the check.
        int mode = -1;
        m_Manager->GetFMODSystem()->getSpeakerMode(&mode);
        EXPECT_EQ(c.kit, mode) << c.project;
        // The settings keep the project's mode.
        EXPECT_EQ(c.project, m_Manager->GetSpeakerMode());
    }
}

TEST_F(AudioManagerTest, GroupTreeAndMasterDSPTicks)
{
    Start();
    FMOD::ChannelGroup* master = m_Manager->GetChannelGroup_FMODMaster();
    ASSERT_NE(nullptr, master);
    struct Link
    {
        FMOD::ChannelGroup* group;
        const char* name;
        FMOD::ChannelGroup* parent;
    };
    // Two branches hang below the master, one with effects and one without. In each, the UseVolume
    // group is a child of the IgnoreVolume group.
    const Link links[] = {
        {m_Manager->GetChannelGroup_FX_IgnoreVolume(), "FX_IgnoreVol", master},
        {m_Manager->GetChannelGroup_FX_UseVolume(), "FX_UseVol", m_Manager->GetChannelGroup_FX_IgnoreVolume()},
        {m_Manager->GetChannelGroup_NoFX_IgnoreVolume(), "NoFX_IgnoreVol", master},
        {m_Manager->GetChannelGroup_NoFX_UseVolume(), "NoFX_UseVol", m_Manager->GetChannelGroup_NoFX_IgnoreVolume()},
    };
    for (const Link& link : links)
    {
        // Must stop the test on null, since GroupName and Parent call through the pointer.
        ASSERT_NE(nullptr, link.group) << link.name;
        EXPECT_EQ(link.name, GroupName(link.group));
        EXPECT_EQ(link.parent, Parent(link.group)) << link.name;
    }
    ASSERT_NE(nullptr, m_Manager->GetMasterDSP());
    char name[32] = {};
    m_Manager->GetMasterDSP()->getInfo(name, nullptr, nullptr);
    EXPECT_STREQ("MasterDSP", name);

    // A reference to the live record, so the loop below sees the values each Update publishes.
    const AudioDSPStateRecord& record = GetAudioDSPStateRecord();
    EXPECT_EQ(48000u, record.sampleRate.load());
    EXPECT_EQ(1024u, record.dspBufferLength.load());
    for (int i = 0; i < 5; ++i)
    {
        m_Manager->Update();
        // The tick is published within the same Update that moves the clock, so the two agree
        // after every call.
        EXPECT_EQ(m_Manager->GetDSPClock(), record.dspTick.load());
    }
    // Start-up's reverb rerouting ran one kit update of its own.
    EXPECT_EQ(6u * 1024u, m_Manager->GetDSPClock());
    // Only the lowest bit is checked; the others are masked off.
    EXPECT_EQ(1u, record.flags.load() & 1u);

    // The master DSP passes the mix on: a clip in FX_UseVol reaches the master
    // group at the listener volume.
    m_Manager->SetListenerVolume(0.5f);
    EXPECT_EQ(0.5f, m_Manager->GetListenerVolume());
    // 4096 stereo frames, four blocks, so the single block mixed below lies wholly inside the
    // clip. 16384 / 32768 is a level of 0.5.
    std::vector<int16_t> values(4096 * 2, 16384);
    FMOD::Sound* sound = nullptr;
    const std::vector<uint8_t> wav = KitTest::Pcm16Wav(values, 2, 48000);
    FMOD::CREATESOUNDEXINFO ex{};
    ex.cbsize = sizeof(ex);
    ex.length = wav.size();
    // With OPENMEMORY the first argument is the file's bytes, not a path, and the length in ex
    // says how many there are.
    ASSERT_EQ(FMOD::OK, m_Manager->GetFMODSystem()->createSound(reinterpret_cast<const char*>(wav.data()),
                                                                FMOD::OPENMEMORY | FMOD::CREATESAMPLE, &ex, &sound));
    FMOD::Channel channel;
    // Started paused so that the channel is in its group before any of it is mixed; otherwise the
    // block could miss the listener volume.
    ASSERT_EQ(FMOD::OK, m_Manager->GetFMODSystem()->playSound(FMOD::CHANNEL_FREE, sound, true, &channel));
    channel.setChannelGroup(m_Manager->GetChannelGroup_FX_UseVolume());
    channel.setPaused(false);
    m_Manager->Update();
    std::vector<float> wave(1024);
    master->getWaveData(wave.data(), 1024, 0);
    // 0.5 from the clip times the listener volume 0.5 gives 0.25. The sample is taken from the
    // middle of the block, away from its edges.
    EXPECT_NEAR(0.25f, wave[512], 1e-4f);
}

TEST_F(AudioManagerTest, DSPTimeStandsStillDuringAPause)
{
    Start();
    m_Manager->Update();
    m_Manager->Update();
    const double before = m_Manager->GetDSPTime();
    // Three blocks have been mixed: 3 x 1024 / 48000 = 0.064 s.
    EXPECT_DOUBLE_EQ(3072.0 / 48000.0, before); // with start-up's own update
    m_Manager->SetPause(true);
    // The kit still mixes a block and its clock moves on, but the block counts as paused and is
    // left out of the DSP time.
    m_Manager->Update();
    EXPECT_DOUBLE_EQ(before, m_Manager->GetDSPTime());
    // The application pause is set before the other one is lifted, so the manager is paused
    // throughout. The two are kept apart, and time runs only when both are off.
    m_Manager->SetApplicationPause(true);
    m_Manager->SetPause(false); // still paused by the application
    m_Manager->Update();
    EXPECT_DOUBLE_EQ(before, m_Manager->GetDSPTime());
    EXPECT_TRUE(m_Manager->IsAudioPaused(true));
    m_Manager->SetApplicationPause(false);
    // Lifting the pause adds nothing by itself; the time moves with the next mixed block.
    EXPECT_DOUBLE_EQ(before, m_Manager->GetDSPTime());
    m_Manager->Update();
    // By now the clock has had six blocks, two of them paused, so the time is 4 x 1024 / 48000 s.
    EXPECT_DOUBLE_EQ(before + 1024.0 / 48000.0, m_Manager->GetDSPTime());
    EXPECT_FALSE(m_Manager->IsAudioPaused(false));
}

TEST_F(AudioManagerTest, ScheduledSourcesShareOneClockReading)
{
    Start();
    // Start-up's block, 3 paused ones, then 2 running: clock 6144, paused
    // ticks 3072.
    m_Manager->SetPause(true);
    for (int i = 0; i < 3; ++i)
        m_Manager->Update();
    m_Manager->SetPause(false);
    m_Manager->Update();
    m_Manager->Update();
    // (1 + 3 + 2) x 1024 = 6144. The expected ticks below are built on this value, so the test
    // stops if it is off.
    ASSERT_EQ(6144u, m_Manager->GetDSPClock());

    // These are destroyed before TearDown destroys the manager, while it may still list them, so
    // the test relies on members leaving their list when they die.
    FakeSource a, b, c, now;
    // A positive time is a point on the DSP time line, a negative one a delay from now, and zero
    // means at once.
    m_Manager->ScheduleSource(a, 1.0);
    m_Manager->ScheduleSource(b, 1.0);
    m_Manager->ScheduleSource(c, -0.5);
    m_Manager->ScheduleSource(now, 0.0);
    m_Manager->ScheduleSource(a, 1.0); // scheduled again: still once
    m_Manager->Update();
    // DSP time leaves out paused blocks but the kit clock counts them, so they are added back: 1.0
    // s is 48000 + 3072 = 51072.
    EXPECT_EQ(3072u + 48000u, a.startTick);
    EXPECT_EQ(a.startTick, b.startTick);
    // A delay counts from the clock itself: 6144 + 0.5 x 48000 = 30144. The clock is read before
    // this Update mixes its block, or the base would be 7168.
    EXPECT_EQ(6144u + 24000u, c.startTick);
    EXPECT_EQ(0u, now.startTick);
    for (FakeSource* s : {&a, &b, &c, &now})
    {
        // One refresh each, also for the source that was scheduled twice.
        EXPECT_EQ(1, s->playRefreshes);
        EXPECT_EQ(1, s->pauseRefreshes);
        // Moved to the sources: updated this frame and the next.
        EXPECT_EQ(1, s->frameUpdates);
    }
    m_Manager->Update();
    EXPECT_EQ(2, a.frameUpdates);
    // Still 1: a scheduled source is started once, and later frames only update it.
    EXPECT_EQ(1, a.playRefreshes);
    m_Manager->RemoveAudioSource(a);
    m_Manager->Update();
    EXPECT_EQ(2, a.frameUpdates);
}

TEST_F(AudioManagerTest, ListenersBeforeSourcesAndCloseReleasesEveryone)
{
    Start();
    // Declared before the fakes that point to it, so it outlives them.
    std::vector<std::string> order;
    FakeSource listener, source, zone;
    listener.order = source.order = zone.order = &order;
    listener.name = "listener";
    source.name = "source";
    zone.name = "zone";
    // Added in the reverse of the expected order, which shows that updates go by kind and not by
    // time of adding.
    m_Manager->AddReverbZone(zone);
    m_Manager->AddAudioSource(source);
    m_Manager->AddAudioListener(listener);
    EXPECT_EQ(&listener, m_Manager->GetActiveListener());
    m_Manager->Update();
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ((std::vector<std::string>{"listener", "source", "zone"}), order);
    m_Manager->FixedUpdate();
    EXPECT_EQ(1, listener.fixedUpdates);
    EXPECT_EQ(1, source.fixedUpdates);
    // Reverb zones take part in frame updates only.
    EXPECT_EQ(0, zone.fixedUpdates);

    // Kept to compare after closing and restarting, since both must leave the same system object
    // in place.
    FMOD::System* system = m_Manager->GetFMODSystem();
    m_Manager->CloseFMOD();
    EXPECT_EQ(1, listener.releases);
    EXPECT_EQ(1, source.releases);
    EXPECT_EQ(1, zone.releases);
    EXPECT_EQ(nullptr, m_Manager->GetChannelGroup_FX_UseVolume());
    EXPECT_EQ(nullptr, m_Manager->GetMasterDSP());
    // The kit system object stays and is reused by the next start.
    EXPECT_EQ(system, m_Manager->GetFMODSystem());
    ASSERT_TRUE(m_Manager->InitFMOD());
    EXPECT_EQ(system, m_Manager->GetFMODSystem());
    EXPECT_NE(nullptr, m_Manager->GetChannelGroup_FX_UseVolume());
    // A destroyed member leaves its list.
    {
        // Destroyed at the end of this block while still added. The Update that follows would call
        // into it if it had stayed in the list.
        FakeSource gone;
        m_Manager->AddAudioSource(gone);
    }
    m_Manager->Update();
}

TEST_F(AudioManagerTest, ChangedSettingsReloadOnTheSameKitSystem)
{
    Start();
    FMOD::System* system = m_Manager->GetFMODSystem();
    // The setter only stores the rate; AwakeFromLoad notices the change and restarts the output
    // with it.
    m_Manager->SetSampleRate(24000);
    m_Manager->AwakeFromLoad();
    EXPECT_EQ(system, m_Manager->GetFMODSystem());
    int rate = 0;
    system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(24000, rate);
    // The published tick must follow the clock after a reload too, whatever count the clock is at.
    m_Manager->Update();
    EXPECT_EQ(m_Manager->GetDSPClock(), GetAudioDSPStateRecord().dspTick.load());
}

// Every start of the output, the first one and each reload, is announced,
// with the kit system ready to take a device choice.
namespace
{
// Kept at file scope because the callback is a plain function and can't hold state of its own.
// Each use must reset it first.
int s_OutputAnnouncements = 0;
bool s_SystemReadyWhenAnnounced = false;
void CountOutputAnnouncement()
{
    ++s_OutputAnnouncements;
    // Found through the manager slot, so this sees the fixture's manager only while SetUp's
    // assignment holds.
    AudioManager* manager = GetAudioManager();
    s_SystemReadyWhenAnnounced = manager != nullptr && manager->GetFMODSystem() != nullptr;
}
} // namespace

TEST_F(AudioManagerTest, EachStartOfTheOutputIsAnnounced)
{
    s_OutputAnnouncements = 0;
    // Registered before Start, or the first announcement would be missed.
    GetGlobalCallbacks().audioOutputReinitialized.Register(&CountOutputAnnouncement);
    Start();
    EXPECT_EQ(s_OutputAnnouncements, 1);
    EXPECT_TRUE(s_SystemReadyWhenAnnounced);
    m_Manager->SetSampleRate(24000);
    m_Manager->AwakeFromLoad();
    EXPECT_EQ(s_OutputAnnouncements, 2);
    m_Manager->AwakeFromLoad();
    EXPECT_EQ(s_OutputAnnouncements, 2) << "unchanged settings keep the output";
    // The callback list is global and outlives the test, so the function must be taken out again.
    GetGlobalCallbacks().audioOutputReinitialized.Unregister(&CountOutputAnnouncement);
}

TEST(AudioKitServices, MemoryLabelsByKitType)
{
    EXPECT_EQ(kMemFMODStream, AudioKitMemoryLabel(FMOD::MEMORY_STREAM_FILE));
    EXPECT_EQ(kMemFMODStream, AudioKitMemoryLabel(FMOD::MEMORY_STREAM_DECODE));
    EXPECT_EQ(kMemFMODSample, AudioKitMemoryLabel(FMOD::MEMORY_SAMPLEDATA));
    EXPECT_EQ(kMemFMODExtraDSP, AudioKitMemoryLabel(FMOD::MEMORY_DSP_OUTPUTBUFFER));
    EXPECT_EQ(kMemFMOD, AudioKitMemoryLabel(FMOD::MEMORY_NORMAL));
    void* p = AudioKitAlloc(100, FMOD::MEMORY_SAMPLEDATA);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 16);
    // The block may move, so the old pointer is replaced. Growing from 100 to 5000 bytes must keep
    // the 16-byte alignment.
    p = AudioKitRealloc(p, 5000, FMOD::MEMORY_SAMPLEDATA);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 16);
    AudioKitFree(p, FMOD::MEMORY_SAMPLEDATA);
}

TEST_F(AudioManagerTest, KitFilesOpenInsideTheDataFolderOnly)
{
    // The process id keeps test processes running at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("sorvi-audio-data-" + std::to_string(getpid()));
    fs::create_directories(folder / "Sounds");
    // Six values in two channels make three frames, the length checked once the clip is loaded.
    std::vector<int16_t> values = {100, -100, 200, -200, 300, -300};
    const std::vector<uint8_t> wav = KitTest::Pcm16Wav(values, 2, 48000);
    // The stream is a temporary, so the file is flushed and closed by the end of this statement,
    // before anything reads it.
    std::ofstream(folder / "Sounds" / "clip.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
    // Declared outside the inner block so that it outlives the seam that points to it.
    FixedDataFolder dataFolder(folder.string());
    {
        ScopedSeamInstall<ApplicationFolderInterface> install(ApplicationFolderSeam(), &dataFolder);
        String path;
        struct Case
        {
            const char* name;
            bool inside;
        };
        // Accepted are a relative path and an archive path. Refused are absolute paths, a drive
        // letter, an empty name and any step up with "..", with either kind of slash.
        const Case cases[] = {
            {"Sounds/clip.wav", true},
            {"archive:/CAB-1/CAB-1.resource", true},
            {"/etc/passwd", false},
            {"../outside.wav", false},
            {"Sounds/../../x", false},
            {"C:/clip.wav", false},
            {"", false},
            {"Sounds\\..\\..\\x", false},
        };
        for (const Case& c : cases)
            EXPECT_EQ(c.inside, AudioKitEnginePath(c.name, &path)) << c.name;

        Start();
        FMOD::System* system = m_Manager->GetFMODSystem();
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(FMOD::OK, system->createSound("Sounds/clip.wav", FMOD::CREATESAMPLE, nullptr, &sound));
        unsigned length = 0;
        sound->getLength(&length, FMOD::TIMEUNIT_PCM);
        EXPECT_EQ(3u, length);
        sound->release();
        EXPECT_EQ(FMOD::ERR_FILE_NOT_FOUND,
                  system->createSound("Sounds/none.wav", FMOD::CREATESAMPLE, nullptr, &sound));
        // The file exists, but its absolute path is refused, and the kit reports that just like a
        // missing file.
        EXPECT_EQ(FMOD::ERR_FILE_NOT_FOUND,
                  system->createSound((folder / "Sounds" / "clip.wav").c_str(), FMOD::CREATESAMPLE, nullptr, &sound));
        // This would lead back to the existing clip, yet any ".." is refused, even one that stays
        // inside the folder.
        EXPECT_EQ(FMOD::ERR_FILE_NOT_FOUND,
                  system->createSound("Sounds/../Sounds/clip.wav", FMOD::CREATESAMPLE, nullptr, &sound));

        // The callbacks themselves: end of file, seeking and a null handle.
        unsigned size = 0;
        void* handle = nullptr;
        ASSERT_EQ(FMOD::OK, AudioKitFileOpen("Sounds/clip.wav", 0, &size, &handle, nullptr));
        EXPECT_EQ(wav.size(), size);
        std::vector<uint8_t> bytes(100);
        unsigned got = 0;
        // The file is shorter than 100 bytes, so the read reports end of file but still delivers
        // what there is, with the true count in got.
        EXPECT_EQ(FMOD::ERR_FILE_EOF, AudioKitFileRead(handle, bytes.data(), 100, &got, nullptr));
        EXPECT_EQ(wav.size(), got);
        // Seeking counts from the start of the file and works again after the end was reached.
        EXPECT_EQ(FMOD::OK, AudioKitFileSeek(handle, 40, nullptr));
        EXPECT_EQ(FMOD::OK, AudioKitFileRead(handle, bytes.data(), 4, &got, nullptr));
        EXPECT_EQ(0, std::memcmp(bytes.data(), wav.data() + 40, 4));
        EXPECT_EQ(FMOD::OK, AudioKitFileClose(handle, nullptr));
        EXPECT_EQ(FMOD::ERR_INTERNAL, AudioKitFileRead(nullptr, bytes.data(), 4, &got, nullptr));
        EXPECT_EQ(FMOD::ERR_INTERNAL, AudioKitFileClose(nullptr, nullptr));
    }
    fs::remove_all(folder);
}

TEST(AudioModule, InterfaceAndPhasesAreInstalled)
{
    ASSERT_NE(nullptr, GetAudioInterface());
    EXPECT_NE(nullptr, GetPlayerLoopPhase(PlayerLoopPhase::kAudioFixedUpdate));
    EXPECT_NE(nullptr, GetPlayerLoopPhase(PlayerLoopPhase::kAudioUpdate));
    EXPECT_NE(nullptr, GetPlayerLoopPhase(PlayerLoopPhase::kAudioAfterRenderingPreparation));
    // Without a manager the table answers neutral values.
    Object* previous = GlobalManagerSlots::GetManager(kAudioManagerSlot);
    GlobalManagerSlots::SetManager(kAudioManagerSlot, nullptr);
    EXPECT_TRUE(GetAudioInterface()->IsAudioDisabled());
    // Neither call has a result to check; they must simply return without a manager to act on.
    GetAudioInterface()->Update();
    GetAudioInterface()->SetPause(true);
    GlobalManagerSlots::SetManager(kAudioManagerSlot, previous);
    // The class is the one slot 3 expects.
    EXPECT_STREQ("AudioManager", GlobalManagerSlots::GetSlotClassName(kAudioManagerSlot));
    EXPECT_EQ(TypeOf<AudioManager>(), GlobalManagerSlots::GetSlotType(kAudioManagerSlot));
}

TEST(AudioChecks, ResultAndThreadMessages)
{
    LogCapture log;
    CheckFMODResultImpl(FMOD::ERR_INVALID_FLOAT, "Runtime/Audio/Here.cpp", 12, "channel->setVolume(v)");
    // An OK result logs nothing, which the message count below confirms.
    CheckFMODResultImpl(FMOD::OK, "Runtime/Audio/Here.cpp", 13, "fine()");
    CheckMainThread("AudioSource::Play()"); // the main thread: silent
    // Joined at once, so the thread's message is in the log before it is read.
    std::thread([] { CheckMainThread("AudioSource::Play()"); }).join();
    const std::vector<std::string> messages = log.Messages();
    // Stops the test unless both messages are there, since they are indexed next: one from the
    // failed result, one from the other thread.
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ("Runtime/Audio/Here.cpp(12) : Error executing channel->setVolume(v) (Value passed in was a NaN, Inf "
              "or denormalized float.)",
              messages[0]);
    EXPECT_EQ("Function AudioSource::Play() may only be called from main thread!", messages[1]);
}
