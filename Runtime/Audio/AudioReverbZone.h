#pragma once

#include "Runtime/Audio/AudioBehaviour.h"

class TypeRegistry;

// One 3D reverb of the kit around its game object: full strength within
// the minimum distance, fading out towards the maximum.
class AudioReverbZone : public AudioBehaviour
{
    SORVI_DECLARE_OBJECT_CLASS(AudioReverbZone, AudioBehaviour)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr int kUserPreset = 27;

    AudioReverbZone(MemoryLabel label, ObjectCreationMode mode);

    void Reset() override;
    void CheckConsistency() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void BeforeDestroy() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void DynamicUpdate() override;
    void ReleaseKitObjects() override;

    FMOD::REVERB_PROPERTIES GetReverbProperties(int preset) const;
    void SetReverbPreset(int preset);
    void ApplyProperties();
    void SetMinDistance(float distance);
    void SetMaxDistance(float distance);
    // The script setters of the property fields: store, clamp, apply.
    template <class T> void SetProperty(T& field, T value)
    {
        field = value;
        CheckConsistency();
        ApplyProperties();
    }
    FMOD::Reverb* GetReverb() const { return m_KitReverb; }

    static void RegisterClass(TypeRegistry& registry);

    float m_MinDistance = 10.0f;
    float m_MaxDistance = 15.0f;
    int m_ReverbPreset = 1;
    int m_Room = 0, m_RoomHF = 0, m_RoomLF = 0;
    float m_DecayTime = 0, m_DecayHFRatio = 0;
    int m_Reflections = 0;
    float m_ReflectionsDelay = 0;
    int m_Reverb = 0;
    float m_ReverbDelay = 0;
    float m_HFReference = 0, m_LFReference = 0;
    float m_RoomRolloffFactor = 0;
    float m_Diffusion = 0, m_Density = 0;

private:
    void CopyPresetIntoFields();
    // The kit reverb at the transform's position with the distances.
    void PlaceReverb();

    FMOD::Reverb* m_KitReverb = nullptr;
};
