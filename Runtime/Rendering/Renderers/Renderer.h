#pragma once

#include <cstdint>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"

class Transform;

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
// "Renderer", 25). Each renderer kind supplies its local bounds; the base keeps
// the world matrix and bounds of the renderer's rendering transform.
// STAND-IN: Renderer: no render nodes, materials, visibility, lightmaps or serialization; only transform and bounds
class Renderer : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(Renderer, Component)

    static void RegisterClass(TypeRegistry& registry);

    Renderer(MemoryLabel label, ObjectCreationMode mode);

    // Each first brings the renderer's transform data up to date.
    const TransformInfo& GetTransformInfo();
    AABB GetWorldAABB() { return GetTransformInfo().worldAABB; }
    AABB GetLocalAABB() { return GetTransformInfo().localAABB; }

    // The game object's Transform; for a statically batched renderer the static
    // batch root, or the hidden identity transform when it has none.
    Transform* GetRenderingTransform() const;

    void SetStaticBatchInfo(uint16_t firstSubMesh, uint16_t subMeshCount);
    bool IsPartOfStaticBatch() const { return m_SubMeshCount != 0; }
    void SetStaticBatchRoot(Transform* root);

    bool GetReceiveShadows() const { return m_ReceiveShadows != 0; }
    void SetReceiveShadows(bool value) { m_ReceiveShadows = value ? 1 : 0; }

protected:
    // The kind's bounds in the space of the rendering transform; the zero box
    // for a renderer without bounds.
    virtual AABB ComputeLocalAABB() const = 0;

private:
    static void InitializeClassAfterRegistration();
    static void CleanupClass();

    TransformInfo m_TransformInfo;
    uint16_t m_FirstSubMesh = 0;
    uint16_t m_SubMeshCount = 0;
    PPtr<Transform> m_StaticBatchRoot;
    uint8_t m_ReceiveShadows = 1;
};

// The hidden game object whose Transform stays at the origin ("InternalIdentityTransform").
Transform* GetIdentityTransform();
