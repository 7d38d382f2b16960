// The mixer's fast decibel conversion and its own units run by the effect
// host: sends and receives through side-chain buffers, the duck volume's
// compression curve and the group faders' ramps and level detection.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioEffectHost.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/Kit/Tests/KitTestSupport.h"
#include "Runtime/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Audio/mixer/MixerMath.h"
#include "Runtime/Audio/mixer/MixerUnits.h"
#include "Runtime/Objects/GlobalManagers.h"

namespace
{
TEST(MixerMath, DecibelsToGainWithTheFastPower)
{
    struct Case
    {
        float decibels;
        float gain;
    };
    for (const Case& c : {Case{0.0f, 1.0f}, Case{-6.0f, 0.50105947f}, Case{-20.0f, 0.10047039f}, Case{-80.0f, 0.0f},
                          Case{-120.0f, 0.0f}})
        EXPECT_FLOAT_EQ(c.gain, MixerDecibelToLinear(c.decibels)) << c.decibels;
    EXPECT_FLOAT_EQ(9.975139e-9f, MixerSuspendThreshold(-80.0f));
    // The fast functions stay close to the exact ones.
    for (float x : {0.3f, 1.0f, 1.7f, 3.0f, 100.0f})
        EXPECT_NEAR(std::log2(x), FastLog2(x), 0.01f) << x;
    for (float x : {-3.5f, -0.25f, 0.0f, 2.75f})
        EXPECT_NEAR(std::exp2(x), FastExp2(x), 0.01f * std::exp2(x)) << x;
    EXPECT_EQ(std::ldexp(1.0f, -127), FastExp2(-500.0f));
    EXPECT_NEAR(8.0f, FastPow(2.0f, 3.0f), 0.01f);
}

// Units on the audio manager's offline kit output; the master group's last
// block is what the output writes.
class MixerUnitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = StartOfflineAudioManager(&m_Previous);
        ASSERT_NE(nullptr, m_Manager);
        m_System = m_Manager->GetFMODSystem();
    }
    void TearDown() override
    {
        for (FMOD::Sound* sound : m_Sounds)
            if (sound != nullptr)
                sound->release();
        for (FMOD::DSP* dsp : m_Units)
            dsp->release();
        for (EffectRegistryEntry* entry : m_Entries)
            delete entry;
        if (m_Manager != nullptr)
            StopOfflineAudioManager(m_Manager, m_Previous);
    }
    FMOD::DSP* Unit(MixerUnitKind kind, void* effectData, float* sideChain)
    {
        m_Entries.push_back(new EffectRegistryEntry(GetMixerUnitDefinition(kind)));
        FMOD::DSP* dsp = CreatePluginEffectDSP(*m_Entries.back(), m_System, effectData, sideChain);
        if (dsp != nullptr)
            m_Units.push_back(dsp);
        return dsp;
    }
    // A group under the master that plays a steady stereo value (none for
    // 0), with the units in order.
    FMOD::ChannelGroup* Group(const char* name, int16_t value, std::initializer_list<FMOD::DSP*> units)
    {
        FMOD::ChannelGroup* group = nullptr;
        EXPECT_EQ(FMOD::OK, m_System->createChannelGroup(name, &group));
        for (FMOD::DSP* dsp : units)
            EXPECT_EQ(FMOD::OK, group->addDSP(dsp, nullptr));
        if (value != 0)
        {
            m_Sounds.push_back(PlaySteadyValue(m_System, group, value));
            EXPECT_NE(nullptr, m_Sounds.back());
        }
        return group;
    }
    // One update; channel 0 of the group's block.
    std::vector<float> Block(FMOD::ChannelGroup* group)
    {
        m_Manager->Update();
        std::vector<float> wave(1024);
        group->getWaveData(wave.data(), 1024, 0);
        return wave;
    }

    AudioManager* m_Manager = nullptr;
    Object* m_Previous = nullptr;
    FMOD::System* m_System = nullptr;
    std::vector<EffectRegistryEntry*> m_Entries;
    std::vector<FMOD::DSP*> m_Units;
    std::vector<FMOD::Sound*> m_Sounds;
};

TEST_F(MixerUnitTest, DefinitionsNameTheirUnits)
{
    struct Case
    {
        MixerUnitKind kind;
        const char* name;
        uint64_t flags;
        uint32_t parameters;
    };
    for (const Case& c :
         {Case{kMixerUnitSend, "Send", 0, 0}, Case{kMixerUnitReceive, "Receive", kAudioEffectFlagSideChainTarget, 0},
          Case{kMixerUnitDuckVolume, "Duck Volume", kAudioEffectFlagSideChainTarget, 7},
          Case{kMixerUnitEmbeddedFader, "EmbeddedFader", 0, 0}, Case{kMixerUnitVUFader, "VUFader", 0, 0}})
    {
        const AudioEffectDefinition& definition = GetMixerUnitDefinition(c.kind);
        EXPECT_STREQ(c.name, definition.name);
        EXPECT_EQ(c.flags, definition.flags) << c.name;
        EXPECT_EQ(c.parameters, definition.parameterCount) << c.name;
        EXPECT_NE(nullptr, definition.process) << c.name;
    }
    const AudioEffectParameterDefinition* duck = GetMixerUnitDefinition(kMixerUnitDuckVolume).parameters;
    EXPECT_STREQ("Sidechain Mix", duck[6].name);
    EXPECT_EQ(100.0f, duck[6].displayScale);
    EXPECT_EQ(3.0f, duck[2].displayExponent);
}

TEST_F(MixerUnitTest, SendAddsItsLevelAndRampsAChangeOverOneBlock)
{
    std::vector<float> buffer(1024 * 2, 0.0f);
    MixerEffectState send;
    send.wetGain = 0.5f;
    send.previousSendGain = 0.5f;
    FMOD::DSP* sendUnit = Unit(kMixerUnitSend, &send, buffer.data());
    FMOD::DSP* receiveUnit = Unit(kMixerUnitReceive, nullptr, buffer.data());
    ASSERT_NE(nullptr, sendUnit);
    ASSERT_NE(nullptr, receiveUnit);
    FMOD::ChannelGroup* source = Group("source", 8192, {sendUnit}); // 0.25
    FMOD::ChannelGroup* target = Group("target", 0, {receiveUnit});

    // The source passes on unchanged; the target hears 0.25 x 0.5 (one
    // block late when it runs before the send).
    Block(target);
    std::vector<float> steady = Block(target);
    EXPECT_EQ(0.25f, Block(source)[100]);
    steady = Block(target);
    for (float v : steady)
        ASSERT_EQ(0.125f, v);

    // A change to 1 ramps over the interleaved samples of one block, then
    // stays at the new level.
    send.wetGain = 1.0f;
    std::vector<float> ramp = Block(target);
    if (ramp[1023] == 0.125f)
        ramp = Block(target);
    for (int frame : {0, 256, 1023})
        EXPECT_NEAR(0.25f * (0.5f + 0.5f * float(frame * 2) / 2048.0f), ramp[size_t(frame)], 1e-6f) << frame;
    for (float v : Block(target))
        ASSERT_EQ(0.25f, v);
    EXPECT_EQ(1.0f, send.previousSendGain);
}

TEST_F(MixerUnitTest, DuckVolumeFollowsTheSideChainLevel)
{
    std::vector<float> sideChain(4 * 2);
    FMOD::DSP* duck = Unit(kMixerUnitDuckVolume, nullptr, sideChain.data());
    ASSERT_NE(nullptr, duck);
    // Threshold -10 dB, ratio 2 and knee 10 dB are the defaults.
    float value = 0.0f;
    duck->getParameter(kDuckThreshold, &value);
    EXPECT_EQ(-10.0f, value);
    ASSERT_EQ(FMOD::OK, duck->setParameter(kDuckAttackTime, 0.0f));
    ASSERT_EQ(FMOD::OK, duck->setParameter(kDuckReleaseTime, 0.0f));

    void* userData = nullptr;
    duck->getUserData(&userData);
    EffectInstanceState* state = static_cast<EffectInstanceState*>(userData);
    const AudioEffectDefinition& definition = GetMixerUnitDefinition(kMixerUnitDuckVolume);
    AudioDSPStateRecord& shared = GetAudioDSPStateRecord();
    const uint64_t savedTick = shared.dspTick.load();
    uint64_t tick = savedTick;
    std::vector<float> in(8, 0.5f), out(8);
    // Each block's side-chain arrives one block after the previous, so the
    // host keeps it.
    auto run = [&](float side, float mix)
    {
        state->view.previousTick = tick;
        tick += 4;
        shared.dspTick = tick;
        std::fill(sideChain.begin(), sideChain.end(), side);
        FMOD::DSP_STATE dspState{duck, state};
        EXPECT_EQ(FMOD::OK, duck->setParameter(kDuckSideChainMix, mix));
        EXPECT_EQ(FMOD::OK, state->record->description.read(&dspState, in.data(), out.data(), 4, 2, 2));
        return out[7] / in[7];
    };
    struct Case
    {
        float side;
        float mix;
        float gain;
    };
    // Inside the knee, above it, below the threshold's knee, and a mix of 0
    // compressing on the input alone (0.5: 4 dB over the threshold, in the knee).
    for (const Case& c : {Case{0.31622777f, 1.0f, 0.86596432f}, Case{1.0f, 1.0f, 0.56234133f}, Case{0.01f, 1.0f, 1.0f},
                          Case{1.0f, 0.0f, 0.75484926f}})
        EXPECT_NEAR(c.gain, run(c.side, c.mix), 2e-6f) << c.side << " " << c.mix;
    ASSERT_NE(nullptr, definition.getFloatBuffer);
    float meter[2] = {};
    EXPECT_EQ(0, definition.getFloatBuffer(&state->view, "", meter, 2));
    EXPECT_NEAR(20.0f * std::log10(0.75484926f), meter[1], 1e-4f);
    shared.dspTick = savedTick;
}

TEST_F(MixerUnitTest, FaderRampsToItsTargetAndMeasuresItsOutput)
{
    MixerFaderState fader;
    fader.flags = MixerFaderState::kApplyGain | MixerFaderState::kDetectLevel;
    fader.targetGain = 1.0f;
    fader.smoothing = 1.0f; // the level follows each frame at once
    fader.holdOff = 1500;
    FMOD::DSP* unit = Unit(kMixerUnitVUFader, &fader, nullptr);
    ASSERT_NE(nullptr, unit);
    FMOD::ChannelGroup* group = Group("faded", 16384, {unit}); // 0.5

    // Within 0.001 of 1 the audio passes unchanged, and the current gain
    // follows the target.
    fader.targetGain = 1.0005f;
    for (float v : Block(group))
        ASSERT_EQ(0.5f, v);
    EXPECT_EQ(1.0005f, fader.currentGain.load());
    EXPECT_NEAR(0.25f, fader.level.load(), 1e-6f);
    EXPECT_EQ(1500 - 1024, fader.holdOff.load());

    // A target of 0 ramps from the gain applied to silence over one block.
    fader.targetGain = 0.0f;
    std::vector<float> ramp = Block(group);
    for (int frame : {0, 512, 1023})
        EXPECT_NEAR(0.5f * 1.0005f * (1.0f - float(frame) / 1024.0f), ramp[size_t(frame)], 1e-6f) << frame;
    EXPECT_EQ(0.0f, fader.currentGain.load());
    EXPECT_EQ(0, fader.holdOff.load());
    for (float v : Block(group))
        ASSERT_EQ(0.0f, v);
    // The level measures the unit's output.
    EXPECT_NEAR(0.0f, fader.level.load(), 1e-12f);
    // A suspended counter stays.
    fader.holdOff = -1;
    Block(group);
    EXPECT_EQ(-1, fader.holdOff.load());
}
TEST(MixerUnitOutput, FaderRampsToSilenceOnTheWavOutput)
{
    const std::string path = KitTest::TempPath("mixer-fader.wav");
    AudioManager::SetOutputTypeOverride(FMOD::OUTPUTTYPE_WAVWRITER_NRT, path.c_str());
    Object* previous = GlobalManagerSlots::GetManager(kAudioManagerSlot);
    AudioManager* manager = Object::Produce<AudioManager>();
    GlobalManagerSlots::SetManager(kAudioManagerSlot, manager);
    manager->SetDSPBufferSize(1024);
    manager->AwakeFromLoad();
    FMOD::System* system = manager->GetFMODSystem();
    ASSERT_NE(nullptr, system);
    {
        MixerFaderState fader;
        fader.flags = MixerFaderState::kApplyGain;
        fader.targetGain = 1.0f;
        EffectRegistryEntry entry(GetMixerUnitDefinition(kMixerUnitEmbeddedFader));
        FMOD::DSP* unit = CreatePluginEffectDSP(entry, system, &fader, nullptr);
        ASSERT_NE(nullptr, unit);
        ASSERT_EQ(FMOD::OK, manager->GetChannelGroup_FX_IgnoreVolume()->addDSP(unit, nullptr));
        const std::vector<int16_t> values(8192 * 2, 16384); // 0.5
        const std::vector<uint8_t> wav = KitTest::Pcm16Wav(values, 2, 48000);
        FMOD::CREATESOUNDEXINFO ex{};
        ex.cbsize = sizeof(ex);
        ex.length = wav.size();
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(FMOD::OK,
                  system->createSound(reinterpret_cast<const char*>(wav.data()),
                                      FMOD::OPENMEMORY | FMOD::CREATESAMPLE | FMOD::LOOP_NORMAL, &ex, &sound));
        FMOD::Channel channel;
        ASSERT_EQ(FMOD::OK, system->playSound(FMOD::CHANNEL_FREE, sound, true, &channel));
        channel.setChannelGroup(manager->GetChannelGroup_FX_IgnoreVolume());
        channel.setPaused(false);
        manager->Update();
        manager->Update();
        fader.targetGain = 0.0f;
        manager->Update();
        manager->Update();
        channel.stop();
        sound->release();
        unit->release();
    }
    GlobalManagerSlots::SetManager(kAudioManagerSlot, previous);
    DestroyObjectInstance(manager);
    AudioManager::SetOutputTypeOverride(FMOD::OUTPUTTYPE_AUTODETECT);

    KitTest::WavFile file;
    ASSERT_TRUE(KitTest::ReadWav(path, &file));
    std::remove(path.c_str());
    ASSERT_EQ(2, file.channels);
    // The first frame below the steady level starts the ramp: one block of
    // 1024 frames down to silence, then silence.
    const size_t frames = file.values.size() / 2;
    size_t start = 0;
    while (start < frames && !(file.values[start * 2] > 0.0f && file.values[start * 2] < 0.4999f))
        ++start;
    // The ramp's first frame is the gain before it (1), so it begins one
    // frame earlier at the steady level.
    ASSERT_GT(start, 0u);
    --start;
    ASSERT_EQ(0u, start % 1024) << start;
    ASSERT_LE(start + 2048, frames);
    const float step = 1.0f / 32768.0f;
    for (size_t j : {size_t(0), size_t(1), size_t(256), size_t(1023)})
        EXPECT_NEAR(0.5f * (1.0f - float(j) / 1024.0f), file.values[(start + j) * 2], step) << j;
    for (size_t j = 1024; j < 2048; ++j)
        ASSERT_EQ(0.0f, file.values[(start + j) * 2]) << j;
}
} // namespace
