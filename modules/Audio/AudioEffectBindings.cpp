// The script calls of the reverb zone, the built-in filters and the
// microphone.
#include "modules/Audio/AudioBindings.h"

#include <cstdint>
#include <iterator>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbZone.h"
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
// ---- SorviEngine.AudioReverbZone ----------------------------------------------------

// A property that validates and applies the zone when set.
#define SORVI_ZONE_PROPERTY(name, field, type)                                                                         \
    type AudioReverbZone_get_##name(ScriptingObjectPtr self)                                                           \
    {                                                                                                                  \
        AudioReverbZone* zone = NativeObjectOrRaise<AudioReverbZone>(self);                                            \
        return zone != nullptr ? type(zone->field) : type();                                                           \
    }                                                                                                                  \
    void AudioReverbZone_set_##name(ScriptingObjectPtr self, type value)                                               \
    {                                                                                                                  \
        if (AudioReverbZone* zone = NativeObjectOrRaise<AudioReverbZone>(self))                                        \
            zone->SetProperty(zone->field, decltype(zone->field)(value));                                              \
    }
// One row per zone property: script name, native field, script type. The list is expanded twice,
// here into accessor functions and near the end of the file into binding table entries, so a new
// row adds the functions and their registration together. It has to stay defined after
// SORVI_ZONE_PROPERTY is undefined, because the table still needs it. The distances and the preset
// are left out since they have setters of their own.
#define SORVI_ZONE_PROPERTIES(X)                                                                                       \
    X(room, m_Room, int32_t)                                                                                           \
    X(roomHF, m_RoomHF, int32_t)                                                                                       \
    X(roomLF, m_RoomLF, int32_t)                                                                                       \
    X(decayTime, m_DecayTime, float)                                                                                   \
    X(decayHFRatio, m_DecayHFRatio, float)                                                                             \
    X(reflections, m_Reflections, int32_t)                                                                             \
    X(reflectionsDelay, m_ReflectionsDelay, float)                                                                     \
    X(reverb, m_Reverb, int32_t)                                                                                       \
    X(reverbDelay, m_ReverbDelay, float)                                                                               \
    X(HFReference, m_HFReference, float)                                                                               \
    X(LFReference, m_LFReference, float)                                                                               \
    X(roomRolloffFactor, m_RoomRolloffFactor, float)                                                                   \
    X(diffusion, m_Diffusion, float)                                                                                   \
    X(density, m_Density, float)
// Defines two functions per row, 28 for the 14 rows. For example, X(room, m_Room, int32_t) yields
// AudioReverbZone_get_room and AudioReverbZone_set_room. The setter casts the script value to the
// field's own type, so the row's type only has to match the script side. With no native zone a
// getter returns a zero value and a setter does nothing.
SORVI_ZONE_PROPERTIES(SORVI_ZONE_PROPERTY)
#undef SORVI_ZONE_PROPERTY

float AudioReverbZone_get_minDistance(ScriptingObjectPtr self)
{
    AudioReverbZone* zone = NativeObjectOrRaise<AudioReverbZone>(self);
    // Reads the field directly, so a script sees what SetMinDistance stored, which need not be the
    // number it passed in.
    return zone != nullptr ? zone->m_MinDistance : 0.0f;
}

// Written by hand rather than as a list row because the value goes through SetMinDistance, not the
// generic SetProperty. Assigning m_MinDistance here would skip whatever that method does besides
// storing.
void AudioReverbZone_set_minDistance(ScriptingObjectPtr self, float distance)
{
    if (AudioReverbZone* zone = NativeObjectOrRaise<AudioReverbZone>(self))
        zone->SetMinDistance(distance);
}

float AudioReverbZone_get_maxDistance(ScriptingObjectPtr self)
{
    AudioReverbZone* zone = NativeObjectOrRaise<AudioReverbZone>(self);
    return zone != nullptr ? zone->m_MaxDistance : 0.0f;
}

// Takes the same route as the minimum distance, through the zone's own setter. No comparison with
// the minimum is made at this level.
void AudioReverbZone_set_maxDistance(ScriptingObjectPtr self, float distance)
{
    if (AudioReverbZone* zone = NativeObjectOrRaise<AudioReverbZone>(self))
        zone->SetMaxDistance(distance);
}

int32_t AudioReverbZone_get_reverbPreset(ScriptingObjectPtr self)
{
    AudioReverbZone* zone = NativeObjectOrRaise<AudioReverbZone>(self);
    // The preset crosses to script as a plain 32-bit integer, and 0 is returned when there is no
    // native zone.
    return zone != nullptr ? zone->m_ReverbPreset : 0;
}

// The integer is handed on without a range check here, so SetReverbPreset is the place that has to
// deal with an unknown preset.
void AudioReverbZone_set_reverbPreset(ScriptingObjectPtr self, int32_t preset)
{
    if (AudioReverbZone* zone = NativeObjectOrRaise<AudioReverbZone>(self))
        zone->SetReverbPreset(preset);
}

// ---- The built-in filters ---------------------------------------------------------------

// A parameter stored as given and sent to the filter's DSP.
#define SORVI_FILTER_PROPERTY(Class, name, field)                                                                      \
    float Class##_get_##name(ScriptingObjectPtr self)                                                                  \
    {                                                                                                                  \
        Class* filter = NativeObjectOrRaise<Class>(self);                                                              \
        return filter != nullptr ? float(filter->field) : 0.0f;                                                        \
    }                                                                                                                  \
    void Class##_set_##name(ScriptingObjectPtr self, float value)                                                      \
    {                                                                                                                  \
        if (Class* filter = NativeObjectOrRaise<Class>(self))                                                          \
        {                                                                                                              \
            filter->field = value;                                                                                     \
            filter->Update();                                                                                          \
        }                                                                                                              \
    }
// One row per filter parameter: class, script name, native field. Like the zone list it is
// expanded twice, for the functions and for the table. Only parameters that can be written
// straight to a field and followed by Update belong here; one that needs a conversion, a dedicated
// setter or an object value gets handwritten accessors below and its own line in the table.
#define SORVI_FILTER_PROPERTIES(X)                                                                                     \
    X(AudioReverbFilter, dryLevel, m_DryLevel)                                                                         \
    X(AudioReverbFilter, room, m_Room)                                                                                 \
    X(AudioReverbFilter, roomHF, m_RoomHF)                                                                             \
    X(AudioReverbFilter, roomLF, m_RoomLF)                                                                             \
    X(AudioReverbFilter, roomRolloff, m_RoomRolloff)                                                                   \
    X(AudioReverbFilter, decayTime, m_DecayTime)                                                                       \
    X(AudioReverbFilter, decayHFRatio, m_DecayHFRatio)                                                                 \
    X(AudioReverbFilter, reflectionsLevel, m_ReflectionsLevel)                                                         \
    X(AudioReverbFilter, reflectionsDelay, m_ReflectionsDelay)                                                         \
    X(AudioReverbFilter, reverbLevel, m_ReverbLevel)                                                                   \
    X(AudioReverbFilter, reverbDelay, m_ReverbDelay)                                                                   \
    X(AudioReverbFilter, hfReference, m_HFReference)                                                                   \
    X(AudioReverbFilter, lfReference, m_LFReference)                                                                   \
    X(AudioReverbFilter, diffusion, m_Diffusion)                                                                       \
    X(AudioReverbFilter, density, m_Density)                                                                           \
    X(AudioChorusFilter, dryMix, m_DryMix)                                                                             \
    X(AudioChorusFilter, wetMix1, m_WetMix1)                                                                           \
    X(AudioChorusFilter, wetMix2, m_WetMix2)                                                                           \
    X(AudioChorusFilter, wetMix3, m_WetMix3)                                                                           \
    X(AudioChorusFilter, delay, m_Delay)                                                                               \
    X(AudioChorusFilter, rate, m_Rate)                                                                                 \
    X(AudioChorusFilter, depth, m_Depth)                                                                               \
    X(AudioEchoFilter, decayRatio, m_DecayRatio)                                                                       \
    X(AudioEchoFilter, dryMix, m_DryMix)                                                                               \
    X(AudioEchoFilter, wetMix, m_WetMix)                                                                               \
    X(AudioLowPassFilter, lowpassResonanceQ, m_LowpassResonanceQ)                                                      \
    X(AudioHighPassFilter, cutoffFrequency, m_CutoffFrequency)                                                         \
    X(AudioHighPassFilter, highpassResonanceQ, m_HighpassResonanceQ)                                                   \
    X(AudioDistortionFilter, distortionLevel, m_DistortionLevel)
// Defines 58 functions for the 29 rows. Every one of these properties is a float to scripts,
// whatever the field's type, hence the cast in the getter. The setter stores before it calls
// Update, which takes no argument and so can only pick up the new value from the filter itself. No
// range check is made on the way.
SORVI_FILTER_PROPERTIES(SORVI_FILTER_PROPERTY)
#undef SORVI_FILTER_PROPERTY

int32_t AudioReverbFilter_get_reverbPreset(ScriptingObjectPtr self)
{
    AudioReverbFilter* filter = NativeObjectOrRaise<AudioReverbFilter>(self);
    return filter != nullptr ? filter->m_ReverbPreset : 0;
}

// Uses SetReverbPreset in place of the store and Update pair of the generated setters, so any
// follow-up work for a preset change is left to that method.
void AudioReverbFilter_set_reverbPreset(ScriptingObjectPtr self, int32_t preset)
{
    if (AudioReverbFilter* filter = NativeObjectOrRaise<AudioReverbFilter>(self))
        filter->SetReverbPreset(preset);
}

// The chorus keeps no feedback.
float AudioChorusFilter_get_feedback(ScriptingObjectPtr self)
{
    // The result is dropped on purpose. The lookup is kept so that an object without a native
    // filter is treated as it is by the other properties, instead of quietly reading 0.
    NativeObjectOrRaise<AudioChorusFilter>(self);
    return 0.0f;
}

// The value parameter is unnamed because it is ignored: after setting 0.5 a script still reads
// back 0. The function has to exist all the same, since the table registers a get and set pair for
// feedback.
void AudioChorusFilter_set_feedback(ScriptingObjectPtr self, float)
{
    NativeObjectOrRaise<AudioChorusFilter>(self);
}

// The echo's delay is a whole number of milliseconds.
float AudioEchoFilter_get_delay(ScriptingObjectPtr self)
{
    AudioEchoFilter* filter = NativeObjectOrRaise<AudioEchoFilter>(self);
    // Converts the unsigned count back to the float that scripts expect. Whole numbers up to
    // 16777216 survive this exactly.
    return filter != nullptr ? float(filter->m_Delay) : 0.0f;
}

void AudioEchoFilter_set_delay(ScriptingObjectPtr self, float delay)
{
    if (AudioEchoFilter* filter = NativeObjectOrRaise<AudioEchoFilter>(self))
    {
        // The fraction is cut off, not rounded: 250.7 is stored as 250, and that is what the
        // getter then returns. Going through int64_t first gives small negative values a defined
        // result, because converting a negative float directly to unsigned is undefined in C++;
        // -1.0 wraps to 4294967295.
        filter->m_Delay = unsigned(int64_t(delay));
        // Must come after the store, as Update works from the filter's fields.
        filter->Update();
    }
}

float AudioLowPassFilter_get_cutoffFrequency(ScriptingObjectPtr self)
{
    AudioLowPassFilter* filter = NativeObjectOrRaise<AudioLowPassFilter>(self);
    // The low-pass cutoff is read and written through methods, unlike the high-pass cutoff, which
    // is a plain row in the list above. Keep the two apart when editing: a row for this one would
    // bypass GetCutoffFrequency and SetCutoffFrequency.
    return filter != nullptr ? filter->GetCutoffFrequency() : 0.0f;
}

void AudioLowPassFilter_set_cutoffFrequency(ScriptingObjectPtr self, float frequency)
{
    if (AudioLowPassFilter* filter = NativeObjectOrRaise<AudioLowPassFilter>(self))
        filter->SetCutoffFrequency(frequency);
}

ScriptingObjectPtr AudioLowPassFilter_get_customCutoffCurve(ScriptingObjectPtr self)
{
    AudioLowPassFilter* filter = NativeObjectOrRaise<AudioLowPassFilter>(self);
    // Scripts receive a copy, so changing keys on the returned curve does not affect the filter
    // until the curve is assigned back through the setter. Null comes back when there is no native
    // filter, and also when the managed curve class is missing.
    return filter != nullptr ? NewManagedCurveCopy(filter->lowpassLevelCustomCurve) : nullptr;
}

void AudioLowPassFilter_set_customCutoffCurve(ScriptingObjectPtr self, ScriptingObjectPtr curveObject)
{
    // The curve is checked before the filter is looked up. A null or empty curve is therefore
    // reported even if self has no native filter, and the filter keeps its old curve.
    const AnimationCurve* curve = ManagedCurveOf(curveObject);
    if (curve == nullptr || curve->GetKeyCount() == 0)
    {
        // The filter is passed only as the object the message refers to. It is fetched with a
        // plain cast instead of NativeObjectOrRaise, so reporting the bad curve does not depend on
        // self having a native object.
        ErrorStringObject("AudioLowPassFilter.customCutoffCurve must be passed an AnimationCurve with at least 1 "
                          "element.",
                          ObjectCast<AudioLowPassFilter>(ScriptingObjectGetNativeObject(self)));
        return;
    }
    // From here the curve is non-null and has at least one key, which makes the dereference below
    // valid. Update runs only when ReplaceCurveEndingAtOne returns true; otherwise the call ends
    // with no update.
    if (AudioLowPassFilter* filter = NativeObjectOrRaise<AudioLowPassFilter>(self))
        if (ReplaceCurveEndingAtOne(filter->lowpassLevelCustomCurve, *curve))
            filter->Update();
}

// ---- SorviEngine.Microphone -----------------------------------------------------------------

// The kit's record driver of a device name, or -1.
int RecordDevice(ScriptingStringPtr name, FMOD::System** system)
{
    // The system is always written, to null if there is no manager, so callers never see a stale
    // pointer. A null system returns -1 before the manager is used, and a non-null system implies
    // a non-null manager. Callers rely on this: once the index is 0 or more, both can be used
    // without another check.
    AudioManager* manager = GetAudioManager();
    *system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    if (*system == nullptr)
        return -1;
    // The lookup is made by name on each call and nothing is cached here, so each microphone
    // function resolves its device afresh.
    return manager->GetRecordDeviceIndex(ScriptingStringToEngineString(name));
}

// Returns the script wrapper of the clip that StartRecording gives back, or null if no device
// matches. Length and frequency are passed on as given.
ScriptingObjectPtr Microphone_Start(ScriptingStringPtr deviceName, bool loop, int32_t lengthSec, int32_t frequency)
{
    FMOD::System* system = nullptr;
    const int device = RecordDevice(deviceName, &system);
    if (device < 0)
        return nullptr;
    // The manager needs no null check, because a device index of 0 or more is only returned when a
    // manager exists. The system pointer is not used here, as the manager does the recording.
    return GetScriptingWrapper(GetAudioManager()->StartRecording(device, loop, lengthSec, frequency));
}

// With an unknown device, or without an audio system, this does nothing and reports nothing. Only
// the result of the stop call itself goes to CheckFMODResult.
void Microphone_End(ScriptingStringPtr deviceName)
{
    FMOD::System* system = nullptr;
    const int device = RecordDevice(deviceName, &system);
    if (device >= 0)
        CheckFMODResult(system->recordStop(device));
}

bool Microphone_IsRecording(ScriptingStringPtr deviceName)
{
    FMOD::System* system = nullptr;
    const int device = RecordDevice(deviceName, &system);
    bool recording = false;
    // The order of the tests matters: the device check comes first because the system may be null
    // when the index is negative. A failed query counts as not recording and is not logged.
    return device >= 0 && system->isRecording(device, &recording) == FMOD::OK && recording;
}

int32_t Microphone_GetPosition(ScriptingStringPtr deviceName)
{
    FMOD::System* system = nullptr;
    const int device = RecordDevice(deviceName, &system);
    unsigned position = 0;
    // An unknown device and a failed query both give 0, the same value as a recording that has
    // just begun. A caller that must tell these apart has to ask IsRecording as well.
    if (device < 0 || system->getRecordPosition(device, &position) != FMOD::OK)
        return 0;
    // FMOD reports the position in PCM samples, not in seconds or bytes. At 44100 Hz, a position
    // of 22050 is half a second into the buffer.
    return int32_t(position);
}

// The two frequencies are returned through the caller's pointers. If no device matches, the
// function leaves before touching them, so they keep the values the caller put there.
void Microphone_GetDeviceCaps(ScriptingStringPtr deviceName, int32_t* minFreq, int32_t* maxFreq)
{
    FMOD::System* system = nullptr;
    const int device = RecordDevice(deviceName, &system);
    if (device < 0)
        return;
    // FMOD's call also reports capability flags. They are received here and then dropped, since
    // scripts are given only the frequency range.
    unsigned caps = 0;
    // FMOD writes straight into the script's output variables, with no local copy in between. A
    // failure is logged with both the numeric code and its text, but nothing is returned to the
    // script to signal it.
    const FMOD::RESULT result = system->getRecordDriverCaps(device, &caps, minFreq, maxFreq);
    if (result != FMOD::OK)
        ErrorString(FormatString("%s. result=%d (%s)", "Failed to get record driver caps", int(result),
                                 (FMOD::ErrorString)(result)));
}

ScriptingArrayPtr Microphone_get_devices()
{
    AudioManager* manager = GetAudioManager();
    // Without a manager an empty list is converted, so a script gets the same result as on a
    // machine with no recording devices. The vector type is spelled out because both branches of
    // the conditional must agree on a type.
    return ScriptingStringArrayFromVector(manager != nullptr ? manager->GetRecordDevices() : std::vector<String>());
}

// Turns a property row into its two table entries, getter first. Only the name is used; field and
// type are accepted so that rows of the property list fit unchanged. That is why the type given
// for reverbPreset in the table has no effect.
#define SORVI_ZONE_PAIR(X, name, field, type)                                                                          \
    X("SorviEngine", AudioReverbZone, get_##name) X("SorviEngine", AudioReverbZone, set_##name)
// The filter counterpart, with the class taken from the row. The field is ignored here as well,
// which lets handwritten properties put the word none in its place.
#define SORVI_FILTER_PAIR(X, Class, name, field) X("SorviEngine", Class, get_##name) X("SorviEngine", Class, set_##name)
// These adapters give each pair the one-row shape that the property lists expect.
// SORVI_EFFECT_ENTRY is not defined yet at this point, which is fine: a macro body is expanded
// where it is used, so each table below gets the definition in force at that moment.
#define SORVI_ZONE_PAIR_OF(name, field, type) SORVI_ZONE_PAIR(SORVI_EFFECT_ENTRY, name, field, type)
#define SORVI_FILTER_PAIR_OF(Class, name, field) SORVI_FILTER_PAIR(SORVI_EFFECT_ENTRY, Class, name, field)
// clang-format off
#define SORVI_EFFECT_BINDINGS                                                                                          \
    SORVI_ZONE_PAIR_OF(minDistance, m_MinDistance, float)                                                              \
    SORVI_ZONE_PAIR_OF(maxDistance, m_MaxDistance, float)                                                              \
    SORVI_ZONE_PAIR_OF(reverbPreset, m_ReverbPreset, int)                                                              \
    SORVI_ZONE_PROPERTIES(SORVI_ZONE_PAIR_OF)                                                                          \
    SORVI_FILTER_PROPERTIES(SORVI_FILTER_PAIR_OF)                                                                      \
    SORVI_FILTER_PAIR_OF(AudioReverbFilter, reverbPreset, m_ReverbPreset)                                              \
    SORVI_FILTER_PAIR_OF(AudioChorusFilter, feedback, none)                                                            \
    SORVI_FILTER_PAIR_OF(AudioEchoFilter, delay, m_Delay)                                                              \
    SORVI_FILTER_PAIR_OF(AudioLowPassFilter, cutoffFrequency, none)                                                    \
    SORVI_FILTER_PAIR_OF(AudioLowPassFilter, customCutoffCurve, none)                                                  \
    SORVI_EFFECT_ENTRY("SorviEngine", Microphone, Start)                                                               \
    SORVI_EFFECT_ENTRY("SorviEngine", Microphone, End)                                                                 \
    SORVI_EFFECT_ENTRY("SorviEngine", Microphone, IsRecording)                                                         \
    SORVI_EFFECT_ENTRY("SorviEngine", Microphone, GetPosition)                                                         \
    SORVI_EFFECT_ENTRY("SorviEngine", Microphone, GetDeviceCaps)                                                       \
    SORVI_EFFECT_ENTRY("SorviEngine", Microphone, get_devices)
// clang-format on

#define SORVI_EFFECT_ENTRY(space, Class, member) space "." #Class "::" #member,
// First expansion of the table, into names such as "SorviEngine.AudioReverbZone::get_room". Each
// entry brings its own trailing comma, so none is written before the closing nullptr. There are
// 108 entries: 34 for the zone, 68 for the filters and 6 for the microphone, which makes 109
// elements with the terminator.
const char* const kNames[] = {SORVI_EFFECT_BINDINGS nullptr};
#undef SORVI_EFFECT_ENTRY
// The same list now yields addresses. The entry for AudioReverbZone and get_room becomes the
// address of AudioReverbZone_get_room, so a table line without a matching function fails to
// compile.
#define SORVI_EFFECT_ENTRY(space, Class, member) reinterpret_cast<const void*>(&Class##_##member),
// Element i here belongs to element i of kNames, because both arrays expand the same list in the
// same order. The cast discards the signatures, so the compiler cannot notice when a function's
// parameters no longer match its script declaration; change both together.
const void* const kFunctions[] = {SORVI_EFFECT_BINDINGS nullptr};
#undef SORVI_EFFECT_ENTRY
// Compares the lengths only, terminators included. That the entries also line up comes from the
// shared list, so never add an entry to just one of the arrays.
static_assert(std::size(kNames) == std::size(kFunctions));
} // namespace

void RegisterAudioEffectBindings()
{
    // Hands over both arrays together, since a name is of use only with the function at the same
    // index. The functions above sit in an unnamed namespace and are reached from outside through
    // this table.
    RegisterBindingTable(kNames, kFunctions);
}

const char* const* GetAudioEffectBindingNames()
{
    // Returns the array itself, not a copy. It has static storage, so the pointer stays valid for
    // the life of the program and the caller must not free it. Walk it until the null entry.
    return kNames;
}
