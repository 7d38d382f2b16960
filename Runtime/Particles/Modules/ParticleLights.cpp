// The lights module: which new particles carry a light, the pool of particle
// lights on the active and spare lists, their placement every step, and
// their submission to a camera's visible lights.
#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/Modules/OutputModules.h"
#include "Runtime/Particles/Simulation/ParticleBuffer.h"
#include "Runtime/Particles/Modules/ParticleSystemSettings.h"
#include "Runtime/Particles/Modules/ParticleSystemState.h"
#include "Runtime/Particles/Modules/ParticleUpdateContext.h"
#include "Runtime/Rendering/Lighting/Light.h"
#include "Runtime/Rendering/Lighting/LightCulling.h"
#include "Runtime/Rendering/Lighting/Shadows/ShadowCasterCulling.h"

namespace
{
// Separate offsets give a particle's range and intensity independent random values from its one
// seed. They are the same at every step, so a light does not flicker between the bounds of a
// random curve.
constexpr uint32_t kRangeRandomOffset = 0xAAA0982Au;
constexpr uint32_t kIntensityRandomOffset = 0x5B5B290Au;

void InsertAtFront(ListNode& list, ListNode& node)
{
    // On an empty list, next is the list head itself, so the node becomes the sole entry.
    node.InsertBefore(*list.next);
}

// The prefab's settings that every particle light follows.
void CopyPrefabSettings(const SharedLightData& prefab, SharedLightData& light)
{
    // Copied again at every placement, so recycled lights pick up changes to the prefab. Colour,
    // intensity, range and the matrices are absent because they are worked out per particle.
    light.m_Type = prefab.m_Type;
    light.m_CullingMask = prefab.m_CullingMask;
    light.m_AreaSize = prefab.m_AreaSize;
    light.m_SpotAngle = prefab.m_SpotAngle;
    light.m_CookieSize = prefab.m_CookieSize;
    light.m_SpotCotangent = prefab.m_SpotCotangent;
    light.m_SpotInverseCosine = prefab.m_SpotInverseCosine;
    light.m_RenderMode = prefab.m_RenderMode;
    light.m_BakingOutput = prefab.m_BakingOutput;
    light.m_Lightmapping = prefab.m_Lightmapping;
    light.m_HasCookie = prefab.m_HasCookie;
    light.m_DrawHalo = prefab.m_DrawHalo;
    light.m_Cookie = prefab.m_Cookie;
    light.m_CookieInfo = prefab.m_CookieInfo;
    light.m_CCT = prefab.m_CCT;
    light.m_Shadows = prefab.m_Shadows;
    light.m_BounceIntensity = prefab.m_BounceIntensity;
}

ParticleLight* NewParticleLight(const SharedLightData& prefab)
{
    ParticleLight* light = new ParticleLight;
    light->data = new SharedLightData(prefab);
    // The copy brought along the prefab's label and owner id; both are replaced so that the light
    // counts as particle memory and has an identity of its own.
    light->data->m_Label = kMemParticles;
    light->data->m_OwnerID = AllocateInstanceIDLockFree();
    return light;
}

} // namespace

void LightsModule::SelectParticles(ParticleBuffer& buffer, size_t first, size_t newCount)
{
    // Particles beyond the bit array are left out, and the placement uses the same bound.
    const size_t end = std::min(buffer.Count(), buffer.lightBits.Size());
    for (size_t i = first; i < end; ++i)
    {
        bool lit;
        if (!randomDistribution)
        {
            lit = false;
            if (i - first < newCount)
            {
                // Spreads the lights evenly and carries the remainder over to later calls. With a
                // ratio of 0.3 the sum goes 0.3, 0.6, 0.9, 1.2: the fourth particle is lit and 0.2
                // is kept, so the next one lit is the seventh.
                ratioAccumulator += ratio;
                if (ratioAccumulator >= 1.0f)
                {
                    lit = true;
                    ratioAccumulator -= 1.0f;
                }
            }
        }
        else
        {
            // Maps 23 random bits to 0..1 with both ends included: the factor is 1 / (2^23 - 1). A
            // ratio of 1 therefore lights every particle, while a ratio of 0 needs its own test
            // because r can be exactly 0.
            const float r = float(random.Next() & 0x7FFFFFu) * 1.1920930376163597e-07f;
            lit = ratio != 0.0f && ratio >= r;
        }
        // Written for unlit particles too, which clears a bit left by an earlier particle in that
        // slot.
        buffer.lightBits.Set(i, lit);
    }
}

void LightsModule::UpdateLightPrefab()
{
    DropPrefabData();
    Light* prefab = light.Resolve();
    if (prefab == nullptr)
        return;
    cachedLightData = prefab->GetSharedLightData();
    // The module's own reference keeps the prefab's data alive while it is cached; DropPrefabData
    // gives it back at the next call.
    cachedLightData->AddRef();
    if (prefab->GetInstanceID() == cachedLightId)
        return;
    // Another prefab sends the lights to the spare list instead of destroying them; placement
    // overwrites their settings when it takes them again. Losing the prefab keeps cachedLightId,
    // so the same one coming back does not count as a change.
    MoveLightsToFront(activeLights, spareLights);
    cachedLightId = prefab->GetInstanceID();
}

void LightsModule::Update(ParticleUpdateContext& context, ParticleBuffer& buffer, const ParticleLightsSource& source)
{
    // Lights are handed out afresh at each step. Moving them before the test below means that none
    // stay active when there is no prefab data.
    MoveLightsToFront(activeLights, spareLights);
    if (cachedLightData == nullptr)
        return;
    // Particles simulated in world space already hold world positions, so they need no transform.
    const Matrix4x4f simulationToWorld =
        context.settings->simulationSpace == kSimulationSpaceWorld ? IdentityMatrix4() : context.state->localToWorld;
    if (cachedLightData->m_Type == kLightPoint)
        PlaceLights(simulationToWorld, buffer, source);
    else
        PlaceOrientedLights(simulationToWorld, buffer, source);
}

namespace
{
// The placement of both kinds: oriented lights look along the particle's
// motion, the others only move.
void PlaceParticleLights(LightsModule& module, const Matrix4x4f& simulationToWorld, ParticleBuffer& buffer,
                         const ParticleLightsSource& source, bool oriented)
{
    // Must not be null; Update tests it before calling either placement method.
    const SharedLightData& prefab = *module.cachedLightData;
    const ParticleSystemModules& modules = source.modules;
    const Vector3f& scale = source.emitterScale;
    // One scale from three axes: the cube root of the volume, so (1, 2, 4) gives 2. The absolute
    // value allows for mirrored axes, and the negated comparison also catches NaN.
    float factor = std::cbrt(std::fabs(scale.x * scale.y * scale.z));
    if (!(factor > 0.00001f))
        factor = 0.00001f;
    const bool meshSize = source.meshParticles;
    // The cursor moves through the spare list once, from the back, and does not return to lights
    // it skipped because a camera still held them.
    ListNode* cursor = module.spareLights.prev;
    const size_t count = std::min(buffer.Count(), buffer.lightBits.Size());
    for (size_t i = 0; i < count; ++i)
    {
        if (!buffer.lightBits.Test(i))
            continue;
        // A spare light that no camera still holds, else a new one.
        while (cursor != &module.spareLights && static_cast<ParticleLight*>(cursor)->data->GetRefCount() != 1)
            cursor = cursor->prev;
        ParticleLight* taken;
        if (cursor != &module.spareLights)
        {
            taken = static_cast<ParticleLight*>(cursor);
            // Stepped on before the light is moved, since its prev link will then belong to the
            // active list.
            cursor = cursor->prev;
        }
        else
        {
            // The pool grows when the free spare lights run out; nothing in this pass shrinks it.
            taken = NewParticleLight(prefab);
        }
        // Inserting at the front leaves the active list in reverse particle order.
        InsertAtFront(module.activeLights, *taken);
        SharedLightData& light = *taken->data;

        const Vector3f position = simulationToWorld.MultiplyPoint3(
            Vector3f(buffer.position[0][i], buffer.position[1][i], buffer.position[2][i]));
        Matrix4x4f localToWorld;
        localToWorld.SetTranslate(position);
        if (oriented)
        {
            Vector3f direction(buffer.velocity[0][i] + buffer.animatedVelocity[0][i],
                               buffer.velocity[1][i] + buffer.animatedVelocity[1][i],
                               buffer.velocity[2][i] + buffer.animatedVelocity[2][i]);
            const float length = Magnitude(direction);
            // A particle that hardly moves has no usable direction, so it looks along its local x
            // axis instead of dividing by almost zero.
            direction = length > 0.00001f ? direction / length : Vector3f(1.0f, 0.0f, 0.0f);
            direction = simulationToWorld.MultiplyVector3(direction);
            Matrix3x3f rotation;
            // When the y axis gives no rotation as the up vector, x is tried; it can't be parallel
            // to a direction that runs along y.
            if (!LookRotationToMatrix(direction, Vector3f(0.0f, 1.0f, 0.0f), rotation))
                LookRotationToMatrix(direction, Vector3f(1.0f, 0.0f, 0.0f), rotation);
            localToWorld.SetFromMatrix3x3(rotation);
            // Elements 12 to 14 are the translation of the column-major matrix, written after the
            // rotation has been set.
            localToWorld.m_Data[12] = position.x;
            localToWorld.m_Data[13] = position.y;
            localToWorld.m_Data[14] = position.z;
        }
        light.localToWorld = localToWorld;
        InvertMatrix4x4General3D(localToWorld, light.worldToLocal);

        Particle record;
        buffer.ReadParticles(&record, 1, i);
        // The age as a fraction of the lifetime: 5 seconds in total with 2 remaining gives 0.6. A
        // zero lifetime counts as age 0 rather than dividing by zero.
        const float t = record.startLifetime != 0.0f
                            ? (record.startLifetime - record.remainingLifetime) / record.startLifetime
                            : 0.0f;
        // Evaluate4 works on four lanes, so the single particle fills all of them and lane 0 is
        // read back.
        const float times[4] = {t, t, t, t};
        const float r1 = ParticleRandom01(record.randomSeed, kRangeRandomOffset);
        const float r2 = ParticleRandom01(record.randomSeed, kIntensityRandomOffset);
        const float rangeRandoms[4] = {r1, r1, r1, r1}, intensityRandoms[4] = {r2, r2, r2, r2};
        float rangeValues[4], intensityValues[4];
        module.rangeCurve.Evaluate4(times, rangeRandoms, rangeValues);
        module.intensityCurve.Evaluate4(times, intensityRandoms, intensityValues);
        const float rangeMultiplier = rangeValues[0] * factor;
        ColorRGBA32 particleColor = buffer.color[i];
        // The colour modules change a local copy, not the buffer. The intensity option needs this
        // as well, because it uses the resulting alpha even when the light keeps the prefab's
        // colour.
        if (module.color || module.intensity)
        {
            if (modules.ColorModule_.enabled)
                modules.ColorModule_.ApplyToParticle(record, particleColor);
            if (modules.ColorBySpeedModule_.enabled)
                modules.ColorBySpeedModule_.ApplyToParticle(record, particleColor);
        }
        light.m_Color = module.color ? ColorRGBA(particleColor.r / 255.0f, particleColor.g / 255.0f,
                                                 particleColor.b / 255.0f, particleColor.a / 255.0f)
                                     : prefab.m_Color;
        // Prefab, curve and alpha multiply: an intensity of 2, a curve value of 0.5 and an alpha
        // of 51 give 2 * 0.5 * 0.2 = 0.2.
        light.m_Intensity = prefab.m_Intensity * intensityValues[0];
        if (module.intensity)
            light.m_Intensity *= particleColor.a / 255.0f;
        float base = prefab.GetRange();
        if (module.range)
        {
            const bool size3D = buffer.usesSize3D;
            float size[3] = {buffer.size[0][i], size3D ? buffer.size[1][i] : 0.0f, size3D ? buffer.size[2][i] : 0.0f};
            if (modules.SizeModule_.enabled)
                modules.SizeModule_.ComputeParticleSize(record, size3D, size);
            if (modules.SizeBySpeedModule_.enabled)
                modules.SizeBySpeedModule_.EvaluateParticle(record, size3D, size);
            // Three sizes become one factor: the cube root of the volume for meshes, the square
            // root of the x-y area otherwise. Size (1, 4, 16) gives 4 for a mesh and 2 for the
            // rest, so a prefab range of 10 becomes 40 or 20.
            if (size3D)
                base *= meshSize ? std::cbrt(size[0] * size[1] * size[2]) : std::sqrt(size[0] * size[1]);
            else
                base *= size[0];
        }
        CopyPrefabSettings(prefab, light);
        light.m_Range = base * rangeMultiplier;
        light.m_AreaRange = light.m_Range;
        // Comes last, once the matrices, type, colour, intensity and range all hold this step's
        // values.
        light.Precalc();
    }
}
} // namespace

void LightsModule::PlaceLights(const Matrix4x4f& simulationToWorld, ParticleBuffer& buffer,
                               const ParticleLightsSource& source)
{
    PlaceParticleLights(*this, simulationToWorld, buffer, source, false);
}

void LightsModule::PlaceOrientedLights(const Matrix4x4f& simulationToWorld, ParticleBuffer& buffer,
                                       const ParticleLightsSource& source)
{
    PlaceParticleLights(*this, simulationToWorld, buffer, source, true);
}

void LightsModule::SubmitLights(const LightDepthPlane& depth, const ShadowCullData& data, ActiveLights& lights,
                                int32_t& typeCount, int32_t type) const
{
    const Light* prefab = light.Resolve();
    if (prefab == nullptr)
        return;
    const SharedLightData& template_ = prefab->GetLightData();
    // Type and culling mask are tested once on the prefab, because each particle light copies them
    // from it.
    if (template_.m_Type != type || !IsLightCullingCandidate(template_, data.cullingMask))
        return;
    int32_t appended = 0;
    // Starts with the light placed last, so when maxLights cuts the list short, the lights of
    // later particles are the ones that get in.
    for (const ListNode* node = activeLights.next; node != &activeLights; node = node->next)
    {
        SharedLightData& instance = *static_cast<const ParticleLight*>(node)->data;
        // Lights too weak or too small to matter, such as those of fully faded particles, are
        // skipped without using up any of maxLights; culled lights below don't count either.
        if (instance.GetRange() < 1e-6f || instance.m_Intensity < 1e-6f)
            continue;
        if (!AppendVisibleLight(instance, depth, data, lights))
            continue;
        ++typeCount;
        if (++appended == maxLights)
            return;
    }
}

// Walks the whole list, so the cost grows with its length. The head is not counted, and an empty
// list gives 0.
size_t LightsModule::CountLights(const ListNode& list) const
{
    size_t n = 0;
    for (const ListNode* node = list.next; node != &list; node = node->next)
        ++n;
    return n;
}
