/*
 * Plugs the audio area into the engine through one table of virtual calls. RegisterAudioModule
 * registers the classes and gives the module callbacks InstallAudioModule, which builds the table
 * and sets it as the audio interface, and RemoveAudioModule, which takes it down. The player loop
 * phases look the interface up on each run, so they may be set before the table exists and stay
 * set after it has gone. Calls that need the AudioManager look it up each time and fall back to
 * doing nothing or to a fixed answer when there is none.
 */
#include "Runtime/Audio/AudioModule.h"

#include <cstring>
#include <new>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/VideoTextureBroadcasts.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Shell/Loop/PlayerLoop.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

SORVI_DEFINE_SEAM(VideoTextureBroadcastSeam, VideoTextureBroadcastInterface, NullVideoTextureBroadcastInterface, Audio,
                  OptionalUntil(Media))

namespace
{
// The installed table, with the script filters alive while it is.
class AudioModuleInterface final : public AudioInterface
{
public:
    void SetPause(bool pause) override;
    void SetApplicationPause(bool pause) override;
    void FixedUpdate() override;
    void Update() override;
    // Movies are the media area's: their hooks broadcast to its video textures.
    void MovieUpdate() override { VideoTextureBroadcastSeam()->BroadcastFirstHook(); }
    void MovieLateUpdate() override { VideoTextureBroadcastSeam()->UpdateVideoTextures(); }
    // Movies get no audio object through this table, so the pause and stop calls below have
    // nothing to act on.
    void* CreateMovieAudio(void*) override { return nullptr; }
    void MovieAudioPause(void*, bool) override {}
    void MovieAudioStop(void*) override {}
    // The movie texture of a download record (WWW.movie).
    void* CreateMovieAudioObject(void* download) override
    {
        // The untyped pointer must be a WWW, as nothing checks it before the cast; null gives
        // null.
        return download != nullptr
                   ? VideoTextureBroadcastSeam()->CreateStreamedMovieTexture(*static_cast<WWW*>(download))
                   : nullptr;
    }
    // Clips are made by the asset loaders, not from raw data here.
    void* CreateAudioClipFromData(void*) override { return nullptr; }
    bool IsSupportedStreamExtension(const char* fileName) override;
    void* GetOrCreateCustomFilterDSP(void* filter) override;
    void* CreateCustomFilter(void* behaviour) override;
    void DestroyCustomFilter(void* filter) override;
    void* GetCustomFilterDSP(void* filter) override;
    void SetDSPBypass(void* dsp, bool bypass) override;
    void AwakeFromLoad() override;
    bool SelectOutputDevice(const uint8_t* guid) override;
    void SetPreferredRecordDevice(const uint8_t* guid) override;
    int GetOutputDriverCount() override;
    bool IsAudioDisabled() override;

    // Public because GetAudioCustomFilters hands out its address. RemoveAudioModule deletes what
    // is still listed before the table goes.
    std::vector<AudioCustomFilter*> customFilters;
};
} // namespace

void AudioModuleInterface::SetPause(bool pause)
{
    if (AudioManager* manager = GetAudioManager())
        manager->SetPause(pause);
}

void AudioModuleInterface::SetApplicationPause(bool pause)
{
    if (AudioManager* manager = GetAudioManager())
        manager->SetApplicationPause(pause);
}

void AudioModuleInterface::FixedUpdate()
{
    if (AudioManager* manager = GetAudioManager())
        manager->FixedUpdate();
}

void AudioModuleInterface::Update()
{
    // The two managers are looked up separately, so the sound manager is updated even when there
    // is no AudioManager.
    if (AudioManager* manager = GetAudioManager())
        manager->Update();
    if (SoundManager* sounds = GetSoundManager())
        sounds->Update();
}

void AudioModuleInterface::SetDSPBypass(void* dsp, bool bypass)
{
    // Null must leave here: in the search below it would match a filter whose GetDSP is null.
    if (dsp == nullptr)
        return;
    // A script filter's DSP: its filter keeps the state for the mixer thread.
    if (std::vector<AudioCustomFilter*>* filters = GetAudioCustomFilters())
        for (AudioCustomFilter* filter : *filters)
            if (filter->GetDSP() == dsp)
            {
                filter->SetBypass(bypass);
                // The kit is not called for a script filter; going on to the call below would
                // bypass the DSP behind its filter's back.
                return;
            }
    CheckFMODResult(static_cast<FMOD::DSP*>(dsp)->setBypass(bypass));
}

void* AudioModuleInterface::CreateCustomFilter(void* behaviour)
{
    if (behaviour == nullptr)
        return nullptr;
    // The caller must pass a MonoBehaviour, since the cast from void is unchecked.
    return AudioCustomFilter::Create(*static_cast<MonoBehaviour*>(behaviour));
}

void* AudioModuleInterface::GetOrCreateCustomFilterDSP(void* filter)
{
    // Unlike GetCustomFilterDSP, this makes the DSP when the filter has none yet.
    return filter != nullptr ? static_cast<AudioCustomFilter*>(filter)->GetOrCreateDSP() : nullptr;
}

void* AudioModuleInterface::GetCustomFilterDSP(void* filter)
{
    return filter != nullptr ? static_cast<AudioCustomFilter*>(filter)->GetDSP() : nullptr;
}

void AudioModuleInterface::DestroyCustomFilter(void* filter)
{
    // Deleted under kMemAudio, the same label RemoveAudioModule uses for the filters that are
    // left.
    if (filter != nullptr)
        DeleteLabelled(static_cast<AudioCustomFilter*>(filter), kMemAudio);
}

void AudioModuleInterface::AwakeFromLoad()
{
    if (AudioManager* manager = GetAudioManager())
        manager->AwakeFromLoad();
}

bool AudioModuleInterface::IsSupportedStreamExtension(const char* fileName)
{
    // The leading colons pick the global function; without them the method would call itself
    // without end.
    return ::IsSupportedStreamExtension(fileName);
}

namespace
{
// A 16-byte device identifier as the kit's GUID.
FMOD::GUID ToGuid(const uint8_t* bytes)
{
    FMOD::GUID guid{};
    // Copied byte by byte because the identifier may lie at any alignment. The pointer must not be
    // null and must have a whole GUID behind it; both callers test for null first.
    std::memcpy(&guid, bytes, sizeof(guid));
    return guid;
}
} // namespace

bool AudioModuleInterface::SelectOutputDevice(const uint8_t* guid)
{
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr)
        return false;
    // A null identifier is passed on as a null pointer, not as a zeroed GUID; the zeroed value
    // only gives the local something to hold.
    const FMOD::GUID device = guid != nullptr ? ToGuid(guid) : FMOD::GUID{};
    return manager->SetOutputDevice(guid != nullptr ? &device : nullptr);
}

void AudioModuleInterface::SetPreferredRecordDevice(const uint8_t* guid)
{
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr)
        return;
    // Null is passed on as null here too, as in SelectOutputDevice, but no result is reported.
    const FMOD::GUID device = guid != nullptr ? ToGuid(guid) : FMOD::GUID{};
    manager->SetPreferredRecordDevice(guid != nullptr ? &device : nullptr);
}

int AudioModuleInterface::GetOutputDriverCount()
{
    AudioManager* manager = GetAudioManager();
    FMOD::System* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    int count = 0;
    // A missing system and a failed query both give 0, so the caller cannot tell them from a
    // machine without output drivers. The null test comes first and keeps the query from running
    // on no system.
    if (system == nullptr || system->getNumDrivers(&count) != FMOD::OK)
        return 0;
    return count;
}

bool AudioModuleInterface::IsAudioDisabled()
{
    AudioManager* manager = GetAudioManager();
    // Having no manager counts as disabled, so a caller may ask before audio is set up.
    return manager == nullptr || manager->IsAudioDisabled();
}

namespace
{
// The one table this module owns, set from InstallAudioModule to RemoveAudioModule. The interface
// that GetAudioInterface returns may be another one, which is why the two are compared on removal.
AudioModuleInterface* s_Installed = nullptr;

void AudioFixedUpdatePhase()
{
    // Fixed updates reach audio only in a frame that is in play mode; AudioUpdatePhase has no such
    // test and runs outside play mode too.
    if (!IsPlayModeThisFrame())
        return;
    if (AudioInterface* audio = GetAudioInterface())
        audio->FixedUpdate();
}

void AudioUpdatePhase()
{
    if (AudioInterface* audio = GetAudioInterface())
        audio->Update();
}

void AudioLateUpdatePhase()
{
    GfxDevice* device = GetGfxDevice();
    // Video textures are updated only while the game runs and the graphics device exists and is in
    // a valid state. The null test stands before the state query, which needs a device.
    if (!IsGameRunning() || device == nullptr || !device->IsValidState())
        return;
    if (AudioInterface* audio = GetAudioInterface())
        audio->MovieLateUpdate();
}
} // namespace

void InstallAudioModule()
{
    // A second call changes nothing, so the initialise callback and the direct call in
    // RegisterAudioModule cannot build two tables.
    if (s_Installed != nullptr)
        return;
    void* memory = LabelAlloc(sizeof(AudioModuleInterface), alignof(AudioModuleInterface), kMemAudio,
                              kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    // Out of memory leaves the module uninstalled: the interface is not set and the phases find
    // nothing to call.
    if (memory == nullptr)
        return;
    // Built in place in labelled memory, so it has to be taken down by an explicit destructor call
    // and LabelFree, not by delete.
    s_Installed = new (memory) AudioModuleInterface();
    SetAudioInterface(s_Installed);
}

void InstallAudioPlayerLoopPhases()
{
    SetPlayerLoopPhase(PlayerLoopPhase::kAudioFixedUpdate, &AudioFixedUpdatePhase);
    SetPlayerLoopPhase(PlayerLoopPhase::kAudioUpdate, &AudioUpdatePhase);
    SetPlayerLoopPhase(PlayerLoopPhase::kAudioAfterRenderingPreparation, &AudioLateUpdatePhase);
}

void RemoveAudioModule()
{
    if (s_Installed == nullptr)
        return;
    // The interface is cleared only if it is still this table; one that was set by others stays.
    // This comes before the filters are deleted, so the phases no longer reach a table that is
    // being emptied.
    if (GetAudioInterface() == s_Installed)
        SetAudioInterface(nullptr);
    // Filters whose behaviours outlive the module go here; their behaviours
    // let go of them first.
    while (!s_Installed->customFilters.empty())
    {
        // Nothing here takes the filter off the list, so the loop ends only because letting go of
        // a filter and deleting it also removes it from customFilters.
        AudioCustomFilter* filter = s_Installed->customFilters.back();
        AudioManager* manager = GetAudioManager();
        // Without a kit system the filter's DSP no longer exists, so the filter drops the pointer
        // before deletion instead of releasing it.
        if (manager == nullptr || manager->GetFMODSystem() == nullptr)
            filter->ForgetDSP();
        filter->GetBehaviour().ForgetAudioCustomFilter();
        DeleteLabelled(filter, kMemAudio);
    }
    s_Installed->~AudioModuleInterface();
    LabelFree(s_Installed, kMemAudio);
    s_Installed = nullptr;
}

std::vector<AudioCustomFilter*>* GetAudioCustomFilters()
{
    // Null while the module is not installed, which callers must test for, as SetDSPBypass does.
    return s_Installed != nullptr ? &s_Installed->customFilters : nullptr;
}

void RegisterAudioModule(TypeRegistry& registry)
{
    AudioManager::RegisterClass(registry);
    AudioClip::RegisterClass(registry);
    RegisterAudioFilterClasses(registry);
    AudioListener::RegisterClass(registry);
    AudioSource::RegisterClass(registry);
    AudioReverbZone::RegisterClass(registry);
    AudioMixer::RegisterClass(registry);
    ModuleCallbacks& callbacks = GetModuleCallbacks();
    callbacks.initialize.Register(&InstallAudioModule);
    callbacks.cleanup.Register(&RemoveAudioModule);
    // A registration after the modules' initialise pass installs now.
    if (callbacks.initialized)
        InstallAudioModule();
}
