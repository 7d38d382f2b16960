#pragma once

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/ListNode.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"
#include "Runtime/Particles/Values/ParticleRandom.h"

class ActiveLights;
class Light;
class ParticleBuffer;
class ParticleSystem;
class SharedLightData;
struct LightDepthPlane;
struct ParticleUpdateContext;
struct ShadowCullData;

// One particle light on a lights module's lists: a copy of the prefab's
// light data, made under the particle label with a fresh id. The module
// holds one reference; a camera that culled it holds another until its
// frame is done.
struct ParticleLight : ListNode
{
    SharedLightData* data = nullptr;
};
struct ParticleSystemModules;
// What the lights of a system are placed by (ParticleSystem::GetLightsSource):
// its modules, its emitter's scale and whether its renderer draws meshes
// (a light's size then follows the particle's volume).
struct ParticleLightsSource
{
    const ParticleSystemModules& modules;
    Vector3f emitterScale;
    bool meshParticles = false;
};
// Moves the whole chain of from to the front of to, keeping its order.
void MoveLightsToFront(ListNode& from, ListNode& to);

// The modules whose results leave the particle buffer: particle lights,
// trails and the two custom-data streams.

struct LightsModule : ParticleSystemModule
{
    LightsModule();
    ~LightsModule();
    LightsModule(const LightsModule&) = delete;
    LightsModule& operator=(const LightsModule&) = delete;
    void Reset();
    void CheckConsistency();
    void ResetSeed(uint32_t seed)
    {
        random.Seed(seed);
        ratioAccumulator = 0.0f;
    }

    // The light bits of the particles from first (newCount of them are new).
    void SelectParticles(ParticleBuffer& buffer, size_t first, size_t newCount);
    // Once per update: the prefab's light data; another prefab recycles
    // every light.
    void UpdateLightPrefab();
    // Every step: one light per flagged particle.
    void Update(ParticleUpdateContext& context, ParticleBuffer& buffer, const ParticleLightsSource& source);
    void PlaceLights(const Matrix4x4f& simulationToWorld, ParticleBuffer& buffer, const ParticleLightsSource& source);
    void PlaceOrientedLights(const Matrix4x4f& simulationToWorld, ParticleBuffer& buffer,
                             const ParticleLightsSource& source);
    // The active lights that a camera sees, at most maxLights of them.
    void SubmitLights(const LightDepthPlane& depth, const ShadowCullData& data, ActiveLights& lights,
                      int32_t& typeCount, int32_t type) const;
    // Drops the prefab data and every light of both lists.
    void ReleaseLights();
    static void DestroyLights(ListNode& list);
    // Releases the counted reference to the prefab's light data.
    void DropPrefabData();

    size_t CountLights(const ListNode& list) const;
    // The lights of a list from its back (in particle order for the active list).
    template <class Visit> void ForEachFromBack(const ListNode& list, Visit&& visit) const
    {
        for (const ListNode* node = list.prev; node != &list; node = node->prev)
            visit(*static_cast<const ParticleLight*>(node));
    }

    float ratio = 0.0f;
    PPtr<Light> light;
    bool randomDistribution = true;
    bool color = true;     // the light takes the particle's colour
    bool range = true;     // the particle's size scales the range
    bool intensity = true; // the particle's alpha scales the intensity
    MinMaxCurve rangeCurve;
    MinMaxCurve intensityCurve;
    int32_t maxLights = 20;

    XorShift128 random;
    float ratioAccumulator = 0.0f;
    ListNode activeLights;
    ListNode spareLights;
    SharedLightData* cachedLightData = nullptr;
    int32_t cachedLightId = 0;

    static const char* GetTypeString() { return "LightsModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsRemapPPtrTransfer())
        {
            transfer.Transfer(light, "light");
            return;
        }
        TransferEnabled(transfer);
        transfer.Transfer(ratio, "ratio");
        transfer.Transfer(light, "light");
        transfer.Transfer(randomDistribution, "randomDistribution");
        transfer.Transfer(color, "color");
        transfer.Transfer(range, "range");
        transfer.Transfer(intensity, "intensity");
        transfer.Transfer(rangeCurve, "rangeCurve");
        transfer.Transfer(intensityCurve, "intensityCurve");
        transfer.Transfer(maxLights, "maxLights");
    }
};

struct TrailModule : ParticleSystemModule
{
    TrailModule();
    void Reset();
    void CheckConsistency();
    // A change empties every trail at the next update.
    void SetWorldSpace(bool value);
    // Expires old points and records the particles that moved far enough
    // (the last pass of every step).
    void Update(const ParticleUpdateContext& context, ParticleBuffer& buffer, size_t first, float deltaTime);
    // The trail vertex total of the renderer: 2 (n + 2) per particle with n > 0 points.
    void CountVertices(const ParticleBuffer& buffer);

    float ratio = 1.0f;
    MinMaxCurve lifetime;
    float minVertexDistance = 0.2f;
    int32_t textureMode = 0;
    bool worldSpace = false;
    bool dieWithParticles = true;
    bool sizeAffectsWidth = true;
    bool sizeAffectsLifetime = false;
    bool inheritParticleColor = true;
    MinMaxGradient colorOverLifetime;
    MinMaxCurve widthOverTrail;
    MinMaxGradient colorOverTrail;

    // Set whenever worldSpace changes: the recorded points are dropped.
    bool clearHistory = false;
    float trailTime = 0.0f;
    int32_t lastVertexCount = 0;

    static const char* GetTypeString() { return "TrailModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(ratio, "ratio");
        transfer.Transfer(lifetime, "lifetime");
        transfer.Transfer(minVertexDistance, "minVertexDistance");
        transfer.Transfer(textureMode, "textureMode");
        const bool wasWorldSpace = worldSpace;
        transfer.Transfer(worldSpace, "worldSpace");
        if (TransferFunction::IsReading() && worldSpace != wasWorldSpace)
            clearHistory = true;
        transfer.Transfer(dieWithParticles, "dieWithParticles");
        transfer.Transfer(sizeAffectsWidth, "sizeAffectsWidth");
        transfer.Transfer(sizeAffectsLifetime, "sizeAffectsLifetime");
        transfer.Transfer(inheritParticleColor, "inheritParticleColor");
        transfer.Align();
        transfer.Transfer(colorOverLifetime, "colorOverLifetime");
        transfer.Transfer(widthOverTrail, "widthOverTrail");
        transfer.Transfer(colorOverTrail, "colorOverTrail");
    }
};

// Two streams of per-particle data: up to four curves or one colour each.
// Allocated apart from the other modules.
struct CustomDataModule : ParticleSystemModule
{
    static constexpr int kStreamCount = 2;
    static constexpr int kComponentCount = 4;
    enum : int32_t
    {
        kModeDisabled = 0,
        kModeVector = 1,
        kModeColor = 2
    };

    CustomDataModule();
    virtual ~CustomDataModule() = default;
    void Reset();
    void CheckConsistency();
    // Writes the vector components or the colour of each stream in use at
    // each particle's age; a stream in mode 0 keeps what it holds.
    void Update(ParticleBuffer& buffer, size_t first, size_t end) const;

    int32_t mode[kStreamCount];
    int32_t vectorComponentCount[kStreamCount];
    MinMaxGradient color[kStreamCount];
    MinMaxCurve vector[kStreamCount][kComponentCount];

    static const char* GetTypeString() { return "CustomDataModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kModeNames[] = {"mode0", "mode1"};
        static const char* const kCountNames[] = {"vectorComponentCount0", "vectorComponentCount1"};
        static const char* const kColorNames[] = {"color0", "color1"};
        static const char* const kVectorNames[kStreamCount][kComponentCount] = {
            {"vector0_0", "vector0_1", "vector0_2", "vector0_3"}, {"vector1_0", "vector1_1", "vector1_2", "vector1_3"}};
        if constexpr (TransferFunction::IsRemapPPtrTransfer())
            return;
        TransferEnabled(transfer);
        for (int k = 0; k < kStreamCount; ++k)
        {
            transfer.Transfer(mode[k], kModeNames[k]);
            transfer.Transfer(vectorComponentCount[k], kCountNames[k]);
            transfer.Transfer(color[k], kColorNames[k]);
            for (int i = 0; i < kComponentCount; ++i)
                transfer.Transfer(vector[k][i], kVectorNames[k][i]);
        }
    }
};
