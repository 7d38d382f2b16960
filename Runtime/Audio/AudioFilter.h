/*
 * Declares the audio effect components, in which a shared base class owns one kit DSP and each
 * subclass names its type and holds its settings. The owner beside the filter asks for the DSP
 * through GetDSP, which makes it on first use, and then places it in the graph. The subclasses
 * keep their settings as plain fields, so these exist whether or not there is a DSP.
 */
#pragma once

#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Foundation/Math/AnimationCurve.h"

class TypeRegistry;

// The base of the built-in effect components: each owns one kit DSP of a
// fixed type, placed in the graph by the source or listener beside it.
class AudioFilter : public AudioBehaviour
{
    SORVI_DECLARE_OBJECT_CLASS(AudioFilter, AudioBehaviour)

public:
    // Type stored by the constructor that is given none, standing for a filter with no kit effect
    // chosen.
    static constexpr int kNoDSP = 0x10000;

    AudioFilter(MemoryLabel label, ObjectCreationMode mode, int dspType)
        : AudioBehaviour(label, mode), m_DSPType(dspType)
    {
    }
    AudioFilter(MemoryLabel label, ObjectCreationMode mode) : AudioFilter(label, mode, kNoDSP) {}

    void BeforeDestroy() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void CreateDSP();
    // The DSP, created on first use (null while audio is disabled).
    FMOD::DSP* GetDSP();
    // Creates nothing, unlike GetDSP. AudioListener::UpdateListener uses it so that its regular
    // updates do not bring a DSP into being.
    FMOD::DSP* GetExistingDSP() const { return m_DSP; }
    void ReleaseDSP();
    // AudioManager::CloseFMOD calls this on the audio behaviours it finds, so the DSP is gone
    // before the kit closes.
    void ReleaseKitObjects() override { ReleaseDSP(); }

protected:
    void SetParameter(int index, float value);

    int m_DSPType;
    FMOD::DSP* m_DSP = nullptr;
};

class AudioChorusFilter : public AudioFilter
{
    SORVI_DECLARE_OBJECT_CLASS(AudioChorusFilter, AudioFilter)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    AudioChorusFilter(MemoryLabel label, ObjectCreationMode mode) : AudioFilter(label, mode, FMOD::DSP_TYPE_CHORUS) {}
    void Reset() override;
    void CheckConsistency() override;
    void Update() override;

    float m_DryMix = 0.5f, m_WetMix1 = 0.5f, m_WetMix2 = 0.5f, m_WetMix3 = 0.5f;
    float m_Delay = 40.0f, m_Rate = 0.8f, m_Depth = 0.03f;
};

class AudioDistortionFilter : public AudioFilter
{
    SORVI_DECLARE_OBJECT_CLASS(AudioDistortionFilter, AudioFilter)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    AudioDistortionFilter(MemoryLabel label, ObjectCreationMode mode)
        : AudioFilter(label, mode, FMOD::DSP_TYPE_DISTORTION)
    {
    }
    void Reset() override;
    void CheckConsistency() override;
    void Update() override;

    float m_DistortionLevel = 0.5f;
};

class AudioEchoFilter : public AudioFilter
{
    SORVI_DECLARE_OBJECT_CLASS(AudioEchoFilter, AudioFilter)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    AudioEchoFilter(MemoryLabel label, ObjectCreationMode mode) : AudioFilter(label, mode, FMOD::DSP_TYPE_ECHO) {}
    void Reset() override;
    void CheckConsistency() override;
    void Update() override;

    // In milliseconds. With m_DecayRatio at 0.5 the repeats come at 500, 1000 and 1500 ms, at
    // half, a quarter and an eighth of the level.
    unsigned m_Delay = 500;
    float m_DecayRatio = 0.5f, m_DryMix = 1.0f, m_WetMix = 1.0f;
};

class AudioHighPassFilter : public AudioFilter
{
    SORVI_DECLARE_OBJECT_CLASS(AudioHighPassFilter, AudioFilter)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    AudioHighPassFilter(MemoryLabel label, ObjectCreationMode mode) : AudioFilter(label, mode, FMOD::DSP_TYPE_HIGHPASS)
    {
    }
    void Reset() override;
    void CheckConsistency() override;
    void Update() override;

    float m_CutoffFrequency = 5000.0f, m_HighpassResonanceQ = 1.0f;
};

class AudioLowPassFilter : public AudioFilter
{
    SORVI_DECLARE_OBJECT_CLASS(AudioLowPassFilter, AudioFilter)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    AudioLowPassFilter(MemoryLabel label, ObjectCreationMode mode) : AudioFilter(label, mode, FMOD::DSP_TYPE_LOWPASS) {}
    void Reset() override;
    void CheckConsistency() override;
    void Update() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;

    // The script's cutoff: 10 below the curve's range, 22000 above, else
    // the first key's value x 21990 + 10.
    float GetCutoffFrequency() const;
    void SetCutoffFrequency(float frequency);

    // Its first key drives the cutoff: a value of 0.5 gives 0.5 x 21990 + 10 = 11005 Hz.
    AnimationCurve lowpassLevelCustomCurve;
    float m_LowpassResonanceQ = 1.0f;
    bool m_NeedsUpdate = false;
};

class AudioReverbFilter : public AudioFilter
{
    SORVI_DECLARE_OBJECT_CLASS(AudioReverbFilter, AudioFilter)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    // One past the last preset index, so it selects no table entry and leaves the fields below as
    // the user's own.
    static constexpr int kUserPreset = 27;

    AudioReverbFilter(MemoryLabel label, ObjectCreationMode mode) : AudioFilter(label, mode, FMOD::DSP_TYPE_SFXREVERB)
    {
    }
    void Reset() override;
    void CheckConsistency() override;
    void Update() override;
    void SetReverbPreset(int preset);

    float m_DryLevel = 0, m_Room = 0, m_RoomHF = 0, m_RoomRolloff = 10, m_DecayTime = 1.0f, m_DecayHFRatio = 0.5f;
    // The levels are in hundredths of a decibel, so -10000 is -100 dB, in effect silent.
    float m_ReflectionsLevel = -10000, m_ReflectionsDelay = 0, m_ReverbLevel = 0, m_ReverbDelay = 0.04f;
    float m_Diffusion = 100, m_Density = 100, m_HFReference = 5000, m_RoomLF = 0, m_LFReference = 250;
    int m_ReverbPreset = kUserPreset;

private:
    void ApplyPreset();
};

// The kit's 27 reverb presets (OFF, GENERIC, ... PSYCHOTIC), by index.
const FMOD::REVERB_PROPERTIES& GetReverbPreset(int index);
// GetReverbPreset takes 0 to 26. AudioReverbFilter::kUserPreset repeats this number, so a change
// here must be made there too.
constexpr int kReverbPresetCount = 27;

void RegisterAudioFilterClasses(TypeRegistry& registry);
