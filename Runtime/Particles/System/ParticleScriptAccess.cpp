// What scripts do to the particles outside the update: emission by count,
// by record and by single particle, reading and replacing the particles,
// the custom data streams and the lifetime of the sub-emitter chain.
#include <algorithm>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/Simulation/ParticleBuffer.h"
#include "Runtime/Particles/System/ParticleSystem.h"
#include "Runtime/Particles/Modules/ParticleUpdateContext.h"

namespace
{
bool NonZero(const Vector3f& v)
{
    return v.x != 0.0f || v.y != 0.0f || v.z != 0.0f;
}

// The channels a script's record needs, each created once.
struct RecordChannels
{
    bool spin = false, rotation3D = false, size3D = false, axis = false;

    // Flags accumulate over the batch, so one record that needs a channel is enough to request it.
    void Add(const Particle& p)
    {
        spin |= NonZero(p.angularVelocity);
        // Rotation or spin about z alone fits the single-angle form. A rotation of (0, 0, 1.5)
        // leaves this false, (0.1, 0, 1.5) sets it.
        rotation3D |=
            p.rotation.x != 0.0f || p.rotation.y != 0.0f || p.angularVelocity.x != 0.0f || p.angularVelocity.y != 0.0f;
        // A start size of (2, 2, 2) counts as uniform, (2, 2, 3) does not.
        size3D |= p.startSize.x != p.startSize.y || p.startSize.x != p.startSize.z;
        axis |= NonZero(p.axisOfRotation);
    }
};

// Caps the remaining lifetime at the start lifetime, so 8 left of 5 becomes 5, and raises maxSize
// to the record's largest size component. maxSize is never lowered here.
void ClampToStartLifetime(Particle& p, float& maxSize)
{
    p.remainingLifetime = std::min(p.remainingLifetime, p.startLifetime);
    maxSize = std::max({maxSize, p.startSize.x, p.startSize.y, p.startSize.z});
}
} // namespace

// An inactive or missing game object leaves the state untouched. A system that was not playing
// starts with stopEmitting set; one already playing keeps its flag.
void ParticleSystem::PlayScriptParticles()
{
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    if (m_State.playState != kParticleSystemPlaying)
    {
        m_State.playState = kParticleSystemPlaying;
        m_State.stopEmitting = true;
    }
    AddToManager();
}

// Creates the channels the records need, and has to run before WriteParticles stores them. With
// createSpin false, as SetParticles passes it, nonzero angular velocity alone does not create the
// spin channel.
void ParticleSystem::PrepareScriptParticles(const Particle* records, size_t n, bool createSpin)
{
    RecordChannels needs;
    for (size_t i = 0; i < n; ++i)
        needs.Add(records[i]);
    ParticleBuffer& buffer = *m_Particles;
    if (createSpin && needs.spin && !buffer.usesRotationalSpeed)
        buffer.EnableRotationalSpeed();
    // The state flag and the buffer's channel are tracked separately: the buffer may already have
    // the channel while the flag is still unset, so the channel is enabled only when missing.
    if (needs.rotation3D && !m_State.hasRotation3D)
    {
        if (!buffer.usesRotation3D)
            buffer.EnableRotation3D();
        m_State.hasRotation3D = true;
    }
    if (needs.size3D && !m_State.hasSize3D)
    {
        if (!buffer.usesSize3D)
            buffer.EnableSize3D();
        m_State.hasSize3D = true;
    }
    if (needs.axis && !buffer.usesAxisOfRotation)
        buffer.EnableAxisOfRotation();
}

// ---- Emission

void ParticleSystem::Emit(int count)
{
    SyncJobs(true);
    if (count <= 0)
        return;
    PlayScriptParticles();
    ParticleBuffer& buffer = *m_Particles;
    if (buffer.Count() == 0)
        PrepareChannels();
    // The emission sees the emitter where it is now; the next step measures
    // the emitter's motion from where the last step left it.
    struct
    {
        Matrix4x4f localToWorld, worldToLocal;
        Matrix3x3f emitterRotation;
        Vector3f shapeScale, emitterScale;
    } const saved{m_State.localToWorld, m_State.worldToLocal, m_State.emitterRotation, m_State.shapeScale,
                  m_State.emitterScale};
    // Order matters: worldToLocal is the inverse of the localToWorld matrix refreshed here.
    UpdateTransformData();
    InvertMatrix4x4General3D(m_State.localToWorld, m_State.worldToLocal);
    if (m_Modules->ShapeModule_.enabled)
        m_Modules->ShapeModule_.PrepareMeshData();
    ParticleUpdateContext context(*this, m_Settings, m_State);
    EmitParticles(context, buffer, 0.0f, m_State.time, 0.0f, 0, count, 0.0f);
    // All five saved values go back together, so the matrices, rotation and scales stay consistent
    // with one another for the next step.
    m_State.localToWorld = saved.localToWorld;
    m_State.emitterRotation = saved.emitterRotation;
    m_State.shapeScale = saved.shapeScale;
    m_State.emitterScale = saved.emitterScale;
    m_State.worldToLocal = saved.worldToLocal;
    m_Modules->ShapeModule_.ReleaseEmissionReferences();
}

// Builds count records from one template, lets the initial module fill in what the script left
// unset, then writes them into new slots and applies shape, lights and start velocity there.
void ParticleSystem::EmitWithParams(const EmitParams& params, int count)
{
    SyncJobs(true);
    m_State.proceduralInvalid = true;
    PlayScriptParticles();
    if (count <= 0)
        return;
    PrepareScriptParticles(&params.particle, 1, true);
    ParticleBuffer& buffer = *m_Particles;
    DynamicArray<Particle> records(kMemTempAlloc);
    // The size is rounded up to a multiple of four, so a count of 5 gives (5 + 3) & ~3 = 8
    // records. The padding holds copies of the template; only the first count records are written
    // to the buffer.
    records.Resize((size_t(count) + 3) & ~size_t(3), params.particle);
    for (Particle& record : records)
        record.initialVelocity = m_State.emitterVelocity;
    // Any space other than local uses the simulation matrix; local space needs no transform.
    const bool world = m_Settings.simulationSpace != kSimulationSpaceLocal;
    const Matrix4x4f matrix = world ? m_State.simulationMatrix : IdentityMatrix4();
    m_Modules->InitialModule_.FillEmitDefaults(matrix, buffer, params, records.Data(), size_t(count));
    // Runs after the defaults are filled in, so the cap applies to the final lifetimes and sizes.
    for (int i = 0; i < count; ++i)
        ClampToStartLifetime(records[size_t(i)], m_State.maxScriptParticleSize);
    size_t oldCount = 0;
    // count can come back lower than requested, down to zero when there is no room under the
    // maximum, which is why it is tested again.
    const size_t first = AddParticleSlots(buffer, m_Modules->InitialModule_.maxNumParticles, count, oldCount);
    if (count <= 0)
        return;
    buffer.WriteParticles(records.Data(), size_t(count), first);
    ShapeModule& shape = m_Modules->ShapeModule_;
    // A position given by the script wins over the shape unless applyShapeToPosition asks for
    // both. The last argument of SampleParticles likewise protects an axis the script has set.
    if (shape.enabled && (!params.positionSet || params.applyShapeToPosition))
    {
        shape.PrepareMeshData();
        shape.SampleParticles(m_State, buffer, matrix, first, !params.axisOfRotationSet);
        shape.ReleaseEmissionReferences();
    }
    if (m_Modules->LightsModule_.enabled && buffer.usesLightBits)
        m_Modules->LightsModule_.SelectParticles(buffer, first, size_t(count));
    ApplyStartVelocity(buffer, first, m_State.emitterVelocity, m_State.time, !params.velocitySet,
                       m_Settings.simulationSpace == kSimulationSpaceWorld);
    // Comes after the steps that address the new particles by first, since compaction may move
    // them.
    buffer.CompactRange(first, oldCount, size_t(count));
    if (!IsPlaying())
        UpdateBounds();
}

// Adds one finished record as it stands: unlike EmitWithParams, no defaults, shape or start
// velocity are applied.
void ParticleSystem::EmitParticle(const Particle& source)
{
    SyncJobs(true);
    m_State.proceduralInvalid = true;
    Particle record = source;
    ClampToStartLifetime(record, m_State.maxScriptParticleSize);
    // Written as a negated comparison so that a NaN lifetime is rejected along with zero and
    // negative ones.
    if (!(record.remainingLifetime > 0.0f))
        return;
    PlayScriptParticles();
    PrepareScriptParticles(&record, 1, true);
    ParticleBuffer& buffer = *m_Particles;
    const size_t old = buffer.Count();
    // A negative maximum counts as 0; converted directly to size_t it would become a huge limit.
    if (old >= size_t(std::max(m_Modules->InitialModule_.maxNumParticles, 0)))
        return;
    record.initialVelocity = m_State.emitterVelocity;
    // Capacity is requested in multiples of 32: with 40 particles, (41 + 31) & ~31 = 64.
    buffer.Reserve((old + 1 + 31) & ~size_t(31));
    buffer.Resize(old + 1);
    buffer.WriteParticles(&record, 1, old);
    if (!IsPlaying())
        UpdateBounds();
}

// ---- Particle access

size_t ParticleSystem::GetParticles(Particle* records, size_t n)
{
    SyncJobs(true);
    ParticleBuffer& buffer = *m_Particles;
    n = std::min(n, buffer.Count());
    // Reading also changes the buffer: afterwards it has an axis channel and at least two emit
    // accumulators, the same layout SetParticles ensures.
    if (!buffer.usesAxisOfRotation)
        buffer.EnableAxisOfRotation();
    buffer.SetEmitAccumulatorCount(std::max(buffer.emitAccumulatorCount, 2));
    buffer.ReadParticles(records, n, 0);
    return n;
}

// Replaces the whole contents: the buffer is resized to n, so earlier particles beyond n are gone
// and n = 0 empties it.
void ParticleSystem::SetParticles(const Particle* source, size_t n)
{
    SyncJobs(true);
    m_State.proceduralInvalid = true;
    // The source is const, so the lifetimes are capped in a temporary copy.
    DynamicArray<Particle> records(kMemTempAlloc);
    records.Resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        records[i] = source[i];
        ClampToStartLifetime(records[i], m_State.maxScriptParticleSize);
    }
    PrepareScriptParticles(records.Data(), n, false);
    ParticleBuffer& buffer = *m_Particles;
    if (!buffer.usesAxisOfRotation)
        buffer.EnableAxisOfRotation();
    buffer.SetEmitAccumulatorCount(std::max(buffer.emitAccumulatorCount, 2));
    buffer.Reserve((n + 31) & ~size_t(31));
    buffer.Resize(n);
    buffer.WriteParticles(records.Data(), n, 0);
    // Records past their lifetime die at once, firing their death sub-emitters.
    ParticleUpdateContext context(*this, m_Settings, m_State);
    // Must precede KillDeadParticles, which needs the sub-emitter records in the context to fire
    // deaths.
    if (m_Modules->SubModule_.enabled)
        PrepareSubEmitters(m_Modules->SubModule_, context, *this);
    size_t count = n;
    KillDeadParticles(count, context, buffer, 0);
    context.ReleaseUpdateData();
    UpdateBounds();
    GameObject* gameObject = GetGameObject();
    ParticleSystemRendererBase* renderer = gameObject != nullptr ? FindParticleSystemRenderer(*gameObject) : nullptr;
    if (renderer == nullptr)
        return;
    // The renderer takes world bounds, so the transform is refreshed first; without a renderer
    // this work is skipped.
    UpdateTransformData();
    InvertMatrix4x4General3D(m_State.localToWorld, m_State.worldToLocal);
    renderer->SetParticleBounds(GetWorldBounds());
}

size_t ParticleSystem::GetCustomParticleData(Vector4f* values, size_t count, int stream)
{
    SyncJobs(true);
    // Tested before the stream indexes usesCustomData, which is accessed here for 0 and 1 only.
    if (stream < 0 || stream > 1)
        return 0;
    // Even a read enables the stream if it was not in use.
    if (!m_Particles->usesCustomData[stream])
        m_Particles->EnableCustomData(stream);
    return m_Particles->GetCustomData(stream, values, count);
}

size_t ParticleSystem::SetCustomParticleData(const Vector4f* values, size_t count, int stream)
{
    SyncJobs(true);
    if (stream < 0 || stream > 1)
        return 0;
    if (!m_Particles->usesCustomData[stream])
        m_Particles->EnableCustomData(stream);
    return m_Particles->SetCustomData(stream, values, count);
}

// ---- Sub-emitter chain

float ParticleSystem::GetDescendantLifetime(float base) const
{
    DynamicArray<const ParticleSystem*> chain(kMemTempAlloc);
    return GetDescendantLifetime(base, chain);
}

// Returns the largest sum of base and maximum start lifetimes along any path down the chain, or 0
// without active sub-emitters. With base 2, a child of 3 and a grandchild of 4, the child gives 5
// and the grandchild 9, so the result is 9.
float ParticleSystem::GetDescendantLifetime(float base, DynamicArray<const ParticleSystem*>& chain) const
{
    const SubModule& sub = m_Modules->SubModule_;
    DynamicArray<ParticleSystem*> systems(kMemTempAlloc);
    systems.Resize(sub.subEmitters.Size());
    int births = 0, collisions = 0, deaths = 0;
    const int total = GetActiveSubEmitters(sub, systems.Data(), nullptr, &births, &collisions, &deaths);
    chain.PushBack(this);
    float result = 0.0f;
    for (int i = 0; i < total; ++i)
    {
        const ParticleSystem* q = systems[size_t(i)];
        // Skips a system already on the current path, so a loop such as A to B to A ends. The
        // chain is popped on return, so a system shared by two branches is still counted in both.
        if (std::find(chain.begin(), chain.end(), q) != chain.end())
            continue;
        const float c = base + q->m_Modules->InitialModule_.startLifetime.FindMinMax().second;
        result = std::max({result, c, q->GetDescendantLifetime(c, chain)});
    }
    chain.PopBack();
    return result;
}
