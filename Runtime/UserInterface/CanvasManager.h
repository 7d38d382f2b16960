#pragma once

#include <map>
#include <set>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Jobs/JobScheduler.h"

class Canvas;
class CanvasRenderer;

// Every root canvas and every nested canvas that overrides sorting, in
// drawing order, with the renderers of each that changed since its last update.
class CanvasManager
{
public:
    ~CanvasManager();

    // An overlay goes after every canvas of its sorting order or lower; any other canvas last.
    void AddCanvas(Canvas* canvas);
    void RemoveCanvas(Canvas* canvas);
    void DropDirtySet(Canvas* canvas);
    void SortCanvases();

    void AddDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer);
    void RemoveDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer);
    // Every dirty renderer of the canvas copies its changes into its instructions.
    void FlushDirtyRenderers(JobGroupHandle& fence, Canvas* canvas);
    void MarkAllForReorder();
    // Every listed canvas fits itself to the screen.
    void UpdateCanvasRectTransforms();
    // Every listed camera canvas moves in front of its camera.
    void UpdateCameraPlacements();
    // The scripts' "SendWillRenderCanvases", then every canvas's batch update.
    void WillRenderCanvases();

    const DynamicArray<Canvas*>& GetCanvases() const { return m_Canvases; }
    // The canvas's place in the list, the list's size when absent.
    int GetRenderOrder(const Canvas* canvas) const;

private:
    DynamicArray<Canvas*> m_Canvases{kMemRenderer};
    std::map<Canvas*, std::set<CanvasRenderer*>> m_DirtySets;
};

// The process's canvas manager; null before the UI module starts and after it ends.
CanvasManager* GetCanvasManager();
void CreateCanvasManager();
void DestroyCanvasManager();
