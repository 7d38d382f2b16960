#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/UserInterface/CanvasBatchChain.h"
#include "Runtime/UserInterface/CanvasRenderInstruction.h"

class Camera;
class Canvas;
class ScriptMessageID;

// True when child canvas a goes before b: by sorting layer (not for overlays), then sorting order, then
// place in the parent, where canvases not yet placed go last.
bool CanvasChildOrder(const Canvas& a, const Canvas& b);

// A user-interface canvas (registered as "Canvas" in "UI", 223). A canvas
// inside another canvas's hierarchy takes its camera, scale factor and,
// unless it overrides sorting, its sorting order from the canvases above it.
class Canvas : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(Canvas, Behaviour)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static void RegisterClass(TypeRegistry& registry);

    // Render modes: 0 screen overlay, 1 tied to its camera, 2 in the world.
    enum
    {
        kRenderModeOverlay = 0,
        kRenderModeCamera = 1,
        kRenderModeWorld = 2,
    };

    Canvas(MemoryLabel label, ObjectCreationMode mode);
    ~Canvas() override;

    // Registers the canvas's message handlers.
    static void InitializeClass();

    // Caches the sorting layer's value and marks everything for rebuilding.
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    // Raises a loaded scale factor below 0.001 to 0.001.
    void CheckConsistency() override;

    // Roots and canvases that override sorting join the canvas manager; others their parent's children.
    void AddToManager() override;
    void RemoveFromManager() override;
    // Releases instructions and batches; nested canvases become roots.
    void BeforeDestroy() override;

    // Finds the nearest live canvas above and moves between the manager's list and that canvas's children.
    void UpdateParentCanvas();
    void AddChildCanvas(Canvas* child);
    // Also drops the child's dirty renderers.
    void RemoveChildCanvas(Canvas* child);
    // A nested canvas that starts or stops overriding sorting moves between its parent and the manager.
    void ApplyOverrideSorting();
    // Script side: only a nested canvas, only a change.
    void SetScriptOverrideSorting(bool value);
    // This canvas's and every ancestor's cached bounds are recomputed on the next read.
    void MarkBoundsDirty();
    // What this canvas and its nested canvases draw, in canvas space; empty stays (+inf, -inf).
    const MinMaxAABB& GetCanvasBounds();
    const MinMaxAABB& GetSortingCanvasBounds();
    Matrix4x4f GetRootWorldToLocal() const;
    Matrix4x4f GetRootLocalToWorld() const;
    // Flags every canvas renderer of the transform's subtree that this canvas holds, stopping at other canvases.
    static void MarkRenderersHierarchyChanged(Transform& transform, const Canvas& canvas);
    void OnTransformChanged(uint32_t mask);
    void OnCanvasHierarchyChanged();

    // Waits for the last rebuild, brings instructions up to date and rebuilds batches when they changed.
    void UpdateBatches(bool force);
    // Drops every batch and buffer; the next update rebuilds order and batches.
    void InvalidateBatches();
    // Renderers' instructions in hierarchy order, nested canvases in their places.
    void RebuildInstructionOrder();
    // Gives every renderer handle of this canvas and its nested canvases its drawing depth, in order.
    void NumberDepths(int32_t& counter);
    // The product of the canvas groups' alphas above this canvas.
    float GetInheritedAlpha() const;

    // A root overlay or camera canvas sizes its RectTransform to the area it covers and, for an
    // overlay, centres it on the display; child canvases are refitted after it.
    void UpdateCanvasRectTransform(bool force);
    // A camera canvas stands at its plane distance in front of its camera, facing the same way;
    // mask gains 1 when it moved and 2 when it turned.
    void PlaceInFrontOfCamera(uint32_t& mask);
    // PlaceInFrontOfCamera, announcing the change.
    void UpdateCameraPlacement();
    // The camera's pixel rectangle for a camera canvas, else the target display's.
    Rectf GetPixelRect() const;
    // The root's camera, null when it does not resolve.
    Camera* ResolveWorldCamera() const;

    CanvasData& GetCanvasData() { return m_CanvasData; }
    CanvasBatchData& GetBatchData() { return m_BatchData; }
    const DynamicArray<Canvas*>& GetChildCanvases() const { return m_ChildCanvases; }
    float GetOrderInParent() const { return m_OrderInParent; }
    // The place among the parent's children that the instruction rebuild gives; -1 when not placed.
    void SetOrderInParent(float order) { m_OrderInParent = order; }

    int GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int mode) { m_RenderMode = mode; }
    void SetCamera(PPtr<Camera> camera) { m_Camera = camera; }
    float GetPlaneDistance() const { return m_PlaneDistance; }
    void SetPlaneDistance(float distance) { m_PlaneDistance = distance; }
    bool GetOverrideSorting() const { return m_OverrideSorting; }
    void SetOverrideSorting(bool value) { m_OverrideSorting = value; }
    int16_t GetOwnSortingOrder() const { return m_SortingOrder; }
    void SetSortingOrder(int16_t order) { m_SortingOrder = order; }
    // On the root: values below 0.0001 become 0.0001; NaN is ignored.
    void SetScaleFactor(float factor);
    float GetReferencePixelsPerUnit() const { return GetRootCanvas().m_ReferencePixelsPerUnit; }
    // On the root: values below 0.0001 become 0.0001.
    void SetReferencePixelsPerUnit(float value);
    // The root canvas's display.
    int GetTargetDisplay() const { return GetRootCanvas().m_TargetDisplay; }
    // Accepted only on a root that draws as an overlay.
    void SetTargetDisplay(int display);
    // The root's sorting grid size as a fraction of the canvas size; a stored 0 reads as 0.1.
    float GetSortingGridNormalizedSize() const;
    // On the root only, clamped to 0..1.
    void SetSortingGridNormalizedSize(float size);
    bool GetOwnPixelPerfect() const { return m_PixelPerfect; }
    bool GetOverridePixelPerfect() const { return m_OverridePixelPerfect; }
    void SetOverridePixelPerfect(bool value) { m_OverridePixelPerfect = value; }
    bool GetReceivesEvents() const { return m_ReceivesEvents; }
    void SetReceivesEvents(bool value) { m_ReceivesEvents = value; }
    // The first canvas's, going up from this one, that overrides pixel perfection; else the root's.
    bool GetPixelPerfect() const;
    void SetPixelPerfect(bool value);
    // The sorting canvas: this one when it is a root or overrides sorting, else the nearest ancestor that does.
    const Canvas& GetSortingCanvas() const;
    int32_t GetSortingLayerID() const { return GetSortingCanvas().m_SortingLayerID; }
    // Refused on an overlay canvas and on a nested canvas without override sorting; an unknown id stores 0.
    void SetSortingLayerID(int32_t id);
    // The name of the canvas's own layer: "Default" for 0, "<unknown layer>" for an id nobody knows.
    String GetSortingLayerName() const;
    // The layer of that name (0 when there is none), through SetSortingLayerID.
    void SetSortingLayerName(const char* name);
    // Ignored on a nested canvas without override sorting; an overlay canvas re-sorts the manager list.
    void SetScriptSortingOrder(int order);
    // A root re-sorts the manager list and rebuilds.
    void SetScriptPlaneDistance(float distance);
    int16_t GetCachedSortingLayerValue() const { return m_CachedSortingLayerValue; }
    int32_t GetOwnSortingLayerID() const { return m_SortingLayerID; }
    void SetStoredSortingLayerID(int32_t id) { m_SortingLayerID = id; }

    // The nearest enclosing canvas, null for a root canvas; kept up to date by the canvas code.
    Canvas* GetParentCanvas() const { return m_ParentCanvas; }
    void SetParentCanvas(Canvas* parent) { m_ParentCanvas = parent; }
    const Canvas& GetRootCanvas() const;
    Canvas& GetRootCanvas();
    bool IsRootCanvas() const { return m_ParentCanvas == nullptr; }
    // The render mode set on the root; switching to overlay puts the root on the "Default" sorting layer (id 0).
    void SetRootRenderMode(int mode);
    // Script side: the root's scale factor; a change refits the root and announces the new dimensions.
    void SetRootScaleFactor(float factor);
    // Script side: the root's camera; a camera root refits and announces the new dimensions.
    void SetScriptWorldCamera(PPtr<Camera> camera);

    // The root's render mode, where a camera mode whose camera does not resolve counts as overlay.
    int GetEffectiveRenderMode() const;
    // The root canvas's camera; the caller resolves it.
    PPtr<Camera> GetWorldCamera() const;
    float GetScaleFactor() const;
    // The order of the nearest canvas, this one first, that overrides sorting or is a root.
    int16_t GetSortingOrder() const;

private:
    int32_t m_RenderMode = kRenderModeWorld;
    PPtr<Camera> m_Camera;
    float m_PlaneDistance = 100.0f;
    bool m_PixelPerfect = false;
    bool m_ReceivesEvents = true;
    bool m_OverrideSorting = false;
    bool m_OverridePixelPerfect = false;
    int32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    int8_t m_TargetDisplay = 0;
    float m_ScaleFactor = 1.0f;
    float m_ReferencePixelsPerUnit = 100.0f;
    int16_t m_CachedSortingLayerValue = 0;
    Canvas* m_ParentCanvas = nullptr;
    float m_OrderInParent = -1.0f;
    float m_SortingBucketNormalizedSize = 0.0f;
    bool m_BoundsDirty = true;
    CanvasData m_CanvasData;
    CanvasBatchData m_BatchData;
    DynamicArray<Canvas*> m_ChildCanvases{kMemDynamicArray};

    bool m_AppliedPixelPerfect = false;
    bool m_AppliedOverrideSorting = false;
    float m_AppliedPlaneDistance = 100.0f;
    float m_AppliedBucketSize = 0.0f;
    MinMaxAABB m_Bounds;

    void BuildInstructions(Transform& transform, int& counter);
    Canvas* FindParentCanvas() const;
    void BroadcastFromTransform(const ScriptMessageID& message);
    void RefreshWorldToCanvas();
    void MarkForRebuild();
    void CacheSortingLayerValue();
};
