/*
 * Keeps the list of active reflection probes, picks and weights the probes each render node
 * reflects, and runs realtime probe captures. A frame queues the every-frame probes, rebuilds the
 * culling arrays from the active list, then processes all immediate requests and at most one
 * queued step. Node selection reads only those culling arrays, so a change to a probe shows up
 * there after UpdateCullingData or FillProbeData has run. A capture borrows a pair of working
 * textures from a pool, renders faces into the first, filters its mips, copies the result to the
 * probe's realtime texture and hands the pair back. A probe's registry index ties it to its
 * culling slot, and -1 means it has none.
 */
#include "Runtime/Rendering/Lighting/ReflectionProbeRegistry.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Foundation/Hashing/SpookyHash.h"
#include "Runtime/GfxDevice/Core/BuiltinTextures.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Image/Image.h"
#include "Runtime/Rendering/Lighting/ReflectionProbe.h"
#include "Runtime/Rendering/Lighting/ReflectionProbeCapture.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Lighting/RenderSettings.h"
#include "Runtime/Rendering/Lighting/Skybox.h"
#include "Runtime/Rendering/Renderers/QualitySettings.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Textures/Texture.h"

SORVI_DEFINE_SEAM(ReflectionProbeCaptureSeam, ReflectionProbeCaptureInterface, NullReflectionProbeCaptureInterface,
                  Rendering, kRequired)

namespace
{
// Null until CreateReflectionProbeRegistry runs and again after DestroyReflectionProbeRegistry, so
// users of the getter must be ready for null.
ReflectionProbeRegistry* s_Registry = nullptr;

constexpr uint32_t kHiddenDontSave = 61;
constexpr int kMinCubemapResolution = 16;
constexpr int kMaxCubemapResolution = 2048;
// The default HDR decode of a texture-less record.
const Vector4f kDefaultDecode(1.0f, 1.0f, 0.0f, 0.0f);

int32_t BlackCubeID()
{
    DeviceTextureId id;
    GetBlackCubeTextureId(&id);
    return int32_t(id.m_ID);
}

float BoxVolume(const AABB& box)
{
    // m_Extent is half the box size, hence the doubling. The floor keeps the result usable as a
    // divisor: a flat box with extent (1, 1, 0) has volume 0 and comes back as 0.00001.
    const Vector3f size = box.m_Extent * 2.0f;
    return std::max(size.x * size.y * size.z, 0.00001f);
}

bool Inside(const AABB& inner, const AABB& outer)
{
    // Touching faces count as inside, so two equal boxes are each inside the other. BlendWeight
    // therefore gets a fixed answer for equal boxes from the order of its tests.
    const Vector3f a = inner.GetMin(), b = inner.GetMax(), c = outer.GetMin(), d = outer.GetMax();
    return a.x >= c.x && a.y >= c.y && a.z >= c.z && b.x <= d.x && b.y <= d.y && b.z <= d.z;
}

bool Overlap(const AABB& a, const AABB& b)
{
    return MinMaxAABB(a).Overlaps(MinMaxAABB(b));
}

float SqrDistance(const Vector3f& a, const Vector3f& b)
{
    const Vector3f d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// One probe a node might blend: its slot (or probe), box, overlap volume
// and importance.
struct Candidate
{
    // An index whose meaning depends on the caller: a slot of the culling arrays in
    // GetReflectionProbeBlendData, a position in m_ActiveProbes in GetClosestProbes. The two
    // differ as soon as a non-cube probe is active.
    int32_t slot;
    AABB bounds;
    float volume;
    int32_t importance;
};

// Best first: higher importance, then (clearly) larger overlap, then nearer
// to the centre of the node's box.
void SortCandidates(std::vector<Candidate>& candidates, const Vector3f& centre)
{
    // The sort is stable, so probes that tie on every test keep the order in which they were
    // gathered.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](const Candidate& a, const Candidate& b)
                     {
                         if (a.importance != b.importance)
                             return a.importance > b.importance;
                         // Squaring drops the sign, so volumes count as equal when they differ by
                         // less than about 0.0032. With 4.000 against 4.002 the square is 0.000004
                         // and distance decides; with 4.00 against 4.01 it is 0.0001 and the
                         // larger overlap wins.
                         const float d = a.volume - b.volume;
                         if (d * d > 0.00001f)
                             return a.volume > b.volume;
                         return SqrDistance(a.bounds.m_Center, centre) < SqrDistance(b.bounds.m_Center, centre);
                     });
}

// The weight of the first probe against the second (none: volume 0,
// importance -1).
float BlendWeight(int usage, const AABB& anchor, const Candidate& first, const Candidate* second)
{
    // Usage 3 takes the best probe alone, whatever the second one is.
    if (usage == 3)
        return 1.0f;
    // Volume of the node's own box, the divisor that turns an overlap into the covered share of
    // the node.
    const float vr = BoxVolume(anchor);
    // With one probe only usage 2 fades towards the default reflection. A node of volume 8 with an
    // overlap of 4 gets 0.5 for usage 2 and 1 for usage 1.
    if (second == nullptr)
        return usage == 2 ? std::min(first.volume / vr, 1.0f) : 1.0f;
    // The candidates come sorted, so the first is never less important than the second. When it is
    // more important it takes its whole covered share, 4 / 8 = 0.5, and the second probe fills the
    // rest.
    if (first.importance > second->importance)
        return first.volume / vr;
    // A small probe within a larger one wins over the part of the node it covers, and the outer
    // probe takes what is left.
    if (Inside(first.bounds, second->bounds))
        return first.volume / vr;
    // The mirror case, where the second probe is the inner one and claims its share first. If it
    // overlaps 2 of a node's 8 units, the first probe keeps 1 - 2 / 8 = 0.75.
    if (Inside(second->bounds, first.bounds))
        return 1.0f - second->volume / vr;
    // Neither box contains the other, so the overlaps are weighed against each other: 6 and 2 give
    // 0.75. Both volumes are at least 0.00001, so the sum can't be zero.
    return first.volume / (first.volume + second->volume);
}

// Encapsulating both corners of b is enough to hold all of it, since the boxes are axis aligned.
AABB Enclose(const AABB& a, const AABB& b)
{
    MinMaxAABB box(a);
    box.Encapsulate(b.GetMin());
    box.Encapsulate(b.GetMax());
    return box.ToAABB();
}

ReflectionProbeShaderData ShaderDataOf(const ReflectionProbeCullingData& culling, int32_t slot)
{
    const ReflectionProbeRecord& record = culling.records[size_t(slot)];
    ReflectionProbeShaderData data;
    data.bounds = culling.bounds[size_t(slot)];
    data.textureID = record.textureID;
    data.decode = record.decode;
    // Only the position of the probe's matrix reaches the shaders; rotation and scale are dropped
    // here.
    const Vector3f position = record.matrix.GetPosition();
    data.position = Vector4f(position.x, position.y, position.z, record.boxProjection ? 1.0f : 0.0f);
    return data;
}
} // namespace

float ReflectionProbeIntersectionVolume(const AABB& a, const AABB& b)
{
    MinMaxAABB overlap;
    // Boxes that miss each other give the same 0.00001 floor as a flat overlap, so the result
    // alone can't tell whether they meet. Callers test Overlap first.
    if (!MinMaxAABB(a).Intersects(MinMaxAABB(b), overlap))
        return 0.00001f;
    const Vector3f size = overlap.m_Max - overlap.m_Min;
    return std::max(size.x * size.y * size.z, 0.00001f);
}

void CreateReflectionProbeRegistry()
{
    // A second call keeps the existing registry and the probes already added to it.
    if (s_Registry == nullptr)
        s_Registry = new ReflectionProbeRegistry();
}

void DestroyReflectionProbeRegistry()
{
    delete s_Registry;
    s_Registry = nullptr;
}

ReflectionProbeRegistry* GetReflectionProbeRegistry()
{
    return s_Registry;
}

void UpdateRealtimeReflectionProbes()
{
    if (s_Registry != nullptr)
    {
        // The order matters: requests go in first, the culling arrays are then rebuilt so that
        // slots and boxes match the active list, and only then do captures run, since they read
        // and update those slots.
        s_Registry->QueueEveryFrameProbes();
        s_Registry->UpdateCullingData();
        s_Registry->Update();
    }
}

ReflectionProbeRegistry::~ReflectionProbeRegistry()
{
    // The probes outlive the registry here, so each one drops its slot and its raw pointer to a
    // pool entry before the entries are deleted below.
    for (ReflectionProbe* probe : m_ActiveProbes)
    {
        probe->SetRegistryIndex(-1);
        probe->SetPoolEntry(nullptr);
    }
    // Passing false deletes the free entries but leaves their render textures alone. The loop
    // after it deletes the entries that were still in use.
    PurgeUnusedTextures(false);
    for (ReflectionProbeTexturePoolEntry* entry : m_Pool)
        delete entry;
    DestroyProbeCamera();
}

void ReflectionProbeRegistry::DestroyProbeCamera()
{
    // The hidden capture camera goes with the registry that made it.
    ReflectionProbeCaptureInterface& capture = ReflectionProbeCaptureSeam().Get();
    // The camera is held by instance id and looked up each time, so one that is already gone is
    // simply not found.
    if (Camera* camera = capture.FindCamera(m_ProbeCamera))
        capture.DestroyCamera(*camera);
    m_ProbeCamera = 0;
}

void ReflectionProbeRegistry::AddProbe(ReflectionProbe& probe)
{
    // Adding a probe twice has no effect, which keeps one list entry per probe. No slot is
    // assigned here; that happens at the next UpdateCullingData.
    if (!IsActive(probe))
        m_ActiveProbes.push_back(&probe);
}

bool ReflectionProbeRegistry::IsActive(const ReflectionProbe& probe) const
{
    return std::find(m_ActiveProbes.begin(), m_ActiveProbes.end(), &probe) != m_ActiveProbes.end();
}

void ReflectionProbeRegistry::RemoveProbe(ReflectionProbe& probe)
{
    // Clearing the index first makes UpdateProbeTextureData ignore this probe, and stops an anchor
    // from selecting its old slot.
    probe.SetRegistryIndex(-1);
    auto found = std::find(m_ActiveProbes.begin(), m_ActiveProbes.end(), &probe);
    if (found != m_ActiveProbes.end())
    {
        *found = m_ActiveProbes.back();
        // Moving the last probe into the gap avoids shifting the list but changes its order. Slots
        // in the culling arrays stay as they were until the next UpdateCullingData.
        m_ActiveProbes.pop_back();
    }
    // Requests hold raw probe pointers, so both queues must lose this probe's entries before it
    // can be destroyed.
    auto ofProbe = [&](const ReflectionProbeRequest& request) { return request.probe == &probe; };
    m_Immediate.erase(std::remove_if(m_Immediate.begin(), m_Immediate.end(), ofProbe), m_Immediate.end());
    m_Queue.erase(std::remove_if(m_Queue.begin(), m_Queue.end(), ofProbe), m_Queue.end());
    ReleaseRenderTextures(probe);
}

void ReflectionProbeRegistry::QueueUpdate(int kind, ReflectionProbe& probe, uint32_t faceMask)
{
    // Only active probes may be queued, because RemoveProbe is what clears their requests.
    if (!IsActive(probe))
        return;
    const ReflectionProbeRequest request{&probe, faceMask, kind};
    if (kind != kReflectionProbeImmediateUpdate)
    {
        // Single steps run in the order they arrive and are not checked for duplicates, as one
        // update is made of several steps for the same probe.
        m_Queue.push_back(request);
        return;
    }
    // An immediate update redoes the whole probe, so one waiting request per probe is enough.
    for (const ReflectionProbeRequest& queued : m_Immediate)
        if (queued.probe == &probe && queued.kind == kReflectionProbeImmediateUpdate)
            return;
    probe.SetUpdatePending(true);
    m_Immediate.push_back(request);
}

void ReflectionProbeRegistry::QueueEveryFrameProbes()
{
    // A copy: a request never changes the list, but stay safe against it.
    const std::vector<ReflectionProbe*> probes = m_ActiveProbes;
    for (ReflectionProbe* probe : probes)
        if (probe->GetMode() == ReflectionProbe::kModeRealtime &&
            probe->GetRefreshMode() == ReflectionProbe::kRefreshEveryFrame)
            probe->RenderProbe(probe->GetTimeSlicingMode(), nullptr, false);
}

void ReflectionProbeRegistry::Update()
{
    const QualitySettings* quality = GetQualitySettings();
    // Starts at -1, then holds 0 or 1 from the first Update on. Missing quality settings count as
    // off.
    m_RealtimeProbes = quality != nullptr && quality->GetCurrent().realtimeReflectionProbes ? 1 : 0;
    // Requests are kept, not dropped, while realtime probes are off, and run once the setting is
    // on again.
    if (m_RealtimeProbes == 0)
        return;
    // On-awake probes wait until realtime GI has its systems; without a GI
    // manager they are ready at once.
    std::vector<ReflectionProbeRequest> waiting;
    std::vector<ReflectionProbeRequest> immediate;
    // The list is emptied before any work starts, so a request queued during Process lands in the
    // fresh m_Immediate and waits for the next Update instead of changing the list being walked.
    immediate.swap(m_Immediate);
    for (const ReflectionProbeRequest& request : immediate)
        Process(request);
    for (const ReflectionProbeRequest& request : m_Immediate)
        waiting.push_back(request);
    m_Immediate.swap(waiting);
    // One queued step per Update is what spreads a sliced update over frames. Three queued steps
    // with no others waiting take three calls.
    if (!m_Queue.empty())
    {
        // Copied and popped before processing, so Process may push to or erase from the queue
        // without touching the request in hand.
        const ReflectionProbeRequest request = m_Queue.front();
        m_Queue.pop_front();
        Process(request);
    }
}

void ReflectionProbeRegistry::Process(const ReflectionProbeRequest& request)
{
    ReflectionProbe& probe = *request.probe;
    switch (request.kind)
    {
    case kReflectionProbeRenderFaces:
        RenderFaces(probe, request.faceMask);
        break;
    case kReflectionProbeFilterFirstMip:
        FilterFirstMip(probe);
        break;
    case kReflectionProbeFilterRemainingMipsAndFinish:
        FilterRemainingMips(probe);
        FinishUpdate(probe);
        break;
    // Does a whole update at once, with all six faces and regardless of the request's face mask.
    default:
    {
        const RenderSettings* settings = GetRenderSettings();
        // At least one pass always runs, even without render settings or with a bounce count below
        // 1.
        const int bounces = settings != nullptr ? std::max(settings->GetReflectionBounces(), 1) : 1;
        for (int i = 0; i < bounces; ++i)
        {
            // Each pass ends by copying the result and refreshing the probe's slot, so the next
            // pass can see this probe's latest reflection. With 3 bounces the probe is captured
            // three times.
            RenderFaces(probe, 63);
            FilterFirstMip(probe);
            FilterRemainingMips(probe);
            probe.CopyToRealtimeTexture();
            FillProbeData(probe, probe.GetRegistryIndex());
        }
        probe.SetNeedsUpdate(false);
        // The textures go back after the last pass, so all passes share one pair.
        ReleaseRenderTextures(probe);
        break;
    }
    }
}

void ReflectionProbeRegistry::SetDefaultReflection(Texture* texture, float intensity)
{
    m_DefaultTexture = PPtr<Texture>(texture);
    m_DefaultIntensity = intensity;
    // The default blend is cached in the culling data, so it has to be rebuilt for the new texture
    // or intensity to take effect.
    UpdateCullingData();
}

Texture* ReflectionProbeRegistry::GetDefaultReflectionTexture() const
{
    return static_cast<Texture*>(m_DefaultTexture);
}

Vector4f ReflectionProbeRegistry::GetDefaultTextureHDRDecodeValues() const
{
    const Texture* texture = static_cast<Texture*>(m_DefaultTexture);
    if (texture == nullptr)
        return kDefaultDecode;
    return GetTextureHDRDecodeValuesWithIntensity(texture->GetUsageMode(), texture->GetActiveTextureColorSpace() != 0,
                                                  GetActiveColorSpace(), m_DefaultIntensity);
}

ReflectionProbeBlendData ReflectionProbeRegistry::GetDefaultProbeData() const
{
    ReflectionProbeShaderData entry;
    // An infinite extent makes the default box cover every position.
    entry.bounds = AABB(Vector3f(0, 0, 0), Vector3f(INFINITY, INFINITY, INFINITY));
    const Texture* texture = static_cast<Texture*>(m_DefaultTexture);
    entry.textureID = texture != nullptr ? int32_t(texture->GetTextureID().m_ID) : BlackCubeID();
    entry.decode = GetDefaultTextureHDRDecodeValues();
    entry.position = Vector4f(0, 0, 0, 0);
    ReflectionProbeBlendData blend;
    // Both halves are the same entry, so the blend gives the default reflection whatever the
    // weight.
    blend.probes[0] = entry;
    blend.probes[1] = entry;
    blend.weight = 0.0f;
    return blend;
}

void ReflectionProbeRegistry::UpdateCullingData()
{
    // The arrays are rebuilt from nothing, which closes the gaps left by removed probes. Clearing
    // keeps their capacity.
    m_Culling.bounds.clear();
    m_Culling.records.clear();
    m_Culling.bounds.reserve(m_ActiveProbes.size());
    m_Culling.records.reserve(m_ActiveProbes.size());
    m_Culling.defaultBlend = GetDefaultProbeData();
    // Counts cube probes only. For the list cube, non-cube, cube the slots are 0, 0 and 1: the
    // non-cube probe is given index 0 but writes no record.
    int32_t slot = 0;
    for (ReflectionProbe* probe : m_ActiveProbes)
        FillProbeData(*probe, probe->GetProbeType() == ReflectionProbe::kTypeCube ? slot++ : 0);
}

void ReflectionProbeRegistry::FillProbeData(ReflectionProbe& probe, int32_t index)
{
    // -1 means the probe has no slot yet, and it stays that way until UpdateCullingData assigns
    // one.
    if (index == -1)
        return;
    // Must come before UpdateProbeTextureData, which finds the record through the probe's own
    // index.
    probe.SetRegistryIndex(index);
    if (probe.GetProbeType() != ReflectionProbe::kTypeCube)
        return;
    // Both arrays grow together, since a slot must be valid in each of them.
    if (m_Culling.records.size() <= size_t(index))
    {
        m_Culling.records.resize(size_t(index) + 1);
        m_Culling.bounds.resize(size_t(index) + 1);
    }
    ReflectionProbeRecord& record = m_Culling.records[size_t(index)];
    m_Culling.bounds[size_t(index)] = probe.GetBounds();
    const Transform* transform = probe.GetTransform();
    record.matrix = transform != nullptr ? transform->GetLocalToWorldMatrix() : Matrix4x4f().SetIdentity();
    record.boxOffset = probe.GetBoxOffset();
    record.blendDistance = probe.GetBlendDistance();
    record.importance = probe.GetImportance();
    record.boxProjection = probe.GetBoxProjection();
    record.probeInstanceID = probe.GetInstanceID();
    UpdateProbeTextureData(probe, probe.GetTexture());
}

void ReflectionProbeRegistry::UpdateProbeTextureData(ReflectionProbe& probe, Texture* texture)
{
    const int32_t index = probe.GetRegistryIndex();
    // Non-cube probes stop here because their index 0 belongs to a cube probe's record. The range
    // check covers an index that is newer or older than the arrays.
    if (probe.GetProbeType() != ReflectionProbe::kTypeCube || index < 0 || size_t(index) >= m_Culling.records.size())
        return;
    ReflectionProbeRecord& record = m_Culling.records[size_t(index)];
    // A probe without a texture reflects black instead of leaving the shaders with no cubemap.
    record.textureID = texture != nullptr ? int32_t(texture->GetTextureID().m_ID) : BlackCubeID();
    record.textureInstanceID = texture != nullptr ? texture->GetInstanceID() : 0;
    record.decode = probe.GetTextureHDRDecodeValues();
}

ReflectionProbeAnchor ComputeReflectionProbeAnchor(Transform* anchor, const AABB& rendererBounds)
{
    ReflectionProbeAnchor result;
    result.bounds = rendererBounds;
    if (anchor == nullptr)
        return result;
    if (GameObject* gameObject = anchor->GetGameObject())
    {
        // A cube probe on the anchor's object is chosen outright, but only while it has a slot.
        // Otherwise the anchor merely moves the box used for the overlap tests.
        ReflectionProbe* probe = gameObject->FindComponent<ReflectionProbe>();
        if (probe != nullptr && probe->GetProbeType() == ReflectionProbe::kTypeCube && probe->GetRegistryIndex() != -1)
        {
            result.index = probe->GetRegistryIndex();
            result.importance = probe->GetImportance();
            return result;
        }
    }
    // The renderer's extent is kept and only the centre moves, so the overlap volumes still
    // reflect the renderer's size.
    result.bounds = AABB(anchor->GetPosition(), rendererBounds.m_Extent);
    return result;
}

ReflectionProbeBlendData GetReflectionProbeBlendData(const ReflectionProbeCullingData& culling,
                                                     const ReflectionProbeAnchor& anchor, int usage)
{
    if (usage == 0 || culling.records.empty())
        return culling.defaultBlend;
    std::vector<Candidate> candidates;
    // The index was stored earlier and may no longer fit these arrays. In that case the node falls
    // back to the overlap search with its anchor bounds.
    if (anchor.index != -1 && size_t(anchor.index) < culling.records.size())
    {
        candidates.push_back({anchor.index, culling.bounds[size_t(anchor.index)], 1.0f, anchor.importance});
        // Usage 3 makes BlendWeight return 1, so the volume of 1 given to the anchored probe is
        // never used.
        usage = 3;
    }
    else
        for (size_t i = 0; i < culling.bounds.size(); ++i)
            if (Overlap(culling.bounds[i], anchor.bounds))
                candidates.push_back({int32_t(i), culling.bounds[i],
                                      ReflectionProbeIntersectionVolume(culling.bounds[i], anchor.bounds),
                                      culling.records[i].importance});
    if (candidates.empty())
        return culling.defaultBlend;
    SortCandidates(candidates, anchor.bounds.m_Center);
    ReflectionProbeBlendData blend;
    blend.probes[0] = ShaderDataOf(culling, candidates[0].slot);
    const Candidate* second = candidates.size() > 1 ? &candidates[1] : nullptr;
    // With a single probe the second half is the default reflection, which receives the remaining
    // 1 - weight.
    blend.probes[1] = second != nullptr ? ShaderDataOf(culling, second->slot) : culling.defaultBlend.probes[1];
    blend.weight = BlendWeight(usage, anchor.bounds, candidates[0], second);
    // Box projection needs the shaded points inside the probe's box, so the box is grown to hold
    // the node. The weight was worked out above from the unchanged boxes.
    for (int i = 0; i < 2; ++i)
        if (blend.probes[i].position.w != 0.0f && (i == 0 || second != nullptr))
            blend.probes[i].bounds = Enclose(blend.probes[i].bounds, anchor.bounds);
    return blend;
}

void ComputeReflectionProbeAnchors(RenderNodeQueue& queue)
{
    for (int32_t i = 0; i < queue.GetMainNodeCount(); ++i)
    {
        RenderNode& node = queue.GetNode(i);
        // Usage 0 takes the default blend later, so an anchor would be wasted on it. Skipped nodes
        // keep the anchor fields they already had.
        if (node.source == nullptr || (node.nodeData.flags & RendererFlags::kReflectionProbeMask) == 0)
            continue;
        const PPtr<Transform> reference = node.source->GetProbeAnchor();
        if (reference.IsNull())
            continue;
        const ReflectionProbeAnchor anchor = ComputeReflectionProbeAnchor(reference.Resolve(), node.nodeData.worldAABB);
        node.reflectionAnchorBounds = anchor.bounds;
        node.reflectionAnchorProbe = int16_t(anchor.index);
        node.reflectionAnchorImportance = int16_t(anchor.importance);
    }
}

void GetReflectionProbeDataForNode(const ReflectionProbeCullingData& culling, const RenderNode& node,
                                   const ReflectionProbeBlendData& defaultBlend, ReflectionProbeBlendData& out)
{
    // The usage is packed into the node's flags; masking and shifting bring it back to a plain
    // number for comparison.
    const int usage =
        int((node.nodeData.flags & RendererFlags::kReflectionProbeMask) >> RendererFlags::kReflectionProbeShift);
    if (usage == 0)
    {
        CopyReflectionProbeBlendData(defaultBlend, out);
        return;
    }
    ReflectionProbeAnchor anchor;
    anchor.bounds = node.reflectionAnchorBounds;
    anchor.index = node.reflectionAnchorProbe;
    anchor.importance = node.reflectionAnchorImportance;
    out = GetReflectionProbeBlendData(culling, anchor, usage);
}

void CopyReflectionProbeBlendData(const ReflectionProbeBlendData& from, ReflectionProbeBlendData& to)
{
    to = from;
}

std::vector<ReflectionProbeBlendInfo> ReflectionProbeRegistry::GetClosestProbes(const AABB& bounds, Transform* anchor,
                                                                                int usage) const
{
    std::vector<ReflectionProbeBlendInfo> result;
    const ReflectionProbeAnchor anchored = ComputeReflectionProbeAnchor(anchor, bounds);
    if (anchored.index != -1)
    {
        // An index other than -1 is set only when the anchor, its game object and the probe
        // component were all found, so this chain needs no null checks.
        ReflectionProbe* probe = anchor->GetGameObject()->FindComponent<ReflectionProbe>();
        result.push_back({probe, 1.0f});
        return result;
    }
    std::vector<Candidate> candidates;
    // Walks the active list rather than the culling arrays, so probes of every type are considered
    // and their boxes are current.
    for (size_t i = 0; i < m_ActiveProbes.size(); ++i)
    {
        const AABB box = m_ActiveProbes[i]->GetBounds();
        if (Overlap(box, bounds))
            candidates.push_back(
                {int32_t(i), box, ReflectionProbeIntersectionVolume(box, bounds), m_ActiveProbes[i]->GetImportance()});
    }
    SortCandidates(candidates, bounds.m_Center);
    // All overlapping probes are returned, best first. Only the first two can get a weight; the
    // others stay at 0.
    for (size_t i = 0; i < candidates.size(); ++i)
        result.push_back({m_ActiveProbes[size_t(candidates[i].slot)], 0.0f});
    if (result.empty())
        return result;
    if (usage == 3)
    {
        result[0].weight = 1.0f;
        return result;
    }
    const Candidate none{-1, AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), 0.0f, -1};
    const Candidate* second = candidates.size() > 1 ? &candidates[1] : &none;
    result[0].weight = BlendWeight(usage, bounds, candidates[0], candidates.size() > 1 ? second : nullptr);
    // The first two weights add up to 1, for example 0.75 and 0.25. A lone probe can stay below 1
    // with usage 2, and the rest belongs to the default reflection.
    if (result.size() > 1)
        result[1].weight = 1.0f - result[0].weight;
    return result;
}

RenderTexture* CreateReflectionProbeRenderTexture(ReflectionProbe& probe, bool mips)
{
    int resolution = probe.GetResolution();
    // A custom target decides the size, and mips are made only if the target has them too.
    if (RenderTexture* target = probe.GetTargetTexture())
    {
        resolution = target->GetDataWidth();
        mips = mips && target->GetMipMap();
    }
    if (resolution < kMinCubemapResolution)
    {
        WarningStringObject(
            FormatString("The minimum cubemap resolution is %d. The reflection probe '%s' will use this "
                         "resolution instead when baking the cubemap.",
                         kMinCubemapResolution, probe.GetName())
                .CStr(),
            &probe);
        resolution = kMinCubemapResolution;
    }
    else if (resolution > kMaxCubemapResolution)
    {
        WarningStringObject(
            FormatString("The maximum cubemap resolution is %d. The reflection probe '%s' will use this "
                         "resolution instead when baking the cubemap.",
                         kMaxCubemapResolution, probe.GetName())
                .CStr(),
            &probe);
        resolution = kMaxCubemapResolution;
    }
    RenderTexture* texture = Object::Produce<RenderTexture>();
    texture->SetHideFlags(kHiddenDontSave);
    texture->SetName(probe.GetName());
    texture->SetWidth(resolution);
    texture->SetHeight(resolution);
    texture->SetColorFormat(ResolveDefaultRenderTextureFormat(probe.GetHDR() ? 9 : 7));
    texture->SetDepthFormat(kDepthFormatNone);
    texture->SetDimension(probe.GetProbeType() == ReflectionProbe::kTypeCube ? kTexDimCube : kTexDim2D);
    // False only in colour space 1 without HDR, the same condition AcquireRenderTextures packs
    // into its key as linearRead.
    texture->SetSRGBReadWrite(!(GetActiveColorSpace() == 1 && !probe.GetHDR()));
    texture->SetMipMap(mips);
    // Mips are filled by the filter steps, and automatic generation would overwrite that work.
    texture->SetAutoGenerateMips(false);
    texture->GetSettings().m_FilterMode = mips ? 2 : 1;
    texture->GetSettings().m_Aniso = 0;
    texture->Create();
    return texture;
}

ReflectionProbeTexturePoolEntry* ReflectionProbeRegistry::AcquireRenderTextures(ReflectionProbe& probe)
{
    // Repeated calls during one update return the same pair, so faces rendered in different frames
    // build up in one texture.
    if (probe.GetPoolEntry() != nullptr)
        return probe.GetPoolEntry();
    const RenderTexture* target = probe.GetTargetTexture();
    const int32_t colorSpace = GetActiveColorSpace();
    const bool hdr = probe.GetHDR();
    const uint8_t linearRead = colorSpace == 1 && !hdr ? 1 : 0;
    // The back buffer index (0: this device does not track it), type,
    // resolution, HDR flag, colour space and linear-read flag, packed.
    uint8_t bytes[4 + 4 + 4 + 1 + 4 + 1];
    const int32_t words[3] = {0, probe.GetProbeType(),
                              target != nullptr ? target->GetDataWidth() : probe.GetResolution()};
    // The fields are packed with no padding, as stray bytes would give equal settings different
    // hashes. The three words fill bytes 0 to 11, the HDR flag is byte 12, the colour space bytes
    // 13 to 16 and the linear flag byte 17, 18 in all.
    memcpy(bytes, words, sizeof(words));
    bytes[12] = hdr ? 1 : 0;
    memcpy(bytes + 13, &colorSpace, 4);
    bytes[17] = linearRead;
    uint64_t key[2] = {0, 0};
    SpookyHash128(bytes, sizeof(bytes), &key[0], &key[1]);
    // Entries are matched by their 128-bit hash alone. An entry still in use is passed over even
    // when its key fits, so two probes updating together get separate pairs.
    for (ReflectionProbeTexturePoolEntry* entry : m_Pool)
        if (entry->free && entry->key[0] == key[0] && entry->key[1] == key[1])
        {
            entry->free = false;
            probe.SetPoolEntry(entry);
            return entry;
        }
    ReflectionProbeTexturePoolEntry* entry = new ReflectionProbeTexturePoolEntry();
    entry->key[0] = key[0];
    entry->key[1] = key[1];
    entry->free = false;
    // Realtime probe textures keep their mip chain for rough reflections.
    for (RenderTexture*& working : entry->working)
        working = CreateReflectionProbeRenderTexture(probe, true);
    m_Pool.push_back(entry);
    probe.SetPoolEntry(entry);
    return entry;
}

void ReflectionProbeRegistry::ReleaseRenderTextures(ReflectionProbe& probe)
{
    // The entry and its textures stay in the pool for the next probe with the same key; only
    // PurgeUnusedTextures removes them. A probe without an entry is left as it is.
    if (ReflectionProbeTexturePoolEntry* entry = probe.GetPoolEntry())
        entry->free = true;
    probe.SetPoolEntry(nullptr);
}

void ReflectionProbeRegistry::PurgeUnusedTextures(bool destroy)
{
    // Compacts the pool in place: entries in use move down to kept, which never gets ahead of the
    // entry being read. The tail then holds stale pointers and is erased.
    auto kept = m_Pool.begin();
    for (ReflectionProbeTexturePoolEntry* entry : m_Pool)
    {
        if (!entry->free)
        {
            *kept++ = entry;
            continue;
        }
        for (RenderTexture* working : entry->working)
            if (working != nullptr && destroy && entry->ownsTextures)
                DestroyObjectInstance(working);
        delete entry;
    }
    m_Pool.erase(kept, m_Pool.end());
}

Camera* ReflectionProbeRegistry::GetProbeCamera()
{
    ReflectionProbeCaptureInterface& capture = ReflectionProbeCaptureSeam().Get();
    // Reuses the camera while its id still resolves and makes a new one otherwise. If creation
    // fails the stored id is unchanged and the next call tries again.
    if (Camera* camera = capture.FindCamera(m_ProbeCamera))
        return camera;
    int32_t instanceID = 0;
    Camera* camera = capture.CreateHiddenCamera("Reflection Probes Camera", &instanceID);
    if (camera != nullptr)
        m_ProbeCamera = instanceID;
    return camera;
}

void ReflectionProbeRegistry::RenderFaces(ReflectionProbe& probe, uint32_t faceMask)
{
    const RenderSettings* settings = GetRenderSettings();
    const bool oneBounce = settings == nullptr || settings->GetReflectionBounces() == 1;
    if (oneBounce)
        // Probes do not see each other in a one-bounce capture.
        for (ReflectionProbeRecord& record : m_Culling.records)
        {
            record.textureID = BlackCubeID();
            record.decode = kDefaultDecode;
        }
    ReflectionProbeTexturePoolEntry* entry = AcquireRenderTextures(probe);
    RenderTexture* target = entry->working[0];
    Camera* camera = target != nullptr ? GetProbeCamera() : nullptr;
    if (camera != nullptr)
    {
        // The first argument is true only when all six faces are about to be redrawn. With a
        // partial mask the faces from earlier steps are still needed.
        target->DiscardContents(faceMask == 63, true);
        BeginReflectionProbeCapture();
        QualitySettings* quality = GetQualitySettings();
        // The shadow distance is a global quality setting, so it is saved, replaced by the probe's
        // own for the capture, and put back straight after.
        const float shadowDistance = quality != nullptr ? quality->GetShadowDistance() : 0.0f;
        if (quality != nullptr)
            quality->SetShadowDistance(probe.GetShadowDistance());
        ReflectionProbeCaptureSeam()->RenderProbe(*camera, probe, target, faceMask);
        if (quality != nullptr)
            quality->SetShadowDistance(shadowDistance);
        EndReflectionProbeCapture();
    }
    if (oneBounce)
        UpdateCullingData();
}

namespace
{
// The working cubemaps of a probe's capture, when both exist with a mip chain.
bool GetWorkingCubemaps(ReflectionProbe& probe, RenderTexture*& a, RenderTexture*& b)
{
    // Only looks the entry up and never acquires one, so filtering does nothing unless RenderFaces
    // ran first and the pair is still held.
    const ReflectionProbeTexturePoolEntry* entry = probe.GetPoolEntry();
    a = entry != nullptr ? entry->working[0] : nullptr;
    b = entry != nullptr ? entry->working[1] : nullptr;
    return a != nullptr && b != nullptr && a->GetMipMap();
}
} // namespace

void ReflectionProbeRegistry::FilterFirstMip(ReflectionProbe& probe)
{
    RenderTexture *a = nullptr, *b = nullptr;
    if (GetWorkingCubemaps(probe, a, b))
        ReflectionProbeCaptureSeam()->FilterCubemapMips(a, b, false, 63, 1, 1, false);
}

void ReflectionProbeRegistry::FilterRemainingMips(ReflectionProbe& probe)
{
    RenderTexture *a = nullptr, *b = nullptr;
    // Starts at 2, after the 1 that FilterFirstMip passes, so that step has to come first.
    if (GetWorkingCubemaps(probe, a, b))
        ReflectionProbeCaptureSeam()->FilterCubemapMips(a, b, false, 63, 2, -1, true);
}

void ReflectionProbeRegistry::FinishUpdate(ReflectionProbe& probe)
{
    // The copy comes first so that the record is filled from the finished texture. The pair is
    // released last, since another probe may take it from then on.
    probe.CopyToRealtimeTexture();
    FillProbeData(probe, probe.GetRegistryIndex());
    probe.SetNeedsUpdate(false);
    ReleaseRenderTextures(probe);
}
