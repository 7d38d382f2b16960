#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Jobs/JobScheduler.h"
#include "Runtime/Foundation/Memory/ListNode.h"
#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Renderers/Renderer.h"

class JobSubmitBatch;
struct ClothRecord;
class MeshBuffer;
class TypeRegistry;
struct GpuSkinningInfo;
struct SkinningRequest;

// Flags of PrepareSkin.
enum SkinPrepareFlags : uint32_t
{
    kSkinKeepVertexBuffer = 1,   // do not (re)make the skinned vertex buffer
    kSkinIntoOutputVertices = 2, // write into the renderer's output vertices
    kSkinAllowGpu = 8,           // GPU skinning allowed
};

// The renderer of a mesh deformed by bones and blend shapes. Registered as
// "SkinnedMeshRenderer", 137. Each frame, before the cameras render, the
// visible renderers are skinned in one batch into their own vertex buffers,
// which their render nodes draw in place of the mesh's first vertex stream.
class SkinnedMeshRenderer : public Renderer
{
    SORVI_DECLARE_OBJECT_CLASS(SkinnedMeshRenderer, Renderer)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr int kSerializedVersion = 2;

    SkinnedMeshRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~SkinnedMeshRenderer() override;
    static void RegisterClass(TypeRegistry& registry);

    void OnCreatedOrLoaded(AwakeMode mode) override;
    void Reset() override;
    void BeforeDestroy() override;
    void Deactivate(DeactivateMode mode) override;
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    void OnAddedToScene() override;
    void OnRemovedFromScene() override;
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request) override;

    // The mesh it deforms: stored, then cached with the renderer in the
    // mesh's user list.
    void SetMesh(Mesh* mesh);
    void SetSharedMesh(Mesh* mesh) { SetMesh(mesh); }
    Mesh* GetSharedMesh() const { return m_CachedMesh; }
    void UpdateCachedMesh();

    // Bone transforms in the order of the mesh's bind poses; a non-empty
    // array drops the animator binding.
    void SetBones(const Transform* const* bones, size_t count);
    const TransferVector<PPtr<Transform>>& GetBones() const { return m_Bones; }
    void SetRootBone(Transform* transform);
    Transform* GetRootBone() const;
    // The root bone while it exists, else the rendering transform.
    Transform* GetActualRootBone() const;

    // Puts the renderer in the visible list while a camera sees it, else in
    // the offscreen list while it is in the scene and updates offscreen or
    // has a root bone; otherwise in neither.
    void UpdateListMembership();
    bool IsInVisibleList() const;
    bool IsInOffscreenList() const;

    // Bounds from the mesh's per-bone boxes moved by the given matrices;
    // false without mesh, with a skin bone index not below boneCount or with
    // fewer cached boxes than bones.
    bool CalculateBoneBounds(const Matrix4x4f* boneMatrices, int boneCount, AABB& out) const;

    // 1 + the last weight index (within the mesh's channels) above 0.0001.
    int GetActiveBlendShapeCount() const;
    // 0 beyond the stored weights or the mesh's channels.
    float GetBlendShapeWeight(int index) const;
    // Grows the weights to the mesh's channel count first; an index outside
    // the channels logs an error and changes nothing.
    void SetBlendShapeWeight(int index, float weight);
    DynamicArray<float>& GetBlendShapeWeights() { return m_BlendShapeWeights; }

    // The skinning request of this frame (flags: SkinPrepareFlags), or null
    // when nothing is to be skinned or the stored skin is unusable (logged).
    // The caller owns one reference. Bone matrices from an animator are
    // written by a job scheduled after the animator's own (collected in the
    // batch when one is given), which the request waits for.
    SkinningRequest* PrepareSkin(uint32_t flags, JobSubmitBatch* batch = nullptr);
    // A CPU request (never on the GPU) into the output vertices whose skin
    // matrices are relative to the given local-to-world matrix instead of
    // the root bone: (matrix)^-1 x bone world x bind pose.
    SkinningRequest* PrepareSkinWithMatrix(const Matrix4x4f& matrix);
    // Prepares and skins this renderer at once; false when nothing was skinned.
    bool SkinNow();
    // withoutCloth: skins every renderer of the visible list that no cloth
    // drives in one batch (GPU requests through the device, CPU requests on
    // worker jobs, each written into the renderer's skinned vertex buffer)
    // and lists them in list when one is given. Otherwise skins the cloth
    // renderers of list (from PrepareClothSkinning) on jobs into their output
    // vertices, hands those to their cloth and releases the early requests;
    // the cloth module runs this in a job of its own, so it reads only list.
    static void UpdateAllSkinnedMeshes(bool withoutCloth, DynamicArray<SkinnedMeshRenderer*>* list = nullptr);
    // Main thread: the skinning requests (and root matrices) of the visible
    // cloth renderers, made early; out lists the renderers prepared.
    static void PrepareClothSkinning(DynamicArray<SkinnedMeshRenderer*>& out);
    // Main thread, after the cloth job: each listed renderer's output
    // vertices (as the cloth left them) into its skinned vertex buffer, and
    // its bounds from the cloth's.
    static void UploadClothVertices(const DynamicArray<SkinnedMeshRenderer*>& list);
    // The record of the cloth component that drives the vertices (null: none).
    void SetCloth(ClothRecord* cloth) { m_Cloth = cloth; }
    ClothRecord* GetCloth() const { return m_Cloth; }
    // The current pose into the target: the mesh's layout, skinned vertices,
    // submeshes and indices, and the bone-based bounds.
    void BakeMesh(Mesh& target);

    // The holder of the skinned output: the mesh's vertex count times its
    // stream-0 stride, usage 3 for GPU skinning, 2 on OpenGL kinds that ask
    // for it and 1 otherwise.
    MeshBuffer* GetSkinnedVertexBuffer(bool gpuSkinning);
    MeshBuffer* GetCurrentSkinnedBuffer() const { return m_SkinnedBuffer; }
    const DynamicArray<uint8_t>& GetOutputVertices() const { return m_OutputVertices; }
    bool HasGpuSkinningObject() const { return m_SkinningInfo != nullptr; }

    // Script properties.
    int32_t GetQuality() const { return m_Quality; }
    void SetQuality(int32_t quality) { m_Quality = quality; }
    // m_Quality, or the current quality level's blend weights when 0.
    int GetBonesPerVertex() const;
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    void SetUpdateWhenOffscreen(bool value);
    bool GetSkinnedMotionVectors() const { return m_SkinnedMotionVectors; }
    // Turning them off frees the previous-frame buffer.
    void SetSkinnedMotionVectors(bool value);
    // The stored bounds in the root bone's space.
    AABB GetStoredBounds() const { return m_AABB; }
    // Current bounds from the bones when updating offscreen, else m_AABB.
    AABB GetLocalBounds();
    void SetLocalBounds(const AABB& bounds);
    bool IsAABBDirty() const { return m_DirtyAABB; }
    // The next transform update recomputes m_AABB (from the bones when skinned).
    void MarkBoundsDirty()
    {
        m_DirtyAABB = true;
        BoundsChanged();
    }

protected:
    AABB ComputeLocalAABB() const override;
    void AdjustRenderMatrix(Matrix4x4f& world, int& transformType) override;
    void OnTransformInfoUpdate(const Matrix4x4f& world) override;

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
    bool HasBones() const { return !m_Bones.empty(); }
    // World matrix of bone i, identity for a missing or destroyed transform.
    Matrix4x4f GetBoneWorldMatrix(size_t index) const;
    // The animator binding when the bones come from an animator; false
    // (logged when the mesh's names and bind poses disagree) without one.
    bool BindBonesToAnimator();
    // Forgets the animator binding: leaves the animator's callback list and
    // waits for a pending bone-matrix job.
    void DropAnimatorBinding();
    static void OnAnimatorEvent(void* receiver, int event);
    void ScheduleBoneMatrixJob(SkinningRequest& request, const Matrix4x4f* bindPoses, JobSubmitBatch* batch);
    bool IssueGpuSkinning(SkinningRequest* job);
    // The root's world rotation and scale (no translation).
    Matrix4x4f GetRootRotationAndScale() const;
    void HandSkinnedVerticesToCloth(const SkinningRequest& job, bool meshChanged);
    static void SkinClothBatch(const DynamicArray<SkinnedMeshRenderer*>& list);
    // Drops the request and matrix prepared early for the cloth.
    void ReleaseClothPreparation();
    // Tells the cloth module the renderer lets go of its record.
    void UnregisterCloth();
    void UploadOutputVertices();

    PPtr<Mesh> m_Mesh;
    Mesh* m_CachedMesh = nullptr;
    MeshUserNode m_MeshNode;
    TransferVector<PPtr<Transform>> m_Bones;
    PPtr<Transform> m_RootBone;
    DynamicArray<float> m_BlendShapeWeights{kMemRenderer};
    DynamicArray<int32_t> m_AnimatorBones{kMemRenderer};
    int32_t m_AnimatorRootIndex = 0;
    Component* m_Animator = nullptr;
    // The last bone-matrix job scheduled from the animator binding.
    JobGroupHandle m_BoneJobFence;
    int32_t m_BlendShapeCount = 0;
    AABB m_AABB{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    int32_t m_Quality = 0;
    bool m_UpdateWhenOffscreen = false;
    bool m_SkinnedMotionVectors = true;
    bool m_DirtyAABB = true;
    bool m_BecameVisible = false;
    bool m_LastSkinFailed = false;
    MeshBuffer* m_SkinnedBuffer = nullptr;
    MeshBuffer* m_PreviousFrameBuffer = nullptr;
    DynamicArray<uint8_t> m_OutputVertices{kMemVertexData};
    uint32_t m_SkinnedChannelMask = 0;
    GpuSkinningInfo* m_SkinningInfo = nullptr;
    UpdateListNode m_UpdateNode;
    // The bounds handed to the renderer base: in the render matrix's space.
    AABB m_RenderLocalBounds{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    int32_t m_MotionStamp = -1;
    ClothRecord* m_Cloth = nullptr;
    SkinningRequest* m_PreSkinnedRequest = nullptr;
    Matrix4x4f m_PreSkinnedMatrix;
    bool m_HasPreSkinnedMatrix = false;
    // While PrepareSkinWithMatrix runs: the space the skin matrices are in.
    const Matrix4x4f* m_SkinReference = nullptr;
};

// Fills the player-loop slot of the per-frame skinning batch.
void InstallSkinnedMeshPhase();
