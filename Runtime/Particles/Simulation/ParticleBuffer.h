#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Particles/Simulation/ParticleChannel.h"
#include "Runtime/Particles/Simulation/TrailStore.h"

// The script's particle record ("SorviEngine.ParticleSystem/Particle"): 30
// little-endian 32-bit fields.
struct Particle
{
    Vector3f position;
    Vector3f velocity;
    Vector3f animatedVelocity;
    Vector3f initialVelocity;
    Vector3f axisOfRotation;
    Vector3f rotation;
    Vector3f angularVelocity;
    Vector3f startSize;
    ColorRGBA32 startColor;
    uint32_t randomSeed;
    float remainingLifetime;
    float startLifetime;
    float emitAccumulator[2];
};
static_assert(sizeof(Particle) == 120, "the script's particle record is 120 bytes");

// A script's emission: a particle record and which of its fields to use
// (the rest come from the system's start values).
#pragma pack(push, 1)
struct EmitParams
{
    Particle particle;
    bool positionSet;
    bool velocitySet;
    bool axisOfRotationSet;
    bool rotationSet;
    bool angularVelocitySet;
    bool startSizeSet;
    bool startColorSet;
    bool randomSeedSet;
    bool startLifetimeSet;
    bool applyShapeToPosition;
};
#pragma pack(pop)
static_assert(sizeof(EmitParams) == 130, "the script's emission record is 130 bytes");

// One stored collision of a particle, as the collision pass records it: 11 words.
struct StoredParticleCollision
{
    Vector3f intersection;
    Vector3f normal;
    Vector3f velocity;
    int32_t colliderInstanceId;  // the collider as reported to scripts
    int32_t componentInstanceId; // the component whose game object collides; events group by it
};
static_assert(sizeof(StoredParticleCollision) == 44, "a stored collision event is 11 words");

enum ParticleSystemTriggerEventType
{
    kTriggerEventInside = 0,
    kTriggerEventOutside = 1,
    kTriggerEventEnter = 2,
    kTriggerEventExit = 3,
    kTriggerEventTypeCount = 4
};

// The particles of one particle system in structure-of-arrays form: particle i
// is element i of every channel. Optional channels exist while their flag is
// on; readers test the flag first. Reference counted: render jobs keep the
// buffer after the main thread has moved on.
class ParticleBuffer
{
public:
    static constexpr int kMaxEmitAccumulators = 2;

    // A buffer with one reference, allocated under the particles label.
    static ParticleBuffer* Create();
    void AddReference() { m_ReferenceCount.fetch_add(1, std::memory_order_relaxed); }
    // The reference that brings the count to 0 destroys the buffer.
    void Release();
    int GetReferenceCount() const { return m_ReferenceCount.load(std::memory_order_relaxed); }

    size_t Count() const { return position[0].Size(); }
    size_t Capacity() const { return position[0].Capacity(); }

    template <class T> static void ReserveChannel(ParticleChannel<T>& channel, size_t n) { channel.Reserve(n); }
    // Capacity for n particles in every channel in use; never shrinks.
    void Reserve(size_t n);
    // Sets the particle count; new slots hold whatever the storage held,
    // except the custom data, which is zero-filled.
    void Resize(size_t n);
    // Count 0, the trigger lists emptied and the trigger-inside bits cleared.
    void Clear();

    void EnableAxisOfRotation();
    void EnableRotationalSpeed();
    void EnableRotation3D();
    void EnableSize3D();
    void EnableInitialVelocity();
    void EnableCustomData(int stream);
    // Turned off when no module and no script needs them; the channels stay.
    void DisableRotation3D() { usesRotation3D = false; }
    void DisableSize3D() { usesSize3D = false; }
    void SetEmitAccumulatorCount(int count);
    void SetUsesTriggerInsideBits(bool on);
    void SetCollectsCollisionEvents(bool on);
    void SetUsesLightBits(bool on);
    void SetUsesTrails(bool on);

    // Copies particle src into slot dst in every channel in use (not the
    // trigger-inside bit).
    void CopyParticle(size_t dst, size_t src);
    // Removes the particles in [to, from) and keeps the keep particles after
    // them; order inside the kept block is not kept when the gap is smaller.
    void CompactRange(size_t from, size_t to, size_t keep);

    void ReadParticles(Particle* records, size_t n, size_t first) const;
    // One record of ReadParticles.
    void ReadParticle(Particle& record, size_t i) const;
    void WriteParticles(const Particle* records, size_t n, size_t first);
    size_t GetCustomData(int stream, Vector4f* values, size_t count) const;
    size_t SetCustomData(int stream, const Vector4f* values, size_t count);

    // Channels in declaration order.
    ParticleChannel<float> position[3];
    ParticleChannel<float> velocity[3];
    ParticleChannel<float> animatedVelocity[3];
    ParticleChannel<float> initialVelocity[3];
    ParticleChannel<float> axisOfRotation[3];
    ParticleChannel<float> rotation[3];
    ParticleChannel<float> rotationalSpeed[3];
    ParticleChannel<float> size[3];
    ParticleChannel<ColorRGBA32> color;
    ParticleChannel<uint32_t> randomSeed;
    ParticleChannel<float> agePercent;
    ParticleChannel<float> invStartLifetime;
    ParticleChannel<float> emitAccumulator[kMaxEmitAccumulators];

    ParticleBits lightBits;
    DynamicArray<StoredParticleCollision> collisionEvents{kMemParticles};
    DynamicArray<int32_t> triggerParticles[kTriggerEventTypeCount] = {
        DynamicArray<int32_t>(kMemParticles), DynamicArray<int32_t>(kMemParticles),
        DynamicArray<int32_t>(kMemParticles), DynamicArray<int32_t>(kMemParticles)};
    ParticleBits triggerInsideBits;
    TrailStore trailStore;
    ParticleChannel<float> customData[2][4];

    bool usesAxisOfRotation = false;
    bool usesRotationalSpeed = false;
    bool usesRotation3D = false;
    bool usesSize3D = false;
    bool usesInitialVelocity = false;
    bool usesLightBits = false;
    bool usesTrails = false;
    bool usesCustomData[2] = {false, false};
    bool collectsCollisionEvents = false;
    bool usesTriggerInsideBits = false;
    int emitAccumulatorCount = 0;

private:
    ParticleBuffer() = default;
    ~ParticleBuffer() = default;

    // Calls visit(channel) for every channel in use, in declaration order
    // (the custom data streams are not among them).
    template <class Visit> void ForEachChannelInUse(Visit&& visit);

    std::atomic<int> m_ReferenceCount{1};
};
