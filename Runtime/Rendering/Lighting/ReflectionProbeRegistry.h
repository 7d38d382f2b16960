#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Objects/PPtr.h"

class ReflectionProbe;
class RenderNodeQueue;
struct RenderNode;
class RenderTexture;
class Texture;
class Transform;

// One step of a probe's realtime update.
enum ReflectionProbeRequestKind
{
    kReflectionProbeRenderFaces = 0,
    kReflectionProbeFilterFirstMip = 1,
    kReflectionProbeFilterRemainingMipsAndFinish = 2,
    kReflectionProbeImmediateUpdate = 3
};

struct ReflectionProbeRequest
{
    ReflectionProbe* probe = nullptr;
    // Bit i is cube face i; 63 all six.
    uint32_t faceMask = 63;
    int32_t kind = kReflectionProbeRenderFaces;
};

// A pair of working cubemaps borrowed by one probe's update at a time.
struct ReflectionProbeTexturePoolEntry
{
    uint64_t key[2] = {0, 0};
    bool free = true;
    RenderTexture* working[2] = {nullptr, nullptr};
    bool ownsTextures = true;
};

// What the culling data keeps of a cube probe.
struct ReflectionProbeRecord
{
    int32_t textureID = 0;
    Vector4f decode;
    Vector3f boxOffset;
    float blendDistance = 0;
    Matrix4x4f matrix;
    int32_t importance = 0;
    int32_t textureInstanceID = 0;
    bool boxProjection = false;
    int32_t probeInstanceID = 0;
};

// One probe as the shaders take it; w of the position is 1 with box projection.
struct ReflectionProbeShaderData
{
    AABB bounds;
    int32_t textureID = 0;
    Vector4f decode;
    Vector4f position;
};

// The shaders take weight x probe 0 + (1 - weight) x probe 1.
struct ReflectionProbeBlendData
{
    ReflectionProbeShaderData probes[2];
    float weight = 0;
};

// The cube probes of this frame in parallel arrays, and the blend data of
// the default reflection; cameras copy it before their render jobs.
struct ReflectionProbeCullingData
{
    std::vector<AABB> bounds;
    std::vector<ReflectionProbeRecord> records;
    ReflectionProbeBlendData defaultBlend;
};

struct ReflectionProbeBlendInfo
{
    ReflectionProbe* probe = nullptr;
    float weight = 0;
};

// What a render node reflects around: its bounds, or the anchor's probe.
struct ReflectionProbeAnchor
{
    AABB bounds;
    int32_t index = -1;
    int32_t importance = -1;
};

// The process-wide keeper of reflection probes: the active list, the
// culling data, per-node probe selection and the realtime updates with
// their time slicing and working-texture pool.
class ReflectionProbeRegistry
{
public:
    ReflectionProbeRegistry() = default;
    ~ReflectionProbeRegistry();
    ReflectionProbeRegistry(const ReflectionProbeRegistry&) = delete;
    ReflectionProbeRegistry& operator=(const ReflectionProbeRegistry&) = delete;

    void AddProbe(ReflectionProbe& probe);
    void RemoveProbe(ReflectionProbe& probe);
    bool IsActive(const ReflectionProbe& probe) const;
    const std::vector<ReflectionProbe*>& GetActiveProbes() const { return m_ActiveProbes; }

    void QueueUpdate(int kind, ReflectionProbe& probe, uint32_t faceMask);
    void QueueEveryFrameProbes();
    void UpdateCullingData();
    void Update();

    void FillProbeData(ReflectionProbe& probe, int32_t index);
    void UpdateProbeTextureData(ReflectionProbe& probe, Texture* texture);

    void SetDefaultReflection(Texture* texture, float intensity);
    Texture* GetDefaultReflectionTexture() const;
    Vector4f GetDefaultTextureHDRDecodeValues() const;
    ReflectionProbeBlendData GetDefaultProbeData() const;
    const ReflectionProbeCullingData& GetCullingData() const { return m_Culling; }

    std::vector<ReflectionProbeBlendInfo> GetClosestProbes(const AABB& bounds, Transform* anchor, int usage) const;

    ReflectionProbeTexturePoolEntry* AcquireRenderTextures(ReflectionProbe& probe);
    void ReleaseRenderTextures(ReflectionProbe& probe);
    void PurgeUnusedTextures(bool destroy);
    size_t GetPoolSize() const { return m_Pool.size(); }

    // The steps of an update (executed from Update, or directly by tests).
    void RenderFaces(ReflectionProbe& probe, uint32_t faceMask);
    void FilterFirstMip(ReflectionProbe& probe);
    void FilterRemainingMips(ReflectionProbe& probe);
    void FinishUpdate(ReflectionProbe& probe);

    size_t GetImmediateRequestCount() const { return m_Immediate.size(); }
    size_t GetQueuedRequestCount() const { return m_Queue.size(); }
    // The hidden capture camera's instance id (0 until first needed).
    int32_t GetProbeCameraID() const { return m_ProbeCamera; }
    // Destroys the hidden capture camera (made again when next needed).
    void DestroyProbeCamera();

private:
    void Process(const ReflectionProbeRequest& request);
    class Camera* GetProbeCamera();

    PPtr<Texture> m_DefaultTexture;
    float m_DefaultIntensity = 1.0f;
    int32_t m_ProbeCamera = 0;
    std::vector<ReflectionProbe*> m_ActiveProbes;
    int32_t m_RealtimeProbes = -1;
    std::vector<ReflectionProbeTexturePoolEntry*> m_Pool;
    std::vector<ReflectionProbeRequest> m_Immediate;
    std::deque<ReflectionProbeRequest> m_Queue;
    ReflectionProbeCullingData m_Culling;
};

void CreateReflectionProbeRegistry();
void DestroyReflectionProbeRegistry();
ReflectionProbeRegistry* GetReflectionProbeRegistry();
// After the off-screen cameras: this frame's realtime probe requests, the
// culling data the on-screen cameras copy, then one update step.
void UpdateRealtimeReflectionProbes();

// The volume of the intersection of two boxes, at least 0.00001.
float ReflectionProbeIntersectionVolume(const AABB& a, const AABB& b);
// The anchor of a render node: its probe anchor's cube probe when it has
// one, else its bounds (around the anchor's position when there is one).
ReflectionProbeAnchor ComputeReflectionProbeAnchor(Transform* anchor, const AABB& rendererBounds);
// The two probes a node blends and their weight, for reflection probe usage
// 1 (blend), 2 (blend with the default reflection) or 3 (simple).
ReflectionProbeBlendData GetReflectionProbeBlendData(const ReflectionProbeCullingData& culling,
                                                     const ReflectionProbeAnchor& anchor, int usage);
// Fills the reflection anchor fields of the queue's main nodes whose source
// has a probe anchor. Runs on the main thread once the node jobs are done:
// the anchors' game objects and probes are read here, never on a job.
void ComputeReflectionProbeAnchors(RenderNodeQueue& queue);
// The blend data of a node from a camera's copy of the culling data: the
// default blend for reflection probe usage 0, else the node's probes.
// Reads only its arguments, so draw jobs call it freely.
void GetReflectionProbeDataForNode(const ReflectionProbeCullingData& culling, const RenderNode& node,
                                   const ReflectionProbeBlendData& defaultBlend, ReflectionProbeBlendData& out);
void CopyReflectionProbeBlendData(const ReflectionProbeBlendData& from, ReflectionProbeBlendData& to);
// A cube render texture for the probe's capture, its resolution held to
// 16..2048 with a warning naming the probe.
RenderTexture* CreateReflectionProbeRenderTexture(ReflectionProbe& probe, bool mips);
