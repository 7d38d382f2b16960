#pragma once

#include <cstdint>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Scene/RendererSet.h"
#include "Runtime/Rendering/Scene/RenderNodeSource.h"

class LODGroup;
class Material;
class PropertyValueSheet;
class Transform;
struct TransformAccess;

// The transform part of a renderer's node data.
struct TransformInfo
{
    // Local-to-world matrix of the rendering transform, stored affine.
    Matrix4x4f worldMatrix;
    AABB worldAABB;
    // Bounds in the rendering transform's space.
    AABB localAABB;
};

// The base of every renderer component (registered as the abstract
// "Renderer", 25): materials, shadow, motion-vector and probe settings,
// lightmap placement, sorting, static-batch placement, the property block and
// the visibility state. While enabled and active it is a member of the
// renderer set under its scene handle.
// STAND-IN: Renderer: no material instances; its animation bindings reach no animation module and no realtime GI
class Renderer : public Component, public RenderNodeSource
{
    SORVI_DECLARE_OBJECT_CLASS(Renderer, Component)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static void RegisterClass(TypeRegistry& registry);

    Renderer(MemoryLabel label, ObjectCreationMode mode, uint32_t kind);
    ~Renderer() override;

    // Component operations.
    void BeforeDestroy() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    // The material list becomes exactly one empty slot.
    virtual void ResetDefaults();
    void HandledMessagesChanged(uint32_t handledMessages) override;
    void Deactivate(DeactivateMode mode) override;
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool value) override;
    virtual void OnAddedToScene() {}
    virtual void OnRemovedFromScene() {}

    // Render-node interface.
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    int GetLayer() const override;
    int GetMaterialCount() const override { return static_cast<int>(m_Materials.Size()); }
    PPtr<Material> GetMaterial(int index) const override { return m_Materials[static_cast<size_t>(index)]; }
    int GetSubsetIndex(int materialIndex) const override;
    int32_t GetRendererInstanceID() const override { return GetInstanceID(); }

    // Materials.
    void SetMaterialCount(int count);
    // No bounds check: index must be below the count.
    void SetMaterialAtIndex(int32_t materialInstanceID, int index);

    // Settings in the flags word.
    void SetShadowCastingMode(int mode);
    int GetShadowCastingMode() const { return (m_NodeData.flags & RendererFlags::kShadowCastingMask) >> 6; }
    void SetReceiveShadows(bool value);
    bool GetReceiveShadows() const { return (m_NodeData.flags & RendererFlags::kReceiveShadows) != 0; }
    void SetMotionVectors(int mode);
    int GetMotionVectors() const { return (m_NodeData.flags & RendererFlags::kMotionVectorsMask) >> 10; }
    void SetLightProbeUsage(int usage);
    int GetLightProbeUsage() const { return (m_NodeData.flags & RendererFlags::kLightProbeMask) >> 16; }
    void SetReflectionProbeUsage(int usage);
    int GetReflectionProbeUsage() const { return (m_NodeData.flags & RendererFlags::kReflectionProbeMask) >> 14; }

    // Lightmaps; which 0 is the baked, 1 the realtime lightmap. -1 is none;
    // values outside 0 to 65535 log an error and store none. Returns whether
    // the stored value changed.
    bool SetLightmapIndex(int index, int which);
    int GetLightmapIndex(int which) const;
    void SetLightmapST(const Vector4f& scaleOffset, int which);
    const Vector4f& GetLightmapST(int which) const;

    // Static batching.
    void SetStaticBatchInfo(uint16_t firstSubMesh, uint16_t subMeshCount);
    void ResetStaticBatchInfo();
    bool IsPartOfStaticBatch() const { return m_NodeData.staticBatch.subMeshCount != 0; }
    const StaticBatchInfo& GetStaticBatchInfo() const { return m_NodeData.staticBatch; }
    void SetStaticBatchRoot(Transform* root);
    PPtr<Transform> GetStaticBatchRoot() const { return m_StaticBatchRoot; }

    // The local bounds of the concrete renderer changed.
    void BoundsChanged();

    // The game object's Transform; for a statically batched renderer the static
    // batch root, or the hidden identity transform when it has none.
    Transform* GetRenderingTransform() const;
    // Each first brings the renderer's transform data up to date.
    const TransformInfo& GetTransformInfo();
    AABB GetWorldAABB() { return GetTransformInfo().worldAABB; }
    AABB GetLocalAABB() { return GetTransformInfo().localAABB; }
    // Recomputes the matrices and bounds (the updater's per-renderer step).
    void UpdateTransformInfo(int32_t stamp);

    // Property block.
    PropertyValueSheet& GetWritablePropertyBlock();
    void SetPropertyBlock(PropertyValueSheet* block);
    void GetPropertyBlock(PropertyValueSheet& dest) const;
    void ClearPropertyBlock();
    PropertyValueSheet* GetPropertyBlockPointer() const { return m_NodeData.propertyBlock; }

    // Sorting.
    void SetSortingLayerID(uint32_t id);
    void SetSortingLayerName(const char* name);
    void SetSortingOrder(int order);
    int GetSortingOrder() const { return m_SortingOrder; }
    int GetSortingLayer() const { return m_SortingLayer; }
    uint32_t GetSortingLayerID() const;
    String GetSortingLayerName() const;
    uint32_t GetSortingGroupID() const { return m_NodeData.sortingGroupWord >> 12; }
    uint32_t GetSortingGroupOrder() const { return m_NodeData.sortingGroupWord & 0xFFF; }

    // Scene membership.
    void AddToScene();
    void RemoveFromScene();
    SceneHandle GetSceneHandle() const { return m_SceneHandle; }
    bool IsInScene() const { return m_SceneHandle != kInvalidSceneHandle; }
    // The renderer set rewrites the handle of a node it moves.
    void SetSceneHandleInternal(SceneHandle handle) { m_SceneHandle = handle; }

    LODGroup* GetLODGroup() const { return m_LODGroup; }
    void SetLODGroup(LODGroup* group) { m_LODGroup = group; }

    // The number of scene renderers that use the transform.
    static int GetRendererCountForTransform(int32_t transformInstanceID);

protected:
    // The kind's bounds in the space of the rendering transform; the zero box
    // for a renderer without bounds.
    virtual AABB ComputeLocalAABB() const = 0;
    // Runs as the transform data are recomputed, before the bounds, with the
    // rendering transform's world matrix (trails record their points here).
    virtual void OnTransformInfoUpdate(const Matrix4x4f& world) { (void)world; }
    // May replace the rendering transform's matrix and transform type before
    // the bounds are computed (skinned renderers draw in their root bone's space).
    virtual void AdjustRenderMatrix(Matrix4x4f& world, int& transformType)
    {
        (void)world;
        (void)transformType;
    }

private:
    static void InitializeClass();
    static void InitializeClassAfterRegistration();
    static void CleanupClass();
    static void OnLayersChanged(Object* receiver, int messageId, MessagePayload& data);
    static void OnTransformParentChanged(const TransformAccess* transforms, int count);
    void UpdateSceneMembership();
    void WriteSceneNodeShadowBits();
    void RecomputeSortingKey();
    void MarkSortingGroupDirty();
    void MarkDirtyWhenInScene();

    TransferVector<PPtr<Material>> m_Materials;
    SceneHandle m_SceneHandle = kInvalidSceneHandle;
    PPtr<Transform> m_StaticBatchRoot;
    LODGroup* m_LODGroup = nullptr;
    TransformInfo m_TransformInfo;
    bool m_Enabled = true;
    int16_t m_SortingOrder = 0;
    int16_t m_SortingLayer = 0;
};

// The hidden game object whose Transform stays at the origin ("InternalIdentityTransform").
Transform* GetIdentityTransform();
