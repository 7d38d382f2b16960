#pragma once

#include <cstdint>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/PPtr.h"

class GameObject;
class Material;
class PropertyValueSheet;
class RenderNodeQueue;
class Transform;

// Renderer kinds (bits 0-5 of the flags word); they index the per-kind
// tables. Listed once in RendererKinds.def.
enum RendererKind : uint32_t
{
#define RENDERER_KIND(Name, value, isRenderer) kRenderer##Name = value,
#include "Runtime/Rendering/Scene/RendererKinds.def"
#define RENDERER_KIND(Name, value, isRenderer) +1
    kRendererKindCount = 0
#include "Runtime/Rendering/Scene/RendererKinds.def"
};

namespace RendererKinds
{
struct Row
{
    uint32_t value;
    bool isRenderer;
};
constexpr Row kRows[] = {
#define RENDERER_KIND(Name, value, isRenderer) {value, isRenderer},
#include "Runtime/Rendering/Scene/RendererKinds.def"
};

// The kinds number 0 to count-1 in their order, so a kind indexes the rows.
constexpr bool NumberedInOrder()
{
    for (uint32_t i = 0; i < kRendererKindCount; ++i)
        if (kRows[i].value != i)
            return false;
    return true;
}
static_assert(NumberedInOrder(), "RendererKinds.def lists the kinds 0, 1, 2, ... in order");
} // namespace RendererKinds

// Whether a source of the kind is a Renderer component.
constexpr bool IsRendererKind(uint32_t kind)
{
    return kind < kRendererKindCount && RendererKinds::kRows[kind].isRenderer;
}

// Bits of the renderer flags word.
namespace RendererFlags
{
constexpr uint32_t kKindMask = 0x3F;
constexpr int kShadowCastingShift = 6;
constexpr uint32_t kShadowCastingMask = 3u << kShadowCastingShift;
constexpr uint32_t kReceiveShadows = 1u << 8;
constexpr int kMotionVectorsShift = 10;
constexpr uint32_t kMotionVectorsMask = 3u << kMotionVectorsShift;
constexpr uint32_t kVisible = 1u << 12;
constexpr int kReflectionProbeShift = 14;
constexpr uint32_t kReflectionProbeMask = 3u << kReflectionProbeShift;
constexpr int kLightProbeShift = 16;
constexpr uint32_t kLightProbeMask = 3u << kLightProbeShift;
} // namespace RendererFlags

// A renderer's range of sub-meshes inside a combined static-batch mesh;
// a count of 0 means not statically batched. Stored as "StaticBatchInfo".
struct StaticBatchInfo
{
    uint16_t firstSubMesh = 0;
    uint16_t subMeshCount = 0;

    static const char* GetTypeString() { return "StaticBatchInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstSubMesh, "firstSubMesh");
        transfer.Transfer(subMeshCount, "subMeshCount");
    }
};

constexpr uint32_t kNoSortingGroupWord = 0xFFFFF000u;
constexpr uint32_t kNoSortingGroupID = 0xFFFFFu;
constexpr uint32_t kDefaultSortingKey = 0x80008000u;
constexpr uint16_t kNoLightmapIndex = 0xFFFF;

// ((layer + 32768) << 16) + (order + 32768): the layer dominates and both
// halves compare as unsigned.
inline uint32_t ComputeSortingKey(int layerIndex, int order)
{
    return (static_cast<uint32_t>(layerIndex + 32768) << 16) + static_cast<uint32_t>(order + 32768);
}

// The block every render node starts with, copied from its source in one go.
struct RendererNodeData
{
    Matrix4x4f worldMatrix;
    Matrix4x4f previousWorldMatrix;
    AABB worldAABB;
    AABB localAABB;
    int32_t transformType = 0;
    StaticBatchInfo staticBatch;
    uint32_t sortingKey = kDefaultSortingKey;
    uint32_t sortingGroupWord = kNoSortingGroupWord;
    // Per-renderer shader property overrides; one reference held.
    PropertyValueSheet* propertyBlock = nullptr;
    Vector4f lightmapST{1, 1, 0, 0};
    Vector4f realtimeLightmapST{1, 1, 0, 0};
    uint16_t lightmapIndex = kNoLightmapIndex;
    uint16_t realtimeLightmapIndex = kNoLightmapIndex;
    int32_t lightProbeSearchHint = -1;
    uint32_t flags = 0;

    uint32_t GetKind() const { return flags & RendererFlags::kKindMask; }
};

// What a node is asked to be: the source, its LOD fade and where it goes.
struct RenderNodeAddRequest
{
    class RenderNodeSource* source;
    float lodFade;
    int32_t nodeIndex;
};

// Stores a lightmap index into a 16-bit slot: -1 (and anything above 65535,
// with an error) stores none. Returns whether the slot changed.
bool StoreLightmapIndex(uint16_t& slot, int index);

// Makes a counted property sheet writable: a shared one is replaced by a
// copy, a missing one created empty (under the renderer label).
PropertyValueSheet& MakeWritablePropertySheet(PropertyValueSheet*& sheet);

// The interface through which the renderer set, culling and the render loops
// see a renderer (or an intermediate renderer) without knowing its class.
class RenderNodeSource
{
public:
    explicit RenderNodeSource(uint32_t kind);
    virtual ~RenderNodeSource() = default;

    // Adds one node and returns its index (-1 for none). The default is the
    // standard fill from the node data.
    virtual int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request);
    // Runs the per-kind callbacks for this renderer alone.
    virtual void PrepareForCamera();
    virtual void RendererBecameVisible() { m_NodeData.flags |= RendererFlags::kVisible; }
    virtual void RendererBecameInvisible() { m_NodeData.flags &= ~RendererFlags::kVisible; }
    virtual int GetLayer() const = 0;
    virtual int GetMaterialCount() const { return 0; }
    // No bounds check: callers stay below GetMaterialCount.
    virtual PPtr<Material> GetMaterial(int index) const
    {
        (void)index;
        return PPtr<Material>();
    }
    virtual int GetSubsetIndex(int materialIndex) const { return materialIndex; }
    virtual int GetStaticBatchIndex() const { return 0; }

    // Instance id carried by nodes of kinds 1 to 8; 0 for others.
    virtual int32_t GetRendererInstanceID() const { return 0; }

    RendererNodeData& GetNodeData() { return m_NodeData; }
    const RendererNodeData& GetNodeData() const { return m_NodeData; }
    uint32_t GetKind() const { return m_NodeData.GetKind(); }
    bool IsVisibleInScene() const { return (m_NodeData.flags & RendererFlags::kVisible) != 0; }

    int32_t GetUpdateStamp() const { return m_UpdateStamp; }

    PPtr<GameObject> GetLightProbeProxyVolumeOverride() const { return m_LightProbeVolumeOverride; }
    void SetLightProbeProxyVolumeOverride(PPtr<GameObject> value) { m_LightProbeVolumeOverride = value; }
    PPtr<Transform> GetProbeAnchor() const { return m_ProbeAnchor; }
    void SetProbeAnchor(PPtr<Transform> value) { m_ProbeAnchor = value; }

protected:
    int32_t m_UpdateStamp = -1;
    RendererNodeData m_NodeData;
    PPtr<GameObject> m_LightProbeVolumeOverride;
    PPtr<Transform> m_ProbeAnchor;
};

// The per-kind global callback lists (kinds 0 to 9) that PrepareForCamera
// and the culling passes run: (renderers, count, camera or null,
// world-to-camera matrix).
using RendererPrepareCallbacks = GlobalCallbackList<RenderNodeSource* const*, int, class Camera*, const Matrix4x4f&>;
RendererPrepareCallbacks& GetRendererPrepareCallbacks(uint32_t kind);
