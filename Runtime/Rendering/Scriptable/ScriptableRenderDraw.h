#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Rendering/RenderLoops/RenderObjectOrdering.h"
#include "Runtime/Rendering/Scriptable/ScriptableRenderLoop.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"

class MaterialSharedState;
class ShaderPass;
struct CameraFrameShared;

// One drawable material slot of a visible node for DrawRenderers.
struct ScriptDrawRecord
{
    VisibleObjectEntry entry;
    MaterialSharedState* materialState = nullptr;
    ShaderPass* pass = nullptr;
    int32_t passIndex = 0;
};

// Builds the draw records of a node queue for the settings (filter, pass,
// distance) and sorts them by the sort mode; each record holds a reference
// on its material state until ReleaseScriptDrawRecords.
void BuildScriptDrawRecords(const DrawRendererSettings& settings, const RenderNodeQueue& queue,
                            std::vector<ScriptDrawRecord>& out);
void ReleaseScriptDrawRecords(std::vector<ScriptDrawRecord>& records);

// What one DrawRenderers command draws: its records, their ranges and the
// frame data they read. Reference counted; the last release frees it.
struct DrawRenderersJobData
{
    DrawRendererSettings settings;
    CameraFrameShared* shared = nullptr;
    std::vector<ScriptDrawRecord> records;
    JobGroupHandle prepareFence;
    RenderLoopDrawRange ranges[kMaxRenderLoopJobs];
    int32_t maxJobCount = 1;
    std::atomic<int32_t> jobCount{0};
    std::atomic<int32_t> refCount{1};

    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
};

// Null (after an error for a cull handle this loop does not own) when there
// is nothing to draw; otherwise the records are built and split into ranges.
DrawRenderersJobData* PrepareDrawRenderers(ScriptableRenderLoop& loop, const DrawRendererSettings& settings);
void DispatchDrawRenderers(DrawRenderersJobData& data);

// The shadow casters of one light for a run of DrawShadows commands.
struct ShadowGroupData
{
    ShadowGroupData();
    ~ShadowGroupData();
    RenderNodeQueue queue;
    struct Caster
    {
        AABB bounds;
        int32_t node = 0;
        uint32_t splitMask = 0;
        int32_t firstItem = 0, endItem = 0;
    };
    struct Item
    {
        int32_t subMesh = 0;
        int32_t subShader = 0;
        Shader* shader = nullptr;
        MaterialSharedState* materialState = nullptr;
        ShaderPass* pass = nullptr;
        int32_t passIndex = 0;
    };
    std::vector<Caster> casters;
    std::vector<Item> items;
    Matrix4x4f lightLocalToWorld;
    std::vector<ShadowSplitData> splits;
    std::atomic<int32_t> refCount{1};

    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
};

// The group of the first command's light, or null after an error.
ShadowGroupData* PrepareShadowGroup(ScriptableRenderLoop& loop, const DrawShadowsSettings* const* commands, int count);
// Builds the casters and their split masks from the group's queue.
void BuildShadowCasters(ShadowGroupData& group);
void DrawShadowSplit(ShadowGroupData& group, int split);
// The sorted draw order of one split: (key, caster, item).
struct ShadowCasterEntry
{
    uint64_t key = 0;
    int32_t caster = 0;
    int32_t item = 0;
};
void SortShadowCasterEntries(const ShadowGroupData& group, int split, std::vector<ShadowCasterEntry>& out);
