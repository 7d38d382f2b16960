#pragma once

#include <memory>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Particles/Modules/CellDirectionMap.h"
#include "Runtime/Foundation/ModuleSlots/Physics2DInterface.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"
#include "Runtime/Particles/Values/ParticleRandom.h"
#include "Runtime/Rendering/Lighting/CullingMaskField.h"

class ParticleBuffer;
class ParticleSystem;
struct ParticleUpdateContext;

// Starts the sub-emitters of one kind (SubEmitterData's types) of the system
// being updated for the particle at index (ParticleSystem::FireSubEmitters).
using FireSubEmittersFunction = void (*)(ParticleUpdateContext& context, const ParticleBuffer& buffer, int kind,
                                         size_t index);

// A collision plane in the space of the particles: dot(normal, p) + distance
// is 0 on it; id is the instance id of the plane's Transform.
struct CollisionPlane
{
    Vector3f normal;
    float distance;
    int32_t id;
};
static_assert(sizeof(CollisionPlane) == 20, "a collision plane is five words");

// The world-collision cache of one collision module: the last hit of a ray
// by its start cell and dominant direction.
class CollisionCache
{
public:
    // CityHash64 of the cell of start, the direction code in its low word.
    static uint64_t MakeKey(const Vector3f& start, const Vector3f& direction, float voxelSize);
    void Insert(const Vector3f& start, const Vector3f& direction, float voxelSize, const CollisionHit& hit);
    // Fills normal, point and the two ids of hit when the key is held.
    bool Find(const Vector3f& start, const Vector3f& direction, float voxelSize, CollisionHit& hit) const;
    size_t Size() const { return m_Map.Size(); }

private:
    CellDirectionMap m_Map{kMemParticles};
};

// A usable cell size: anything but a positive finite size is 0.0001.
float SanitizeVoxelSize(float voxelSize);

// The modules that react to other objects: collisions with planes or the
// world, trigger colliders, and the sub-emitters fired by births, collisions
// and deaths.

struct CollisionModule : ParticleSystemModule
{
    static constexpr int kMaxPlanes = 6;

    CollisionModule();
    void Reset();
    void CheckConsistency();
    void ResetSeed(uint32_t seed) { random.SeedFromOne(seed); }

    // ---- The per-update passes
    // Main thread: the cache when world collision needs one, else the planes.
    void PreparePlanes(ParticleUpdateContext& context);
    // Start of every step: the planes into simulation space.
    void TransformPlanes(ParticleUpdateContext& context) const;
    static void ReleasePlanes(ParticleUpdateContext& context);
    // A particle's collision starts its system's collision sub-emitters through fire.
    void Update(ParticleUpdateContext& context, ParticleBuffer& particles, size_t first, float dt,
                FireSubEmittersFunction fire);
    void CollidePlanes(ParticleUpdateContext& context, ParticleBuffer& particles, size_t first,
                       std::vector<CollisionHit>& hits) const;
    void CollideWorld(ParticleUpdateContext& context, ParticleBuffer& particles, size_t first, float dt,
                      std::vector<CollisionHit>& hits);
    void LookUpCache(ParticleUpdateContext& context, ParticleBuffer& particles, size_t from, size_t to, float dt,
                     std::vector<CollisionHit>& hits) const;
    void ApplyHits(ParticleUpdateContext& context, ParticleBuffer& particles, std::vector<CollisionHit>& hits, float dt,
                   FireSubEmittersFunction fire);
    CollisionCache* GetCache() const { return cache.get(); }

    enum : int32_t
    {
        kTypePlanes = 0,
        kTypeWorld = 1
    };

    int32_t type = 0;          // 0 planes, 1 world
    int32_t collisionMode = 0; // world collision against 0 3D, 1 2D colliders
    PPtr<Transform> planes[kMaxPlanes];
    MinMaxCurve m_Dampen;
    MinMaxCurve m_Bounce;
    MinMaxCurve m_EnergyLossOnCollision;
    float minKillSpeed = 0.0f;
    float maxKillSpeed = 10000.0f;
    float radiusScale = 1.0f;
    CullingMaskField collidesWith;
    int32_t maxCollisionShapes = 256;
    int32_t quality = 0;
    float voxelSize = 0.5f;
    bool collisionMessages = false;
    bool collidesWithDynamic = true;
    bool interiorCollisions = true;

    ParticleRandom random;
    std::unique_ptr<CollisionCache> cache;

    static const char* GetTypeString() { return "CollisionModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kPlaneNames[] = {"plane0", "plane1", "plane2", "plane3", "plane4", "plane5"};
        transfer.SetVersion(3);
        TransferEnabled(transfer);
        transfer.Transfer(type, "type");
        transfer.Transfer(collisionMode, "collisionMode");
        for (int i = 0; i < kMaxPlanes; ++i)
            transfer.Transfer(planes[i], kPlaneNames[i]);
        transfer.Transfer(m_Dampen, "m_Dampen");
        transfer.Transfer(m_Bounce, "m_Bounce");
        transfer.Transfer(m_EnergyLossOnCollision, "m_EnergyLossOnCollision");
        transfer.Transfer(minKillSpeed, "minKillSpeed");
        transfer.Transfer(maxKillSpeed, "maxKillSpeed");
        transfer.Transfer(radiusScale, "radiusScale");
        transfer.Transfer(collidesWith, "collidesWith");
        transfer.Transfer(maxCollisionShapes, "maxCollisionShapes");
        transfer.Transfer(quality, "quality");
        transfer.Transfer(voxelSize, "voxelSize");
        transfer.Transfer(collisionMessages, "collisionMessages");
        transfer.Transfer(collidesWithDynamic, "collidesWithDynamic");
        transfer.Transfer(interiorCollisions, "interiorCollisions");
        transfer.Align();
        if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
            ReadOldForms(transfer);
    }

private:
    template <class TransferFunction> void ReadOldForms(TransferFunction& transfer)
    {
        if (transfer.IsVersionAtMost(1))
        {
            float dampen = m_Dampen.scalar, bounce = m_Bounce.scalar, loss = m_EnergyLossOnCollision.scalar;
            transfer.Transfer(dampen, "dampen");
            transfer.Transfer(bounce, "bounce");
            transfer.Transfer(loss, "energyLossOnCollision");
            SetCurveScalar(m_Dampen, dampen);
            SetCurveScalar(m_Bounce, bounce);
            SetCurveScalar(m_EnergyLossOnCollision, loss);
        }
        if (transfer.IsVersionAtMost(2) && type == 1 && collisionMode == 0)
            radiusScale = 0.01f;
    }
};

// Six collider slots and what happens to particles inside, outside, entering
// and leaving them.
struct TriggerModule : ParticleSystemModule
{
    static constexpr int kMaxColliders = 6;
    enum : int32_t
    {
        kTriggerActionIgnore = 0,
        kTriggerActionKill = 1,
        kTriggerActionCallback = 2
    };

    TriggerModule();
    void Reset();
    void CheckConsistency();
    // The trigger test of one step over the particles from first.
    void Update(ParticleUpdateContext& context, ParticleBuffer& particles, size_t first, float dt) const;

    PPtr<Component> collisionShapes[kMaxColliders];
    int32_t inside = kTriggerActionKill;
    int32_t outside = kTriggerActionIgnore;
    int32_t enter = kTriggerActionIgnore;
    int32_t exit = kTriggerActionIgnore;
    float radiusScale = 1.0f;

    static const char* GetTypeString() { return "TriggerModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[] = {"collisionShape0", "collisionShape1", "collisionShape2",
                                             "collisionShape3", "collisionShape4", "collisionShape5"};
        if (!TransferFunction::IsRemapPPtrTransfer())
            TransferEnabled(transfer);
        for (int i = 0; i < kMaxColliders; ++i)
            transfer.Transfer(collisionShapes[i], kNames[i]);
        if constexpr (TransferFunction::IsRemapPPtrTransfer())
            return;
        transfer.Transfer(inside, "inside");
        transfer.Transfer(outside, "outside");
        transfer.Transfer(enter, "enter");
        transfer.Transfer(exit, "exit");
        transfer.Transfer(radiusScale, "radiusScale");
    }
};

// One sub-emitter entry: the system it starts, when, and what it inherits.
struct SubEmitterData
{
    enum : int32_t
    {
        kSubEmitterBirth = 0,
        kSubEmitterCollision = 1,
        kSubEmitterDeath = 2
    };
    enum : int32_t
    {
        kInheritColor = 1,
        kInheritSize = 2,
        kInheritRotation = 4
    };

    PPtr<ParticleSystem> emitter;
    int32_t type = kSubEmitterBirth;
    int32_t properties = 0;

    static const char* GetTypeString() { return "SubEmitterData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(emitter, "emitter");
        transfer.Transfer(type, "type");
        transfer.Transfer(properties, "properties");
    }
};

// In memory the emitter is its instance id; stored, a 12-byte persistent pointer.
static_assert(sizeof(SubEmitterData) == 12, "a sub-emitter entry is three words in memory");

struct SubModule : ParticleSystemModule
{
    SubModule() = default;
    void Reset() { enabled = false; }

    // The entries, except that a lone entry whose system does not resolve
    // (the placeholder old data leaves) counts as none.
    int GetSubEmittersCount() const;
    // Replaces the placeholder first; instance id 0 stands for no system.
    void AddSubEmitter(int32_t systemInstanceID, int type, int properties);
    // The index-th entry (from 0) of the type among those with a system gets
    // the system; without one, {system, type, 0} is appended. Returns the
    // entry written.
    SubEmitterData& SetSubEmitterOfType(int type, int index, int32_t systemInstanceID);
    // The system of that entry, or 0.
    int32_t GetSubEmitterOfType(int type, int index) const;
    // The systems of the entries as their parent's update uses them:
    // ParticleSystem::GetActiveSubEmitters and PrepareSubEmitters.

    DynamicArray<SubEmitterData> subEmitters{kMemParticles};

    static const char* GetTypeString() { return "SubModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        TransferEnabled(transfer);
        transfer.Transfer(subEmitters, "subEmitters");
        if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
            if (transfer.IsVersionAtMost(1))
                ReadLegacyFields(transfer);
    }

private:
    bool IsPlaceholderOnly() const;
    template <class TransferFunction> void ReadLegacyFields(TransferFunction& transfer)
    {
        static const char* const kNames[] = {"subEmitterBirth",      "subEmitterBirth1", "subEmitterCollision",
                                             "subEmitterCollision1", "subEmitterDeath",  "subEmitterDeath1"};
        subEmitters.Clear();
        for (int pair = 0; pair < 3; ++pair)
        {
            PPtr<ParticleSystem> first, second;
            transfer.Transfer(first, kNames[pair * 2]);
            transfer.Transfer(second, kNames[pair * 2 + 1]);
            for (const PPtr<ParticleSystem>& system : {first, second})
                if (!system.IsNull())
                    subEmitters.PushBack(SubEmitterData{system, pair, 0});
        }
        if (subEmitters.Empty())
            subEmitters.PushBack(SubEmitterData{});
    }
};
