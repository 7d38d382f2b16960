/*
 * Records the rendering commands of a script pipeline, then executes them in recorded order on
 * Submit. Each recording method copies its arguments into 16-byte aligned page memory through
 * AppendCommand, and the command list holds pointers into those pages, so the list and the pages
 * have to be reset together. Submit first prepares the shadow groups and renderer draws, then
 * walks the list once, taking the prepared data by running indices. A process-wide list of living
 * loops lets callers test a loop or cull pointer by address before using it. Culls and temporary
 * textures outlast a Submit and go away with the loop.
 */
#include "Runtime/Rendering/Scriptable/ScriptableRenderLoop.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/CameraCulling.h"
#include "Runtime/Rendering/RenderLoops/RenderLoop.h"
#include "Runtime/Rendering/Scriptable/ScriptableRenderDraw.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Renderers/RenderEventCommandBuffers.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexturePool.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"

// For 100 items at 8 per job with 4 workers, the rounded-up need is 13 jobs, 2 * 4 + 2 lowers it
// to 10, and the worker count lowers it to 4. With 20 items the need is 3, which stays 3.
int ComputeRenderLoopJobCount(int items, int minimumPerJob, int workers)
{
    if (workers <= 0)
        return 1;
    // A minimum of zero or less counts as 1, which keeps the division below valid.
    const int perJob = std::max(1, minimumPerJob);
    int jobs = std::min(2 * workers + 2, (std::max(0, items) + perJob - 1) / perJob);
    jobs = std::max(1, std::min(jobs, kMaxRenderLoopJobs));
    return std::min(jobs, workers);
}

// Writes at most kMaxRenderLoopJobs ranges that cover the items without gaps. Rounding up can
// leave fewer ranges than jobs: 5 items over 4 jobs give ranges of 2, 2 and 1, so callers have to
// use the returned count. Entries past that count are left untouched.
int SplitRenderLoopRanges(int items, int jobs, RenderLoopDrawRange ranges[kMaxRenderLoopJobs])
{
    if (items <= 0)
        return 0;
    jobs = std::clamp(jobs, 1, kMaxRenderLoopJobs);
    const int each = (items + jobs - 1) / jobs;
    const int count = (items + each - 1) / each;
    for (int i = 0; i < count; ++i)
    {
        ranges[i].start = i * each;
        ranges[i].count = std::min(each, items - i * each);
    }
    return count;
}

// Lights 3, 3, 5, 3 give the groups {0, 2}, {2, 1} and {3, 1}: a light that comes back after
// another one starts a new group, which keeps the recorded order. A run of 33 commands for one
// light becomes {0, 32} and {32, 1}.
void GroupShadowCommands(const DrawShadowsSettings* const* commands, int count, std::vector<ShadowCommandGroup>& out)
{
    out.clear();
    for (int i = 0; i < count; ++i)
    {
        const bool continues = !out.empty() && commands[out.back().first]->lightIndex == commands[i]->lightIndex &&
                               out.back().count < kMaxShadowSplitsPerGroup;
        if (continues)
            ++out.back().count;
        else
            out.push_back({i, 1});
    }
}

namespace
{
constexpr size_t kPayloadPageSize = PagedBuffer::kFirstPageSize;
// Has to stay a power of two, because AllocatePayload rounds with a bit mask.
constexpr size_t kPayloadAlignment = 16;

std::vector<const ScriptableRenderLoop*>& LiveLoops()
{
    static std::vector<const ScriptableRenderLoop*> loops;
    return loops;
}

// A camera by instance id: in memory, else loaded.
Camera* FindCamera(int32_t instanceID)
{
    return PPtr<Camera>::FromInstanceID(instanceID).Resolve();
}

void DestroyCull(CullResults* results)
{
    if (results == nullptr)
        return;
    // Jobs may still be using the results, so they have to finish before the destructor runs. The
    // memory is then freed under kMemTempJobAlloc, so a cull handed to AddCull has to be allocated
    // with that label.
    results->WaitForAllJobs();
    results->~CullResults();
    LabelFree(results, kMemTempJobAlloc);
}
} // namespace

ScriptableRenderLoop::ScriptableRenderLoop() : m_Commands(kMemTempJobAlloc), m_Culls(kMemTempJobAlloc)
{
    m_Pages.Init("ScriptableRenderLoop", kMemTempJobAlloc);
    m_Payload.Init(&m_Pages);
    m_Commands.Reserve(128);
    LiveLoops().push_back(this);
}

ScriptableRenderLoop::~ScriptableRenderLoop()
{
    std::vector<const ScriptableRenderLoop*>& live = LiveLoops();
    // Leaving the live list comes first, so IsLive and FindLiveCull no longer match this loop
    // while its members are torn down.
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    // Has to run before the pages are freed, since the buffer pointers are read from the payloads.
    DropUnsubmittedBuffers();
    for (CullResults* results : m_Culls)
        DestroyCull(results);
    m_Culls.Clear();
    if (RenderTexturePool* pool = GetTemporaryRenderTexturePool())
        for (const TempRTEntry& entry : m_TemporaryTextures)
            if (entry.texture != nullptr)
                pool->ReleaseTemporary(entry.texture);
    m_TemporaryTextures.Clear();
    m_Pages.FreeAll();
}

// Compares addresses and never dereferences the argument, so a pointer to a destroyed loop can be
// passed.
bool ScriptableRenderLoop::IsLive(const ScriptableRenderLoop* loop)
{
    const std::vector<const ScriptableRenderLoop*>& live = LiveLoops();
    return loop != nullptr && std::find(live.begin(), live.end(), loop) != live.end();
}

bool ScriptableRenderLoop::FindLiveCull(const CullResults* results)
{
    for (const ScriptableRenderLoop* loop : LiveLoops())
        if (loop->OwnsCull(results))
            return true;
    return false;
}

// The loop takes ownership. Add a given pointer once, because the destructor destroys each entry
// of the list.
void ScriptableRenderLoop::AddCull(CullResults* results)
{
    if (results != nullptr)
        m_Culls.PushBack(results);
}

bool ScriptableRenderLoop::OwnsCull(const CullResults* results) const
{
    if (results == nullptr)
        return false;
    for (const CullResults* own : m_Culls)
        if (own == results)
            return true;
    return false;
}

void* ScriptableRenderLoop::AllocatePayload(size_t size)
{
    // Rounds up to a multiple of 16, for example 4 to 16 and 20 to 32, so the next payload starts
    // aligned as well.
    size = (size + kPayloadAlignment - 1) & ~(kPayloadAlignment - 1);
    // A payload that does not fit starts a new page, and the rest of the old page stays unused. A
    // payload larger than the normal page size gets a page of its own size.
    if (m_Payload.currentPage == nullptr || m_Payload.used + size > m_Payload.capacity)
        if (m_Payload.Allocate(std::max(kPayloadPageSize, size)) == nullptr)
            return nullptr;
    void* payload = m_Payload.currentPage + m_Payload.used;
    m_Payload.used += size;
    return payload;
}

// The payload is copied byte by byte, so it has to be a type that survives memcpy. A kind outside
// the enum is still recorded, with ordinal 0, and Submit logs it; the range check keeps it from
// indexing past m_KindCounts.
bool ScriptableRenderLoop::AppendCommand(int32_t kind, const void* payload, size_t size)
{
    void* copy = AllocatePayload(size);
    if (copy == nullptr)
        return false;
    std::memcpy(copy, payload, size);
    ScriptableRenderCommand command;
    command.kind = kind;
    if (kind >= 0 && kind < kRenderLoopCommandKindCount)
        command.ordinal = m_KindCounts[kind]++;
    command.payload = copy;
    m_Commands.PushBack(command);
    return true;
}

bool ScriptableRenderLoop::DrawRenderers(const DrawRendererSettings& settings)
{
    return AppendCommand(kRenderLoopDrawRenderers, &settings, sizeof(settings));
}

bool ScriptableRenderLoop::DrawShadows(const DrawShadowsSettings& settings)
{
    return AppendCommand(kRenderLoopDrawShadows, &settings, sizeof(settings));
}

bool ScriptableRenderLoop::ExecuteCommandBuffer(RenderingCommandBuffer& buffer)
{
    RenderingCommandBuffer* pointer = &buffer;
    if (!AppendCommand(kRenderLoopExecuteCommandBuffer, &pointer, sizeof(pointer)))
        return false;
    // Taken after the append succeeded, so a failed recording leaves no reference without a
    // matching release.
    buffer.AddRef();
    return true;
}

// Stores the id rather than a pointer. Submit looks the camera up again and skips the command when
// that gives null.
bool ScriptableRenderLoop::SetupCameraProperties(int32_t cameraInstanceID)
{
    return AppendCommand(kRenderLoopSetupCameraProperties, &cameraInstanceID, sizeof(cameraInstanceID));
}

bool ScriptableRenderLoop::DrawSkybox(int32_t cameraInstanceID)
{
    return AppendCommand(kRenderLoopDrawSkybox, &cameraInstanceID, sizeof(cameraInstanceID));
}

void ScriptableRenderLoop::DropUnsubmittedBuffers()
{
    for (const ScriptableRenderCommand& command : m_Commands)
        if (command.kind == kRenderLoopExecuteCommandBuffer)
            (*static_cast<RenderingCommandBuffer**>(command.payload))->Release();
}

// Releases no command buffers: Submit has already done so by the time it calls this. The commands
// go before the pages their payloads point into, and the payload buffer is then tied to the
// emptied allocator again for the next recording.
void ScriptableRenderLoop::ResetRecording()
{
    m_Commands.Clear();
    for (int32_t& count : m_KindCounts)
        count = 0;
    m_Pages.FreeAll();
    m_Payload.Clear();
    m_Payload.Init(&m_Pages);
}

void ScriptableRenderLoop::Submit()
{
    GfxDevice* device = GetGfxDevice();
    ShaderGlobalState* context = GetShaderGlobalState();
    if (device != nullptr)
        device->SetSRGBWrite(GetActiveColorSpace() == 1);

    // Shadow groups first, from the DrawShadows commands in recorded order.
    std::vector<const DrawShadowsSettings*> shadowCommands;
    for (const ScriptableRenderCommand& command : m_Commands)
        if (command.kind == kRenderLoopDrawShadows)
            shadowCommands.push_back(static_cast<const DrawShadowsSettings*>(command.payload));
    std::vector<ShadowCommandGroup> groups;
    GroupShadowCommands(shadowCommands.data(), static_cast<int>(shadowCommands.size()), groups);
    std::vector<ShadowGroupData*> groupData(groups.size(), nullptr);
    std::vector<ShadowGroupData*> commandGroup(shadowCommands.size(), nullptr);
    std::vector<int> commandSplit(shadowCommands.size(), 0);
    // Maps each shadow command to its group and its split within it. Commands for lights 2, 2, 5
    // share group 0 as splits 0 and 1, and the third is split 0 of group 1.
    for (size_t g = 0; g < groups.size(); ++g)
    {
        groupData[g] = PrepareShadowGroup(*this, shadowCommands.data() + groups[g].first, groups[g].count);
        for (int i = 0; i < groups[g].count; ++i)
        {
            commandGroup[static_cast<size_t>(groups[g].first + i)] = groupData[g];
            commandSplit[static_cast<size_t>(groups[g].first + i)] = i;
        }
    }

    // DrawRenderers preparation, one job per command.
    std::vector<DrawRenderersJobData*> drawData;
    for (const ScriptableRenderCommand& command : m_Commands)
        if (command.kind == kRenderLoopDrawRenderers)
            drawData.push_back(PrepareDrawRenderers(*this, *static_cast<const DrawRendererSettings*>(command.payload)));

    std::vector<RenderingCommandBuffer*> executed;
    size_t drawIndex = 0, shadowIndex = 0;
    for (const ScriptableRenderCommand& command : m_Commands)
    {
        switch (command.kind)
        {
        case kRenderLoopDrawRenderers:
            // The index moves on even when preparation returned null; otherwise later commands
            // would draw the wrong data.
            if (DrawRenderersJobData* data = drawData[drawIndex++])
            {
                DispatchDrawRenderers(*data);
                data->Release();
            }
            break;
        case kRenderLoopDrawShadows:
        {
            const size_t i = shadowIndex++;
            if (commandGroup[i] != nullptr)
                DrawShadowSplit(*commandGroup[i], commandSplit[i]);
            break;
        }
        case kRenderLoopExecuteCommandBuffer:
        {
            RenderingCommandBuffer* buffer = *static_cast<RenderingCommandBuffer**>(command.payload);
            if (context != nullptr)
            {
                ShaderPassContext pass;
                // Keywords are worked on as a copy and written back after the buffer ran, while
                // properties are shared by pointer and need no write-back.
                pass.keywords = context->keywords;
                pass.properties = &context->properties;
                RenderNodeQueue queue(kMemTempJobAlloc);
                buffer->Execute(pass, &queue, kExecuteFlagLeaveState, &m_TemporaryTextures);
                context->keywords = pass.keywords;
            }
            // Noted even when there was no context to execute with, so the reference taken at
            // recording is still dropped.
            executed.push_back(buffer);
            break;
        }
        case kRenderLoopSetupCameraProperties:
            if (Camera* camera = FindCamera(*static_cast<const int32_t*>(command.payload)))
                if (context != nullptr)
                    camera->SetupRenderDefault(*context, kRenderFlagBindTarget);
            break;
        case kRenderLoopDrawSkybox:
            if (Camera* camera = FindCamera(*static_cast<const int32_t*>(command.payload)))
                if (context != nullptr)
                    camera->RenderSkybox(*context);
            break;
        default:
            LogMessageOnce(FormatString("Unknown RenderLoop command: %d", command.kind), kLogModeErrorEntry);
            break;
        }
    }
    // A buffer recorded twice is listed twice and holds two references, so it is still alive when
    // its second ReleaseTemporaries runs.
    for (RenderingCommandBuffer* buffer : executed)
    {
        buffer->ReleaseTemporaries();
        buffer->Release();
    }
    // Several commands can share one group, so the groups are released after the whole list has
    // run.
    for (ShadowGroupData* data : groupData)
        if (data != nullptr)
            data->Release();
    ResetRecording();
}
