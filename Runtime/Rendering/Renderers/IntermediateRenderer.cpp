/*
 * Builds renderers that live for one frame, fills in the node data that culling and drawing read,
 * and keeps them in a list owned by a camera or by the renderer set. A renderer is created,
 * initialized and then handed to AddIntermediateRenderer, which takes ownership whether or not it
 * succeeds. The mesh variant also links itself to its mesh as a listener, so that a destroyed mesh
 * leaves a renderer that adds no node. Clearing a list ends the life of its renderers, which give
 * back their property sheet references as they go.
 */
#include "Runtime/Rendering/Renderers/IntermediateRenderer.h"

#include <new>

#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Rendering/Scene/CameraAccess.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Scene/RendererSet.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"

namespace
{
// The bits that Initialize clears before it writes the shadow settings; 0xE00 covers bits 9 to 11.
constexpr uint32_t kShadowAndMotionBits = RendererFlags::kShadowCastingMask | RendererFlags::kReceiveShadows | 0xE00u;

} // namespace

IntermediateRenderer::IntermediateRenderer() : RenderNodeSource(kRendererIntermediate)
{
    // Kind 9, shadow casting on, receive shadows, motion vectors bit 10.
    m_NodeData.flags = kRendererIntermediate | (1u << RendererFlags::kShadowCastingShift) |
                       RendererFlags::kReceiveShadows | (1u << RendererFlags::kMotionVectorsShift);
}

IntermediateRenderer::~IntermediateRenderer()
{
    m_NodeData.flags &= ~RendererFlags::kVisible;
    // The active sheet and the private sheet are counted separately. After SetCustomProperties
    // both pointers name the same sheet, which then holds two references from this renderer, so
    // both must be released.
    SetActiveProperties(nullptr);
    if (m_CustomProperties != nullptr)
        m_CustomProperties->Release();
}

void IntermediateRenderer::Initialize(const Matrix4x4f& matrix, const AABB& localBounds, int32_t materialID, int layer,
                                      int castShadows, bool receiveShadows)
{
    m_Material = PPtr<Material>::FromInstanceID(materialID);
    // GetLayerMask shifts 1u by this value, so it has to stay within 0..31.
    m_Layer = layer >= 0 && layer <= 31 ? layer : 0;
    uint32_t& flags = m_NodeData.flags;
    flags &= ~kShadowAndMotionBits;
    // The mask keeps a castShadows value that is too large from spilling into neighbouring flags.
    flags |= (uint32_t(castShadows) << RendererFlags::kShadowCastingShift) & RendererFlags::kShadowCastingMask;
    if (receiveShadows)
        flags |= RendererFlags::kReceiveShadows;
    m_NodeData.worldMatrix = matrix;
    m_NodeData.transformType = matrix.ClassifyScale(0.00001f);
    m_NodeData.localAABB = localBounds;
    // The world box is computed once from the matrix given here; nothing in this class recomputes
    // it later.
    TransformAABB(localBounds, matrix, m_NodeData.worldAABB);
    RendererBecameVisible();
}

bool IntermediateRenderer::SetLightmapIndex(int index, int which)
{
    // A which of 0 picks the lightmap index, and any other value the realtime one.
    return StoreLightmapIndex(which == 0 ? m_NodeData.lightmapIndex : m_NodeData.realtimeLightmapIndex, index);
}

int IntermediateRenderer::GetLightmapIndex(int which) const
{
    const uint16_t value = which == 0 ? m_NodeData.lightmapIndex : m_NodeData.realtimeLightmapIndex;
    // The stored 16-bit marker for "none" is turned back into the -1 that callers use.
    return value == kNoLightmapIndex ? -1 : value;
}

PropertyValueSheet& IntermediateRenderer::GetOrCreateCustomProperties()
{
    return MakeWritablePropertySheet(m_CustomProperties);
}

void IntermediateRenderer::SetCustomProperties(const PropertyValueSheet& source)
{
    // Equal hashes count as equal contents, which saves the copy when the same properties are set
    // again.
    if (m_CustomProperties == nullptr || m_CustomProperties->GetHash() != source.GetHash())
    {
        PropertyValueSheet& writable = GetOrCreateCustomProperties();
        writable.CopyFrom(source);
        // The hash must follow the copy, because the comparison above reads it on the next call.
        writable.ComputeHash();
    }
    // Needed even when the copy was skipped, since SetActiveProperties may have pointed the node
    // at another sheet in the meantime.
    SetActiveProperties(m_CustomProperties);
}

void IntermediateRenderer::SetActiveProperties(PropertyValueSheet* sheet)
{
    // The new reference is taken before the old one is dropped. In the other order, setting the
    // sheet that is already active could destroy it when this renderer holds its last reference.
    if (sheet != nullptr)
        sheet->AddRef();
    if (m_NodeData.propertyBlock != nullptr)
        m_NodeData.propertyBlock->Release();
    m_NodeData.propertyBlock = sheet;
}

MeshIntermediateRenderer::MeshIntermediateRenderer()
{
    m_MeshNode.listener = this;
}

MeshIntermediateRenderer::~MeshIntermediateRenderer()
{
    // Unlinks first, so the mesh cannot notify a listener that no longer exists.
    m_MeshNode.RemoveFromList();
}

void MeshIntermediateRenderer::Initialize(const Matrix4x4f& matrix, Mesh* mesh, int32_t materialID, int layer,
                                          int castShadows, bool receiveShadows, int subMesh)
{
    AttachMesh(mesh, subMesh);
    const AABB bounds = mesh != nullptr ? mesh->GetBounds() : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    IntermediateRenderer::Initialize(matrix, bounds, materialID, layer, castShadows, receiveShadows);
}

void MeshIntermediateRenderer::AttachMesh(Mesh* mesh, int subMesh)
{
    // The node can be in one list at a time, so it leaves the old mesh before it joins the new
    // one.
    m_MeshNode.RemoveFromList();
    m_Mesh = mesh;
    if (mesh != nullptr)
        mesh->AddListener(m_MeshNode);
    const int count = mesh != nullptr ? int(mesh->GetSubMeshCount()) : 0;
    // An index out of range falls back to 0, not to the nearest submesh: with 3 submeshes, 3
    // becomes 0. Without a mesh the count is 0 and the result is 0 too.
    m_SubMesh = subMesh >= 0 && subMesh < count ? subMesh : 0;
}

void MeshIntermediateRenderer::ForgetMesh()
{
    m_MeshNode.RemoveFromList();
    // The renderer stays in its list, but AddAsRenderNode now returns -1 for it.
    m_Mesh = nullptr;
}

int32_t MeshIntermediateRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request)
{
    if (m_Mesh == nullptr)
        return -1;
    PrepareMeshForDrawing(*m_Mesh);
    const int32_t index = queue.FillRenderNode(request);
    if (index == -1)
        return -1;
    RenderNode& node = queue.GetNode(index);
    // The loops draw submesh first static-batch submesh + material index.
    node.nodeData.staticBatch.firstSubMesh = uint16_t(m_SubMesh);
    node.nodeData.staticBatch.subMeshCount = 0;
    if (!AttachMeshRenderData(queue, index, *m_Mesh, nullptr, 0, nullptr))
        return -1;
    return index;
}

IntermediateRendererList* GetCameraIntermediateRenderers(const Camera& camera)
{
    return CameraAccessSeam()->GetOwnIntermediateRenderers(camera);
}

void ClearCameraIntermediateRendererList(Camera& camera)
{
    CameraAccessInterface& access = CameraAccessSeam().Get();
    IntermediateRendererList* list = access.GetOwnIntermediateRenderers(camera);
    if (list == nullptr)
        return;
    // The camera lets go of the list before it is destroyed, so nothing that runs during Clear can
    // reach it through the camera.
    access.SetOwnIntermediateRenderers(camera, nullptr);
    list->Clear();
    delete list;
}

void ClearAllIntermediateRenderers()
{
    if (RendererSet* set = GetRendererSet())
        set->ClearIntermediateRenderers();
    if (CameraRegistry* registry = GetCameraRegistry())
    {
        // Off-screen cameras first, as the registry lists them.
        const std::vector<int32_t>* lists[] = {&registry->GetOffscreenCameraIDs(), &registry->GetOnscreenCameraIDs()};
        for (const std::vector<int32_t>* list : lists)
            for (int32_t id : *list)
                if (Camera* camera = CameraAccessSeam()->FindCamera(id))
                    ClearCameraIntermediateRendererList(*camera);
    }
}

// Takes ownership in either case: after false the renderer has been deleted and the caller must
// not touch it.
bool AddIntermediateRenderer(IntermediateRenderer* renderer, Camera* camera)
{
    if (renderer == nullptr)
        return false;
    IntermediateRendererList* list = nullptr;
    if (camera != nullptr)
    {
        CameraAccessInterface& access = CameraAccessSeam().Get();
        list = access.GetOwnIntermediateRenderers(*camera);
        if (list == nullptr)
        {
            // A camera gets its list with its first renderer. If the allocation fails, the null
            // list leads to the delete below.
            list = new (std::nothrow) IntermediateRendererList();
            access.SetOwnIntermediateRenderers(*camera, list);
        }
    }
    else if (RendererSet* set = GetRendererSet())
        list = &set->GetIntermediateRenderers();
    if (list == nullptr)
    {
        delete renderer;
        return false;
    }
    list->Add(renderer);
    return true;
}

MeshIntermediateRenderer* CreateMeshIntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, int32_t materialID,
                                                         int layer, int castShadows, bool receiveShadows, int subMesh,
                                                         Camera* camera)
{
    MeshIntermediateRenderer* renderer = new (std::nothrow) MeshIntermediateRenderer();
    if (renderer == nullptr)
        return nullptr;
    renderer->Initialize(matrix, mesh, materialID, layer, castShadows, receiveShadows, subMesh);
    // On failure the renderer is already gone, so null is returned instead of a dangling pointer.
    return AddIntermediateRenderer(renderer, camera) ? renderer : nullptr;
}
