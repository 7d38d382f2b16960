#pragma once

#include <cstdint>

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/MeshRenderingData.h"
#include "Runtime/Rendering/Renderers/Renderer.h"

class TypeRegistry;
struct RenderNodeListContext;

// What a mesh renderer's node carries to the render jobs: counted references
// to the mesh (and additional-streams mesh) data and buffers.
struct MeshRenderNodeData
{
    MeshRenderingData rendering;
    int32_t rendererInstanceID = 0;
    uint32_t reserved[2] = {0, 0};
};

// Gives a filled node the mesh's render data (counted references) and the
// mesh draw callbacks; memory from the list's pages when given. False when
// no memory is left.
bool AttachMeshRenderData(RenderNodeQueue& queue, int32_t nodeIndex, Mesh& mesh, Mesh* additionalStreams,
                          int32_t rendererInstanceID, RenderNodeListContext* list);
// Uploads a mesh whose data changed (or whose device buffers were lost).
void PrepareMeshForDrawing(Mesh& mesh);

// Draws its game object's mesh, one material per sub-mesh. Registered as
// "MeshRenderer", 23. The mesh reference comes from the MeshFilter (or from
// SetMesh); the resolved mesh is cached and the renderer is in its user list.
class MeshRenderer : public Renderer
{
    SORVI_DECLARE_OBJECT_CLASS(MeshRenderer, Renderer)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    MeshRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~MeshRenderer() override;
    static void RegisterClass(TypeRegistry& registry);

    void BeforeDestroy() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;

    // The reference the MeshFilter sets; not serialized.
    PPtr<Mesh> GetMeshReference() const { return m_MeshReference; }
    void SetMeshReference(PPtr<Mesh> mesh) { m_MeshReference = mesh; }
    // Sets the reference and re-caches (for modules that build the mesh themselves).
    void SetMesh(Mesh* mesh);
    // The cached mesh, or null.
    Mesh* GetSharedMesh() const { return m_CachedMesh; }
    void SetAdditionalVertexStreams(Mesh* mesh);
    Mesh* GetAdditionalVertexStreams() const { return m_AdditionalVertexStreams.Resolve(); }

    void UpdateCachedMesh();
    void UpdateLocalBounds();

    // Render-node interface.
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request) override;
    int GetStaticBatchIndex() const override;

    // Adds the node of a renderer of this kind; -1 when it has no mesh.
    // With a list (job or block pass) memory comes from the list's pages.
    int32_t AddNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request, RenderNodeListContext* list);
    // Whether the mesh or the additional mesh still waits for an upload.
    bool NeedsUpload() const;

protected:
    AABB ComputeLocalAABB() const override;

private:
    static void InitializeClass();
    static void OnMeshChanged(Object* receiver, int messageId, MessagePayload& data);
    static void OnMeshDeleted(Object* receiver, int messageId, MessagePayload& data);

    Mesh* m_CachedMesh = nullptr;
    Mesh* m_CachedAdditionalStreams = nullptr;
    uint8_t m_NoBatchingFlag = 0;
    MeshUserNode m_MeshNode;
    MeshUserNode m_AdditionalStreamsNode;
    PPtr<Mesh> m_MeshReference;
    PPtr<Mesh> m_AdditionalVertexStreams;
};
