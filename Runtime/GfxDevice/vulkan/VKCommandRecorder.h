#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/GfxDevice/vulkan/VKCommandStream.h"
#include "Runtime/GfxDevice/vkloader/VKIncludes.h"

// How a recorder records: a primary buffer, a secondary inside a render pass,
// a secondary outside one, or nothing begun since the last reset.
enum RecordingLevel : int
{
    kRecordingPrimary = 0,
    kRecordingSecondaryInPass = 1,
    kRecordingSecondaryOutsidePass = 2,
    kRecordingIdle = 3,
};

// A command pool with its command buffers and one deferred stream. Commands
// go straight into the open command buffer at levels 0 and 2; at level 1, or
// with no buffer open, they are written to the stream, which the submission
// side replays into a primary buffer. Used by one thread at a time.
class VKCommandRecorder
{
public:
    VKCommandRecorder(VkDevice device, uint32_t queueFamilyIndex);
    ~VKCommandRecorder();
    VKCommandRecorder(const VKCommandRecorder&) = delete;
    VKCommandRecorder& operator=(const VKCommandRecorder&) = delete;

    void Begin(RecordingLevel level, VkRenderPass renderPass, VkFramebuffer framebuffer);
    // Ends the open buffer, records its execution in the stream and answers it.
    VkCommandBuffer End();
    // Reusable for a new frame: pool reset (or made again under the
    // recreateCommandPools workaround), stream emptied, level idle.
    void Reset();

    void BeginRenderPass(const VkRenderPassBeginInfo* info);
    // finalRenderPass (0 keeps the begin's) is what a deferred pass begins with.
    void EndRenderPass(VkRenderPass finalRenderPass);

    // The commands of VKRecorderCommands.def, each with its Vulkan call's
    // parameters after the command buffer.
#define VK_HANDLE(value)
#define VK_U32(value)
#define VK_VALUE(value, alignment)
#define VK_ARRAY(values, count, alignment)
#define VK_RECORDER_COMMAND(Name, Parameters, Call, Members) void Name Parameters;
#include "Runtime/GfxDevice/vulkan/VKRecorderCommands.def"

    VkCommandBuffer GetCommandBuffer() const
    {
        return m_CommandBuffer;
    }
    RecordingLevel GetLevel() const
    {
        return m_Level;
    }
    const VKCommandStream& GetStream() const
    {
        return m_Stream;
    }
    bool IsRenderPassInStream() const
    {
        return m_RenderPassInStream;
    }
    VkRenderPass GetCurrentRenderPass() const
    {
        return m_CurrentRenderPass;
    }
    VkFramebuffer GetCurrentFramebuffer() const
    {
        return m_CurrentFramebuffer;
    }
    VkCommandPool GetPool() const
    {
        return m_Pool;
    }
    size_t GetFreeBufferCount() const
    {
        return m_FreeBuffers.Size();
    }
    size_t GetUsedBufferCount() const
    {
        return m_UsedBuffers.Size();
    }

private:
    VkCommandBuffer TakeCommandBuffer();
    void CreatePool();
    // True when the command goes straight into the open buffer.
    bool RecordsDirectly() const
    {
        return m_CommandBuffer != VK_NULL_HANDLE &&
               (m_Level == kRecordingPrimary || m_Level == kRecordingSecondaryOutsidePass);
    }

    VkCommandBuffer m_CommandBuffer = VK_NULL_HANDLE;
    VkDevice m_Device;
    uint32_t m_QueueFamilyIndex;
    RecordingLevel m_Level = kRecordingIdle;
    DynamicArray<VkCommandBuffer> m_FreeBuffers;
    DynamicArray<VkCommandBuffer> m_UsedBuffers;
    VkCommandPool m_Pool = VK_NULL_HANDLE;
    VKCommandStream m_Stream;
    bool m_RenderPassInStream = false;
    VkRenderPass m_CurrentRenderPass = VK_NULL_HANDLE;
    VkFramebuffer m_CurrentFramebuffer = VK_NULL_HANDLE;
};

// Reads one record of a command of VKRecorderCommands.def (its kind already
// read) and makes its Vulkan call on the buffer. False for a record cut short
// and for a kind that is not one of the list's.
bool ReplayRecorderCommand(VkCommandBuffer buffer, uint32_t kind, VKCommandStreamReader& reader);

// Items handed back in a frame and reused once that frame has completed.
template <typename T> class FrameRecycleQueue
{
public:
    struct Pending
    {
        uint64_t frame;
        T item;
    };

    FrameRecycleQueue() : m_Free(kMemGfxDevice), m_Pending(kMemGfxDevice) {}

    // False when nothing is free.
    bool Pop(T& item)
    {
        if (m_Free.Empty())
            return false;
        item = m_Free.Back();
        m_Free.PopBack();
        return true;
    }
    void Retire(uint64_t frame, T item) { m_Pending.PushBack(Pending{frame, item}); }
    // Frees, from the front, the entries of frames up to completedFrame; stops
    // at the first younger one.
    void RecycleCompleted(uint64_t completedFrame)
    {
        size_t moved = 0;
        while (moved < m_Pending.Size() && m_Pending[moved].frame <= completedFrame)
            m_Free.PushBack(m_Pending[moved++].item);
        m_Pending.Erase(0, moved);
    }
    size_t FreeCount() const { return m_Free.Size(); }
    size_t PendingCount() const { return m_Pending.Size(); }
    // Every item, free or pending, once; the queue is emptied.
    template <typename Function> void DrainAll(Function function)
    {
        for (T item : m_Free)
            function(item);
        for (const Pending& pending : m_Pending)
            function(pending.item);
        m_Free.Clear();
        m_Pending.Clear();
    }

private:
    DynamicArray<T> m_Free;
    DynamicArray<Pending> m_Pending;
};

// The device's two recorder queues: primaries (the frame's main and upload
// recordings) and secondaries (the device's current recorder and graphics-job
// recorders, popped under the lock because job threads acquire them).
class VKRecorderQueues
{
public:
    VKRecorderQueues(VkDevice device, uint32_t queueFamilyIndex) : m_Device(device), m_QueueFamily(queueFamilyIndex) {}
    // Destroys every recorder of both queues.
    ~VKRecorderQueues();

    VKCommandRecorder* AcquirePrimaryRecorder();
    VKCommandRecorder* AcquireSecondaryRecorder();
    void RetirePrimaryRecorder(uint64_t frame, VKCommandRecorder* recorder) { m_Primary.Retire(frame, recorder); }
    void RetireSecondaryRecorder(uint64_t frame, VKCommandRecorder* recorder) { m_Secondary.Retire(frame, recorder); }
    void RecycleCompleted(uint64_t completedFrame);

private:
    VKCommandRecorder* MakeRecorder();

    VkDevice m_Device;
    uint32_t m_QueueFamily;
    FrameRecycleQueue<VKCommandRecorder*> m_Primary;
    FrameRecycleQueue<VKCommandRecorder*> m_Secondary;
    CriticalSection m_SecondaryLock;
};

// The process-wide ring of frame fences and the two frame counters used for
// frames in flight and deferred destruction. Written by the device thread.
struct FrameFenceRing
{
    DynamicArray<VkFence> fences{kMemGfxDevice};
    uint64_t currentFrame = 0;
    uint64_t completedFrame = 0;
    uint64_t size = 0;
};

FrameFenceRing& GetFrameFenceRing();
void CreateFrameFences(VkDevice device, uint32_t count);
// The current frame's fence, reset, for the frame's submission.
VkFence AcquireFrameFence(VkDevice device);
// Moves to the next frame and waits for the fence of the frame three back.
void AdvanceFrame(VkDevice device);
// Waits for the fence of the frame being recorded and counts every frame complete.
void WaitForAllFrames(VkDevice device);
uint64_t GetCurrentFrame();
uint64_t GetCompletedFrame();

// Set once a submission failed in a way that leaves a fence unsignalled; fence
// waits then return at once instead of hanging.
void MarkVulkanDeviceLost();
bool IsVulkanDeviceLost();
// Clears the mark (tests).
void ClearVulkanDeviceLost();

// Semaphores handed out for swap-chain image acquisition and reused three
// frames later at the earliest.
class SemaphorePool
{
public:
    explicit SemaphorePool(VkDevice device) : m_Device(device) {}
    ~SemaphorePool();

    VkSemaphore GetSemaphore();
    void RetireSemaphore(uint64_t frame, VkSemaphore semaphore) { m_Queue.Retire(frame, semaphore); }
    void RecycleSemaphores(uint64_t completedFrame) { m_Queue.RecycleCompleted(completedFrame); }

private:
    VkDevice m_Device;
    FrameRecycleQueue<VkSemaphore> m_Queue;
};
