/*
 * Draws billboard assets in batches and ties each renderer to the asset it shows. A renderer
 * caches its asset, joins that asset's user list and takes its bounds and material from it.
 * AdjustRenderMatrix stores the scales and the y angle, which AddAsRenderNode later copies into a
 * render node together with a counted reference to the asset's data. At draw time
 * DrawBillboardNodes groups the nodes into runs, lets jobs fill one chunk per run and draws it.
 * The node's cleanup gives the data reference back.
 */
#include "Runtime/Rendering/Renderers/Billboards/BillboardRenderer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/GfxDevice/Core/DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceImmediate.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Renderers/Billboards/BillboardRuns.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"

namespace
{
constexpr float kTwoPi = 6.2831855f;
// Position, texture coordinates 0 and 1.
constexpr uint32_t kBillboardVertexChannels = (1u << 0) | (1u << 3) | (1u << 4);

const DynamicVertexLayout& BillboardVertexLayout()
{
    static const DynamicVertexLayout layout = []
    {
        DynamicVertexLayout l{};
        // The second number of each entry is the byte offset in BillboardVertex and the last its
        // float count: corner follows 3 floats, so 12, and values follow 5, so 20. They must
        // change along with that struct, as must the channel mask above.
        const uint8_t position[4] = {0, 0, 0, 3};
        const uint8_t corner[4] = {0, 12, 0, 2};
        const uint8_t values[4] = {0, 20, 0, 4};
        std::copy(position, position + 4, l.channels[0]);
        std::copy(corner, corner + 4, l.channels[3]);
        std::copy(values, values + 4, l.channels[4]);
        l.stride = int32_t(sizeof(BillboardVertex));
        return l;
    }();
    return layout;
}

void DrawSingleBillboard(RenderNodeQueue& queue, int32_t nodeIndex, int32_t, void* passArgs)
{
    const uint32_t channels = passArgs != nullptr ? *static_cast<const uint32_t*>(passArgs) : ~0u;
    DrawBillboardNodes(queue, &nodeIndex, 1, channels);
}

void DrawBillboardBatch(RenderNodeQueue& queue, const RenderNodeBatch& batch, uint32_t channelMask)
{
    std::vector<int32_t> nodes(size_t(std::max(batch.count, 0)));
    for (int32_t i = 0; i < batch.count; ++i)
        nodes[size_t(i)] = batch.pairs[i].node;
    DrawBillboardNodes(queue, nodes.data(), batch.count, channelMask);
}

void ReleaseBillboardNode(RenderNodeQueue& queue, int32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    if (auto* data = static_cast<BillboardNodeData*>(node.customData))
    {
        // Gives back the reference taken in AddBillboardAssetRenderNode. Clearing the pointer
        // afterwards makes a second cleanup do nothing and lets DrawBillboardNodes skip the node.
        if (data->data != nullptr)
            data->data->Release();
        data->data = nullptr;
    }
}

// One run's fill: job j writes an equal slice, the last also the remainder.
struct RunFill
{
    const BillboardData* data;
    const BillboardNodeData* const* instances;
    const Vector3f* positions;
    int32_t count;
    int32_t jobs;
    BillboardVertex* vertices;
    uint16_t* indices;

    static void Run(void* user, unsigned job)
    {
        const RunFill& fill = *static_cast<const RunFill*>(user);
        // The division rounds down, so the last job takes what is left: 1537 instances in 3 jobs
        // give slices of 512, and the last covers [1024, 1537), 513 instances.
        const int32_t slice = fill.count / fill.jobs;
        const int32_t first = int32_t(job) * slice;
        const int32_t end = int32_t(job) + 1 == fill.jobs ? fill.count : first + slice;
        FillBillboardGeometry(*fill.data, fill.instances, fill.positions, first, end, fill.vertices, fill.indices);
    }
};
} // namespace

void FillBillboardGeometry(const BillboardData& data, const BillboardNodeData* const* instances,
                           const Vector3f* positions, int32_t first, int32_t end, BillboardVertex* vertices,
                           uint16_t* indices)
{
    const size_t vertexCount = data.vertices.size();
    const size_t indexCount = data.indices.size();
    for (int32_t i = first; i < end; ++i)
    {
        const BillboardNodeData& instance = *instances[i];
        const Vector3f& p = positions[i];
        // Places depend only on i, counted from the start of the run, so jobs with separate ranges
        // write separate parts of the chunk and need no lock.
        const size_t base = size_t(i) * vertexCount;
        BillboardVertex* out = vertices + base;
        for (size_t v = 0; v < vertexCount; ++v)
            out[v] = BillboardVertex{{p.x, p.y, p.z},
                                     {data.vertices[v].x, data.vertices[v].y},
                                     {instance.widthScale, instance.heightScale, instance.rotation, instance.fourth}};
        uint16_t* outIndices = indices + size_t(i) * indexCount;
        // Indices are rebased to the instance's own vertices: with 4 vertices, instance 3 has base
        // 12 and index 2 becomes 14. The sum fits 16 bits because PlanBillboardRuns keeps a run
        // within 65535 vertices.
        for (size_t n = 0; n < indexCount; ++n)
            outIndices[n] = uint16_t(data.indices[n] + base);
    }
}

void DrawBillboardNodes(RenderNodeQueue& queue, const int32_t* nodes, int32_t count, uint32_t channelMask)
{
    GfxDevice* device = GetGfxDevice();
    DynamicGeometryBuffer* buffer = device != nullptr ? device->GetDynamicGeometryBuffer() : nullptr;
    if (buffer == nullptr || count <= 0)
        return;
    // Only the first node's block is applied, and it serves the whole batch.
    if (PropertyValueSheet* block = queue.GetNode(nodes[0]).nodeData.propertyBlock)
        device->ApplyShaderProperties(block);
    // The instances: nodes with both scales above 0.
    std::vector<const BillboardNodeData*> instances;
    std::vector<Vector3f> positions;
    std::vector<BillboardInstanceKey> keys;
    for (int32_t i = 0; i < count; ++i)
    {
        const RenderNode& node = queue.GetNode(nodes[i]);
        const auto* data = static_cast<const BillboardNodeData*>(node.customData);
        // The negated comparison also drops a NaN scale, which a plain <= 0 test would let
        // through.
        if (data == nullptr || data->data == nullptr || !(data->widthScale > 0.0f) || !(data->heightScale > 0.0f))
            continue;
        // The key remembers the place in the filtered lists, not in nodes, because
        // PlanBillboardRuns reorders the keys but not instances or positions.
        keys.push_back({data->data, uint32_t(data->data->vertices.size()), int32_t(instances.size())});
        instances.push_back(data);
        positions.push_back(node.nodeData.worldMatrix.GetPosition());
    }
    const std::vector<BillboardRun> runs = PlanBillboardRuns(keys);
    Matrix4x4f identity;
    identity.SetIdentity();
    // The vertices already hold world positions, so the world matrix must be the identity or the
    // position would be applied twice.
    device->SetWorldMatrixAndType(&identity, 0);
    std::vector<const BillboardNodeData*> runInstances;
    std::vector<Vector3f> runPositions;
    for (const BillboardRun& run : runs)
    {
        const BillboardData& data = *static_cast<const BillboardData*>(keys[size_t(run.first)].data);
        const int32_t vertexCount = int32_t(data.vertices.size());
        const int32_t indexCount = int32_t(data.indices.size());
        runInstances.clear();
        runPositions.clear();
        for (int32_t k = run.first; k < run.first + run.count; ++k)
        {
            runInstances.push_back(instances[size_t(keys[size_t(k)].instance)]);
            runPositions.push_back(positions[size_t(keys[size_t(k)].instance)]);
        }
        DynamicGeometryChunkHandle chunk;
        if (!buffer->GetChunk(int32_t(sizeof(BillboardVertex)), run.count * vertexCount, run.count * indexCount,
                              kTopologyTriangles, &chunk) ||
            chunk.vertexData == nullptr || chunk.indexData == nullptr)
            continue;
        RunFill fill{&data,
                     runInstances.data(),
                     runPositions.data(),
                     run.count,
                     run.jobs,
                     static_cast<BillboardVertex*>(chunk.vertexData),
                     static_cast<uint16_t*>(chunk.indexData)};
        JobGroupHandle fence;
        // The jobs read fill from this stack frame and write into the chunk, so the wait must come
        // before the chunk is released and before the next run reuses runInstances and
        // runPositions.
        SubmitParallelJob(fence, &RunFill::Run, &fill, run.jobs, nullptr);
        WaitForJobGroup(fence);
        buffer->ReleaseChunk(chunk, run.count * vertexCount, run.count * indexCount);
        // The asset's values are applied per run, after the node's block, since a run holds one
        // asset and the next may hold another.
        PropertyValueSheet properties;
        SetBillboardAssetProperties(properties, data);
        device->ApplyShaderProperties(&properties);
        VertexDeclaration* declaration = GetDynamicVertexDeclaration(*device, BillboardVertexLayout(), channelMask);
        buffer->DrawChunk(chunk, channelMask, kBillboardVertexChannels, declaration, nullptr, 0);
    }
}

template <class TransferFunction> void BillboardRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Billboard, "m_Billboard");
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(BillboardRenderer)

BillboardRenderer::BillboardRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererBillboard)
{
    // Lets code that walks the asset's user list get from a node back to its renderer.
    m_UserNode.owner = this;
    SetShadowCastingMode(0);
    SetReceiveShadows(false);
    SetLightProbeUsage(0);
    SetReflectionProbeUsage(0);
}

void BillboardRenderer::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{227, "BillboardRenderer"};
    info.facts.requiredComponents[0] = TypeOf<Transform>();
    RegisterObjectClass<BillboardRenderer>(registry, info);
}

void BillboardRenderer::ResetDefaults()
{
    Super::ResetDefaults();
    SetShadowCastingMode(0);
    SetReceiveShadows(false);
    SetLightProbeUsage(0);
    SetReflectionProbeUsage(0);
}

void BillboardRenderer::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    RefreshCachedBillboard();
}

void BillboardRenderer::BeforeDestroy()
{
    // Unlinked before the base teardown so the asset's list no longer points into this object.
    m_UserNode.RemoveFromList();
    m_Cached = nullptr;
    Super::BeforeDestroy();
}

void BillboardRenderer::SetBillboard(const PPtr<BillboardAsset>& billboard)
{
    if (billboard.GetInstanceID() == m_Billboard.GetInstanceID())
        return;
    m_Billboard = billboard;
    RefreshCachedBillboard();
}

void BillboardRenderer::RefreshCachedBillboard()
{
    // The node can sit in one list at a time, so it leaves the old one before joining the new.
    m_UserNode.RemoveFromList();
    m_Cached = m_Billboard.Resolve();
    // An asset without data has been destroyed and counts as no asset.
    if (m_Cached != nullptr && m_Cached->GetData() == nullptr)
        m_Cached = nullptr;
    if (m_Cached != nullptr)
        m_Cached->AddUser(m_UserNode);
    UpdateLocalBounds();
}

void BillboardRenderer::ForgetBillboard()
{
    m_UserNode.RemoveFromList();
    m_Cached = nullptr;
    UpdateLocalBounds();
}

void BillboardRenderer::UpdateLocalBounds()
{
    BoundsChanged();
}

AABB BillboardRenderer::ComputeLocalAABB() const
{
    if (m_Cached == nullptr)
        return AABB();
    // The depth uses the width as well, since the shape can turn about y. Width 2, height 4 and
    // bottom -1 give centre (0, 1, 0) and half sizes (1, 2, 1), so y runs from -1 to 3.
    const float width = m_Cached->GetWidth(), height = m_Cached->GetHeight();
    return AABB(Vector3f(0, m_Cached->GetBottom() + height * 0.5f, 0),
                Vector3f(width * 0.5f, height * 0.5f, width * 0.5f));
}

void BillboardRenderer::AdjustRenderMatrix(Matrix4x4f& world, int& transformType)
{
    (void)transformType;
    Transform* transform = GetRenderingTransform();
    if (transform == nullptr)
        return;
    // These members are read later by AddAsRenderNode, so this must run first for a node to carry
    // current values; without a transform the earlier values stay.
    const Vector3f scale = transform->GetLossyScale();
    m_WidthScale = scale.x;
    m_HeightScale = scale.y;
    float angle = QuaternionToEuler(transform->GetRotation(), kOrderZXY).y;
    // fmod keeps the sign, so a negative rest gains a full turn: -0.5 becomes about 5.783.
    angle = std::fmod(angle, kTwoPi);
    if (angle < 0.0f)
        angle += kTwoPi;
    m_Rotation = angle;
    const Vector3f position = world.GetPosition();
    // The position is read before SetScale and written back after it, so the matrix ends with both
    // scale and translation.
    world.SetScale(Vector3f(m_WidthScale, m_HeightScale, m_WidthScale));
    world.Get(0, 3) = position.x;
    world.Get(1, 3) = position.y;
    world.Get(2, 3) = position.z;
}

int BillboardRenderer::GetMaterialCount() const
{
    // Counts by ID without resolving: a material that fails to load still counts here, and
    // AddBillboardAssetRenderNode is what rejects it.
    return m_Cached != nullptr && m_Cached->GetMaterial().GetInstanceID() != 0 ? 1 : 0;
}

PPtr<Material> BillboardRenderer::GetMaterial(int) const
{
    return m_Cached != nullptr ? m_Cached->GetMaterial() : PPtr<Material>();
}

int32_t BillboardRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request)
{
    BillboardNodeData values;
    values.widthScale = m_WidthScale;
    values.heightScale = m_HeightScale;
    values.rotation = m_Rotation;
    values.fourth = m_Fourth;
    values.instanceID = GetInstanceID();
    return AddBillboardAssetRenderNode(queue, request, m_Cached, values);
}

int32_t AddBillboardAssetRenderNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request, BillboardAsset* asset,
                                    const BillboardNodeData& values)
{
    // An asset 16-bit indices cannot draw (no vertices or indices, or more
    // than 65535 vertices) adds no node.
    if (asset == nullptr || asset->GetData() == nullptr || asset->GetMaterial().Resolve() == nullptr ||
        !BillboardAssetCanDraw(uint32_t(asset->GetVertexCount()), uint32_t(asset->GetIndexCount())))
        return -1;
    const int32_t index = queue.FillRenderNode(request);
    if (index < 0)
        return index;
    void* memory = queue.AllocateNodeMemory(sizeof(BillboardNodeData));
    if (memory == nullptr)
        return -1;
    BillboardNodeData* data = new (memory) BillboardNodeData(values);
    // The node holds its own reference, so the draw and its jobs can read the data even if the
    // asset is changed or destroyed meanwhile; ReleaseBillboardNode returns it.
    data->data = asset->GetData();
    data->data->Retain();
    RenderNode& node = queue.GetNode(index);
    node.customData = data;
    node.draw = &DrawSingleBillboard;
    node.batchDraw = &DrawBillboardBatch;
    node.cleanup = &ReleaseBillboardNode;
    node.batchFlags = 1;
    return index;
}
