/*
 * Keeps the tree of UI canvases and turns the renderers under each canvas into ordered
 * instructions and then batches. A canvas that is a root or overrides sorting belongs in the
 * canvas manager's list, while another nested canvas belongs in its parent's m_ChildCanvases;
 * hierarchy messages lead to UpdateParentCanvas, which moves it between the two. Setters and
 * transform changes raise dirty flags that UpdateBatches consumes: it waits for the previous batch
 * job, rebuilds the order, then the batches, then descends into the child canvases. Camera, render
 * mode and scale factor are read from the root, so getters climb m_ParentCanvas. The m_Applied
 * fields hold the last value acted on, which reveals writes that bypassed the setters.
 */
#include "Runtime/UserInterface/Canvas.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Shell/Objects/AddComponent.h"
#include "Runtime/Shell/Objects/GameObjectQueries.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform/TransformTree.h"
#include "Runtime/UserInterface/CanvasManager.h"
#include "Runtime/UserInterface/CanvasRenderer.h"

Canvas::Canvas(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

Canvas::~Canvas()
{
    ReleaseAllInstructions(m_CanvasData, true);
    ClearBatchData(m_BatchData);
}

void Canvas::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{223, "Canvas"};
    info.facts.requiredComponents[0] = TypeOf<RectTransform>();
    info.facts.awakeBucket = kAwakeBucketCanvases;
    info.facts.awakeBucketExact = true;
    info.namespaceName = "UI";
    info.initCallback = &Canvas::InitializeClass;
    RegisterObjectClass<Canvas>(registry, info);
}

template <class TransferFunction> void Canvas::Transfer(TransferFunction& transfer)
{
    // The scale factor and reference pixels per unit are not among the fields below, so reading
    // data leaves them as they are.
    Super::Transfer(transfer);
    // Version 1 stored the same fields; it reads without conversion.
    transfer.SetVersion(2);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_Camera, "m_Camera");
    transfer.Transfer(m_PlaneDistance, "m_PlaneDistance");
    transfer.Transfer(m_PixelPerfect, "m_PixelPerfect");
    transfer.Transfer(m_ReceivesEvents, "m_ReceivesEvents");
    transfer.Transfer(m_OverrideSorting, "m_OverrideSorting");
    transfer.Transfer(m_OverridePixelPerfect, "m_OverridePixelPerfect");
    transfer.Transfer(m_SortingBucketNormalizedSize, "m_SortingBucketNormalizedSize");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", 1);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", 1);
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay", 1);
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(Canvas)

Canvas& Canvas::GetRootCanvas()
{
    // std::as_const selects the const overload; without it this function would call itself without
    // end.
    return const_cast<Canvas&>(std::as_const(*this).GetRootCanvas());
}

void Canvas::SetRootRenderMode(int mode)
{
    Canvas& root = GetRootCanvas();
    if (root.m_RenderMode == mode)
        return;
    root.m_RenderMode = mode;
    // The layer is reset here because SetSortingLayerID refuses an overlay canvas, so an old layer
    // could not be changed afterwards.
    if (mode == kRenderModeOverlay)
    {
        const TagManager* tags = GetTagManager();
        root.m_SortingLayerID = tags != nullptr ? int32_t(tags->SortingLayerIdFromName("Default")) : 0;
        root.CacheSortingLayerValue();
    }
    root.UpdateCanvasRectTransform(true);
}

void Canvas::SetRootScaleFactor(float factor)
{
    Canvas& root = GetRootCanvas();
    const float before = root.m_ScaleFactor;
    root.SetScaleFactor(factor);
    // The stored value is compared, not the argument, because SetScaleFactor clamps and ignores
    // NaN. With 0.0001 stored, a request for 0 changes nothing and sends no message.
    if (root.m_ScaleFactor == before)
        return;
    root.UpdateCanvasRectTransform(true);
    root.BroadcastFromTransform(kOnRectTransformDimensionsChange);
}

void Canvas::SetScriptWorldCamera(PPtr<Camera> camera)
{
    Canvas& root = GetRootCanvas();
    if (root.m_Camera == camera)
        return;
    root.m_Camera = camera;
    // In the other modes the camera is just stored; it does not affect the canvas's size or place.
    if (root.m_RenderMode == kRenderModeCamera)
    {
        root.UpdateCanvasRectTransform(true);
        root.BroadcastFromTransform(kOnRectTransformDimensionsChange);
    }
}

void Canvas::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    MarkForRebuild();
    if (IsAddedToManager() && (awakeMode & (0x1 | 0x4)))
    {
        UpdateCanvasRectTransform(true);
        BroadcastFromTransform(kOnRectTransformDimensionsChange);
    }
    if (awakeMode & (0x1 | 0x4 | 0x8))
        CacheSortingLayerValue();
    if (!(awakeMode & 0x10))
        return;
    // Fields a script or an editor wrote behind the setters' backs.
    if (m_PlaneDistance != m_AppliedPlaneDistance)
    {
        m_AppliedPlaneDistance = m_PlaneDistance;
        if (m_ParentCanvas == nullptr)
        {
            if (CanvasManager* manager = GetCanvasManager())
                manager->SortCanvases();
            MarkForRebuild();
        }
    }
    // SetPixelPerfect updates both fields, so a difference here means the value was written
    // directly and the dimensions message has not been sent yet.
    if (m_PixelPerfect != m_AppliedPixelPerfect)
    {
        m_AppliedPixelPerfect = m_PixelPerfect;
        BroadcastFromTransform(kOnRectTransformDimensionsChange);
    }
    if (m_OverrideSorting != m_AppliedOverrideSorting)
        ApplyOverrideSorting();
    if (m_SortingBucketNormalizedSize != m_AppliedBucketSize)
    {
        // The written value may lie outside 0..1, so it is clamped and compared again. With 1
        // applied and 1.7 written, the field returns to 1 and no rebuild is needed.
        m_SortingBucketNormalizedSize = std::clamp(m_SortingBucketNormalizedSize, 0.0f, 1.0f);
        if (m_SortingBucketNormalizedSize != m_AppliedBucketSize)
        {
            m_AppliedBucketSize = m_SortingBucketNormalizedSize;
            MarkForRebuild();
        }
    }
}

void Canvas::CheckConsistency()
{
    Super::CheckConsistency();
    // This floor is higher than the 0.0001 of SetScaleFactor: a factor of 0.0005 set there is
    // raised to 0.001 by the next check.
    m_ScaleFactor = std::max(m_ScaleFactor, 0.001f);
    CanvasManager* manager = GetCanvasManager();
    if (m_ParentCanvas != nullptr)
    {
        DynamicArray<Canvas*>& siblings = m_ParentCanvas->m_ChildCanvases;
        // Actual membership in the parent's list is tested, so the canvas moves only when the list
        // and the flag disagree. An overriding canvas found among the children goes to the
        // manager, and a plain nested canvas missing from them goes back to the parent.
        const bool inArray = std::find(siblings.begin(), siblings.end(), this) != siblings.end();
        if (inArray && m_OverrideSorting)
        {
            m_ParentCanvas->RemoveChildCanvas(this);
            if (manager != nullptr)
                manager->AddCanvas(this);
        }
        else if (!inArray && !m_OverrideSorting)
        {
            m_ParentCanvas->AddChildCanvas(this);
            if (manager != nullptr)
                manager->RemoveCanvas(this);
        }
    }
    if (GetEffectiveRenderMode() == kRenderModeOverlay && manager != nullptr)
        manager->SortCanvases();
    if (GameObject* go = GetGameObject(); go != nullptr && go->FindComponent<RectTransform>() == nullptr)
        AddComponent(*go, TypeOf<RectTransform>(), nullptr, nullptr);
    MarkForRebuild();
}

// Turns the layer's id into the value that CanvasChildOrder compares. It must run after each
// change of m_SortingLayerID, or sorting goes on using the former layer's value.
void Canvas::CacheSortingLayerValue()
{
    const TagManager* tags = GetTagManager();
    m_CachedSortingLayerValue =
        tags != nullptr ? int16_t(tags->SortingLayerValueFromId(uint32_t(m_SortingLayerID))) : 0;
}

const Canvas& Canvas::GetSortingCanvas() const
{
    const Canvas* canvas = this;
    while (canvas->m_ParentCanvas != nullptr && !canvas->m_OverrideSorting)
        canvas = canvas->m_ParentCanvas;
    return *canvas;
}

void Canvas::SetSortingLayerID(int32_t id)
{
    if (GetEffectiveRenderMode() == kRenderModeOverlay || (m_ParentCanvas != nullptr && !m_OverrideSorting))
        return;
    const TagManager* tags = GetTagManager();
    // An unknown id becomes 0 before the comparison below, so asking for one on a canvas already
    // on layer 0 counts as no change.
    if (tags == nullptr || !tags->IsValidSortingLayerID(uint32_t(id)))
        id = 0;
    if (id == m_SortingLayerID)
        return;
    m_SortingLayerID = id;
    CacheSortingLayerValue();
}

String Canvas::GetSortingLayerName() const
{
    const TagManager* tags = GetTagManager();
    if (tags == nullptr)
        return String(m_SortingLayerID == 0 ? "Default" : "<unknown layer>");
    return tags->SortingLayerNameFromId(uint32_t(m_SortingLayerID));
}

void Canvas::SetSortingLayerName(const char* name)
{
    const TagManager* tags = GetTagManager();
    SetSortingLayerID(tags != nullptr ? int32_t(tags->SortingLayerIdFromName(name)) : 0);
}

void Canvas::SetScriptSortingOrder(int order)
{
    if (m_ParentCanvas != nullptr && !m_OverrideSorting)
        return;
    // The order is kept in 16 bits, so values outside -32768..32767 wrap: 40000 is stored as
    // -25536.
    m_SortingOrder = int16_t(order);
    if (GetEffectiveRenderMode() == kRenderModeOverlay)
        if (CanvasManager* manager = GetCanvasManager())
            manager->SortCanvases();
}

void Canvas::SetScriptPlaneDistance(float distance)
{
    if (distance == m_PlaneDistance)
        return;
    m_PlaneDistance = distance;
    // Recording the value as applied keeps OnCreatedOrLoaded from taking it for an outside write
    // and sorting a second time.
    m_AppliedPlaneDistance = distance;
    // A nested canvas keeps the distance without any effect for now, since placement follows the
    // root.
    if (m_ParentCanvas != nullptr)
        return;
    if (CanvasManager* manager = GetCanvasManager())
        manager->SortCanvases();
    m_CanvasData.dirtyFlags |= kCanvasDirtyBatches | kCanvasDirtyOrder;
}

// The comparator for the stable sort in RebuildInstructionOrder. It reads m_OrderInParent, so the
// hierarchy walk that assigns the places must come first.
bool CanvasChildOrder(const Canvas& a, const Canvas& b)
{
    // Sibling canvases share one root and so one effective render mode, which is why asking a
    // alone is enough.
    if (a.GetEffectiveRenderMode() != Canvas::kRenderModeOverlay &&
        a.GetCachedSortingLayerValue() != b.GetCachedSortingLayerValue())
        return a.GetCachedSortingLayerValue() < b.GetCachedSortingLayerValue();
    // Siblings that do not override sorting all inherit the same order from above, so between them
    // the place in the parent decides.
    if (a.GetSortingOrder() != b.GetSortingOrder())
        return a.GetSortingOrder() < b.GetSortingOrder();
    const float x = a.GetOrderInParent(), y = b.GetOrderInParent();
    // Testing a first makes two unplaced canvases compare false both ways, which the sort needs to
    // treat them as equal. With a at -1 and b at 3 the result is false, and with the two swapped
    // it is true, so the placed one goes first.
    if (x == -1.0f)
        return false;
    if (y == -1.0f)
        return true;
    return x < y;
}

namespace
{
constexpr float kMinimumScale = 0.0001f;
}

// Writes this canvas's own field, while GetScaleFactor reads the root's. Callers therefore go
// through the root, as SetRootScaleFactor does.
void Canvas::SetScaleFactor(float factor)
{
    // std::max would let NaN through, because comparing NaN with the minimum is false and the
    // first argument is returned.
    if (std::isnan(factor))
        return;
    m_ScaleFactor = std::max(factor, kMinimumScale);
}

void Canvas::SetReferencePixelsPerUnit(float value)
{
    Canvas& root = GetRootCanvas();
    // Clamping before the comparison means a repeated request below the minimum sends no second
    // message.
    value = std::max(value, kMinimumScale);
    if (value == root.m_ReferencePixelsPerUnit)
        return;
    root.m_ReferencePixelsPerUnit = value;
    root.BroadcastFromTransform(kOnRectTransformDimensionsChange);
}

void Canvas::SetTargetDisplay(int display)
{
    if (m_ParentCanvas == nullptr && GetEffectiveRenderMode() == kRenderModeOverlay)
        m_TargetDisplay = int8_t(display);
}

float Canvas::GetSortingGridNormalizedSize() const
{
    const float size = GetRootCanvas().m_SortingBucketNormalizedSize;
    return size != 0.0f ? size : 0.1f;
}

void Canvas::SetSortingGridNormalizedSize(float size)
{
    if (m_ParentCanvas != nullptr)
        return;
    size = std::clamp(size, 0.0f, 1.0f);
    if (size == m_SortingBucketNormalizedSize)
        return;
    m_SortingBucketNormalizedSize = size;
    m_AppliedBucketSize = size;
    MarkForRebuild();
}

bool Canvas::GetPixelPerfect() const
{
    const Canvas* canvas = this;
    while (!canvas->m_OverridePixelPerfect && canvas->m_ParentCanvas != nullptr)
        canvas = canvas->m_ParentCanvas;
    return canvas->m_PixelPerfect;
}

void Canvas::SetPixelPerfect(bool value)
{
    if (value == m_PixelPerfect)
        return;
    m_PixelPerfect = value;
    m_AppliedPixelPerfect = value;
    BroadcastFromTransform(kOnRectTransformDimensionsChange);
}

const Canvas& Canvas::GetRootCanvas() const
{
    const Canvas* canvas = this;
    while (canvas->m_ParentCanvas != nullptr)
        canvas = canvas->m_ParentCanvas;
    return *canvas;
}

// The camera is resolved on each call, so a camera canvas that loses its camera starts to act as
// an overlay, and returns to camera mode once the reference resolves again, without m_RenderMode
// changing.
int Canvas::GetEffectiveRenderMode() const
{
    const Canvas& root = GetRootCanvas();
    if (root.m_RenderMode == kRenderModeCamera)
    {
        const Object* camera = ResolvePPtr(root.m_Camera.GetInstanceID());
        if (camera == nullptr || !camera->IsKindOf(TypeOf<Camera>()))
            return kRenderModeOverlay;
    }
    return root.m_RenderMode;
}

PPtr<Camera> Canvas::GetWorldCamera() const
{
    return GetRootCanvas().m_Camera;
}

float Canvas::GetScaleFactor() const
{
    return GetRootCanvas().m_ScaleFactor;
}

int16_t Canvas::GetSortingOrder() const
{
    const Canvas* canvas = this;
    while (canvas->m_ParentCanvas != nullptr && !canvas->m_OverrideSorting)
        canvas = canvas->m_ParentCanvas;
    return canvas->m_SortingOrder;
}

void Canvas::AddToManager()
{
    // The canvas joins the list as a root would. It must be known to the manager before the
    // broadcast, whose handler looks for the parent and corrects the place.
    if (CanvasManager* manager = GetCanvasManager())
        manager->AddCanvas(this);
    // The canvas's own handler moves a nested canvas into its parent's children.
    BroadcastFromTransform(kOnCanvasHierarchyChanged);
    RefreshWorldToCanvas();
    MarkForRebuild();
    // The parent is known only after the broadcast has run UpdateParentCanvas, so this test cannot
    // move above it.
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->MarkForRebuild();
}

void Canvas::RemoveFromManager()
{
    // The condition mirrors where UpdateParentCanvas puts a canvas: roots and overriding canvases
    // are in the manager's list, the others among the parent's children.
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
    {
        if (CanvasManager* manager = GetCanvasManager())
            manager->RemoveCanvas(this);
    }
    else
    {
        m_ParentCanvas->RemoveChildCanvas(this);
    }
    // The message goes down the hierarchy, so nested canvases also repeat their search for a
    // parent.
    BroadcastFromTransform(kOnCanvasHierarchyChanged);
    m_ParentCanvas = nullptr;
    // Batch jobs were handed a pointer into the instruction array, so they must finish before the
    // instructions are released.
    WaitForCanvasBatches(m_BatchData);
    ReleaseAllInstructions(m_CanvasData, true);
}

void Canvas::BeforeDestroy()
{
    WaitForCanvasBatches(m_BatchData);
    ReleaseAllInstructions(m_CanvasData, true);
    ClearBatchData(m_BatchData);
    // Canvases nested in this one must not keep pointing at it: they become roots.
    DynamicArray<Canvas*> orphans(kMemTempAlloc);
    // The loop runs over a copy, and the member list is emptied first, so changes made while
    // children join the manager cannot disturb the iteration.
    orphans.Assign(m_ChildCanvases.Data(), m_ChildCanvases.Size());
    m_ChildCanvases.Clear();
    CanvasManager* manager = GetCanvasManager();
    for (Canvas* child : orphans)
    {
        child->m_ParentCanvas = nullptr;
        // A child that is not active in the manager just loses its parent pointer; it joins the
        // list through its own AddToManager.
        if (manager != nullptr && child->IsAddedToManager())
            manager->AddCanvas(child);
    }
    if (manager != nullptr)
    {
        // Nested canvases that override sorting are in the manager's list and not in
        // m_ChildCanvases, so the loop above misses them although they still point at this canvas.
        for (Canvas* listed : manager->GetCanvases())
            if (listed->m_ParentCanvas == this)
                listed->m_ParentCanvas = nullptr;
        manager->RemoveCanvas(this);
    }
    // For an overriding canvas this does nothing, since RemoveChildCanvas returns when the child
    // is not in the list.
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->RemoveChildCanvas(this);
    m_ParentCanvas = nullptr;
    Super::BeforeDestroy();
}

void Canvas::BroadcastFromTransform(const ScriptMessageID& message)
{
    if (Transform* transform = GetTransform())
        transform->SendMessageToHierarchy(message);
}

void Canvas::RefreshWorldToCanvas()
{
    m_CanvasData.worldToCanvas = GetRootWorldToLocal();
}

void Canvas::MarkForRebuild()
{
    m_CanvasData.dirtyFlags |= kCanvasDirtyBatches | kCanvasDirtyOrder;
}

// Nested canvases use the root's space and not their own. This is what lets GetCanvasBounds merge
// a child's bounds without converting them. Without a transform the identity stands in.
Matrix4x4f Canvas::GetRootWorldToLocal() const
{
    const Transform* transform = GetRootCanvas().GetTransform();
    return transform != nullptr ? transform->GetWorldToLocalMatrix() : IdentityMatrix4x4();
}

Matrix4x4f Canvas::GetRootLocalToWorld() const
{
    const Transform* transform = GetRootCanvas().GetTransform();
    return transform != nullptr ? transform->GetLocalToWorldMatrix() : IdentityMatrix4x4();
}

Canvas* Canvas::FindParentCanvas() const
{
    // The search starts at the parent transform, so a canvas cannot find itself.
    const Transform* transform = GetTransform();
    for (Transform* t = transform != nullptr ? transform->GetParent() : nullptr; t != nullptr;)
    {
        GameObject* go = t->GetGameObject();
        Canvas* candidate =
            go != nullptr ? static_cast<Canvas*>(FindComponentInParents(*go, TypeOf<Canvas>())) : nullptr;
        if (candidate == nullptr)
            return nullptr;
        GameObject* owner = candidate->GetGameObject();
        // A canvas that is neither on an active object nor added to the manager is passed over,
        // and the search goes on above it. With A over an inactive B over this canvas, the result
        // is A.
        if ((owner != nullptr && owner->IsActiveInHierarchy()) || candidate->IsAddedToManager())
            return candidate;
        Transform* above = candidate->GetTransform();
        t = above != nullptr ? above->GetParent() : nullptr;
    }
    return nullptr;
}

void Canvas::UpdateParentCanvas()
{
    Canvas* parent = FindParentCanvas();
    if (parent == m_ParentCanvas)
        return;
    // The bounds are marked through the old parent's chain while m_ParentCanvas still points to
    // it, then through the new parent's chain. Marking after the assignment would leave the old
    // ancestors with stale bounds.
    if (m_ParentCanvas != nullptr)
        MarkBoundsDirty();
    if (parent != nullptr)
        parent->MarkBoundsDirty();
    CanvasManager* manager = GetCanvasManager();
    // The canvas leaves its old place first, then enters the new one. A root that becomes nested
    // leaves the manager's list and joins the parent's children; an overriding canvas leaves the
    // list and joins it again.
    if (m_ParentCanvas != nullptr && !m_OverrideSorting)
        m_ParentCanvas->RemoveChildCanvas(this);
    else if (manager != nullptr)
        manager->RemoveCanvas(this);
    if (parent != nullptr && !m_OverrideSorting)
        parent->AddChildCanvas(this);
    else if (manager != nullptr)
        manager->AddCanvas(this);
    // Assigned after the moves, because the removal above needs the old parent to know which list
    // to leave.
    m_ParentCanvas = parent;
    RefreshWorldToCanvas();
    MarkForRebuild();
}

void Canvas::AddChildCanvas(Canvas* child)
{
    if (std::find(m_ChildCanvases.begin(), m_ChildCanvases.end(), child) != m_ChildCanvases.end())
        return;
    m_ChildCanvases.PushBack(child);
    // The order flag is enough here, as RebuildInstructionOrder raises the batches flag itself.
    m_CanvasData.dirtyFlags |= kCanvasDirtyOrder;
}

void Canvas::RemoveChildCanvas(Canvas* child)
{
    auto it = std::find(m_ChildCanvases.begin(), m_ChildCanvases.end(), child);
    if (it == m_ChildCanvases.end())
        return;
    m_ChildCanvases.Erase(size_t(it - m_ChildCanvases.begin()));
    m_CanvasData.dirtyFlags |= kCanvasDirtyOrder;
    if (CanvasManager* manager = GetCanvasManager())
        manager->DropDirtySet(child);
}

void Canvas::ApplyOverrideSorting()
{
    // Recorded before the parent test, so on a root the flag counts as applied although nothing
    // moves.
    m_AppliedOverrideSorting = m_OverrideSorting;
    if (m_ParentCanvas == nullptr)
        return;
    CanvasManager* manager = GetCanvasManager();
    if (m_OverrideSorting)
    {
        // Only the list changes. m_ParentCanvas stays set, so an overriding canvas still takes its
        // camera and scale factor from the root.
        m_ParentCanvas->RemoveChildCanvas(this);
        if (manager != nullptr)
            manager->AddCanvas(this);
    }
    else
    {
        m_ParentCanvas->AddChildCanvas(this);
        if (manager != nullptr)
            manager->RemoveCanvas(this);
    }
    BroadcastFromTransform(kOnCanvasHierarchyChanged);
    RefreshWorldToCanvas();
    MarkForRebuild();
}

void Canvas::SetScriptOverrideSorting(bool value)
{
    if (m_ParentCanvas == nullptr || value == m_OverrideSorting)
        return;
    m_OverrideSorting = value;
    ApplyOverrideSorting();
}

void Canvas::MarkBoundsDirty()
{
    for (Canvas* canvas = this; canvas != nullptr; canvas = canvas->m_ParentCanvas)
        canvas->m_BoundsDirty = true;
}

// Computes the bounds lazily: a clean canvas returns its cached box, and a dirty one starts from
// its own batches and merges in its children recursively. Children that override sorting are not
// in m_ChildCanvases and are left out.
const MinMaxAABB& Canvas::GetCanvasBounds()
{
    if (m_BoundsDirty)
    {
        m_Bounds = m_BatchData.bounds;
        for (Canvas* child : m_ChildCanvases)
        {
            // Empty bounds of (+inf, -inf) need no special case: min(3, +inf) stays 3 and max(5,
            // -inf) stays 5.
            const MinMaxAABB& inner = child->GetCanvasBounds();
            m_Bounds.m_Min =
                Vector3f(std::min(m_Bounds.m_Min.x, inner.m_Min.x), std::min(m_Bounds.m_Min.y, inner.m_Min.y),
                         std::min(m_Bounds.m_Min.z, inner.m_Min.z));
            m_Bounds.m_Max =
                Vector3f(std::max(m_Bounds.m_Max.x, inner.m_Max.x), std::max(m_Bounds.m_Max.y, inner.m_Max.y),
                         std::max(m_Bounds.m_Max.z, inner.m_Max.z));
        }
        m_BoundsDirty = false;
    }
    return m_Bounds;
}

const MinMaxAABB& Canvas::GetSortingCanvasBounds()
{
    return const_cast<Canvas&>(GetSortingCanvas()).GetCanvasBounds();
}

void Canvas::MarkRenderersHierarchyChanged(Transform& transform, const Canvas& canvas)
{
    GameObject* go = transform.GetGameObject();
    if (go != nullptr)
    {
        Canvas* own = go->FindComponent<Canvas>();
        // Another canvas ends the descent for its whole subtree, while the canvas that started the
        // walk is let through.
        if (own != nullptr && own != &canvas)
            return;
        if (CanvasRenderer* renderer = go->FindComponent<CanvasRenderer>())
            renderer->SetCanvasHierarchyChanged(true);
    }
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        MarkRenderersHierarchyChanged(*transform.GetChild(i), canvas);
}

void Canvas::OnTransformChanged(uint32_t mask)
{
    if (!IsAddedToManager())
        return;
    // The parent is updated first, because the lines below use the new parent and the new root's
    // matrix.
    if (mask & kTransformParentChanged)
        UpdateParentCanvas();
    // The parent's instructions follow the hierarchy's order, so a reordering makes the parent
    // walk it again.
    if ((mask & kTransformChildrenOrderChanged) && m_ParentCanvas != nullptr)
        m_ParentCanvas->m_CanvasData.dirtyFlags |= kCanvasDirtyOrder;
    if (Transform* transform = GetTransform())
        MarkRenderersHierarchyChanged(*transform, *this);
    RefreshWorldToCanvas();
    MarkForRebuild();
}

// The reorder mark is set even when this canvas is not added to the manager. UpdateParentCanvas
// returns early when the parent is the same, so repeated messages do not move the canvas again.
void Canvas::OnCanvasHierarchyChanged()
{
    if (CanvasManager* manager = GetCanvasManager())
        manager->MarkAllForReorder();
    if (IsAddedToManager())
        UpdateParentCanvas();
}

namespace
{
void OnCanvasTransformChanged(Object* receiver, int, MessagePayload& data)
{
    static_cast<Canvas*>(receiver)->OnTransformChanged(static_cast<uint32_t>(data.GetInt()));
}

void OnCanvasHierarchyChangedHandler(Object* receiver, int, MessagePayload&)
{
    static_cast<Canvas*>(receiver)->OnCanvasHierarchyChanged();
}
} // namespace

void Canvas::InitializeClass()
{
    MessageDispatchTable& table = GetMessageDispatchTable();
    // The handler casts the receiver to Canvas and reads an int, so the type and payload
    // registered here must match it.
    table.SetMessageHandler(TypeOf<Canvas>(), kOnTransformChanged, &OnCanvasTransformChanged, TypeOf<int>());
    table.SetMessageHandler(TypeOf<Canvas>(), kOnCanvasHierarchyChanged, &OnCanvasHierarchyChangedHandler, nullptr);
}

// The parent's result is the starting value and the parent's transform ends the walk, so groups
// above the parent are not multiplied in twice.
float Canvas::GetInheritedAlpha() const
{
    const float x = m_ParentCanvas != nullptr ? m_ParentCanvas->GetInheritedAlpha() : 1.0f;
    Transform* stop = m_ParentCanvas != nullptr ? m_ParentCanvas->GetTransform() : nullptr;
    return GroupAlphaProduct(GetTransform(), stop, x);
}

void Canvas::InvalidateBatches()
{
    ClearBatchData(m_BatchData);
    m_CanvasData.dirtyFlags |= kCanvasDirtyBatches | kCanvasDirtyOrder;
}

void Canvas::UpdateBatches(bool force)
{
    // The previous rebuild must end before the instructions and batch data it uses are changed
    // below.
    WaitForJobGroup(m_BatchData.batchFence);
    if (force)
        UpdateCanvasRectTransform(true);
    const Canvas& root = GetRootCanvas();
    // Refreshed on each update, whether or not batches are dirty. Without a root transform the
    // last matrix is kept.
    if (Transform* rootTransform = root.GetTransform())
        m_CanvasData.worldToCanvas = rootTransform->GetWorldToLocalMatrix();
    const float alpha = GetInheritedAlpha();
    // Must come before the batches flag is tested, since a reorder raises that flag.
    RebuildInstructionOrder();
    if (CanvasManager* manager = GetCanvasManager())
        manager->FlushDirtyRenderers(m_BatchData.batchFence, this);
    if (m_CanvasData.dirtyFlags & kCanvasDirtyBatches)
    {
        CanvasBatchSettings settings;
        settings.screenSpace = GetEffectiveRenderMode() != kRenderModeWorld;
        const float bucket = GetSortingGridNormalizedSize();
        settings.bucket = bucket;
        const RectTransform* rect =
            GetGameObject() != nullptr ? GetGameObject()->FindComponent<RectTransform>() : nullptr;
        settings.cellPixels = rect != nullptr
                                  ? SortingCellPixels(true, rect->GetSizeDelta().x, rect->GetSizeDelta().y, bucket)
                                  : SortingCellPixels(false, 0, 0, bucket);
        settings.linear = GetActiveColorSpace() == 1;
        settings.bgra = GetGraphicsCaps().needsToSwizzleVertexColors;
        // A fully transparent canvas is batched with zero instructions. The instructions
        // themselves stay, so showing it again needs no new order.
        const int count = alpha > 0.0f ? int(m_CanvasData.instructions.Size()) : 0;
        RebuildCanvasBatches(m_BatchData, count, m_CanvasData.instructions.Data(), alpha, m_CanvasData.vertexTotal,
                             m_CanvasData.indexTotal, settings);
        m_CanvasData.dirtyFlags &= uint16_t(~kCanvasDirtyBatches);
        for (Canvas* canvas = this; canvas != nullptr; canvas = canvas->m_ParentCanvas)
            canvas->m_BoundsDirty = true;
    }
    // Children that override sorting are not in this list, so the recursion does not reach them.
    for (Canvas* child : m_ChildCanvases)
        child->UpdateBatches(force);
}

void Canvas::RebuildInstructionOrder()
{
    if (!(m_CanvasData.dirtyFlags & kCanvasDirtyOrder))
        return;
    WaitForCanvasBatches(m_BatchData);
    ReleaseAllInstructions(m_CanvasData, false);
    // The value -1 means not yet placed. BuildInstructions relies on it to give each child a
    // single record.
    for (Canvas* child : m_ChildCanvases)
        child->m_OrderInParent = -1.0f;
    int counter = 0;
    if (Transform* transform = GetTransform())
        BuildInstructions(*transform, counter);
    // Sorting follows the walk, which has just set the places it compares. Children the walk did
    // not place go after placed ones of equal layer and order, and keep their earlier sequence.
    std::stable_sort(m_ChildCanvases.begin(), m_ChildCanvases.end(),
                     [](const Canvas* a, const Canvas* b) { return CanvasChildOrder(*a, *b); });
    int32_t depth = 0;
    // Depths run on across nested canvases, so a change here can shift renderers in canvases
    // around it. Numbering therefore restarts at 0 from the sorting canvas.
    const_cast<Canvas&>(GetSortingCanvas()).NumberDepths(depth);
    // New instructions make the old batches stale, so the order flag is exchanged for the batches
    // flag.
    m_CanvasData.dirtyFlags = uint16_t((m_CanvasData.dirtyFlags & ~kCanvasDirtyOrder) | kCanvasDirtyBatches);
}

// Nested canvases have records among the instructions but no handle, so a gap in the handles'
// indices marks where they draw. With renderer A at index 0, a nested canvas at 1 and renderer B
// at 2, A gets depth 0; if the nested canvas holds two renderers they get 1 and 2, and B gets 3.
// The children are taken in list order, so the list must be sorted already.
void Canvas::NumberDepths(int32_t& counter)
{
    int32_t position = 0;
    size_t nextChild = 0;
    for (InstructionHandle* handle : m_CanvasData.handles)
    {
        if (handle == nullptr)
        {
            // An empty handle still takes up one position, or the gaps after it would be
            // miscounted.
            ++position;
            continue;
        }
        // Nested-canvas records take the positions before the renderer's own.
        for (; position < handle->instructionIndex && nextChild < m_ChildCanvases.Size(); ++position)
            m_ChildCanvases[nextChild++]->NumberDepths(counter);
        handle->absoluteDepth = counter++;
        ++position;
    }
    // Children after the last renderer, and those without a record, are numbered at the end.
    for (; nextChild < m_ChildCanvases.Size(); ++nextChild)
        m_ChildCanvases[nextChild]->NumberDepths(counter);
}

// Walks the hierarchy depth first, parents before children, so later instructions draw over
// earlier ones. An object without an active renderer leaves owner null, and the walk simply goes
// on to its children.
void Canvas::BuildInstructions(Transform& transform, int& counter)
{
    GameObject* go = transform.GetGameObject();
    CanvasRenderer* renderer = go != nullptr ? go->FindComponent<CanvasRenderer>() : nullptr;
    Canvas* owner = nullptr;
    if (renderer != nullptr && go->IsActiveInHierarchy())
    {
        owner = static_cast<Canvas*>(FindComponentInParents(*go, TypeOf<Canvas>()));
        if (owner == this)
            renderer->AttachInstruction(m_BatchData.batchFence, *this, false);
        else if (owner != nullptr)
        {
            Canvas* child = owner;
            // The renderer may be several canvases down, so the climb stops at the one directly
            // below this canvas, whose record stands for everything inside it.
            while (child->m_ParentCanvas != nullptr && child->m_ParentCanvas != this)
                child = child->m_ParentCanvas;
            // Several renderers of the same nested canvas can be met, and the first one fixes its
            // place.
            if (child->m_ParentCanvas == this && child->m_OrderInParent == -1.0f)
            {
                InstructionHandle none;
                AddInstruction(none, m_CanvasData);
                CanvasRenderInstruction& record = m_CanvasData.instructions.Back();
                // AddInstruction also lists the handle it was given. That handle is a local, so
                // its entry is removed at once and no pointer to it outlives this block.
                m_CanvasData.handles.PopBack();
                record.instructionIndex = int32_t(m_CanvasData.instructions.Size() - 1);
                record.nestedCanvas = 1;
                child->m_OrderInParent = float(counter++);
            }
        }
    }
    // Everything below another canvas's renderer is left to that canvas's own walk.
    if (owner != nullptr && owner != this)
        return;
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        BuildInstructions(*transform.GetChild(i), counter);
    // The pop instruction comes after the children so that it closes what the renderer opened
    // around them. An owner equal to this canvas also implies that the renderer is not null.
    if (owner == this && renderer->HasPopInstruction() && go->IsActiveInHierarchy())
        renderer->AttachInstruction(m_BatchData.batchFence, *this, true);
}
