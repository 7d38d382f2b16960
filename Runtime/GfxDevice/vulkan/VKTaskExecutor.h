#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Jobs/JobScheduler.h"
#include "Runtime/Foundation/Threads/Semaphore.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/GfxDevice/vkloader/VKIncludes.h"

class CommandRingBuffer;
class RefCounted;
class VKCommandRecorder;
struct VKContext;

// Presents a swap-chain image once the submission that renders it signals the
// semaphore; the device's swap chain implements it.
class VKPresenterInterface
{
public:
    virtual void PresentImage(int32_t imageIndex, VkSemaphore waitSemaphore) = 0;

protected:
    ~VKPresenterInterface() = default;
};

enum ExecutorMode : int
{
    kExecutorImmediate = 0,
    kExecutorThreaded = 2,
};

enum ExecutorTaskKind : uint32_t
{
    kTaskWaitForJob = 0,
    kTaskSetWaitSemaphore = 1,
    kTaskSetCommandBuffer = 2,
    kTaskClearCommandBuffer = 3,
    kTaskSubmit = 4,
    kTaskExecuteCommandBuffers = 5,
    kTaskReleaseObject = 6,
    kTaskSubmitAndPresent = 7,
    kTaskSync = 10,
    kTaskQuit = 11,
};

// Turns the device's finished recordings into queue submissions and presents.
// Immediate mode does each task on the calling thread; threaded mode queues
// the tasks in a ring that the "Vulkan Submission Thread" drains. The tasks'
// order is the device's: only Sync waits for the submission thread.
class VKTaskExecutor
{
public:
    static constexpr size_t kRingSize = 65536;
    static constexpr const char* kThreadName = "Vulkan Submission Thread";

    VKTaskExecutor(VKContext& context, ExecutorMode mode, VKPresenterInterface* presenter);
    ~VKTaskExecutor();
    VKTaskExecutor(const VKTaskExecutor&) = delete;
    VKTaskExecutor& operator=(const VKTaskExecutor&) = delete;

    void Start();
    // The handle is empty on return (in threaded mode without waiting).
    void WaitForJob(JobGroupHandle& job);
    void SetWaitSemaphore(int32_t imageIndex, VkSemaphore semaphore);
    void SetCommandBuffer(VKCommandRecorder* recording);
    void ClearCommandBuffer();
    void Submit(VkFence fence);
    void ExecuteCommandBuffers(VKCommandRecorder* const* recordings, int32_t count);
    // Drops one reference once every earlier task has run.
    void ReleaseObject(RefCounted* object);
    void SubmitAndPresent(int32_t imageIndex, VkFence fence);
    // Returns once the submission thread has run every task written before.
    void Sync();
    // Ends the submission thread.
    void Shutdown();

    ExecutorMode GetMode() const { return m_Mode; }
    VkSemaphore GetPresentSemaphore() const { return m_PresentSemaphore; }
    const Thread* GetThread() const { return m_Thread; }

private:
    static void* Run(void* self);
    void RunTasks();

    template <typename T> void WriteTaskValue(const T& value, size_t alignment);
    void WriteTask(ExecutorTaskKind kind);
    void Publish();

    void EndCurrentRecording();
    void BeginCurrentIfNeeded();
    void DoSubmit(VkFence fence, VkSemaphore signalSemaphore);
    void ReplayCommandBuffers(VKCommandRecorder* const* recordings, int32_t count);
    void ReplayStream(const VKCommandRecorder& recorder);
    void Present(int32_t imageIndex);

    VKContext& m_Context;
    VkDevice m_Device;
    VkQueue m_Queue;
    ExecutorMode m_Mode;
    VKPresenterInterface* m_Presenter;
    CommandRingBuffer* m_Ring = nullptr;
    Thread* m_Thread = nullptr;
    Semaphore m_WakeSemaphore;

    // Touched only by the thread that runs the tasks.
    VkSemaphore m_WaitSemaphore = VK_NULL_HANDLE;
    VKCommandRecorder* m_CurrentRecording = nullptr;
    VkSemaphore m_PresentSemaphore = VK_NULL_HANDLE;
    DynamicArray<VkCommandBuffer> m_SubmitList;
    DynamicArray<VkCommandBuffer> m_SecondaryList;
    VkRenderPassBeginInfo* m_PendingBegin = nullptr;
    // The begin info of the pending pass, copied out of the stream so that its
    // clear-value pointer can be set.
    VkRenderPassBeginInfo m_PendingBeginInfo = {};
};
