// The legacy animator: ages the emitter's particles, blends their colour
// through five keys, damps, pushes and turns them, and can destroy its game
// object once the particles are gone.
#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"

namespace
{
// Two channels at a time: per channel about a + (b − a) × w / 256.
uint32_t BlendColor(uint32_t a, uint32_t b, uint32_t w)
{
    // Wrapping unsigned arithmetic lets one multiply serve two channels: a falling channel borrows
    // from the bits above it, and adding a and masking cancel that. With a = 200, b = 100 and w =
    // 128 the lowest byte becomes 200 − 50 = 150.
    const uint32_t low = ((((b & 0x00FF00FFu) - (a & 0x00FF00FFu)) * w >> 8) + (a & 0x00FF00FFu)) & 0x00FF00FFu;
    // These channels are shifted down before the multiply, so the product by w lands in their own
    // bytes and needs no shift afterwards.
    const uint32_t high = ((((b >> 8) & 0x00FF00FFu) - ((a & 0xFF00FF00u) >> 8)) * w + (a & 0xFF00FF00u)) & 0xFF00FF00u;
    return high | low;
}
} // namespace

ParticleAnimator::ParticleAnimator(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

template <class TransferFunction> void ParticleAnimator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferFields(transfer);
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(ParticleAnimator)

void ParticleAnimator::GetColorAnimation(ColorRGBA* out) const
{
    for (int k = 0; k < 5; ++k)
        out[k] = ColorRGBA(colorAnimation[k].r / 255.0f, colorAnimation[k].g / 255.0f, colorAnimation[k].b / 255.0f,
                           colorAnimation[k].a / 255.0f);
}

void ParticleAnimator::SetColorAnimation(const ColorRGBA* colors)
{
    for (int k = 0; k < 5; ++k)
        colorAnimation[k] = ColorRGBA32(LegacyFloatToByte(colors[k].r), LegacyFloatToByte(colors[k].g),
                                        LegacyFloatToByte(colors[k].b), LegacyFloatToByte(colors[k].a));
}

// State 0 never destroys, 2 destroys at once, and other values wait until the emitter has emitted
// and stopped. All of it applies in play mode only.
bool ParticleAnimator::ShouldAutoDestruct(const LegacyParticleInfo& info) const
{
    return autodestructState != 0 && IsPlayModeActive() &&
           (autodestructState == 2 || (info.hadEverEmitted && !info.isEmitting));
}

void ParticleAnimator::UpdateAnimator(LegacyParticleArray& particles, LegacyParticleInfo& info, float deltaTime)
{
    if (particles.empty())
    {
        // Destroyed at the delayed-call manager's next pass.
        if (ShouldAutoDestruct(info))
            if (GameObject* gameObject = GetGameObject())
                DestroyObjectDelayed(gameObject, -100.0f);
        return;
    }
    // Seeing a live particle arms the destruction, so a later empty update in play mode destroys
    // the object even while the emitter still emits. This precedes the stop check, so a stopped
    // simulation arms too.
    if (autodestructState == 1)
        autodestructState = 2;
    if (stopSimulation)
        return;
    info.aabb = MinMaxAABB();
    AnimateParticles(particles, info, deltaTime);
    // Bounds the size by growth over the longest lifetime: sizeGrow 0.5 and maxEnergy 2 give 1.5²
    // = 2.25 times. Shrinking particles are largest at the start.
    info.maxParticleSize = sizeGrow < 0.0f ? info.maxEmitterParticleSize
                                           : info.maxEmitterParticleSize * std::pow(sizeGrow + 1.0f, info.maxEnergy);
}

void ParticleAnimator::AnimateParticles(LegacyParticleArray& particles, LegacyParticleInfo& info, float deltaTime)
{
    const Vector3f forceStep = force * deltaTime;
    Vector3f axis;
    Transform* transform = GetTransform();
    // The two axes are summed in the space the particles are simulated in, so the one given in the
    // other space is turned first.
    if (!info.useWorldSpace)
        axis = (transform != nullptr ? transform->InverseTransformDirection(worldRotationAxis) : worldRotationAxis) +
               localRotationAxis;
    else
        axis = (transform != nullptr ? transform->TransformDirection(localRotationAxis) : localRotationAxis) +
               worldRotationAxis;
    const Vector3f axisStep = axis * deltaTime;
    // The exponent makes damping independent of the step length: 0.5 leaves half the velocity
    // after one second, in one step or in ten.
    const float dampFactor = std::pow(damping, deltaTime);
    const float sizeFactor = std::pow(sizeGrow + 1.0f, deltaTime);
    const Vector3f rndForceStep = rndForce * deltaTime;
    uint32_t key[5];
    // Reversed because energy counts down: a new particle has the highest t and takes
    // colorAnimation[0], which is key[4].
    for (int k = 0; k < 5; ++k)
        key[k] = colorAnimation[4 - k].GetPacked();
    XorShift128& random = GetLegacyAnimatorRandom();

    size_t i = 0;
    while (i < particles.size())
    {
        LegacyParticle& p = particles[i];
        p.energy -= deltaTime;
        // A particle whose energy is not a number is dead too: it has no
        // place among the colour keys.
        if (!(p.energy > 0.0f))
        {
            // i does not advance here, so the same slot is examined again; p must not be used
            // after the removal.
            ParticleEmitter::RemoveParticle(particles, i);
            continue;
        }
        if (doesAnimateColor)
        {
            // With startEnergy 2 and energy 1.25, t is 2.5, k is 2 and w is 128: halfway from
            // colorAnimation[2] to colorAnimation[1].
            float t = p.energy * 4.0f / p.startEnergy;
            // Staying below 4 keeps k at most 3 and key[k + 1] inside the array, even when energy
            // is not below startEnergy.
            t = std::min(t, 4.0f - 1e-5f);
            const int k = int(t);
            const uint32_t w = uint32_t((t - float(k)) * 255.0f + 0.5f);
            p.color.SetPacked(BlendColor(key[k], key[k + 1], w));
        }
        // Damping comes first, so this step's pushes are not damped; the turn comes last and acts
        // on them too.
        p.velocity *= dampFactor;
        p.velocity += forceStep;
        p.velocity += RandomInBox(random, rndForceStep);
        p.velocity += Cross(axisStep, p.velocity);
        p.position += p.velocity * deltaTime;
        p.size *= sizeFactor;
        info.aabb.Encapsulate(p.position);
        p.rotation += p.angularVelocity * deltaTime;
        ++i;
    }
}
