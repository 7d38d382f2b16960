#pragma once

#include <cstdint>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Objects/Transform/TransformChangeDispatch.h"

class Renderer;
class RendererSet;

// Keeps the world matrices and bounds of scene renderers current: one
// transform-change system per renderer kind, whose jobs recompute the
// renderers of the transforms that changed since the last update.
// STAND-IN: RendererUpdater: renderers using a static batch root are updated only through their own transform
class RendererUpdater
{
public:
    static constexpr int kKindCount = 10;

    using KindCallback = void (*)(RendererSet* set, int32_t stamp);
    using BatchPrepare = void* (*)(RendererSet* set, MemoryLabel label);
    using SinglePrepare = void* (*)(RendererSet* set, Renderer& renderer, MemoryLabel label);
    using Finish = void (*)(void* jobData, MemoryLabel label);
    using TransformJob = void (*)(void* jobData, const TransformAccess* transforms, int count);

    struct Entry
    {
        KindCallback kindCallback = nullptr;
        int32_t systemID = -1;
        BatchPrepare batchPrepare = nullptr;
        SinglePrepare singlePrepare = nullptr;
        Finish finish = nullptr;
        TransformJob job = nullptr;
        bool primary = false;
    };

    // The job data of the common prepare functions.
    struct CommonJobData
    {
        RendererSet* set;
        int32_t stamp;
    };

    RendererUpdater() = default;

    void RegisterKind(uint32_t kind, TransformJob job, BatchPrepare batchPrepare, SinglePrepare singlePrepare,
                      Finish finish);
    void SetKindCallback(uint32_t kind, KindCallback callback);
    const Entry& GetEntry(uint32_t kind) const { return m_Entries[kind]; }

    // Adding also marks the transform changed; a kind without a system does nothing.
    void AddRenderer(Renderer& renderer) { SetInterest(renderer, true); }
    void RemoveRenderer(Renderer& renderer) { SetInterest(renderer, false); }
    void MarkDirty(Renderer& renderer);
    // Runs the kind callbacks, then every primary kind's jobs.
    void UpdateAll(RendererSet* set);
    void UpdateRenderer(Renderer& renderer, RendererSet* set);

    int32_t GetStamp() const { return m_Stamp; }
    // The frame-time step advances it in frames that render motion vectors.
    void AdvanceStamp() { ++m_Stamp; }
    uint32_t GetSystemMask() const { return m_SystemMask; }

    static void* CommonBatchPrepare(RendererSet* set, MemoryLabel label);
    static void* CommonSinglePrepare(RendererSet* set, Renderer& renderer, MemoryLabel label);
    static void CommonFinish(void* jobData, MemoryLabel label);
    // The common step of every kind's job for one renderer.
    static void UpdateOneRenderer(Renderer& renderer, const CommonJobData& data);

private:
    void SetInterest(Renderer& renderer, bool interested);

    Entry m_Entries[kKindCount];
    uint32_t m_SystemMask = 0;
    int32_t m_Stamp = 0;
};

// Created by the renderer's class start-up, destroyed by its cleanup; null outside.
RendererUpdater* GetRendererUpdater();
void CreateRendererUpdater();
void DestroyRendererUpdater();
