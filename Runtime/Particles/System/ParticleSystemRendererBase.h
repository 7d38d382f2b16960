#pragma once

#include <cstdint>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Renderers/Renderer.h"

class Mesh;
class ParticleSystemRenderer;

// What a particle system reads of its renderer and tells it: the render
// settings and the particle bounds. ParticleSystemRenderer (the Rendering
// folder) is the one class of it.

enum ParticleSystemRenderMode : uint16_t
{
    kParticleRenderBillboard = 0,
    kParticleRenderStretch = 1,
    kParticleRenderHorizontalBillboard = 2,
    kParticleRenderVerticalBillboard = 3,
    kParticleRenderMesh = 4,
    kParticleRenderNone = 5,
};

enum ParticleSystemSortMode : uint16_t
{
    kParticleSortNone = 0,
    kParticleSortDistance = 1,
    kParticleSortOldestInFront = 2,
    kParticleSortYoungestInFront = 3,
};

enum ParticleSystemRenderSpace : int32_t
{
    kParticleAlignView = 0,
    kParticleAlignWorld = 1,
    kParticleAlignLocal = 2,
    kParticleAlignFacing = 3,
};

// The per-vertex data kinds a renderer's particles may carry.
enum ParticleSystemVertexStream : uint8_t
{
#define PARTICLE_VERTEX_STREAM(name, value, components, recordBytes) kVertexStream##name = value,
#include "Runtime/Particles/System/ParticleVertexStreams.def"
#undef PARTICLE_VERTEX_STREAM
    kVertexStreamEnd = 39,
};
constexpr int kMaxVertexStreamKinds = 39;
constexpr int kVertexStreamListBytes = 40;
// The render settings block; geometry jobs copy it whole.
struct ParticleRendererSettings
{
    uint16_t m_RenderMode = kParticleRenderBillboard;
    uint16_t m_SortMode = kParticleSortNone;
    float m_MinParticleSize = 0.0f;
    float m_MaxParticleSize = 0.5f;
    float m_CameraVelocityScale = 0.0f;
    float m_VelocityScale = 0.0f;
    float m_LengthScale = 2.0f;
    float m_SortingFudge = 0.0f;
    float m_NormalDirection = 1.0f;
    int32_t m_RenderAlignment = kParticleAlignView;
    Vector3f m_Pivot{0.0f, 0.0f, 0.0f};
    uint8_t m_UseCustomVertexStreams = 0;
    uint8_t builtWithCustomStreams = 1;
    uint32_t streamListHash = 0;
    uint8_t m_VertexStreams[kVertexStreamListBytes] = {};
    uint8_t activeStreams[kVertexStreamListBytes] = {};
    uint16_t vertexStride = 0;
    uint16_t customBlockStride = 0;
    uint16_t uvStreamCount = 0;
    float maxMeshExtent = 0.0f;
    Mesh* resolvedMeshes[4] = {};
};

// The part of ParticleSystemRenderer its system reaches: the settings and the
// world bounds of the particles.
class ParticleSystemRendererBase : public Renderer, public ParticleRendererSettings
{
public:
    void SetParticleBounds(const AABB& bounds);

protected:
    ParticleSystemRendererBase(MemoryLabel label, ObjectCreationMode mode);

    AABB m_ParticleBounds;
};

// The particle system renderer of the game object, or null.
inline ParticleSystemRendererBase* FindParticleSystemRenderer(const GameObject& gameObject)
{
    return static_cast<ParticleSystemRendererBase*>(gameObject.FindComponentOfType(TypeOf<ParticleSystemRenderer>()));
}
