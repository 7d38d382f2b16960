#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Memory/PageAllocator.h"
#include "Runtime/Rendering/Scriptable/ScriptableRenderTypes.h"
#include "Runtime/Rendering/Renderers/RenderingCommandBuffer.h"

class Camera;
class RenderTexture;
class RenderingCommandBuffer;

// The commands a script pipeline records on a render loop.
enum ScriptableRenderCommandKind : int32_t
{
    kRenderLoopDrawRenderers = 0,
    kRenderLoopDrawShadows = 1,
    kRenderLoopExecuteCommandBuffer = 2,
    kRenderLoopSetupCameraProperties = 3,
    kRenderLoopDrawSkybox = 4,
    kRenderLoopCommandKindCount = 5
};

struct ScriptableRenderCommand
{
    int32_t kind = 0;
    // The command's position among the commands of its kind.
    int32_t ordinal = 0;
    void* payload = nullptr;
};

// Jobs for n items at m per job with w worker threads: one without workers,
// else min(2w + 2, ceil(n / m)) capped at 16, at least 1, at most w.
int ComputeRenderLoopJobCount(int items, int minimumPerJob, int workers);
// Splits n items into ranges of ceil(n / jobs); the count of ranges.
struct RenderLoopDrawRange
{
    int32_t start = 0;
    int32_t count = 0;
};
constexpr int kMaxRenderLoopJobs = 16;
int SplitRenderLoopRanges(int items, int jobs, RenderLoopDrawRange ranges[kMaxRenderLoopJobs]);

// Groups of consecutive DrawShadows commands for one light, each at most 32
// commands long (the split masks hold 32 bits): first command and count.
struct ShadowCommandGroup
{
    int32_t first = 0;
    int32_t count = 0;
};
constexpr int kMaxShadowSplitsPerGroup = 32;
void GroupShadowCommands(const DrawShadowsSettings* const* commands, int count, std::vector<ShadowCommandGroup>& out);

// The native render loop a script pipeline records on during one hand-off:
// commands wait for the next Submit; culls made with it live as long as it.
class ScriptableRenderLoop
{
public:
    ScriptableRenderLoop();
    ~ScriptableRenderLoop();
    ScriptableRenderLoop(const ScriptableRenderLoop&) = delete;
    ScriptableRenderLoop& operator=(const ScriptableRenderLoop&) = delete;

    // Offers the cameras to the installed script pipeline; true when it
    // rendered them. False at once without a scripting runtime.
    static bool Render(Camera* const* cameras, int count);
    // Whether the loop is one of the loops alive now (a script may hold a
    // loop value past its hand-off).
    static bool IsLive(const ScriptableRenderLoop* loop);
    // Whether the results are on the cull list of a loop alive now.
    static bool FindLiveCull(const CullResults* results);

    // Recording; false (nothing recorded) when the payload pages ran out.
    bool DrawRenderers(const DrawRendererSettings& settings);
    bool DrawShadows(const DrawShadowsSettings& settings);
    // Takes a reference on the buffer until the end of Submit.
    bool ExecuteCommandBuffer(RenderingCommandBuffer& buffer);
    bool SetupCameraProperties(int32_t cameraInstanceID);
    bool DrawSkybox(int32_t cameraInstanceID);
    // Records a command of any kind with a copy of the payload.
    bool AppendCommand(int32_t kind, const void* payload, size_t size);
    // Executes and clears what was recorded.
    void Submit();

    // The culls made with this loop, destroyed with it.
    void AddCull(CullResults* results);
    bool OwnsCull(const CullResults* results) const;

    const DynamicArray<ScriptableRenderCommand>& GetCommands() const { return m_Commands; }
    int32_t GetKindCount(int kind) const { return m_KindCounts[kind]; }

private:
    void* AllocatePayload(size_t size);
    void ResetRecording();
    void DropUnsubmittedBuffers();

    PageAllocator m_Pages;
    PagedBuffer m_Payload;
    DynamicArray<ScriptableRenderCommand> m_Commands;
    int32_t m_KindCounts[kRenderLoopCommandKindCount] = {};
    DynamicArray<TempRTEntry> m_TemporaryTextures{kMemTempJobAlloc};
    DynamicArray<CullResults*> m_Culls;
};
