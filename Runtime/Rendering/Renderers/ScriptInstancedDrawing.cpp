/*
 * Draws many copies of a mesh, either from an array of matrices or from arguments held in a device
 * buffer. Each call makes a pooled intermediate renderer, places it at the centre of the bounds
 * and registers it. When a render queue is filled, the renderer adds a node carrying its own mesh
 * snapshot and the data needed to draw, with callbacks for drawing and cleanup. Those callbacks
 * use only the node, not the renderer. Both pools must exist before a draw call can produce a
 * renderer, and a deferred registration creates and destroys them.
 */
#include "Runtime/Rendering/Renderers/ScriptInstancedDrawing.h"

#include <algorithm>
#include <limits>
#include <new>

#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/Foundation/Utilities/FixedBlockPool.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Mesh/MeshRenderingData.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"

namespace
{
// Each pool grows in chunks that hold this many renderers.
constexpr size_t kRenderersPerChunk = 64;
constexpr size_t kPoolAlignment = 16;

// A renderer pool and how many of its blocks are handed out; a pool whose
// renderers outlive the shutdown row stays until they are gone.
struct RendererPool
{
    FixedBlockPool pool;
    int32_t live = 0;

    void* Allocate()
    {
        // Before the pools are created this yields null, which the Create methods pass on and the
        // draw calls treat as nothing to draw.
        void* block = pool.IsInitialized() ? pool.AllocateBlock() : nullptr;
        live += block != nullptr ? 1 : 0;
        return block;
    }
    // Null is ignored, so the live count drops only for a block that was really handed out.
    void Free(void* block)
    {
        if (block == nullptr)
            return;
        pool.Free(block);
        --live;
    }
    void Destroy()
    {
        // Destroying the pool with blocks still out would leave live renderers in freed memory.
        if (live == 0)
            pool.Destroy();
    }
};
RendererPool s_InstancedPool;
RendererPool s_IndirectPool;

// Named on first use (normally after the name registry exists).
struct InstancingPropertyNames
{
    FastPropertyName objectToWorldArray;
    FastPropertyName baseInstanceID;
};
const InstancingPropertyNames& Names()
{
    static InstancingPropertyNames names;
    // The comma expression runs both Init calls, and the static initialiser makes it happen once,
    // on the first call, even if several threads arrive together.
    [[maybe_unused]] static const bool named = (names.objectToWorldArray.Init("sorvi_ObjectToWorldArray"),
                                                names.baseInstanceID.Init("sorvi_BaseInstanceID"), true);
    return names;
}

void CreatePools(void*)
{
    CreateScriptInstancedRendererPools();
}

void DestroyPools(void*)
{
    DestroyScriptInstancedRendererPools();
}

// Registers the two callbacks during static initialisation. The constant exists just to run the
// call, and the comma gives it the value 0.
[[maybe_unused]] const int s_PoolRow =
    (RegisterDeferredStaticFunction(&CreatePools, &DestroyPools, kDeferredOrderNormal, nullptr), 0);

// What an instanced renderer's node carries: the mesh snapshot and a counted
// reference to the instance values.
struct InstancedMeshNodeData
{
    MeshRenderingData rendering;
    // A raw pointer with a manual count: AddAsRenderNode adds the reference and
    // ReleaseInstancedNode drops it.
    PropertyValueSheet* values = nullptr;
};

// What an indirect renderer's node carries: the mesh snapshot and where the
// draw arguments are.
struct IndirectMeshNodeData
{
    MeshRenderingData rendering;
    DeviceBufferId arguments;
    uint32_t argumentsOffset = 0;
};

// The pass arguments are read as a pointer to a channel mask; null means every channel.
uint32_t ChannelsOf(const void* passArgs)
{
    return passArgs != nullptr ? *static_cast<const uint32_t*>(passArgs) : ~0u;
}

// Fills the node of a one-frame mesh renderer and gives it custom data of
// type Data (the mesh snapshot first) and the callbacks; null when the node or
// the memory could not be had.
template <class Data>
Data* AddMeshNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request, Mesh& mesh, int32_t kind,
                  RenderNodeDrawFunction draw, RenderNodeBatchDrawFunction batchDraw, RenderNodeCleanupFunction cleanup,
                  int32_t& index)
{
    // The mesh is prepared before the node is filled and before the snapshot is taken from it
    // below.
    PrepareMeshForDrawing(mesh);
    index = queue.FillRenderNode(request);
    if (index == -1)
        return nullptr;
    RenderNode& node = queue.GetNode(index);
    // Copies the material's own render queue into the node when there is exactly one material; -1
    // is used if that material does not resolve.
    if (node.materialCount == 1)
    {
        const Material* material = node.materials[0].material.Resolve();
        node.materials[0].customRenderQueue = material != nullptr ? material->GetCustomRenderQueue() : -1;
    }
    void* memory = queue.AllocateNodeMemory(sizeof(Data));
    if (memory == nullptr)
        return nullptr;
    // The data is built in memory owned by the queue, so it is not deleted individually; the
    // cleanup callback releases what it holds.
    Data* data = new (memory) Data();
    data->rendering.Init(mesh, nullptr, 0, nullptr, nullptr);
    node.geometryKey = static_cast<int32_t>(mesh.GetUniqueID());
    // The custom data and callbacks are stored after the snapshot is initialised, so a node whose
    // allocation failed gets none of them from here.
    node.customData = data;
    node.customDrawKind = kind;
    node.draw = draw;
    node.batchDraw = batchDraw;
    node.cleanup = cleanup;
    return data;
}

// The instanced node draws only as a batch, with the pass's layout.
void DrawInstancedNodeAlone(RenderNodeQueue&, int32_t, int32_t, void*) {}

// Draws each pair of the batch as its own instanced draw, using the values its node carries.
// Without a device or an instancing layout in the batch there is nothing to draw with.
void DrawInstancedNodes(RenderNodeQueue& queue, const RenderNodeBatch& batch, uint32_t channelMask)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || batch.instancing == nullptr)
        return;
    DeviceSheetApplier applier;
    for (int32_t i = 0; i < batch.count; ++i)
    {
        const auto* data = static_cast<const InstancedMeshNodeData*>(queue.GetNode(batch.pairs[i].node).customData);
        MeshDrawBuffers buffers;
        DrawBuffersRange range;
        // An entry without data, without values or whose submesh cannot be prepared is skipped,
        // and the rest of the batch still draws.
        if (data == nullptr || data->values == nullptr ||
            !data->rendering.PrepareSubMesh(buffers, batch.pairs[i].subset, channelMask, range))
            continue;
        // Only channels that are both requested and present in the mesh are passed: a request of
        // binary 1011 with 0011 available gives 0011.
        batch.instancing->DrawInstancedMesh(*device, applier, *data->values, ToInstancedDraw(buffers, range),
                                            channelMask & buffers.availableChannels);
    }
}

// Releases the snapshot and the node's reference to the values. Clearing customData turns a second
// call into a no-op.
void ReleaseInstancedNode(RenderNodeQueue& queue, int32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    if (node.customData == nullptr)
        return;
    InstancedMeshNodeData& data = *static_cast<InstancedMeshNodeData*>(node.customData);
    data.rendering.Release();
    if (data.values != nullptr)
        data.values->Release();
    data.values = nullptr;
    node.customData = nullptr;
}

// Draws one node with the counts taken from the argument buffer. The prepared range supplies only
// the topology; its other values are not passed on.
void DrawIndirectNode(RenderNodeQueue& queue, int32_t nodeIndex, int32_t subMesh, void* passArgs)
{
    GfxDevice* device = GetGfxDevice();
    const auto* node = static_cast<const IndirectMeshNodeData*>(queue.GetNode(nodeIndex).customData);
    if (device == nullptr || node == nullptr)
        return;
    const IndirectMeshNodeData& data = *node;
    const uint32_t channels = ChannelsOf(passArgs);
    MeshDrawBuffers buffers;
    DrawBuffersRange range;
    if (!data.rendering.PrepareSubMesh(buffers, subMesh, channels, range))
        return;
    device->DrawBuffersIndirect(buffers.indexBuffer, buffers.streams, buffers.streamCount, buffers.declaration,
                                channels & buffers.availableChannels, range.topology, data.arguments,
                                data.argumentsOffset);
}

// Sets the base instance to 0 once for the batch, then draws the nodes one at a time through
// DrawIndirectNode.
void DrawIndirectNodes(RenderNodeQueue& queue, const RenderNodeBatch& batch, uint32_t channelMask)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    PropertyValueSheet* baseInstance = new PropertyValueSheet(kMemShader);
    baseInstance->SetFloat(Names().baseInstanceID, 0.0f);
    // The hash is computed once the value is in place, so it covers the content the device is
    // given.
    baseInstance->ComputeHash();
    device->ApplyShaderProperties(baseInstance);
    baseInstance->Release();
    // The address of the local mask serves as the pass arguments, in the form ChannelsOf reads.
    for (int32_t i = 0; i < batch.count; ++i)
        DrawIndirectNode(queue, batch.pairs[i].node, batch.pairs[i].subset, &channelMask);
}

// The node owns no reference to the argument buffer, so just the mesh snapshot is released.
void ReleaseIndirectNode(RenderNodeQueue& queue, int32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    if (node.customData == nullptr)
        return;
    static_cast<IndirectMeshNodeData*>(node.customData)->rendering.Release();
    node.customData = nullptr;
}

// A translation to the box's centre and the box's half size around the origin.
void PlaceAtBoxCentre(const AABB& world, Matrix4x4f& matrix, AABB& local)
{
    // Elements 12 to 14 are the translation. A box from (2, 0, 0) to (6, 2, 2) gives a translation
    // of (4, 1, 1) and a local box with half size (2, 1, 1).
    matrix.SetIdentity();
    matrix[12] = world.m_Center.x;
    matrix[13] = world.m_Center.y;
    matrix[14] = world.m_Center.z;
    local = AABB(Vector3f(0, 0, 0), world.m_Extent);
}

int32_t MaterialID(const Material* material)
{
    return material != nullptr ? material->GetInstanceID() : 0;
}
} // namespace

// Copies the buffers and range into the form the instancing code takes. The stream count is capped
// at the size of the destination array, so the loop cannot write past its end.
InstancedDraw ToInstancedDraw(const MeshDrawBuffers& buffers, const DrawBuffersRange& range)
{
    InstancedDraw draw;
    draw.indexBuffer = buffers.indexBuffer;
    draw.streamCount = std::min(buffers.streamCount, int(sizeof(draw.streams) / sizeof(draw.streams[0])));
    for (int i = 0; i < draw.streamCount; ++i)
        draw.streams[i] = buffers.streams[i];
    draw.declaration = buffers.declaration;
    draw.range = range;
    return draw;
}

// May be called again: a pool that is already initialised, including one kept because renderers
// were alive at shutdown, is left as it is.
void CreateScriptInstancedRendererPools()
{
    if (!s_InstancedPool.pool.IsInitialized())
        s_InstancedPool.pool.Init(kMemPoolAlloc, sizeof(InstancedMeshIntermediateRenderer),
                                  kRenderersPerChunk * sizeof(InstancedMeshIntermediateRenderer), kPoolAlignment,
                                  "InstancedMeshIntermediateRenderer");
    if (!s_IndirectPool.pool.IsInitialized())
        s_IndirectPool.pool.Init(kMemPoolAlloc, sizeof(IndirectMeshIntermediateRenderer),
                                 kRenderersPerChunk * sizeof(IndirectMeshIntermediateRenderer), kPoolAlignment,
                                 "IndirectMeshIntermediateRenderer");
}

void DestroyScriptInstancedRendererPools()
{
    s_InstancedPool.Destroy();
    s_IndirectPool.Destroy();
}

// Constructs the renderer in a pool block with placement new; the class's operator delete returns
// the block to the same pool. Null when no block is available.
InstancedMeshIntermediateRenderer* InstancedMeshIntermediateRenderer::Create()
{
    void* block = s_InstancedPool.Allocate();
    return block != nullptr ? new (block) InstancedMeshIntermediateRenderer() : nullptr;
}

void InstancedMeshIntermediateRenderer::operator delete(void* block)
{
    s_InstancedPool.Free(block);
}

InstancedMeshIntermediateRenderer::~InstancedMeshIntermediateRenderer()
{
    // Passing null drops the reference the renderer still holds.
    SetInstanceValues(nullptr);
}

void InstancedMeshIntermediateRenderer::Initialize(const Matrix4x4f& matrix, const AABB& localBounds, Mesh* mesh,
                                                   int subMesh, int32_t materialID, int layer, int castShadows,
                                                   bool receiveShadows)
{
    AttachMesh(mesh, subMesh);
    IntermediateRenderer::Initialize(matrix, localBounds, materialID, layer, castShadows, receiveShadows);
}

// Shares the sheet by reference, not by copy, so the caller keeps its own reference and must
// release it separately.
void InstancedMeshIntermediateRenderer::SetInstanceValues(PropertyValueSheet* values)
{
    // The new sheet is referenced before the old one is released. If both are the same sheet and
    // this is its last reference, the reverse order would destroy it.
    if (values != nullptr)
        values->AddRef();
    if (m_InstanceValues != nullptr)
        m_InstanceValues->Release();
    m_InstanceValues = values;
}

// Adds a node for this renderer and returns its index, or -1 when there is no mesh or the node's
// data could not be made.
int32_t InstancedMeshIntermediateRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request)
{
    if (GetMesh() == nullptr)
        return -1;
    int32_t index = -1;
    InstancedMeshNodeData* data =
        AddMeshNode<InstancedMeshNodeData>(queue, request, *GetMesh(), kCustomDrawInstancedMesh,
                                           &DrawInstancedNodeAlone, &DrawInstancedNodes, &ReleaseInstancedNode, index);
    if (data == nullptr)
        return -1;
    // The node takes its own reference, so the values remain valid for drawing even if the
    // renderer is destroyed or given other values first.
    data->values = m_InstanceValues;
    if (data->values != nullptr)
        data->values->AddRef();
    return index;
}

// Works like the instanced Create but uses the indirect pool, so the two classes must not free
// each other's blocks.
IndirectMeshIntermediateRenderer* IndirectMeshIntermediateRenderer::Create()
{
    void* block = s_IndirectPool.Allocate();
    return block != nullptr ? new (block) IndirectMeshIntermediateRenderer() : nullptr;
}

void IndirectMeshIntermediateRenderer::operator delete(void* block)
{
    s_IndirectPool.Free(block);
}

// The argument buffer is kept as an id with an offset; no reference to the buffer is taken here.
void IndirectMeshIntermediateRenderer::Initialize(const Matrix4x4f& matrix, const AABB& localBounds, Mesh* mesh,
                                                  int subMesh, int32_t materialID, int layer, int castShadows,
                                                  bool receiveShadows, DeviceBufferId arguments,
                                                  uint32_t argumentsOffset)
{
    AttachMesh(mesh, subMesh);
    IntermediateRenderer::Initialize(matrix, localBounds, materialID, layer, castShadows, receiveShadows);
    m_Arguments = arguments;
    m_ArgumentsOffset = argumentsOffset;
}

int32_t IndirectMeshIntermediateRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request)
{
    if (GetMesh() == nullptr)
        return -1;
    int32_t index = -1;
    IndirectMeshNodeData* data =
        AddMeshNode<IndirectMeshNodeData>(queue, request, *GetMesh(), kCustomDrawIndirectMesh, &DrawIndirectNode,
                                          &DrawIndirectNodes, &ReleaseIndirectNode, index);
    if (data == nullptr)
        return -1;
    // Copied into the node, because the draw callback reads the node and not the renderer.
    data->arguments = m_Arguments;
    data->argumentsOffset = m_ArgumentsOffset;
    return index;
}

// Computes one box around all instances, then gives the renderer a sheet holding the matrices and
// the caller's properties. The renderer's own matrix is only the centre of that box; where each
// copy stands comes from the matrix array. A missing mesh or matrix array, or a count of 0 or
// less, draws nothing.
void DrawMeshInstanced(Mesh* mesh, int subMesh, Material* material, int castShadows, bool receiveShadows, int layer,
                       Camera* camera, const Matrix4x4f* matrices, int32_t count, const PropertyValueSheet* block)
{
    if (mesh == nullptr || matrices == nullptr || count <= 0)
        return;
    const float inf = std::numeric_limits<float>::infinity();
    // Starting from an inverted infinite box lets the first instance set both corners; the count
    // check above ensures there is one.
    Vector3f lo(inf, inf, inf);
    Vector3f hi(-inf, -inf, -inf);
    for (int32_t i = 0; i < count; ++i)
    {
        AABB box;
        TransformAABB(mesh->GetBounds(), matrices[i], box);
        const Vector3f a = box.GetMin();
        const Vector3f b = box.GetMax();
        lo = Vector3f(std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z));
        hi = Vector3f(std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z));
    }
    Matrix4x4f matrix;
    AABB local;
    // Centre and half size from the corners: a unit cube drawn at x = 0 and x = 10 gives lo.x =
    // -0.5 and hi.x = 10.5, so the centre is 5 and the half size 5.5.
    PlaceAtBoxCentre(AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f), matrix, local);

    InstancedMeshIntermediateRenderer* renderer = InstancedMeshIntermediateRenderer::Create();
    if (renderer == nullptr)
        return;
    renderer->Initialize(matrix, local, mesh, subMesh, MaterialID(material), layer, castShadows, receiveShadows);
    PropertyValueSheet* values = new PropertyValueSheet(kMemShader);
    // Makes room for the block's entries plus one for the matrix array. The value bytes are
    // reserved the same way: 3 instances need 3 * 64 = 192 bytes besides the block's own.
    values->Reserve((block != nullptr ? block->GetEntryCount() : 0) + 1);
    values->ReserveValueBytes(size_t(count) * sizeof(Matrix4x4f) + (block != nullptr ? block->GetFlattenedSize() : 0));
    if (block != nullptr)
        values->CopyFrom(*block);
    // The matrices are set after the block is copied, so the copy cannot overwrite them; the hash
    // follows once both are in.
    values->SetArray(Names().objectToWorldArray, kShaderPropMatrix, matrices, sizeof(Matrix4x4f), size_t(count));
    values->ComputeHash();
    renderer->SetInstanceValues(values);
    // Drops the reference held since creation; from here the renderer keeps the sheet alive.
    values->Release();
    AddIntermediateRenderer(renderer, camera);
}

// The number of instances is in the device buffer, not known here, so the caller supplies the
// bounds instead of having them computed. An argument buffer id of 0 means no buffer and nothing
// is drawn.
void DrawMeshInstancedIndirect(Mesh* mesh, int subMesh, Material* material, const AABB& bounds,
                               DeviceBufferId arguments, uint32_t argumentsOffset, const PropertyValueSheet* block,
                               int castShadows, bool receiveShadows, int layer, Camera* camera)
{
    if (arguments.m_ID == 0 || mesh == nullptr)
        return;
    IndirectMeshIntermediateRenderer* renderer = IndirectMeshIntermediateRenderer::Create();
    if (renderer == nullptr)
        return;
    Matrix4x4f matrix;
    AABB local;
    PlaceAtBoxCentre(bounds, matrix, local);
    renderer->Initialize(matrix, local, mesh, subMesh, MaterialID(material), layer, castShadows, receiveShadows,
                         arguments, argumentsOffset);
    // The block goes to the renderer as custom properties, since this path has no matrix sheet to
    // merge it into.
    if (block != nullptr)
        renderer->SetCustomProperties(*block);
    AddIntermediateRenderer(renderer, camera);
}

// Passes a sheet to the device as a PropertyValueSheet, whichever concrete type arrives.
void DeviceSheetApplier::ApplySheet(GfxDevice& device, const PropertySheetData& sheet, bool shared)
{
    // Sheets of the shader code go as they are; instancing's own are copied
    // into one for the device.
    PropertyValueSheet* values = const_cast<PropertyValueSheet*>(dynamic_cast<const PropertyValueSheet*>(&sheet));
    // The extra reference matches the one a newly created sheet starts with, so the single Release
    // at the end balances both branches.
    if (values != nullptr)
        values->AddRef();
    else
    {
        values = new PropertyValueSheet(kMemShader);
        // Assigns only the base part, which holds the sheet's data; the reference count of the new
        // object is not part of that assignment. The hash is then computed for the copied content.
        static_cast<PropertySheetData&>(*values) = sheet;
        values->ComputeHash();
    }
    if (shared)
        device.ApplyShaderPropertiesShared(values);
    else
        device.ApplyShaderProperties(values);
    values->Release();
}
