/*
 * Keeps the legacy particle emitters alive and steps them once per player-loop phase. Emitters on
 * active game objects link themselves into one process-wide list. UpdateLegacyParticleEmitters
 * walks that list, and for an enabled emitter UpdateParticleSystem emits new particles, lets the
 * animator and then the collider work on the same array, and marks the renderer dirty. Timed
 * emission runs from TimedEmit through Emit and PrepareEmission to SetupParticles, and the Start
 * functions supply common start values. m_Particles and m_Info are the state these steps share,
 * and scripts reach the particles through EmitParticle, ReadParticles and WriteParticles, which
 * convert angles between degrees and radians.
 */
#include "Runtime/Particles/Legacy/LegacyParticles.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Renderers/RendererUpdater.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

// The process-wide list of stepped emitters: insertion order, unlinked in
// place, so an emitter may leave it during its own step.
struct LegacyEmitterList
{
    // Both ends are null while the list is empty, and a lone emitter is first and last at once.
    ParticleEmitter* first = nullptr;
    ParticleEmitter* last = nullptr;
    int count = 0;

    // A null next link is the sole mark of an unlinked emitter, so the last one in the list must
    // hold the sentinel instead of null.
    static bool Linked(const ParticleEmitter& e) { return e.m_ListNext != nullptr; }
    // A linked emitter's next is the emitter after it, or the list itself
    // (through this sentinel) at the end.
    static ParticleEmitter* Sentinel() { return reinterpret_cast<ParticleEmitter*>(uintptr_t(1)); }

    void Append(ParticleEmitter& e)
    {
        e.m_ListPrevious = last;
        e.m_ListNext = Sentinel();
        if (last != nullptr)
            last->m_ListNext = &e;
        else
            first = &e;
        last = &e;
        ++count;
    }
    void Unlink(ParticleEmitter& e)
    {
        // The sentinel is turned into null here so that it is never followed as a pointer, and
        // turned back when the previous emitter becomes the new tail.
        ParticleEmitter* next = e.m_ListNext == Sentinel() ? nullptr : e.m_ListNext;
        if (e.m_ListPrevious != nullptr)
            e.m_ListPrevious->m_ListNext = next != nullptr ? next : Sentinel();
        else
            first = next;
        if (next != nullptr)
            next->m_ListPrevious = e.m_ListPrevious;
        else
            last = e.m_ListPrevious;
        // Clearing the links makes Linked false again, so the emitter can be appended later.
        e.m_ListNext = e.m_ListPrevious = nullptr;
        --count;
    }
    static ParticleEmitter* Next(const ParticleEmitter& e)
    {
        return e.m_ListNext == Sentinel() ? nullptr : e.m_ListNext;
    }
};

namespace
{
// Shorter steps than this, in seconds, are skipped by the driver.
constexpr float kMinimumStep = 0.0001f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;

LegacyEmitterList& Emitters()
{
    static LegacyEmitterList list;
    return list;
}

// The seed is kept beside its generator so that reseeding can return to it.
struct ClassRandom
{
    XorShift128 generator;
    uint32_t seed;
};
// The order matters: the four getters below pick emitter, ellipsoid, mesh and animator by index.
ClassRandom s_Randoms[4] = {{XorShift128(5), 5}, {XorShift128(3), 3}, {XorShift128(4), 4}, {XorShift128(2), 2}};

// Gives a at r = 0 and b at r = 1. Callers here pass the maximum first, so a draw of 0 yields the
// maximum.
float Lerp(float a, float b, float r)
{
    return (1.0f - r) * a + r * b;
}

// A step of 0.02 gives 50. Steps of 1e-5 or less give 1, which avoids dividing by zero or by a
// tiny number.
float CalcInvDeltaTime(float deltaTime)
{
    return deltaTime > 1e-5f ? 1.0f / deltaTime : 1.0f;
}

// A plain function with no arguments, so the same pointer can serve the player-loop phase and the
// scene callback.
void UpdateFromPhase()
{
    UpdateLegacyParticleEmitters();
}

// Runs once for the class, not per emitter. Emitters therefore also get a step when the previous
// scenes have been unloaded, and the random sequences restart after a single scene load.
void InitializeEmitterClass()
{
    GetGlobalCallbacks().afterPreviousScenesUnloaded.Register(&UpdateFromPhase);
    GetGlobalCallbacks().singleSceneLoaded.Register(&ReseedLegacyParticleRandoms);
}

// Must unregister the same two function pointers that InitializeEmitterClass registered.
void CleanupEmitterClass()
{
    GetGlobalCallbacks().afterPreviousScenesUnloaded.Unregister(&UpdateFromPhase);
    GetGlobalCallbacks().singleSceneLoaded.Unregister(&ReseedLegacyParticleRandoms);
}
} // namespace

float LegacyRadiansToDegrees(float radians)
{
    return radians / (2.0f * kPi) * 360.0f;
}

float LegacyDegreesToRadians(float degrees)
{
    return degrees / 360.0f * 2.0f * kPi;
}

// Clamps to 0..1 and rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128, and 1 becomes 255. NaN
// fails the first comparison and gives 0.
uint8_t LegacyFloatToByte(float value)
{
    const float clamped = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
    return uint8_t(clamped * 255.0f + 0.5f);
}

XorShift128& GetLegacyEmitterRandom()
{
    return s_Randoms[0].generator;
}
XorShift128& GetLegacyEllipsoidRandom()
{
    return s_Randoms[1].generator;
}
XorShift128& GetLegacyMeshRandom()
{
    return s_Randoms[2].generator;
}
XorShift128& GetLegacyAnimatorRandom()
{
    return s_Randoms[3].generator;
}

// Puts each generator back to its own seed, so a freshly loaded scene draws the same numbers
// again.
void ReseedLegacyParticleRandoms()
{
    for (ClassRandom& r : s_Randoms)
        r.generator.Seed(r.seed);
}

// ---- the emitter ----

ParticleEmitter::ParticleEmitter(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

ParticleEmitter::~ParticleEmitter()
{
    // Normally unlinked already by deactivation or destruction.
    UpdateManagerState(false);
}

template <class TransferFunction> void ParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kClassVersion);
    TransferFields(transfer);
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(ParticleEmitter)

bool ParticleEmitter::IsActiveInHierarchy() const
{
    GameObject* gameObject = GetGameObject();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

void ParticleEmitter::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Component::OnCreatedOrLoaded(awakeMode);
    const bool active = IsActiveInHierarchy();
    if (active)
        ResetEmitterPosition();
    // A one-shot emitter bursts only while it holds no particles, so emptying it here lets the
    // burst happen again.
    if (oneShot)
        ClearParticles();
    UpdateManagerState(active);
}

void ParticleEmitter::BeforeDestroy()
{
    UpdateManagerState(false);
    Component::BeforeDestroy();
}

void ParticleEmitter::Deactivate(DeactivateMode mode)
{
    // m_Info is handed to the animator's auto-destruct check, so a reactivated emitter must not
    // look as if it had already emitted.
    m_Info.hadEverEmitted = false;
    UpdateManagerState(false);
    Component::Deactivate(mode);
}

// May be called at any time with the wanted state. The comparison makes repeated calls harmless;
// appending an emitter twice would break the links and the count.
void ParticleEmitter::UpdateManagerState(bool active)
{
    LegacyEmitterList& list = Emitters();
    if (active == LegacyEmitterList::Linked(*this))
        return;
    if (active)
        list.Append(*this);
    else
        list.Unlink(*this);
}

void ParticleEmitter::UpdateParticleSystem(float deltaTime)
{
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy() || !m_Enabled)
        return;
    // m_Info is refreshed before the other components run, since the animator and the collider
    // read the settings from it and not from the emitter.
    m_Info.maxEmitterParticleSize = m_Info.maxParticleSize = maxSize;
    m_Info.maxEnergy = std::clamp(maxEnergy, 0.0f, 1e20f);
    m_Info.useWorldSpace = useWorldSpace;
    if (m_Emit)
        m_Info.hadEverEmitted = true;
    m_Info.isEmitting = m_Emit;

    // The animator may destroy the game object: everything below is looked
    // up before it runs.
    ParticleAnimator* animator = gameObject->FindComponent<ParticleAnimator>();
    WorldParticleCollider* collider = gameObject->FindComponent<WorldParticleCollider>();
    ParticleRenderer* renderer = gameObject->FindComponent<ParticleRenderer>();
    // An empty one-shot emitter whose animator is ready to self-destruct must not emit, because a
    // new burst would refill it and the end would never come.
    if (m_Emit && !(animator != nullptr && oneShot && m_Particles.empty() && animator->ShouldAutoDestruct(m_Info)))
        TimedEmit(deltaTime);
    // The animator goes before the collider, so collisions are worked out on particles that have
    // already been advanced by this step.
    if (animator != nullptr)
        animator->UpdateAnimator(m_Particles, m_Info, deltaTime);
    if (collider != nullptr)
        collider->UpdateParticleCollider(m_Particles, m_Info, deltaTime);
    if (renderer != nullptr)
        if (RendererUpdater* updater = GetRendererUpdater())
            updater->MarkDirty(*renderer);
}

void ParticleEmitter::TimedEmit(float deltaTime)
{
    // Room for the largest expected population. A one-shot needs its burst, rounded to nearest; a
    // continuous emitter needs lifetime times rate, rounded up, so energy 3 at 50 per second asks
    // for about 150. Both are limited by kMaxLegacyParticles.
    const float reserveFloat = oneShot ? std::min(maxEmission, float(kMaxLegacyParticles)) + 0.5f
                                       : std::min(maxEnergy * maxEmission, float(kMaxLegacyParticles)) + 0.99999994f;
    const int reserve = reserveFloat > 0.0f ? int(reserveFloat) : 0;
    if (m_Particles.capacity() < size_t(reserve))
        m_Particles.reserve(size_t(reserve));

    // Drawn on every call, even if nothing is emitted in the end, so the generator advances by one
    // here per step.
    const float r = GetLegacyEmitterRandom().NextFloat();
    float emission = Lerp(maxEmission, minEmission, r);
    if (emission > float(reserve))
        emission = float(reserve);

    int count = 0;
    if (!oneShot)
    {
        // The part below one particle is carried to the next step, or low rates would never emit.
        // At 10 per second and steps of 0.25 the amount is 2.5, giving 2 and a carry of 0.5; the
        // next step reaches 3.0 and gives 3.
        const float amount = emission * deltaTime + m_EmissionFraction;
        count = amount > 0.0f ? int(amount) : 0;
        m_EmissionFraction = amount - float(count);
    }
    else if (m_Particles.empty())
        count = emission + 0.5f > 0.0f ? int(emission + 0.5f) : 0;
    // Timed emission never grows the array beyond its capacity. Whole particles that find no room
    // are dropped, not carried over.
    count = std::min(count, int(m_Particles.capacity()) - int(m_Particles.size()));

    if (!useWorldSpace)
        m_PreviousPosition = m_CurrentPosition = Vector3f(0, 0, 0);
    else
    {
        // Shifted on every step, also when nothing is emitted, so the two positions span just the
        // latest step and new particles spread over that stretch.
        m_PreviousPosition = m_CurrentPosition;
        m_CurrentPosition = GetTransform()->GetPosition();
    }
    if (count > 0)
        Emit(count, CalcInvDeltaTime(deltaTime));
}

void ParticleEmitter::Emit(int count, float invDeltaTime)
{
    if (count <= 0)
        return;
    // On the first emission both positions are made equal, so no particle is strung out from, or
    // pushed by, a stale starting position.
    if (m_FirstFrame)
    {
        ResetEmitterPosition();
        m_FirstFrame = false;
    }
    const int old = int(m_Particles.size());
    const int newCount = std::min(old + count, kMaxLegacyParticles);
    if (newCount <= old)
        return;
    // The new slots are zeroed first; SetupParticles then receives the old size as the index where
    // they begin.
    m_Particles.resize(size_t(newCount), LegacyParticle{});
    Vector3f velocity;
    Matrix3x3f rotation;
    PrepareEmission(velocity, rotation, invDeltaTime);
    SetupParticles(m_Particles, velocity, rotation, old);
}

// Works out the velocity and rotation shared by the whole batch, in the space the particles are
// simulated in.
void ParticleEmitter::PrepareEmission(Vector3f& outVelocity, Matrix3x3f& outRotation, float invDeltaTime)
{
    Transform* transform = GetTransform();
    if (!useWorldSpace)
    {
        outRotation.SetIdentity();
        // Particles live in the emitter's own space here, so the world velocity is turned into
        // that space and the emitter's movement adds nothing.
        outVelocity = localVelocity +
                      (transform != nullptr ? transform->InverseTransformDirection(worldVelocity) : worldVelocity);
        return;
    }
    if (transform != nullptr)
    {
        m_CurrentPosition = transform->GetPosition();
        QuaternionToMatrix3x3(transform->GetRotation(), outRotation);
    }
    else
        outRotation.SetIdentity();
    // The last term passes on a share of the emitter's own speed. Moving 0.5 units in a 0.02 step
    // is 0.5 * 50 = 25 per second, and a scale of 0.05 adds 1.25.
    outVelocity = outRotation.MultiplyVector3(localVelocity) + worldVelocity +
                  (m_CurrentPosition - m_PreviousPosition) * invDeltaTime * emitterVelocityScale;
}

// Equal positions mean zero displacement, hence no inherited velocity and no spreading until the
// emitter moves again.
void ParticleEmitter::ResetEmitterPosition()
{
    Transform* transform = GetTransform();
    m_CurrentPosition = m_PreviousPosition =
        useWorldSpace && transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

// Adds one particle with given values and no random draw. At the particle limit the request is
// dropped silently.
void ParticleEmitter::EmitParticle(const Vector3f& position, const Vector3f& velocity, float size, float energy,
                                   const ColorRGBA32& color, float rotationDegrees, float angularVelocityDegrees)
{
    if (m_Particles.size() >= size_t(kMaxLegacyParticles))
        return;
    LegacyParticle p{};
    p.position = position;
    p.velocity = velocity;
    p.size = size;
    p.rotation = LegacyDegreesToRadians(rotationDegrees);
    p.angularVelocity = LegacyDegreesToRadians(angularVelocityDegrees);
    p.energy = p.startEnergy = energy;
    p.color = color;
    m_Particles.push_back(p);
    m_Info.aabb.Encapsulate(position);
    UpdateManagerState(IsActiveInHierarchy());
}

bool ParticleEmitter::ReadParticles(LegacyScriptParticle* out, int first, int count) const
{
    // The sum is taken in 64 bits so that large arguments cannot wrap past the check. With 5
    // particles, first 5 and count 0 passes and copies nothing. On failure out stays untouched.
    if (first < 0 || count < 0 || int64_t(first) + int64_t(count) > int64_t(m_Particles.size()))
    {
        ErrorString("Reading out of bounds particles");
        return false;
    }
    for (int i = 0; i < count; ++i)
    {
        const LegacyParticle& p = m_Particles[size_t(first + i)];
        LegacyScriptParticle& o = out[i];
        o.position = p.position;
        o.velocity = p.velocity;
        o.size = p.size;
        o.rotation = LegacyRadiansToDegrees(p.rotation);
        o.angularVelocity = LegacyRadiansToDegrees(p.angularVelocity);
        o.energy = p.energy;
        o.startEnergy = p.startEnergy;
        const uint8_t bytes[4] = {p.color.r, p.color.g, p.color.b, p.color.a};
        for (int c = 0; c < 4; ++c)
            o.color[c] = float(bytes[c]) / 255.0f;
    }
    return true;
}

// Replaces all particles and rebuilds the bounds from nothing. Too long an input is reported and
// cut to the limit, and a negative count acts as 0.
void ParticleEmitter::WriteParticles(const LegacyScriptParticle* in, int count)
{
    if (count > kMaxLegacyParticles)
    {
        ErrorString(FormatString("You are assigning more than %d particles", kMaxLegacyParticles));
        count = kMaxLegacyParticles;
    }
    count = std::max(count, 0);
    m_Info.aabb = MinMaxAABB();
    m_Particles.resize(size_t(count));
    size_t kept = 0;
    for (int i = 0; i < count; ++i)
    {
        const LegacyScriptParticle& s = in[i];
        // The slot advances only for a particle with energy left, so a dead one is overwritten by
        // the next. Energies 2, 0, 3 end up as two particles, 2 and 3, in their original order.
        LegacyParticle& p = m_Particles[kept];
        p.position = s.position;
        p.velocity = s.velocity;
        p.size = s.size;
        p.rotation = LegacyDegreesToRadians(s.rotation);
        p.angularVelocity = LegacyDegreesToRadians(s.angularVelocity);
        p.energy = s.energy;
        // Start energy is never below the current energy: 4 with a start of 3 is stored as 4 and
        // 4.
        p.startEnergy = std::max(s.energy, s.startEnergy);
        p.color = ColorRGBA32(LegacyFloatToByte(s.color[0]), LegacyFloatToByte(s.color[1]),
                              LegacyFloatToByte(s.color[2]), LegacyFloatToByte(s.color[3]));
        m_Info.aabb.Encapsulate(p.position);
        if (p.energy > 0.0f)
            ++kept;
    }
    m_Particles.resize(kept);
}

void ParticleEmitter::ClearParticles()
{
    m_Particles.clear();
    UpdateManagerState(IsActiveInHierarchy());
}

void ParticleEmitter::SetEmit(bool emit)
{
    if (emit == m_Emit)
        return;
    m_Emit = emit;
    UpdateManagerState(IsActiveInHierarchy());
    // Without this, switching on after the emitter was moved would treat the whole move as travel
    // within one step.
    if (emit)
        ResetEmitterPosition();
}

// Constant time, but the last particle takes the freed place, so order is lost and a loop must
// look at the same index again. The index must be below the size.
void ParticleEmitter::RemoveParticle(LegacyParticleArray& particles, size_t index)
{
    particles[index] = particles.back();
    particles.pop_back();
}

// ---- the common start values ----

void ParticleEmitter::StartEnergy(LegacyParticle& p, XorShift128& random, float timeOffset) const
{
    p.startEnergy = std::clamp(Lerp(maxEnergy, minEnergy, random.NextFloat()), 0.0f, 1e20f);
    // The small extra keeps a particle above zero even when its start energy and offset are both
    // 0; a start of 3 with no offset gives 3.001.
    p.energy = p.startEnergy + timeOffset + 0.001f;
}

// Two independent draws place the particle: one along its velocity within the time offset, one
// along the emitter's path during the step. Swapping them changes the result for a given seed.
void ParticleEmitter::StartPosition(LegacyParticle& p, XorShift128& random, const Vector3f& velocity,
                                    float timeOffset) const
{
    p.position = m_PreviousPosition;
    p.position += velocity * Lerp(timeOffset, 0.0f, random.NextFloat());
    p.position += (m_CurrentPosition - m_PreviousPosition) * random.NextFloat();
}

// Draws from the generator in a fixed order, with one draw fewer when rndRotation is off.
void ParticleEmitter::StartMotion(LegacyParticle& p, XorShift128& random, const Vector3f& baseVelocity,
                                  const Matrix3x3f& rotation) const
{
    p.velocity = baseVelocity;
    const Vector3f s = RandomInsideUnitSphere(random);
    // Scaling a point of the unit sphere per axis gives an ellipsoid of velocities, which is then
    // turned with the emitter.
    p.velocity += rotation.MultiplyVector3(Vector3f(rndVelocity.x * s.x, rndVelocity.y * s.y, rndVelocity.z * s.z));
    p.rotation = rndRotation ? Lerp(kTwoPi, 0.0f, random.NextFloat()) : 0.0f;
    // The spread lies on both sides of the base value: 90 with a random part of 30 gives 60 to 120
    // degrees per second, stored as about 1.05 to 2.09 radians.
    p.angularVelocity =
        (Lerp(rndAngularVelocity, -rndAngularVelocity, random.NextFloat()) + angularVelocity) / 360.0f * 2.0f * kPi;
}

void ParticleEmitter::StartLook(LegacyParticle& p, XorShift128& random) const
{
    p.color = ColorRGBA32(255, 255, 255, 255);
    p.size = Lerp(maxSize, minSize, random.NextFloat());
}

// ---- the driver and registration ----

void InstallLegacyParticlePlayerLoopPhase()
{
    SetPlayerLoopPhase(PlayerLoopPhase::kLegacyParticleUpdate, &UpdateFromPhase);
}

void UpdateLegacyParticleEmitters()
{
    if (const TimeManager* time = GetTimeManager())
        UpdateLegacyParticleEmitters(time->GetDeltaTime());
}

void UpdateLegacyParticleEmitters(float deltaTime)
{
    // Written as a negated comparison so that a NaN step is refused along with steps that are too
    // short.
    if (!IsPlayModeActive() || !(deltaTime >= kMinimumStep))
        return;
    ParticleEmitter* at = Emitters().first;
    while (at != nullptr)
    {
        // Read before the step, because an emitter that unlinks itself loses its next link and the
        // walk would end early.
        ParticleEmitter* next = LegacyEmitterList::Next(*at);
        at->UpdateParticleSystem(deltaTime);
        at = next;
    }
}

// A copy in stepping order; the pointers do not own the emitters and later list changes do not
// show in it.
std::vector<ParticleEmitter*> GetLegacyParticleEmitters()
{
    std::vector<ParticleEmitter*> out;
    for (ParticleEmitter* at = Emitters().first; at != nullptr; at = LegacyEmitterList::Next(*at))
        out.push_back(at);
    return out;
}

float GetLegacyFrameDeltaTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

void RegisterLegacyParticleClasses(TypeRegistry& registry)
{
    ObjectClassInfo animator{12, "ParticleAnimator"};
    animator.facts.requiredComponents[0] = TypeOf<Transform>();
    RegisterObjectClass<ParticleAnimator>(registry, animator);
    ObjectClassInfo ellipsoidParticleEmitterInfo{15, "EllipsoidParticleEmitter"};
    ellipsoidParticleEmitterInfo.facts.requiredComponents[0] = TypeOf<Transform>();
    RegisterObjectClass<EllipsoidParticleEmitter>(registry, ellipsoidParticleEmitterInfo);
    ObjectClassInfo particleRendererInfo{26, "ParticleRenderer"};
    particleRendererInfo.facts.requiredComponents[0] = TypeOf<Transform>();
    RegisterObjectClass<ParticleRenderer>(registry, particleRendererInfo);
    ObjectClassInfo info{76, "WorldParticleCollider"};
    info.facts.requiredComponents[0] = TypeOf<Transform>();
    RegisterObjectClass<WorldParticleCollider>(registry, info);
    ObjectClassInfo mesh{87, "MeshParticleEmitter"};
    mesh.initCallback = &MeshParticleEmitter::InitializeClass;
    RegisterObjectClass<MeshParticleEmitter>(registry, mesh);
    ObjectClassInfo emitter{88, "ParticleEmitter"};
    // The abstract base carries the callbacks that hook and unhook the class-wide functions, so
    // they are registered once for all emitter kinds.
    emitter.isAbstract = true;
    emitter.initCallback = &InitializeEmitterClass;
    emitter.cleanupCallback = &CleanupEmitterClass;
    RegisterObjectClass<ParticleEmitter>(registry, emitter);
}

void RegisterLegacyParticlesModule(TypeRegistry& registry)
{
    RegisterLegacyParticleClasses(registry);
}
