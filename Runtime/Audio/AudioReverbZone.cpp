/*
 * Keeps one reverb of the kit in step with a zone's distances, preset and property fields. A
 * preset in the kit's table supplies all the properties and is copied into the fields, while for
 * another number the fields themselves are the source. Setters store a value, run CheckConsistency
 * and then ApplyProperties, which does nothing until AddToManager has created the kit reverb.
 * Disabling only switches that reverb off, so enabling the zone again reuses it; ReleaseKitObjects
 * gives it up.
 */
#include "Runtime/Audio/AudioReverbZone.h"

#include <algorithm>

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"

namespace
{
// Goes only with properties built from the fields; a table preset is returned as it stands.
constexpr unsigned kUserReverbFlags = 0x33F;
} // namespace

AudioReverbZone::AudioReverbZone(MemoryLabel label, ObjectCreationMode mode) : AudioBehaviour(label, mode)
{
    // The property fields start at zero, so the default preset has to fill them.
    CopyPresetIntoFields();
}

template <class TransferFunction> void AudioReverbZone::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The zone adds no object references of its own, so a pass that only remaps references skips
    // these fields.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_MinDistance, "m_MinDistance");
        transfer.Transfer(m_MaxDistance, "m_MaxDistance");
        transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
        transfer.Transfer(m_Room, "m_Room");
        transfer.Transfer(m_RoomHF, "m_RoomHF");
        transfer.Transfer(m_DecayTime, "m_DecayTime");
        transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
        transfer.Transfer(m_Reflections, "m_Reflections");
        transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
        transfer.Transfer(m_Reverb, "m_Reverb");
        transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
        transfer.Transfer(m_HFReference, "m_HFReference");
        transfer.Transfer(m_RoomRolloffFactor, "m_RoomRolloffFactor");
        transfer.Transfer(m_Diffusion, "m_Diffusion");
        transfer.Transfer(m_Density, "m_Density");
        transfer.Transfer(m_LFReference, "m_LFReference");
        transfer.Transfer(m_RoomLF, "m_RoomLF");
    }
}
SORVI_IMPLEMENT_OBJECT_SERIALIZE(AudioReverbZone)

void AudioReverbZone::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{167, "AudioReverbZone"};
    // The zone takes its place from the transform.
    info.facts.requiredComponents[0] = TypeOf<Transform>();
    RegisterObjectClass<AudioReverbZone>(registry, info);
}

FMOD::REVERB_PROPERTIES AudioReverbZone::GetReverbProperties(int preset) const
{
    // A number outside the table, such as -1, falls through to the fields. The properties that
    // have no field here get constants, for example 0.25 for ModulationTime.
    if (preset >= 0 && preset < kReverbPresetCount)
        return GetReverbPreset(preset);
    FMOD::REVERB_PROPERTIES p{};
    p.Instance = 0;
    p.Environment = -1;
    p.EnvDiffusion = 1.0f;
    p.Room = m_Room;
    p.RoomHF = m_RoomHF;
    p.RoomLF = m_RoomLF;
    p.DecayTime = m_DecayTime;
    p.DecayHFRatio = m_DecayHFRatio;
    p.DecayLFRatio = 1.0f;
    p.Reflections = m_Reflections;
    p.ReflectionsDelay = m_ReflectionsDelay;
    p.Reverb = m_Reverb;
    p.ReverbDelay = m_ReverbDelay;
    p.ModulationTime = 0.25f;
    p.ModulationDepth = 0.0f;
    p.HFReference = m_HFReference;
    p.LFReference = m_LFReference;
    p.Diffusion = m_Diffusion;
    p.Density = m_Density;
    p.Flags = kUserReverbFlags;
    return p;
}

void AudioReverbZone::CopyPresetIntoFields()
{
    // For a number outside the table this reads the fields and writes the same values back, so the
    // user's settings survive. The rolloff factor is the exception: it is set to 0 in either case.
    const FMOD::REVERB_PROPERTIES p = GetReverbProperties(m_ReverbPreset);
    m_Room = p.Room;
    m_RoomHF = p.RoomHF;
    m_RoomLF = p.RoomLF;
    m_DecayTime = p.DecayTime;
    m_DecayHFRatio = p.DecayHFRatio;
    m_Reflections = p.Reflections;
    m_ReflectionsDelay = p.ReflectionsDelay;
    m_Reverb = p.Reverb;
    m_ReverbDelay = p.ReverbDelay;
    m_HFReference = p.HFReference;
    m_LFReference = p.LFReference;
    m_Diffusion = p.Diffusion;
    m_Density = p.Density;
    m_RoomRolloffFactor = 0.0f;
}

void AudioReverbZone::SetReverbPreset(int preset)
{
    // Choosing the current preset again leaves the fields alone. After a change only the fields
    // are new; the kit reverb gets them at the next ApplyProperties.
    if (preset == m_ReverbPreset)
        return;
    m_ReverbPreset = preset;
    CopyPresetIntoFields();
}

void AudioReverbZone::PlaceReverb()
{
    Transform* transform = GetTransform();
    // Callers must have checked m_KitReverb. A zone without a transform sits at the origin.
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f();
    const FMOD::VECTOR kitPosition{position.x, position.y, position.z};
    CheckFMODResult(m_KitReverb->set3DAttributes(&kitPosition, m_MinDistance, m_MaxDistance));
}

void AudioReverbZone::ApplyProperties()
{
    // With no kit reverb the values just stay in the fields, and AddToManager applies them once it
    // has made one.
    if (m_KitReverb == nullptr)
        return;
    PlaceReverb();
    const FMOD::REVERB_PROPERTIES properties = GetReverbProperties(m_ReverbPreset);
    CheckFMODResult(m_KitReverb->setProperties(&properties));
}

void AudioReverbZone::DynamicUpdate()
{
    if (IsAudioDisabledNow() || m_KitReverb == nullptr)
        return;
    // Only the place is sent on each update, so the reverb follows a moving object without its
    // properties being set again.
    PlaceReverb();
}

void AudioReverbZone::SetMinDistance(float distance)
{
    m_MinDistance = distance;
    // Raising the minimum can raise the maximum: 20 against a maximum of 15 leaves both at 20.
    CheckConsistency();
    ApplyProperties();
}

void AudioReverbZone::SetMaxDistance(float distance)
{
    m_MaxDistance = distance;
    // A maximum below the minimum is lifted to it: 5 against a minimum of 10 becomes 10.
    CheckConsistency();
    ApplyProperties();
}

void AudioReverbZone::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    // With a table preset, the table's values replace the property fields that were loaded.
    CopyPresetIntoFields();
    ApplyProperties();
}

void AudioReverbZone::AddToManager()
{
    AudioManager* manager = GetAudioManager();
    // With audio disabled the zone is not even put on the manager's list.
    if (IsAudioDisabledNow())
        return;
    FMOD::System* system = manager->GetFMODSystem();
    // A reverb left from an earlier enabling is used again, because RemoveFromManager only makes
    // it inactive.
    if (m_KitReverb == nullptr)
    {
        const FMOD::RESULT result = system->createReverb(&m_KitReverb);
        if (result != FMOD::OK)
        {
            ErrorStringObject((FMOD::ErrorString)(result), this);
            // Null marks the failure for the other methods. The zone still joins the manager
            // below, just without a reverb.
            m_KitReverb = nullptr;
        }
    }
    if (m_KitReverb != nullptr)
    {
        CheckFMODResult(m_KitReverb->setActive(true));
        manager->RerouteReverbs();
        ApplyProperties();
        // The kit takes in 3D changes when its system updates, so this makes the new reverb count
        // at once.
        CheckFMODResult(system->update());
    }
    manager->AddReverbZone(*this);
}

void AudioReverbZone::RemoveFromManager()
{
    if (m_KitReverb != nullptr)
        CheckFMODResult(m_KitReverb->setActive(false));
    if (AudioManager* manager = GetAudioManager())
        manager->RemoveReverbZone(*this);
}

void AudioReverbZone::ReleaseKitObjects()
{
    if (m_KitReverb != nullptr)
        CheckFMODResult(m_KitReverb->release());
    // Cleared so that later calls see no reverb and a later AddToManager creates a new one.
    m_KitReverb = nullptr;
}

void AudioReverbZone::BeforeDestroy()
{
    ReleaseKitObjects();
    // RemoveFromManager may already have taken the zone off the list, so only a linked zone is
    // removed.
    if (IsLinked())
        if (AudioManager* manager = GetAudioManager())
            manager->RemoveReverbZone(*this);
    Super::BeforeDestroy();
}

void AudioReverbZone::Reset()
{
    Super::Reset();
    m_MinDistance = 10.0f;
    m_MaxDistance = 15.0f;
    m_ReverbPreset = 1;
    CopyPresetIntoFields();
}

void AudioReverbZone::CheckConsistency()
{
    Super::CheckConsistency();
    m_MinDistance = std::max(m_MinDistance, 0.0f);
    // The minimum is clamped first because the maximum is measured against it: -5 and -8 both end
    // at 0.
    m_MaxDistance = std::max(m_MaxDistance, m_MinDistance);
    m_Room = std::clamp(m_Room, -10000, 0);
    m_RoomHF = std::clamp(m_RoomHF, -10000, 0);
    m_RoomLF = std::clamp(m_RoomLF, -10000, 0);
    m_DecayTime = std::clamp(m_DecayTime, 0.1f, 20.0f);
    m_DecayHFRatio = std::clamp(m_DecayHFRatio, 0.1f, 2.0f);
    m_Reflections = std::clamp(m_Reflections, -10000, 1000);
    m_ReflectionsDelay = std::clamp(m_ReflectionsDelay, 0.0f, 0.3f);
    m_Reverb = std::clamp(m_Reverb, -10000, 2000);
    m_ReverbDelay = std::clamp(m_ReverbDelay, 0.0f, 0.1f);
    m_HFReference = std::clamp(m_HFReference, 1000.0f, 20000.0f);
    m_LFReference = std::clamp(m_LFReference, 20.0f, 1000.0f);
    m_RoomRolloffFactor = std::clamp(m_RoomRolloffFactor, 0.0f, 10.0f);
    m_Diffusion = std::clamp(m_Diffusion, 0.0f, 100.0f);
    m_Density = std::clamp(m_Density, 0.0f, 100.0f);
}
