/*
 * Draws canvas batches that share one vertex and index buffer, through the render node queue.
 * Initialize takes references to the buffers and joins the canvas's user list, and AddSubBatch
 * then adds the ranges to draw. AddAsRenderNode copies all of this into queue memory with
 * references of its own, so DrawCanvasNode works from the node and not from the renderer.
 * ReleaseCanvasNode returns the node's references, while ReleaseCanvasBatchUsers makes the listed
 * renderers let go of theirs.
 */
#include "Runtime/Rendering/Renderers/CanvasBatchIntermediateRenderer.h"

#include <new>

#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Mesh/Skinning.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"

namespace
{
// What a canvas node carries to the render jobs; every reference is its own.
struct CanvasNodeData
{
    MeshBuffer* vertices;
    MeshBuffer* indices;
    uint32_t vertexStride;
    // Only the pointer is kept; unlike the buffers, the layout takes no reference here, so it must
    // outlive the node.
    VertexDeclaration* vertexLayout;
    int32_t subBatchCount;
    CanvasSubBatch* subBatches;
};

void DrawCanvasNode(RenderNodeQueue& queue, int32_t nodeIndex, int32_t, void* passArgs)
{
    const RenderNode& node = queue.GetNode(nodeIndex);
    const CanvasNodeData* data = static_cast<const CanvasNodeData*>(node.customData);
    GfxDevice* device = GetGfxDevice();
    if (data == nullptr || device == nullptr || data->vertices == nullptr || data->indices == nullptr)
        return;
    // Without pass arguments every flag bit is set.
    const uint32_t drawFlags = passArgs != nullptr ? *static_cast<const uint32_t*>(passArgs) : ~0u;
    const VertexStreamSource stream{data->vertices->buffer, data->vertexStride};
    for (int32_t i = 0; i < data->subBatchCount; ++i)
    {
        const CanvasSubBatch& batch = data->subBatches[i];
        if (batch.properties != nullptr)
            device->ApplyShaderProperties(batch.properties);
        device->DrawBuffers(data->indices->buffer, &stream, 1, &batch.range, 1, data->vertexLayout, drawFlags);
    }
}

void ReleaseCanvasNode(RenderNodeQueue& queue, int32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    CanvasNodeData* data = static_cast<CanvasNodeData*>(node.customData);
    if (data == nullptr)
        return;
    for (MeshBuffer* holder : {data->vertices, data->indices})
        if (holder != nullptr)
            holder->Release();
    for (int32_t i = 0; i < data->subBatchCount; ++i)
        if (data->subBatches[i].properties != nullptr)
            data->subBatches[i].properties->Release();
    // Makes a second cleanup return early, so no reference is given back twice, and makes
    // DrawCanvasNode skip the node.
    node.customData = nullptr;
}
} // namespace

CanvasBatchIntermediateRenderer::CanvasBatchIntermediateRenderer()
{
    m_CanvasNode.renderer = this;
}

CanvasBatchIntermediateRenderer::~CanvasBatchIntermediateRenderer()
{
    ReleaseResources();
    m_CanvasNode.RemoveFromList();
}

void CanvasBatchIntermediateRenderer::Initialize(ListNode* canvasUsers, MeshBuffer* vertices, uint32_t vertexStride,
                                                 VertexDeclaration* vertexLayout, MeshBuffer* indices,
                                                 const Matrix4x4f& matrix, uint16_t canvasValue, const AABB& bounds,
                                                 int32_t materialID, int layer, int castShadows, bool receiveShadows)
{
    m_CanvasNode.RemoveFromList();
    if (canvasUsers != nullptr)
        m_CanvasNode.InsertBefore(*canvasUsers);
    m_CanvasValue = canvasValue;
    // The new buffers are retained before the old ones are released: if the same buffer is passed
    // again, releasing first could destroy it.
    for (MeshBuffer* holder : {vertices, indices})
        if (holder != nullptr)
            holder->Retain();
    // This also empties the sub-batches, so AddSubBatch has to be called after Initialize.
    ReleaseResources();
    m_Vertices = vertices;
    m_Indices = indices;
    m_VertexStride = vertexStride;
    m_VertexLayout = vertexLayout;
    IntermediateRenderer::Initialize(matrix, bounds, materialID, layer, castShadows, receiveShadows);
}

void CanvasBatchIntermediateRenderer::AddSubBatch(const DrawBuffersRange& range, PropertyValueSheet* properties)
{
    // The list keeps its own reference, returned by ReleaseResources.
    if (properties != nullptr)
        properties->AddRef();
    m_SubBatches.PushBack(CanvasSubBatch{range, properties});
}

void CanvasBatchIntermediateRenderer::ReleaseResources()
{
    for (CanvasSubBatch& batch : m_SubBatches)
        if (batch.properties != nullptr)
            batch.properties->Release();
    // Clearing the list and the pointers lets this run again without effect, as when the
    // destructor follows OnCanvasDataDestroyed.
    m_SubBatches.Clear();
    for (MeshBuffer** holder : {&m_Vertices, &m_Indices})
        if (*holder != nullptr)
        {
            (*holder)->Release();
            *holder = nullptr;
        }
}

void CanvasBatchIntermediateRenderer::OnCanvasDataDestroyed()
{
    ReleaseResources();
    // ReleaseCanvasBatchUsers relies on this removal to reach the next user.
    m_CanvasNode.RemoveFromList();
}

int32_t CanvasBatchIntermediateRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request)
{
    // This also holds after OnCanvasDataDestroyed, so a renderer that has let go of its buffers
    // adds no node.
    if (m_SubBatches.Empty())
        return -1;
    const int32_t index = queue.FillRenderNode(request);
    if (index < 0)
        return index;
    const size_t count = m_SubBatches.Size();
    void* memory = queue.AllocateNodeMemory(sizeof(CanvasNodeData));
    void* batches = queue.AllocateNodeMemory(sizeof(CanvasSubBatch) * count);
    if (memory == nullptr || batches == nullptr)
        return -1;
    CanvasNodeData* data = new (memory) CanvasNodeData{
        m_Vertices, m_Indices, m_VertexStride, m_VertexLayout, int32_t(count), static_cast<CanvasSubBatch*>(batches)};
    // The node needs references of its own, because the renderer may release its buffers before
    // the node is drawn.
    for (MeshBuffer* holder : {m_Vertices, m_Indices})
        if (holder != nullptr)
            holder->Retain();
    for (size_t i = 0; i < count; ++i)
    {
        // A copied sub-batch shares the property sheet, so the extra reference balances the
        // Release in ReleaseCanvasNode.
        new (&data->subBatches[i]) CanvasSubBatch(m_SubBatches[i]);
        if (data->subBatches[i].properties != nullptr)
            data->subBatches[i].properties->AddRef();
    }
    RenderNode& node = queue.GetNode(index);
    node.batchOrder = m_CanvasValue;
    node.customData = data;
    node.draw = &DrawCanvasNode;
    node.cleanup = &ReleaseCanvasNode;
    return index;
}

CanvasBatchIntermediateRenderer*
CreateCanvasBatchIntermediateRenderer(ListNode* canvasUsers, MeshBuffer* vertices, uint32_t vertexStride,
                                      VertexDeclaration* vertexLayout, MeshBuffer* indices, const Matrix4x4f& matrix,
                                      uint16_t canvasValue, const AABB& bounds, int32_t materialID, int layer,
                                      int castShadows, bool receiveShadows, Camera* camera)
{
    CanvasBatchIntermediateRenderer* renderer = new (std::nothrow) CanvasBatchIntermediateRenderer();
    if (renderer == nullptr)
        return nullptr;
    renderer->Initialize(canvasUsers, vertices, vertexStride, vertexLayout, indices, matrix, canvasValue, bounds,
                         materialID, layer, castShadows, receiveShadows);
    return AddIntermediateRenderer(renderer, camera) ? renderer : nullptr;
}

void ReleaseCanvasBatchUsers(ListNode& canvasUsers)
{
    // The list is circular, so it is empty when the head points to itself. Each call unlinks the
    // first node, which is why the loop reads next from the head again instead of stepping on;
    // following the removed node would leave the list.
    while (canvasUsers.next != nullptr && canvasUsers.next != &canvasUsers)
        static_cast<CanvasBatchUserNode*>(canvasUsers.next)->renderer->OnCanvasDataDestroyed();
}
