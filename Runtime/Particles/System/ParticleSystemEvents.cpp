// What the collision and trigger modules recorded, for scripts: the
// collision and trigger messages after an update, the event and trigger
// particle queries; the per-frame share of the world-collision rays, and the
// particle lights handed to the cameras.
#include <algorithm>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Particles/Simulation/ParticleBuffer.h"
#include "Runtime/Particles/System/ParticleCollisionEvent.h"
#include "Runtime/Particles/System/ParticleSystem.h"
#include "Runtime/Particles/System/ParticleSystemManager.h"
#include "Runtime/Rendering/Lighting/LightCulling.h"
#include "Runtime/Rendering/Renderers/QualitySettings.h"

namespace
{
// Rounds to the first float above 100, so a clamped particle still passes a test for more than 100
// percent.
constexpr float kDeadAgePercent = 100.00001f;

GameObject* ReceiverGameObject(int32_t instanceID)
{
    Component* component = ObjectCast<Component>(Object::FindByInstanceID(instanceID));
    return component != nullptr ? component->GetGameObject() : nullptr;
}

int TriggerAction(const TriggerModule& trigger, int type)
{
    // The order must match the event type indices: 0 inside, 1 outside, 2 enter, 3 exit. An
    // out-of-range type reads as ignore.
    const int32_t actions[kTriggerEventTypeCount] = {trigger.inside, trigger.outside, trigger.enter, trigger.exit};
    return type >= 0 && type < kTriggerEventTypeCount ? actions[type] : TriggerModule::kTriggerActionIgnore;
}
} // namespace

// Tells both sides of the recorded collisions, then sends the trigger message, and clears the
// trigger lists last, because GetTriggerParticles and SetTriggerParticles read them while handlers
// run. The activity flags are put back at the end, so an early return would leave them changed.
void ParticleSystem::SendCollisionAndTriggerMessages()
{
    const int previousActivity = SetObjectActivityFlags(1);
    GameObject* self = GetGameObject();
    ParticleBuffer& buffer = *m_Particles;
    const CollisionModule& collision = m_Modules->CollisionModule_;
    if (collision.enabled && collision.collisionMessages && self != nullptr)
    {
        int32_t lastKey = 0;
        bool sent = false;
        for (size_t i = 0; i < buffer.collisionEvents.Size(); ++i)
        {
            const int32_t key = buffer.collisionEvents[i].componentInstanceId;
            // Repeats are dropped when they match the last key sent: ids 7, 7, 9, 7 send for 7, 9
            // and 7. sent keeps the initial 0 in lastKey from passing for a real id.
            if (sent && key == lastKey)
                continue;
            GameObject* other = ReceiverGameObject(key);
            if (other == nullptr)
                continue;
            self->SendMessage(kOnParticleCollision, MessagePayload::WithObject(other));
            other->SendMessage(kOnParticleCollision, MessagePayload::WithObject(self));
            lastKey = key;
            sent = true;
        }
    }
    if (m_Modules->TriggerModule_.enabled)
    {
        SendMessage(kOnParticleTrigger);
        // Covers the padding up to a whole group of four, bounded by the capacity. An age of 250
        // becomes the cap and still counts as dead; ages below the cap are unchanged.
        const size_t end = (buffer.Count() + 3) & ~size_t(3);
        for (size_t i = 0; i < std::min(end, buffer.agePercent.Capacity()); ++i)
            buffer.agePercent.Data()[i] = std::min(buffer.agePercent.Data()[i], kDeadAgePercent);
    }
    for (DynamicArray<int32_t>& list : buffer.triggerParticles)
        list.Clear();
    SetObjectActivityFlags(previousActivity);
}

// Counts the events of all receivers, so it is an upper bound for what GetCollisionEvents writes
// for one of them.
size_t ParticleSystem::GetSafeCollisionEventSize() const
{
    return m_Particles->collisionEvents.Size();
}

// Finds the first event whose component belongs to the given game object, then copies the unbroken
// run with that component id, at most n records. Ids 7, 7, 9, 7 give two records for the owner of
// 7; no match gives 0.
size_t ParticleSystem::GetCollisionEvents(int32_t gameObjectInstanceID, ParticleCollisionEvent* records, size_t n) const
{
    const DynamicArray<StoredParticleCollision>& events = m_Particles->collisionEvents;
    size_t i = 0;
    for (; i < events.Size(); ++i)
    {
        GameObject* gameObject = ReceiverGameObject(events[i].componentInstanceId);
        if (gameObject != nullptr && gameObject->GetInstanceID() == gameObjectInstanceID)
            break;
    }
    size_t written = 0;
    for (const size_t first = i; i < events.Size() && written < n; ++i, ++written)
    {
        if (events[i].componentInstanceId != events[first].componentInstanceId)
            break;
        records[written] = {events[i].intersection, events[i].normal, events[i].velocity, events[i].colliderInstanceId};
    }
    return written;
}

size_t ParticleSystem::GetSafeTriggerParticlesSize(int type) const
{
    // Also guards the index below: a type out of range comes back as ignore and returns 0 here.
    if (TriggerAction(m_Modules->TriggerModule_, type) != TriggerModule::kTriggerActionCallback)
        return 0;
    return m_Particles->triggerParticles[type].Size();
}

size_t ParticleSystem::GetTriggerParticles(int type, Particle* records, size_t n) const
{
    const size_t size = GetSafeTriggerParticlesSize(type);
    size_t written = 0;
    for (size_t i = 0; i < std::min(n, size); ++i)
    {
        // An entry left beyond the count by a script's change is skipped.
        const size_t index = size_t(m_Particles->triggerParticles[type][i]);
        if (index >= m_Particles->Count())
            continue;
        m_Particles->ReadParticles(&records[written++], 1, index);
    }
    return written;
}

// Writes record i back to the particle named by entry offset + i of the list. A list that is too
// short raises an error, but the records before that point stay written.
void ParticleSystem::SetTriggerParticles(int type, const Particle* records, int offset, size_t n)
{
    ParticleBuffer& buffer = *m_Particles;
    if (type < 0 || type >= kTriggerEventTypeCount || offset < 0)
    {
        if (n > 0 || offset < 0)
            ErrorString("Assigning trigger particles to the wrong event type!");
        return;
    }
    buffer.EnableAxisOfRotation();
    if (buffer.emitAccumulatorCount < 2)
        buffer.SetEmitAccumulatorCount(2);
    // The flag is off during the writes and restored after them, which is why the loop leaves by
    // break and not by return.
    const bool usedBits = buffer.usesTriggerInsideBits;
    buffer.usesTriggerInsideBits = false;
    const DynamicArray<int32_t>& list = buffer.triggerParticles[type];
    for (size_t i = 0; i < n; ++i)
    {
        if (size_t(offset) + i >= list.Size())
        {
            ErrorString("Assigning trigger particles to the wrong event type!");
            break;
        }
        const size_t index = size_t(list[size_t(offset) + i]);
        if (index < buffer.Count())
            buffer.WriteParticles(&records[i], 1, index);
    }
    buffer.usesTriggerInsideBits = usedBits;
}

void ParticleSystem::UpdateRaycastBudgets()
{
    const QualitySettings* quality = GetQualitySettings();
    // Without quality settings the shared total is 0, but systems of quality 0 can still get their
    // own count.
    UpdateRaycastBudgets(quality != nullptr ? quality->GetCurrent().particleRaycastBudget : 0);
}

void ParticleSystem::UpdateRaycastBudgets(int total)
{
    ParticleSystemManager* manager = GetParticleSystemManager();
    if (manager == nullptr)
        return;
    DynamicArray<ParticleSystem*> sharing(kMemTempAlloc);
    for (size_t i = 0; i < manager->GetCount(); ++i)
    {
        ParticleSystem& system = *manager->GetSystem(i);
        const CollisionModule& collision = system.m_Modules->CollisionModule_;
        const int32_t q = collision.quality;
        if (q != system.collisionQuality)
        {
            // At quality 2 the countdown runs 4, 3, 2, 1, 0, so a system has its turn on the fifth
            // call after the change and on every fifth call from there; at other qualities it
            // stays 0 and no call is skipped.
            system.collisionRaycastInterval = q == 2 ? 4 : 0;
            system.collisionRaycastCountdown = system.collisionRaycastInterval;
            system.collisionQuality = q;
        }
        system.collisionRaycastBudget = 0;
        GameObject* gameObject = system.GetGameObject();
        if (collision.enabled && collision.type == CollisionModule::kTypeWorld &&
            system.collisionRaycastCountdown == 0 && gameObject != nullptr && gameObject->IsActiveInHierarchy())
        {
            // Quality 0 is outside the shared total: the budget is simply the particle count.
            if (q > 0)
                sharing.PushBack(&system);
            else
                system.collisionRaycastBudget = int32_t(system.GetParticleCount());
        }
        system.collisionRaycastCountdown = system.collisionRaycastCountdown != 0 ? system.collisionRaycastCountdown - 1
                                                                                 : system.collisionRaycastInterval;
    }
    if (sharing.Empty())
        return;
    // First an equal share, then leftovers in list order. With a total of 100 and systems of 10,
    // 50 and 80 particles the share is 33: the first pass gives 10, 33 and 33 and leaves 24, the
    // second adds 17 and 7, ending at 10, 50 and 40.
    const int share = std::max(total / int(sharing.Size()), 0);
    int remaining = total;
    for (ParticleSystem* system : sharing)
    {
        const int give = std::min(share, int(system->GetParticleCount()));
        system->collisionRaycastBudget = give;
        remaining = std::max(remaining - give, 0);
    }
    for (ParticleSystem* system : sharing)
    {
        const int extra = std::min(int(system->GetParticleCount()) - system->collisionRaycastBudget, remaining);
        system->collisionRaycastBudget += extra;
        remaining -= extra;
    }
}

// The same lights and typeCount go to the enabled modules in turn, so the results add up across
// systems.
void ParticleSystem::LightsCullingCallback(const LightDepthPlane& depth, const ShadowCullData& data,
                                           ActiveLights& lights, int32_t& typeCount, int32_t type)
{
    ParticleSystemManager* manager = GetParticleSystemManager();
    if (manager == nullptr)
        return;
    for (size_t i = 0; i < manager->GetCount(); ++i)
    {
        const LightsModule& module = manager->GetSystem(i)->m_Modules->LightsModule_;
        if (module.enabled)
            module.SubmitLights(depth, data, lights, typeCount, type);
    }
}
