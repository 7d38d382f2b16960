/*
 * Builds line and trail ribbons as triangle strips for one camera view and draws them from the
 * device's dynamic geometry buffer. AddRibbonNodes gathers a run of renderers and prepares them as
 * a batch; ScheduleRibbonJobs starts the vertex jobs and notes in each line's cache where its
 * vertices will lie. Node creation then copies that cache into the render node, so preparing must
 * come before adding. The draw callbacks wait for the jobs and skip nodes whose chunk is gone.
 * Jobs hold references to parameters and points, and the setters copy shared records before
 * writing, so a line can change while its old state is being built.
 */
#include "Runtime/Rendering/Renderers/Lines/LineRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/OldFieldNames.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceImmediate.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GeometryJobBlock.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Scene/CameraAccess.h"
#include "Runtime/Rendering/Sprites/SpriteVertex.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Renderers/Lines/LineAnimationBindings.h"
#include "Runtime/Rendering/Renderers/Lines/LineBuilder.h"
#include "Runtime/Rendering/Renderers/RendererUpdater.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"

namespace
{
// One line's build: its references, matrices and points.
struct LineJobRecord
{
    // Its pointers are counted references, taken in ScheduleRibbonJobs and given back in
    // FinishLineJobs.
    RibbonRequest request;
    // For a ring, points is null here, and RunLineJob works on a copy with the gathered points
    // filled in.
    LineBuildInput input;
};

// The one temporary block of a batch: job data pointers, descriptors, records.
using LineJobBlock = GeometryJobBlock<LineJobRecord>;

// Writes the vertices of one record. The space at the destination was sized from
// request.pointCount, so for a ring that count has to equal the points gathered here: the current
// position plus the live ones.
void RunLineJob(void* jobData, GeometryJobDescriptor* descriptor)
{
    LineJobRecord& record = *static_cast<LineJobRecord*>(jobData);
    if (descriptor->vertexDestination == nullptr)
        return;
    SpriteVertex* out = static_cast<SpriteVertex*>(descriptor->vertexDestination);
    const RibbonRequest& request = record.request;
    if (request.ring == nullptr)
    {
        BuildLine(record.input, out);
        return;
    }
    // The current position, then the live points from the newest to the oldest.
    const std::vector<TrailPoint>& ring = request.ring->points;
    const size_t length = ring.size();
    std::vector<Vector3f> points;
    points.reserve(size_t(request.live) + 1);
    points.push_back(request.current);
    // Walks backwards with wrap-around. With oldest 3, live 3 and a ring of 4, k runs 2, 1, 0 and
    // reads slots 1, 0, 3. The length test guards the modulo against an empty ring.
    for (int32_t k = request.live - 1; k >= 0 && length > 0; --k)
        points.push_back(ring[(size_t(request.oldest) + size_t(k)) % length].position);
    // The gathered points live only as long as this call, so their address goes into a local copy
    // and not into the record.
    LineBuildInput input = record.input;
    input.points = points.data();
    input.pointCount = int32_t(points.size());
    BuildLine(input, out);
}

// Gives back the references of a whole batch. This can be the last reference, when a renderer was
// destroyed or moved to a private copy while its jobs ran, and then the record is deleted here.
void FinishLineJobs(void** jobData)
{
    if (jobData == nullptr)
        return;
    LineJobBlock* block = LineJobBlock::FromData(jobData);
    for (int32_t i = 0; i < block->count; ++i)
    {
        const RibbonRequest& request = block->records[i].request;
        request.parameters->Release();
        if (request.positions != nullptr)
            request.positions->Release();
        if (request.ring != nullptr)
            request.ring->Release();
    }
    // The block goes last because the requests read above are stored in it.
    LineJobBlock::Release(block);
}

// Compares bits, not values: 0 and -0 count as different, which costs a rebuild at worst, while a
// NaN equals the same NaN and doesn't force one.
bool SameBits(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(a.m_Data, b.m_Data, sizeof(a.m_Data)) == 0;
}

// Falls back to identity when the matrix can't be inverted, so callers get a usable matrix and no
// error.
Matrix4x4f Inverse(const Matrix4x4f& m)
{
    Matrix4x4f out;
    if (!InvertMatrix4x4Full(m, out))
        out.SetIdentity();
    return out;
}

} // namespace

// The current camera's view, for lines drawn by its render loop.
bool GetCurrentRibbonView(Matrix4x4f& worldToCamera, Matrix4x4f& worldToClip, uint32_t& cullingMask)
{
    CameraRegistry* registry = GetCameraRegistry();
    const Camera* camera = registry != nullptr ? registry->GetCurrentCamera() : nullptr;
    // The outputs stay untouched here, so the caller must check the result before using them.
    if (camera == nullptr)
        return false;
    CameraAccessInterface& cameras = CameraAccessSeam().Get();
    worldToCamera = cameras.GetWorldToCameraMatrix(*camera);
    worldToClip = cameras.GetWorldToClipMatrix(*camera);
    cullingMask = cameras.GetCullingMask(*camera);
    return true;
}

namespace
{

void PrepareLines(Renderer* const* renderers, int count, const Matrix4x4f& worldToCamera, const Matrix4x4f& worldToClip,
                  uint32_t cullingMask)
{
    std::vector<LineRenderer*> lines;
    // The downcast holds because AddRibbonNodes was given kRendererLine and collects only
    // renderers of that kind.
    for (int i = 0; i < count; ++i)
        lines.push_back(static_cast<LineRenderer*>(renderers[i]));
    LineRenderer::PrepareLineGeometry(lines.data(), count, worldToCamera, worldToClip, cullingMask);
}

int32_t AddLine(Renderer& renderer, RenderNodeQueue& queue, const RenderNodeAddRequest& request,
                RenderNodeListContext* list)
{
    return static_cast<LineRenderer&>(renderer).AddNode(queue, request, list);
}

void AddLineNodes(RenderNodeListContext& list, bool onJob)
{
    AddRibbonNodes(list, onJob, kRendererLine, &PrepareLines, &AddLine);
}

void AddLineNodesOnMainThread(RenderNodeListContext& list)
{
    AddLineNodes(list, false);
}

void AddLineNodesOnJob(RenderNodeListContext& list)
{
    AddLineNodes(list, true);
}

// Draws the part of a chunk that belongs to one node. A node whose line was never built, or whose
// chunk the buffer no longer holds, draws nothing.
void DrawNodeGeometry(GfxDevice& device, const RenderNode& node, uint32_t channels)
{
    if (node.customData == nullptr)
        return;
    const LineNodeData& data = *static_cast<const LineNodeData*>(node.customData);
    DynamicGeometryBuffer* buffer = device.GetDynamicGeometryBuffer();
    if (buffer == nullptr || !buffer->IsHandleValid(data.cache.chunk) || data.vertexCount <= 0)
        return;
    // The vertices were already brought to world space by BuildLine, so applying the renderer's
    // matrix would transform them twice.
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetWorldMatrixAndType(&identity, 0);
    if (node.nodeData.propertyBlock != nullptr)
        device.ApplyShaderProperties(node.nodeData.propertyBlock);
    const int32_t stride = int32_t(sizeof(SpriteVertex));
    // Lines of a batch share one chunk; the byte offset from the node's cache copy picks out this
    // line's vertices.
    const DynamicGeometryDrawRange range{stride, int32_t(data.cache.byteOffset), data.vertexCount, 0, 0};
    VertexDeclaration* declaration = GetDynamicVertexDeclaration(device, SpriteVertexLayout(), channels);
    buffer->DrawChunk(data.cache.chunk, channels, kSpriteVertexChannels, declaration, &range, 1);
}
} // namespace

// Ribbon nodes need the device for their geometry: they are added on the
// main thread, one prepared batch per run of renderers of the kind.
void AddRibbonNodes(RenderNodeListContext& list, bool onJob, uint32_t kind, RibbonPrepare prepare, RibbonAddNode add)
{
    // On a job the entries are only put off until the main thread. The loop doesn't advance past a
    // deferred entry itself but leaves that to DeferRenderNodeEntry.
    if (onJob)
    {
        while (list.cursor < list.end)
        {
            const SceneNode& node = list.CurrentNode();
            if (node.source == nullptr || (node.flags & SceneNodeFlags::kRemovalPending))
            {
                ++list.cursor;
                continue;
            }
            // An entry of another kind ends the run, and the cursor stays on it for whoever
            // handles that kind.
            if (node.source->GetKind() != kind)
                break;
            DeferRenderNodeEntry(list);
        }
        return;
    }
    std::vector<Renderer*> run;
    // Looks ahead with an index of its own, so the cursor still stands at the start of the run for
    // the second pass below. Both passes must skip and stop by the same tests.
    for (int32_t at = list.cursor; at < list.end; ++at)
    {
        const SceneNode& node = list.nodes[list.visibleIndices[at]];
        if (node.source == nullptr || (node.flags & SceneNodeFlags::kRemovalPending))
            continue;
        if (node.source->GetKind() != kind)
            break;
        run.push_back(static_cast<Renderer*>(node.source));
    }
    Matrix4x4f worldToCamera, worldToClip;
    uint32_t cullingMask = 0;
    // Without a current camera nothing is built, yet the nodes are still added with the cache
    // their renderer has; the draw decides by the chunk handle.
    if (!run.empty() && GetCurrentRibbonView(worldToCamera, worldToClip, cullingMask))
    {
        // A light's casters face the light; clip space and mask stay the camera's.
        if (const Matrix4x4f* view = list.queue->GetGeometryView())
            worldToCamera = *view;
        // Must run before the nodes are added, since they copy the cache it fills. The view passed
        // here is stored in that cache, so geometry turned to a light isn't taken for geometry
        // turned to the camera.
        prepare(run.data(), int(run.size()), worldToCamera, worldToClip, cullingMask);
    }
    while (list.cursor < list.end)
    {
        const SceneNode& node = list.CurrentNode();
        if (node.source == nullptr || (node.flags & SceneNodeFlags::kRemovalPending))
        {
            ++list.cursor;
            continue;
        }
        if (node.source->GetKind() != kind)
            break;
        Renderer& renderer = *static_cast<Renderer*>(node.source);
        const int32_t added = add(renderer, *list.queue, {&renderer, list.CurrentLODFade(), list.nextNode}, &list);
        // A negative result means no node was added and the slot stays free for the next renderer;
        // a result of 7 moves the next slot to 8.
        if (added >= 0)
            list.nextNode = added + 1;
        ++list.cursor;
    }
}

// ---- draw callbacks ----

void DrawDynamicGeometryNode(RenderNodeQueue& queue, int32_t nodeIndex, int32_t, void* passArgs)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // The builder jobs of the frame must be done and their chunk closed.
    device->FinishPendingJobChunk();
    // Without pass arguments no channel is masked out.
    const uint32_t channels = passArgs != nullptr ? *static_cast<const uint32_t*>(passArgs) : ~0u;
    DrawNodeGeometry(*device, queue.GetNode(nodeIndex), channels);
}

void DrawDynamicGeometryNodes(RenderNodeQueue& queue, const RenderNodeBatch& batch, uint32_t channelMask)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // One wait covers the whole batch. The nodes are still drawn one by one, since each has its
    // own offset and property block.
    device->FinishPendingJobChunk();
    for (int32_t i = 0; i < batch.count; ++i)
        DrawNodeGeometry(*device, queue.GetNode(batch.pairs[i].node), channelMask);
}

// Tells whether built vertices can be used again: their chunk must still be held by the buffer,
// and view, clip matrix and culling mask must be those of the build. A camera-facing ribbon is
// widened in camera space, so a moved camera needs new vertices.
bool IsLineGeometryCacheValid(const LineGeometryCache& cache, const Matrix4x4f& worldToCamera,
                              const Matrix4x4f& worldToClip, uint32_t cullingMask)
{
    GfxDevice* device = GetGfxDevice();
    DynamicGeometryBuffer* buffer = device != nullptr ? device->GetDynamicGeometryBuffer() : nullptr;
    return buffer != nullptr && buffer->IsHandleValid(cache.chunk) && cache.cullingMask == cullingMask &&
           SameBits(cache.worldToCamera, worldToCamera) && SameBits(cache.worldToClip, worldToClip);
}

// Adds a node for geometry that was prepared earlier. Returns the node's index, or a negative
// value when none could be made.
int32_t AddLineGeometryNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request, RenderNodeListContext* list,
                            const LineGeometryCache& cache, int32_t vertexCount, int32_t batchKey)
{
    const int32_t index = queue.FillRenderNode(request, list);
    if (index < 0)
        return index;
    // Node data comes from the list when one is being filled and from the queue otherwise; the
    // node keeps a bare pointer to it.
    void* memory =
        list != nullptr ? list->Allocate(sizeof(LineNodeData)) : queue.AllocateNodeMemory(sizeof(LineNodeData));
    if (memory == nullptr)
        return -1;
    LineNodeData* data = new (memory) LineNodeData();
    // Copied by value, because a later build for another view overwrites the renderer's single
    // cache while this node still needs its own chunk and offset.
    data->cache = cache;
    data->vertexCount = vertexCount;
    RenderNode& node = queue.GetNode(index);
    node.customData = data;
    node.draw = &DrawDynamicGeometryNode;
    node.batchDraw = &DrawDynamicGeometryNodes;
    node.batchFlags = 1;
    node.batchKey = batchKey;
    return index;
}

void TrailPointRing::Release()
{
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

// Gives the caller a ring it may write to while jobs go on reading the old one. The caller's
// pointer is redirected, so copies of it made earlier must not be used for writing.
TrailPointRing* UnshareTrailPointRing(TrailPointRing*& p)
{
    if (p->refCount.load(std::memory_order_acquire) > 1)
    {
        TrailPointRing* copy = new TrailPointRing(*p);
        p->Release();
        p = copy;
    }
    return p;
}

// ---- LineRenderer ----

LineRenderer::LineRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererLine), m_Parameters(new LineParameters(label)),
      m_Positions(new LinePositions(label))
{
    // Has to follow the base constructor, whose flags it edits: lines start with the motion
    // vector, reflection probe and light probe bits cleared.
    GetNodeData().flags &=
        ~(RendererFlags::kMotionVectorsMask | RendererFlags::kReflectionProbeMask | RendererFlags::kLightProbeMask);
}

LineRenderer::~LineRenderer()
{
    // Drops only the renderer's own references; jobs still running keep the records alive until
    // FinishLineJobs.
    m_Parameters->Release();
    m_Positions->Release();
}

template <class TransferFunction> void LineRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsReading())
    {
        // Reading overwrites the records in place, so they must be private first. Writing leaves
        // them shared, as it only looks at them.
        UnshareLinePositions(m_Positions);
        UnshareLineParameters(m_Parameters);
    }
    transfer.Transfer(m_Positions->points, "m_Positions");
    transfer.Transfer(*m_Parameters, "m_Parameters");
    transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace");
    // Pads after the bool so that the data that follows starts aligned.
    transfer.Align();
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(LineRenderer)

void LineRenderer::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    // The bounds depend on the points and parameters, which loading has just replaced.
    BoundsChanged();
}

void LineRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    GetWritableParameters().CheckConsistency();
}

void LineRenderer::Reset()
{
    Super::Reset();
    m_UseWorldSpace = true;
    // A line of length 1 along z, with the two points that are the fewest a ribbon can be built
    // from.
    UnshareLinePositions(m_Positions)->points.assign({Vector3f(0, 0, 0), Vector3f(0, 0, 1)});
    GetWritableParameters().ResetDefaults();
    BoundsChanged();
}

// Changes the number of points, keeping those that fit and putting new ones at the origin. A
// negative count is reported and then treated as 0, which still returns true; false means the
// memory ran out.
bool LineRenderer::SetVertexCount(int count)
{
    if (count < 0)
    {
        ErrorString("LineRenderer.SetVertexCount: Vertex count can't be set to negative value!");
        count = 0;
    }
    // A count whose positions cannot be allocated is refused; the line keeps its positions.
    try
    {
        // Unsharing is inside the try as well, since copying a shared array allocates just as
        // growing it does.
        UnshareLinePositions(m_Positions)->points.resize(size_t(count), Vector3f(0, 0, 0));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    BoundsChanged();
    return true;
}

// An index out of range is reported and changes no point; the line never grows here, so
// SetVertexCount has to make room first.
void LineRenderer::SetPosition(int index, const Vector3f& position)
{
    LinePositions& positions = *UnshareLinePositions(m_Positions);
    if (index < 0 || size_t(index) >= positions.points.size())
        ErrorString("LineRenderer.SetPosition index out of bounds!");
    else
        positions.points[size_t(index)] = position;
    BoundsChanged();
}

Vector3f LineRenderer::GetPosition(int index) const
{
    if (index < 0 || size_t(index) >= m_Positions->points.size())
    {
        ErrorString("LineRenderer.GetPosition index out of bounds!");
        return Vector3f(0, 0, 0);
    }
    return m_Positions->points[size_t(index)];
}

void LineRenderer::SetPositions(const Vector3f* positions, int length)
{
    LinePositions& own = *UnshareLinePositions(m_Positions);
    // The line keeps its number of points: 5 values for a line of 3 write 3, 2 values write the
    // first 2, and a negative length writes none.
    const size_t count = std::min(size_t(std::max(length, 0)), own.points.size());
    if (positions != nullptr)
        std::copy(positions, positions + count, own.points.begin());
    BoundsChanged();
}

// Copies as many points as fit and returns that number: a buffer of 2 for a line of 5 logs an
// error and gives 2. With a null buffer nothing is copied, but the count is still returned.
int LineRenderer::GetPositions(Vector3f* positions, int length) const
{
    const size_t have = m_Positions->points.size();
    size_t count = have;
    if (size_t(std::max(length, 0)) < have)
    {
        ErrorString("LineRenderer.GetPositions array is too small!");
        count = size_t(std::max(length, 0));
    }
    if (positions != nullptr)
        std::copy(m_Positions->points.begin(), m_Positions->points.begin() + long(count), positions);
    return int(count);
}

void LineRenderer::SetUseWorldSpace(bool value)
{
    // The stored points aren't converted; the same numbers are now read in the other space, which
    // moves the line and so its bounds.
    m_UseWorldSpace = value;
    BoundsChanged();
}

// Must agree with the count ScheduleRibbonJobs reserves, or the draw would cover the wrong range.
// For 3 points, 2 corner and 1 cap vertices it is 6 + 4 + 12 = 22.
int32_t LineRenderer::GetGeometryVertexCount() const
{
    return LineVertexCount(int32_t(m_Positions->points.size()), m_Parameters->numCornerVertices,
                           m_Parameters->numCapVertices);
}

// Boxes the points, pads the box by half the width multiplier and expresses it in the transform's
// space. Points (0,0,0) and (0,0,1) with multiplier 1 give centre (0,0,0.5) and extent (0.5,0.5,1)
// before any change of space.
AABB LineRenderer::ComputeLocalAABB() const
{
    const auto& points = m_Positions->points;
    const float grow = m_Parameters->widthMultiplier * 0.5f;
    Matrix4x4f world;
    world.SetIdentity();
    if (const Transform* transform = GetRenderingTransform())
        world = transform->GetLocalToWorldMatrix();
    // Zero extents at the transform's position.
    if (points.empty())
        return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    // Starting from an inverted infinite box lets the first point set both limits, with no special
    // case for it.
    Vector3f low(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                 std::numeric_limits<float>::infinity());
    Vector3f high = -low;
    for (const Vector3f& p : points)
        for (int k = 0; k < 3; ++k)
        {
            low[k] = std::min(low[k], p[k]);
            high[k] = std::max(high[k], p[k]);
        }
    const Vector3f center = (high + low) * 0.5f;
    const Vector3f extent = (high - low) * 0.5f + Vector3f(grow, grow, grow);
    if (!m_UseWorldSpace)
        return AABB(center, extent);
    // The world box taken into the transform's space.
    Matrix4x4f rotationScale = world;
    // The translation is taken out here because the centre has it subtracted below, and extents
    // must not be shifted at all.
    rotationScale[12] = rotationScale[13] = rotationScale[14] = 0.0f;
    // A scale of zero on some axis leaves nothing to invert, so the box is returned without the
    // change of space.
    if (std::fabs(rotationScale.GetDeterminant()) <= 1e-30f)
        return AABB(center, extent);
    const Matrix4x4f inverse = Inverse(rotationScale);
    const Vector3f localCenter = inverse.MultiplyPoint3(center - world.GetPosition());
    Vector3f localExtent;
    // Absolute values give the axis-aligned box around the turned box. At 45 degrees about z, an
    // extent of (1,1,0) grows to about 1.414 in x and y.
    for (int r = 0; r < 3; ++r)
        localExtent[r] = std::fabs(inverse.Get(r, 0)) * extent.x + std::fabs(inverse.Get(r, 1)) * extent.y +
                         std::fabs(inverse.Get(r, 2)) * extent.z;
    return AABB(localCenter, localExtent);
}

// Builds one batch: a record and a descriptor for each request, then a single scheduling call,
// then the shared chunk handle for the caches. Requests need valid parameters and cache pointers;
// positions and ring may be null.
void ScheduleRibbonJobs(const RibbonRequest* requests, int count, const Matrix4x4f& worldToCamera,
                        const Matrix4x4f& worldToClip, uint32_t cullingMask)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || count <= 0)
        return;
    LineJobBlock* block = LineJobBlock::Create(count);
    // The caches haven't been touched yet, so the lines keep what they had.
    if (block == nullptr)
        return;
    const Matrix4x4f cameraToWorld = Inverse(worldToCamera);
    const bool swap = GetGraphicsCaps().needsToSwizzleVertexColors;
    // Runs through the chunk in request order, with the lines' vertices end to end. Lines of 6 and
    // 22 vertices start at vertex 0 and 6, and a third at 28, each times the vertex size.
    uint32_t offset = 0;
    for (int i = 0; i < count; ++i)
    {
        const RibbonRequest& request = requests[i];
        const LineParameters& parameters = *request.parameters;
        const int32_t vertices =
            LineVertexCount(request.pointCount, parameters.numCornerVertices, parameters.numCapVertices);
        Matrix4x4f worldToAlignment, alignmentToWorld;
        if (parameters.alignment == 0)
        {
            // In camera space the x-y plane is parallel to the screen, so widening there makes the
            // ribbon face the viewer.
            worldToAlignment = worldToCamera;
            alignmentToWorld = cameraToWorld;
        }
        else
        {
            alignmentToWorld = request.rendererWorld;
            worldToAlignment = Inverse(request.rendererWorld);
        }
        Matrix4x4f pointToAlignment = worldToAlignment;
        // Local points need the step to world space first. For a ribbon in the transform's own
        // plane the two matrices cancel out, and the points stay as they are apart from rounding.
        if (!request.pointsInWorld)
            MultiplyMatrices4x4(worldToAlignment, request.rendererWorld, pointToAlignment);

        // Read before Add, so that descriptor k and record k describe the same line.
        const int32_t k = block->count;
        LineJobRecord& record = block->Add();
        record.request = request;
        // The jobs outlive this call. The extra references keep the data alive and make the
        // Unshare functions copy it, so a setter can't change it under a running job.
        record.request.parameters->AddRef();
        if (request.positions != nullptr)
            request.positions->AddRef();
        if (request.ring != nullptr)
            request.ring->AddRef();
        record.input.parameters = request.parameters;
        // This bare pointer into the array stays valid because of the reference just taken: a
        // resize meanwhile happens in a copy.
        record.input.points = request.positions != nullptr ? request.positions->points.data() : nullptr;
        record.input.pointCount = request.pointCount;
        record.input.pointToAlignment = pointToAlignment;
        record.input.alignmentToWorld = alignmentToWorld;
        record.input.swapRedBlue = swap;
        block->descriptors[k] = GeometryJobDescriptor{nullptr, nullptr, vertices, 0, int32_t(sizeof(SpriteVertex))};

        LineGeometryCache& cache = *request.cache;
        cache.byteOffset = offset;
        offset += uint32_t(vertices) * uint32_t(sizeof(SpriteVertex));
        cache.worldToCamera = worldToCamera;
        cache.worldToClip = worldToClip;
        cache.cullingMask = cullingMask;
    }
    device->ScheduleGeometryJobs(&RunLineJob, &FinishLineJobs, block->data, block->descriptors, count,
                                 kTopologyTriangleStrip, nullptr);
    // The handle is asked for after scheduling, when the batch has its chunk. The lines get the
    // same handle and differ in their byte offsets.
    const DynamicGeometryChunkHandle chunk = device->GetPendingGeometryChunk();
    for (int i = 0; i < count; ++i)
        requests[i].cache->chunk = chunk;
}

// Collects the lines that need new vertices and schedules them together. Lines with fewer than two
// points or a still valid cache are left out; if none remain, the scheduling call returns at once.
void LineRenderer::PrepareLineGeometry(LineRenderer* const* lines, int count, const Matrix4x4f& worldToCamera,
                                       const Matrix4x4f& worldToClip, uint32_t cullingMask)
{
    std::vector<RibbonRequest> requests;
    for (int i = 0; i < count; ++i)
    {
        LineRenderer& line = *lines[i];
        const int32_t n = int32_t(line.m_Positions->points.size());
        if (n < 2 || IsLineGeometryCacheValid(line.m_Cache, worldToCamera, worldToClip, cullingMask))
            continue;
        RibbonRequest request;
        // Points into the renderer itself, so the lines have to stay alive until the scheduling
        // call below has filled their caches.
        request.cache = &line.m_Cache;
        request.parameters = line.m_Parameters;
        request.positions = line.m_Positions;
        request.pointCount = n;
        request.pointsInWorld = line.m_UseWorldSpace;
        request.rendererWorld = line.GetTransformInfo().worldMatrix;
        requests.push_back(request);
    }
    ScheduleRibbonJobs(requests.data(), int(requests.size()), worldToCamera, worldToClip, cullingMask);
}

// Prepares this line alone for a given camera, whichever camera is current. It is the counterpart
// of AddAsRenderNode, which builds nothing and uses the cache as it finds it.
void LineRenderer::PrepareForCamera(const Camera& camera)
{
    LineRenderer* self = this;
    CameraAccessInterface& cameras = CameraAccessSeam().Get();
    PrepareLineGeometry(&self, 1, cameras.GetWorldToCameraMatrix(camera), cameras.GetWorldToClipMatrix(camera),
                        cameras.GetCullingMask(camera));
}

int32_t LineRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request)
{
    return AddNode(queue, request, nullptr);
}

int32_t LineRenderer::AddNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request, RenderNodeListContext* list)
{
    // Such a line has no geometry; the -1 makes AddRibbonNodes keep the node slot for the next
    // renderer.
    if (m_Positions->points.size() < 2)
        return -1;
    return AddLineGeometryNode(queue, request, list, m_Cache, GetGeometryVertexCount(), 6);
}

void LineRenderer::InitializeClass()
{
    // Lets data saved with the field name m_WorldSpace load into m_UseWorldSpace.
    RegisterRenamedField("LineRenderer", "m_WorldSpace", "m_UseWorldSpace");
    RegisterRenderNodeKindCallbacks(kRendererLine, &AddLineNodesOnMainThread, &AddLineNodesOnJob, nullptr, nullptr);
    RegisterLineRendererAnimationBinding();
}

// Undoes InitializeClass: clearing the callbacks keeps the render loop from calling into a class
// that has been shut down.
void LineRenderer::CleanupClass()
{
    RegisterRenderNodeKindCallbacks(kRendererLine, nullptr, nullptr, nullptr, nullptr);
    UnregisterLineRendererAnimationBinding();
}

void LineRenderer::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{120, "LineRenderer"};
    // The transform supplies the matrix for local points and for ribbons that don't face the
    // camera.
    info.facts.requiredComponents[0] = TypeOf<Transform>();
    info.initCallback = &LineRenderer::InitializeClass;
    info.cleanupCallback = &LineRenderer::CleanupClass;
    RegisterObjectClass<LineRenderer>(registry, info);
}
