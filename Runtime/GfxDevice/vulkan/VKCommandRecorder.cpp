/*
 * Records Vulkan commands either straight into an open command buffer or as records in a byte
 * stream, which ReplayRecorderCommand later turns back into the same calls on another buffer. Both
 * directions are generated from one command list, so a record is read in the order it was written.
 * Recorders and semaphores come from queues, are retired with a frame number and are reused once
 * that frame counts as complete. The frame counters move with a ring of fences: create the fences
 * first, then for each frame acquire its fence, submit with it and advance.
 */
#include "Runtime/GfxDevice/vulkan/VKCommandRecorder.h"

#include <atomic>
#include <new>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/vkloader/VKEntryPoints.h"

using namespace VulkanEntryPoints;

namespace
{
constexpr const char kFenceSource[] = "Runtime/GfxDevice/vulkan/VKFence";
// Alignments of the stream's members. Writing and replay must use the same one for a member, or
// the reader's position drifts from the record.
constexpr size_t kHandle = 8;
constexpr size_t kWord = 4;

FrameFenceRing s_FrameFences;
std::atomic<bool> s_DeviceLost{false};

// The device thread writes the counters; other threads read them when they
// stamp or check a resource's use.
void StoreFrame(uint64_t& counter, uint64_t value)
{
    // The release store pairs with the acquire loads in GetCurrentFrame and GetCompletedFrame; the
    // counter itself is a plain field, so other threads must go through those two.
    std::atomic_ref<uint64_t>(counter).store(value, std::memory_order_release);
}
} // namespace

VKCommandRecorder::VKCommandRecorder(VkDevice device, uint32_t queueFamilyIndex)
    : m_Device(device), m_QueueFamilyIndex(queueFamilyIndex), m_FreeBuffers(kMemGfxDevice), m_UsedBuffers(kMemGfxDevice)
{
    CreatePool();
}

VKCommandRecorder::~VKCommandRecorder()
{
    // Destroying the pool also frees every command buffer allocated from it, so neither buffer
    // list is walked. The GPU must have finished with them.
    if (m_Pool != VK_NULL_HANDLE)
        vkDestroyCommandPool(m_Device, m_Pool, nullptr);
}

void VKCommandRecorder::CreatePool()
{
    // No flags are set, so a single buffer cannot be reset; buffers become recordable again only
    // together, through the pool reset in Reset.
    VkCommandPoolCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    info.queueFamilyIndex = m_QueueFamilyIndex;
    m_Pool = VK_NULL_HANDLE;
    vkCreateCommandPool(m_Device, &info, nullptr, &m_Pool);
}

VkCommandBuffer VKCommandRecorder::TakeCommandBuffer()
{
    VkCommandBuffer buffer = VK_NULL_HANDLE;
    // A reused buffer keeps the level it was allocated with and m_Level is not compared, so one
    // recorder must stay either primary or secondary across resets.
    if (!m_FreeBuffers.Empty())
    {
        buffer = m_FreeBuffers.Back();
        m_FreeBuffers.PopBack();
    }
    else
    {
        VkCommandBufferAllocateInfo info = {};
        info.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
        info.commandPool = m_Pool;
        info.level = m_Level != kRecordingPrimary ? VK_COMMAND_BUFFER_LEVEL_SECONDARY : VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        info.commandBufferCount = 1;
        vkAllocateCommandBuffers(m_Device, &info, &buffer);
    }
    // Listed as used so that Reset can hand it back to the free list.
    m_UsedBuffers.PushBack(buffer);
    return buffer;
}

void VKCommandRecorder::Begin(RecordingLevel level, VkRenderPass renderPass, VkFramebuffer framebuffer)
{
    // Set before a buffer is taken, because TakeCommandBuffer picks the allocation level from
    // m_Level.
    m_Level = level;
    m_CommandBuffer = TakeCommandBuffer();
    VkCommandBufferInheritanceInfo inheritance = {};
    inheritance.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_INHERITANCE_INFO;
    VkCommandBufferBeginInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    info.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    if (level != kRecordingPrimary)
    {
        // The handles decide here, not the level: without both of them the secondary is begun as
        // one that runs outside a render pass.
        if (renderPass != VK_NULL_HANDLE && framebuffer != VK_NULL_HANDLE)
        {
            inheritance.renderPass = renderPass;
            inheritance.subpass = 0;
            inheritance.framebuffer = framebuffer;
            info.flags |= VK_COMMAND_BUFFER_USAGE_RENDER_PASS_CONTINUE_BIT;
        }
        // Vulkan requires inheritance info for every secondary buffer, even when it continues no
        // pass and the fields stay zero.
        info.pInheritanceInfo = &inheritance;
    }
    vkBeginCommandBuffer(m_CommandBuffer, &info);
    m_CurrentRenderPass = renderPass;
    m_CurrentFramebuffer = framebuffer;
}

// The execute record lands behind whatever was deferred before it, which keeps the buffer's work
// in order at replay. With m_CommandBuffer null afterwards, later commands of the list go to the
// stream even at the outside-pass level.
VkCommandBuffer VKCommandRecorder::End()
{
    VkCommandBuffer buffer = m_CommandBuffer;
    vkEndCommandBuffer(buffer);
    m_Stream.WriteKind(kVKRecordExecuteSecondary);
    m_Stream.WriteValue(buffer, kHandle);
    m_CommandBuffer = VK_NULL_HANDLE;
    return buffer;
}

// The GPU must be done with the recorder's buffers before this runs, which is why the queues call
// it on acquiring a recorder and not on retiring it.
void VKCommandRecorder::Reset()
{
    if (GetGraphicsCaps().vk.recreateCommandPools)
    {
        // The used buffers die with the old pool, so their handles are dropped below and not moved
        // to the free list.
        vkDestroyCommandPool(m_Device, m_Pool, nullptr);
        CreatePool();
    }
    else
    {
        // The pool reset puts all its buffers back into the initial state, so the used ones can
        // join the free ones: 1 free and 3 used become 4 free and 0 used.
        vkResetCommandPool(m_Device, m_Pool, 0);
        m_FreeBuffers.Append(m_UsedBuffers.Data(), m_UsedBuffers.Size());
    }
    m_UsedBuffers.Clear();
    m_Stream.Rewind();
    m_CurrentRenderPass = VK_NULL_HANDLE;
    m_CurrentFramebuffer = VK_NULL_HANDLE;
    m_RenderPassInStream = false;
    m_Level = kRecordingIdle;
    m_CommandBuffer = VK_NULL_HANDLE;
}

void VKCommandRecorder::BeginRenderPass(const VkRenderPassBeginInfo* info)
{
    // On a primary buffer the pass contents are declared as secondary buffers, so draws inside the
    // pass have to arrive through executed secondaries, not inline.
    if (m_Level == kRecordingPrimary)
        vkCmdBeginRenderPass(m_CommandBuffer, info, VK_SUBPASS_CONTENTS_SECONDARY_COMMAND_BUFFERS);
    else
    {
        m_Stream.WriteKind(kVKRecordBeginRenderPass);
        // The copied structure still holds the caller's pClearValues pointer, so the values
        // themselves follow it and clearValueCount tells the reader how many. In an empty 64-bit
        // stream the kind is at 0, the structure at 8 to 72 and two clear values at 72 to 104.
        m_Stream.WriteValue(*info, kHandle);
        m_Stream.WriteArray(info->pClearValues, info->clearValueCount, kWord);
        m_RenderPassInStream = true;
    }
    m_CurrentRenderPass = info->renderPass;
    m_CurrentFramebuffer = info->framebuffer;
}

void VKCommandRecorder::EndRenderPass(VkRenderPass finalRenderPass)
{
    // finalRenderPass matters only for a deferred pass; a pass begun directly has already fixed
    // its render pass.
    if (m_Level == kRecordingPrimary)
        vkCmdEndRenderPass(m_CommandBuffer);
    else
    {
        m_Stream.WriteKind(kVKRecordEndRenderPass);
        m_Stream.WriteValue(finalRenderPass, kHandle);
        m_RenderPassInStream = false;
    }
    m_CurrentRenderPass = VK_NULL_HANDLE;
    m_CurrentFramebuffer = VK_NULL_HANDLE;
}

// Each command: straight into the open buffer, else its record.
#define VK_HANDLE(value) m_Stream.WriteValue(value, kHandle);
#define VK_U32(value) m_Stream.WriteU32(value);
// Takes a pointer and copies what it points to, so it must not be null when the command is
// deferred. Pointers inside the structure are copied as they stand and must stay valid until the
// replay.
#define VK_VALUE(value, alignment) m_Stream.WriteValue(*value, alignment);
#define VK_ARRAY(values, count, alignment) m_Stream.WriteArray(values, count, alignment);
// Generates one recorder method per list entry. Call names its target "buffer", hence the local of
// that name; Members writes the parameters in list order, and that order is the record's layout.
#define VK_RECORDER_COMMAND(Name, Parameters, Call, Members)                                                           \
    void VKCommandRecorder::Name Parameters                                                                            \
    {                                                                                                                  \
        if (RecordsDirectly())                                                                                         \
        {                                                                                                              \
            VkCommandBuffer buffer = m_CommandBuffer;                                                                  \
            Call;                                                                                                      \
            return;                                                                                                    \
        }                                                                                                              \
        m_Stream.WriteKind(kVKRecord##Name);                                                                           \
        Members                                                                                                        \
    }
#include "Runtime/GfxDevice/vulkan/VKRecorderCommands.def"

namespace
{
// A command's parameters as value-initialised locals, for its replay.
#define VK_LOCALS_1(a) a{};
// Peels off one parameter declaration at a time: "uint32_t a, uint32_t b" becomes "uint32_t a{};
// uint32_t b{};".
#define VK_LOCALS_2(a, ...)                                                                                            \
    a{};                                                                                                               \
    VK_LOCALS_1(__VA_ARGS__)
#define VK_LOCALS_3(a, ...)                                                                                            \
    a{};                                                                                                               \
    VK_LOCALS_2(__VA_ARGS__)
#define VK_LOCALS_4(a, ...)                                                                                            \
    a{};                                                                                                               \
    VK_LOCALS_3(__VA_ARGS__)
#define VK_LOCALS_5(a, ...)                                                                                            \
    a{};                                                                                                               \
    VK_LOCALS_4(__VA_ARGS__)
#define VK_LOCALS_6(a, ...)                                                                                            \
    a{};                                                                                                               \
    VK_LOCALS_5(__VA_ARGS__)
#define VK_LOCALS_7(a, ...)                                                                                            \
    a{};                                                                                                               \
    VK_LOCALS_6(__VA_ARGS__)
#define VK_LOCALS_8(a, ...)                                                                                            \
    a{};                                                                                                               \
    VK_LOCALS_7(__VA_ARGS__)
// Answers its ninth argument. The parameters push the macro names to the right, so with three
// parameters the ninth is VK_LOCALS_3. Eight parameters are the limit; a ninth would itself be
// taken for the name.
#define VK_LOCALS_PICK(_1, _2, _3, _4, _5, _6, _7, _8, name, ...) name
#define VK_LOCALS(...)                                                                                                 \
    VK_LOCALS_PICK(__VA_ARGS__, VK_LOCALS_8, VK_LOCALS_7, VK_LOCALS_6, VK_LOCALS_5, VK_LOCALS_4, VK_LOCALS_3,          \
                   VK_LOCALS_2, VK_LOCALS_1)                                                                           \
    (__VA_ARGS__)

// Reads the full 32-bit slot that WriteU32 filled and then casts, so enums and signed integers
// share one path.
template <typename T> bool ReadWord(VKCommandStreamReader& reader, T& value)
{
    uint32_t word = 0;
    if (!reader.ReadU32(word))
        return false;
    value = static_cast<T>(word);
    return true;
}

// The records' structures are read in place: the stream outlives the replay.
template <typename T> const T* ReadInPlace(VKCommandStreamReader& reader, const T*, uint32_t count, size_t alignment)
{
    // The unnamed pointer argument is there only to deduce T from the parameter being filled.
    return reader.ReadArray<T>(count, alignment);
}
} // namespace

// The member macros now read where they wrote before, and each list entry becomes a case that
// fills its locals and then makes the call. A failed read returns before the call, so no command
// runs with partial parameters.
bool ReplayRecorderCommand(VkCommandBuffer buffer, uint32_t kind, VKCommandStreamReader& reader)
{
    switch (kind)
    {
#define VK_HANDLE(value)                                                                                               \
    if (!reader.ReadValue(value, kHandle))                                                                             \
        return false;
#define VK_U32(value)                                                                                                  \
    if (!ReadWord(reader, value))                                                                                      \
        return false;
#define VK_VALUE(value, alignment)                                                                                     \
    if ((value = ReadInPlace(reader, value, 1, alignment)) == nullptr)                                                 \
        return false;
// An array's count has to be read before the array, since it is taken from a local filled earlier.
// Null is an error only when elements were expected.
#define VK_ARRAY(values, count, alignment)                                                                             \
    values = ReadInPlace(reader, values, count, alignment);                                                            \
    if (values == nullptr && count != 0)                                                                               \
        return false;
// Call's "buffer" is this function's parameter here, so the expression used for direct recording
// now targets the replay buffer.
#define VK_RECORDER_COMMAND(Name, Parameters, Call, Members)                                                           \
    case kVKRecord##Name:                                                                                              \
    {                                                                                                                  \
        VK_LOCALS Parameters Members Call;                                                                             \
        return true;                                                                                                   \
    }
#include "Runtime/GfxDevice/vulkan/VKRecorderCommands.def"
    // The execute-secondary and render pass kinds are not in the list and also end here; the
    // caller has to handle them itself.
    default:
        return false;
    }
}

#undef VK_LOCALS
#undef VK_LOCALS_PICK
#undef VK_LOCALS_8
#undef VK_LOCALS_7
#undef VK_LOCALS_6
#undef VK_LOCALS_5
#undef VK_LOCALS_4
#undef VK_LOCALS_3
#undef VK_LOCALS_2
#undef VK_LOCALS_1

// Pending recorders are destroyed whatever their frame, and no lock is taken: the GPU must be idle
// and no thread may still be acquiring.
VKRecorderQueues::~VKRecorderQueues()
{
    auto destroy = [](VKCommandRecorder* recorder)
    {
        // The recorder was built by placement new in labelled memory, so its destructor and the
        // release of its memory are separate steps.
        recorder->~VKCommandRecorder();
        LabelFree(recorder, kMemGfxDevice);
    };
    m_Primary.DrainAll(destroy);
    m_Secondary.DrainAll(destroy);
}

VKCommandRecorder* VKRecorderQueues::MakeRecorder()
{
    void* memory = LabelAllocAligned(sizeof(VKCommandRecorder), kMemGfxDevice, 16, __FILE__, __LINE__);
    return memory != nullptr ? new (memory) VKCommandRecorder(m_Device, m_QueueFamily) : nullptr;
}

// Takes no lock, so primaries must be acquired and recycled on one thread. The recorder leaves the
// queue and belongs to the caller until it is retired; the destructor finds only recorders that
// came back. Null means that its memory could not be allocated.
VKCommandRecorder* VKRecorderQueues::AcquirePrimaryRecorder()
{
    VKCommandRecorder* recorder = nullptr;
    if (!m_Primary.Pop(recorder))
        recorder = MakeRecorder();
    if (recorder != nullptr)
        recorder->Reset();
    return recorder;
}

VKCommandRecorder* VKRecorderQueues::AcquireSecondaryRecorder()
{
    VKCommandRecorder* recorder = nullptr;
    bool popped;
    {
        // Only the pop is locked. Making or resetting a recorder calls Vulkan, and by then the
        // recorder belongs to this thread alone, so other threads need not wait for it.
        CriticalSection::AutoLock guard(m_SecondaryLock);
        popped = m_Secondary.Pop(recorder);
    }
    if (!popped)
        recorder = MakeRecorder();
    if (recorder != nullptr)
        recorder->Reset();
    return recorder;
}

void VKRecorderQueues::RecycleCompleted(uint64_t completedFrame)
{
    m_Primary.RecycleCompleted(completedFrame);
    // Recycling appends to the free list that job threads pop from, so it needs the same lock.
    CriticalSection::AutoLock guard(m_SecondaryLock);
    m_Secondary.RecycleCompleted(completedFrame);
}

FrameFenceRing& GetFrameFenceRing()
{
    return s_FrameFences;
}

void CreateFrameFences(VkDevice device, uint32_t count)
{
    FrameFenceRing& ring = s_FrameFences;
    ring.size = count;
    // Starting at count keeps currentFrame exactly one ring ahead of completedFrame: with three
    // fences they begin at 3 and 0, and no unsigned subtraction is needed to find the older frame.
    StoreFrame(ring.currentFrame, count);
    StoreFrame(ring.completedFrame, 0);
    ring.fences.Resize(count);
    VkFenceCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
    // Created signalled because the first lap waits on slots that no submission has used yet;
    // unsignalled fences would block there.
    info.flags = VK_FENCE_CREATE_SIGNALED_BIT;
    for (uint32_t i = 0; i < count; ++i)
    {
        ring.fences[i] = VK_NULL_HANDLE;
        vkCreateFence(device, &info, nullptr, &ring.fences[i]);
    }
}

namespace
{
// The size check avoids a modulo by zero before the fences exist. With three fences, frame 7 uses
// slot 7 % 3 = 1, as did frame 4.
VkFence CurrentFence()
{
    const FrameFenceRing& ring = s_FrameFences;
    return ring.size != 0 ? ring.fences[ring.currentFrame % ring.size] : VK_NULL_HANDLE;
}

void WaitForFence(VkDevice device, VkFence fence, int line)
{
    // A lost device signals nothing more: the wait would never end.
    if (fence == VK_NULL_HANDLE || IsVulkanDeviceLost())
        return;
    CheckVkResult(vkWaitForFences(device, 1, &fence, VK_TRUE, UINT64_MAX), kFenceSource, line);
}
} // namespace

// Once the fence is reset, a submission must signal it, or the next wait on this slot does not
// return unless the device is marked lost.
VkFence AcquireFrameFence(VkDevice device)
{
    VkFence fence = CurrentFence();
    if (fence != VK_NULL_HANDLE)
        vkResetFences(device, 1, &fence);
    return fence;
}

// Both counters step together, so their distance stays the ring size. With three fences, going
// from frame 3 to 4 sets completedFrame to 1 and waits on slot 1, the one frame 1 maps to.
void AdvanceFrame(VkDevice device)
{
    FrameFenceRing& ring = s_FrameFences;
    StoreFrame(ring.completedFrame, ring.completedFrame + 1);
    StoreFrame(ring.currentFrame, ring.currentFrame + 1);
    WaitForFence(device, CurrentFence(), 86);
}

// Jumping a whole ring keeps both the slot and the distance between the counters: with three
// fences, current 7 and completed 4 become 10 and 7, and 10 % 3 is still slot 1. If the current
// fence was reset, its submission must have been made before this call.
void WaitForAllFrames(VkDevice device)
{
    FrameFenceRing& ring = s_FrameFences;
    WaitForFence(device, CurrentFence(), 95);
    StoreFrame(ring.completedFrame, ring.currentFrame);
    StoreFrame(ring.currentFrame, ring.currentFrame + ring.size);
}

uint64_t GetCurrentFrame()
{
    return std::atomic_ref<uint64_t>(s_FrameFences.currentFrame).load(std::memory_order_acquire);
}

uint64_t GetCompletedFrame()
{
    return std::atomic_ref<uint64_t>(s_FrameFences.completedFrame).load(std::memory_order_acquire);
}

void MarkVulkanDeviceLost()
{
    // The exchange answers the previous value, so the message is printed once even if several
    // failures are marked.
    if (!s_DeviceLost.exchange(true))
        PrintfConsole("Vulkan device lost: a submission failed and its fence cannot be signalled\n");
}

bool IsVulkanDeviceLost()
{
    return s_DeviceLost.load(std::memory_order_acquire);
}

void ClearVulkanDeviceLost()
{
    s_DeviceLost.store(false);
}

// Destroys free and pending semaphores alike, so the GPU must be done with them; one that was
// handed out and not retired is not in the queue.
SemaphorePool::~SemaphorePool()
{
    m_Queue.DrainAll([this](VkSemaphore semaphore) { vkDestroySemaphore(m_Device, semaphore, nullptr); });
}

VkSemaphore SemaphorePool::GetSemaphore()
{
    VkSemaphore semaphore = VK_NULL_HANDLE;
    // Retired semaphores become available only after RecycleSemaphores has moved them to the free
    // list; until then each call creates a new one.
    if (m_Queue.Pop(semaphore))
        return semaphore;
    VkSemaphoreCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
    vkCreateSemaphore(m_Device, &info, nullptr, &semaphore);
    return semaphore;
}
