/*
 * Carries out submission work either at once or on a second thread, in both cases through the same
 * DoSubmit, Present and ReplayCommandBuffers. In threaded mode a call becomes a kind word followed
 * by its operands in the ring, and RunTasks reads them back in the same order, so the writing
 * method and its case must change together. Replay fills two lists: buffers for the queue go to
 * m_SubmitList, secondaries gathered for a render pass go to m_SecondaryList. DoSubmit empties
 * both and resets the state of one submission. The wait semaphore and the current recording
 * therefore have to be set before the submission that uses them.
 */
#include "Runtime/GfxDevice/vulkan/VKTaskExecutor.h"

#include <cstring>
#include <new>

#include "Runtime/Foundation/Jobs/CommandRingBuffer.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Utilities/RefCounted.h"
#include "Runtime/GfxDevice/vulkan/VKCommandRecorder.h"
#include "Runtime/GfxDevice/vulkan/VKContext.h"
#include "Runtime/GfxDevice/vkloader/VKEntryPoints.h"

using namespace VulkanEntryPoints;

namespace
{
constexpr const char kExecutorSource[] = "Runtime/GfxDevice/vulkan/VKTaskExecutor";
// Alignments of the operands in the ring: 4 for 32-bit values, 8 for handles and pointers. Padding
// is part of the layout, so a value must be read with the alignment it was written with.
constexpr size_t kWord = 4;
constexpr size_t kHandle = 8;
} // namespace

// Threaded mode creates the ring and the thread here, but the thread runs only after Start. In
// immediate mode both pointers stay null, which is why other methods test the mode before touching
// them.
VKTaskExecutor::VKTaskExecutor(VKContext& context, ExecutorMode mode, VKPresenterInterface* presenter)
    : m_Context(context), m_Device(context.device), m_Queue(context.queues[0]), m_Mode(mode), m_Presenter(presenter),
      m_SubmitList(kMemGfxDevice), m_SecondaryList(kMemGfxDevice)
{
    if (m_Mode == kExecutorThreaded)
    {
        m_Ring = new CommandRingBuffer(CommandRingBuffer::kModeThreaded, kRingSize, kMemUtility);
        m_Thread = new Thread();
        m_Thread->SetName(kThreadName);
    }
    // One semaphore serves all presents: the submission in SubmitAndPresent signals it and the
    // present that follows waits on it.
    VkSemaphoreCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
    vkCreateSemaphore(m_Device, &info, nullptr, &m_PresentSemaphore);
}

// The thread is joined before the ring is deleted, because RunTasks reads from the ring until it
// returns. Vulkan also wants submissions that use the semaphore to have completed before it is
// destroyed; the destructor waits for the thread, not for the queue.
VKTaskExecutor::~VKTaskExecutor()
{
    if (m_Thread != nullptr)
    {
        if (m_Thread->IsRunning())
            Shutdown();
        m_Thread->WaitForExit(true);
        delete m_Thread;
    }
    delete m_Ring;
    if (m_PresentSemaphore != VK_NULL_HANDLE)
        vkDestroySemaphore(m_Device, m_PresentSemaphore, nullptr);
}

// Tasks written before this call stay in the ring until the thread runs. Sync and Shutdown return
// at once during that time.
void VKTaskExecutor::Start()
{
    if (m_Mode == kExecutorThreaded)
        m_Thread->Run(&VKTaskExecutor::Run, this, 0, -1);
}

// Copies the bytes of the value as they are, so the reader has to fetch the same type at the same
// place.
template <typename T> void VKTaskExecutor::WriteTaskValue(const T& value, size_t alignment)
{
    void* to = m_Ring->GetWriteDataPointer(sizeof(T), alignment);
    if (to != nullptr)
        memcpy(to, &value, sizeof(T));
}

void VKTaskExecutor::WriteTask(ExecutorTaskKind kind)
{
    WriteTaskValue(static_cast<uint32_t>(kind), kWord);
}

// Called once per task, after its last operand, to match the single ReleaseReads per task in
// RunTasks.
void VKTaskExecutor::Publish()
{
    m_Ring->SubmitWrites();
}

// In threaded mode the wait itself becomes a task, so whatever is queued behind it also waits for
// the job. That lets a job finish filling a recording before a later task replays it.
void VKTaskExecutor::WaitForJob(JobGroupHandle& job)
{
    if (m_Mode == kExecutorImmediate)
    {
        if (!job.IsEmpty())
            WaitForJobGroup(job);
    }
    else
    {
        WriteTask(kTaskWaitForJob);
        WriteTaskValue(job, kHandle);
        Publish();
    }
    job.Clear();
}

// Applies to the next submission alone, since DoSubmit resets it. A second call before that
// submission replaces the first semaphore.
void VKTaskExecutor::SetWaitSemaphore(int32_t imageIndex, VkSemaphore semaphore)
{
    if (m_Mode == kExecutorImmediate)
    {
        m_WaitSemaphore = semaphore;
        return;
    }
    WriteTask(kTaskSetWaitSemaphore);
    WriteTaskValue(imageIndex, kWord);
    WriteTaskValue(semaphore, kHandle);
    Publish();
}

// Hands over the pointer, not the recording. The recorder has to outlive the tasks that use it;
// dropping it through ReleaseObject afterwards keeps that order.
void VKTaskExecutor::SetCommandBuffer(VKCommandRecorder* recording)
{
    if (m_Mode == kExecutorImmediate)
    {
        m_CurrentRecording = recording;
        return;
    }
    WriteTask(kTaskSetCommandBuffer);
    WriteTaskValue(recording, kHandle);
    Publish();
}

void VKTaskExecutor::ClearCommandBuffer()
{
    if (m_Mode == kExecutorImmediate)
    {
        m_CurrentRecording = nullptr;
        return;
    }
    WriteTask(kTaskClearCommandBuffer);
    Publish();
}

// In threaded mode this returns before vkQueueSubmit has been called. No semaphore is signalled,
// so nothing can be presented on the strength of this submission.
void VKTaskExecutor::Submit(VkFence fence)
{
    if (m_Mode == kExecutorImmediate)
    {
        DoSubmit(fence, VK_NULL_HANDLE);
        return;
    }
    WriteTask(kTaskSubmit);
    WriteTaskValue(fence, kHandle);
    Publish();
}

// The pointer array is copied into the ring and may be reused on return, but the recorders it
// points to must stay valid until they are replayed.
void VKTaskExecutor::ExecuteCommandBuffers(VKCommandRecorder* const* recordings, int32_t count)
{
    if (count <= 0)
        return;
    if (m_Mode == kExecutorImmediate)
    {
        ReplayCommandBuffers(recordings, count);
        return;
    }
    // A list that would not fit in a quarter of the ring goes as several tasks.
    constexpr int32_t kMaxPerTask = int32_t(kRingSize / 4 / sizeof(VKCommandRecorder*));
    // With 8-byte pointers the limit is 65536 / 4 / 8 = 2048, so 5000 recordings go as 2048, 2048
    // and 904. A render pass may span two parts, because the pending begin and the collected
    // secondaries are members and outlast a task.
    for (int32_t first = 0; first < count; first += kMaxPerTask)
    {
        const int32_t part = count - first < kMaxPerTask ? count - first : kMaxPerTask;
        WriteTask(kTaskExecuteCommandBuffers);
        WriteTaskValue(part, kWord);
        // The 8-byte alignment lets RunTasks use these bytes directly as an array of pointers.
        void* to = m_Ring->GetWriteDataPointer(sizeof(VKCommandRecorder*) * size_t(part), kHandle);
        if (to != nullptr)
            memcpy(to, recordings + first, sizeof(VKCommandRecorder*) * size_t(part));
        Publish();
    }
}

void VKTaskExecutor::ReleaseObject(RefCounted* object)
{
    if (m_Mode == kExecutorImmediate)
    {
        if (object != nullptr)
            object->Release();
        return;
    }
    WriteTask(kTaskReleaseObject);
    WriteTaskValue(object, kHandle);
    Publish();
}

void VKTaskExecutor::SubmitAndPresent(int32_t imageIndex, VkFence fence)
{
    if (m_Mode == kExecutorImmediate)
    {
        DoSubmit(fence, m_PresentSemaphore);
        Present(imageIndex);
        return;
    }
    WriteTask(kTaskSubmitAndPresent);
    WriteTaskValue(imageIndex, kWord);
    WriteTaskValue(fence, kHandle);
    Publish();
}

// Waits for the thread to work through the ring, not for the GPU to finish. Without a running
// thread nobody would signal the semaphore, hence the early return.
void VKTaskExecutor::Sync()
{
    if (m_Mode == kExecutorImmediate || !m_Thread->IsRunning())
        return;
    WriteTask(kTaskSync);
    Publish();
    m_WakeSemaphore.WaitForSignal();
}

// The quit task is queued like the others, so earlier tasks still run before the thread ends. A
// second call finds the thread stopped and does nothing.
void VKTaskExecutor::Shutdown()
{
    if (m_Mode == kExecutorImmediate || !m_Thread->IsRunning())
        return;
    WriteTask(kTaskQuit);
    Publish();
    m_Thread->WaitForExit(true);
}

void VKTaskExecutor::Present(int32_t imageIndex)
{
    if (m_Presenter != nullptr)
        m_Presenter->PresentImage(imageIndex, m_PresentSemaphore);
}

void* VKTaskExecutor::Run(void* self)
{
    static_cast<VKTaskExecutor*>(self)->RunTasks();
    return nullptr;
}

// The loop of the submission thread. Operands are copied to locals and their bytes released before
// the work starts, so that a long wait or submission does not hold ring space; recording lists are
// the exception. A case that read too little or too much would make the next kind word come from
// the wrong place.
void VKTaskExecutor::RunTasks()
{
    CommandRingBuffer& ring = *m_Ring;
    for (;;)
    {
        uint32_t code = 0;
        ring.ReadValueType(code);
        switch (code)
        {
        case kTaskWaitForJob:
        {
            JobGroupHandle job;
            const void* from = ring.GetReadDataPointer(sizeof(job), kHandle);
            if (from != nullptr)
                memcpy(&job, from, sizeof(job));
            ring.ReleaseReads();
            if (!job.IsEmpty())
                WaitForJobGroup(job);
            break;
        }
        case kTaskSetWaitSemaphore:
        {
            int32_t imageIndex = 0;
            VkSemaphore semaphore = VK_NULL_HANDLE;
            // The index lies in front of the semaphore, so it has to be read first to reach it.
            ring.ReadValueType(imageIndex);
            const void* from = ring.GetReadDataPointer(sizeof(semaphore), kHandle);
            if (from != nullptr)
                memcpy(&semaphore, from, sizeof(semaphore));
            ring.ReleaseReads();
            m_WaitSemaphore = semaphore;
            break;
        }
        case kTaskSetCommandBuffer:
        {
            const void* from = ring.GetReadDataPointer(sizeof(VKCommandRecorder*), kHandle);
            VKCommandRecorder* recording = nullptr;
            if (from != nullptr)
                memcpy(&recording, from, sizeof(recording));
            ring.ReleaseReads();
            m_CurrentRecording = recording;
            break;
        }
        case kTaskClearCommandBuffer:
            ring.ReleaseReads();
            m_CurrentRecording = nullptr;
            break;
        case kTaskSubmit:
        case kTaskSubmitAndPresent:
        {
            // Both submit kinds end with a fence, but only the presenting one has an image index
            // before it.
            int32_t imageIndex = 0;
            if (code == kTaskSubmitAndPresent)
                ring.ReadValueType(imageIndex);
            VkFence fence = VK_NULL_HANDLE;
            const void* from = ring.GetReadDataPointer(sizeof(fence), kHandle);
            if (from != nullptr)
                memcpy(&fence, from, sizeof(fence));
            ring.ReleaseReads();
            if (code == kTaskSubmit)
                DoSubmit(fence, VK_NULL_HANDLE);
            else
            {
                // The submission goes first, since the present waits on the semaphore it signals.
                DoSubmit(fence, m_PresentSemaphore);
                Present(imageIndex);
            }
            break;
        }
        case kTaskExecuteCommandBuffers:
        {
            int32_t count = 0;
            ring.ReadValueType(count);
            // Replayed in place; the bytes are released only afterwards.
            const void* from =
                count > 0 ? ring.GetReadDataPointer(sizeof(VKCommandRecorder*) * size_t(count), kHandle) : nullptr;
            if (from != nullptr)
                ReplayCommandBuffers(static_cast<VKCommandRecorder* const*>(from), count);
            ring.ReleaseReads();
            break;
        }
        case kTaskReleaseObject:
        {
            RefCounted* object = nullptr;
            const void* from = ring.GetReadDataPointer(sizeof(object), kHandle);
            if (from != nullptr)
                memcpy(&object, from, sizeof(object));
            ring.ReleaseReads();
            if (object != nullptr)
                object->Release();
            break;
        }
        case kTaskSync:
            ring.ReleaseReads();
            m_WakeSemaphore.Signal();
            break;
        case kTaskQuit:
        // The length of an unknown task cannot be told, so the next one could not be found; the
        // loop ends as it does for quit.
        default:
            ring.ReleaseReads();
            return;
        }
    }
}

// The current recording is appended last and so follows the buffers that replay has already put in
// the list. One that was not begun has no command buffer and adds nothing.
void VKTaskExecutor::EndCurrentRecording()
{
    if (m_CurrentRecording != nullptr && m_CurrentRecording->GetCommandBuffer() != VK_NULL_HANDLE)
        m_SubmitList.PushBack(m_CurrentRecording->End());
}

void VKTaskExecutor::BeginCurrentIfNeeded()
{
    if (m_CurrentRecording != nullptr && m_CurrentRecording->GetCommandBuffer() == VK_NULL_HANDLE)
        m_CurrentRecording->Begin(kRecordingPrimary, VK_NULL_HANDLE, VK_NULL_HANDLE);
}

// Closes the current recording and submits the list in one batch. Collected secondaries must be
// executed before EndCurrentRecording, while the primary still accepts commands; without a primary
// they are dropped.
void VKTaskExecutor::DoSubmit(VkFence fence, VkSemaphore signalSemaphore)
{
    if (!m_SecondaryList.Empty())
    {
        BeginCurrentIfNeeded();
        const VkCommandBuffer primary =
            m_CurrentRecording != nullptr ? m_CurrentRecording->GetCommandBuffer() : VK_NULL_HANDLE;
        if (primary != VK_NULL_HANDLE)
            vkCmdExecuteCommands(primary, static_cast<uint32_t>(m_SecondaryList.Size()), m_SecondaryList.Data());
        m_SecondaryList.Clear();
    }
    EndCurrentRecording();

    // Earlier stages may start before the semaphore is signalled; only colour output waits for it.
    const VkPipelineStageFlags waitStage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    VkSubmitInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    if (m_WaitSemaphore != VK_NULL_HANDLE)
    {
        info.waitSemaphoreCount = 1;
        info.pWaitSemaphores = &m_WaitSemaphore;
        info.pWaitDstStageMask = &waitStage;
    }
    // An empty list is still submitted, because a batch without command buffers signals its
    // semaphore and fence all the same.
    info.commandBufferCount = static_cast<uint32_t>(m_SubmitList.Size());
    info.pCommandBuffers = m_SubmitList.Empty() ? nullptr : m_SubmitList.Data();
    if (signalSemaphore != VK_NULL_HANDLE)
    {
        info.signalSemaphoreCount = 1;
        info.pSignalSemaphores = &signalSemaphore;
    }
    const VkResult result = vkQueueSubmit(m_Queue, 1, &info, fence);
    if (result != VK_SUCCESS)
    {
        CheckVkResult(result, kExecutorSource, 746);
        // The fence must still be signalled, or every wait on it would hang.
        if (fence != VK_NULL_HANDLE && vkQueueSubmit(m_Queue, 0, nullptr, fence) != VK_SUCCESS)
            MarkVulkanDeviceLost();
    }
    // A wait uses up the semaphore's signal, so a later submission must not wait on it again. The
    // pending begin is dropped too, as its clear values point into a recorder's stream that may
    // not last.
    m_WaitSemaphore = VK_NULL_HANDLE;
    m_SubmitList.Clear();
    m_PendingBegin = nullptr;
}

void VKTaskExecutor::ReplayCommandBuffers(VKCommandRecorder* const* recordings, int32_t count)
{
    // The first recording's level decides how the whole list is handled, so a null there skips the
    // list. Later nulls are skipped one by one.
    if (count <= 0 || recordings[0] == nullptr)
        return;
    if (recordings[0]->GetLevel() == kRecordingPrimary)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            if (recordings[i] == nullptr)
                continue;
            const VKCommandStream& stream = recordings[i]->GetStream();
            VKCommandStreamReader reader(stream.Data(), stream.Size());
            uint32_t kind = 0;
            // Takes just the leading run of execute records: for execute, execute, barrier,
            // execute it adds two buffers and stops.
            while (reader.ReadU32(kind) && kind == kVKRecordExecuteSecondary)
            {
                VkCommandBuffer buffer = VK_NULL_HANDLE;
                if (!reader.ReadValue(buffer, kHandle))
                    break;
                m_SubmitList.PushBack(buffer);
            }
        }
        return;
    }
    BeginCurrentIfNeeded();
    for (int32_t i = 0; i < count; ++i)
        if (recordings[i] != nullptr)
            ReplayStream(*recordings[i]);
}

// Replays one stream into the current primary. A render pass is not begun at its begin record but
// at its end record, which may name another render pass. Secondaries met in between are collected,
// giving the order begin, execute, end.
void VKTaskExecutor::ReplayStream(const VKCommandRecorder& recorder)
{
    const VkCommandBuffer primary =
        m_CurrentRecording != nullptr ? m_CurrentRecording->GetCommandBuffer() : VK_NULL_HANDLE;
    if (primary == VK_NULL_HANDLE)
        return;
    const VKCommandStream& stream = recorder.GetStream();
    VKCommandStreamReader reader(stream.Data(), stream.Size());
    uint32_t kind = 0;
    while (reader.ReadU32(kind))
    {
        switch (kind)
        {
        case kVKRecordExecuteSecondary:
        {
            VkCommandBuffer buffer = VK_NULL_HANDLE;
            if (!reader.ReadValue(buffer, kHandle))
                return;
            if (m_PendingBegin != nullptr)
                m_SecondaryList.PushBack(buffer);
            else
                vkCmdExecuteCommands(primary, 1, &buffer);
            break;
        }
        case kVKRecordBeginRenderPass:
        {
            VkRenderPassBeginInfo info;
            if (!reader.ReadValue(info, kHandle))
                return;
            const VkClearValue* clears = reader.ReadArray<VkClearValue>(info.clearValueCount, kWord);
            // Null is expected when there are no clear values; with a count above zero it means
            // the stream was cut short.
            if (clears == nullptr && info.clearValueCount != 0)
                return;
            m_PendingBeginInfo = info;
            // The recorded pointers are the recording side's: the clear values
            // are the copies in the stream, and no chained structure survives.
            m_PendingBeginInfo.pNext = nullptr;
            // These values stay in the recorder's stream, so the recorder must not be reset before
            // the end record is replayed.
            m_PendingBeginInfo.pClearValues = clears;
            m_PendingBegin = &m_PendingBeginInfo;
            break;
        }
        case kVKRecordEndRenderPass:
        {
            VkRenderPass renderPass = VK_NULL_HANDLE;
            if (!reader.ReadValue(renderPass, kHandle))
                return;
            if (m_PendingBegin != nullptr)
            {
                // The replacement must be compatible with the framebuffer and the secondaries;
                // differing load and store operations do not break that.
                if (renderPass != VK_NULL_HANDLE)
                    m_PendingBegin->renderPass = renderPass;
                // With this contents flag the pass accepts secondaries but no inline commands from
                // the primary.
                vkCmdBeginRenderPass(primary, m_PendingBegin, VK_SUBPASS_CONTENTS_SECONDARY_COMMAND_BUFFERS);
                m_PendingBegin = nullptr;
            }
            if (!m_SecondaryList.Empty())
            {
                vkCmdExecuteCommands(primary, static_cast<uint32_t>(m_SecondaryList.Size()), m_SecondaryList.Data());
                m_SecondaryList.Clear();
            }
            vkCmdEndRenderPass(primary);
            break;
        }
        default:
            // The commands of the recorder's list; a record cut short, or a
            // kind the recorder does not write, ends what this stream gives.
            if (!ReplayRecorderCommand(primary, kind, reader))
                return;
            break;
        }
    }
}
