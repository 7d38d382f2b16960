#include "Runtime/UserInterface/Canvas.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Utilities/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Shell/Objects/GameObjectQueries.h"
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
    RegisterObjectClass<Canvas>(registry, {223, "Canvas", "UI"});
}

template <class TransferFunction> void Canvas::Transfer(TransferFunction& transfer)
{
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
    return const_cast<Canvas&>(std::as_const(*this).GetRootCanvas());
}

void Canvas::SetRootRenderMode(int mode)
{
    Canvas& root = GetRootCanvas();
    if (root.m_RenderMode == mode)
        return;
    root.m_RenderMode = mode;
    if (mode == kRenderModeOverlay)
    {
        const TagManager* tags = GetTagManager();
        root.m_SortingLayerID = tags != nullptr ? int32_t(tags->SortingLayerIdFromName("Default")) : 0;
        root.CacheSortingLayerValue();
    }
}

void Canvas::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    m_CanvasData.dirtyFlags |= kCanvasDirtyBatches | kCanvasDirtyOrder;
    if (awakeMode & (0x1 | 0x4 | 0x8))
        CacheSortingLayerValue();
}

void Canvas::CheckConsistency()
{
    Super::CheckConsistency();
    m_ScaleFactor = std::max(m_ScaleFactor, 0.001f);
    m_CanvasData.dirtyFlags |= kCanvasDirtyBatches | kCanvasDirtyOrder;
}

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
    if (tags == nullptr || !tags->IsValidSortingLayerID(uint32_t(id)))
        id = 0;
    if (id == m_SortingLayerID)
        return;
    m_SortingLayerID = id;
    CacheSortingLayerValue();
}

void Canvas::SetScriptSortingOrder(int order)
{
    if (m_ParentCanvas != nullptr && !m_OverrideSorting)
        return;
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
    if (m_ParentCanvas != nullptr)
        return;
    if (CanvasManager* manager = GetCanvasManager())
        manager->SortCanvases();
    m_CanvasData.dirtyFlags |= kCanvasDirtyBatches | kCanvasDirtyOrder;
}

bool CanvasChildOrder(const Canvas& a, const Canvas& b)
{
    if (a.GetEffectiveRenderMode() != Canvas::kRenderModeOverlay &&
        a.GetCachedSortingLayerValue() != b.GetCachedSortingLayerValue())
        return a.GetCachedSortingLayerValue() < b.GetCachedSortingLayerValue();
    if (a.GetSortingOrder() != b.GetSortingOrder())
        return a.GetSortingOrder() < b.GetSortingOrder();
    const float x = a.GetOrderInParent(), y = b.GetOrderInParent();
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

void Canvas::SetScaleFactor(float factor)
{
    if (std::isnan(factor))
        return;
    m_ScaleFactor = std::max(factor, kMinimumScale);
}

void Canvas::SetReferencePixelsPerUnit(float value)
{
    GetRootCanvas().m_ReferencePixelsPerUnit = std::max(value, kMinimumScale);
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
    m_CanvasData.dirtyFlags |= kCanvasDirtyBatches | kCanvasDirtyOrder;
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
    m_PixelPerfect = value;
}

const Canvas& Canvas::GetRootCanvas() const
{
    const Canvas* canvas = this;
    while (canvas->m_ParentCanvas != nullptr)
        canvas = canvas->m_ParentCanvas;
    return *canvas;
}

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
    GameObject* go = GetGameObject();
    Transform* transform = GetTransform();
    Canvas* parent = nullptr;
    if (go != nullptr && transform != nullptr && transform->GetParent() != nullptr &&
        transform->GetParent()->GetGameObject() != nullptr)
        parent =
            static_cast<Canvas*>(FindComponentInParents(*transform->GetParent()->GetGameObject(), TypeOf<Canvas>()));
    if (parent != nullptr && !parent->IsAddedToManager())
        parent = nullptr;
    m_ParentCanvas = parent;
    if (parent == nullptr || m_OverrideSorting)
    {
        if (CanvasManager* manager = GetCanvasManager())
            manager->AddCanvas(this);
    }
    else
    {
        parent->m_ChildCanvases.PushBack(this);
    }
    if (parent != nullptr)
        parent->m_CanvasData.dirtyFlags |= kCanvasDirtyOrder;
    m_CanvasData.dirtyFlags |= kCanvasDirtyBatches | kCanvasDirtyOrder;
}

void Canvas::RemoveFromManager()
{
    WaitForCanvasBatches(m_BatchData);
    if (CanvasManager* manager = GetCanvasManager())
        manager->RemoveCanvas(this);
    if (m_ParentCanvas != nullptr)
    {
        DynamicArray<Canvas*>& siblings = m_ParentCanvas->m_ChildCanvases;
        auto it = std::find(siblings.begin(), siblings.end(), this);
        if (it != siblings.end())
            siblings.Erase(size_t(it - siblings.begin()));
        m_ParentCanvas->m_CanvasData.dirtyFlags |= kCanvasDirtyOrder;
    }
    for (Canvas* child : m_ChildCanvases)
        child->m_ParentCanvas = nullptr;
    m_ChildCanvases.Clear();
    m_ParentCanvas = nullptr;
    ReleaseAllInstructions(m_CanvasData, true);
    ClearBatchData(m_BatchData);
}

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
    (void)force;
    WaitForJobGroup(m_BatchData.batchFence);
    const Canvas& root = GetRootCanvas();
    if (Transform* rootTransform = root.GetTransform())
        m_CanvasData.worldToCanvas = rootTransform->GetWorldToLocalMatrix();
    const float alpha = GetInheritedAlpha();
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
        const int count = alpha > 0.0f ? int(m_CanvasData.instructions.Size()) : 0;
        RebuildCanvasBatches(m_BatchData, count, m_CanvasData.instructions.Data(), alpha, m_CanvasData.vertexTotal,
                             m_CanvasData.indexTotal, settings);
        m_CanvasData.dirtyFlags &= uint16_t(~kCanvasDirtyBatches);
        for (Canvas* canvas = this; canvas != nullptr; canvas = canvas->m_ParentCanvas)
            canvas->m_BoundsDirty = true;
    }
    for (Canvas* child : m_ChildCanvases)
        child->UpdateBatches(force);
}

void Canvas::RebuildInstructionOrder()
{
    if (!(m_CanvasData.dirtyFlags & kCanvasDirtyOrder))
        return;
    WaitForCanvasBatches(m_BatchData);
    ReleaseAllInstructions(m_CanvasData, false);
    for (Canvas* child : m_ChildCanvases)
        child->m_OrderInParent = -1.0f;
    int counter = 0;
    if (Transform* transform = GetTransform())
        BuildInstructions(*transform, counter);
    std::stable_sort(m_ChildCanvases.begin(), m_ChildCanvases.end(),
                     [](const Canvas* a, const Canvas* b) { return CanvasChildOrder(*a, *b); });
    m_CanvasData.dirtyFlags = uint16_t((m_CanvasData.dirtyFlags & ~kCanvasDirtyOrder) | kCanvasDirtyBatches);
}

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
            while (child->m_ParentCanvas != nullptr && child->m_ParentCanvas != this)
                child = child->m_ParentCanvas;
            if (child->m_ParentCanvas == this && child->m_OrderInParent == -1.0f)
            {
                InstructionHandle none;
                AddInstruction(none, m_CanvasData);
                CanvasRenderInstruction& record = m_CanvasData.instructions.Back();
                m_CanvasData.handles.PopBack();
                record.instructionIndex = int32_t(m_CanvasData.instructions.Size() - 1);
                record.nestedCanvas = 1;
                child->m_OrderInParent = float(counter++);
            }
        }
    }
    if (owner != nullptr && owner != this)
        return;
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        BuildInstructions(*transform.GetChild(i), counter);
    if (owner == this && renderer->HasPopInstruction() && go->IsActiveInHierarchy())
        renderer->AttachInstruction(m_BatchData.batchFence, *this, true);
}
