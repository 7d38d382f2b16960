/*
 * Records a moving transform's world positions as timed points in a ring and hands the live ones
 * over as ribbon geometry for a view. Each transform update adds a point, drops expired ones and
 * refreshes the world box that the local bounds are made from. Rendering first runs the prepare
 * step, which requests geometry for trails whose cache does not fit the view, and then adds nodes
 * that draw from that cache. Ring and parameters are reference counted and shared with builder
 * jobs, so every write to them goes through an unshare call first. A trail that empties with
 * autodestruct on has its game object destroyed, by way of a locked list when this is noticed off
 * the main thread.
 */
#include "Runtime/Rendering/Renderers/Lines/TrailRenderer.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Renderers/Lines/LineAnimationBindings.h"
#include "Runtime/Rendering/Renderers/Lines/LineBuilder.h"
#include "Runtime/Rendering/Renderers/RendererUpdater.h"

namespace
{
// Trails that ran out of points on a worker: their objects are destroyed
// from the main thread at the next renderer update.
std::mutex s_PendingMutex;
// Instance ids, read and written only under s_PendingMutex.
std::vector<int32_t> s_PendingDestroys;

// Works from an id because the trail may be gone by the time a queued entry is handled; in that
// case nothing is destroyed.
void DestroyGameObjectOf(int32_t trailInstanceID)
{
    TrailRenderer* trail = ObjectCast<TrailRenderer>(Object::FindByInstanceID(trailInstanceID));
    if (trail != nullptr && trail->GetGameObject() != nullptr)
        DestroyObjectDelayed(trail->GetGameObject(), -100.0f);
}

void DestroyPendingTrailObjects(RendererSet*, int32_t)
{
    std::vector<int32_t> pending;
    {
        // The list is swapped out under the lock and worked through after it, so workers adding
        // ids wait only for the swap and not for the destruction of objects.
        std::lock_guard<std::mutex> lock(s_PendingMutex);
        pending.swap(s_PendingDestroys);
    }
    for (int32_t id : pending)
        DestroyGameObjectOf(id);
}

// The old layout's five colours: "m_Color[0]" to "m_Color[4]".
struct DeprecatedTrailColors
{
    PackedLineColor colors[5];
    static const char* GetTypeString() { return "DeprecatedColors"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[5] = {"m_Color[0]", "m_Color[1]", "m_Color[2]", "m_Color[3]", "m_Color[4]"};
        for (int i = 0; i < 5; ++i)
            transfer.Transfer(colors[i], kNames[i]);
    }
};

void PrepareTrails(Renderer* const* renderers, int count, const Matrix4x4f& worldToCamera,
                   const Matrix4x4f& worldToClip, uint32_t cullingMask)
{
    // An array of Renderer pointers cannot be passed as an array of TrailRenderer pointers, so
    // each one is cast into a new array. The cast relies on the run holding trail renderers only.
    std::vector<TrailRenderer*> trails;
    for (int i = 0; i < count; ++i)
        trails.push_back(static_cast<TrailRenderer*>(renderers[i]));
    TrailRenderer::PrepareTrailGeometry(trails.data(), count, worldToCamera, worldToClip, cullingMask);
}

int32_t AddTrail(Renderer& renderer, RenderNodeQueue& queue, const RenderNodeAddRequest& request,
                 RenderNodeListContext* list)
{
    return static_cast<TrailRenderer&>(renderer).AddNode(queue, request, list);
}

void AddTrailNodesOnMainThread(RenderNodeListContext& list)
{
    AddRibbonNodes(list, false, kRendererTrail, &PrepareTrails, &AddTrail);
}

void AddTrailNodesOnJob(RenderNodeListContext& list)
{
    AddRibbonNodes(list, true, kRendererTrail, &PrepareTrails, &AddTrail);
}
} // namespace

TrailRenderer::TrailRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererTrail), m_Ring(new TrailPointRing(label)), m_Parameters(new LineParameters(label))
{
    GetNodeData().flags &= ~(RendererFlags::kReflectionProbeMask | RendererFlags::kLightProbeMask);
}

TrailRenderer::~TrailRenderer()
{
    // Gives up this object's references only; a builder job still holding one keeps the data alive
    // until it releases its own.
    m_Parameters->Release();
    m_Ring->Release();
}

template <class TransferFunction> void TrailRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // The parameters are read in place below, so they must first be split from any copy that a job
    // is still reading.
    if constexpr (TransferFunction::IsReading())
        UnshareLineParameters(m_Parameters);
    float startWidth = 1.0f, endWidth = 1.0f;
    DeprecatedTrailColors colors;
    const bool old = transfer.IsVersionAtMost(1);
    if (old)
    {
        transfer.Transfer(startWidth, "m_StartWidth");
        transfer.Transfer(endWidth, "m_EndWidth");
        transfer.Transfer(colors, "m_Colors");
    }
    transfer.Transfer(m_Time, "m_Time");
    transfer.Transfer(*m_Parameters, "m_Parameters");
    transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
    transfer.Transfer(m_Autodestruct, "m_Autodestruct");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        if (old)
        {
            LineParameters& parameters = *m_Parameters;
            // The larger width becomes the multiplier and the curve holds fractions of it. Widths
            // 2 and 0.5 give multiplier 2 with keys 1 and 0.25. The floor of 1 avoids a division
            // by zero and leaves small widths as they are: 0.4 and 0.2 give multiplier 1 with keys
            // 0.4 and 0.2.
            parameters.widthMultiplier = std::max(std::max(startWidth, endWidth), 1.0f);
            const KeyframeTpl<float> keys[2] = {KeyframeTpl<float>(0.0f, startWidth / parameters.widthMultiplier),
                                                KeyframeTpl<float>(1.0f, endWidth / parameters.widthMultiplier)};
            parameters.widthCurve.AssignKeys(keys, keys + 2);
            GradientColorKey colorKeys[5];
            GradientAlphaKey alphaKeys[5];
            for (int i = 0; i < 5; ++i)
            {
                const ColorRGBA32 c = colors.colors[i].value;
                // The five colours sit at times 0, 0.25, 0.5, 0.75 and 1. Alpha goes into its own
                // keys, so the colour keys are opaque: bytes 255, 0, 0, 51 give a red colour key
                // and an alpha key of 0.2.
                colorKeys[i] = {ColorRGBA(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f), float(i) * 0.25f};
                alphaKeys[i] = {c.a / 255.0f, float(i) * 0.25f};
            }
            parameters.colorGradient.SetKeys(colorKeys, 5, alphaKeys, 5);
        }
        // With autodestruct off, points seen earlier are forgotten, so switching it on later
        // destroys nothing until the trail has had live points again.
        if (!m_Autodestruct)
            m_HadPoints = false;
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(TrailRenderer)

void TrailRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    GetWritableParameters().CheckConsistency();
}

void TrailRenderer::Reset()
{
    Super::Reset();
    m_Time = 5.0f;
    m_MinVertexDistance = 0.1f;
    GetWritableParameters().ResetDefaults();
    Clear();
}

// Without a time manager all times are 0, so with a positive m_Time no point recorded that way
// expires.
double TrailRenderer::CurrentTime() const
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

void TrailRenderer::Clear()
{
    // Assigning a new vector also gives up the storage. The ring length is then 0, which equals
    // the live count, so the next AddPosition takes the growing path and never divides by a zero
    // length.
    UnshareTrailPointRing(m_Ring)->points = std::vector<TrailPoint>();
    m_LiveCount = 0;
    m_NewestIndex = 0;
    m_OldestIndex = 0;
    m_PointBox = MinMaxAABB();
    m_PointsChanged = true;
}

void TrailRenderer::AddPosition(const Vector3f& position)
{
    if (m_LiveCount > 0)
    {
        const Vector3f& newest = m_Ring->points[size_t(m_NewestIndex)].position;
        const double dx = double(position.x) - newest.x, dy = double(position.y) - newest.y,
                     dz = double(position.z) - newest.z;
        // Squared distances are compared, which saves the root. With a minimum of 0.1 the limit is
        // 0.01, so a move of 0.05 (0.0025) records nothing; a move exactly at the limit is dropped
        // too.
        const float distance = float(dx * dx + dy * dy + dz * dz);
        const float limit = float(double(m_MinVertexDistance) * double(m_MinVertexDistance));
        if (distance <= limit)
            return;
    }
    // Unsharing comes after the distance test, so a rejected point never causes a copy of the
    // ring.
    std::vector<TrailPoint>& ring = UnshareTrailPointRing(m_Ring)->points;
    const int32_t length = int32_t(ring.size());
    if (m_LiveCount == length)
    {
        // Full: the live points oldest first from index 0, one slot more.
        std::vector<TrailPoint> ordered;
        // Example: length 3 with the oldest at 1 is copied in the order 1, 2, 0 to slots 0 to 2,
        // and the new point takes slot 3. An empty ring passes through here as well and gets its
        // first slot.
        ordered.reserve(size_t(length) + 1);
        for (int32_t k = 0; k < m_LiveCount; ++k)
            ordered.push_back(ring[size_t((m_OldestIndex + k) % std::max(length, 1))]);
        ordered.resize(size_t(length) + 1);
        ring.swap(ordered);
        m_OldestIndex = 0;
        m_NewestIndex = m_LiveCount;
    }
    else
        m_NewestIndex = (m_NewestIndex + 1) % length;
    ++m_LiveCount;
    ring[size_t(m_NewestIndex)] = TrailPoint{position, float(CurrentTime())};
}

void TrailRenderer::RemoveOldPoints()
{
    const double now = CurrentTime();
    const int32_t length = int32_t(m_Ring->points.size());
    // Points are stored in time order, so the loop stops at the first one still young enough. When
    // the last one goes, the oldest index stands one past the newest, which is the slot
    // AddPosition fills next.
    while (m_LiveCount > 0 && now > double(m_Ring->points[size_t(m_OldestIndex)].time + m_Time))
    {
        --m_LiveCount;
        m_OldestIndex = (m_OldestIndex + 1) % length;
        m_PointsChanged = true;
    }
    if (m_LiveCount > 0)
        m_HadPoints = true;
    else if (m_Autodestruct && m_HadPoints && IsWorldPlaying())
    {
        // Cleared so that one emptying asks for destruction once. The flag also protects a trail
        // that has not had a live point yet.
        m_HadPoints = false;
        if (CurrentThread::IsMainThread())
            DestroyGameObjectOf(GetInstanceID());
        else
        {
            std::lock_guard<std::mutex> lock(s_PendingMutex);
            s_PendingDestroys.push_back(GetInstanceID());
        }
    }
}

void TrailRenderer::UpdatePointBox()
{
    // A box can grow by a point but cannot shrink by one, so dropping points forces a rebuild over
    // the live ones; otherwise adding the newest point is enough, and adding it again changes
    // nothing.
    if (m_PointsChanged)
    {
        m_PointBox = MinMaxAABB();
        const size_t length = m_Ring->points.size();
        for (int32_t k = 0; k < m_LiveCount; ++k)
            m_PointBox.Encapsulate(m_Ring->points[(size_t(m_OldestIndex) + size_t(k)) % length].position);
        m_PointsChanged = false;
    }
    else if (m_LiveCount > 0)
        m_PointBox.Encapsulate(m_Ring->points[size_t(m_NewestIndex)].position);
}

// The box is updated last because it needs the results of both the add and the removal.
void TrailRenderer::OnTransformInfoUpdate(const Matrix4x4f& world)
{
    m_CurrentPosition = world.GetPosition();
    AddPosition(m_CurrentPosition);
    RemoveOldPoints();
    UpdatePointBox();
}

AABB TrailRenderer::ComputeLocalAABB() const
{
    // An empty point box stands for the current position alone.
    MinMaxAABB box = m_LiveCount > 0 ? m_PointBox : MinMaxAABB(m_CurrentPosition, m_CurrentPosition);
    // The ribbon starts at the current position, which may not be in the ring when the move was
    // below the minimum distance.
    box.Encapsulate(m_CurrentPosition);
    // Half the width multiplier is added on each side: a multiplier of 2 widens the box by 1 in
    // every direction.
    const float grow = m_Parameters->widthMultiplier * 0.5f;
    const Vector3f center = box.GetCenter();
    const Vector3f extent = box.GetExtent() + Vector3f(grow, grow, grow);
    Matrix4x4f world;
    world.SetIdentity();
    if (const Transform* transform = GetRenderingTransform())
        world = transform->GetLocalToWorldMatrix();
    Matrix4x4f rotationScale = world;
    rotationScale[12] = rotationScale[13] = rotationScale[14] = 0.0f;
    Matrix4x4f inverse;
    // A collapsed scale has no inverse; the box then keeps its world axes and is only moved
    // relative to the transform's position.
    if (std::fabs(rotationScale.GetDeterminant()) <= 1e-30f || !InvertMatrix4x4Full(rotationScale, inverse))
        inverse.SetIdentity();
    const Vector3f localCenter = inverse.MultiplyPoint3(center - world.GetPosition());
    Vector3f localExtent;
    for (int r = 0; r < 3; ++r)
        localExtent[r] = std::fabs(inverse.Get(r, 0)) * extent.x + std::fabs(inverse.Get(r, 1)) * extent.y +
                         std::fabs(inverse.Get(r, 2)) * extent.z;
    return AABB(localCenter, localExtent);
}

void TrailRenderer::PrepareTrailGeometry(TrailRenderer* const* trails, int count, const Matrix4x4f& worldToCamera,
                                         const Matrix4x4f& worldToClip, uint32_t cullingMask)
{
    std::vector<RibbonRequest> requests;
    for (int i = 0; i < count; ++i)
    {
        TrailRenderer& trail = *trails[i];
        if (trail.m_LiveCount == 0 || IsLineGeometryCacheValid(trail.m_Cache, worldToCamera, worldToClip, cullingMask))
            continue;
        // Expired points are dropped here too, since the transform may not have moved lately; this
        // can empty the trail, hence the second test.
        trail.RemoveOldPoints();
        if (trail.m_LiveCount == 0)
            continue;
        RibbonRequest request;
        request.cache = &trail.m_Cache;
        request.parameters = trail.m_Parameters;
        request.ring = trail.m_Ring;
        // The indices are copied by value and describe the ring as it is now; later writes unshare
        // the ring and leave the job's points alone.
        request.oldest = trail.m_OldestIndex;
        request.live = trail.m_LiveCount;
        request.rendererWorld = trail.GetTransformInfo().worldMatrix;
        request.current = request.rendererWorld.GetPosition();
        // One more than the live points, for the current position at the head. AddNode counts its
        // vertices with the same addition.
        request.pointCount = trail.m_LiveCount + 1;
        request.pointsInWorld = true;
        requests.push_back(request);
    }
    ScheduleRibbonJobs(requests.data(), int(requests.size()), worldToCamera, worldToClip, cullingMask);
}

int32_t TrailRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request)
{
    return AddNode(queue, request, nullptr);
}

int32_t TrailRenderer::AddNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request, RenderNodeListContext* list)
{
    // An empty trail gets no node, even if its cache still refers to earlier geometry.
    if (m_LiveCount == 0)
        return -1;
    const int32_t vertices =
        LineVertexCount(m_LiveCount + 1, m_Parameters->numCornerVertices, m_Parameters->numCapVertices);
    return AddLineGeometryNode(queue, request, list, m_Cache, vertices, 5);
}

void TrailRenderer::InitializeClass()
{
    RegisterRenderNodeKindCallbacks(kRendererTrail, &AddTrailNodesOnMainThread, &AddTrailNodesOnJob, nullptr, nullptr);
    if (RendererUpdater* updater = GetRendererUpdater())
        updater->SetKindCallback(kRendererTrail, &DestroyPendingTrailObjects);
    RegisterTrailRendererAnimationBinding();
}

void TrailRenderer::CleanupClass()
{
    RegisterRenderNodeKindCallbacks(kRendererTrail, nullptr, nullptr, nullptr, nullptr);
    if (RendererUpdater* updater = GetRendererUpdater())
        updater->SetKindCallback(kRendererTrail, nullptr);
    UnregisterTrailRendererAnimationBinding();
    // Ids still waiting are dropped without destroying their objects.
    std::lock_guard<std::mutex> lock(s_PendingMutex);
    s_PendingDestroys.clear();
}

void TrailRenderer::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{96, "TrailRenderer"};
    info.facts.requiredComponents[0] = TypeOf<Transform>();
    info.initCallback = &TrailRenderer::InitializeClass;
    info.cleanupCallback = &TrailRenderer::CleanupClass;
    RegisterObjectClass<TrailRenderer>(registry, info);
}
