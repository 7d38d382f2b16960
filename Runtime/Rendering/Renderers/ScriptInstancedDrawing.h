#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Core/InstancingLayout.h"
#include "Runtime/Rendering/Renderers/IntermediateRenderer.h"

class Camera;
class GfxDevice;
class Material;
class Mesh;
class PropertyValueSheet;
struct MeshDrawBuffers;

// Graphics.DrawMeshInstanced: one submesh drawn once per instance matrix. The
// renderer holds the instance values (a copy of the property block with
// "sorvi_ObjectToWorldArray"); every node made from it shares them by count.
class InstancedMeshIntermediateRenderer : public MeshIntermediateRenderer
{
public:
    // A block of the renderer pool, constructed; null when the pool has none.
    static InstancedMeshIntermediateRenderer* Create();
    static void operator delete(void* block);

    // The bounds are the caller's; the values gain a reference (null: none).
    void Initialize(const Matrix4x4f& matrix, const AABB& localBounds, Mesh* mesh, int subMesh, int32_t materialID,
                    int layer, int castShadows, bool receiveShadows);
    void SetInstanceValues(PropertyValueSheet* values);
    PropertyValueSheet* GetInstanceValues() const { return m_InstanceValues; }

    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request) override;

private:
    InstancedMeshIntermediateRenderer() = default;
    ~InstancedMeshIntermediateRenderer() override;

    PropertyValueSheet* m_InstanceValues = nullptr;
};

// Graphics.DrawMeshInstancedIndirect: one submesh drawn with the draw
// arguments a compute buffer holds at a byte offset.
class IndirectMeshIntermediateRenderer : public MeshIntermediateRenderer
{
public:
    static IndirectMeshIntermediateRenderer* Create();
    static void operator delete(void* block);

    void Initialize(const Matrix4x4f& matrix, const AABB& localBounds, Mesh* mesh, int subMesh, int32_t materialID,
                    int layer, int castShadows, bool receiveShadows, DeviceBufferId arguments,
                    uint32_t argumentsOffset);

    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request) override;

private:
    IndirectMeshIntermediateRenderer() = default;
    ~IndirectMeshIntermediateRenderer() override = default;

    DeviceBufferId m_Arguments;
    uint32_t m_ArgumentsOffset = 0;
};

// The renderer pools ("InstancedMeshIntermediateRenderer" and
// "IndirectMeshIntermediateRenderer"); made by a start-up row, or here.
void CreateScriptInstancedRendererPools();
void DestroyScriptInstancedRendererPools();

// Draws the submesh once per matrix (count of them) with the material this
// frame, through the camera (null: every camera). The renderer sits at the
// centre of the instances' world box. Nothing without mesh or matrices.
void DrawMeshInstanced(Mesh* mesh, int subMesh, Material* material, int castShadows, bool receiveShadows, int layer,
                       Camera* camera, const Matrix4x4f* matrices, int32_t count, const PropertyValueSheet* block);
// Draws the submesh with the arguments at the byte offset of the buffer,
// inside the given world bounds. Nothing without a device buffer.
void DrawMeshInstancedIndirect(Mesh* mesh, int subMesh, Material* material, const AABB& bounds,
                               DeviceBufferId arguments, uint32_t argumentsOffset, const PropertyValueSheet* block,
                               int castShadows, bool receiveShadows, int layer, Camera* camera);

// A prepared mesh draw as instanced drawing takes it.
InstancedDraw ToInstancedDraw(const MeshDrawBuffers& buffers, const DrawBuffersRange& range);

// Hands instancing's sheets to the device: ApplyShaderPropertiesShared for
// shared ones, else ApplyShaderProperties.
class DeviceSheetApplier : public InstancedSheetApplier
{
public:
    void ApplySheet(GfxDevice& device, const PropertySheetData& sheet, bool shared) override;
};
