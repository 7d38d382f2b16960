#pragma once

#include <cstdint>

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Scene/RenderNodeSource.h"

class Camera;
class Material;
class PropertyValueSheet;
struct IntermediateRendererList;

// A renderer without a scene object that exists for one frame so that a draw
// request made outside the scene (Graphics.DrawMesh and the like) is culled,
// sorted, lit and drawn like a scene renderer. Owned by the list it is in.
class IntermediateRenderer : public RenderNodeSource
{
public:
    IntermediateRenderer();
    ~IntermediateRenderer() override;
    IntermediateRenderer(const IntermediateRenderer&) = delete;
    IntermediateRenderer& operator=(const IntermediateRenderer&) = delete;

    // A layer outside 0..31 becomes 0.
    void Initialize(const Matrix4x4f& matrix, const AABB& localBounds, int32_t materialID, int layer, int castShadows,
                    bool receiveShadows);

    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Material> GetMaterial(int) const override { return m_Material; }
    int GetStaticBatchIndex() const override { return 0; }
    uint32_t GetLayerMask() const { return 1u << m_Layer; }

    // -1 none; values above 65535 log an error and store none. Returns whether it changed.
    bool SetLightmapIndex(int index, int which);
    int GetLightmapIndex(int which) const;

    // The private sheet, made unique (or created) for writing.
    PropertyValueSheet& GetOrCreateCustomProperties();
    // Copies the caller's properties into the private sheet and makes it active.
    void SetCustomProperties(const PropertyValueSheet& source);
    // References a shared sheet directly (null clears).
    void SetActiveProperties(PropertyValueSheet* sheet);

private:
    PPtr<Material> m_Material;
    PropertyValueSheet* m_CustomProperties = nullptr;
    int m_Layer = 0;
};

// Graphics.DrawMesh and friends: one submesh of a mesh with one material. It
// listens to its mesh, so destroying the mesh clears the reference.
class MeshIntermediateRenderer : public IntermediateRenderer, private MeshListener
{
public:
    MeshIntermediateRenderer();
    ~MeshIntermediateRenderer() override;

    // A submesh index outside the mesh's submeshes becomes 0.
    void Initialize(const Matrix4x4f& matrix, Mesh* mesh, int32_t materialID, int layer, int castShadows,
                    bool receiveShadows, int subMesh);
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request) override;
    int GetSubsetIndex(int) const override { return m_SubMesh; }

    Mesh* GetMesh() const { return m_Mesh; }
    int GetSubMesh() const { return m_SubMesh; }
    // The mesh is going away.
    void ForgetMesh();

protected:
    // Listens to the mesh (null: none) and keeps the submesh, clamped like
    // Initialize does; the bounds are the caller's.
    void AttachMesh(Mesh* mesh, int subMesh);

private:
    void OnMeshDestroyed(Mesh&) override { ForgetMesh(); }
    void OnMeshBoundsChanged(Mesh&) override {}

    MeshListenerNode m_MeshNode;
    Mesh* m_Mesh = nullptr;
    int m_SubMesh = 0;
};

// Local bounds are the mesh's (a zero box without mesh); the renderer goes
// to the camera's list, or to the renderer set's list without camera. Null
// when it cannot be made.
MeshIntermediateRenderer* CreateMeshIntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, int32_t materialID,
                                                         int layer, int castShadows, bool receiveShadows, int subMesh,
                                                         Camera* camera);
// Hands the renderer to the camera's list or the renderer set's; without
// either the renderer is destroyed and false returned.
bool AddIntermediateRenderer(IntermediateRenderer* renderer, Camera* camera);
// The one-frame renderers a camera drew for itself; null when it has none.
IntermediateRendererList* GetCameraIntermediateRenderers(const Camera& camera);
// Destroys a camera's one-frame renderers (after it rendered, or when it goes).
void ClearCameraIntermediateRendererList(Camera& camera);
// Empties the renderer set's global intermediate list, then that of every
// camera in the registry.
void ClearAllIntermediateRenderers();
