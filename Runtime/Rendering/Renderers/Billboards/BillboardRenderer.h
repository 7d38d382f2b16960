#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Rendering/Renderers/Billboards/BillboardAsset.h"
#include "Runtime/Rendering/Renderers/Renderer.h"

class RenderNodeQueue;
class TypeRegistry;

// What a billboard's render node carries (from the node queue's pages): a
// reference to the asset's data, the renderer's four values and its id.
struct BillboardNodeData
{
    BillboardData* data = nullptr;
    float widthScale = 1.0f;
    float heightScale = 1.0f;
    float rotation = 0.0f;
    float fourth = 0.0f;
    int32_t instanceID = 0;
};

struct RenderNodeAddRequest;

// The node of a billboard asset's shape with the values of the object that
// draws it (its data pointer is set here); -1 when the asset cannot draw.
int32_t AddBillboardAssetRenderNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request, BillboardAsset* asset,
                                    const BillboardNodeData& values);

// The 36-byte vertex of a billboard: the renderer's world position, the
// asset's vertex and (width scale, height scale, rotation, fourth value).
struct BillboardVertex
{
    float position[3];
    float corner[2];
    float values[4];
};
static_assert(sizeof(BillboardVertex) == 36);

// The renderer of a billboard asset: one camera-facing copy of the asset's
// shape at its position, many of one asset drawn together. Registered as
// "BillboardRenderer", 227. Serialized: the Renderer fields, then
// m_Billboard.
class BillboardRenderer : public Renderer
{
    SORVI_DECLARE_OBJECT_CLASS(BillboardRenderer, Renderer)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    BillboardRenderer(MemoryLabel label, ObjectCreationMode mode);

    static void RegisterClass(TypeRegistry& registry);

    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void BeforeDestroy() override;
    void ResetDefaults() override;

    PPtr<BillboardAsset> GetBillboard() const { return m_Billboard; }
    // Stores the reference; a new one moves the renderer to the new asset's users.
    void SetBillboard(const PPtr<BillboardAsset>& billboard);
    BillboardAsset* GetCachedBillboard() const { return m_Cached; }
    // The asset went away: no asset, zero bounds.
    void ForgetBillboard();
    void UpdateLocalBounds();

    float GetRotation() const { return m_Rotation; }

    int GetMaterialCount() const override;
    PPtr<Material> GetMaterial(int index) const override;
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request) override;

protected:
    AABB ComputeLocalAABB() const override;
    // Billboards turn in the shader: the matrix keeps the position and the
    // x and y scales (x again for depth) and drops the rotation, whose y
    // angle goes to the vertices.
    void AdjustRenderMatrix(Matrix4x4f& world, int& transformType) override;

private:
    void RefreshCachedBillboard();

    BillboardUserNode m_UserNode;
    PPtr<BillboardAsset> m_Billboard;
    BillboardAsset* m_Cached = nullptr;
    float m_WidthScale = 1.0f;
    float m_HeightScale = 1.0f;
    float m_Rotation = 0.0f;
    float m_Fourth = 0.0f;
};

// Draws billboard nodes: runs of one asset's instances (positive scales
// only), each filled into the dynamic geometry buffer by its jobs and drawn
// in one call with the asset's values.
void DrawBillboardNodes(RenderNodeQueue& queue, const int32_t* nodes, int32_t count, uint32_t channelMask);
// Writes the vertices and 16-bit indices of instances [first, end) of a run,
// the first at base vertex (first - 0) x vertex count.
void FillBillboardGeometry(const BillboardData& data, const BillboardNodeData* const* instances,
                           const Vector3f* positions, int32_t first, int32_t end, BillboardVertex* vertices,
                           uint16_t* indices);
