// The native effect host: the registry refreshed from loaded plug-ins (two
// in-tree plug-ins, loaded as the player loads them), units made through the
// wrapper, their parameters, refusals, spatializer data and side-chain
// buffers, and records that outlive their registry entry.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioEffectHost.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Kit/Tests/KitTestSupport.h"
#include "Runtime/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PluginPreload.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"

namespace
{
namespace fs = std::filesystem;

// Loads both test plug-ins from a data folder's "Plugins" folder once for
// the process (loaded plug-ins stay, as in the player); their modules.
std::vector<void*> LoadTestPlugins()
{
    static std::vector<void*> modules;
    if (!modules.empty())
        return modules;
    const fs::path folder = fs::temp_directory_path() / ("sorvi-effect-plugins-" + std::to_string(getpid()));
    fs::create_directories(folder / "Plugins");
    for (const char* name : {"TestEffectPlugin1.so", "TestEffectPlugin2.so"})
        fs::copy_file(fs::path(SORVI_TEST_EFFECT_PLUGIN_DIR) / name, folder / "Plugins" / name,
                      fs::copy_options::overwrite_existing);
    FixedDataFolder dataFolder(folder.string());
    {
        ScopedSeamInstall<ApplicationFolderInterface> install(ApplicationFolderSeam(), &dataFolder);
        for (const char* name : {"TestEffectPlugin1.so", "TestEffectPlugin2.so"})
        {
            void* module = nullptr;
            FindOrLoadNativePlugin(name, &module);
            modules.push_back(module);
        }
    }
    fs::remove_all(folder);
    return modules;
}

int EffectCount(void* module, bool releases)
{
    auto counts = reinterpret_cast<int (*)(int)>(dlsym(module, "TestEffectCounts"));
    return counts != nullptr ? counts(releases ? 1 : 0) : -1;
}

class AudioEffectHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Modules = LoadTestPlugins();
        ASSERT_EQ(2u, m_Modules.size());
        ASSERT_NE(nullptr, m_Modules[0]);
        ASSERT_NE(nullptr, m_Modules[1]);
        m_Manager = StartOfflineAudioManager(&m_Previous);
        ASSERT_NE(nullptr, m_Manager);
    }
    void TearDown() override
    {
        if (m_Manager != nullptr)
            StopOfflineAudioManager(m_Manager, m_Previous);
    }
    EffectRegistryEntry* Entry(const char* name)
    {
        int count = 0;
        EffectRegistryEntry** entries = m_Manager->GetAudioEffectDefinitions(count);
        for (int i = 0; i < count; ++i)
            if (std::string(entries[i]->GetName()) == name)
                return entries[i];
        return nullptr;
    }
    FMOD::DSP* Unit(const char* name, float* sideChain = nullptr, AudioEffectSpatializerData** spatializer = nullptr)
    {
        EffectRegistryEntry* entry = Entry(name);
        return entry != nullptr
                   ? CreatePluginEffectDSP(*entry, m_Manager->GetFMODSystem(), nullptr, sideChain, spatializer)
                   : nullptr;
    }
    static EffectInstanceState* StateOf(FMOD::DSP* dsp)
    {
        void* state = nullptr;
        dsp->getUserData(&state);
        return static_cast<EffectInstanceState*>(state);
    }

    std::vector<void*> m_Modules;
    AudioManager* m_Manager = nullptr;
    Object* m_Previous = nullptr;
};

TEST_F(AudioEffectHostTest, RegistryKeepsOneEntryPerNameInLoadOrder)
{
    int count = 0;
    EffectRegistryEntry** entries = m_Manager->GetAudioEffectDefinitions(count);
    ASSERT_NE(nullptr, entries);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(entries[i]->GetName());
    EXPECT_EQ(
        (std::vector<std::string>{"Test Gain", "Test Refuses", "Test SideChain", "Test Spatializer", "Test Other"}),
        names);
    // "Test Gain" of both plug-ins: the first plug-in's (default gain 0.5).
    const EffectDefinitionRecord* gain = Entry("Test Gain")->record;
    ASSERT_NE(nullptr, gain);
    EXPECT_EQ(0.5f, gain->definition.parameters[0].defaultValue);
    EXPECT_EQ(1, gain->referenceCount);
    // The kit description forwards to the wrapper and lists the parameter,
    // its description text copied.
    EXPECT_STREQ("Test Gain", gain->description.name);
    EXPECT_EQ(0, gain->description.channels);
    ASSERT_EQ(1, gain->description.numparameters);
    const FMOD::DSP_PARAMETERDESC& parameter = gain->description.paramdesc[0];
    EXPECT_STREQ("Gain", parameter.name);
    EXPECT_STREQ("x", parameter.label);
    EXPECT_EQ(0.0f, parameter.min);
    EXPECT_EQ(4.0f, parameter.max);
    EXPECT_STREQ("The gain applied", parameter.description);
    EXPECT_NE(gain->definition.parameters[0].description, parameter.description);

    // Out-of-range plug-in indices export nothing.
    void* none = nullptr;
    EXPECT_EQ(0, GetNativePluginAudioEffectDefinitions(-1, &none));
    EXPECT_EQ(0, GetNativePluginAudioEffectDefinitions(GetNativePluginCount(), &none));

    // A second refresh keeps the same entries.
    std::vector<EffectRegistryEntry*> before(entries, entries + count);
    int again = 0;
    EffectRegistryEntry** refreshed = m_Manager->GetAudioEffectDefinitions(again);
    EXPECT_EQ(before, std::vector<EffectRegistryEntry*>(refreshed, refreshed + again));

    // The spatializer setting finds only a spatializer of that exact name.
    EXPECT_FALSE(m_Manager->HasSpatializerPlugin());
    EXPECT_EQ(nullptr, m_Manager->FindSpatializerDefinition());
    for (const char* name : {"Test Gain", "test spatializer", "Missing"})
    {
        m_Manager->SetSpatializerPlugin(String(name));
        EXPECT_EQ(nullptr, m_Manager->FindSpatializerDefinition()) << name;
    }
    m_Manager->SetSpatializerPlugin(String("Test Spatializer"));
    EXPECT_TRUE(m_Manager->HasSpatializerPlugin());
    EXPECT_EQ(Entry("Test Spatializer"), m_Manager->FindSpatializerDefinition());
}

TEST_F(AudioEffectHostTest, DisabledAudioHasNoDefinitions)
{
    m_Manager->SetDisableAudio(true);
    int count = -1;
    EXPECT_EQ(nullptr, m_Manager->GetAudioEffectDefinitions(count));
    EXPECT_EQ(0, count);
}

TEST_F(AudioEffectHostTest, UnitsForwardToThePlugin)
{
    const int creates = EffectCount(m_Modules[0], false), releases = EffectCount(m_Modules[0], true);
    FMOD::DSP* dsp = Unit("Test Gain");
    ASSERT_NE(nullptr, dsp);
    EXPECT_EQ(creates + 1, EffectCount(m_Modules[0], false));
    EXPECT_EQ(2, Entry("Test Gain")->record->referenceCount);

    const EffectInstanceState* state = StateOf(dsp);
    ASSERT_NE(nullptr, state);
    EXPECT_EQ(sizeof(AudioEffectState), state->view.structSize);
    EXPECT_EQ(unsigned(kAudioEffectHostVersion), state->view.hostVersion);
    EXPECT_EQ(&GetAudioDSPStateRecord(), state->view.internal);
    EXPECT_EQ(48000u, state->view.sampleRate);
    EXPECT_EQ(1024u, state->view.dspBufferLength);
    EXPECT_EQ(0u, state->view.flags & kAudioEffectStateSideChainTarget);
    EXPECT_EQ(nullptr, state->view.spatializerData);

    // Parameters start at their defaults and go through the plug-in.
    float value = 0.0f;
    char text[16] = {};
    ASSERT_EQ(FMOD::OK, dsp->getParameter(0, &value, text, sizeof(text)));
    EXPECT_EQ(0.5f, value);
    EXPECT_STREQ("gain", text);
    ASSERT_EQ(FMOD::OK, dsp->setParameter(0, 3.0f));
    EXPECT_EQ(3.0f, *static_cast<float*>(state->view.effectData));
    FMOD::DSP_PARAMETERDESC* info = nullptr;
    ASSERT_EQ(FMOD::OK, dsp->getParameterInfo(0, &info));
    EXPECT_STREQ("Gain", info->name);
    EXPECT_EQ(FMOD::ERR_INVALID_PARAM, dsp->getParameterInfo(1, &info));

    // Mixed on the master group: a 0.25 clip comes out at 0.75.
    ASSERT_EQ(FMOD::OK, m_Manager->GetChannelGroup_FMODMaster()->addDSP(dsp, nullptr));
    std::vector<int16_t> values(4096 * 2, 8192);
    const std::vector<uint8_t> wav = KitTest::Pcm16Wav(values, 2, 48000);
    FMOD::CREATESOUNDEXINFO ex{};
    ex.cbsize = sizeof(ex);
    ex.length = wav.size();
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(FMOD::OK, m_Manager->GetFMODSystem()->createSound(reinterpret_cast<const char*>(wav.data()),
                                                                FMOD::OPENMEMORY | FMOD::CREATESAMPLE, &ex, &sound));
    FMOD::Channel channel;
    ASSERT_EQ(FMOD::OK, m_Manager->GetFMODSystem()->playSound(FMOD::CHANNEL_FREE, sound, false, &channel));
    m_Manager->Update();
    std::vector<float> wave(1024);
    m_Manager->GetChannelGroup_FMODMaster()->getWaveData(wave.data(), 1024, 0);
    EXPECT_NEAR(0.75f, wave[512], 1e-4f);
    channel.stop();
    sound->release();

    // Releasing the unit releases the plug-in's state and the record count.
    ASSERT_EQ(FMOD::OK, dsp->release());
    EXPECT_EQ(releases + 1, EffectCount(m_Modules[0], true));
    EXPECT_EQ(1, Entry("Test Gain")->record->referenceCount);
}

TEST_F(AudioEffectHostTest, RefusedCreateGivesNoUnit)
{
    EffectRegistryEntry* entry = Entry("Test Refuses");
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(nullptr, Unit("Test Refuses"));
    EXPECT_EQ(1, entry->record->referenceCount);

    // The wrapper answers the plug-in's refusal as unsupported, and a unit
    // without a state as an invalid handle.
    FMOD::DSP* carrier = nullptr;
    ASSERT_EQ(FMOD::OK, m_Manager->GetFMODSystem()->createDSPByType(FMOD::DSP_TYPE_MIXER, &carrier));
    FMOD::DSP_STATE dspState{carrier, nullptr};
    EXPECT_EQ(FMOD::ERR_INVALID_HANDLE, entry->record->description.create(&dspState));
    EffectInstanceState state{};
    state.view.internal = &GetAudioDSPStateRecord();
    state.record = entry->record;
    carrier->setUserData(&state);
    EXPECT_EQ(FMOD::ERR_UNSUPPORTED, entry->record->description.create(&dspState));
    carrier->setUserData(nullptr);
    carrier->release();
}

TEST_F(AudioEffectHostTest, SpatializersGetIdentityMatrices)
{
    AudioEffectSpatializerData* data = nullptr;
    FMOD::DSP* dsp = Unit("Test Spatializer", nullptr, &data);
    ASSERT_NE(nullptr, dsp);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(data, StateOf(dsp)->view.spatializerData);
    for (int i = 0; i < 16; ++i)
    {
        const float expected = i % 5 == 0 ? 1.0f : 0.0f;
        EXPECT_EQ(expected, data->listenerMatrix[i]) << i;
        EXPECT_EQ(expected, data->sourceMatrix[i]) << i;
    }
    for (float v : data->values)
        EXPECT_EQ(0.0f, v);
    dsp->release();
}

TEST_F(AudioEffectHostTest, SideChainBufferIsUsedOnceAndOnlyWhenFresh)
{
    constexpr unsigned kFrames = 4;
    std::vector<float> sideChain(kFrames * 2, 0.0f);
    FMOD::DSP* dsp = Unit("Test SideChain", sideChain.data());
    ASSERT_NE(nullptr, dsp);
    EffectInstanceState* state = StateOf(dsp);
    EXPECT_NE(0u, state->view.flags & kAudioEffectStateSideChainTarget);
    const FMOD::DSP_DESCRIPTION& description = Entry("Test SideChain")->record->description;

    AudioDSPStateRecord& shared = GetAudioDSPStateRecord();
    const uint64_t savedTick = shared.dspTick.load();
    std::vector<float> in(kFrames * 2, 0.25f), out(kFrames * 2);
    FMOD::DSP_STATE dspState{dsp, state};
    auto run = [&](uint64_t tick)
    {
        shared.dspTick = tick;
        std::fill(sideChain.begin(), sideChain.end(), 1.0f);
        EXPECT_EQ(FMOD::OK, description.read(&dspState, in.data(), out.data(), kFrames, 2, 2));
        return out[0];
    };
    struct Case
    {
        uint64_t tick;
        float expected; // 1.25: the sender's block was seen
    };
    // The first block has no previous one; then one block on; then a block
    // skipped by the sender; then one on again.
    for (const Case& c : {Case{1000, 0.25f}, Case{1004, 1.25f}, Case{1012, 0.25f}, Case{1016, 1.25f}})
    {
        EXPECT_EQ(c.expected, run(c.tick)) << c.tick;
        EXPECT_EQ(c.tick, state->view.previousTick);
        // Used once: cleared after processing.
        EXPECT_EQ(0.0f, sideChain[0]) << c.tick;
    }
    shared.dspTick = savedTick;
    dsp->release();
}

TEST_F(AudioEffectHostTest, RecordOutlivesItsEntryWhileUnitsUseIt)
{
    AudioEffectParameterDefinition parameter{"Level", "dB", nullptr, -80.0f, 0.0f, -6.0f, 1.0f, 1.0f};
    AudioEffectDefinition definition{};
    definition.structSize = sizeof(definition);
    std::snprintf(definition.name, sizeof(definition.name), "%s", "Engine Level");
    definition.parameters = &parameter;
    definition.parameterCount = 1;
    EffectRegistryEntry* entry = NewLabelled<EffectRegistryEntry>(kMemAudio, definition);
    ASSERT_NE(nullptr, entry);
    ASSERT_FALSE(entry->failed);
    FMOD::DSP* dsp = CreatePluginEffectDSP(*entry, m_Manager->GetFMODSystem(), nullptr, nullptr);
    ASSERT_NE(nullptr, dsp);
    DeleteLabelled(entry, kMemAudio);
    // Without plug-in callbacks every call succeeds; the unit keeps its
    // description and parameter.
    EXPECT_EQ(FMOD::OK, dsp->setParameter(0, -12.0f));
    float value = 0.0f;
    EXPECT_EQ(FMOD::OK, dsp->getParameter(0, &value));
    EXPECT_EQ(-12.0f, value);
    FMOD::DSP_PARAMETERDESC* info = nullptr;
    ASSERT_EQ(FMOD::OK, dsp->getParameterInfo(0, &info));
    EXPECT_STREQ("dB", info->label);
    EXPECT_EQ(nullptr, info->description);
    EXPECT_EQ(FMOD::OK, dsp->reset());
    EXPECT_EQ(FMOD::OK, dsp->release());

    // A built-in entry makes the kit's own unit.
    AudioEffectDefinition echo{};
    std::snprintf(echo.name, sizeof(echo.name), "%s", "Echo");
    EffectRegistryEntry builtIn(echo, FMOD::DSP_TYPE_ECHO);
    FMOD::DSP* kitEcho = CreatePluginEffectDSP(builtIn, m_Manager->GetFMODSystem(), nullptr, nullptr);
    ASSERT_NE(nullptr, kitEcho);
    int type = 0;
    kitEcho->getType(&type);
    EXPECT_EQ(FMOD::DSP_TYPE_ECHO, type);
    kitEcho->release();
}
} // namespace

// A source set to spatialize makes an instance of the project's spatializer
// on its dry group: the spatializer's gain (its parameter 0, reached through
// the source) shapes what the source's voices play, the voices' own 3D pan
// level is 0, and turning spatialization off releases the instance.
TEST_F(AudioEffectHostTest, SpatializingSourcesRunTheProjectsSpatializer)
{
    m_Manager->SetSpatializerPlugin(String("Test Spatializer"));
    // The steady value is not the source's own voice: with effects
    // virtualized the idle source would turn its spatializer off.
    const bool virtualize = m_Manager->GetVirtualizeEffects();
    m_Manager->SetVirtualizeEffects(false);
    const char* classes[] = {"Transform", "AudioSource", nullptr};
    GameObject* gameObject = CreateGameObjectFromList("Spatialized", true, 0, classes);
    ASSERT_NE(nullptr, gameObject);
    AudioSource* source = gameObject->FindComponent<AudioSource>();
    source->SetPlayOnAwake(false);
    EXPECT_FALSE(source->SetSpatializerFloat(0, 0.25f));
    const int creates = EffectCount(m_Modules[0], false), releases = EffectCount(m_Modules[0], true);
    source->SetSpatialize(true);
    ASSERT_TRUE(source->HasSpatializer());
    EXPECT_EQ(creates + 1, EffectCount(m_Modules[0], false));
    ASSERT_TRUE(source->SetSpatializerFloat(0, 0.25f));
    float gain = 0.0f;
    EXPECT_TRUE(source->GetSpatializerFloat(0, &gain));
    EXPECT_EQ(0.25f, gain);
    EXPECT_FALSE(source->SetSpatializerFloat(1, 1.0f));
    EXPECT_FALSE(source->GetSpatializerFloat(0, nullptr));

    FMOD::Sound* sound = PlaySteadyValue(m_Manager->GetFMODSystem(), source->GetDryGroup(), 16384);
    ASSERT_NE(nullptr, sound);
    m_Manager->Update();
    m_Manager->Update();
    float wave[16] = {};
    ASSERT_EQ(FMOD::OK, m_Manager->GetChannelGroup_FMODMaster()->getWaveData(wave, 16, 0));
    EXPECT_NEAR(0.5f * 0.25f, wave[8], 1e-6f);

    source->SetSpatialize(false);
    EXPECT_FALSE(source->HasSpatializer());
    EXPECT_EQ(releases + 1, EffectCount(m_Modules[0], true));
    m_Manager->Update();
    ASSERT_EQ(FMOD::OK, m_Manager->GetChannelGroup_FMODMaster()->getWaveData(wave, 16, 0));
    EXPECT_NEAR(0.5f, wave[8], 1e-6f);
    sound->release();
    DestroyObjectHierarchy(*gameObject);
    m_Manager->SetSpatializerPlugin(String());
    m_Manager->SetVirtualizeEffects(virtualize);
}

// A spatialized source sends nothing to the reverb zones itself (its
// spatializer does), attenuates by distance as its spatializer says, and a
// reset of the sound system gives it its
// spatializer again as it applies its settings.
TEST_F(AudioEffectHostTest, SpatializedSourcesSendNoZoneReverbAndKeepTheirSpatializer)
{
    m_Manager->SetSpatializerPlugin(String("Test Spatializer"));
    const char* classes[] = {"Transform", "AudioSource", nullptr};
    GameObject* gameObject = CreateGameObjectFromList("Spatialized", true, 0, classes);
    ASSERT_NE(nullptr, gameObject);
    AudioSource* source = gameObject->FindComponent<AudioSource>();
    source->SetPlayOnAwake(false);
    source->SetReverbZoneMix(1.0f);
    auto roomOfFeed = [source]
    {
        VideoAudioFeed* feed = source->CreateVideoAudioFeed(1, 48000);
        FMOD::REVERB_CHANNELPROPERTIES props{};
        if (feed != nullptr)
            feed->channel->getReverbProperties(&props);
        source->DestroyVideoAudioFeed(feed);
        return props.Room;
    };
    EXPECT_EQ(0, roomOfFeed());
    EXPECT_EQ(1.0f, source->GetAttenuation());
    source->SetSpatialize(true);
    ASSERT_TRUE(source->HasSpatializer());
    EXPECT_EQ(-10000, roomOfFeed());
    // The test spatializer halves the engine's attenuation.
    EXPECT_EQ(0.5f, source->GetAttenuation());
    ASSERT_TRUE(m_Manager->SetConfiguration(m_Manager->GetConfiguration()));
    EXPECT_TRUE(source->HasSpatializer());
    DestroyObjectHierarchy(*gameObject);
    m_Manager->SetSpatializerPlugin(String());
}

// A spatializer named by the project but exported by no plug-in: the
// source warns and plays without one.
TEST_F(AudioEffectHostTest, AMissingSpatializerIsReported)
{
    m_Manager->SetSpatializerPlugin(String("Missing Spatializer"));
    const char* classes[] = {"Transform", "AudioSource", nullptr};
    GameObject* gameObject = CreateGameObjectFromList("Unspatialized", true, 0, classes);
    ASSERT_NE(nullptr, gameObject);
    AudioSource* source = gameObject->FindComponent<AudioSource>();
    LogCapture log;
    source->SetSpatialize(true);
    EXPECT_FALSE(source->HasSpatializer());
    EXPECT_EQ(1u, log.Count("Audio source failed to initialize audio spatializer. An audio spatializer is "
                            "specified in the audio project settings, but the associated plugin was not found or "
                            "initialized properly. Please make sure that the selected spatializer is compatible "
                            "with the target."));
    DestroyObjectHierarchy(*gameObject);
    m_Manager->SetSpatializerPlugin(String());
}
