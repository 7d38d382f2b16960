#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/GfxDevice/Core/DynamicGeometryBuffer.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Particles/System/ParticleSystemRendererBase.h"
#include "Runtime/Rendering/Renderers/Renderer.h"

class Camera;
class MeshSharedState;
class ParticleSystem;
class TypeRegistry;
struct RenderNodeListContext;

// The floats a kind takes in the vertex layout (0 for the fixed channels)
// and the bytes it takes in a per-particle record.
int GetVertexStreamComponents(int kind);
int GetVertexStreamRecordBytes(int kind);
// The stream list of an old stored stream mask (bit 0 Position ... bit 13
// FixedRandom3 and ChangingRandom1), ended by the end marker.
void VertexStreamsFromMask(uint32_t mask, uint8_t* streams);
// Entries of a stream list before its end marker (39 without one).
int VertexStreamListLength(const uint8_t* streams);

// How a mesh-mode draw is cut into batches that 16-bit indices address.
struct ParticleMeshEntry
{
    int32_t indexCount = 0;
    const uint16_t* indices = nullptr;
    MeshSharedState* shared = nullptr;
};
struct ParticleMeshBatches
{
    static constexpr int kMaxBatches = 8;
    uint16_t meshCount = 0;
    uint16_t batchCount = 0;
    int32_t maxMeshVertexCount = 0;
    int32_t batchEndParticle[kMaxBatches] = {};
    int32_t batchEndVertex[kMaxBatches] = {};
    int32_t batchEndIndex[kMaxBatches] = {};
    ParticleMeshEntry meshes[4];
};

// The interleaved layout of a renderer's vertices (channels, stride).
struct ParticleVertexLayout
{
    DynamicVertexLayout layout{};
    uint32_t channelMask = 0;
};

// The per-frame draw record that render nodes copy.
struct ParticleRendererDrawData
{
    DynamicGeometryChunkHandle geometryChunk;
    uint32_t vertexByteOffset = 0;
    uint32_t indexByteOffset = 0;
    uint32_t particleCount = 0;
    Matrix4x4f simulationToWorld;
    ParticleMeshBatches meshBatches;
    Matrix4x4f cachedViewMatrix;
    Matrix4x4f cachedWorldToClip;
    uint32_t cachedCullingMask = 0;
    const ParticleVertexLayout* vertexFormat = nullptr;
    uint32_t vertexStride = 0;
    uint8_t flipWinding = 0;
    DynamicGeometryChunkHandle trailChunk;
    uint32_t trailVertexCount = 0;
    uint32_t trailVertexByteOffset = 0;
};

// The renderer of a particle system ("ParticleSystemRenderer", 199): the
// render settings, up to four meshes for mesh particles and the draw record
// the per-camera preparation fills.
class ParticleSystemRenderer : public ParticleSystemRendererBase
{
    SORVI_DECLARE_OBJECT_CLASS(ParticleSystemRenderer, Renderer)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr int kClassVersion = 3;

    ParticleSystemRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleSystemRenderer() override;

    void BeforeDestroy() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request) override;
    int32_t AddNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request, RenderNodeListContext* list);
    float GetSortingFudge() const { return m_SortingFudge; }

    // Meshes.
    void UpdateMeshes();
    int GetMeshCount() const;
    void SetMesh(int slot, PPtr<Mesh> mesh);
    // All four references at once, then resolved again.
    void SetMeshes(const PPtr<Mesh> (&meshes)[4]);
    PPtr<Mesh> GetMesh(int slot) const { return m_Mesh[slot]; }
    // A mesh this renderer uses went away or changed.
    void OnMeshChanged(Mesh* mesh);
    const DynamicArray<uint16_t>& GetConvertedTriangles(int slot) const { return m_ConvertedTriangles[slot]; }

    // Vertex streams (the script operations).
    int GetActiveVertexStreamsCount() const;
    void SetActiveVertexStreams(const int32_t* values, int n);
    int GetActiveVertexStreams(int32_t* values, int capacity) const;
    void UpdateVertexFormat();
    const ParticleVertexLayout& GetVertexLayout() const { return m_VertexLayout; }

    ParticleRendererDrawData& GetDrawData() { return m_DrawData; }
    const ParticleRendererDrawData& GetDrawData() const { return m_DrawData; }

    static void RegisterClass(TypeRegistry& registry);
    static void InitializeClass();
    static void CleanupClass();

protected:
    AABB ComputeLocalAABB() const override;

private:
    void ResetRendererSettings();

    MeshUserNode m_MeshUsers[4];
    DynamicArray<uint16_t> m_ConvertedTriangles[4];
    PPtr<Mesh> m_Mesh[4];
    ParticleVertexLayout m_VertexLayout;
    ParticleRendererDrawData m_DrawData;
};
