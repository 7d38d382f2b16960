/*
 * Tests how buffers get, rename and give up their storage, with Vulkan entry points replaced by
 * fakes that log into a FakeBuffers. The fixture points the global g_Buffers at its own log, and
 * the managers it makes share one deferred release queue. Time is simulated: tests set the current
 * and completed frame numbers directly, and a buffer is in flight while the frame that last used
 * it lies above the completed one. Calls on BufferVK, VKBuffer and UniformUploadRing end in the
 * fakes, and the checks compare handles, sizes and queue lengths.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/vulkan/Tests/VKFakeDriver.h"
#include "Runtime/GfxDevice/vulkan/Tests/VKTestSupport.h"
#include "Runtime/GfxDevice/vulkan/VKBuffer.h"
#include "Runtime/GfxDevice/vulkan/VKCommandRecorder.h"
#include "Runtime/GfxDevice/vulkan/VKResourceListener.h"
#include "Runtime/GfxDevice/vulkan/VKUniformRing.h"

namespace
{
constexpr VkMemoryPropertyFlags kLocal = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
constexpr VkMemoryPropertyFlags kHostVisible = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
constexpr VkMemoryPropertyFlags kCoherent = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;

// Buffers for the fake driver: created buffers keep their size and usage so
// memory requirements follow them, mapped memory is real host memory, and
// destroyed buffers and views are listed.
struct FakeBuffers
{
    struct Made
    {
        VkDeviceSize size;
        VkBufferUsageFlags usage;
    };
    // Entries stay after DestroyBuffer, so buffers.size() is the number of buffers ever made. The
    // recycling tests rely on that: a reused buffer leaves the count unchanged.
    std::map<uint64_t, Made> buffers;
    // Owns the bytes behind the mapped pointers, keyed by memory handle, so those pointers die
    // with this object.
    std::map<uint64_t, std::unique_ptr<uint8_t[]>> memory;
    // Handles in call order. Tests compare the whole list, so an extra, repeated or reordered
    // destroy fails too.
    std::vector<uint64_t> destroyed;
    std::vector<VkBufferViewCreateInfo> views;
    std::vector<uint64_t> destroyedViews;
    std::vector<VkBufferCopy> copies;
};
// The entry points are plain functions with no user pointer, so they reach the running test's log
// through this global. It is set while a fixture lives and null outside that time.
FakeBuffers* g_Buffers = nullptr;

VkResult CreateBuffer(VkDevice, const VkBufferCreateInfo* info, const VkAllocationCallbacks*, VkBuffer* buffer)
{
    *buffer = FakeVulkan::Handle<VkBuffer>();
    // Size and usage are copied out because info belongs to the caller and need not outlive the
    // call.
    g_Buffers->buffers[uint64_t(*buffer)] = {info->size, info->usage};
    return VK_SUCCESS;
}
void DestroyBuffer(VkDevice, VkBuffer buffer, const VkAllocationCallbacks*)
{
    g_Buffers->destroyed.push_back(uint64_t(buffer));
}
void Requirements(VkDevice, VkBuffer buffer, VkMemoryRequirements* requirements)
{
    *requirements = FakeVulkan::S().requirements;
    // Alignment and memory type bits come from the shared fake state, the size from the buffer,
    // with 0 raised to 1. A handle that was not made here would be inserted by operator[] with
    // size 0 and so raise buffers.size().
    requirements->size = std::max<VkDeviceSize>(g_Buffers->buffers[uint64_t(buffer)].size, 1);
}
VkResult CreateView(VkDevice, const VkBufferViewCreateInfo* info, const VkAllocationCallbacks*, VkBufferView* view)
{
    g_Buffers->views.push_back(*info);
    *view = FakeVulkan::Handle<VkBufferView>();
    return VK_SUCCESS;
}
void DestroyView(VkDevice, VkBufferView view, const VkAllocationCallbacks*)
{
    g_Buffers->destroyedViews.push_back(uint64_t(view));
}
// Hands out zeroed host memory for the whole allocation, whatever offset and size the caller asked
// for. The size is looked up by handle in the fake state and stays 0 if nothing matches. Mapping
// the same memory again replaces its bytes, which ends the life of the earlier pointer.
VkResult MapMemory(VkDevice, VkDeviceMemory memory, VkDeviceSize, VkDeviceSize, VkMemoryMapFlags, void** data)
{
    VkDeviceSize size = 0;
    for (const FakeVulkanState::Allocation& allocation : FakeVulkan::S().allocations)
        if (allocation.memory == uint64_t(memory))
            size = allocation.size;
    std::unique_ptr<uint8_t[]>& bytes = g_Buffers->memory[uint64_t(memory)];
    bytes.reset(new uint8_t[size]());
    *data = bytes.get();
    return VK_SUCCESS;
}
void CmdCopyBuffer(VkCommandBuffer, VkBuffer, VkBuffer, uint32_t count, const VkBufferCopy* regions)
{
    // Regions of several calls go into one list, so its length counts regions, not calls. The two
    // buffers and the command buffer are not kept.
    g_Buffers->copies.insert(g_Buffers->copies.end(), regions, regions + count);
}

// Counts the destruction events of the listener registry.
struct DestroyedListener final : VKResourceListener
{
    // Handles are appended as the events arrive, so a test can check both which objects were
    // reported and in what order.
    void OnBufferDestroyed(VkBuffer buffer) override { buffers.push_back(uint64_t(buffer)); }
    void OnDescriptorBufferDestroyed(VkBuffer buffer) override { descriptorBuffers.push_back(uint64_t(buffer)); }
    void OnBufferViewDestroyed(VkBufferView view) override { views.push_back(uint64_t(view)); }
    std::vector<uint64_t> buffers, descriptorBuffers, views;
};

// Starts with frame 5 as the current one and frame 2 as the last completed. A buffer used now
// therefore stays in flight until a test raises the completed frame to 5.
class VulkanBufferTest : public ::testing::Test
{
protected:
    VulkanBufferTest()
    {
        // Must be set before any fake runs, as they all go through this pointer.
        g_Buffers = &made;
        using namespace VulkanEntryPoints;
        // The member fake is already constructed when this body runs, so these assignments come
        // after whatever it installed and win.
        vkCreateBuffer = CreateBuffer;
        vkDestroyBuffer = DestroyBuffer;
        vkGetBufferMemoryRequirements = Requirements;
        vkCreateBufferView = CreateView;
        vkDestroyBufferView = DestroyView;
        vkMapMemory = MapMemory;
        vkCmdCopyBuffer = CmdCopyBuffer;
        SetFrames(5, 2);
    }
    ~VulkanBufferTest() override
    {
        // Queued buffers give their memory back to the manager's allocator.
        queue.DestroyAll();
        // The managers go once the queue is empty and before g_Buffers is cleared, because a
        // buffer destroyed on the way still ends in DestroyBuffer, which writes through that
        // pointer.
        managers.clear();
        g_Buffers = nullptr;
    }

    // Makes a manager for the given memory table. The fixture owns it through a unique_ptr, so the
    // returned reference stays valid when a later call grows the vector; the non-coherent ring
    // test depends on this, as it adds a second manager.
    VKBufferManager& Manager(const VkPhysicalDeviceMemoryProperties& table)
    {
        managers.push_back(std::make_unique<VKBufferManager>(FakeDevice(), table, &queue));
        return *managers.back();
    }

    // Sets the counters without touching fences. With (5, 2) a buffer used in frame 5 is in
    // flight; with (6, 5) the same buffer is done, because 5 is no longer above the completed
    // frame.
    static void SetFrames(uint64_t current, uint64_t completed)
    {
        GetFrameFenceRing().currentFrame = current;
        GetFrameFenceRing().completedFrame = completed;
    }
    // In these tests target 1 gives vertex usage and target 2 index usage, while mode 0 is static,
    // 1 dynamic and 2 streamed. Fields not set here keep the defaults of GfxBufferDesc.
    static GfxBufferDesc Desc(uint32_t size, uint32_t target, uint32_t mode)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.target = target;
        desc.mode = mode;
        return desc;
    }
    bool Destroyed(VkBuffer buffer) const
    {
        return std::find(made.destroyed.begin(), made.destroyed.end(), uint64_t(buffer)) != made.destroyed.end();
    }

    // Members are destroyed in reverse order: managers, queue, made, then fake. The managers hold
    // a pointer to the queue, so it has to be declared before them.
    ScopedFakeVulkan fake;
    FakeBuffers made;
    DeferredReleaseQueue queue{FakeDevice()};
    std::vector<std::unique_ptr<VKBufferManager>> managers;
};
} // namespace

TEST_F(VulkanBufferTest, StorageIsMadeOnTheFirstWriteAndStaticUpdatesRename)
{
    VKBufferManager& manager = Manager(MakeMemoryTable({kCoherent}));
    BufferVK empty(&manager, Desc(64, 1, 0), nullptr, nullptr, false);
    EXPECT_EQ(empty.GetCurrent(), nullptr);
    EXPECT_TRUE(made.buffers.empty());
    // Asking for the handle does not create storage either; a buffer nobody wrote to yields a null
    // handle.
    EXPECT_EQ(empty.GetVkBuffer(), VK_NULL_HANDLE);
    // The first write makes it.
    uint8_t* bytes = static_cast<uint8_t*>(empty.Map(16));
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(made.buffers.size(), 1u);
    EXPECT_EQ(made.buffers.begin()->second.usage, VkBufferUsageFlags(VK_BUFFER_USAGE_VERTEX_BUFFER_BIT));
    // Map returns the mapped start plus the offset, so stepping back the 16 bytes must land on the
    // start of the allocation.
    EXPECT_EQ(bytes - 16, empty.GetCurrent()->allocation.mappedPointer);

    const uint8_t data[64] = {1, 2, 3, 4};
    BufferVK indices(&manager, Desc(64, 2, 0), data, nullptr, false);
    VKBuffer* first = indices.GetCurrent();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->usage, VkBufferUsageFlags(VK_BUFFER_USAGE_INDEX_BUFFER_BIT));
    EXPECT_EQ(memcmp(first->allocation.mappedPointer, data, 64), 0);
    // A static buffer used by a draw gets a fresh buffer on update; the old
    // one waits in the release queue, and null data writes nothing.
    const VkBuffer firstHandle = indices.GetVkBuffer();
    // GetVkBuffer above marked the buffer as used in frame 5, and 5 is above the completed frame
    // 2. The update must therefore take a new buffer, even though there is no data to write.
    indices.Update(nullptr, nullptr);
    ASSERT_NE(indices.GetCurrent(), nullptr);
    EXPECT_NE(indices.GetCurrent()->buffer, firstHandle);
    EXPECT_EQ(queue.Size(), 1u);
    EXPECT_FALSE(Destroyed(firstHandle));
    // Completing frame 5 is not enough by itself; the queued buffer is destroyed when
    // ProcessCompleted runs.
    SetFrames(6, 5);
    queue.ProcessCompleted();
    EXPECT_TRUE(Destroyed(firstHandle));
    // Not in flight: released at once.
    const VkBuffer second = indices.GetCurrent()->buffer;
    // This handle was read through GetCurrent, which does not mark the buffer as used the way
    // GetVkBuffer does. Nothing is in flight, so the old buffer skips the queue.
    indices.Update(data, nullptr);
    EXPECT_TRUE(Destroyed(second));
    EXPECT_EQ(memcmp(indices.GetCurrent()->allocation.mappedPointer, data, 64), 0);
}

TEST_F(VulkanBufferTest, StreamedBuffersRenameAtOffsetZeroAndRecycleTheirOwnBuffers)
{
    VKBufferManager& manager = Manager(MakeMemoryTable({kCoherent}));
    BufferVK streamed(&manager, Desc(1024, 1, 2), nullptr, nullptr, false);
    ASSERT_NE(streamed.Map(0), nullptr);
    // Counts as the draw: it ties the buffer to frame 5, without which Map(0) would have no reason
    // to rename.
    const VkBuffer a = streamed.GetVkBuffer();
    // Appending after a draw keeps the buffer; offset 0 starts a new one.
    ASSERT_NE(streamed.Map(256), nullptr);
    EXPECT_EQ(streamed.GetCurrent()->buffer, a);
    ASSERT_NE(streamed.Map(0), nullptr);
    const VkBuffer b = streamed.GetVkBuffer();
    EXPECT_NE(b, a);
    EXPECT_EQ(streamed.GetRetiredCount(), 1u);
    // Still in flight: a third one, the queue keeps both.
    streamed.Map(0);
    const VkBuffer c = streamed.GetVkBuffer();
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
    EXPECT_EQ(streamed.GetRetiredCount(), 2u);
    EXPECT_EQ(made.buffers.size(), 3u);
    // Once their frame completed the oldest comes back, nothing new is made.
    SetFrames(6, 5);
    // Marks the third buffer as used in frame 6, so it is still in flight when the next Map(0)
    // looks for a buffer.
    streamed.GetVkBuffer();
    streamed.Map(0);
    EXPECT_EQ(streamed.GetCurrent()->buffer, a);
    // The first buffer left the retired list and the third joined it, so the count stays at 2: the
    // second and the third.
    EXPECT_EQ(streamed.GetRetiredCount(), 2u);
    EXPECT_EQ(made.buffers.size(), 3u);
    EXPECT_TRUE(made.destroyed.empty());
    // A dynamic buffer not in flight is written in place by updates.
    BufferVK dynamic(&manager, Desc(32, 1, 1), nullptr, nullptr, false);
    const uint8_t data[32] = {9};
    // The first update creates the storage, the second one finds it unused by any frame and keeps
    // it. A static buffer would have been replaced here, as the test above shows.
    dynamic.Update(data, nullptr);
    const VkBuffer kept = dynamic.GetCurrent()->buffer;
    dynamic.Update(data, nullptr);
    EXPECT_EQ(dynamic.GetCurrent()->buffer, kept);
}

TEST_F(VulkanBufferTest, DiscreteMemoryFillsStaticBuffersThroughAStagingCopy)
{
    VkPhysicalDeviceMemoryProperties table = MakeMemoryTable({kLocal, kHostVisible});
    table.memoryHeapCount = 2;
    // Moves the host-visible type to a second heap of 1 << 28 bytes (256 MiB) whose flags are 0,
    // so not device-local. This is the layout of a discrete GPU, where type 0 cannot be mapped and
    // static data needs a staging buffer.
    table.memoryTypes[1].heapIndex = 1;
    table.memoryHeaps[1] = {1u << 28, 0};
    VKBufferManager& manager = Manager(table);
    VKCommandRecorder upload(FakeDevice(), 0);
    // A primary recorder calls Vulkan directly, so the copy reaches CmdCopyBuffer during the
    // constructor of mesh and can be checked before End.
    upload.Begin(kRecordingPrimary, VK_NULL_HANDLE, VK_NULL_HANDLE);
    const uint8_t data[300] = {7};
    BufferVK mesh(&manager, Desc(300, 1, 0), data, &upload, true);
    ASSERT_NE(mesh.GetCurrent(), nullptr);
    // Type 0 is the device-local one. Since the CPU cannot write there, the buffer also needs the
    // transfer destination usage checked next.
    EXPECT_EQ(mesh.GetCurrent()->allocation.memoryTypeIndex, 0u);
    EXPECT_EQ(mesh.GetCurrent()->usage,
              VkBufferUsageFlags(VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT));
    ASSERT_EQ(made.copies.size(), 1u);
    EXPECT_EQ(made.copies[0].srcOffset, 0u);
    EXPECT_EQ(made.copies[0].dstOffset, 0u);
    EXPECT_EQ(made.copies[0].size, 300u);
    // The staging buffer (host-visible, not coherent: flushed) waits for its frame.
    ASSERT_EQ(made.buffers.size(), 2u);
    EXPECT_EQ(queue.Size(), 1u);
    EXPECT_FALSE(fake.state.flushed.empty());
    // Dynamic buffers stay host-visible; a device-local update without a
    // recorder writes nothing.
    BufferVK dynamic(&manager, Desc(64, 2, 1), data, &upload, true);
    EXPECT_EQ(dynamic.GetCurrent()->allocation.memoryTypeIndex, 1u);
    // Still the one copy made for mesh: the dynamic buffer was filled through its mapping,
    // although a recorder was at hand.
    EXPECT_EQ(made.copies.size(), 1u);
    EXPECT_FALSE(mesh.GetCurrent()->Update(data, 16, 0, nullptr, &manager));
    upload.End();
}

TEST_F(VulkanBufferTest, TexelViewsAndDestructionEvents)
{
    DestroyedListener listener;
    listener.subscriptionMask = kVKEventBuffer | kVKEventDescriptorBuffer | kVKEventBufferView;
    // The registry works with the address of a local object, so the listener has to be removed
    // before this test returns; the fixture's managers are torn down only after that.
    GetResourceListenerRegistry().AddListener(&listener, listener.subscriptionMask);
    VKBufferManager& manager = Manager(MakeMemoryTable({kCoherent}));
    // The texel usage is what makes the manager add a view. The vertex buffer below is created the
    // same way and keeps a null view.
    VKBuffer* texel = manager.CreateBuffer(128, VK_BUFFER_USAGE_STORAGE_TEXEL_BUFFER_BIT, kHostVisible);
    ASSERT_NE(texel, nullptr);
    ASSERT_EQ(made.views.size(), 1u);
    EXPECT_EQ(made.views[0].format, VK_FORMAT_R32_SFLOAT);
    EXPECT_EQ(made.views[0].range, VK_WHOLE_SIZE);
    EXPECT_EQ(made.views[0].buffer, texel->buffer);
    VKBuffer* vertices = manager.CreateBuffer(128, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, kHostVisible);
    EXPECT_EQ(vertices->view, VkBufferView(VK_NULL_HANDLE));
    EXPECT_FALSE(vertices->Update(nullptr, 0, 0, nullptr, nullptr));
    // Writes stop at the end of the buffer.
    uint8_t* bytes = static_cast<uint8_t*>(vertices->allocation.mappedPointer);
    // Clears the 128 bytes of the buffer and the 128 behind it, so that bytes[128] can show
    // whether a write ran over the end.
    memset(bytes, 0, 256);
    const std::vector<uint8_t> ones(128, 1);
    // 128 bytes at offset 96 would end at 224. The write is cut to 128 - 96 = 32 bytes and still
    // reports success, so bytes 96 to 127 become 1 and their neighbours stay 0.
    EXPECT_TRUE(vertices->Update(ones.data(), 128, 96, nullptr, nullptr));
    EXPECT_EQ(bytes[95], 0);
    EXPECT_EQ(bytes[127], 1);
    EXPECT_EQ(bytes[128], 0);
    // An offset equal to the size leaves no byte to write, which counts as failure rather than as
    // an empty success.
    EXPECT_FALSE(vertices->Update(ones.data(), 16, 128, nullptr, nullptr));
    // The handles are saved first because Release(false) destroys these never used buffers at
    // once, and the pointers must not be read afterwards.
    const uint64_t view = uint64_t(texel->view), texelBuffer = uint64_t(texel->buffer),
                   vertexBuffer = uint64_t(vertices->buffer);
    texel->Release(false);
    vertices->Release(false);
    GetResourceListenerRegistry().RemoveListener(&listener);
    EXPECT_EQ(listener.views, std::vector<uint64_t>{view});
    EXPECT_EQ(made.destroyedViews, std::vector<uint64_t>{view});
    EXPECT_EQ(listener.buffers, (std::vector<uint64_t>{texelBuffer, vertexBuffer}));
    // Both buffers raise the plain buffer event, but just the texel buffer is reported as a
    // descriptor buffer as well.
    EXPECT_EQ(listener.descriptorBuffers, std::vector<uint64_t>{texelBuffer});
}

TEST_F(VulkanBufferTest, MissingMemoryLeavesTheBufferWithoutStorage)
{
    VKBufferManager& manager = Manager(MakeMemoryTable({kLocal}));
    EXPECT_EQ(manager.CreateBuffer(64, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, kHostVisible), nullptr);
    // The VkBuffer exists before its memory is sought, so a failed allocation must destroy it
    // again or the handle would leak.
    ASSERT_EQ(made.destroyed.size(), 1u);
    const uint8_t data[64] = {};
    BufferVK buffer(&manager, Desc(64, 1, 2), data, nullptr, false);
    EXPECT_EQ(buffer.GetCurrent(), nullptr);
    buffer.Update(data, nullptr);
    // Capturing starts here, so the expected text covers Map and EndWrite alone. It holds a single
    // message, which means that EndWrite after a failed Map does nothing and prints nothing.
    ConsoleCapture console;
    EXPECT_EQ(buffer.Map(0), nullptr);
    buffer.EndWrite();
    EXPECT_EQ(console.Text(), "Vulkan: attempting to map a null buffer\n");
}

namespace
{
class VulkanUniformRingTest : public VulkanBufferTest
{
protected:
    // Runs after the base fixture and the manager member are set up, yet before any ring exists,
    // so it applies to the pages the tests create.
    VulkanUniformRingTest() { GetGraphicsCaps().vk.hostCachedMemory = false; }
    VKBufferManager& manager = Manager(MakeMemoryTable({kCoherent}));
};
} // namespace

TEST_F(VulkanUniformRingTest, AllocationsAreAlignedAndFullPagesAreReplaced)
{
    // Pages of 4096 bytes, with offsets rounded up to 256. The 4 bytes at 0 push the next start to
    // 256; 300 bytes from there end at 556, which rounds up to 768.
    UniformUploadRing ring(&manager, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, 4096, 256);
    const UniformRingAllocation a = ring.Allocate(4, nullptr);
    const UniformRingAllocation b = ring.Allocate(300, nullptr);
    const UniformRingAllocation c = ring.Allocate(16, nullptr);
    EXPECT_EQ(a.offset, 0u);
    EXPECT_EQ(b.offset, 256u);
    EXPECT_EQ(c.offset, 768u);
    // The size reported is the one requested, without the padding up to the next aligned offset.
    EXPECT_EQ(b.size, 300u);
    EXPECT_EQ(static_cast<uint8_t*>(b.pointer) - static_cast<uint8_t*>(a.pointer), 256);
    EXPECT_EQ(a.buffer, c.buffer);
    EXPECT_EQ(made.buffers.begin()->second.usage, VkBufferUsageFlags(VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT));
    // Exactly the rest fits; one byte more takes a new page of the same size.
    const UniformRingAllocation rest = ring.Allocate(4096 - 1024, nullptr);
    EXPECT_EQ(rest.offset, 1024u);
    EXPECT_EQ(rest.buffer, a.buffer);
    const UniformRingAllocation next = ring.Allocate(1, nullptr);
    EXPECT_NE(next.buffer, a.buffer);
    EXPECT_EQ(next.offset, 0u);
    EXPECT_EQ(ring.GetCurrentPage()->size, 4096u);
    EXPECT_EQ(ring.GetRetiredCount(), 1u);
}

TEST_F(VulkanUniformRingTest, PagesGrowForLargeMissesAndAreReusedOnceComplete)
{
    struct Case
    {
        uint32_t request;
        uint32_t nextPage;
    };
    // A 5 MiB miss gets a page of four times the request, 20 MiB. A 3 MiB miss gets 8 MiB, not 12,
    // so the factor does not apply to smaller requests.
    const Case cases[] = {{5u << 20, 20u << 20}, {3u << 20, 8u << 20}};
    for (const Case& test : cases)
    {
        UniformUploadRing ring(&manager, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, kUniformRingFirstPageSize, 256);
        // Takes up most of the first page so that the request under test no longer fits behind it.
        ring.Allocate(6u << 20, nullptr);
        const UniformRingAllocation miss = ring.Allocate(test.request, nullptr);
        EXPECT_NE(miss.pointer, nullptr);
        EXPECT_EQ(ring.GetCurrentPage()->size, test.nextPage) << test.request;
    }

    // Pages of four 1 KiB pieces.
    const size_t madeBefore = made.buffers.size(), queuedBefore = queue.Size();
    UniformUploadRing ring(&manager, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, 4096, 256);
    auto fillPage = [&ring]()
    {
        const VkBuffer page = ring.Allocate(1024, nullptr).buffer;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(ring.Allocate(1024, nullptr).buffer, page);
        return page;
    };
    const VkBuffer first = fillPage();
    // The full pages are in flight: new ones, the old stay retired.
    const VkBuffer second = fillPage();
    const VkBuffer third = fillPage();
    EXPECT_NE(second, first);
    EXPECT_NE(third, first);
    EXPECT_EQ(ring.GetRetiredCount(), 2u);
    EXPECT_EQ(made.buffers.size(), madeBefore + 3);
    // After their frame completed the oldest page comes back, emptied.
    SetFrames(6, 5);
    const UniformRingAllocation reused = ring.Allocate(1024, nullptr);
    EXPECT_EQ(reused.buffer, first);
    EXPECT_EQ(reused.offset, 0u);
    EXPECT_EQ(made.buffers.size(), madeBefore + 3);
    // A request larger than the retired pages releases them all: the two of
    // completed frames at once, the one used in this frame through the queue.
    ring.Allocate(4000, nullptr);
    // The reused page holds 1024 bytes, and 1024 + 4000 = 5024 exceeds its 4096. The new page has
    // 4 * 4000 = 16000 bytes, and the three old ones are given up instead of being kept for reuse.
    EXPECT_EQ(ring.GetCurrentPage()->size, 16000u);
    EXPECT_EQ(ring.GetRetiredCount(), 0u);
    EXPECT_EQ(made.destroyed, (std::vector<uint64_t>{uint64_t(second), uint64_t(third)}));
    EXPECT_EQ(queue.Size(), queuedBefore + 1);
}

// A frame's end moves the ring on to a page whose frames are complete, so a
// long run of light frames keeps rewriting the start of two pages: one frame
// beside a fresh ring's page makes the second, later ends wait for the
// retired page's frames, an unused page stays.
TEST_F(VulkanUniformRingTest, FrameEndsTakeTurnsOnTwoPagesOnceTheirFramesComplete)
{
    const size_t madeBefore = made.buffers.size();
    UniformUploadRing ring(&manager, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, 4096, 256);
    const VkBuffer first = ring.GetCurrentPage()->buffer->buffer;
    EXPECT_FALSE(ring.EndFrame(nullptr));
    EXPECT_EQ(ring.GetCurrentPage()->buffer->buffer, first) << "an unused page is kept";

    SetFrames(5, 2);
    // Ties the first page to frame 5; without a use the next EndFrame would keep it, as the one
    // before did.
    ring.Allocate(64, nullptr);
    EXPECT_TRUE(ring.EndFrame(nullptr));
    const VkBuffer second = ring.GetCurrentPage()->buffer->buffer;
    EXPECT_NE(second, first);
    EXPECT_EQ(ring.GetRetiredCount(), 1u);

    struct Step
    {
        uint64_t current, completed;
        bool backToFirst;
    };
    // The first page was used in frame 5: it comes back once frame 5 is done.
    for (const Step& step : {Step{6, 3, false}, Step{7, 4, false}, Step{8, 5, true}})
    {
        SetFrames(step.current, step.completed);
        EXPECT_EQ(ring.Allocate(64, nullptr).buffer, second) << step.current;
        EXPECT_EQ(ring.EndFrame(nullptr), step.backToFirst) << step.current;
        EXPECT_EQ(ring.GetCurrentPage()->buffer->buffer, step.backToFirst ? first : second) << step.current;
    }
    const UniformRingAllocation again = ring.Allocate(64, nullptr);
    EXPECT_EQ(again.buffer, first);
    EXPECT_EQ(again.offset, 0u);
    EXPECT_EQ(ring.GetRetiredCount(), 1u);
    EXPECT_EQ(made.buffers.size(), madeBefore + 2);
}

TEST_F(VulkanUniformRingTest, NonCoherentPagesFlushWhatWasWrittenInAtoms)
{
    VkPhysicalDeviceLimits limits = {};
    limits.nonCoherentAtomSize = 64;
    GetGraphicsCaps().vk.physicalDeviceLimits = &limits;
    VKBufferManager& cached = Manager(MakeMemoryTable({kHostVisible}));
    // An alignment of 16 is smaller than the atom of 64, so two allocations can share an atom,
    // which the second flush below needs.
    UniformUploadRing ring(&cached, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, 4096, 16);
    ring.Allocate(100, nullptr);
    // Drops ranges flushed earlier, so the counts below belong to FlushLocked.
    fake.state.flushed.clear();
    ring.FlushLocked(nullptr);
    ASSERT_EQ(fake.state.flushed.size(), 1u);
    // Flushed ranges are relative to the VkDeviceMemory, not to the buffer, hence the allocation's
    // own offset is the base.
    const VkDeviceSize base = ring.GetCurrentPage()->buffer->allocation.offset;
    EXPECT_EQ(fake.state.flushed[0].offset, base);
    // Bytes 0 to 99 were written; the end is rounded up to whole atoms of 64, giving 128.
    EXPECT_EQ(fake.state.flushed[0].size, 128u);
    // Nothing new: nothing flushed.
    ring.FlushLocked(nullptr);
    EXPECT_EQ(fake.state.flushed.size(), 1u);
    // From the atom holding the last flushed byte to the new end.
    ring.Allocate(40, nullptr);
    ring.FlushLocked(nullptr);
    ASSERT_EQ(fake.state.flushed.size(), 2u);
    EXPECT_EQ(fake.state.flushed[1].offset, base + 64);
    // The 40 bytes start at 112 (100 rounded up to 16) and end at 152. The range runs from 64, the
    // atom of the old end 100, to 192, so 128 bytes; starting at 128 would miss bytes 112 to 127.
    EXPECT_EQ(fake.state.flushed[1].size, 128u);
}
