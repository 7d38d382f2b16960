/*
 * Turns the terrain patches chosen for a camera into render nodes that draw the patch buffers
 * directly. RenderTerrainPatches creates one intermediate renderer per patch and material and
 * hands it on. When its render node is requested, AddAsRenderNode brings the patch's buffers up to
 * date and stores references to them in memory taken from the queue. DrawPatchNode reads that data
 * to issue the draw, and ReleasePatchNode gives the references back.
 */
#include "Runtime/Landscape/Terrain/QuadTreeNodeRenderer.h"

#include <new>

#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Landscape/Terrain/TerrainIndexLists.h"
#include "Runtime/Landscape/Terrain/TerrainRenderer.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Mesh/MeshVertexFormatManager.h"
#include "Runtime/Rendering/Mesh/Skinning.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"

namespace
{
// Position, normal and the first two texture coordinates, the second
// reading the first's data.
constexpr uint32_t kPatchChannels = 27;

// What a patch node carries to the draw; both buffer references are its own.
struct PatchNodeData
{
    MeshBuffer* vertices;
    MeshBuffer* indices;
    MeshVertexFormat* format;
    // Taken from the triangle list of the patch's edge mask when the node is added, so it has to
    // match the index buffer held beside it.
    uint32_t indexCount;
};

MeshVertexFormat* PatchVertexFormat()
{
    MeshVertexFormatManager* manager = GetMeshVertexFormatManager();
    if (manager == nullptr)
        return nullptr;
    // 27 is bits 0, 1, 3 and 4. Without bit 4 the layout is built from 11 and sets aside no vertex
    // data for the second coordinate, which is then pointed at the first one's entry.
    VertexChannelLayout layout = MeshVertexFormatManager::BuildChannelLayout(kPatchChannels & ~(1u << 4));
    layout.channels[kShaderChannelTexCoord1] = layout.channels[kShaderChannelTexCoord0];
    return manager->GetVertexFormat(layout);
}

void DrawPatchNode(RenderNodeQueue& queue, int32_t nodeIndex, int32_t, void* passArgs)
{
    const RenderNode& node = queue.GetNode(nodeIndex);
    const PatchNodeData* data = static_cast<const PatchNodeData*>(node.customData);
    GfxDevice* device = GetGfxDevice();
    if (data == nullptr || device == nullptr || data->vertices == nullptr || data->indices == nullptr)
        return;
    if (node.nodeData.propertyBlock != nullptr)
        device->ApplyShaderProperties(node.nodeData.propertyBlock);
    // The pass may supply the channel mask it wants; without one the patch's full set is used. The
    // declaration gets just those channels that a patch has: 31 & 27 is 27.
    const uint32_t channels = passArgs != nullptr ? *static_cast<const uint32_t*>(passArgs) : kPatchChannels;
    VertexDeclaration* declaration =
        data->format != nullptr ? data->format->GetVertexDeclaration(channels & kPatchChannels) : nullptr;
    const VertexStreamSource stream{data->vertices->buffer, TerrainRenderer::kStride};
    DrawBuffersRange range;
    range.topology = 0;
    range.indexCount = data->indexCount;
    range.vertexCount = TerrainIndexLists::kPatchVertexCount;
    device->DrawBuffers(data->indices->buffer, &stream, 1, &range, 1, declaration, channels);
}

// Gives back the references taken in AddAsRenderNode. The data block itself came from the queue
// and is not freed here.
void ReleasePatchNode(RenderNodeQueue& queue, int32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    PatchNodeData* data = static_cast<PatchNodeData*>(node.customData);
    if (data == nullptr)
        return;
    for (MeshBuffer* holder : {data->vertices, data->indices})
        if (holder != nullptr)
            holder->Release();
    // With the pointer cleared, a repeated cleanup returns early instead of releasing the buffers
    // twice.
    node.customData = nullptr;
}
} // namespace

int32_t QuadTreeNodeRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request)
{
    if (m_Renderer == nullptr || m_Node == nullptr)
        return -1;
    // Has to come before the node's buffer pointers are copied below, since it may change them.
    m_Renderer->PrepareNodeBuffers(*m_Node);
    const int32_t index = queue.FillRenderNode(request);
    if (index < 0)
        return index;
    void* memory = queue.AllocateNodeMemory(sizeof(PatchNodeData));
    if (memory == nullptr)
        return -1;
    // A negative mask is replaced by 15 before it selects a triangle list.
    const int mask = m_Node->edgeMask < 0 ? 15 : m_Node->edgeMask;
    PatchNodeData* data =
        new (memory) PatchNodeData{m_Node->vertexBuffer, m_Node->indexBuffer, PatchVertexFormat(),
                                   static_cast<uint32_t>(TerrainIndexLists::GetTriangles(mask).size())};
    // The render node's own references keep the buffers alive until its cleanup, even if the patch
    // lets go of them before the draw. There is no exit between here and setting the cleanup
    // callback, so they cannot be left without a release.
    for (MeshBuffer* holder : {data->vertices, data->indices})
        if (holder != nullptr)
            holder->Retain();
    RenderNode& node = queue.GetNode(index);
    node.customData = data;
    node.draw = &DrawPatchNode;
    node.cleanup = &ReleasePatchNode;
    return index;
}

int RenderTerrainPatches(TerrainRenderer& renderer, const TerrainPatchDrawSettings& settings)
{
    int emitted = 0;
    const Vector3f position = renderer.GetTerrainPosition();
    Matrix4x4f matrix;
    matrix.SetTranslate(position);
    const auto emitOne = [&](QuadTreeNode& node, int32_t materialID)
    {
        // A failed allocation drops this one patch and material; the walk goes on.
        QuadTreeNodeRenderer* patch = new (std::nothrow) QuadTreeNodeRenderer();
        if (patch == nullptr)
            return;
        AABB local = node.bounds;
        // The matrix already carries the terrain's translation, so the bounds are made relative to
        // it: a centre at x = 110 with the terrain at x = 100 becomes 10.
        local.m_Center = local.m_Center - position;
        patch->Initialize(matrix, local, materialID, settings.layer, settings.castShadows ? 2 : 0, true);
        patch->Setup(&renderer, &node);
        RendererNodeData& data = patch->GetNodeData();
        data.lightmapIndex = static_cast<uint16_t>(renderer.m_LightmapIndex);
        data.realtimeLightmapIndex = static_cast<uint16_t>(renderer.m_RealtimeLightmapIndex);
        data.lightmapST = renderer.m_LightmapScaleOffset;
        data.realtimeLightmapST = renderer.m_RealtimeLightmapScaleOffset;
        if (settings.propertyBlock != nullptr)
            patch->SetActiveProperties(settings.propertyBlock);
        if (AddIntermediateRenderer(patch, settings.camera))
            ++emitted;
    };
    // Buffers are made current when the camera asks for the render node.
    renderer.RenderPatches(
        [&](QuadTreeNode& node)
        {
            // A near patch is emitted once per splat material, so two materials give two renderers
            // and a count of 0 gives none. Other patches get a single renderer with the base map
            // material.
            if (node.flags & QuadTreeNode::kNear)
                for (int i = 0; i < settings.splatMaterialCount; ++i)
                    emitOne(node, settings.splatMaterialIDs[i]);
            else
                emitOne(node, settings.baseMapMaterialID);
        });
    return emitted;
}
