/*
 * Collects the state of one piece of user-interface geometry and passes it to a canvas through
 * render instructions. Setters and message handlers store the new value and record in m_Dirty what
 * changed; MarkDirty also queues the renderer with the canvas manager while its canvas is active.
 * SyncDirtyData waits for the jobs, copies the marked parts into the main and pop instructions and
 * clears the word. Changes of parent or order instead set the order flag on canvas data, and
 * AttachInstruction ties the renderer to an instruction with its state marked for copying.
 * m_Canvas and the canvas data named by the handles can differ for a while.
 */
#include "Runtime/UserInterface/CanvasRenderer.h"

#include <algorithm>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/Transform/TransformTree.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Shell/Objects/GameObjectQueries.h"
#include "Runtime/UserInterface/Canvas.h"
#include "Runtime/UserInterface/CanvasGroup.h"
#include "Runtime/UserInterface/CanvasManager.h"

namespace
{
// A component without a game object counts as inactive.
bool IsActive(const Component& component)
{
    GameObject* go = component.GetGameObject();
    return go != nullptr && go->IsActiveInHierarchy();
}

Canvas* FindCanvasAbove(const Component& component)
{
    GameObject* go = component.GetGameObject();
    return go != nullptr ? static_cast<Canvas*>(FindComponentInParents(*go, TypeOf<Canvas>())) : nullptr;
}

// Flags the canvases above the given one for reordering, nearest first, and stops after the first
// that holds instructions of its own. The given canvas is not flagged, so a caller that needs that
// sets the flag itself. Null does nothing.
void MarkParentCanvases(Canvas* canvas)
{
    for (Canvas* parent = canvas != nullptr ? canvas->GetParentCanvas() : nullptr; parent != nullptr;
         parent = parent->GetParentCanvas())
    {
        parent->GetCanvasData().dirtyFlags |= kCanvasDirtyOrder;
        if (!parent->GetCanvasData().instructions.Empty())
            break;
    }
}
} // namespace

float GroupAlphaProduct(Transform* start, Transform* stop, float x)
{
    float product = 1.0f;
    for (Transform* node = start; node != nullptr && node != stop; node = node->GetParent())
    {
        GameObject* go = node->GetGameObject();
        CanvasGroup* group = go != nullptr ? go->FindComponent<CanvasGroup>() : nullptr;
        // A disabled group is passed over completely, so its ignore-parents setting does not end
        // the walk either.
        if (group == nullptr || !group->GetEnabled())
            continue;
        product = float(double(product) * double(group->GetAlpha()));
        // With alphas 0.5 and then 0.8 on the way up and x = 0.5, the result is 0.2. If the first
        // group ignores its parents, the walk ends there with 0.5, and neither the 0.8 nor x
        // counts.
        if (group->GetIgnoreParentGroups())
            return product;
    }
    return x * product;
}

CanvasRenderer::CanvasRenderer(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

CanvasRenderer::~CanvasRenderer()
{
    // BeforeDestroy drops the mesh data through Clear, so this releases only a reference that is
    // still held at this point.
    if (m_MeshData != nullptr)
        m_MeshData->Release();
}

namespace
{
void OnRendererTransformChanged(Object* receiver, int, MessagePayload& data)
{
    // The handlers are registered for the CanvasRenderer type, which is what makes the receiver
    // cast valid. The integer payload is the mask of transform changes.
    static_cast<CanvasRenderer*>(receiver)->OnTransformChanged(static_cast<uint32_t>(data.GetInt()));
}

void OnRendererCanvasGroupChanged(Object* receiver, int, MessagePayload&)
{
    static_cast<CanvasRenderer*>(receiver)->MarkDirty(kCanvasRendererAffectsBatching | kCanvasRendererDirtyAlpha);
}

void OnRendererCanvasHierarchyChanged(Object* receiver, int, MessagePayload&)
{
    static_cast<CanvasRenderer*>(receiver)->DetachFromCanvas();
}

// Whether the canvas snaps to pixels: not a world canvas and pixel perfect.
bool SnapsToPixels(const Canvas* canvas)
{
    // The render mode comes from the root canvas, while the pixel-perfect setting is asked of the
    // canvas itself. Null gives false.
    return canvas != nullptr && canvas->GetRootCanvas().GetRenderMode() != Canvas::kRenderModeWorld &&
           canvas->GetPixelPerfect();
}
} // namespace

void CanvasRenderer::InitializeClass()
{
    MessageDispatchTable& table = GetMessageDispatchTable();
    table.SetMessageHandler(TypeOf<CanvasRenderer>(), kOnTransformChanged, &OnRendererTransformChanged, TypeOf<int>());
    table.SetMessageHandler(TypeOf<CanvasRenderer>(), kOnCanvasGroupChanged, &OnRendererCanvasGroupChanged, nullptr);
    table.SetMessageHandler(TypeOf<CanvasRenderer>(), kOnCanvasHierarchyChanged, &OnRendererCanvasHierarchyChanged,
                            nullptr);
}

void CanvasRenderer::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{222, "CanvasRenderer"};
    info.namespaceName = "UI";
    info.initCallback = &CanvasRenderer::InitializeClass;
    RegisterObjectClass<CanvasRenderer>(registry, info);
}

// Looks up the canvas above again and flags every canvas data whose instruction order is affected.
// It returns false when some canvas was flagged, because reordering then covers the change, and
// true only when there is neither a canvas above nor an instruction held anywhere.
bool CanvasRenderer::FindCanvas()
{
    Canvas* canvas = FindCanvasAbove(*this);
    if (canvas != m_Canvas)
        SetCanvas(canvas);
    // The handle outlives DetachFromCanvas, so it still names the data holding the instruction
    // after m_Canvas was cleared or replaced.
    CanvasData* held = m_MainHandle.canvasData;
    if (canvas != nullptr)
    {
        canvas->GetCanvasData().dirtyFlags |= kCanvasDirtyOrder;
        // A move from one canvas to another affects both: the new one has to take the renderer in
        // and the old one has to drop its instruction.
        if (held != nullptr && held != &canvas->GetCanvasData())
            held->dirtyFlags |= kCanvasDirtyOrder;
        MarkParentCanvases(canvas);
        return false;
    }
    if (held != nullptr)
    {
        held->dirtyFlags |= kCanvasDirtyOrder;
        return false;
    }
    return true;
}

void CanvasRenderer::OnTransformChanged(uint32_t mask)
{
    if (m_CanvasHierarchyChanged)
    {
        // The flag is good for one transform change only. It is cleared before the test below, so
        // a later change is not mistaken for a move together with the canvas.
        m_CanvasHierarchyChanged = false;
        // Moved with its canvas: only the geometry's place changes, unless it snaps to pixels.
        if ((mask & kTransformChangedThroughAncestor) && !SnapsToPixels(m_Canvas))
        {
            // kCanvasRendererAffectsBatching is left out on purpose: SyncDirtyData then updates
            // the instructions without asking for new batches.
            MarkDirty(kCanvasRendererDirtyBounds | kCanvasRendererDirtyMatrix | kCanvasRendererDirtyClipping);
            return;
        }
    }
    // Stays true as long as no reordering was requested; only then are the dirty bits at the end
    // set.
    bool ok = true;
    if (mask & kTransformParentChanged)
        ok = FindCanvas();
    if ((mask & kTransformChildrenOrderChanged) && m_MainHandle.canvasData != nullptr)
    {
        m_MainHandle.canvasData->dirtyFlags |= kCanvasDirtyOrder;
        ok = false;
    }
    // A pixel-perfect canvas snaps geometry to the pixel grid, so even a plain move, turn or scale
    // is announced to the game object as a change of dimensions.
    if ((mask & (kTransformPositionChanged | kTransformRotationChanged | kTransformScaleChanged)) &&
        SnapsToPixels(m_Canvas))
        if (GameObject* go = GetGameObject())
            go->SendMessage(kOnRectTransformDimensionsChange, MessagePayload::None());
    if (ok)
        MarkDirty(kCanvasRendererAffectsBatching | kCanvasRendererDirtyClipping | kCanvasRendererDirtyBounds |
                  kCanvasRendererDirtyMatrix);
}

void CanvasRenderer::DetachFromCanvas()
{
    // The walk starts from m_Canvas, so it must run before the pointer is cleared. The instruction
    // handles are left alone.
    MarkParentCanvases(m_Canvas);
    SetCanvas(nullptr);
}

void CanvasRenderer::BeforeDestroy()
{
    if (m_MainHandle.canvasData != nullptr || m_PopHandle.canvasData != nullptr)
    {
        // Batch jobs may still read the instructions, so they have to finish before the
        // instructions are released.
        if (m_Canvas != nullptr)
            WaitForCanvasBatches(m_Canvas->GetBatchData());
        if (m_MainHandle.canvasData != nullptr)
            ReleaseInstruction(m_MainHandle, *m_MainHandle.canvasData);
        if (m_PopHandle.canvasData != nullptr)
            ReleaseInstruction(m_PopHandle, *m_PopHandle.canvasData);
    }
    // Clear can put the renderer back on the manager's dirty list through MarkDirty.
    // SetCanvas(nullptr) comes after it and takes the renderer off that list, so no pointer to it
    // stays there.
    Clear();
    SetCanvas(nullptr);
    Super::BeforeDestroy();
}

void CanvasRenderer::OnCreatedOrLoaded(AwakeMode mode)
{
    Super::OnCreatedOrLoaded(mode);
    // Nothing is requested for a renderer that already has a main instruction or is inactive.
    // Otherwise only the canvases are flagged; m_Canvas is not set here but in AttachInstruction.
    if ((mode & 1) != 0 || m_MainHandle.canvasData != nullptr || !IsActive(*this))
        return;
    if (Canvas* canvas = FindCanvasAbove(*this))
    {
        canvas->GetCanvasData().dirtyFlags |= kCanvasDirtyOrder;
        MarkParentCanvases(canvas);
    }
}

void CanvasRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_MainHandle.canvasData != nullptr)
        m_MainHandle.canvasData->dirtyFlags |= kCanvasDirtyOrder;
}

// The bits add up until SyncDirtyData clears them. They are kept even when there is no active
// canvas to queue with, so a change made while detached is not lost.
void CanvasRenderer::MarkDirty(uint16_t bits)
{
    m_Dirty |= bits;
    CanvasManager* manager = GetCanvasManager();
    if (m_Canvas != nullptr && manager != nullptr && IsActive(*m_Canvas))
        manager->AddDirtyRenderer(m_Canvas, this);
}

void CanvasRenderer::SetCanvas(Canvas* canvas)
{
    if (canvas == m_Canvas)
        return;
    // The dirty list is kept per canvas, so the renderer must leave the old canvas's list while
    // m_Canvas still names it.
    if (m_Canvas != nullptr && GetCanvasManager() != nullptr)
        GetCanvasManager()->RemoveDirtyRenderer(m_Canvas, this);
    m_Canvas = canvas;
}

void CanvasRenderer::SetColor(const ColorRGBA& color)
{
    m_Color = color;
    // There is no test for an equal colour here, so each call marks the renderer dirty.
    MarkDirty(kCanvasRendererAffectsBatching | kCanvasRendererDirtyColor);
}

void CanvasRenderer::SetCull(bool cull)
{
    if (cull == m_Cull)
        return;
    m_Cull = cull;
    MarkDirty(kCanvasRendererAffectsBatching | kCanvasRendererDirtyCull);
}

void CanvasRenderer::EnableRectClipping(const float rect[4])
{
    // The stored rectangle survives DisableRectClipping, so it counts as unchanged only while
    // clipping is on. Enabling the same rectangle again after a disable still marks the renderer
    // dirty.
    if (m_Clipping && std::equal(rect, rect + 4, m_ClipRect))
        return;
    std::copy(rect, rect + 4, m_ClipRect);
    m_Clipping = true;
    MarkDirty(kCanvasRendererAffectsBatching | kCanvasRendererDirtyClipping);
}

void CanvasRenderer::DisableRectClipping()
{
    if (!m_Clipping)
        return;
    m_Clipping = false;
    MarkDirty(kCanvasRendererAffectsBatching | kCanvasRendererDirtyClipping);
}

void CanvasRenderer::SetHasPopInstruction(bool value)
{
    if (value == m_HasPopInstruction)
        return;
    m_HasPopInstruction = value;
    // The flag decides how many instructions the renderer needs, which no copy into an existing
    // instruction can change. That is why the canvas is asked to reorder and no dirty bit is set.
    if (m_Canvas != nullptr)
        m_Canvas->GetCanvasData().dirtyFlags |= kCanvasDirtyOrder;
}

void CanvasRenderer::SetMesh(const Mesh* mesh)
{
    if (m_MeshData != nullptr)
        m_MeshData->Release();
    // The fields are reset first, so a null mesh leaves no submeshes and default bounds.
    m_MeshData = nullptr;
    m_SubMeshes.Clear();
    m_LocalBounds = MinMaxAABB();
    if (mesh != nullptr)
    {
        // This reference belongs to the renderer until the next SetMesh or the destructor.
        // Instructions take their own in CopyInto.
        m_MeshData = mesh->AcquireSharedState();
        const AABB& bounds = mesh->GetBounds();
        m_LocalBounds = MinMaxAABB(bounds.GetMin(), bounds.GetMax());
        if (mesh->GetSubMeshCount() > size_t(kMaxCanvasSubMeshes))
        {
            WarningStringObject(
                FormatString("Mesh '%s' has more than the %d submeshes. Extra submeshes will be ignored.",
                             mesh->GetName(), kMaxCanvasSubMeshes)
                    .CStr(),
                mesh);
        }
        const DynamicArray<SubMesh>& subMeshes = m_MeshData->subMeshes;
        // The whole list is kept, even past the limit just warned about; CopyInto and
        // UpdateGeometryCounts cut it to kMaxCanvasSubMeshes.
        m_SubMeshes.Assign(subMeshes.Data(), subMeshes.Size());
    }
    MarkDirty(kCanvasRendererAffectsBatching | kCanvasRendererDirtyMesh | kCanvasRendererDirtyLocalBounds |
              kCanvasRendererDirtyBounds);
}

void CanvasRenderer::ResizeMaterials(DynamicArray<PPtr<Material>>& materials, int count)
{
    // A negative count is taken as none.
    const size_t size = size_t(std::max(count, 0));
    if (size == materials.Size())
        return;
    // Slots added by growing start as empty references, and shrinking drops the materials at the
    // end.
    materials.Resize(size, PPtr<Material>());
    MarkDirty(kCanvasRendererAffectsBatching | kCanvasRendererDirtyMaterials);
}

void CanvasRenderer::SetMaterialCount(int count)
{
    ResizeMaterials(m_Materials, count);
}

void CanvasRenderer::SetPopMaterialCount(int count)
{
    ResizeMaterials(m_PopMaterials, count);
}

void CanvasRenderer::SetMaterialIn(DynamicArray<PPtr<Material>>& materials, PPtr<Material> material, int index)
{
    // The index must lie below the count set earlier; this method does not grow the array. The
    // cast to size_t is reached only for indices of zero or more.
    if (index < 0 || size_t(index) >= materials.Size())
    {
        ErrorStringObject("Failed setting material. Index is out of bounds.", this);
        return;
    }
    if (materials[size_t(index)] == material)
        return;
    materials[size_t(index)] = material;
    MarkDirty(kCanvasRendererAffectsBatching | kCanvasRendererDirtyMaterials);
}

void CanvasRenderer::SetMaterial(PPtr<Material> material, int index)
{
    SetMaterialIn(m_Materials, material, index);
}

void CanvasRenderer::SetPopMaterial(PPtr<Material> material, int index)
{
    SetMaterialIn(m_PopMaterials, material, index);
}

PPtr<Material> CanvasRenderer::GetMaterial(int index) const
{
    return index >= 0 && size_t(index) < m_Materials.Size() ? m_Materials[size_t(index)] : PPtr<Material>();
}

PPtr<Material> CanvasRenderer::GetPopMaterial(int index) const
{
    return index >= 0 && size_t(index) < m_PopMaterials.Size() ? m_PopMaterials[size_t(index)] : PPtr<Material>();
}

void CanvasRenderer::SetTexture(const Texture* texture)
{
    const int32_t id = texture != nullptr ? texture->GetTextureID().m_ID : 0;
    // The kind is checked before the cast, because the format exists only on Texture2D. Other
    // textures, and null, give a false alpha flag.
    const Texture2D* texture2D =
        texture != nullptr && texture->IsKindOf(TypeOf<Texture2D>()) ? static_cast<const Texture2D*>(texture) : nullptr;
    const bool alphaFormat = texture2D != nullptr && int(texture2D->GetTextureFormat()) == 1;
    const bool changed = id != m_MainTexture || alphaFormat != m_AlphaFormat;
    m_MainTexture = id;
    m_AlphaFormat = alphaFormat;
    if (texture != nullptr)
    {
        const Vector2f texel = texture->GetTexelSize();
        m_TextureParams[0] = texel.x;
        m_TextureParams[1] = texel.y;
        m_TextureParams[2] = float(texture->GetDataWidth());
        m_TextureParams[3] = float(texture->GetDataHeight());
    }
    else
        std::fill(m_TextureParams, m_TextureParams + 4, 0.0f);
    if (changed)
        MarkDirty(kCanvasRendererAffectsBatching | kCanvasRendererDirtyMaterials);
}

void CanvasRenderer::SetAlphaTexture(const Texture* texture)
{
    const int32_t id = texture != nullptr ? texture->GetTextureID().m_ID : 0;
    if (id == m_AlphaTexture)
        return;
    m_AlphaTexture = id;
    MarkDirty(kCanvasRendererAffectsBatching | kCanvasRendererDirtyMaterials);
}

void CanvasRenderer::Clear()
{
    SetMesh(nullptr);
    m_Color = ColorRGBA(1, 1, 1, 1);
    SetMaterialCount(0);
    SetTexture(nullptr);
    SetAlphaTexture(nullptr);
    // In terms of the dirty bits this is batching, sync when inactive, colour, mesh, materials,
    // local bounds and bounds. The sync-when-inactive bit matters most: with it SyncDirtyData
    // empties the instructions even if the game object is already inactive.
    MarkDirty(0xc6d);
}

// Keeps the canvas totals right by adding only the difference from what this renderer last
// contributed. Going from 4 vertices and 6 indices to 8 and 12 adds 4 and 6; culling it afterwards
// takes 8 and 12 away again.
void CanvasRenderer::UpdateGeometryCounts()
{
    if (m_Canvas == nullptr)
        return;
    int32_t vertices = 0;
    int32_t indices = 0;
    if (!m_Cull)
    {
        const size_t count = std::min(m_SubMeshes.Size(), size_t(kMaxCanvasSubMeshes));
        for (size_t i = 0; i < count; ++i)
        {
            vertices += int32_t(m_SubMeshes[i].vertexCount);
            indices += int32_t(m_SubMeshes[i].indexCount);
        }
        // With a pop instruction the same geometry is counted twice, once for each instruction.
        if (m_HasPopInstruction)
        {
            vertices *= 2;
            indices *= 2;
        }
    }
    CanvasData& data = m_Canvas->GetCanvasData();
    data.vertexTotal += vertices - m_VertexCount;
    data.indexTotal += indices - m_IndexCount;
    m_VertexCount = vertices;
    m_IndexCount = indices;
}

void CanvasRenderer::CopyInto(CanvasRenderInstruction& instruction, uint16_t dirty, int32_t index)
{
    // A submesh needs a material to be drawn, so 3 submeshes with 2 materials give 2 pairs. Both
    // the mesh and the materials branch store the result, since a change on either side can alter
    // it.
    const int pairLimit = int(std::min({m_SubMeshes.Size(), m_Materials.Size(), size_t(kMaxCanvasSubMeshes)}));
    if (dirty & kCanvasRendererDirtyIndex)
        instruction.instructionIndex = index;
    if (dirty & kCanvasRendererDirtyMatrix)
    {
        Transform* transform = GetTransform();
        const Matrix4x4f local = transform != nullptr ? transform->GetLocalToWorldMatrix() : IdentityMatrix4x4();
        // Takes the geometry from its own space through world space into the space of the canvas.
        MultiplyMatrices4x4(m_Canvas->GetCanvasData().worldToCanvas, local, instruction.matrix);
    }
    if (dirty & kCanvasRendererDirtyCull)
        instruction.cull = m_Cull;
    if (dirty & kCanvasRendererDirtyMesh)
    {
        // The instruction needs a reference of its own, because the renderer may switch to another
        // mesh while the instruction still uses this one.
        if (m_MeshData != nullptr)
            m_MeshData->Retain();
        instruction.ReleaseMeshData();
        instruction.meshData = m_MeshData;
        for (int i = 0; i < kMaxCanvasSubMeshes; ++i)
            instruction.subMeshes[i] = size_t(i) < m_SubMeshes.Size() ? m_SubMeshes[size_t(i)] : SubMesh();
        instruction.pairCount = pairLimit;
    }
    if (dirty & kCanvasRendererDirtyLocalBounds)
        instruction.localBounds = m_LocalBounds;
    // The bounds are worked out from what the instruction holds, so this must follow the matrix
    // and local bounds copies above.
    if (dirty & kCanvasRendererDirtyBounds)
        instruction.UpdateCanvasBounds();
    if (dirty & kCanvasRendererDirtyClipping)
    {
        instruction.clipping = m_Clipping;
        std::copy(m_ClipRect, m_ClipRect + 4, instruction.clipRect);
    }
    if (dirty & kCanvasRendererDirtyColor)
        instruction.color = m_Color;
    if (dirty & kCanvasRendererDirtyAlpha)
    {
        Transform* canvasTransform = m_Canvas->GetTransform();
        // The walk stops before the canvas's own transform, so a group on the canvas object itself
        // is not part of this value.
        instruction.inheritedAlpha = GroupAlphaProduct(GetTransform(), canvasTransform, 1.0f);
    }
    if (dirty & kCanvasRendererDirtyMaterials)
    {
        // All slots are written, with 0 for the unused ones, so no id from a longer material list
        // stays behind.
        for (int i = 0; i < kMaxCanvasSubMeshes; ++i)
            instruction.materials[i] = size_t(i) < m_Materials.Size() ? m_Materials[size_t(i)].GetInstanceID() : 0;
        instruction.pairCount = pairLimit;
        instruction.mainTexture = m_MainTexture;
        instruction.alphaTexture = m_AlphaTexture;
        std::copy(m_TextureParams, m_TextureParams + 4, instruction.textureParams);
        instruction.alphaFormat = m_AlphaFormat;
    }
}

void CanvasRenderer::SyncDirtyData(JobGroupHandle& fence)
{
    if (m_MainHandle.canvasData == nullptr || m_Dirty == 0 || m_Canvas == nullptr)
        return;
    // An inactive renderer keeps its dirty bits for a later sync, unless the bit set by Clear asks
    // for the copy now.
    if (!(m_Dirty & kCanvasRendererSyncWhenInactive) && !IsActive(*this))
        return;
    // Jobs may still read the instructions.
    WaitForJobGroup(fence);
    // Must run before m_Dirty is cleared; mesh and cull state are what decide the counts here.
    if (m_Dirty & (kCanvasRendererDirtyCull | kCanvasRendererDirtyMesh))
        UpdateGeometryCounts();
    InstructionHandle* handles[2] = {&m_MainHandle, &m_PopHandle};
    for (InstructionHandle* handle : handles)
    {
        if (handle->canvasData == nullptr)
            continue;
        CopyInto(handle->canvasData->instructions[size_t(handle->instructionIndex)], m_Dirty, handle->instructionIndex);
    }
    const uint16_t resort = kCanvasRendererDirtyBounds | kCanvasRendererDirtyMatrix | kCanvasRendererDirtyClipping;
    // Bounds, matrix and clipping ask for new batches only together with the batching bit; any
    // other copied state asks for them by itself. A move with the canvas marks 0x013 and needs
    // none, an ordinary move marks 0x813 and does, and so does a colour change with 0x840.
    const bool rebuild = (m_Dirty & ~resort & 0x3ff) != 0 ||
                         ((m_Dirty & resort) != 0 && (m_Dirty & kCanvasRendererAffectsBatching) != 0);
    if (rebuild)
        m_MainHandle.canvasData->dirtyFlags |= kCanvasDirtyBatches;
    m_Dirty = 0;
}

void CanvasRenderer::AttachInstruction(JobGroupHandle& fence, Canvas& canvas, bool isPop)
{
    (void)fence;
    SetCanvas(&canvas);
    AddInstruction(isPop ? m_PopHandle : m_MainHandle, canvas.GetCanvasData());
    // Marks all the copied state plus the batching bit, since the new instruction holds nothing of
    // this renderer yet. Only the sync-when-inactive bit is left out.
    m_Dirty = 0xbff;
    // With the counts at zero, the next UpdateGeometryCounts adds the renderer's full geometry to
    // the totals and not just a difference from earlier.
    m_VertexCount = 0;
    m_IndexCount = 0;
    if (IsActive(canvas) && GetCanvasManager() != nullptr)
        GetCanvasManager()->AddDirtyRenderer(&canvas, this);
}
