/*
 * Feeds the listener's position, motion and orientation to the kit and hangs the filters of its
 * game object on the effects channel group. AddToManager links the listener, places the filters
 * and sends a first state; after that either DynamicUpdate or FixedUpdate refreshes it, as the
 * velocity mode decides. Script filters are claimed through m_OwnerListener, and RemoveFromManager
 * gives those claims back.
 */
#include "Runtime/Audio/AudioListener.h"

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

#include <algorithm>

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"

namespace
{
constexpr float kMinimumDirectionLength = 0.00001f;

FMOD::VECTOR ToKit(const Vector3f& v)
{
    return FMOD::VECTOR{v.x, v.y, v.z};
}

// A direction squashed to almost nothing, as by a zero scale, becomes the zero vector instead of
// being divided by a length near 0.
Vector3f NormalisedOrZero(const Vector3f& v)
{
    return Magnitude(v) > kMinimumDirectionLength ? Normalize(v) : Vector3f();
}
} // namespace

template <class TransferFunction> void AudioListener::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
SORVI_IMPLEMENT_OBJECT_SERIALIZE(AudioListener)

void AudioListener::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{81, "AudioListener"};
    info.facts.requiredComponents[0] = TypeOf<Transform>();
    info.initCallback = &AudioListener::InitializeClass;
    RegisterObjectClass<AudioListener>(registry, info);
}

void AudioListener::InitializeClass()
{
    // A filter added beside a working listener joins the mix's filters.
    GetMessageDispatchTable().SetMessageHandler(
        TypeOf<AudioListener>(), kOnDidAddComponent,
        [](Object* receiver, int, MessagePayload&)
        {
            AudioListener* listener = static_cast<AudioListener*>(receiver);
            if (listener->IsLinked())
                listener->ApplyFilters();
        },
        TypeOf<Component>());
}

// Without a transform it returns early, and the last position and velocity stand.
void AudioListener::UpdateListener()
{
    Transform* transform = GetTransform();
    if (transform == nullptr)
        return;
    const Vector3f pos = transform->GetPosition();
    m_WorldToLocal = transform->GetWorldToLocalMatrix();
    const TimeManager* time = GetTimeManager();
    // Distance moved times the inverse frame time: 0.5 units at 50 frames a second is 25 units a
    // second. No time manager gives zero velocity.
    m_Velocity = (pos - m_LastPosition) * (time != nullptr ? time->GetInvDeltaTime() : 0.0f);
    const Vector3f forward = NormalisedOrZero(transform->TransformDirection(Vector3f(0, 0, 1)));
    const Vector3f up = NormalisedOrZero(transform->TransformDirection(Vector3f(0, 1, 0)));
    AudioManager* manager = GetAudioManager();
    if (manager != nullptr && manager->GetFMODSystem() != nullptr)
    {
        const FMOD::VECTOR kitPos = ToKit(pos), kitVel = ToKit(m_Velocity), kitForward = ToKit(forward),
                           kitUp = ToKit(up);
        CheckFMODResult(manager->GetFMODSystem()->set3DListenerAttributes(0, &kitPos, &kitVel, &kitForward, &kitUp));
    }
    // Stored after the velocity is worked out, since that needs the previous position.
    m_LastPosition = pos;
    if (GameObject* gameObject = GetGameObject())
        if (AudioLowPassFilter* lowPass = gameObject->FindComponent<AudioLowPassFilter>())
            if (FMOD::DSP* dsp = lowPass->GetExistingDSP())
            {
                // The first key alone sets the cutoff, held to 0..1. A value of 0.25 gives 5507.5
                // Hz, and an empty curve counts as 0 and gives 10 Hz.
                const AnimationCurve& curve = lowPass->lowpassLevelCustomCurve;
                const float value = curve.GetKeyCount() > 0 ? std::clamp(curve.GetKey(0).value, 0.0f, 1.0f) : 0.0f;
                CheckFMODResult(dsp->setParameter(0, value * 21990.0f + 10.0f));
            }
}

// Puts the DSPs of the filter components on FX_IgnoreVolume in component order. It can run again
// at any time, as it does when a component is added, because each DSP is taken out before it is
// put back.
void AudioListener::ApplyFilters()
{
    AudioManager* manager = GetAudioManager();
    GameObject* gameObject = GetGameObject();
    if (manager == nullptr || gameObject == nullptr || manager->GetChannelGroup_FX_IgnoreVolume() == nullptr)
        return;
    for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component* component = gameObject->GetComponentAtIndex(i);
        FMOD::DSP* dsp = nullptr;
        if (AudioFilter* filter = ObjectCast<AudioFilter>(component))
            dsp = filter->GetDSP();
        else if (AudioCustomFilter* custom =
                     component != nullptr ? GetCustomFilterOfComponent(*component, true) : nullptr)
        {
            dsp = custom->GetOrCreateDSP();
            // A script filter already routed by a source stays there; the listener warns and
            // leaves it out.
            if (dsp != nullptr && custom->m_OwnerSource != nullptr)
            {
                WarningStringObject(kCustomFilterOwnedByListenerMessage, this);
                continue;
            }
            custom->m_OwnerListener = this;
        }
        if (dsp == nullptr)
            continue;
        // Taken out of its old place first, or a second run would add the same DSP twice.
        CheckFMODResult(dsp->remove());
        CheckFMODResultAs(manager->GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, 0),
                          "GetAudioManager().GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, 0)");
    }
}

// The order matters. Recording the position first makes the first velocity zero, not a jump from
// the origin, and ApplyFilters creates the low-pass DSP that UpdateListener then sets.
void AudioListener::AddToManager()
{
    Transform* transform = GetTransform();
    m_LastPosition = transform != nullptr ? transform->GetPosition() : Vector3f();
    if (AudioManager* manager = GetAudioManager())
        manager->AddAudioListener(*this);
    ApplyFilters();
    UpdateListener();
}

void AudioListener::RemoveFromManager()
{
    if (AudioManager* manager = GetAudioManager())
        manager->RemoveAudioListener(*this);
    // Script filters it routed are free for a source again.
    if (GameObject* gameObject = GetGameObject())
        for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
            if (Component* component = gameObject->GetComponentAtIndex(i))
                if (AudioCustomFilter* custom = GetCustomFilterOfComponent(*component, false))
                    if (custom->m_OwnerListener == this)
                        custom->m_OwnerListener = nullptr;
}

// Mode 2 updates here and mode 1 in FixedUpdate. If both ran, each would move m_LastPosition under
// the other and spoil the velocity.
void AudioListener::DynamicUpdate()
{
    m_VelocityUpdateMode = ResolveVelocityUpdateMode(m_VelocityUpdateMode, GetGameObject());
    if (m_VelocityUpdateMode == 2)
        UpdateListener();
}

void AudioListener::FixedUpdate()
{
    m_VelocityUpdateMode = ResolveVelocityUpdateMode(m_VelocityUpdateMode, GetGameObject());
    if (m_VelocityUpdateMode == 1)
        UpdateListener();
}

// Both outputs are written on either path, as zero vectors when there is no active listener, so
// both pointers must be valid.
bool GetActiveListenerState(Vector3f* position, Vector3f* velocity)
{
    AudioManager* manager = GetAudioManager();
    AudioListener* listener = manager != nullptr ? dynamic_cast<AudioListener*>(manager->GetActiveListener()) : nullptr;
    if (listener == nullptr)
    {
        *position = Vector3f();
        *velocity = Vector3f();
        return false;
    }
    *position = listener->GetLastPosition();
    *velocity = listener->GetVelocity();
    return true;
}
