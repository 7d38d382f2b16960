/*
 * Replaces part of the Vulkan entry point table with functions that succeed at once and write down
 * what they were given. ScopedFakeVulkan owns a FakeVulkanState, publishes it through g_FakeVulkan
 * and points the table at the functions in FakeVulkan, which reach the state through S(). Code
 * under test then runs as usual, and the test reads the recorded vectors from the state. One mutex
 * guards the handle counter and the records, so commands may be called from several threads. The
 * scope must outlive every call made through the table.
 */
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "Runtime/GfxDevice/vulkan/Tests/VKTestSupport.h"

// A stand-in for the driver's commands that memory, recorders, fences and the
// executor use, for tests that run without a Vulkan device: handles are
// counted numbers, and the arguments that matter are kept for the test to
// read. Install it inside a ScopedVulkanEntryPoints.
struct FakeVulkanState
{
    // One vkQueueSubmit call. The semaphore counts are sums over all its VkSubmitInfo entries, and
    // their command buffers are joined in order.
    struct Submit
    {
        uint32_t submitCount = 0;
        uint32_t waitSemaphores = 0;
        uint32_t signalSemaphores = 0;
        std::vector<VkCommandBuffer> commandBuffers;
        VkFence fence = VK_NULL_HANDLE;
    };
    struct Allocation
    {
        // The handle as a number, comparable with the entries of freed.
        uint64_t memory;
        uint64_t size;
        uint32_t type;
    };

    // Not recursive: a function that holds it must not call NewHandle or Handle, which lock it
    // themselves.
    std::mutex mutex;
    // Starts above zero, so no handle equals VK_NULL_HANDLE, and one counter serves all types, so
    // a number names one object only.
    uint64_t nextHandle = 0x1000;
    std::vector<Allocation> allocations;
    std::vector<uint64_t> freed;
    std::vector<VkMappedMemoryRange> flushed;
    std::vector<VkMappedMemoryRange> invalidated;
    std::vector<Submit> submits;
    // Shallow copies: pClearValues and pNext still point at the caller's memory and can be read
    // only while that lives.
    std::vector<VkRenderPassBeginInfo> beginRenderPasses;
    // One inner list for each vkCmdExecuteCommands call.
    std::vector<std::vector<VkCommandBuffer>> executed;
    std::vector<uint32_t> copyRegionCounts;
    // Every fence passed to a wait, in order, with repeats kept.
    std::vector<uint64_t> waitedFences;
    // Results the next submissions answer, front first; VK_SUCCESS when empty.
    std::vector<VkResult> submitResults;
    // Memory requirements answered for buffers and images.
    VkMemoryRequirements requirements = {256, 256, 0xFFFFFFFFu};

    uint64_t NewHandle()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return nextHandle++;
    }
};

// An inline variable, so all test sources that include this header share one pointer. It is null
// outside a ScopedFakeVulkan.
inline FakeVulkanState* g_FakeVulkan = nullptr;

namespace FakeVulkan
{
inline FakeVulkanState& S()
{
    // No null check: a ScopedFakeVulkan must be alive whenever a fake that uses the state runs.
    return *g_FakeVulkan;
}

// The detour through uintptr_t turns the counter into a pointer-typed handle; nothing may
// dereference the result.
template <typename T> T Handle()
{
    return reinterpret_cast<T>(static_cast<uintptr_t>(S().NewHandle()));
}

inline VkResult AllocateMemory(VkDevice, const VkMemoryAllocateInfo* info, const VkAllocationCallbacks*,
                               VkDeviceMemory* memory)
{
    *memory = Handle<VkDeviceMemory>();
    // Locked only after the handle was drawn, since NewHandle takes the same mutex and would
    // deadlock otherwise.
    std::lock_guard<std::mutex> lock(S().mutex);
    S().allocations.push_back({uint64_t(*memory), info->allocationSize, info->memoryTypeIndex});
    return VK_SUCCESS;
}
inline void FreeMemory(VkDevice, VkDeviceMemory memory, const VkAllocationCallbacks*)
{
    std::lock_guard<std::mutex> lock(S().mutex);
    S().freed.push_back(uint64_t(memory));
}
// The offset is ignored, the result is always the base. Handle 0x1000 maps at 0x1000000000 and the
// next handle 16 MiB higher, so allocations up to that size get address ranges that do not
// overlap.
inline VkResult MapMemory(VkDevice, VkDeviceMemory memory, VkDeviceSize, VkDeviceSize, VkMemoryMapFlags, void** data)
{
    // Never written through: a number that shows which memory it maps.
    *data = reinterpret_cast<void*>(static_cast<uintptr_t>(uint64_t(memory) << 24));
    return VK_SUCCESS;
}
inline void UnmapMemory(VkDevice, VkDeviceMemory) {}
inline VkResult FlushRanges(VkDevice, uint32_t count, const VkMappedMemoryRange* ranges)
{
    std::lock_guard<std::mutex> lock(S().mutex);
    // The ranges are copied in call order, so one call with three ranges and three calls with one
    // look the same here.
    S().flushed.insert(S().flushed.end(), ranges, ranges + count);
    return VK_SUCCESS;
}
inline VkResult InvalidateRanges(VkDevice, uint32_t count, const VkMappedMemoryRange* ranges)
{
    std::lock_guard<std::mutex> lock(S().mutex);
    S().invalidated.insert(S().invalidated.end(), ranges, ranges + count);
    return VK_SUCCESS;
}
// Every buffer gets the same answer whatever its own size; a test that needs another one changes
// the state's requirements first.
inline void BufferRequirements(VkDevice, VkBuffer, VkMemoryRequirements* requirements)
{
    *requirements = S().requirements;
}
inline VkResult BindBuffer(VkDevice, VkBuffer, VkDeviceMemory, VkDeviceSize)
{
    return VK_SUCCESS;
}
// The create flags are ignored: a fake fence has no signalled state, it is only a number.
inline VkResult CreateFence(VkDevice, const VkFenceCreateInfo*, const VkAllocationCallbacks*, VkFence* fence)
{
    *fence = Handle<VkFence>();
    return VK_SUCCESS;
}
inline VkResult ResetFences(VkDevice, uint32_t, const VkFence*)
{
    return VK_SUCCESS;
}
// Never blocks and ignores the timeout, so every fence counts as signalled, even one that was
// never submitted.
inline VkResult WaitForFences(VkDevice, uint32_t count, const VkFence* fences, VkBool32, uint64_t)
{
    std::lock_guard<std::mutex> lock(S().mutex);
    for (uint32_t i = 0; i < count; ++i)
        S().waitedFences.push_back(uint64_t(fences[i]));
    return VK_SUCCESS;
}
inline VkResult CreateSemaphore(VkDevice, const VkSemaphoreCreateInfo*, const VkAllocationCallbacks*, VkSemaphore* s)
{
    *s = Handle<VkSemaphore>();
    return VK_SUCCESS;
}
inline void DestroySemaphore(VkDevice, VkSemaphore, const VkAllocationCallbacks*) {}
inline VkResult CreateCommandPool(VkDevice, const VkCommandPoolCreateInfo*, const VkAllocationCallbacks*,
                                  VkCommandPool* pool)
{
    *pool = Handle<VkCommandPool>();
    return VK_SUCCESS;
}
inline void DestroyCommandPool(VkDevice, VkCommandPool, const VkAllocationCallbacks*) {}
inline VkResult ResetCommandPool(VkDevice, VkCommandPool, VkCommandPoolResetFlags)
{
    return VK_SUCCESS;
}
inline VkResult AllocateCommandBuffers(VkDevice, const VkCommandBufferAllocateInfo* info, VkCommandBuffer* buffers)
{
    // Each handle takes the lock on its own, so with several threads the numbers of one call need
    // not be consecutive.
    for (uint32_t i = 0; i < info->commandBufferCount; ++i)
        buffers[i] = Handle<VkCommandBuffer>();
    return VK_SUCCESS;
}
inline VkResult BeginCommandBuffer(VkCommandBuffer, const VkCommandBufferBeginInfo*)
{
    return VK_SUCCESS;
}
inline VkResult EndCommandBuffer(VkCommandBuffer)
{
    return VK_SUCCESS;
}
inline VkResult QueueSubmit(VkQueue, uint32_t count, const VkSubmitInfo* infos, VkFence fence)
{
    // Held to the end, so that the recorded submissions and the results taken from submitResults
    // stay in step.
    std::lock_guard<std::mutex> lock(S().mutex);
    FakeVulkanState::Submit submit;
    submit.submitCount = count;
    submit.fence = fence;
    // With a count of 0, as in a submit that only signals a fence, the entry keeps zero semaphores
    // and no command buffers.
    for (uint32_t i = 0; i < count; ++i)
    {
        submit.waitSemaphores += infos[i].waitSemaphoreCount;
        submit.signalSemaphores += infos[i].signalSemaphoreCount;
        submit.commandBuffers.insert(submit.commandBuffers.end(), infos[i].pCommandBuffers,
                                     infos[i].pCommandBuffers + infos[i].commandBufferCount);
    }
    // Recorded before the result is chosen, so a submission that is made to fail shows up as well.
    S().submits.push_back(submit);
    if (S().submitResults.empty())
        return VK_SUCCESS;
    // Each result is used once: with submitResults holding only VK_ERROR_DEVICE_LOST, the first
    // submit returns that and the next one VK_SUCCESS.
    const VkResult result = S().submitResults.front();
    S().submitResults.erase(S().submitResults.begin());
    return result;
}
inline VkResult DeviceWaitIdle(VkDevice)
{
    return VK_SUCCESS;
}
inline void CmdPipelineBarrier(VkCommandBuffer, VkPipelineStageFlags, VkPipelineStageFlags, VkDependencyFlags, uint32_t,
                               const VkMemoryBarrier*, uint32_t, const VkBufferMemoryBarrier*, uint32_t,
                               const VkImageMemoryBarrier*)
{
}
inline void CmdCopyBuffer(VkCommandBuffer, VkBuffer, VkBuffer, uint32_t count, const VkBufferCopy*)
{
    std::lock_guard<std::mutex> lock(S().mutex);
    // Only the number of regions is kept, which is enough to see whether copies were merged into
    // one command.
    S().copyRegionCounts.push_back(count);
}
inline void CmdExecuteCommands(VkCommandBuffer, uint32_t count, const VkCommandBuffer* buffers)
{
    std::lock_guard<std::mutex> lock(S().mutex);
    S().executed.emplace_back(buffers, buffers + count);
}
inline void CmdBeginRenderPass(VkCommandBuffer, const VkRenderPassBeginInfo* info, VkSubpassContents)
{
    std::lock_guard<std::mutex> lock(S().mutex);
    S().beginRenderPasses.push_back(*info);
}
inline void CmdEndRenderPass(VkCommandBuffer) {}
} // namespace FakeVulkan

// Installs the fake commands for the scope (and a fresh state); the table is
// put back afterwards.
class ScopedFakeVulkan
{
public:
    // The members are built before this body runs, so m_Table is already in place when the entries
    // are overwritten. Entries not assigned here keep what the table held; a test that needs more
    // commands sets them after this constructor.
    ScopedFakeVulkan()
    {
        g_FakeVulkan = &state;
        using namespace VulkanEntryPoints;
        vkAllocateMemory = FakeVulkan::AllocateMemory;
        vkFreeMemory = FakeVulkan::FreeMemory;
        vkMapMemory = FakeVulkan::MapMemory;
        vkUnmapMemory = FakeVulkan::UnmapMemory;
        vkFlushMappedMemoryRanges = FakeVulkan::FlushRanges;
        vkInvalidateMappedMemoryRanges = FakeVulkan::InvalidateRanges;
        vkGetBufferMemoryRequirements = FakeVulkan::BufferRequirements;
        vkBindBufferMemory = FakeVulkan::BindBuffer;
        vkCreateFence = FakeVulkan::CreateFence;
        vkResetFences = FakeVulkan::ResetFences;
        vkWaitForFences = FakeVulkan::WaitForFences;
        vkCreateSemaphore = FakeVulkan::CreateSemaphore;
        vkDestroySemaphore = FakeVulkan::DestroySemaphore;
        vkCreateCommandPool = FakeVulkan::CreateCommandPool;
        vkDestroyCommandPool = FakeVulkan::DestroyCommandPool;
        vkResetCommandPool = FakeVulkan::ResetCommandPool;
        vkAllocateCommandBuffers = FakeVulkan::AllocateCommandBuffers;
        vkBeginCommandBuffer = FakeVulkan::BeginCommandBuffer;
        vkEndCommandBuffer = FakeVulkan::EndCommandBuffer;
        vkQueueSubmit = FakeVulkan::QueueSubmit;
        vkDeviceWaitIdle = FakeVulkan::DeviceWaitIdle;
        vkCmdPipelineBarrier = FakeVulkan::CmdPipelineBarrier;
        vkCmdCopyBuffer = FakeVulkan::CmdCopyBuffer;
        vkCmdExecuteCommands = FakeVulkan::CmdExecuteCommands;
        vkCmdBeginRenderPass = FakeVulkan::CmdBeginRenderPass;
        vkCmdEndRenderPass = FakeVulkan::CmdEndRenderPass;
    }
    // The pointer goes first, then the members in reverse order: globals, table, state. Threads
    // that still call the fakes must have stopped before this point.
    ~ScopedFakeVulkan() { g_FakeVulkan = nullptr; }

    // Public so that tests can set answers before a call and read the records after it.
    FakeVulkanState state;

private:
    // Declared after state, so the table is restored before the state is destroyed.
    ScopedVulkanEntryPoints m_Table;
    ScopedVulkanGlobals m_Globals;
};

// A fake device handle: the fakes never look at it.
inline VkDevice FakeDevice()
{
    return reinterpret_cast<VkDevice>(uintptr_t(0xDE71CE));
}

// Memory tables for tests: one type per entry of flags, all in heap 0.
inline VkPhysicalDeviceMemoryProperties MakeMemoryTable(std::initializer_list<VkMemoryPropertyFlags> types)
{
    // Zeroed, so memoryTypeCount starts at 0 and serves as the running index below. The array has
    // room for VK_MAX_MEMORY_TYPES entries.
    VkPhysicalDeviceMemoryProperties table = {};
    for (VkMemoryPropertyFlags flags : types)
        table.memoryTypes[table.memoryTypeCount++] = {flags, 0};
    table.memoryHeapCount = 1;
    // A single heap of 1 GiB, marked device local even when the types in it are host visible.
    table.memoryHeaps[0] = {1u << 30, VK_MEMORY_HEAP_DEVICE_LOCAL_BIT};
    return table;
}
