#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Jobs/JobScheduler.h"
#include "Runtime/Foundation/Memory/ListNode.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Renderers/Renderer.h"

class MeshBuffer;
class TypeRegistry;
struct GpuSkinningInfo;

// The renderer of a mesh deformed by bones and blend shapes. Registered as "SkinnedMeshRenderer", 137.
// STAND-IN: SkinnedMeshRenderer: fields not serialized; no bone transforms, cloth or skinning schedule
class SkinnedMeshRenderer : public Renderer
{
    SORVI_DECLARE_OBJECT_CLASS(SkinnedMeshRenderer, Renderer)

public:
    SkinnedMeshRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~SkinnedMeshRenderer() override;
    static void RegisterClass(TypeRegistry& registry);

    void Reset() override;
    void BeforeDestroy() override;
    void Deactivate(DeactivateMode mode) override;
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    void OnAddedToScene() override;
    void OnRemovedFromScene() override;
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request) override;

    // The mesh it deforms (cached, with the renderer in the mesh's user list).
    void SetSharedMesh(Mesh* mesh);
    Mesh* GetSharedMesh() const { return m_CachedMesh; }
    void SetRootBone(Transform* transform);
    PPtr<Transform> GetRootBone() const { return m_RootBone; }

    // Puts the renderer in the visible list while a camera sees it, else in
    // the offscreen list while it is in the scene and updates offscreen or
    // has a root bone; otherwise in neither.
    void UpdateListMembership();
    bool IsInVisibleList() const;
    bool IsInOffscreenList() const;

    // Bounds from the mesh's per-bone boxes moved by the skinning matrices;
    // false without mesh, with a skin bone index not below boneCount or with
    // fewer cached boxes than bones.
    bool CalculateBoneBounds(const Matrix4x4f* skinningMatrices, int boneCount, AABB& out) const;

    // The weights up to the last one above 0.0001 (at most the mesh's shapes).
    int GetActiveBlendShapeCount() const;
    // 0 beyond the stored weights or the mesh's channels.
    float GetBlendShapeWeight(int index) const;
    // Grows the weights to the mesh's channel count first; an index outside
    // the channels logs an error and changes nothing.
    void SetBlendShapeWeight(int index, float weight);
    DynamicArray<float>& GetBlendShapeWeights() { return m_BlendShapeWeights; }

    bool CanSkinOnGPU() const;
    bool NeedsBoneMatrixJob() const;
    // The holder of the skinned output: the mesh's vertex count times its
    // stream-0 stride, usage 3 for GPU skinning and 1 for CPU skinning.
    MeshBuffer* GetSkinnedVertexBuffer(bool gpuSkinning);
    // Waits for the bone-matrix job and frees the bone matrix cache.
    void ReleaseSkinningData();
    // Waits for a pending bone-matrix job first.
    const DynamicArray<Matrix4x4f>& GetBoneMatrices();

    // Script properties.
    int32_t GetQuality() const { return m_Quality; }
    void SetQuality(int32_t quality) { m_Quality = quality; }
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    void SetUpdateWhenOffscreen(bool value);
    bool GetSkinnedMotionVectors() const { return m_SkinnedMotionVectors; }
    // Turning them off frees the previous-frame buffer.
    void SetSkinnedMotionVectors(bool value);
    // The bounds computed from bones when that is how they are made, else m_AABB.
    AABB GetLocalBounds() const;
    void SetLocalBounds(const AABB& bounds);
    bool IsAABBDirty() const { return m_DirtyAABB; }
    MeshBuffer* GetPreviousFrameBuffer() const { return m_PreviousFrameBuffer; }

protected:
    AABB ComputeLocalAABB() const override;

private:
    struct UpdateListNode : ListNode
    {
        SkinnedMeshRenderer* owner = nullptr;
    };

    static void InitializeClass();
    static void CleanupClass();
    static void OnMeshDeleted(Object* receiver, int messageId, MessagePayload& data);
    static void IgnoreMessage(Object*, int, MessagePayload&) {}
    static void MarkListedRenderersChanged(RendererSet* set, int32_t stamp);
    void UnlinkLists();
    void ReleaseDeviceResources();

    Mesh* m_CachedMesh = nullptr;
    MeshUserNode m_MeshNode;
    PPtr<Transform> m_RootBone;
    JobGroupHandle m_BoneMatrixFence;
    DynamicArray<Matrix4x4f> m_BoneMatrices{kMemRenderer};
    // Matrices a supplier gives directly; while any are held no bone job is needed.
    DynamicArray<Matrix4x4f> m_SuppliedMatrices{kMemRenderer};
    DynamicArray<float> m_BlendShapeWeights{kMemRenderer};
    AABB m_AABB{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    int32_t m_Quality = 0;
    bool m_UpdateWhenOffscreen = false;
    bool m_SkinnedMotionVectors = true;
    bool m_DirtyAABB = true;
    MeshBuffer* m_SkinnedBuffer = nullptr;
    MeshBuffer* m_PreviousFrameBuffer = nullptr;
    GpuSkinningInfo* m_SkinningInfo = nullptr;
    UpdateListNode m_UpdateNode;
    UpdateListNode m_SecondNode;
};
