// The script calls of the audio classes: the project's audio settings, the
// listener, clips and sources, and the mixer with its groups and snapshots.
#include "modules/Audio/AudioBindings.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Mono/Bindings/ManagedRecordHandles.h"
#include "Runtime/Mono/Bindings/NativeObjectOrRaise.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "modules/Core/CoreBindingHelpers.h"

namespace
{
// Resolves the object a script call was made on, for calls that cannot work without it. Each
// caller still tests the result for null and returns a neutral value, because the native function
// keeps running after the exception has been raised.
template <class T> T* Self(ScriptingObjectPtr self)
{
    return NativeObjectOrRaise<T>(self);
}

// A call forwarded to the engine object behind `self` (nothing without one).
#define SORVI_AUDIO_FORWARD(Class, member, call, ...)                                                                  \
    void Class##_##member(ScriptingObjectPtr self __VA_OPT__(, ) __VA_ARGS__)                                          \
    {                                                                                                                  \
        if (Class* object = Self<Class>(self))                                                                         \
            object->call;                                                                                              \
    }
// A value read from the engine object behind `self` (the fallback without one).
#define SORVI_AUDIO_QUERY(Class, member, type, expression, fallback)                                                   \
    type Class##_##member(ScriptingObjectPtr self)                                                                     \
    {                                                                                                                  \
        Class* object = Self<Class>(self);                                                                             \
        return object != nullptr ? type(object->expression) : type(fallback);                                          \
    }

// Resolves a wrapper that may lawfully be missing, without the raise that Self brings. It serves
// arguments such as a clip or a mixer group, where null is handed on or handled by the caller, and
// the context object of a log message, where an exception would hide the message.
template <class T> T* Maybe(ScriptingObjectPtr wrapper)
{
    return ObjectCast<T>(ScriptingObjectGetNativeObject(wrapper));
}

// Points into the managed array itself, so what the engine writes through it lands in the script's
// array with no copy back. The element size is fixed to that of float, so the array must be a
// float array. A null array gives null, which the sample readers below use to do nothing.
float* FloatData(ScriptingArrayPtr array)
{
    return array != nullptr ? static_cast<float*>(ScriptingArrayElementPtr(array, 0, sizeof(float))) : nullptr;
}

// The engine calls take their sample counts as int, hence the narrowing.
int FloatCount(ScriptingArrayPtr array)
{
    return int(ScriptingArrayLength(array));
}

// Null covers two cases, no manager and a manager without an FMOD system. Callers that want to
// explain the failure ask AudioDisabled next, which tells a deliberate switch-off from the rest.
FMOD::System* KitSystem()
{
    AudioManager* manager = GetAudioManager();
    return manager != nullptr ? manager->GetFMODSystem() : nullptr;
}

// A missing manager counts as "not disabled". The callers that log an error on this answer
// therefore stay quiet when there is no manager at all.
bool AudioDisabled()
{
    AudioManager* manager = GetAudioManager();
    return manager != nullptr && manager->IsAudioDisabled();
}

// ---- SorviEngine.AudioSettings -------------------------------------------------

int32_t AudioSettings_get_driverCapabilities()
{
    // Each manager query in this group fetches the manager anew and answers a neutral value when
    // there is none, so scripts can read the settings at any time.
    AudioManager* manager = GetAudioManager();
    return manager != nullptr ? manager->GetDriverSpeakerMode() : 0;
}

int32_t AudioSettings_get_speakerMode()
{
    AudioManager* manager = GetAudioManager();
    return manager != nullptr ? manager->GetSpeakerMode() : 0;
}

// A deprecated setter: warns, changes one field of the configuration and
// applies it, warning again when that fails.
template <class Change> void ApplyDeprecatedSetting(const char* warning, const char* failure, Change change)
{
    // The warning comes first, so a script hears about the deprecated call even when there is no
    // manager to apply it to.
    WarningString(warning);
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr)
        return;
    // Starts from the configuration in force, so that the one changed field is the only
    // difference: setting the sample rate keeps the speaker mode and the buffer size. The whole
    // configuration is then applied through the same SetConfiguration call that Reset uses.
    AudioSettingsConfiguration configuration = manager->GetConfiguration();
    change(configuration);
    if (!manager->SetConfiguration(configuration))
        WarningString(failure);
}

// The lambda captures the new value and writes a single field; the reading, applying and reporting
// are shared with the two other deprecated setters.
void AudioSettings_set_speakerMode(int32_t mode)
{
    ApplyDeprecatedSetting("Setting AudioSettings.speakerMode is deprecated and has been replaced by audio project "
                           "settings and the AudioSettings.GetConfiguration/AudioSettings.Reset API.",
                           "Setting AudioSettings.speakerMode failed",
                           [mode](AudioSettingsConfiguration& c) { c.speakerMode = mode; });
}

int32_t AudioSettings_get_profilerCaptureFlags()
{
    AudioManager* manager = GetAudioManager();
    return manager != nullptr ? manager->GetProfilerCaptureFlags() : 0;
}

double AudioSettings_get_dspTime()
{
    AudioManager* manager = GetAudioManager();
    return manager != nullptr ? manager->GetDSPTime() : 0.0;
}

int32_t AudioSettings_get_outputSampleRate()
{
    // Asks FMOD for the rate instead of returning the one in the configuration, so the answer is
    // what the mixer really runs at.
    FMOD::System* system = KitSystem();
    if (system == nullptr)
    {
        // Only a deliberate switch-off is reported. With no manager, or no system for another
        // reason, the script just reads 0.
        if (AudioDisabled())
            ErrorString("Audio system is disabled, so AudioSettings.outputSampleRate cannot be queried. Please check "
                        "the audio project settings.");
        return 0;
    }
    // Preset to 0 because the result code of the query is not looked at: if FMOD writes nothing,
    // the script gets 0 and not an undefined value.
    int rate = 0;
    // FMOD accepts null for the outputs that are not wanted; the sample rate is the first one.
    system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    return rate;
}

void AudioSettings_set_outputSampleRate(int32_t rate)
{
    ApplyDeprecatedSetting("Setting AudioSettings.outputSampleRate is deprecated and has been replaced by audio "
                           "project settings and the AudioSettings.GetConfiguration/AudioSettings.Reset API.",
                           "Setting AudioSettings.outputSampleRate failed",
                           [rate](AudioSettingsConfiguration& c) { c.sampleRate = rate; });
}

// Only the length goes into the configuration; the second argument is not read.
void AudioSettings_SetDSPBufferSize(int32_t bufferLength, int32_t)
{
    ApplyDeprecatedSetting("SetDSPBufferSize is deprecated and has been replaced by audio project settings and the "
                           "AudioSettings.GetConfiguration/AudioSettings.Reset API.",
                           "SetDSPBufferSize failed",
                           [bufferLength](AudioSettingsConfiguration& c) { c.dspBufferSize = bufferLength; });
}

// Both results go straight to the script's variables. Without an FMOD system neither is written,
// so they keep the values the caller gave them.
void AudioSettings_GetDSPBufferSize(int32_t* bufferLength, int32_t* numBuffers)
{
    FMOD::System* system = KitSystem();
    if (system == nullptr)
    {
        if (AudioDisabled())
            ErrorString("Audio system is disabled, so AudioSettings.GetDSPBufferSize cannot be called. Please check "
                        "the audio project settings.");
        return;
    }
    // FMOD wants an unsigned length while the binding has a signed one. The two types have the
    // same size, so the pointer can be cast and no temporary is needed.
    CheckFMODResult(system->getDSPBufferSize((unsigned int*)bufferLength, numBuffers));
}

// The structure is passed by address and filled in place. Without a manager the script gets a
// value-initialized configuration, so every field has a defined value.
void AudioSettings_INTERNAL_CALL_GetConfiguration(AudioSettingsConfiguration* configuration)
{
    AudioManager* manager = GetAudioManager();
    if (configuration != nullptr)
        *configuration = manager != nullptr ? manager->GetConfiguration() : AudioSettingsConfiguration{};
}

bool AudioSettings_INTERNAL_CALL_Reset(const AudioSettingsConfiguration* configuration)
{
    AudioManager* manager = GetAudioManager();
    // The tests run from left to right, so the pointer is only followed when it is not null. The
    // result is false for a missing manager or configuration, and otherwise whatever
    // SetConfiguration reports; unlike the deprecated setters, nothing is logged here.
    return manager != nullptr && configuration != nullptr && manager->SetConfiguration(*configuration);
}

bool AudioSettings_get_sorviAudioDisabled()
{
    return AudioDisabled();
}

// ---- SorviEngine.AudioListener --------------------------------------------------

float AudioListener_get_volume()
{
    AudioManager* manager = GetAudioManager();
    // The neutral value is 1 here, not 0 as in the settings queries: with no manager the volume
    // reads as full.
    return manager != nullptr ? manager->GetListenerVolume() : 1.0f;
}

void AudioListener_set_volume(float volume)
{
    // Volume and pause belong to the manager and not to one listener object, which is why these
    // calls take no `self`. A write without a manager is dropped.
    if (AudioManager* manager = GetAudioManager())
        manager->SetListenerVolume(volume);
}

bool AudioListener_get_pause()
{
    AudioManager* manager = GetAudioManager();
    return manager != nullptr && manager->GetPause();
}

void AudioListener_set_pause(bool pause)
{
    if (AudioManager* manager = GetAudioManager())
        manager->SetPause(pause);
}

// Unlike volume and pause, the velocity update mode belongs to a particular listener, so this pair
// takes `self` and goes through the forwarding macros.
SORVI_AUDIO_QUERY(AudioListener, get_velocityUpdateMode, int32_t, GetVelocityUpdateMode(), 0)

SORVI_AUDIO_FORWARD(AudioListener, set_velocityUpdateMode, SetVelocityUpdateMode(mode), int32_t mode)

// The master group's wave data or spectrum of one output channel.
template <class Fill>
void ListenerData(ScriptingArrayPtr samples, int32_t channel, const char* disabled, const char* invalid, Fill fill)
{
    // Shared path of the two listener readers: find the system, get the master group, check the
    // channel, then let `fill` make the one FMOD call that differs. The two message texts are
    // passed in so that each reader reports under its own name.
    FMOD::System* system = KitSystem();
    if (system == nullptr)
    {
        if (AudioDisabled())
            ErrorString(disabled);
        return;
    }
    FMOD::ChannelGroup* master = nullptr;
    // With no master group there is nothing to read. The call returns without an error and leaves
    // the samples as they were.
    if (system->getMasterChannelGroup(&master) != FMOD::OK || master == nullptr)
        return;
    int outputs = 0;
    // The channel must lie in [0, outputs). With 2 outputs, 0 and 1 pass while 2 and -1 raise. A
    // failed format query takes the same branch, because no channel can be confirmed then.
    if (system->getSoftwareFormat(nullptr, nullptr, &outputs, nullptr, nullptr, nullptr) != FMOD::OK || channel < 0 ||
        channel >= outputs)
    {
        // The text goes in as an argument to "%s", so a percent sign in it could not be taken for
        // a format code.
        RaiseArgumentException("%s", invalid);
        return;
    }
    // The array length decides how many values are requested; a null array is skipped silently.
    // The channel has been checked by now, so a bad channel raises even when the array is null.
    if (float* data = FloatData(samples))
        fill(master, data, FloatCount(samples));
}

// The lambda carries the channel along, since ListenerData only hands over the group, the buffer
// and the count.
void AudioListener_GetOutputDataHelper(ScriptingArrayPtr samples, int32_t channel)
{
    ListenerData(samples, channel,
                 "Audio system is disabled, so AudioSettings.GetOutputData cannot be called. Please check the audio "
                 "project settings.",
                 "AudioListener.GetOutputDataHelper failed; invalid channel",
                 [channel](FMOD::ChannelGroup* master, float* data, int count)
                 { CheckFMODResult(master->getWaveData(data, count, channel)); });
}

// Takes the same route as the output data, with the window type captured as well. That value is
// passed to FMOD as it is, and an FMOD error goes to CheckFMODResult.
void AudioListener_GetSpectrumDataHelper(ScriptingArrayPtr samples, int32_t channel, int32_t window)
{
    ListenerData(samples, channel,
                 "Audio system is disabled, so AudioSettings.GetSpectrumData cannot be called. Please check the "
                 "audio project settings.",
                 "AudioListener.GetSpectrumDataHelper failed; invalid channel",
                 [channel, window](FMOD::ChannelGroup* master, float* data, int count)
                 { CheckFMODResult(master->getSpectrum(data, count, channel, window)); });
}

// ---- SorviEngine.AudioClip ----------------------------------------------------------

#define SORVI_CLIP_GETTER(name, type, expression, fallback)                                                            \
    type AudioClip_get_##name(ScriptingObjectPtr self)                                                                 \
    {                                                                                                                  \
        AudioClip* clip = Self<AudioClip>(self);                                                                       \
        return clip != nullptr ? type(expression) : fallback;                                                          \
    }
// The expressions use the name `clip`, which is the macro's local variable, so they only make
// sense inside it. Some read a method and some a field; for the script there is no difference.
// Every name here needs its own get_ line in the binding table below.
SORVI_CLIP_GETTER(length, float, clip->GetLength(), 0.0f)
SORVI_CLIP_GETTER(samples, int32_t, clip->GetSampleCount(), 0)
SORVI_CLIP_GETTER(channels, int32_t, clip->GetChannelCount(), 0)
SORVI_CLIP_GETTER(frequency, int32_t, clip->GetFrequency(), 0)
SORVI_CLIP_GETTER(isReadyToPlay, bool, clip->IsReadyToPlay(), false)
SORVI_CLIP_GETTER(loadType, int32_t, clip->m_LoadType, 0)
SORVI_CLIP_GETTER(preloadAudioData, bool, clip->m_PreloadAudioData, false)
SORVI_CLIP_GETTER(loadInBackground, bool, clip->m_LoadInBackground, false)
#undef SORVI_CLIP_GETTER

ScriptingObjectPtr AudioClip_Construct_Internal()
{
    // The new clip has no name or format yet; Init_Internal supplies them in a second call. The
    // script side gets the wrapper, not the native pointer.
    return GetScriptingWrapper(Object::Produce<AudioClip>());
}

void AudioClip_Init_Internal(ScriptingObjectPtr self, ScriptingStringPtr name, int32_t lengthSamples, int32_t channels,
                             int32_t frequency, bool stream)
{
    // The converted name is a temporary that lives until the end of this statement, so its CStr
    // pointer is valid for the whole InitScriptSound call but not beyond it.
    if (AudioClip* clip = Self<AudioClip>(self))
        clip->InitScriptSound(ScriptingStringToEngineString(name).CStr(), lengthSamples, channels, frequency, stream);
}

int32_t AudioClip_get_loadState(ScriptingObjectPtr self)
{
    AudioClip* clip = Self<AudioClip>(self);
    // The value comes ready-made for scripts from GetScriptLoadState, so no mapping is done here;
    // 0 is the answer without a clip.
    return clip != nullptr ? clip->GetScriptLoadState() : 0;
}

bool AudioClip_LoadAudioData(ScriptingObjectPtr self)
{
    if (AudioClip* clip = Self<AudioClip>(self))
        clip->LoadAudioData();
    // The return value is constant and says nothing about the outcome of the load. A script learns
    // that from AudioClip_get_loadState.
    return true;
}

bool AudioClip_UnloadAudioData(ScriptingObjectPtr self)
{
    if (AudioClip* clip = Self<AudioClip>(self))
        clip->UnloadAudioData();
    // Constant, as in LoadAudioData.
    return true;
}

bool AudioClip_GetData(ScriptingObjectPtr self, ScriptingArrayPtr data, int32_t offsetSamples)
{
    AudioClip* clip = Self<AudioClip>(self);
    if (clip == nullptr)
        return false;
    // Has to come before the division below, which would otherwise divide by zero for a clip that
    // has no channels yet. The error names the clip and carries it as context.
    if (clip->GetChannelCount() <= 0)
    {
        ErrorStringObject(FormatString("AudioClip.GetData failed; AudioClip %s contains no data", clip->GetName()),
                          clip);
        return false;
    }
    // The array holds interleaved samples, while the clip counts frames of one sample per channel.
    // An array of 1024 floats for a stereo clip is 1024 / 2 = 512 frames; with 1025 floats the
    // division still gives 512 and the odd one is left alone.
    const unsigned frames = unsigned(FloatCount(data) / clip->GetChannelCount());
    return clip->GetData(FloatData(data), frames, unsigned(offsetSamples));
}

bool AudioClip_SetData(ScriptingObjectPtr self, ScriptingArrayPtr data, int32_t offsetSamples)
{
    AudioClip* clip = Self<AudioClip>(self);
    if (clip == nullptr)
        return false;
    // Guards the division further down, as in GetData. This case logs an error, whereas the two
    // argument checks after it raise an exception.
    if (clip->GetChannelCount() <= 0)
    {
        ErrorStringObject(FormatString("AudioClip.SetData failed; AudioClip %s contains no data", clip->GetName()),
                          clip);
        return false;
    }
    // The offset counts frames and must name an existing one: for 1000 samples, 0 to 999 pass and
    // 1000 raises. A clip with 0 samples refuses every offset. The check also makes the later cast
    // to unsigned harmless, since a negative value never reaches it.
    if (offsetSamples < 0 || offsetSamples >= clip->GetSampleCount())
    {
        RaiseArgumentException("AudioClip.SetData failed; invalid offsetSamples");
        return false;
    }
    // An empty array is an error of the caller, not a write of nothing, so it raises.
    if (FloatCount(data) == 0)
    {
        RaiseArgumentException("AudioClip.SetData failed; invalid data");
        return false;
    }
    // Whole frames only: 7 floats for a stereo clip are 3 frames, and the last float is not used.
    const unsigned frames = unsigned(FloatCount(data) / clip->GetChannelCount());
    return clip->SetData(FloatData(data), frames, unsigned(offsetSamples));
}

// ---- SorviEngine.AudioSource ------------------------------------------------------------

#define SORVI_SOURCE_PROPERTY(name, type, getter, setter)                                                              \
    type AudioSource_get_##name(ScriptingObjectPtr self)                                                               \
    {                                                                                                                  \
        AudioSource* source = Self<AudioSource>(self);                                                                 \
        return source != nullptr ? type(source->getter) : type();                                                      \
    }                                                                                                                  \
    void AudioSource_set_##name(ScriptingObjectPtr self, type value)                                                   \
    {                                                                                                                  \
        if (AudioSource* source = Self<AudioSource>(self))                                                             \
            source->setter(value);                                                                                     \
    }
// Each line produces a getter and a setter. Several getters read the field directly, but every
// setter goes through a method of the source, so that the source can react to the change. Without
// a source the getter answers type(), which is 0 or false. A property added here must also be
// added to SORVI_AUDIO_SOURCE_PAIRS, or scripts cannot reach it.
SORVI_SOURCE_PROPERTY(volume, float, GetVolume(), SetVolume)
SORVI_SOURCE_PROPERTY(time, float, GetTime(), SetTime)
SORVI_SOURCE_PROPERTY(timeSamples, int32_t, GetSamplePosition(), SetSamplePosition)
SORVI_SOURCE_PROPERTY(loop, bool, m_Loop, SetLoop)
SORVI_SOURCE_PROPERTY(ignoreListenerVolume, bool, m_IgnoreListenerVolume, SetIgnoreListenerVolume)
SORVI_SOURCE_PROPERTY(playOnAwake, bool, GetPlayOnAwake(), SetPlayOnAwake)
SORVI_SOURCE_PROPERTY(ignoreListenerPause, bool, m_IgnoreListenerPause, SetIgnoreListenerPause)
SORVI_SOURCE_PROPERTY(velocityUpdateMode, int32_t, GetVelocityUpdateMode(), SetVelocityUpdateMode)
SORVI_SOURCE_PROPERTY(panStereo, float, m_Pan2D, SetPan)
SORVI_SOURCE_PROPERTY(spatialize, bool, m_Spatialize, SetSpatialize)
SORVI_SOURCE_PROPERTY(spatializePostEffects, bool, m_SpatializePostEffects, SetSpatializePostEffects)
SORVI_SOURCE_PROPERTY(bypassEffects, bool, m_BypassEffects, SetBypassEffects)
SORVI_SOURCE_PROPERTY(bypassListenerEffects, bool, m_BypassListenerEffects, SetBypassListenerEffects)
SORVI_SOURCE_PROPERTY(bypassReverbZones, bool, m_BypassReverbZones, SetBypassReverbZones)
SORVI_SOURCE_PROPERTY(dopplerLevel, float, m_DopplerLevel, SetDopplerLevel)
SORVI_SOURCE_PROPERTY(priority, int32_t, m_Priority, SetPriority)
SORVI_SOURCE_PROPERTY(mute, bool, m_Mute, SetMute)
SORVI_SOURCE_PROPERTY(minDistance, float, GetMinDistance(), SetMinDistance)
SORVI_SOURCE_PROPERTY(maxDistance, float, GetMaxDistance(), SetMaxDistance)
SORVI_SOURCE_PROPERTY(rolloffMode, int32_t, m_RolloffMode, SetRolloffMode)
SORVI_SOURCE_PROPERTY(spatialBlend, float, GetSpatialBlend(), SetSpatialBlend)
SORVI_SOURCE_PROPERTY(reverbZoneMix, float, GetReverbZoneMix(), SetReverbZoneMix)
SORVI_SOURCE_PROPERTY(spread, float, GetSpread(), SetSpread)
#undef SORVI_SOURCE_PROPERTY

SORVI_AUDIO_QUERY(AudioSource, get_pitch, float, GetPitch(), 0.0f)

void AudioSource_set_pitch(ScriptingObjectPtr self, float pitch)
{
    // Rejects infinity and NaN before the source is touched, so the old pitch stays in force. This
    // is why pitch is written by hand and not through the property macro above.
    if (std::isinf(pitch) || std::isnan(pitch))
    {
        // Uses Maybe for the context object: a bad pitch on a missing source gives this warning
        // and no exception.
        WarningStringObject(std::isnan(pitch) ? "Attempt to set pitch to NaN value from script ignored!"
                                              : "Attempt to set pitch to infinite value from script ignored!",
                            Maybe<AudioSource>(self));
        return;
    }
    if (AudioSource* source = Self<AudioSource>(self))
        source->SetPitch(pitch);
}

// Both state queries answer false when there is no source, so a script that polls them sees a
// source that is not playing.
SORVI_AUDIO_QUERY(AudioSource, get_isPlaying, bool, IsPlaying(), false)

SORVI_AUDIO_QUERY(AudioSource, get_isVirtual, bool, IsVirtual(), false)

ScriptingObjectPtr AudioSource_get_clip(ScriptingObjectPtr self)
{
    AudioSource* source = Self<AudioSource>(self);
    // Wraps whatever clip the source has at the moment; the source keeps the native reference.
    return source != nullptr ? GetScriptingWrapper(source->GetClip()) : nullptr;
}

// The clip is looked up with Maybe, so assigning null from a script reaches SetClip as a null
// pointer instead of raising. Only a missing source raises.
SORVI_AUDIO_FORWARD(AudioSource, set_clip, SetClip(Maybe<AudioClip>(clip)), ScriptingObjectPtr clip)

ScriptingObjectPtr AudioSource_get_outputAudioMixerGroup(ScriptingObjectPtr self)
{
    AudioSource* source = Self<AudioSource>(self);
    // The source stores a persistent reference, not a pointer, so it has to be resolved to an
    // object before it can be wrapped.
    return source != nullptr ? GetScriptingWrapper(source->m_OutputAudioMixerGroup.Resolve()) : nullptr;
}

void AudioSource_set_outputAudioMixerGroup(ScriptingObjectPtr self, ScriptingObjectPtr group)
{
    // Null is accepted here as it is for the clip, and is passed on to the source as "no group".
    if (AudioSource* source = Self<AudioSource>(self))
        source->SetOutputAudioMixerGroup(Maybe<AudioMixerGroup>(group));
}

// The withdrawn volume and rolloff-factor properties answer 0 and change
// nothing.
#define SORVI_SOURCE_WITHDRAWN(name)                                                                                   \
    float AudioSource_get_##name(ScriptingObjectPtr)                                                                   \
    {                                                                                                                  \
        ErrorString(#name " is not supported anymore. Use min-, maxDistance and rolloffMode instead.");                \
        return 0.0f;                                                                                                   \
    }                                                                                                                  \
    void AudioSource_set_##name(ScriptingObjectPtr, float)                                                             \
    {                                                                                                                  \
        ErrorString(#name " is not supported anymore. Use min-, maxDistance and rolloffMode instead.");                \
    }
// These functions leave the object parameter unnamed and never resolve it, so the error is logged
// even for a missing source. They stay in the binding table, through SORVI_AUDIO_SOURCE_PAIRS, so
// that old scripts get the message instead of an unresolved call.
SORVI_SOURCE_WITHDRAWN(minVolume)
SORVI_SOURCE_WITHDRAWN(maxVolume)
SORVI_SOURCE_WITHDRAWN(rolloffFactor)
#undef SORVI_SOURCE_WITHDRAWN

SORVI_AUDIO_FORWARD(AudioSource, Play, PlayDelayedSamples(delay), uint64_t delay)

SORVI_AUDIO_FORWARD(AudioSource, PlayDelayed, PlayDelayed(delay), float delay)

SORVI_AUDIO_FORWARD(AudioSource, PlayScheduled, PlayScheduled(time), double time)

SORVI_AUDIO_FORWARD(AudioSource, SetScheduledStartTime, SetScheduledStartTime(time), double time)

SORVI_AUDIO_FORWARD(AudioSource, SetScheduledEndTime, SetScheduledEndTime(time), double time)

SORVI_AUDIO_FORWARD(AudioSource, Stop, Stop(true))

SORVI_AUDIO_FORWARD(AudioSource, INTERNAL_CALL_Pause, Pause())

SORVI_AUDIO_FORWARD(AudioSource, INTERNAL_CALL_UnPause, UnPause())

void AudioSource_PlayOneShot(ScriptingObjectPtr self, ScriptingObjectPtr clipObject, float volumeScale)
{
    // The clip is checked before the source, so a null clip is a silent no-op even when the source
    // is missing too. The check is needed because PlayOneShot takes the clip by reference.
    AudioClip* clip = Maybe<AudioClip>(clipObject);
    if (clip == nullptr)
        return;
    if (AudioSource* source = Self<AudioSource>(self))
        source->PlayOneShot(*clip, volumeScale);
}

void AudioSource_SetCustomCurve(ScriptingObjectPtr self, int32_t type, ScriptingObjectPtr curveObject)
{
    // The curve object may be null or hold no native curve; ManagedCurveOf answers null for both,
    // and the test below treats that like a curve with no keys. The pointer is borrowed from the
    // script object and used only during this call.
    const AnimationCurve* curve = ManagedCurveOf(curveObject);
    if (curve == nullptr || curve->GetKeyCount() == 0)
    {
        ErrorStringObject("AudioSource.SetCustomCurve must be passed an AnimationCurve with at least 1 element.",
                          Maybe<AudioSource>(self));
        return;
    }
    // Four curve types exist, 0 to 3. The range is checked here so that SetCustomCurve on the
    // source never sees another value; 4 or -1 logs an error and changes nothing.
    if (type < 0 || type > 3)
    {
        ErrorString("Unknown AudioSourceCurveType passed to AudioSource.SetCustomCurve.");
        return;
    }
    if (AudioSource* source = Self<AudioSource>(self))
        source->SetCustomCurve(type, *curve);
}

ScriptingObjectPtr AudioSource_GetCustomCurve(ScriptingObjectPtr self, int32_t type)
{
    // The same range as in SetCustomCurve, tested before the source is resolved, so a bad type
    // logs an error and does not raise.
    if (type < 0 || type > 3)
    {
        ErrorString("Unknown AudioSourceCurveType passed to AudioSource.GetCustomCurve.");
        return nullptr;
    }
    AudioSource* source = Self<AudioSource>(self);
    // The script receives its own copy. Editing the keys of that copy does not change the source
    // until the script passes the curve back through SetCustomCurve.
    return source != nullptr ? NewManagedCurveCopy(source->GetCustomCurve(type)) : nullptr;
}

void AudioSource_GetOutputDataHelper(ScriptingObjectPtr self, ScriptingArrayPtr samples, int32_t channel)
{
    // A missing source raises, a null array is ignored. The array length is the number of samples
    // asked for, and the channel goes to the source unchecked by the binding, unlike in
    // ListenerData.
    if (AudioSource* source = Self<AudioSource>(self))
        if (float* data = FloatData(samples))
            source->GetOutputData(data, FloatCount(samples), channel);
}

void AudioSource_GetSpectrumDataHelper(ScriptingObjectPtr self, ScriptingArrayPtr samples, int32_t channel,
                                       int32_t window)
{
    // Follows GetOutputDataHelper, with the window type added; the spectrum is written directly
    // into the script's array.
    if (AudioSource* source = Self<AudioSource>(self))
        if (float* data = FloatData(samples))
            source->GetSpectrumData(data, FloatCount(samples), channel, window);
}

bool AudioSource_SetSpatializerFloat(ScriptingObjectPtr self, int32_t index, float value)
{
    AudioSource* source = Self<AudioSource>(self);
    // False means either that there was no source or that the source refused the parameter; only
    // the first case raises as well.
    return source != nullptr && source->SetSpatializerFloat(index, value);
}

bool AudioSource_GetSpatializerFloat(ScriptingObjectPtr self, int32_t index, float* value)
{
    AudioSource* source = Self<AudioSource>(self);
    // The script's variable is handed to the source directly. With no source it is not written, so
    // a script should look at the result before using the value.
    return source != nullptr && source->GetSpatializerFloat(index, value);
}

// ---- SorviEngine.Audio.AudioMixer, AudioMixerGroup and AudioMixerSnapshot ---------------

ScriptingObjectPtr AudioMixer_get_outputAudioMixerGroup(ScriptingObjectPtr self)
{
    AudioMixer* mixer = Self<AudioMixer>(self);
    // As with the source's output group, the mixer holds a persistent reference that must be
    // resolved before wrapping.
    return mixer != nullptr ? GetScriptingWrapper(mixer->m_OutputGroup.Resolve()) : nullptr;
}

// A null group is passed on as null. The update-mode setter further down uses the same macro with
// an assignment where this one has a call; that works because the macro pastes its argument after
// `object->` as a plain statement.
SORVI_AUDIO_FORWARD(AudioMixer, set_outputAudioMixerGroup, SetOutputAudioMixerGroup(Maybe<AudioMixerGroup>(group)),
                    ScriptingObjectPtr group)

SORVI_AUDIO_QUERY(AudioMixer, get_updateMode, int32_t, m_UpdateMode, 0)

SORVI_AUDIO_FORWARD(AudioMixer, set_updateMode, m_UpdateMode = mode, int32_t mode)

ScriptingObjectPtr AudioMixer_FindSnapshot(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    AudioMixer* mixer = Self<AudioMixer>(self);
    if (mixer == nullptr)
        return nullptr;
    // Keeps the converted name in a local variable so that its CStr pointer stays valid through
    // the search.
    const String text = ScriptingStringToEngineString(name);
    return GetScriptingWrapper(mixer->FindSnapshot(text.CStr()));
}

ScriptingArrayPtr AudioMixer_FindMatchingGroups(ScriptingObjectPtr self, ScriptingStringPtr subPath)
{
    AudioMixer* mixer = Self<AudioMixer>(self);
    // The element class is needed to create the typed result array, so the call gives up before
    // searching when the class cannot be found.
    ScriptingClassPtr groupClass = EngineClass("SorviEngine.Audio", "AudioMixerGroup");
    if (mixer == nullptr || groupClass == nullptr)
        return nullptr;
    // Scratch list from the temporary allocator: the mixer fills it, and the managed array is then
    // created with exactly its size. No match gives an empty array, not null; null is kept for a
    // missing mixer or class.
    DynamicArray<AudioMixerGroup*> groups(kMemTempAlloc);
    const String text = ScriptingStringToEngineString(subPath);
    mixer->FindMatchingGroups(text.CStr(), groups);
    ScriptingArrayPtr array = ScriptingArrayNew(groupClass, groups.Size());
    // Elements are references to managed objects, so they are stored through ScriptingArraySetRef
    // and not by writing into the array's memory as is done for floats.
    for (size_t i = 0; i < groups.Size(); ++i)
        ScriptingArraySetRef(array, i, GetScriptingWrapper(groups[i]));
    return array;
}

// Checks every argument before the mixer is asked to do anything, so a bad entry late in the array
// cannot leave a transition half started.
void AudioMixer_TransitionToSnapshots(ScriptingObjectPtr self, ScriptingArrayPtr snapshots, ScriptingArrayPtr weights,
                                      float timeToReach)
{
    AudioMixer* mixer = Self<AudioMixer>(self);
    if (mixer == nullptr)
        return;
    const size_t count = ScriptingArrayLength(snapshots);
    // Native pointers gathered from the managed array. The mixer wants a contiguous list of them,
    // and the wrappers cannot be passed in their place.
    std::vector<AudioMixerSnapshot*> list(count, nullptr);
    for (size_t i = 0; i < count; ++i)
    {
        AudioMixerSnapshot* snapshot = Maybe<AudioMixerSnapshot>(ScriptingArrayGetRef(snapshots, i));
        // One null or unresolvable entry rejects the whole call. The message names the mixer,
        // because there is no snapshot to name.
        if (snapshot == nullptr)
        {
            RaiseArgumentException("null Snapshot passed to AudioMixer.TransitionToSnapshots of AudioMixer '%s'",
                                   mixer->GetName());
            return;
        }
        // A snapshot must come from this very mixer: the comparison is by object, so one with the
        // same name from another mixer is refused.
        if (snapshot->GetAudioMixer() != mixer)
        {
            RaiseArgumentException(
                "Snapshot '%s' passed to AudioMixer.TransitionToSnapshots is not a snapshot from AudioMixer '%s'",
                snapshot->GetName(), mixer->GetName());
            return;
        }
        list[i] = snapshot;
    }
    // Weight i belongs to snapshot i, so the lengths must agree: 3 snapshots with 2 weights raise.
    // This also keeps the mixer from reading past the weights below. It comes after the loop, so a
    // bad snapshot is reported first when both are wrong.
    if (ScriptingArrayLength(weights) != count)
    {
        RaiseArgumentException("Number of items in name and weight lists don't match!");
        return;
    }
    // The weights are read directly from the managed array, while the snapshots come from the
    // native list built above; `count` holds for both.
    mixer->TransitionToSnapshots(list.data(), FloatData(weights), int(count), timeToReach);
}

bool AudioMixer_SetFloat(ScriptingObjectPtr self, ScriptingStringPtr name, float value)
{
    AudioMixer* mixer = Self<AudioMixer>(self);
    // The order matters: the mixer is tested first, then the global switch, and the name is
    // converted only if both allow the call. With audio disabled the result is false and the mixer
    // is left as it was.
    return mixer != nullptr && !AudioDisabled() && mixer->SetFloat(ScriptingStringToEngineString(name).CStr(), value);
}

bool AudioMixer_ClearFloat(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    AudioMixer* mixer = Self<AudioMixer>(self);
    // Has the same conditions as SetFloat, so a parameter cannot be cleared while audio is
    // disabled either.
    return mixer != nullptr && !AudioDisabled() && mixer->ClearFloat(ScriptingStringToEngineString(name).CStr());
}

bool AudioMixer_GetFloat(ScriptingObjectPtr self, ScriptingStringPtr name, float* value)
{
    AudioMixer* mixer = Self<AudioMixer>(self);
    // Reading is refused under the same conditions as writing, so all three parameter calls agree
    // on when they work.
    if (mixer == nullptr || AudioDisabled())
        return false;
    // The value is read into a local first, so the script's variable is written only on success
    // and keeps its old content when the name is not found.
    float found = 0.0f;
    if (!mixer->GetFloat(ScriptingStringToEngineString(name).CStr(), &found))
        return false;
    // A null target is allowed: the call then only tells whether the parameter exists.
    if (value != nullptr)
        *value = found;
    return true;
}

ScriptingObjectPtr AudioMixerGroup_get_audioMixer(ScriptingObjectPtr self)
{
    AudioMixerGroup* group = Self<AudioMixerGroup>(self);
    // Goes from the group back to its owning mixer, which is then wrapped for the script.
    return group != nullptr ? GetScriptingWrapper(group->GetAudioMixer()) : nullptr;
}

ScriptingObjectPtr AudioMixerSnapshot_get_audioMixer(ScriptingObjectPtr self)
{
    AudioMixerSnapshot* snapshot = Self<AudioMixerSnapshot>(self);
    // The same owner lookup that TransitionToSnapshots uses to reject foreign snapshots, so a
    // script can make that check itself beforehand.
    return snapshot != nullptr ? GetScriptingWrapper(snapshot->GetAudioMixer()) : nullptr;
}

void AudioMixerSnapshot_TransitionTo(ScriptingObjectPtr self, float timeToReach)
{
    AudioMixerSnapshot* snapshot = Self<AudioMixerSnapshot>(self);
    if (snapshot == nullptr)
        return;
    // The snapshot does not run the transition itself; its mixer does. A snapshot without a mixer
    // makes this a silent no-op, whereas a missing snapshot has already raised above.
    if (AudioMixer* mixer = snapshot->GetAudioMixer())
        mixer->TransitionToSnapshot(snapshot, timeToReach);
}

// The table: each binding's name from the function's own name.
#define SORVI_AUDIO_CLASS_BINDINGS(X)                                                                                  \
    X("SorviEngine", AudioSettings, get_driverCapabilities)                                                            \
    X("SorviEngine", AudioSettings, get_speakerMode)                                                                   \
    X("SorviEngine", AudioSettings, set_speakerMode)                                                                   \
    X("SorviEngine", AudioSettings, get_profilerCaptureFlags)                                                          \
    X("SorviEngine", AudioSettings, get_dspTime)                                                                       \
    X("SorviEngine", AudioSettings, get_outputSampleRate)                                                              \
    X("SorviEngine", AudioSettings, set_outputSampleRate)                                                              \
    X("SorviEngine", AudioSettings, SetDSPBufferSize)                                                                  \
    X("SorviEngine", AudioSettings, GetDSPBufferSize)                                                                  \
    X("SorviEngine", AudioSettings, INTERNAL_CALL_GetConfiguration)                                                    \
    X("SorviEngine", AudioSettings, INTERNAL_CALL_Reset)                                                               \
    X("SorviEngine", AudioSettings, get_sorviAudioDisabled)                                                            \
    X("SorviEngine", AudioClip, Construct_Internal)                                                                    \
    X("SorviEngine", AudioClip, Init_Internal)                                                                         \
    X("SorviEngine", AudioClip, get_length)                                                                            \
    X("SorviEngine", AudioClip, get_samples)                                                                           \
    X("SorviEngine", AudioClip, get_channels)                                                                          \
    X("SorviEngine", AudioClip, get_frequency)                                                                         \
    X("SorviEngine", AudioClip, get_isReadyToPlay)                                                                     \
    X("SorviEngine", AudioClip, get_loadType)                                                                          \
    X("SorviEngine", AudioClip, get_preloadAudioData)                                                                  \
    X("SorviEngine", AudioClip, get_loadInBackground)                                                                  \
    X("SorviEngine", AudioClip, get_loadState)                                                                         \
    X("SorviEngine", AudioClip, LoadAudioData)                                                                         \
    X("SorviEngine", AudioClip, UnloadAudioData)                                                                       \
    X("SorviEngine", AudioClip, GetData)                                                                               \
    X("SorviEngine", AudioClip, SetData)                                                                               \
    X("SorviEngine", AudioListener, get_volume)                                                                        \
    X("SorviEngine", AudioListener, set_volume)                                                                        \
    X("SorviEngine", AudioListener, get_pause)                                                                         \
    X("SorviEngine", AudioListener, set_pause)                                                                         \
    X("SorviEngine", AudioListener, get_velocityUpdateMode)                                                            \
    X("SorviEngine", AudioListener, set_velocityUpdateMode)                                                            \
    X("SorviEngine", AudioListener, GetOutputDataHelper)                                                               \
    X("SorviEngine", AudioListener, GetSpectrumDataHelper)                                                             \
    SORVI_AUDIO_SOURCE_PAIRS(X)                                                                                        \
    X("SorviEngine", AudioSource, get_pitch)                                                                           \
    X("SorviEngine", AudioSource, set_pitch)                                                                           \
    X("SorviEngine", AudioSource, get_isPlaying)                                                                       \
    X("SorviEngine", AudioSource, get_isVirtual)                                                                       \
    X("SorviEngine", AudioSource, get_clip)                                                                            \
    X("SorviEngine", AudioSource, set_clip)                                                                            \
    X("SorviEngine", AudioSource, get_outputAudioMixerGroup)                                                           \
    X("SorviEngine", AudioSource, set_outputAudioMixerGroup)                                                           \
    X("SorviEngine", AudioSource, Play)                                                                                \
    X("SorviEngine", AudioSource, PlayDelayed)                                                                         \
    X("SorviEngine", AudioSource, PlayScheduled)                                                                       \
    X("SorviEngine", AudioSource, SetScheduledStartTime)                                                               \
    X("SorviEngine", AudioSource, SetScheduledEndTime)                                                                 \
    X("SorviEngine", AudioSource, Stop)                                                                                \
    X("SorviEngine", AudioSource, INTERNAL_CALL_Pause)                                                                 \
    X("SorviEngine", AudioSource, INTERNAL_CALL_UnPause)                                                               \
    X("SorviEngine", AudioSource, PlayOneShot)                                                                         \
    X("SorviEngine", AudioSource, SetCustomCurve)                                                                      \
    X("SorviEngine", AudioSource, GetCustomCurve)                                                                      \
    X("SorviEngine", AudioSource, GetOutputDataHelper)                                                                 \
    X("SorviEngine", AudioSource, GetSpectrumDataHelper)                                                               \
    X("SorviEngine", AudioSource, SetSpatializerFloat)                                                                 \
    X("SorviEngine", AudioSource, GetSpatializerFloat)                                                                 \
    X("SorviEngine.Audio", AudioMixer, get_outputAudioMixerGroup)                                                      \
    X("SorviEngine.Audio", AudioMixer, set_outputAudioMixerGroup)                                                      \
    X("SorviEngine.Audio", AudioMixer, get_updateMode)                                                                 \
    X("SorviEngine.Audio", AudioMixer, set_updateMode)                                                                 \
    X("SorviEngine.Audio", AudioMixer, FindSnapshot)                                                                   \
    X("SorviEngine.Audio", AudioMixer, FindMatchingGroups)                                                             \
    X("SorviEngine.Audio", AudioMixer, TransitionToSnapshots)                                                          \
    X("SorviEngine.Audio", AudioMixer, SetFloat)                                                                       \
    X("SorviEngine.Audio", AudioMixer, ClearFloat)                                                                     \
    X("SorviEngine.Audio", AudioMixer, GetFloat)                                                                       \
    X("SorviEngine.Audio", AudioMixerSnapshot, get_audioMixer)                                                         \
    X("SorviEngine.Audio", AudioMixerSnapshot, TransitionTo)                                                           \
    X("SorviEngine.Audio", AudioMixerGroup, get_audioMixer)

// Expands to two table entries, the getter and the setter. It may stand after the table that uses
// it, because macros are expanded where the table is used, at the two arrays below, and by then
// all of them are defined. The list also holds the three withdrawn properties.
#define SORVI_AUDIO_SOURCE_PAIR(X, property)                                                                           \
    X("SorviEngine", AudioSource, get_##property) X("SorviEngine", AudioSource, set_##property)
// clang-format off
#define SORVI_AUDIO_SOURCE_PAIRS(X)                                                                                    \
    SORVI_AUDIO_SOURCE_PAIR(X, volume)                                                                                 \
    SORVI_AUDIO_SOURCE_PAIR(X, time)                                                                                   \
    SORVI_AUDIO_SOURCE_PAIR(X, timeSamples)                                                                            \
    SORVI_AUDIO_SOURCE_PAIR(X, loop)                                                                                   \
    SORVI_AUDIO_SOURCE_PAIR(X, ignoreListenerVolume)                                                                   \
    SORVI_AUDIO_SOURCE_PAIR(X, playOnAwake)                                                                            \
    SORVI_AUDIO_SOURCE_PAIR(X, ignoreListenerPause)                                                                    \
    SORVI_AUDIO_SOURCE_PAIR(X, velocityUpdateMode)                                                                     \
    SORVI_AUDIO_SOURCE_PAIR(X, panStereo)                                                                              \
    SORVI_AUDIO_SOURCE_PAIR(X, spatialize)                                                                             \
    SORVI_AUDIO_SOURCE_PAIR(X, spatializePostEffects)                                                                  \
    SORVI_AUDIO_SOURCE_PAIR(X, bypassEffects)                                                                          \
    SORVI_AUDIO_SOURCE_PAIR(X, bypassListenerEffects)                                                                  \
    SORVI_AUDIO_SOURCE_PAIR(X, bypassReverbZones)                                                                      \
    SORVI_AUDIO_SOURCE_PAIR(X, dopplerLevel)                                                                           \
    SORVI_AUDIO_SOURCE_PAIR(X, priority)                                                                               \
    SORVI_AUDIO_SOURCE_PAIR(X, mute)                                                                                   \
    SORVI_AUDIO_SOURCE_PAIR(X, minDistance)                                                                            \
    SORVI_AUDIO_SOURCE_PAIR(X, maxDistance)                                                                            \
    SORVI_AUDIO_SOURCE_PAIR(X, rolloffMode)                                                                            \
    SORVI_AUDIO_SOURCE_PAIR(X, spatialBlend)                                                                           \
    SORVI_AUDIO_SOURCE_PAIR(X, reverbZoneMix)                                                                          \
    SORVI_AUDIO_SOURCE_PAIR(X, spread)                                                                                 \
    SORVI_AUDIO_SOURCE_PAIR(X, minVolume)                                                                              \
    SORVI_AUDIO_SOURCE_PAIR(X, maxVolume)                                                                              \
    SORVI_AUDIO_SOURCE_PAIR(X, rolloffFactor)
// clang-format on

#define SORVI_AUDIO_NAME(space, Class, member) space "." #Class "::" #member,
// Pastes the class and member into the function's identifier, so an entry without a matching
// function fails to compile. Argument types are lost in the cast to a plain pointer: nothing here
// checks them against the script declaration, so both must be changed together.
#define SORVI_AUDIO_FUNCTION(space, Class, member) reinterpret_cast<const void*>(&Class##_##member),
// Adjacent string literals are joined by the compiler, so an entry becomes for example
// "SorviEngine.AudioSource::get_volume". The final null marks the end for readers that are given
// no count.
const char* const kNames[] = {SORVI_AUDIO_CLASS_BINDINGS(SORVI_AUDIO_NAME) nullptr};
// Expanded from the same list as the names, so entry i here is the function for name i. Adding a
// binding to the list updates both arrays in the same order.
const void* const kFunctions[] = {SORVI_AUDIO_CLASS_BINDINGS(SORVI_AUDIO_FUNCTION) nullptr};
#undef SORVI_AUDIO_NAME
#undef SORVI_AUDIO_FUNCTION
// Catches a change to one of the two expansions that would shift names against functions. Both
// sizes include the closing null.
static_assert(std::size(kNames) == std::size(kFunctions));
} // namespace

// Creates a script AnimationCurve that owns a separate native curve with the same content. It sits
// outside the unnamed namespace, so other binding code can use it as well.
ScriptingObjectPtr NewManagedCurveCopy(const AnimationCurve& curve)
{
    ScriptingClassPtr klass = EngineClass("SorviEngine", "AnimationCurve");
    ScriptingObjectPtr object = klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
    // The slot is the place in the managed object that holds the native pointer. A failed class
    // lookup or allocation leaves `object` null and is caught by the one slot test that follows,
    // before a native curve has been created.
    void** slot = ManagedRecordSlot(object);
    if (slot == nullptr)
        return nullptr;
    AnimationCurve* copy = CreateManagedRecord<AnimationCurve>();
    *copy = curve;
    *slot = copy;
    return object;
}

// Gives read access to the native curve behind a script curve. The pointer still belongs to the
// script object, so callers must not free it, and should copy the curve if they need it for
// longer. Null means there is no slot or nothing stored in it.
const AnimationCurve* ManagedCurveOf(ScriptingObjectPtr curve)
{
    void** slot = ManagedRecordSlot(curve);
    return slot != nullptr ? static_cast<const AnimationCurve*>(*slot) : nullptr;
}

void RegisterAudioBindings()
{
    // Passes names and functions as parallel arrays, both ending in null.
    RegisterBindingTable(kNames, kFunctions);
    // The effect and video texture bindings have their own registration functions, so this one
    // call is enough to set up all three groups.
    RegisterAudioEffectBindings();
    RegisterVideoTextureBindings();
}

const char* const* GetAudioBindingNames()
{
    // Returns the static array itself, which stays valid for the life of the program. A reader
    // walks it up to the null entry. The names cover this table only, not the effect and video
    // texture groups registered beside it.
    return kNames;
}
