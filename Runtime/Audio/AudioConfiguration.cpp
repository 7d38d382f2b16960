// The running sound system's configuration, its output devices and the
// notification scripts get when either changes; recording devices.
#include <cstring>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Persistence/Loading/ObjectLoader.h"

namespace
{
bool IsZero(const FMOD::GUID& guid)
{
    static const FMOD::GUID zero{};
    return std::memcmp(&guid, &zero, sizeof(guid)) == 0;
}

bool SameGuid(const FMOD::GUID& a, const FMOD::GUID& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

const char* KitText(FMOD::RESULT result)
{
    return (FMOD::ErrorString)(result);
}

void LogKitError(const char* message, FMOD::RESULT result)
{
    ErrorString(FormatString("%s. result=%d (%s)", message, int(result), KitText(result)));
}
} // namespace

AudioSettingsConfiguration AudioManager::GetConfiguration() const
{
    AudioSettingsConfiguration config;
    if (m_FMODSystem == nullptr)
        return config;
    config.speakerMode = m_Active.speakerMode;
    CheckFMODResult(m_FMODSystem->getDSPBufferSize((unsigned int*)&config.dspBufferSize, NULL));
    config.sampleRate = m_Active.sampleRate;
    CheckFMODResult(m_FMODSystem->getSoftwareFormat(&config.sampleRate, NULL, NULL, NULL, NULL, NULL));
    config.numRealVoices = m_Active.realVoiceCount;
    config.numVirtualVoices = m_Active.virtualVoiceCount;
    return config;
}

bool AudioManager::SetConfiguration(const AudioSettingsConfiguration& configuration)
{
    if (m_FMODSystem == nullptr)
        return false;
    m_DefaultSpeakerMode = configuration.speakerMode;
    m_DSPBufferSize = configuration.dspBufferSize;
    m_SampleRate = configuration.sampleRate;
    m_RealVoiceCount = configuration.numRealVoices;
    m_VirtualVoiceCount = configuration.numVirtualVoices;
    CheckConsistency();
    ReloadFMOD();
    return m_FMODSystem != nullptr && m_FMODSystem->update() != FMOD::ERR_UNINITIALIZED;
}

void AudioManager::ReloadFMOD()
{
    if (m_FMODSystem == nullptr)
        return;
    CloseFMOD();
    if (!InitFMOD())
        return;
    // Clips make their sounds again; sources, listeners and zones come back
    // on the new kit objects.
    DynamicArray<Object*> clips(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<AudioClip>(), clips);
    for (Object* object : clips)
        if (AudioClip* clip = ObjectCast<AudioClip>(object))
        {
            if (SoundManager* sounds = GetSoundManager())
                sounds->UnregisterModifiedClip(*clip);
            // A clip of a file is read again, which makes its sound as a load
            // does; a clip made at run time makes its sound again itself.
            if (clip->IsPersistent())
                GetObjectLoader().ReloadFromDisk(clip);
            else if (clip->m_PreloadAudioData && clip->m_LoadType != SampleClip::kStreaming)
                clip->ReloadSound();
        }
    // Sources gave up their voices and left the manager as the kit closed.
    DynamicArray<Object*> sources(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<AudioSource>(), sources);
    for (Object* object : sources)
        if (AudioSource* source = ObjectCast<AudioSource>(object))
            source->OnCreatedOrLoaded(kAwakeModeDefault);
    m_Listeners.ForEach(
        [](AudioListMember& member)
        {
            if (AudioListener* listener = dynamic_cast<AudioListener*>(&member))
                listener->ApplyFilters();
        });
    // Script filter DSPs made again keep the bypass they had.
    if (std::vector<AudioCustomFilter*>* filters = GetAudioCustomFilters())
        for (AudioCustomFilter* filter : *filters)
            if (FMOD::DSP* dsp = filter->GetDSP())
            {
                AudioCustomFilter* customFilter = nullptr;
                FMOD::RESULT result;
                CheckFMODResult(result = dsp->getUserData((void**)&customFilter));
                if (result == FMOD::OK && customFilter != nullptr)
                    CheckFMODResult(dsp->setBypass(customFilter->m_SavedBypassState));
                else
                    CheckFMODResultAs(dsp->setBypass(!filter->GetBehaviour().GetEnabled()),
                                      "dsp->setBypass(!behaviour->GetEnabled())");
            }
    m_ReverbZones.ForEach(
        [](AudioListMember& member)
        {
            if (AudioReverbZone* zone = dynamic_cast<AudioReverbZone*>(&member))
                zone->AddToManager();
        });
    m_ConfigurationChangedPending = true;
    NotifyConfigurationChanged();
}

void AudioManager::NotifyConfigurationChanged()
{
    if (!m_ConfigurationChangedPending)
        return;
    const bool deviceWasChanged = m_DeviceWasChanged;
    m_ConfigurationChangedPending = false;
    m_DeviceWasChanged = false;
    ++m_NotificationDepth;
    if (m_NotificationDepth > 2)
    {
        ErrorString("It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls "
                    "have been aborted after two recursions. Use the deviceWasChanged argument to only call "
                    "AudioSettings.SetConfiguration in response to device changes.");
        --m_NotificationDepth;
        return;
    }
    m_ConfigurationChanged.Invoke(deviceWasChanged);
    // Then the scripts' AudioSettings.OnAudioConfigurationChanged.
    if (GetScriptingBackend().IsRuntimeLoaded())
    {
        ManagedCall call("SorviEngine.dll", "SorviEngine", "AudioSettings", "InvokeOnAudioConfigurationChanged");
        call.AddBool(deviceWasChanged);
        ScriptingExceptionPtr exception = nullptr;
        call.Invoke(&exception);
    }
    --m_NotificationDepth;
}

int AudioManager::GetNumDrivers() const
{
    int numDrivers = 0;
    if (m_FMODSystem == nullptr)
        return 0;
    CheckFMODResultAs(m_FMODSystem->getNumDrivers(&numDrivers), "m_FMODSystem->getNumDrivers (&numDrivers)");
    return numDrivers;
}

bool AudioManager::SetOutputDevice(const FMOD::GUID* guid)
{
    if (m_FMODSystem == nullptr)
        return false;
    if (guid == nullptr || IsZero(*guid))
    {
        m_CurrentOutputDevice = FMOD::GUID{};
        return m_FMODSystem->setDriver(0) == FMOD::OK;
    }
    int count = 0, current = 0;
    if (m_FMODSystem->getNumDrivers(&count) != FMOD::OK || m_FMODSystem->getDriver(&current) != FMOD::OK)
        return false;
    char name[64] = {};
    FMOD::GUID currentGuid{};
    if (m_FMODSystem->getDriverInfo(current, name, int(sizeof(name)), &currentGuid) == FMOD::OK &&
        SameGuid(currentGuid, *guid))
        return true;
    for (int i = 0; i < count; ++i)
    {
        FMOD::GUID driverGuid{};
        if (m_FMODSystem->getDriverInfo(i, name, int(sizeof(name)), &driverGuid) != FMOD::OK ||
            !SameGuid(driverGuid, *guid))
            continue;
        const FMOD::RESULT result = m_FMODSystem->setDriver(i);
        if (result == FMOD::ERR_OUTPUT_INIT)
        {
            m_FMODSystem->setDriver(current);
            return false;
        }
        if (result == FMOD::OK)
        {
            m_ConfigurationChangedPending = true;
            m_DeviceWasChanged = true;
            m_CurrentOutputDevice = *guid;
            return true;
        }
    }
    return false;
}

FMOD::RESULT AudioManager::SystemCallback(FMOD::System* system, int type, void*, void* data2)
{
    AudioManager* manager = GetAudioManager();
    if (type == FMOD::SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED)
    {
        int count = 0;
        const FMOD::RESULT result = system != nullptr ? system->getNumDrivers(&count) : FMOD::ERR_INVALID_PARAM;
        if (result != FMOD::OK || count == 0 || manager == nullptr)
            return result;
        const FMOD::GUID device = manager->m_CurrentOutputDevice;
        if (!manager->SetOutputDevice(&device))
        {
            WarningString(FormatString("Default audio device was changed, but the audio system failed to initialize "
                                       "it (%s). Attempting to reset sound system.",
                                       KitText(FMOD::ERR_OUTPUT_INIT)));
            manager->m_ResetNeeded = true;
        }
        return FMOD::OK;
    }
    if (type == 7)
        return data2 == nullptr ? FMOD::OK : FMOD::ERR_INVALID_PARAM;
    return FMOD::OK;
}

// Recording devices.

std::vector<String> AudioManager::GetRecordDevices()
{
    std::vector<String> names;
    m_RecordDeviceNames.clear();
    int count = 0;
    if (m_FMODSystem == nullptr || m_FMODSystem->getRecordNumDrivers(&count) != FMOD::OK)
        return names;
    for (int i = 0; i < count; ++i)
    {
        char buffer[256] = {};
        m_FMODSystem->getRecordDriverInfo(i, buffer, 255, nullptr);
        String name(buffer);
        for (int n = 1; m_RecordDeviceNames.count(name) != 0; ++n)
            name = FormatString("%s %d", buffer, n);
        names.push_back(name);
        m_RecordDeviceNames[name] = i;
    }
    return names;
}

int AudioManager::GetRecordDeviceIndex(const String& name)
{
    if (m_RecordDeviceNames.empty())
        GetRecordDevices();
    if (m_RecordDeviceNames.empty())
        return -1;
    if (auto found = m_RecordDeviceNames.find(name); found != m_RecordDeviceNames.end() && !name.Empty())
        return found->second;
    int count = 0;
    if (m_FMODSystem == nullptr || m_FMODSystem->getRecordNumDrivers(&count) != FMOD::OK)
        count = 0;
    for (int i = 0; i < count; ++i)
    {
        char buffer[64] = {};
        FMOD::GUID guid{};
        if (m_FMODSystem->getRecordDriverInfo(i, buffer, int(sizeof(buffer)), &guid) == FMOD::OK &&
            SameGuid(guid, m_PreferredRecordDevice))
            return i;
    }
    return 0;
}

void AudioManager::SetPreferredRecordDevice(const FMOD::GUID* guid)
{
    m_PreferredRecordDevice = guid != nullptr ? *guid : FMOD::GUID{};
}

AudioClip* AudioManager::StartRecording(int index, bool loop, int seconds, int frequency)
{
    if (m_FMODSystem == nullptr)
        return nullptr;
    if (seconds <= 0)
    {
        ErrorString("Length of the recording must be greater than zero (0)");
        return nullptr;
    }
    if (frequency <= 0)
    {
        ErrorString("Frequency must be greater than zero (0)");
        return nullptr;
    }
    AudioClip* clip =
        ObjectCast<AudioClip>(Object::ProduceFromType(TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (clip == nullptr)
        return nullptr;
    SoundHandle::Instance* instance = nullptr;
    unsigned caps = 0;
    FMOD::RESULT result = m_FMODSystem->getRecordDriverCaps(index, &caps, nullptr, nullptr);
    if (result != FMOD::OK)
        LogKitError("Failed to get record driver caps", result);
    else
    {
        struct Choice
        {
            unsigned cap;
            int format;
            unsigned bytes;
        };
        const Choice choices[] = {{FMOD::CAPS_FORMAT_PCM16, FMOD::SOUND_FORMAT_PCM16, 2},
                                  {FMOD::CAPS_FORMAT_PCM8, FMOD::SOUND_FORMAT_PCM8, 1},
                                  {FMOD::CAPS_FORMAT_PCM24, FMOD::SOUND_FORMAT_PCM24, 3},
                                  {FMOD::CAPS_FORMAT_PCM32, FMOD::SOUND_FORMAT_PCM32, 4},
                                  {FMOD::CAPS_FORMAT_PCMFLOAT, FMOD::SOUND_FORMAT_PCMFLOAT, 4}};
        Choice chosen = choices[0];
        for (const Choice& choice : choices)
            if ((caps & choice.cap) != 0)
            {
                chosen = choice;
                break;
            }
        // Sized in 64 bits; a sample of more than 2^31 bytes is refused.
        const uint64_t length = uint64_t(chosen.bytes) * uint64_t(seconds) * uint64_t(frequency);
        FMOD::CREATESOUNDEXINFO exinfo{};
        exinfo.cbsize = int(sizeof(exinfo));
        exinfo.length = length;
        exinfo.numchannels = 1;
        exinfo.defaultfrequency = frequency;
        exinfo.format = chosen.format;
        result = length > (uint64_t(1) << 31)
                     ? FMOD::ERR_MEMORY
                     : CreateFMODSound(&instance, nullptr, FMOD::OPENUSER | FMOD::SOFTWARE | FMOD::MODE_3D, clip, 0, 0,
                                       &exinfo);
        if (result != FMOD::OK)
        {
            LogKitError("Failed to create sound clip for recording", result);
            instance = nullptr;
        }
    }
    if (instance == nullptr)
    {
        DestroyObjectInstance(clip);
        return nullptr;
    }
    FMOD::Sound* target = instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound;
    result = m_FMODSystem->recordStart(index, target, loop);
    SoundManager* sounds = GetSoundManager();
    if (result != FMOD::OK || sounds == nullptr)
    {
        DeleteLabelled(instance, kMemAudio);
        DestroyObjectInstance(clip);
        LogKitError("Starting Microphone failed", result);
        return nullptr;
    }
    clip->InitFromFMODSound(instance);
    clip->SetName("Microphone");
    return clip;
}
