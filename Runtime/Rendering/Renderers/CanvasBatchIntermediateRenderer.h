#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Memory/ListNode.h"
#include "Runtime/GfxDevice/Types/DrawBuffersTypes.h"
#include "Runtime/Rendering/Renderers/IntermediateRenderer.h"

class Camera;
class CanvasBatchIntermediateRenderer;
class MeshBuffer;
class PropertyValueSheet;
class VertexDeclaration;

// One draw of a canvas batch: its range and, when it has values of its own,
// a counted property sheet.
struct CanvasSubBatch
{
    DrawBuffersRange range;
    PropertyValueSheet* properties = nullptr;
};

// A canvas renderer's link in the list of users that its canvas data keeps.
struct CanvasBatchUserNode : ListNode
{
    CanvasBatchIntermediateRenderer* renderer = nullptr;
};

// A UI canvas batch drawn for one frame as an intermediate renderer: shared
// vertex and index buffers, a vertex layout and the sub-batches that draw
// ranges of them.
class CanvasBatchIntermediateRenderer : public IntermediateRenderer
{
public:
    CanvasBatchIntermediateRenderer();
    ~CanvasBatchIntermediateRenderer() override;

    // Links into the canvas data's users and takes references on both holders.
    void Initialize(ListNode* canvasUsers, MeshBuffer* vertices, uint32_t vertexStride, VertexDeclaration* vertexLayout,
                    MeshBuffer* indices, const Matrix4x4f& matrix, uint16_t canvasValue, const AABB& bounds,
                    int32_t materialID, int layer, int castShadows, bool receiveShadows);
    // Takes a reference on the sheet (may be null).
    void AddSubBatch(const DrawBuffersRange& range, PropertyValueSheet* properties);
    int32_t GetSubBatchCount() const { return int32_t(m_SubBatches.Size()); }

    // No node without sub-batches.
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request) override;

    // The canvas data is going away: the sub-batches and holders are released.
    void OnCanvasDataDestroyed();

private:
    void ReleaseResources();

    CanvasBatchUserNode m_CanvasNode;
    MeshBuffer* m_Vertices = nullptr;
    MeshBuffer* m_Indices = nullptr;
    uint32_t m_VertexStride = 0;
    VertexDeclaration* m_VertexLayout = nullptr;
    uint16_t m_CanvasValue = 0;
    DynamicArray<CanvasSubBatch> m_SubBatches{kMemRenderer};
};

// Makes the renderer and hands it to the camera's list (or the renderer
// set's without camera); null when it cannot be made or kept.
CanvasBatchIntermediateRenderer*
CreateCanvasBatchIntermediateRenderer(ListNode* canvasUsers, MeshBuffer* vertices, uint32_t vertexStride,
                                      VertexDeclaration* vertexLayout, MeshBuffer* indices, const Matrix4x4f& matrix,
                                      uint16_t canvasValue, const AABB& bounds, int32_t materialID, int layer,
                                      int castShadows, bool receiveShadows, Camera* camera);
// What canvas data calls when it is destroyed with users still linked.
void ReleaseCanvasBatchUsers(ListNode& canvasUsers);
