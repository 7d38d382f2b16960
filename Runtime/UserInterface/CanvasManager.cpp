/*
 * Keeps the canvases in an ordered list and, for each canvas, the set of renderers whose changes
 * are still to be copied. AddCanvas places a newcomer and SortCanvases reorders the whole list,
 * while renderers enter and leave the sets until FlushDirtyRenderers syncs and empties one.
 * WillRenderCanvases runs the script callback and then updates the batches of the listed canvases.
 * One instance, made and deleted by the free functions here, holds this state.
 */
#include "Runtime/UserInterface/CanvasManager.h"

#include <algorithm>

#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/UserInterface/Canvas.h"
#include "Runtime/UserInterface/CanvasRenderer.h"
#include "Runtime/UserInterface/CanvasUtility.h"

namespace
{
CanvasManager* s_CanvasManager = nullptr;

// SendWillRenderCanvases reads its method by position, as entry 0, and the cache is given the
// count 1 by hand, so both must follow a change to this table.
const ManagedCacheEntryDescription kCanvasScriptingEntries[] = {
    {"Canvas", "SendWillRenderCanvases", true},
};
ManagedCallbackCache& CanvasScriptingCache()
{
    static ManagedCallbackCache cache("SorviEngine.dll", "SorviEngine", kCanvasScriptingEntries, 1);
    return cache;
}

void SendWillRenderCanvases()
{
    ScriptingMethodPtr method = CanvasScriptingCache().Get().Entry(0).method;
    // Without a resolved method or an installed lookup the callback is skipped, and the batch
    // update still follows.
    ScriptingLookup* lookup = ScriptingLookupSeam().Installed();
    if (method != nullptr && lookup != nullptr)
        lookup->InvokeStatic(method, nullptr, 0);
}

void MarkForReorder(Canvas& canvas)
{
    canvas.GetCanvasData().dirtyFlags |= kCanvasDirtyOrder;
    // The manager lists only nested canvases that override sorting, so the others are reached
    // through their parents. A canvas reached both ways just gets the same bit set twice.
    for (Canvas* child : canvas.GetChildCanvases())
        MarkForReorder(*child);
}
} // namespace

CanvasManager* GetCanvasManager()
{
    return s_CanvasManager;
}

void CreateCanvasManager()
{
    if (s_CanvasManager == nullptr)
        s_CanvasManager = new CanvasManager();
}

void DestroyCanvasManager()
{
    delete s_CanvasManager;
    s_CanvasManager = nullptr;
}

CanvasManager::~CanvasManager()
{
    // The sets and the list hold plain pointers, so no canvas or renderer is deleted here.
    m_DirtySets.clear();
    m_Canvases.ClearDealloc();
}

void CanvasManager::AddCanvas(Canvas* canvas)
{
    if (std::find(m_Canvases.begin(), m_Canvases.end(), canvas) != m_Canvases.end())
        return;
    // The end of the list is the default place, kept by canvases that are not overlays and by an
    // overlay that finds nothing to go ahead of.
    size_t at = m_Canvases.Size();
    if (canvas->GetEffectiveRenderMode() == Canvas::kRenderModeOverlay)
    {
        // Overlays stay ahead of camera and world canvases whatever their orders.
        const int16_t order = canvas->GetSortingOrder();
        for (size_t i = 0; i < m_Canvases.Size(); ++i)
        {
            // The strict compare puts a newcomer behind its equals: with overlays of orders 0, 5,
            // 5 and 10, another 5 lands at index 3.
            if (m_Canvases[i]->GetEffectiveRenderMode() != Canvas::kRenderModeOverlay ||
                m_Canvases[i]->GetSortingOrder() > order)
            {
                at = i;
                break;
            }
        }
    }
    m_Canvases.PushBack(canvas);
    // Rotation moves the appended canvas to its place and shifts the rest back by one: A, B, C, D
    // with at = 1 becomes A, D, B, C.
    std::rotate(m_Canvases.begin() + at, m_Canvases.end() - 1, m_Canvases.end());
}

void CanvasManager::RemoveCanvas(Canvas* canvas)
{
    auto it = std::find(m_Canvases.begin(), m_Canvases.end(), canvas);
    if (it != m_Canvases.end())
        m_Canvases.Erase(size_t(it - m_Canvases.begin()));
    // Runs even when the canvas was not listed, so no set stays behind under its pointer.
    m_DirtySets.erase(canvas);
}

void CanvasManager::DropDirtySet(Canvas* canvas)
{
    m_DirtySets.erase(canvas);
}

void CanvasManager::SortCanvases()
{
    // Stability keeps canvases that compare equal in their present order, so ties do not swap from
    // one sort to the next.
    std::stable_sort(m_Canvases.begin(), m_Canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return CompareCanvasOrder(*a, *b); });
}

void CanvasManager::AddDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer)
{
    m_DirtySets[canvas].insert(renderer);
}

void CanvasManager::RemoveDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer)
{
    auto it = m_DirtySets.find(canvas);
    if (it != m_DirtySets.end())
        it->second.erase(renderer);
}

void CanvasManager::FlushDirtyRenderers(JobGroupHandle& fence, Canvas* canvas)
{
    if (canvas == nullptr)
        return;
    // Indexing creates an empty set for a canvas that has none. SyncDirtyData must not erase from
    // this set, as the loop is standing on one of its elements.
    std::set<CanvasRenderer*>& dirty = m_DirtySets[canvas];
    for (CanvasRenderer* renderer : dirty)
        renderer->SyncDirtyData(fence);
    dirty.clear();
}

void CanvasManager::MarkAllForReorder()
{
    for (Canvas* canvas : m_Canvases)
        MarkForReorder(*canvas);
}

void CanvasManager::UpdateCanvasRectTransforms()
{
    for (size_t i = 0; i < m_Canvases.Size(); ++i)
        m_Canvases[i]->UpdateCanvasRectTransform(false);
}

void CanvasManager::UpdateCameraPlacements()
{
    for (size_t i = 0; i < m_Canvases.Size(); ++i)
        if (m_Canvases[i]->GetEffectiveRenderMode() == Canvas::kRenderModeCamera)
            m_Canvases[i]->UpdateCameraPlacement();
}

void CanvasManager::WillRenderCanvases()
{
    // The list is copied after this call, so a canvas that a script adds to it here is updated in
    // the same pass.
    SendWillRenderCanvases();
    // A script may add or remove canvases; walk a copy.
    DynamicArray<Canvas*> canvases(kMemTempAlloc);
    canvases.Assign(m_Canvases.Data(), m_Canvases.Size());
    for (Canvas* canvas : canvases)
        canvas->UpdateBatches(false);
}

int CanvasManager::GetRenderOrder(const Canvas* canvas) const
{
    auto it = std::find(m_Canvases.begin(), m_Canvases.end(), canvas);
    return int(it - m_Canvases.begin());
}
