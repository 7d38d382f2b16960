// The trigger module's test: the particles' swept spheres against the
// slots' 3D and 2D colliders, four particles to a block, and the actions
// and script lists of the four situations.
#include <algorithm>
#include <vector>

#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Foundation/ModuleSlots/Physics2DInterface.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/Modules/CollisionModules.h"
#include "Runtime/Particles/Simulation/ParticleBuffer.h"
#include "Runtime/Particles/Modules/ParticleSystemSettings.h"
#include "Runtime/Particles/Modules/ParticleSystemState.h"
#include "Runtime/Particles/Modules/ParticleUpdateContext.h"
#include "Runtime/Physics3D/Components/PhysicsClasses.h"

namespace
{
using Action = int32_t;

// A killed particle is removed by the next death test after it ages.
void Kill(ParticleBuffer& particles, size_t i)
{
    // Only the age changes, so indices already put in the lists stay valid for the rest of the
    // pass.
    particles.agePercent[i] = 100.0f;
}

// Needs first < count: both count - first and count - 1 are unsigned and would wrap. Update
// returns early in that case.
void FillBlocks(const ParticleUpdateContext& context, const ParticleBuffer& particles, size_t first, float dt,
                float radiusFactor, std::vector<ParticleTriggerBlock>& blocks)
{
    const size_t count = particles.Count();
    const bool toWorld = context.settings->simulationSpace != kSimulationSpaceWorld;
    const Matrix4x4f& localToWorld = context.state->localToWorld;
    // Rounds up to whole blocks: 7 particles give (7 + 3) / 4 = 2 blocks, the second with one
    // spare lane.
    blocks.resize((count - first + 3) / 4);
    for (size_t b = 0; b < blocks.size(); ++b)
        for (int lane = 0; lane < 4; ++lane)
        {
            // Spare lanes repeat the last particle.
            const size_t i = std::min(first + b * 4 + size_t(lane), count - 1);
            Vector3f position(particles.position[0][i], particles.position[1][i], particles.position[2][i]);
            Vector3f velocity(particles.velocity[0][i] + particles.animatedVelocity[0][i],
                              particles.velocity[1][i] + particles.animatedVelocity[1][i],
                              particles.velocity[2][i] + particles.animatedVelocity[2][i]);
            // The start of the sweep is rebuilt from the total velocity while both are still in
            // simulation space; the two ends are converted afterwards.
            Vector3f previous = position - velocity * dt;
            if (toWorld)
            {
                previous = localToWorld.MultiplyPoint3(previous);
                position = localToWorld.MultiplyPoint3(position);
            }
            float size = particles.size[0][i];
            if (particles.usesSize3D)
                size = std::max(size, std::max(particles.size[1][i], particles.size[2][i]));
            ParticleTriggerBlock& block = blocks[b];
            block.indices[lane] = int32_t(i);
            block.previousX[lane] = previous.x, block.previousY[lane] = previous.y, block.previousZ[lane] = previous.z;
            block.positionX[lane] = position.x, block.positionY[lane] = position.y, block.positionZ[lane] = position.z;
            block.radius[lane] = radiusFactor * size;
            // Test3D writes only hits, so a lane without a record depends on this zero.
            block.result[lane] = 0;
        }
}

// Flattens the blocks to one entry per lane, spare lanes included, so a record's index leads
// straight back to its block: index 6 is block 1, lane 2. Several records for one particle just
// set the same flag again.
void Test3D(RaycastInterface& physics, const std::vector<int32_t>& colliders, std::vector<ParticleTriggerBlock>& blocks)
{
    std::vector<Vector3f> previous, next;
    std::vector<float> radii;
    for (const ParticleTriggerBlock& block : blocks)
        for (int lane = 0; lane < 4; ++lane)
        {
            previous.emplace_back(block.previousX[lane], block.previousY[lane], block.previousZ[lane]);
            next.emplace_back(block.positionX[lane], block.positionY[lane], block.positionZ[lane]);
            radii.push_back(block.radius[lane]);
        }
    // Built from the vectors' data pointers, so the vectors must not grow between here and the
    // call.
    const ParticleCollisionInput input{previous.data(), next.data(), radii.data(), previous.size()};
    std::vector<ParticleCollisionRecord> records;
    physics.CollideParticlesWithColliders(input, colliders.data(), colliders.size(), true, records);
    for (const ParticleCollisionRecord& record : records)
        blocks[size_t(record.particleIndex) / 4].result[record.particleIndex & 3] = 1;
}
} // namespace

void TriggerModule::Update(ParticleUpdateContext& context, ParticleBuffer& particles, size_t first, float dt) const
{
    // Cleared before the early returns, so that no indices from an earlier step remain. The enter
    // and exit lists are not cleared in this method; it only appends to them.
    particles.triggerParticles[kTriggerEventInside].Clear();
    particles.triggerParticles[kTriggerEventOutside].Clear();
    const size_t count = particles.Count();
    if (first >= count)
        return;
    if (inside == kTriggerActionIgnore && outside == kTriggerActionIgnore && enter == kTriggerActionIgnore &&
        exit == kTriggerActionIgnore)
        return;
    // Last step's state matters only for an enter callback and for either exit action. Killing on
    // enter needs no history, because the last loop kills whatever is inside.
    const bool needsBits = enter == kTriggerActionCallback || exit != kTriggerActionIgnore;
    particles.SetUsesTriggerInsideBits(needsBits);
    particles.triggerInsideBits.GrowTo(needsBits ? count : 0);

    int32_t slotIDs[kMaxColliders];
    std::vector<int32_t> colliders3D;
    for (int slot = 0; slot < kMaxColliders; ++slot)
    {
        slotIDs[slot] = collisionShapes[slot].GetInstanceID();
        // A slot may name any component; the collider is searched for on that component's game
        // object. A slot that resolves to nothing adds no 3D collider, but its ID still goes to
        // the 2D lookup.
        Component* component = ObjectCast<Component>(Object::FindByInstanceID(slotIDs[slot]));
        GameObject* gameObject = component != nullptr ? component->GetGameObject() : nullptr;
        if (Collider* collider = gameObject != nullptr ? gameObject->FindComponent<Collider>() : nullptr)
            colliders3D.push_back(collider->GetInstanceID());
    }
    RaycastInterface* physics3D = GetRaycastInterface();
    Physics2DInterface* physics2D = GetPhysics2DInterface();
    Component* colliders2D[kMaxColliders];
    const int count2D = physics2D != nullptr ? physics2D->GetCollidersFromInstanceIDs(slotIDs, colliders2D, 6) : 0;
    // After this a non-empty list also implies that the 3D interface exists, which the dereference
    // before Test3D relies on.
    if (physics3D == nullptr)
        colliders3D.clear();

    DynamicArray<int32_t>* lists = particles.triggerParticles;
    if (colliders3D.empty() && count2D == 0)
    {
        // Without colliders every particle that was inside has left.
        if (!particles.usesTriggerInsideBits)
            return;
        // Starts at 0 rather than first because ClearAll below wipes the bits of all particles;
        // starting later would lose the exits of the earlier ones.
        for (size_t i = 0; i < count; ++i)
            if (particles.triggerInsideBits.Test(i))
            {
                if (exit == kTriggerActionCallback)
                    lists[kTriggerEventExit].PushBack(int32_t(i));
                else if (exit == kTriggerActionKill)
                    Kill(particles, i);
            }
        // With the bits gone, the next step without colliders does not report the same exits
        // again.
        particles.triggerInsideBits.ClearAll();
        return;
    }
    std::vector<ParticleTriggerBlock> blocks;
    // Half the size is the radius: size 2 with a radius scale of 1 gives a sphere of radius 1.
    FillBlocks(context, particles, first, dt, radiusScale * 0.5f, blocks);
    // Test3D assigns the whole result value, so it goes before the 2D test rather than overwriting
    // what that leaves there.
    if (!colliders3D.empty())
        Test3D(*physics3D, colliders3D, blocks);
    if (count2D > 0)
        physics2D->OverlapParticles(blocks.data(), int(blocks.size()), colliders2D, count2D);

    // Copies bit 0 of each real lane and skips the spare ones. With first = 3, particle 9 has
    // offset 6 and is read from block 1, lane 2.
    std::vector<uint8_t> isInside(count - first);
    for (size_t i = first; i < count; ++i)
        isInside[i - first] = blocks[(i - first) / 4].result[(i - first) & 3] & 1;
    // Checks needsBits first because the bit set is grown only to 0 when no action needs it.
    const auto wasInside = [&](size_t i) { return needsBits && particles.triggerInsideBits.Test(i); };
    // Has to finish before the bits are rewritten below, as wasInside must still answer for the
    // previous step.
    for (size_t i = first; i < count; ++i)
    {
        const bool in = isInside[i - first] != 0;
        if (in && inside == kTriggerActionCallback)
            lists[kTriggerEventInside].PushBack(int32_t(i));
        if (!in && outside == kTriggerActionCallback)
            lists[kTriggerEventOutside].PushBack(int32_t(i));
        if (in && enter == kTriggerActionCallback && !wasInside(i))
            lists[kTriggerEventEnter].PushBack(int32_t(i));
        if (!in && exit == kTriggerActionCallback && wasInside(i))
            lists[kTriggerEventExit].PushBack(int32_t(i));
        if (!in && exit == kTriggerActionKill && wasInside(i))
            Kill(particles, i);
    }
    if (needsBits)
        for (size_t i = first; i < count; ++i)
            particles.triggerInsideBits.Set(i, isInside[i - first] != 0);
    // These kills depend on the present state alone. A particle listed above can still be killed
    // here, so one step may both report it and end it.
    for (size_t i = first; i < count; ++i)
    {
        const bool in = isInside[i - first] != 0;
        if ((in && (inside == kTriggerActionKill || enter == kTriggerActionKill)) ||
            (!in && outside == kTriggerActionKill))
            Kill(particles, i);
    }
}
