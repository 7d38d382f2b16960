/*
 * Holds the settings of the audio filter components and passes them to FMOD DSP units. The base
 * class makes a unit when it is first needed, keeps it through disabling by switching bypass, and
 * releases it on destruction. Each concrete filter serializes its fields, pulls them into range in
 * CheckConsistency and sends them by parameter index in Update. SetParameter drops values while
 * there is no unit, so the code that creates one follows with Update. The low-pass derives its
 * cutoff from a curve, and the reverb can overwrite its fields from a preset table.
 */
#include "Runtime/Audio/AudioFilter.h"

#include <algorithm>

#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TypeRegistry.h"

namespace
{
// The level given to an empty low-pass curve. GetCutoffFrequency turns it into 0.22727273 * 21990
// + 10, about 5007.7 Hz.
constexpr float kDefaultLowpassLevel = 0.22727273f;

// The published environments: OFF and GENERIC, the I3DL2 rooms, and the
// three EAX 2.0 effects at the end. Fields in the record's order.
const FMOD::REVERB_PROPERTIES kPresets[kReverbPresetCount] = {
    {0,      -1,  1.00f,  -10000, -10000, 0,    1.00f, 1.00f, 1.0f, -2602,
     0.007f, 200, 0.011f, 0.25f,  0.0f,   5000, 250,   0,     0,    0x33f},
    {0,      0,   1.00f,  -1000, -100, 0,    1.49f, 0.83f, 1.0f, -2602,
     0.007f, 200, 0.011f, 0.25f, 0.0f, 5000, 250,   100,   100,  0x3f},
    {0,      1,   0.38f,  -1000, -6000, 0,    0.17f, 0.10f, 1.0f, -1204,
     0.001f, 207, 0.002f, 0.25f, 0.0f,  5000, 250,   100,   100,  0x3f},
    {0,      2,  0.34f,  -1000, -454, 0,    0.40f, 0.83f, 1.0f, -1646,
     0.002f, 53, 0.003f, 0.25f, 0.0f, 5000, 250,   100,   100,  0x3f},
    {0,      3,    0.44f,  -1000, -1200, 0,    1.49f, 0.54f, 1.0f, -370,
     0.007f, 1030, 0.011f, 0.25f, 0.0f,  5000, 250,   100,   60,   0x3f},
    {0,      4,     0.44f,  -1000, -6000, 0,    0.50f, 0.10f, 1.0f, -1376,
     0.003f, -1104, 0.004f, 0.25f, 0.0f,  5000, 250,   100,   100,  0x3f},
    {0, 5, 0.44f, -1000, -300, 0, 2.31f, 0.64f, 1.0f, -711, 0.012f, 83, 0.017f, 0.25f, 0.0f, 5000, 250, 100, 100, 0x3f},
    {0,      6,    0.44f,  -1000, -476, 0,    4.32f, 0.59f, 1.0f, -789,
     0.020f, -289, 0.030f, 0.25f, 0.0f, 5000, 250,   100,   100,  0x3f},
    {0,      7,  0.44f,  -1000, -500, 0,    3.92f, 0.70f, 1.0f, -1230,
     0.020f, -2, 0.029f, 0.25f, 0.0f, 5000, 250,   100,   100,  0x3f},
    {0, 8, 0.44f, -1000, 0, 0, 2.91f, 1.30f, 1.0f, -602, 0.015f, -302, 0.022f, 0.25f, 0.0f, 5000, 250, 100, 100, 0x1f},
    {0,      9,  0.44f,  -1000, -698, 0,    7.24f, 0.33f, 1.0f, -1166,
     0.020f, 16, 0.030f, 0.25f, 0.0f, 5000, 250,   100,   100,  0x3f},
    {0,      10,  0.44f,  -1000, -1000, 0,    10.05f, 0.23f, 1.0f, -602,
     0.020f, 198, 0.030f, 0.25f, 0.0f,  5000, 250,    100,   100,  0x3f},
    {0,      11,    0.44f,  -1000, -4000, 0,    0.30f, 0.10f, 1.0f, -1831,
     0.002f, -1630, 0.030f, 0.25f, 0.0f,  5000, 250,   100,   100,  0x3f},
    {0,      12,  0.44f,  -1000, -300, 0,    1.49f, 0.59f, 1.0f, -1219,
     0.007f, 441, 0.011f, 0.25f, 0.0f, 5000, 250,   100,   100,  0x3f},
    {0,      13,  0.44f,  -1000, -237, 0,    2.70f, 0.79f, 1.0f, -1214,
     0.013f, 395, 0.020f, 0.25f, 0.0f, 5000, 250,   100,   100,  0x3f},
    {0,      14, 0.44f,  -1000,  -270,  0,    1.49f, 0.86f, 1.0f, -1204,
     0.007f, -4, 0.011f, 0.125f, 0.95f, 5000, 250,   100,   100,  0x3f},
    {0,      15,   0.44f,  -1000,  -3300, 0,    1.49f, 0.54f, 1.0f, -2560,
     0.162f, -229, 0.088f, 0.125f, 1.0f,  5000, 250,   79,    100,  0x3f},
    {0,      16,    0.44f,  -1000, -800, 0,    1.49f, 0.67f, 1.0f, -2273,
     0.007f, -1691, 0.011f, 0.25f, 0.0f, 5000, 250,   50,    100,  0x3f},
    {0,      17,    0.44f,  -1000, -2500, 0,    1.49f, 0.21f, 1.0f, -2780,
     0.300f, -1434, 0.100f, 0.25f, 0.0f,  5000, 250,   27,    100,  0x1f},
    {0,      18,  0.44f,  -1000,  -1000, 0,    1.49f, 0.83f, 1.0f, -10000,
     0.061f, 500, 0.025f, 0.125f, 0.70f, 5000, 250,   100,   100,  0x3f},
    {0,      19,    0.44f,  -1000, -2000, 0,    1.49f, 0.50f, 1.0f, -2466,
     0.179f, -1926, 0.100f, 0.25f, 1.0f,  5000, 250,   21,    100,  0x3f},
    {0,      20,    0.44f,  -1000, 0,    0,    1.65f, 1.50f, 1.0f, -1363,
     0.008f, -1153, 0.012f, 0.25f, 0.0f, 5000, 250,   100,   100,  0x1f},
    {0,      21,   0.44f,  -1000, -1000, 0,    2.81f, 0.14f, 1.0f, 429,
     0.014f, 1023, 0.021f, 0.25f, 0.0f,  5000, 250,   80,    60,   0x3f},
    {0,      22,   0.44f,  -1000, -4000,  0,    1.49f, 0.10f, 1.0f, -449,
     0.007f, 1700, 0.011f, 1.18f, 0.348f, 5000, 250,   100,   100,  0x3f},
    {0, 23, 0.50f, -1000, 0, 0, 8.39f, 1.39f, 1.0f, -115, 0.002f, 985, 0.030f, 0.25f, 1.0f, 5000, 250, 100, 100, 0x1f},
    {0,      24,   0.60f,  -1000, -400, 0,    17.23f, 0.56f, 1.0f, -1713,
     0.020f, -613, 0.030f, 0.25f, 1.0f, 5000, 250,    100,   100,  0x1f},
    {0,      25,  0.50f,  -1000, -151, 0,    7.56f, 0.91f, 1.0f, -626,
     0.020f, 774, 0.030f, 0.25f, 1.0f, 5000, 250,   100,   100,  0x1f},
};
} // namespace

// An index outside the table is pulled to the nearest end: -3 gives the first entry, OFF, and one
// past the end gives the last. AudioReverbFilter::ApplyPreset differs here, as it ignores such an
// index.
const FMOD::REVERB_PROPERTIES& GetReverbPreset(int index)
{
    return kPresets[std::clamp(index, 0, kReverbPresetCount - 1)];
}

// The base.

void AudioFilter::CreateDSP()
{
    // Does nothing when a unit already exists, so callers need not check first. Without a usable
    // audio system, or for a filter with no DSP type, m_DSP stays null and a later call can try
    // again.
    AudioManager* manager = GetAudioManager();
    if (m_DSP != nullptr || m_DSPType == kNoDSP || manager == nullptr || manager->IsAudioDisabled() ||
        manager->GetFMODSystem() == nullptr)
        return;
    const FMOD::RESULT result = manager->GetFMODSystem()->createDSPByType(m_DSPType, &m_DSP);
    CheckFMODResult(result);
    if (result != FMOD::OK)
    {
        // The pointer is the only sign that a unit exists, so it must be null after a failure
        // whatever the kit wrote to it.
        m_DSP = nullptr;
        return;
    }
    // A unit made while the component is disabled starts bypassed, so GetDSP can build one early
    // without making it audible.
    CheckFMODResult(m_DSP->setBypass(!GetEnabled()));
}

// Makes the unit on first use. The Update is needed because a fresh unit has the kit's defaults
// and values set earlier were dropped; it is skipped when the unit already exists. The result is
// still null if creation failed.
FMOD::DSP* AudioFilter::GetDSP()
{
    if (m_DSP == nullptr)
    {
        CreateDSP();
        if (m_DSP != nullptr)
            Update();
    }
    return m_DSP;
}

void AudioFilter::ReleaseDSP()
{
    if (m_DSP != nullptr)
        CheckFMODResult(m_DSP->release());
    // Clearing the pointer makes a second release harmless and lets CreateDSP build a new unit.
    m_DSP = nullptr;
}

void AudioFilter::BeforeDestroy()
{
    // The unit goes before the base class tears down the component.
    ReleaseDSP();
    Super::BeforeDestroy();
}

void AudioFilter::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    // Loading changes the fields directly, so a unit that already exists is brought in line here.
    // With no unit yet this sends nothing, and the values follow when one is made.
    Update();
}

void AudioFilter::AddToManager()
{
    if (IsAudioDisabledNow())
        return;
    // The order is create, fill, then open: the unit has the component's settings before its
    // bypass is lifted.
    CreateDSP();
    Update();
    if (m_DSP != nullptr)
        CheckFMODResult(m_DSP->setBypass(false));
}

// The unit is only bypassed, not released, so enabling the component again reuses it; that is why
// AddToManager lifts the bypass explicitly.
void AudioFilter::RemoveFromManager()
{
    if (m_DSP != nullptr)
        CheckFMODResult(m_DSP->setBypass(true));
}

// A missing unit is not an error: the value lives on in the filter's field and reaches the unit
// with the next Update after creation.
void AudioFilter::SetParameter(int index, float value)
{
    if (m_DSP != nullptr)
        CheckFMODResult(m_DSP->setParameter(index, value));
}

// Chorus.

template <class TransferFunction> void AudioChorusFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The fields are plain numbers and hold no object references, so a pass that only remaps
    // references has nothing to visit. The filters below use the same guard.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_DryMix, "m_DryMix");
        transfer.Transfer(m_WetMix1, "m_WetMix1");
        transfer.Transfer(m_WetMix2, "m_WetMix2");
        transfer.Transfer(m_WetMix3, "m_WetMix3");
        transfer.Transfer(m_Delay, "m_Delay");
        transfer.Transfer(m_Rate, "m_Rate");
        transfer.Transfer(m_Depth, "m_Depth");
    }
}
SORVI_IMPLEMENT_OBJECT_SERIALIZE(AudioChorusFilter)

void AudioChorusFilter::Reset()
{
    Super::Reset();
    m_DryMix = m_WetMix1 = m_WetMix2 = m_WetMix3 = 0.5f;
    m_Delay = 40.0f;
    m_Rate = 0.8f;
    m_Depth = 0.03f;
}

void AudioChorusFilter::CheckConsistency()
{
    Super::CheckConsistency();
    // Depth shares the 0 to 1 range of the four mix levels, so it is clamped with them; delay and
    // rate have ranges of their own.
    for (float* v : {&m_DryMix, &m_WetMix1, &m_WetMix2, &m_WetMix3, &m_Depth})
        *v = std::clamp(*v, 0.0f, 1.0f);
    m_Delay = std::clamp(m_Delay, 0.1f, 100.0f);
    m_Rate = std::clamp(m_Rate, 0.0f, 20.0f);
}

void AudioChorusFilter::Update()
{
    // The position in this array is the kit's parameter index: dry mix 0, the wet mixes 1 to 3,
    // delay 4, rate 5, depth 6. Reordering it would send values to the wrong parameters.
    const float values[7] = {m_DryMix, m_WetMix1, m_WetMix2, m_WetMix3, m_Delay, m_Rate, m_Depth};
    for (int i = 0; i < 7; ++i)
        SetParameter(i, values[i]);
}

// Distortion.

template <class TransferFunction> void AudioDistortionFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        transfer.Transfer(m_DistortionLevel, "m_DistortionLevel");
}
SORVI_IMPLEMENT_OBJECT_SERIALIZE(AudioDistortionFilter)

void AudioDistortionFilter::Reset()
{
    Super::Reset();
    m_DistortionLevel = 0.5f;
}

void AudioDistortionFilter::CheckConsistency()
{
    Super::CheckConsistency();
    m_DistortionLevel = std::clamp(m_DistortionLevel, 0.0f, 1.0f);
}

void AudioDistortionFilter::Update()
{
    SetParameter(0, m_DistortionLevel);
}

// Echo.

template <class TransferFunction> void AudioEchoFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Delay, "m_Delay");
        transfer.Transfer(m_DecayRatio, "m_DecayRatio");
        // Wet comes before dry in the serialized order but after it in the parameter indices
        // Update uses; the two orders are independent.
        transfer.Transfer(m_WetMix, "m_WetMix");
        transfer.Transfer(m_DryMix, "m_DryMix");
    }
}
SORVI_IMPLEMENT_OBJECT_SERIALIZE(AudioEchoFilter)

void AudioEchoFilter::Reset()
{
    Super::Reset();
    m_Delay = 500;
    m_DecayRatio = 0.5f;
    m_DryMix = m_WetMix = 1.0f;
}

void AudioEchoFilter::CheckConsistency()
{
    Super::CheckConsistency();
    // The delay is an unsigned integer, hence the unsigned bounds; a stored 0 becomes 10 and 9000
    // becomes 5000.
    m_Delay = std::clamp(m_Delay, 10u, 5000u);
    for (float* v : {&m_DecayRatio, &m_DryMix, &m_WetMix})
        *v = std::clamp(*v, 0.0f, 1.0f);
}

void AudioEchoFilter::Update()
{
    // The kit takes floats only, so the integer delay is converted; 5000, its largest value, is
    // exact as a float. Index 2 is not written and keeps the unit's own value.
    SetParameter(0, float(m_Delay));
    SetParameter(1, m_DecayRatio);
    SetParameter(3, m_DryMix);
    SetParameter(4, m_WetMix);
}

// High-pass.

template <class TransferFunction> void AudioHighPassFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
        transfer.Transfer(m_HighpassResonanceQ, "m_HighpassResonanceQ");
    }
}
SORVI_IMPLEMENT_OBJECT_SERIALIZE(AudioHighPassFilter)

void AudioHighPassFilter::Reset()
{
    Super::Reset();
    m_CutoffFrequency = 5000.0f;
    m_HighpassResonanceQ = 1.0f;
}

void AudioHighPassFilter::CheckConsistency()
{
    Super::CheckConsistency();
    m_CutoffFrequency = std::clamp(m_CutoffFrequency, 10.0f, 22000.0f);
    // 1 is both the default resonance and the lowest allowed, so a stored 0 comes out as the
    // default.
    m_HighpassResonanceQ = std::clamp(m_HighpassResonanceQ, 1.0f, 10.0f);
}

void AudioHighPassFilter::Update()
{
    SetParameter(0, m_CutoffFrequency);
    SetParameter(1, m_HighpassResonanceQ);
}

// Low-pass.

template <class TransferFunction> void AudioLowPassFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Versions up to 2 stored the curve's key times as distances; version 3 stores them as
    // fractions of the source's maximum distance. Reading only notes which kind it met, because
    // the distance belongs to another component; OnCreatedOrLoaded does the conversion.
    transfer.SetVersion(3);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_LowpassResonanceQ, "m_LowpassResonanceQ");
        transfer.Transfer(lowpassLevelCustomCurve, "lowpassLevelCustomCurve");
        if constexpr (TransferFunction::IsReading())
            m_NeedsUpdate = transfer.IsVersionAtMost(2);
    }
}
SORVI_IMPLEMENT_OBJECT_SERIALIZE(AudioLowPassFilter)

void AudioLowPassFilter::Reset()
{
    Super::Reset();
    // Leaves the curve without keys, and CheckConsistency then supplies the default one. Until
    // that runs, GetCutoffFrequency takes the level as 0 and answers 10 Hz.
    lowpassLevelCustomCurve.AssignKeys(nullptr, nullptr);
    m_LowpassResonanceQ = 1.0f;
}

void AudioLowPassFilter::CheckConsistency()
{
    Super::CheckConsistency();
    m_LowpassResonanceQ = std::clamp(m_LowpassResonanceQ, 1.0f, 10.0f);
    if (lowpassLevelCustomCurve.GetKeyCount() == 0)
    {
        const AnimationCurve::KeyframeType key(0.0f, kDefaultLowpassLevel);
        // A single object counts as a one-element array here, so &key + 1 is a valid end for the
        // range.
        lowpassLevelCustomCurve.AssignKeys(&key, &key + 1);
    }
}

// Sends the resonance only. The cutoff is kept as the curve and read through GetCutoffFrequency,
// so a changed curve does not reach the unit by this call.
void AudioLowPassFilter::Update()
{
    SetParameter(1, m_LowpassResonanceQ);
}

void AudioLowPassFilter::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    GameObject* gameObject = GetGameObject();
    AudioSource* source = gameObject != nullptr ? gameObject->FindComponent<AudioSource>() : nullptr;
    // Without a source, or with a maximum distance of 0, the curve is left as it is and the flag
    // stays set, so a later call can still convert it. The distance test also guards the division
    // below.
    if (m_NeedsUpdate && source != nullptr && source->GetMaxDistance() != 0.0f)
    {
        // With a maximum distance of 500, a key at 250 moves to 0.5 and a key at 500 to 1. Key
        // values are untouched.
        const float scale = 1.0f / source->GetMaxDistance();
        for (int i = 0; i < lowpassLevelCustomCurve.GetKeyCount(); ++i)
            lowpassLevelCustomCurve.GetKey(i).time *= scale;
        // The key times were edited in place, so whatever the curve cached from the old ones has
        // to be dropped.
        lowpassLevelCustomCurve.InvalidateCache();
        // Scaling must happen once: a second pass would turn 0.5 into 0.001 in the same example.
        m_NeedsUpdate = false;
    }
}

// Looks at the first key's value only, wherever that key lies in time, and maps 0 to 1 linearly
// onto 10 to 22000 Hz: 0.5 gives 0.5 * 21990 + 10 = 11005. Values outside 0 to 1 give the nearer
// end.
float AudioLowPassFilter::GetCutoffFrequency() const
{
    const float value = lowpassLevelCustomCurve.GetKeyCount() > 0 ? lowpassLevelCustomCurve.GetKey(0).value : 0.0f;
    if (value < 0.0f)
        return 10.0f;
    if (value > 1.0f)
        return 22000.0f;
    return value * 21990.0f + 10.0f;
}

// The inverse of GetCutoffFrequency: 11005 Hz becomes (11005 - 10) / 21990 = 0.5, and 30000 Hz is
// held at 1, which reads back as 22000. The whole curve is replaced by one key at time 0, so any
// shape over distance is lost.
void AudioLowPassFilter::SetCutoffFrequency(float frequency)
{
    const AnimationCurve::KeyframeType key(0.0f, std::clamp((frequency - 10.0f) / 21990.0f, 0.0f, 1.0f));
    lowpassLevelCustomCurve.AssignKeys(&key, &key + 1);
    Update();
}

// Reverb.

template <class TransferFunction> void AudioReverbFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_DryLevel, "m_DryLevel");
        transfer.Transfer(m_Room, "m_Room");
        transfer.Transfer(m_RoomHF, "m_RoomHF");
        transfer.Transfer(m_RoomRolloff, "m_RoomRolloff");
        transfer.Transfer(m_DecayTime, "m_DecayTime");
        transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
        transfer.Transfer(m_ReflectionsLevel, "m_ReflectionsLevel");
        transfer.Transfer(m_ReverbLevel, "m_ReverbLevel");
        transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
        transfer.Transfer(m_Diffusion, "m_Diffusion");
        transfer.Transfer(m_Density, "m_Density");
        transfer.Transfer(m_HFReference, "m_HFReference");
        transfer.Transfer(m_RoomLF, "m_RoomLF");
        transfer.Transfer(m_LFReference, "m_LFReference");
        transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
        // The preset is stored beside the values it governs. If it names a table entry, the next
        // Update overwrites the loaded values that entry covers.
        transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
    }
}
SORVI_IMPLEMENT_OBJECT_SERIALIZE(AudioReverbFilter)

void AudioReverbFilter::Reset()
{
    Super::Reset();
    m_DryLevel = m_Room = m_RoomHF = 0;
    m_RoomRolloff = 10;
    m_DecayTime = 1.0f;
    m_DecayHFRatio = 0.5f;
    m_ReflectionsLevel = -10000;
    m_ReflectionsDelay = 0;
    m_ReverbLevel = 0;
    m_ReverbDelay = 0.04f;
    m_Diffusion = m_Density = 100;
    m_HFReference = 5000;
    m_RoomLF = 0;
    m_LFReference = 250;
    m_ReverbPreset = kUserPreset;
}

void AudioReverbFilter::CheckConsistency()
{
    Super::CheckConsistency();
    // Levels are in hundredths of a decibel, so -10000 is -100 dB and 0 is no attenuation.
    for (float* v : {&m_DryLevel, &m_Room, &m_RoomHF, &m_RoomRolloff, &m_RoomLF})
        *v = std::clamp(*v, -10000.0f, 0.0f);
    m_DecayTime = std::clamp(m_DecayTime, 0.1f, 20.0f);
    m_DecayHFRatio = std::clamp(m_DecayHFRatio, 0.1f, 2.0f);
    // Reflections and reverb may go above 0, which the presets need: the table reaches 429 for
    // reflections and 1700 for reverb.
    m_ReflectionsLevel = std::clamp(m_ReflectionsLevel, -10000.0f, 1000.0f);
    m_ReverbLevel = std::clamp(m_ReverbLevel, -10000.0f, 2000.0f);
    m_ReverbDelay = std::clamp(m_ReverbDelay, 0.0f, 0.1f);
    m_Diffusion = std::clamp(m_Diffusion, 0.0f, 100.0f);
    m_Density = std::clamp(m_Density, 0.0f, 100.0f);
    m_HFReference = std::clamp(m_HFReference, 20.0f, 20000.0f);
    m_LFReference = std::clamp(m_LFReference, 20.0f, 10000.0f);
}

// Copies a table entry over the fields, converting the record's integer levels to float. Preset 1,
// for example, sets room to -1000, high-frequency room to -100 and decay time to 1.49. The dry
// level is not touched, so the direct sound keeps the user's setting.
void AudioReverbFilter::ApplyPreset()
{
    // An index outside the table means the filter's own values apply, so they are left alone.
    if (m_ReverbPreset < 0 || m_ReverbPreset >= kReverbPresetCount)
        return;
    const FMOD::REVERB_PROPERTIES& p = kPresets[m_ReverbPreset];
    m_Room = float(p.Room);
    m_RoomHF = float(p.RoomHF);
    m_RoomLF = float(p.RoomLF);
    m_ReflectionsLevel = float(p.Reflections);
    m_ReverbLevel = float(p.Reverb);
    m_DecayTime = p.DecayTime;
    m_DecayHFRatio = p.DecayHFRatio;
    m_ReverbDelay = p.ReverbDelay;
    m_HFReference = p.HFReference;
    m_LFReference = p.LFReference;
    m_Diffusion = p.Diffusion;
    m_Density = p.Density;
}

void AudioReverbFilter::SetReverbPreset(int preset)
{
    // Stored as given, without clamping. On leaving a preset for an index outside the table, the
    // fields keep that preset's values as a starting point.
    m_ReverbPreset = preset;
    ApplyPreset();
    Update();
}

void AudioReverbFilter::Update()
{
    // While a table preset is selected, it wins over single edits: with preset 1, a room level set
    // to -500 is back at -1000 before anything is sent. Custom values need an index outside the
    // table.
    ApplyPreset();
    // The position here is the kit's parameter index, from dry level 0 to low-frequency reference
    // 13. It differs from the serialized order in Transfer, so the two lists cannot be matched
    // line by line.
    const float values[14] = {
        m_DryLevel,    m_Room,        m_RoomHF,    m_DecayTime, m_DecayHFRatio, m_ReflectionsLevel, m_ReflectionsDelay,
        m_ReverbLevel, m_ReverbDelay, m_Diffusion, m_Density,   m_HFReference,  m_RoomLF,           m_LFReference};
    for (int i = 0; i < 14; ++i)
        SetParameter(i, values[i]);
}

namespace
{
// A filter works on the sound of an audio source or listener on its game object.
template <class T> void RegisterFilterClass(TypeRegistry& registry, int32_t persistentId, const char* className)
{
    ObjectClassInfo info{persistentId, className};
    // The requirement names the common base class rather than one concrete component, so either
    // kind meets it.
    info.facts.requiredComponents[0] = TypeOf<AudioBehaviour>();
    RegisterObjectClass<T>(registry, info);
}
} // namespace

void RegisterAudioFilterClasses(TypeRegistry& registry)
{
    constexpr bool kAbstract = true;
    // The two base classes are registered as abstract and bypass RegisterFilterClass, so they
    // carry no component requirement; the concrete filters below get theirs through it.
    RegisterObjectClass<AudioBehaviour>(registry, {180, "AudioBehaviour", "", kAbstract});
    RegisterObjectClass<AudioFilter>(registry, {181, "AudioFilter", "", kAbstract});
    // The number is the class's persistent id and follows no order among the filters. A new filter
    // needs an unused one; the existing ids should stay with their classes.
    RegisterFilterClass<AudioChorusFilter>(registry, 166, "AudioChorusFilter");
    RegisterFilterClass<AudioDistortionFilter>(registry, 170, "AudioDistortionFilter");
    RegisterFilterClass<AudioEchoFilter>(registry, 168, "AudioEchoFilter");
    RegisterFilterClass<AudioHighPassFilter>(registry, 165, "AudioHighPassFilter");
    RegisterFilterClass<AudioLowPassFilter>(registry, 169, "AudioLowPassFilter");
    RegisterFilterClass<AudioReverbFilter>(registry, 164, "AudioReverbFilter");
}
