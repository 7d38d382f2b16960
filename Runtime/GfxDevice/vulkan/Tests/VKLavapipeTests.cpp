/*
 * Runs the Vulkan device on lavapipe in child processes and compares what each child reports with
 * fixed values. A VulkanLavapipeTest starts VulkanLavapipeChild.DISABLED_Scenario with an
 * environment that names a scenario; the child makes the context, reports its capabilities, and
 * hands over to the matching function. Those functions print key and value pairs through
 * ReportGLChildValue, and the parent reads them back from the child's output by key, so a key has
 * to be spelled alike on both sides. The child also fails when the messenger has counted a
 * validation message by its end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <string>
#include <unistd.h>

#include "Runtime/GfxDevice/opengles/Tests/GLTestProcess.h"
#include "Runtime/GfxDevice/vulkan/Tests/VKLavapipeSupport.h"
#include "Runtime/GfxDevice/vulkan/Tests/VKTestSupport.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/GfxImageServices.h"
#include "Runtime/GfxDevice/Core/GfxResourceIdMap.h"
#include "Runtime/Shell/System/SystemInfo.h"
#include "Runtime/GfxDevice/vulkan/GfxDeviceVK.h"
#include "Runtime/GfxDevice/vulkan/VKBuffer.h"
#include "Runtime/GfxDevice/vulkan/VKCaps.h"
#include "Runtime/GfxDevice/vulkan/VKContext.h"
#include "Runtime/GfxDevice/vulkan/VKImage.h"
#include "Runtime/GfxDevice/vulkan/VKMemory.h"
#include "Runtime/GfxDevice/vulkan/VKPipelineCache.h"
#include "Runtime/GfxDevice/vulkan/VKRenderState.h"
#include "Runtime/GfxDevice/vulkan/VKRenderPass.h"
#include "Runtime/GfxDevice/vulkan/VKSwapChain.h"
#include "Runtime/Foundation/ModuleSlots/Tests/ActiveColorSpaceTestSupport.h"
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <thread>
// X.h names a protocol constant DestroyAll; the release queue has a method of that name.
#undef DestroyAll
#include "Runtime/GfxDevice/vulkan/VKTaskExecutor.h"
#include "Runtime/GfxDevice/vulkan/VKUniformRing.h"
#include "Tools/Testing/TestApplicationFolders.h"
#include "Runtime/GfxDevice/vulkan/GfxDeviceVKCaps.def"
#include "Runtime/GfxDevice/Tests/CapsAnswerRows.h"

// Tests on Mesa's software Vulkan device. Each runs in a child process of its
// own (an instance lives as long as its process), with lavapipe pinned and the
// validation layer switched on through the loader, so the engine's own layer
// choice is untouched; any validation warning or error fails the child.
namespace
{
using namespace VulkanEntryPoints;

// A raw Vulkan buffer with the memory bound to it. It has no destructor: whoever gets one from
// MakeBuffer gives it back with DestroyBuffer.
struct TestBuffer
{
    VkBuffer buffer = VK_NULL_HANDLE;
    VKAllocation memory;
};

// Makes a buffer that can be both ends of a copy, in host-visible memory so that the caller can
// write and compare it through memory.mappedPointer. The result of vkCreateBuffer is not looked at
// here; callers check mappedPointer before they use the buffer.
TestBuffer MakeBuffer(VKContext& context, VKMemoryAllocator& allocator, const VkPhysicalDeviceMemoryProperties& memory,
                      VkDeviceSize size)
{
    TestBuffer made;
    VkBufferCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    info.size = size;
    info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    vkCreateBuffer(context.device, &info, nullptr, &made.buffer);
    made.memory = AllocateAndBindBufferMemory(context.device, memory, allocator, made.buffer,
                                              VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
    return made;
}

// The buffer goes before the memory it is bound to. The GPU has to be done with it, which
// CopyThroughExecutor sees to with WaitForAllFrames.
void DestroyBuffer(VKContext& context, VKMemoryAllocator& allocator, TestBuffer& buffer)
{
    vkDestroyBuffer(context.device, buffer.buffer, nullptr);
    allocator.Free(context.device, buffer.memory);
}

// Copies one buffer into another through a secondary recorded outside a pass
// (copy and barrier recorded directly) and one recorded inside a pass
// (barrier deferred to the stream), replayed and submitted by the executor;
// answers whether the destination holds the copy.
bool CopyThroughExecutor(VKContext& context, ExecutorMode mode, const VkPhysicalDeviceMemoryProperties& memory)
{
    VKPooledAllocator allocator;
    TestBuffer source = MakeBuffer(context, allocator, memory, 1024);
    TestBuffer destination = MakeBuffer(context, allocator, memory, 1024);
    if (source.memory.mappedPointer == nullptr || destination.memory.mappedPointer == nullptr)
        return false;
    // Byte i is i * 7 plus the mode, cut to eight bits: byte 40 is 280 + mode, which wraps to 24 +
    // mode. As 7 is odd, the pattern runs through 256 different values before it repeats, so a
    // shifted copy would not compare equal, and adding the mode gives the two runs different data.
    for (int i = 0; i < 1024; ++i)
        static_cast<uint8_t*>(source.memory.mappedPointer)[i] = uint8_t(i * 7 + int(mode));
    // Zeroed so that whatever the memory held before cannot pass for the copy.
    memset(destination.memory.mappedPointer, 0, 1024);
    // The writes above went through the mapping. Memory that is not host-coherent needs this flush
    // before the GPU can see them.
    FlushAllocation(context.device, source.memory, kMemoryMapWriteOnly);

    VKRecorderQueues recorders(context.device, context.queueFamilyIndex);
    VKTaskExecutor executor(context, mode, nullptr);
    executor.Start();
    VKCommandRecorder* primary = recorders.AcquirePrimaryRecorder();
    executor.SetCommandBuffer(primary);

    // One barrier description serves both recordings: it makes the CPU's writes to the source
    // visible to the transfer that reads it.
    VkBufferMemoryBarrier barrier = {};
    barrier.sType = VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER;
    barrier.srcAccessMask = VK_ACCESS_HOST_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
    barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.buffer = source.buffer;
    barrier.size = VK_WHOLE_SIZE;
    VKCommandRecorder* inPass = recorders.AcquireSecondaryRecorder();
    inPass->Begin(kRecordingSecondaryInPass, VK_NULL_HANDLE, VK_NULL_HANDLE);
    // The counter shows when vkCmdPipelineBarrier is really called. For the in-pass recording it
    // must not move, since the barrier is only noted in the stream and left for the replay.
    const int64_t barriersBefore = VKCallCounter::Count(VKCallCounter::k_vkCmdPipelineBarrier);
    inPass->BufferBarriers(VK_PIPELINE_STAGE_HOST_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 1, &barrier);
    const bool deferred = VKCallCounter::Count(VKCallCounter::k_vkCmdPipelineBarrier) == barriersBefore;
    inPass->End();

    VKCommandRecorder* outside = recorders.AcquireSecondaryRecorder();
    outside->Begin(kRecordingSecondaryOutsidePass, VK_NULL_HANDLE, VK_NULL_HANDLE);
    outside->BufferBarriers(VK_PIPELINE_STAGE_HOST_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 1, &barrier);
    // Measured from the same starting count, so exactly one call is allowed: the outside barrier,
    // recorded at once. Both checks have to stay before ExecuteCommandBuffers, whose replay issues
    // the deferred barrier and would raise the count as well.
    const bool direct = VKCallCounter::Count(VKCallCounter::k_vkCmdPipelineBarrier) == barriersBefore + 1;
    const VkBufferCopy region = {0, 0, 1024};
    outside->CopyBuffer(source.buffer, destination.buffer, 1, &region);
    outside->End();

    // The order matters: the in-pass recording carries the barrier only, and the one after it
    // carries the copy.
    VKCommandRecorder* const recordings[] = {inPass, outside};
    executor.ExecuteCommandBuffers(recordings, 2);
    const VkFence fence = AcquireFrameFence(context.device);
    // Submit gives the frame's work to the executor, Sync waits for the executor to have dealt
    // with it, and WaitForAllFrames waits for the GPU. Comparing the buffers any earlier could
    // read the destination before the copy has run.
    executor.Submit(fence);
    executor.Sync();
    WaitForAllFrames(context.device);
    executor.Shutdown();
    MapAllocation(context.device, destination.memory, kMemoryMapReadOnly);
    const bool copied = memcmp(source.memory.mappedPointer, destination.memory.mappedPointer, 1024) == 0;
    ReportGLChildValue("deferred", deferred ? 1 : 0);
    ReportGLChildValue("direct", direct ? 1 : 0);
    DestroyBuffer(context, allocator, source);
    DestroyBuffer(context, allocator, destination);
    return copied;
}

// A vertex buffer made with data and a streamed buffer written through its
// mapping (both host-visible on this device), a texel buffer with its view and
// a piece of the uniform ring, copied by the GPU into a host-visible buffer;
// answers whether the buffers hold what was written.
bool CopyBuffersOnTheDevice(VKContext& context, const VkPhysicalDeviceMemoryProperties& memory)
{
    // The queue is declared outside the inner scope on purpose. The buffers and the ring release
    // their storage when that scope ends, and DestroyAll after it then finds everything they left.
    DeferredReleaseQueue queue(context.device);
    VKBufferManager manager(context.device, memory, &queue);
    const uint32_t alignment = uint32_t(GetGraphicsCaps().vk.physicalDeviceLimits->minUniformBufferOffsetAlignment);
    bool same = false;
    {
        // Uniform use alone would not let the ring be read by vkCmdCopyBuffer, so TRANSFER_SRC is
        // added to its usage.
        UniformUploadRing ring(&manager, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                               kUniformRingFirstPageSize, alignment);
        // Three patterns that differ by their factor: byte 10 is 30 in the first, 40 in the second
        // and 50 in the third. A comparison with the wrong part therefore fails.
        uint8_t data[3][256];
        for (int part = 0; part < 3; ++part)
            for (int i = 0; i < 256; ++i)
                data[part][i] = uint8_t(i * (part + 3));
        GfxBufferDesc desc;
        desc.size = 256;
        desc.target = 1;
        BufferVK vertices(&manager, desc, data[0], nullptr, GetGraphicsCaps().vk.discreteMemory);
        // The same description is reused for the streamed buffer, which is made without data and
        // filled through Map and EndWrite below.
        desc.mode = 2;
        BufferVK streamed(&manager, desc, nullptr, nullptr, false);
        void* written = streamed.Map(0);
        if (written == nullptr)
            return false;
        memcpy(written, data[1], 256);
        streamed.EndWrite();
        // A small piece is taken first so that the next one cannot start at offset 0. With an
        // alignment of 64, say, the 4 bytes end at 4 and the next piece is pushed to 64, which is
        // what the check of piece.offset expects.
        ring.Allocate(4, nullptr);
        const UniformRingAllocation piece = ring.Allocate(256, nullptr);
        if (piece.pointer == nullptr || piece.offset != alignment)
            return false;
        memcpy(piece.pointer, data[2], 256);
        // Has to come after the memcpy and before the submission, so that the copy on the GPU
        // reads the bytes just written.
        ring.FlushLocked(nullptr);
        // This buffer takes no part in the copy. It is here to show that a texel buffer is made
        // together with its view.
        VKBuffer* texel =
            manager.CreateBuffer(1024, VK_BUFFER_USAGE_STORAGE_TEXEL_BUFFER_BIT, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
        VKBuffer* target =
            manager.CreateBuffer(256, VK_BUFFER_USAGE_TRANSFER_DST_BIT, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
        if (texel == nullptr || texel->view == VK_NULL_HANDLE || target == nullptr)
            return false;

        VKCommandRecorder recorder(context.device, context.queueFamilyIndex);
        recorder.Begin(kRecordingPrimary, VK_NULL_HANDLE, VK_NULL_HANDLE);
        // The source offset is the piece's place in its page. Copying from 0 would read the 4-byte
        // piece and the gap after it.
        const VkBufferCopy region = {piece.offset, 0, 256};
        recorder.CopyBuffer(piece.buffer, target->buffer, 1, &region);
        VkBufferMemoryBarrier barrier = {};
        barrier.sType = VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER;
        barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        barrier.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
        barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.buffer = target->buffer;
        barrier.size = VK_WHOLE_SIZE;
        recorder.BufferBarriers(VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 1, &barrier);
        const VkCommandBuffer commands = recorder.End();
        VkSubmitInfo submit = {};
        submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &commands;
        const VkFence fence = AcquireFrameFence(context.device);
        vkQueueSubmit(context.queues[0], 1, &submit, fence);
        WaitForAllFrames(context.device);
        const uint8_t* read = static_cast<const uint8_t*>(target->Map(kMemoryMapReadOnly));
        // Only the ring's piece has been through the GPU. The vertex buffer and the streamed one
        // are compared through their own mappings, which shows that the constructor's data and the
        // mapped write landed in the current storage.
        same = read != nullptr && memcmp(read, data[2], 256) == 0 &&
               memcmp(vertices.GetCurrent()->Map(kMemoryMapReadOnly), data[0], 256) == 0 &&
               memcmp(streamed.GetCurrent()->Map(kMemoryMapReadOnly), data[1], 256) == 0;
        // These two came from the manager directly and are released by hand; the BufferVK objects
        // and the ring clean up in their destructors at the closing brace.
        texel->Release(false);
        target->Release(false);
    }
    queue.DestroyAll();
    return same;
}

// Makes each kind of image, moves the attachments into their layouts and
// clears them, and submits; reports what was made.
void MakeImagesOnTheDevice(VKContext& context, const VkPhysicalDeviceMemoryProperties& memory)
{
    DeferredReleaseQueue queue(context.device);
    {
        VKBufferManager buffers(context.device, memory, &queue);
        VKImageManager images(context.device, memory, &buffers, &queue);
        const VkExtent3D extent = {64, 64, 1};
        // A 64x64 image has a full chain of 7 mips: 64, 32, 16, 8, 4, 2 and 1. The cube after it
        // takes 6 layers, one for each face, and a single mip.
        VKImage* texture = images.CreateTextureImage(4, true, kVKDimension2D, 1, extent, 7, 0);
        VKImage* cube = images.CreateTextureImage(5, false, kVKDimensionCube, 6, extent, 1, 0);
        // Four layers with three mips. The parent expects 15 views of it, which is more than the
        // 12 single pairs of mip and layer.
        VKImage* array =
            images.CreateColorTargetImage(kVKDimension2DArray, 4, extent, 0, false, 3, VK_IMAGE_USAGE_SAMPLED_BIT, 1);
        VKImage* depth = images.CreateDepthTargetImage(kVKDimension2D, 1, extent, 2, 1, VK_IMAGE_USAGE_SAMPLED_BIT, 4);
        VKImage* storage =
            images.CreateColorTargetImage(kVKDimension2D, 1, extent, 0, true, 1, VK_IMAGE_USAGE_STORAGE_BIT, 1);
        VKImage* compressed = images.CreateTextureImage(10, false, kVKDimension2D, 1, extent, 1, 0);
        VKImage* const all[] = {texture, cube, array, depth, storage, compressed};
        int made = 0;
        for (VKImage* image : all)
            made += image != nullptr ? 1 : 0;
        ReportGLChildValue("images", made);
        // The rest of the function uses the images without looking for null, so it goes on only
        // when all six exist. The parent then fails on the count alone.
        if (made != 6)
            return;
        ReportGLChildValue("views", int64_t(array->subresourceViews.Size()));
        ReportGLChildValue("depthSamples", depth->samples);
        // The sampled and rendered view's format first, then the storage view's, as the two
        // numbers of one string.
        ReportGLChildValue("storageFormats",
                           std::to_string(storage->viewFormat) + " " + std::to_string(storage->storageViewFormat));
        VKImage* copy = images.CreateCopyImage(*texture, VkExtent3D{}, false);
        ReportGLChildValue("copyOfTexture", copy != nullptr ? 1 : 0);
        // Null is the expected answer, so the pointer is compared and not kept. An image returned
        // here would have no one to release it.
        ReportGLChildValue("copyOfCompressed", images.CreateCopyImage(*compressed, VkExtent3D{}, false) != nullptr);

        VKCommandRecorder recorder(context.device, context.queueFamilyIndex);
        recorder.Begin(kRecordingPrimary, VK_NULL_HANDLE, VK_NULL_HANDLE);
        const VkPipelineStageFlags graphics = VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT;
        // A new image has no earlier work to wait for, so TOP_OF_PIPE is enough as the source
        // stage for the first move of these images.
        texture->TransitionTo(&recorder, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                              VK_PIPELINE_STAGE_TRANSFER_BIT);
        texture->ClearColor(&recorder, VkClearColorValue{{0.5f, 0.5f, 0.5f, 1.0f}});
        texture->TransitionTo(&recorder, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_TRANSFER_BIT,
                              graphics);
        array->TransitionTo(&recorder, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                            graphics);
        // vkCmdClearColorImage does not accept an image in the colour attachment layout.
        // ClearColor and ClearDepthStencil are called here in attachment layouts, so they have to
        // deal with the layout themselves; otherwise the validation layer reports it and the child
        // fails.
        array->ClearColor(&recorder, VkClearColorValue{});
        depth->TransitionTo(&recorder, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
                            VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, graphics);
        depth->ClearDepthStencil(&recorder, 0.0f, 0);
        // GENERAL is the layout that shaders need to write a storage image, and clears accept it
        // too.
        storage->TransitionTo(&recorder, VK_IMAGE_LAYOUT_GENERAL, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, graphics);
        storage->ClearColor(&recorder, VkClearColorValue{});
        // One mip of one layer, to the shaders and back.
        ImageBarrier(&recorder, *array, 0x180, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                     VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                     VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, -1, 2, 1);
        // The way back matters: afterwards the one mip and layer is again in the layout the rest
        // of the array is in, so that a later move of the whole image starts from one layout.
        ImageBarrier(&recorder, *array, VK_ACCESS_SHADER_READ_BIT, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                     VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                     VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, -1, 2, 1);
        const VkCommandBuffer commands = recorder.End();
        VkSubmitInfo submit = {};
        submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &commands;
        vkQueueSubmit(context.queues[0], 1, &submit, AcquireFrameFence(context.device));
        WaitForAllFrames(context.device);
        // Asking for the sampled view with -1 for each index, meaning no single mip or layer, must
        // return the view the depth image already has and not make another.
        ReportGLChildValue("depthSampledView", depth->GetView(kVKViewSampled, -1, -1, -1) == depth->depthView);

        VKSampler* point = images.GetSampler(SamplerKey::Make(1, 1, 0, 2, true, 0.0f));
        VKSampler* shadow = images.GetSampler(SamplerKey::Make(1, 1, 1, 0, true, 0.0f));
        ReportGLChildValue("samplers", point->sampler != VK_NULL_HANDLE && shadow->sampler != VK_NULL_HANDLE);
        // The images are released only after WaitForAllFrames, since the submitted commands use
        // them. DestroyAll follows while both managers still exist.
        for (VKImage* image : all)
            image->Release(false);
        copy->Release(false);
        queue.DestroyAll();
    }
}

// Passes begun in the primary with one secondary inside, as the device records them.
class PassRecording final : public VKPassRecordingInterface
{
public:
    // The primary is borrowed and has to outlive this object. The secondary is owned here, so this
    // object in turn has to live until the GPU has finished with the pass.
    PassRecording(VKContext& context, VKCommandRecorder* primary)
        : m_Inside(context.device, context.queueFamilyIndex), m_Primary(primary)
    {
    }
    // Work that belongs outside a pass goes straight into the primary.
    VKCommandRecorder* GetOutsideRecorder() override { return m_Primary; }
    // The pass is opened in the primary, and the secondary is begun with the same render pass and
    // framebuffer, because a secondary that continues a pass has to name what it continues.
    void BeginPass(const VkRenderPassBeginInfo& info) override
    {
        m_Primary->BeginRenderPass(&info);
        m_Inside.Begin(kRecordingSecondaryInPass, info.renderPass, info.framebuffer);
    }
    VkCommandBuffer GetPassCommandBuffer() override { return m_Inside.GetCommandBuffer(); }
    // The secondary must be ended before it can be executed, and vkCmdExecuteCommands has to lie
    // between the begin and the end of the render pass. Swapping any of these three steps breaks a
    // Vulkan rule that the validation layer reports.
    void EndPass(VkRenderPass finalRenderPass) override
    {
        const VkCommandBuffer inside = m_Inside.End();
        vkCmdExecuteCommands(m_Primary->GetCommandBuffer(), 1, &inside);
        m_Primary->EndRenderPass(finalRenderPass);
    }

private:
    VKCommandRecorder m_Inside;
    VKCommandRecorder* m_Primary;
};

// Clears a colour and depth target through the pass's load ops, clears a
// rectangle inside the pass and reads the colour back; reports two pixels.
void ClearTargetsOnTheDevice(VKContext& context, const VkPhysicalDeviceMemoryProperties& memory)
{
    DeferredReleaseQueue queue(context.device);
    {
        VKBufferManager buffers(context.device, memory, &queue);
        VKImageManager images(context.device, memory, &buffers, &queue);
        VKRenderPassCache passes(context.device);
        VKFramebufferCache framebuffers(context.device);
        VKRenderPassManager targets(&passes, &framebuffers);
        // The surfaces are plain locals that the test fills itself. Size and sample count are set
        // for colour and depth together, as both are attachments of one pass.
        RenderSurfaceVK color{}, depth{};
        color.width = depth.width = 64;
        color.height = depth.height = 32;
        color.samples = depth.samples = 1;
        color.colorSurface = 1;
        color.format = depth.format = 1;
        color.ownImage = images.CreateColorTargetImage(kVKDimension2D, 1, {64, 32, 1}, 0, false, 1, 0, 1);
        depth.ownImage = images.CreateDepthTargetImage(kVKDimension2D, 1, {64, 32, 1}, 2, 1, 0, 1);
        VKBuffer* readback =
            buffers.CreateBuffer(64 * 32 * 4, VK_BUFFER_USAGE_TRANSFER_DST_BIT, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
        if (color.ownImage == nullptr || depth.ownImage == nullptr || readback == nullptr)
            return;
        VKRenderTargetBinding binding;
        binding.colorCount = 1;
        binding.color[0] = &color;
        binding.depth = &depth;

        VKCommandRecorder primary(context.device, context.queueFamilyIndex);
        // The primary is declared outside the inner scope and the PassRecording inside it. The
        // scope ends after WaitForAllFrames, so the secondary's command buffer is not freed while
        // the GPU still runs it.
        primary.Begin(kRecordingPrimary, VK_NULL_HANDLE, VK_NULL_HANDLE);
        {
            PassRecording recording(context, &primary);
            const float red[4] = {1, 0, 0, 1};
            const float green[4] = {0, 1, 0, 1};
            targets.SetTargets(recording, binding);
            // This rectangle covers the whole 64x32 target, so the clear can become the load op of
            // a pass that has not begun.
            targets.Clear(recording, kVKClearColor | kVKClearDepth | kVKClearStencil, red, 1.0f, 0,
                          RectInt{0, 0, 64, 32});
            // The second clear covers columns 4 to 19 and rows 2 to 9 only. A load op works on the
            // whole render area here, so this one has to be recorded inside the open pass.
            targets.Clear(recording, kVKClearColor | kVKClearDepth, green, 0.5f, 0, RectInt{4, 2, 16, 8});
            // The pass has to end first: the layout change and the copy that follow are not
            // allowed inside it.
            targets.EndPassForRecordingSwitch(recording);
            color.ownImage->TransitionTo(&primary, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                         VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
            VkBufferImageCopy region = {};
            region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
            region.imageExtent = {64, 32, 1};
            primary.CopyImageToBuffer(color.ownImage->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, readback->buffer, 1,
                                      &region);
            VkBufferMemoryBarrier barrier = {};
            barrier.sType = VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER;
            barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
            barrier.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
            barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
            barrier.buffer = readback->buffer;
            barrier.size = VK_WHOLE_SIZE;
            primary.BufferBarriers(VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 1, &barrier);
            const VkCommandBuffer commands = primary.End();
            VkSubmitInfo submit = {};
            submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
            submit.commandBufferCount = 1;
            submit.pCommandBuffers = &commands;
            vkQueueSubmit(context.queues[0], 1, &submit, AcquireFrameFence(context.device));
            WaitForAllFrames(context.device);
        }
        const uint32_t* pixels = static_cast<const uint32_t*>(readback->Map(kMemoryMapReadOnly));
        // Pixel (30, 20) is outside the small rectangle and pixel (5, 3) inside. If the rectangle
        // were mirrored it would cover rows 22 to 29 and the second pixel would come out red, so
        // the pair also checks the direction of the rows.
        ReportGLChildValue("outside", static_cast<long long>(pixels[20 * 64 + 30] & 0xFFFFFF));
        ReportGLChildValue("inside", static_cast<long long>(pixels[3 * 64 + 5] & 0xFFFFFF));
        ReportGLChildValue("renderPasses", static_cast<long long>(passes.Size()));
        readback->Release(false);
        color.ownImage->Release(false);
        depth.ownImage->Release(false);
        // Counted after the two images are released and before DestroyAll. The parent expects 0,
        // so releasing an image has to drop the framebuffers that use it from the cache.
        ReportGLChildValue("framebuffersLeft", static_cast<long long>(framebuffers.Size()));
        queue.DestroyAll();
    }
}

// Opens a 640x480 window on the test's X server, makes the swap chain on it,
// clears one frame red and presents it; reports the chain and a window pixel.
void PresentOnAWindow(VKContext& context)
{
    // The parent passes its choices as environment variables; anything but "1", or no variable,
    // means gamma rendering.
    const bool linear = getenv("SORVI_VK_LINEAR") != nullptr && strcmp(getenv("SORVI_VK_LINEAR"), "1") == 0;
    // The lambda below captures nothing, and only a variable of static storage can be read from it
    // in that case.
    static bool s_Linear = false;
    s_Linear = linear;
    ScopedActiveColorSpaceQuery colorSpace([] { return s_Linear ? 1 : 0; });
    // A null name makes Xlib read DISPLAY, which the parent sets to its virtual X server. Without
    // a display nothing is reported, and the parent fails on the missing values.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 640, 480, 0, 0, 0);
    XMapWindow(display, window);
    // Vulkan's presentation does not go through this function's request buffer alone, so XSync
    // makes sure that the server has made and mapped the window before the swap chain asks about
    // it.
    XSync(display, False);
    DeferredReleaseQueue queue(context.device);
    {
        VKSwapChain swapChain(context, &queue);
        SwapChainParams params;
        params.display = display;
        params.window = window;
        params.width = 640;
        params.height = 480;
        params.vSyncCount = atoi(getenv("SORVI_VK_VSYNC") != nullptr ? getenv("SORVI_VK_VSYNC") : "0");
        swapChain.InitOrReset(params);
        ReportGLChildValue("images", swapChain.GetImageCount());
        ReportGLChildValue("format", int(swapChain.GetFormat()));
        // Both sizes in one number: 640 * 10000 + 480 = 6400480.
        ReportGLChildValue("extent", swapChain.GetExtent().width * 10000 + swapChain.GetExtent().height);
        // Without images there is nothing to acquire, and GetImage below would have no valid
        // index.
        if (swapChain.GetImageCount() == 0)
            return;
        ReportGLChildValue("usage", swapChain.GetImage(0)->usage);

        // Two semaphores order the frame: acquired is signalled when the image may be written and
        // holds back the submission; rendered is signalled by the submission and holds back the
        // present.
        SemaphorePool semaphores(context.device);
        const VkSemaphore acquired = semaphores.GetSemaphore();
        const VkSemaphore rendered = semaphores.GetSemaphore();
        uint32_t index = 0;
        swapChain.Acquire(acquired, index);
        VKImage* image = swapChain.GetImage(index);
        VKCommandRecorder recorder(context.device, context.queueFamilyIndex);
        recorder.Begin(kRecordingPrimary, VK_NULL_HANDLE, VK_NULL_HANDLE);
        // The source stage here has to match waitStage in the submission. The semaphore blocks the
        // colour output stage only, and a layout change that waits for that same stage cannot
        // start before the image is really available.
        image->TransitionTo(&recorder, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                            VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
        image->ClearColor(&recorder, VkClearColorValue{{1.0f, 0.0f, 0.0f, 1.0f}});
        // Presenting needs the PRESENT_SRC layout, so the clear is followed by this last move in
        // the same command buffer.
        image->TransitionTo(&recorder, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, VK_PIPELINE_STAGE_TRANSFER_BIT,
                            VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT);
        const VkCommandBuffer commands = recorder.End();
        const VkPipelineStageFlags waitStage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
        VkSubmitInfo submit = {};
        submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        submit.waitSemaphoreCount = 1;
        submit.pWaitSemaphores = &acquired;
        submit.pWaitDstStageMask = &waitStage;
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &commands;
        submit.signalSemaphoreCount = 1;
        submit.pSignalSemaphores = &rendered;
        vkQueueSubmit(context.queues[0], 1, &submit, AcquireFrameFence(context.device));
        ReportGLChildValue("present", int(swapChain.Present(rendered, index)));
        // The fence covers the submitted commands but not the present, so the device is left to go
        // idle as well before the semaphores are retired.
        WaitForAllFrames(context.device);
        vkDeviceWaitIdle(context.device);
        XSync(display, False);
        // The window is updated by the X server in its own time, after the present call has
        // returned. The pause gives it time, since the pixel is read once and not polled.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Reads one pixel in the middle of the window. In X's format red is the high byte, so the
        // red frame reads 0xFF0000, while read-backs of RGBA8 images elsewhere in these tests give
        // 0x0000FF for red.
        XImage* pixels = XGetImage(display, window, 320, 240, 1, 1, AllPlanes, ZPixmap);
        if (pixels != nullptr)
        {
            ReportGLChildValue("pixel", static_cast<long long>(XGetPixel(pixels, 0, 0) & 0xFFFFFF));
            XDestroyImage(pixels);
        }
        semaphores.RetireSemaphore(0, acquired);
        semaphores.RetireSemaphore(0, rendered);
        semaphores.RecycleSemaphores(0);
    }
    // The swap chain is gone by now and has left its objects in the queue. They are destroyed
    // before the window and the display connection that the surface was made from.
    queue.DestroyAll();
    XDestroyWindow(display, window);
    XCloseDisplay(display);
}
// Reads the RGB of one pixel of a 64x32 RGBA8 colour target the device rendered.

// A graphics job's record: where the job ran and whether it was completed.
struct JobRecordProbe final : GraphicsJobRecord
{
    // Called when the job's record is completed. The flag is counted separately from ranOn, so a
    // job that ran and was never completed shows up.
    int32_t Complete() override
    {
        completed = true;
        return 0;
    }
    // GetGfxDevice answers for the thread it is called on, so this stores the worker's context
    // when the job runs on a worker, and the device itself when it runs in place.
    static void Run(GraphicsJobRecord* record, void*) { static_cast<JobRecordProbe*>(record)->ranOn = GetGfxDevice(); }
    // Stays null when the job has not run, which DriveTheDevice tells apart from having run on the
    // device.
    GfxDevice* ranOn = nullptr;
    bool completed = false;
};

// Makes the device, records through its recording levels, clears a target
// through it, writes buffers and destroys it; reports what it saw.
void DriveTheDevice(VKContext& context)
{
    const bool jobs = getenv("SORVI_VK_JOBS") != nullptr && strcmp(getenv("SORVI_VK_JOBS"), "1") == 0;
    // The job system has to be there before the device is made with graphics jobs, and it is shut
    // down only after the device is gone.
    InitializeJobSystem(4);
    GfxDevice* made = CreateGfxDeviceVK({jobs, GetProcessorCount()});
    ASSERT_NE(made, nullptr);
    GfxDeviceVK& device = *static_cast<GfxDeviceVK*>(made);
    // Reported because the number of workers the parent expects depends on the machine: one per
    // processor and one more.
    ReportGLChildValue("processors", GetProcessorCount());
    ReportGLChildValue("api", int(device.GetRenderer()));
    ReportGLChildValue("core", GetCoreGfxDeviceVK() == &device ? 1 : 0);
    ReportGLChildValue("threadedExecutor", device.GetExecutor()->GetMode() == kExecutorThreaded ? 1 : 0);
    ReportGLChildValue("graphicsJobs", device.GraphicsJobsEnabled() ? 1 : 0);
    ReportGLChildValue("defaultSamplers", device.GetDefaultSampler(0) != device.GetDefaultSampler(3) ? 1 : 0);
    ReportGLChildValue(
        "defaultVertexBuffer",
        device.GetDefaultVertexBuffer() != nullptr && device.GetDefaultVertexBuffer()->GetCurrent() != nullptr ? 1 : 0);
    VKCommandRecorder* recorder = device.GetCurrentRecorder();
    // The levels are reported as numbers: 2 is a secondary outside a pass, 1 a secondary inside
    // one. The device starts at 2, and -1 means that there is no recorder.
    ReportGLChildValue("startLevel", recorder != nullptr ? int(recorder->GetLevel()) : -1);

    // The same level twice keeps the buffer; a draw level switches in the same recorder.
    const VkCommandBuffer first = recorder->GetCommandBuffer();
    // The device is already at this level, so the call must change nothing. The comparison is on
    // the command buffer, because the recorder could stay the same while its buffer is replaced.
    device.EnsureRecording(kRecordingSecondaryOutsidePass);
    ReportGLChildValue("sameBuffer", recorder->GetCommandBuffer() == first ? 1 : 0);
    // Now the level does change: the same recorder goes on with another command buffer, which the
    // two reports below check one by one.
    device.EnsureDrawRecording();
    ReportGLChildValue("drawLevel", int(device.GetCurrentRecorder()->GetLevel()));
    ReportGLChildValue("sameRecorder", device.GetCurrentRecorder() == recorder ? 1 : 0);
    ReportGLChildValue("switchedBuffer", recorder->GetCommandBuffer() != first ? 1 : 0);

    // Flush with nothing recorded since leaves the device recording outside a pass.
    device.Flush();
    ReportGLChildValue("flushLevel",
                       device.GetCurrentRecorder() != nullptr ? int(device.GetCurrentRecorder()->GetLevel()) : -1);

    // A colour and depth target cleared through the pass's load ops, then a
    // rectangle cleared inside the pass.
    VKImageManager& images = *device.GetImageManager();
    RenderSurfaceVK color{}, depth{};
    color.width = depth.width = 64;
    color.height = depth.height = 32;
    color.samples = depth.samples = 1;
    color.colorSurface = 1;
    color.format = depth.format = 1;
    color.ownImage = images.CreateColorTargetImage(kVKDimension2D, 1, {64, 32, 1}, 0, false, 1, 0, 1);
    depth.ownImage = images.CreateDepthTargetImage(kVKDimension2D, 1, {64, 32, 1}, 2, 1, 0, 1);
    ASSERT_NE(color.ownImage, nullptr);
    ASSERT_NE(depth.ownImage, nullptr);
    RenderTargetSetup setup = {};
    setup.colorCount = 1;
    setup.color[0] = &color;
    setup.depth = &depth;
    setup.cubemapFace = -1;
    setup.depthSlice = -1;
    // SetRenderTargets also sets the viewport to the whole target. Packed as width * 1000 +
    // height, 64x32 gives 64032.
    device.SetRenderTargets(&setup);
    RectInt viewport = {};
    device.GetViewport(&viewport);
    ReportGLChildValue("viewport", viewport.width * 1000 + viewport.height);
    // Both clears are measured from this one count. After the first it must not have moved, since
    // a load op records no vkCmdClearAttachments; after the second it must be one higher.
    const int64_t clearsBefore = VKCallCounter::Count(VKCallCounter::k_vkCmdClearAttachments);
    const ColorRGBA red = {1, 0, 0, 1}, green = {0, 1, 0, 1};
    device.Clear(kVKClearColor | kVKClearDepth, &red, 1.0f, 0);
    ReportGLChildValue("loadOpClears", VKCallCounter::Count(VKCallCounter::k_vkCmdClearAttachments) - clearsBefore);
    ReportGLChildValue("passOpen", device.GetRenderPassManager()->IsPassOpen() ? 1 : 0);
    // The low two bits of this entry hold the colour load op, and 1 is
    // VK_ATTACHMENT_LOAD_OP_CLEAR.
    ReportGLChildValue("colorLoadOp", device.GetRenderPassManager()->GetPassKey().Entry(0)[2] & 3);
    const RectInt inner = {4, 2, 16, 8};
    // Clear takes no rectangle; the viewport bounds it. Setting 16x8 at (4, 2) is what makes the
    // green clear a partial one.
    device.SetViewport(&inner);
    device.Clear(kVKClearColor, &green, 1.0f, 0);
    ReportGLChildValue("passClears", VKCallCounter::Count(VKCallCounter::k_vkCmdClearAttachments) - clearsBefore);
    // Graphics jobs record on worker contexts inside the pass; without graphics
    // jobs they run on the device itself.
    ReportGLChildValue("workers", static_cast<long long>(device.GetWorkerCount()));
    JobRecordProbe probes[3];
    GraphicsJobRecord* records[3] = {&probes[0], &probes[1], &probes[2]};
    // Taken just before the jobs, so that the difference holds their command buffers and those of
    // the Finish below. With jobs on it is 3 for the jobs, 1 for the device's own and 3 from
    // Finish, 7 in all; with jobs off the records run in the open buffer and only Finish's 3
    // remain.
    const int64_t beginsBefore = VKCallCounter::Count(VKCallCounter::k_vkBeginCommandBuffer);
    device.ExecuteAsync(3, &JobRecordProbe::Run, records, &device, nullptr);
    // Read before Finish, which leaves the pass: the device has to go on inside the pass after
    // handing out the jobs.
    ReportGLChildValue("afterJobsLevel", int(device.GetCurrentRecorder()->GetLevel()));
    // The device thread does not wait for the jobs: the submission side does.
    device.Finish();
    int onWorkers = 0, completed = 0;
    for (const JobRecordProbe& probe : probes)
    {
        // A worker is any context other than the device. The null check keeps a job that never ran
        // from being counted as one that ran on a worker.
        onWorkers += probe.ranOn != nullptr && probe.ranOn != &device ? 1 : 0;
        completed += probe.completed ? 1 : 0;
    }
    ReportGLChildValue("jobsOnWorkers", onWorkers);
    ReportGLChildValue("jobsCompleted", completed);
    // Each job's buffer and the device's own after the jobs, then Finish's
    // switch out of the pass, the frame's primary and the one it ends with.
    ReportGLChildValue("jobBuffers", VKCallCounter::Count(VKCallCounter::k_vkBeginCommandBuffer) - beginsBefore);
    // ReadTargetPixel submits directly to the queue, so it relies on the Finish above for the
    // clears to have been submitted already. (30, 20) is outside the green rectangle, (5, 3)
    // inside.
    ReportGLChildValue("outside", static_cast<long long>(
                                      ReadTargetPixel(context, *device.GetBufferManager(), *color.ownImage, 30, 20)));
    ReportGLChildValue(
        "inside", static_cast<long long>(ReadTargetPixel(context, *device.GetBufferManager(), *color.ownImage, 5, 3)));

    // Buffers: none made without data; data written through the device.
    GfxBufferDesc desc;
    desc.size = 64;
    desc.target = 1;
    // Without data there is no Vulkan buffer yet: GetCurrent is null until UpdateBuffer makes the
    // storage. Code that binds a buffer has to allow for this.
    GfxBuffer* empty = device.CreateBuffer(desc, nullptr, 0);
    ReportGLChildValue("emptyBuffer", static_cast<BufferVK*>(empty)->GetCurrent() == nullptr ? 1 : 0);
    uint8_t bytes[64];
    // Runs from 1 to 190 without wrapping, so no byte is zero and untouched memory cannot match.
    for (int i = 0; i < 64; ++i)
        bytes[i] = uint8_t(i * 3 + 1);
    device.UpdateBuffer(empty, bytes, 0);
    // The update may be a recorded copy, so Finish comes before the storage is mapped and
    // compared.
    device.Finish();
    VKBuffer* storage = static_cast<BufferVK*>(empty)->GetCurrent();
    const void* read = storage != nullptr ? storage->Map(kMemoryMapReadOnly) : nullptr;
    ReportGLChildValue("updated", read != nullptr && memcmp(read, bytes, 64) == 0 ? 1 : 0);
    device.DeleteBuffer(empty);

    // A streamed buffer bound by a draw: a write from its start gets a new
    // VkBuffer, a write further on appends to the one in use.
    desc.size = 1024;
    desc.mode = 2;
    // The three writes below go to bytes 0-255, 256-511 and again 0-255 of this 1024-byte buffer.
    // The handle is taken after each, because it may change with any write.
    BufferVK* streamed = static_cast<BufferVK*>(device.CreateBuffer(desc, nullptr, 0));
    device.BeginBufferWrite(streamed, 0, 256);
    device.EndBufferWrite(streamed, 256);
    const VkBuffer firstStorage = streamed->GetVkBuffer();
    device.BeginBufferWrite(streamed, 256, 256);
    device.EndBufferWrite(streamed, 256);
    const VkBuffer appended = streamed->GetVkBuffer();
    // Starting again at 0 would overwrite bytes that an earlier draw may still be reading, so the
    // buffer moves to a new VkBuffer, and a handle kept from before this call no longer names the
    // current storage.
    device.BeginBufferWrite(streamed, 0, 256);
    device.EndBufferWrite(streamed, 256);
    ReportGLChildValue("streamAppends", appended == firstStorage ? 1 : 0);
    ReportGLChildValue("streamRenames", streamed->GetVkBuffer() != firstStorage ? 1 : 0);
    device.DeleteBuffer(streamed);

    // Vertex declarations: one per channel layout, with the channels present.
    uint8_t layout[8][4] = {};
    // Each row describes one channel. Channel 0 gets 3 components, channel 3 gets 2 components at
    // offset 12, just past the three 4-byte floats. Rows with no components are absent, so the
    // channel mask is bit 0 plus bit 3, or 0x9.
    layout[0][3] = 3;
    layout[3][3] = 2;
    layout[3][1] = 12;
    VertexDeclaration* declaration = device.GetVertexDeclaration(*reinterpret_cast<VertexChannelLayout*>(layout));
    ReportGLChildValue("declarationMask",
                       static_cast<long long>(reinterpret_cast<VKVertexDeclaration*>(declaration)->channelMask));
    ReportGLChildValue("declarationShared",
                       device.GetVertexDeclaration(*reinterpret_cast<VertexChannelLayout*>(layout)) == declaration ? 1
                                                                                                                   : 0);
    // Only the offset changes, from 12 to 16. The channel mask is the same as before, so a lookup
    // by mask alone would wrongly return the first declaration.
    layout[3][1] = 16;
    ReportGLChildValue("declarationOther",
                       device.GetVertexDeclaration(*reinterpret_cast<VertexChannelLayout*>(layout)) != declaration ? 1
                                                                                                                   : 0);

    size_t refusals = 0;
    {
        ConsoleCapture console;
        // The core device refuses to copy state, even from itself, and says so on the console. The
        // capture is scoped so that it counts this call's message only; the parent expects one.
        device.CopyStateFrom(&device);
        refusals = console.Count("vulkan: CopyContextDataFrom call is invalid on core device.");
    }
    ReportGLChildValue("coreCopyRefused", static_cast<long long>(refusals));

    // A native plug-in's call starts outside any pass with the recorded work
    // submitted; the plug-in finds the device's own objects.
    device.SetRenderTargets(&setup);
    device.EnsureDrawRecording();
    // Remembered because the check below means something only if a pass was open: without it, a
    // device that never opened one would pass too.
    const bool openBefore = device.GetRenderPassManager()->IsPassOpen();
    device.BeginNativePluginCall();
    ReportGLChildValue("pluginPassEnded", openBefore && !device.GetRenderPassManager()->IsPassOpen() ? 1 : 0);
    ReportGLChildValue("pluginLevel", int(device.GetCurrentRecorder()->GetLevel()));
    device.EndNativePluginCall();
    // The handles are handed out as 64-bit integers, so each Vulkan handle is turned into one
    // before it is compared with the context's.
    GfxNativeDeviceHandles native;
    const bool answered = device.GetNativeDeviceHandles(&native);
    ReportGLChildValue("nativeHandles", answered && native.instance == uint64_t(uintptr_t(context.instance)) &&
                                                native.physicalDevice == uint64_t(uintptr_t(context.physicalDevice)) &&
                                                native.device == uint64_t(uintptr_t(context.device)) &&
                                                native.queue == uint64_t(uintptr_t(context.queues[0])) &&
                                                native.queueFamilyIndex == context.queueFamilyIndex
                                            ? 1
                                            : 0);

    // Two frames without a window.
    device.PresentFrame();
    device.PresentFrame();
    ReportGLChildValue("frameLevel", int(device.GetCurrentRecorder()->GetLevel()));

    device.SetRenderTargets(&setup);
    color.ownImage->Release(false);
    depth.ownImage->Release(false);
    color.ownImage = depth.ownImage = nullptr;
    // The device's storage comes from the engine's labelled allocator, so it is ended by an
    // explicit destructor call and LabelFree under the same label, not by delete.
    made->~GfxDevice();
    LabelFree(made, kMemGfxDevice);
    // The global pointer to the core device must be cleared by the destructor; otherwise later
    // callers would get a dangling one.
    ReportGLChildValue("coreAfter", GetCoreGfxDeviceVK() == nullptr ? 1 : 0);
    ShutdownJobSystem();
}
// Sizes and conversions of the image layer for the formats the scenarios
// upload and read: RGB24 (3), RGBA32 (4), BGRA32 (14) and Alpha8 (1).
class TestImageServices final : public GfxImageServicesInterface
{
public:
    // Any format not listed has 0 bytes. That makes its image size 0 and lets ConvertPixels refuse
    // it, which is how the upload of format 37 looks from the image layer's side.
    static int PixelBytes(int format)
    {
        return format == 3 ? 3 : format == 4 || format == 14 ? 4 : format == 1 ? 1 : 0;
    }
    uint32_t CalculateImageSize(int width, int height, int format) override
    {
        return uint32_t(width * height * PixelBytes(format));
    }
    bool IsCompressedFormat(int) override { return false; }
    // Writes four bytes for each pixel, whatever the source has. Both strides are given by the
    // caller, so rows may be padded on either side. A format of unknown size, or a destination
    // that does not take 4 bytes, is refused before anything is written.
    bool ConvertPixels(int sourceFormat, const void* source, int sourceRowBytes, int destinationFormat,
                       void* destination, int destinationRowBytes, int width, int height) override
    {
        const int from = PixelBytes(sourceFormat), to = PixelBytes(destinationFormat);
        if (from == 0 || to != 4)
            return false;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const uint8_t* in = static_cast<const uint8_t*>(source) + y * sourceRowBytes + x * from;
                uint8_t* out = static_cast<uint8_t*>(destination) + y * destinationRowBytes + x * 4;
                // Channels that the source lacks become 255: the RGB24 pixel (10, 7, 9) turns into
                // (10, 7, 9, 255), so it comes out opaque.
                for (int c = 0; c < 4; ++c)
                    out[c] = c < from ? in[c] : 255;
                // A BGRA source has blue first. Red stored as (0, 0, 255, 255) becomes (255, 0, 0,
                // 255) by swapping the first and third bytes.
                if (sourceFormat == 14)
                    std::swap(out[0], out[2]);
            }
        return true;
    }
    // Together with IsCompressedFormat this keeps the device from asking for a decompression these
    // services do not have.
    bool CanDecompress() override { return false; }
    bool Decompress(int, int, int, int, const void*, void*) override { return false; }
    int RowBytes(int width, int format) override { return width * PixelBytes(format); }
};

// A setup with one colour target and no depth, since the structure starts zeroed. Callers that
// want depth set it on the result. The surface is borrowed and has to live as long as it is bound.
RenderTargetSetup TargetSetup(RenderSurface* color)
{
    RenderTargetSetup setup = {};
    setup.colorCount = 1;
    setup.color[0] = color;
    setup.cubemapFace = -1;
    setup.depthSlice = -1;
    return setup;
}

// Reads an engine region of the bound target into RGBA32 rows (row 0 the bottom).
std::vector<uint32_t> ReadBound(GfxDeviceVK& device, int x, int y, int width, int height, bool* read = nullptr)
{
    // Filled with a marker first, so that a read that did nothing is not mistaken for black. Its
    // low byte is 0xAD, or 173, which is none of the row numbers the callers look for.
    std::vector<uint32_t> pixels(size_t(width * height), 0xDEADu);
    GfxImageDestination destination;
    destination.data = reinterpret_cast<uint8_t*>(pixels.data());
    destination.width = width;
    destination.height = height;
    destination.rowBytes = width * 4;
    destination.format = 4;
    // The rectangle is read from whatever target is bound, so callers bind theirs first. The
    // pixels are returned on failure too; only the optional flag tells the two apart.
    const bool done = device.ReadbackImage(&destination, x, y, width, height, 0, 0);
    if (read != nullptr)
        *read = done;
    return pixels;
}

// Uploads, copies, read-back and render surfaces through the device.
void TransfersThroughTheDevice(VKContext&)
{
    const bool jobs = getenv("SORVI_VK_JOBS") != nullptr && strcmp(getenv("SORVI_VK_JOBS"), "1") == 0;
    InitializeJobSystem(4);
    // Declared before the scoped install, so it is destroyed after it and the seam never points at
    // a dead object. It is installed before the device is made and stays for all of the scenario.
    TestImageServices services;
    ScopedSeamInstall<GfxImageServicesInterface> install(GfxImageServicesSeam(), &services);
    // The map may exist already. It is made, and at the end destroyed, only when this function
    // found none.
    const bool ownMap = GetGfxResourceIdMap() == nullptr;
    if (ownMap)
        CreateGfxResourceIdMap();
    GfxDevice* made = CreateGfxDeviceVK({jobs, GetProcessorCount()});
    ASSERT_NE(made, nullptr);
    GfxDeviceVK& device = *static_cast<GfxDeviceVK*>(made);
    VKImageManager& images = *device.GetImageManager();
    using VKCallCounter::Count;

    // A 16x100 texture whose pixels carry their row (red) and column (green).
    const DeviceTextureId rows = device.AllocateTextureID();
    // Each texel names its own place: row 7, column 5 is 0xFF000507. A read-back then shows which
    // row and column it came from, and so reveals mirrored or shifted copies.
    std::vector<uint32_t> texels(16 * 100);
    for (uint32_t y = 0; y < 100; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            texels[y * 16 + x] = y | (x << 8) | 0xFF000000u;
    device.UploadTexture2D(rows, 2, reinterpret_cast<const uint8_t*>(texels.data()), texels.size() * 4, 16, 100, 4, 1,
                           0, 0, 0);
    VKImage* uploaded = images.FindTexture(rows.m_ID)->image;
    // The layout has to be the shader-read one straight after the upload, as the next user may
    // sample the texture without moving it.
    ReportGLChildValue("uploadedLayout", uploaded != nullptr ? int(uploaded->layout) : -1);
    // Too few bytes for the chain: refused, the image kept.
    device.UploadTexture2D(rows, 2, reinterpret_cast<const uint8_t*>(texels.data()), 100, 16, 100, 4, 1, 0, 0, 0);
    // The chain needs 16 * 100 * 4 = 6400 bytes and only 100 were given. The image pointer is
    // compared because a refusal must leave the old image in place, not an emptied texture.
    ReportGLChildValue("refusedKeeps", images.FindTexture(rows.m_ID)->image == uploaded ? 1 : 0);
    // A format with no Vulkan form is reported as unsupported, not as short of bytes.
    const DeviceTextureId unsupported = device.AllocateTextureID();
    device.UploadTexture2D(unsupported, 2, reinterpret_cast<const uint8_t*>(texels.data()), 400, 10, 10, 37, 1, 0, 0,
                           0);
    // Either no record or a record without an image is accepted here; what must not exist is an
    // image.
    ReportGLChildValue(
        "unsupportedImage",
        images.FindTexture(unsupported.m_ID) != nullptr && images.FindTexture(unsupported.m_ID)->image ? 1 : 0);

    const DeviceTextureId targetId = device.AllocateTextureID();
    RenderSurfaceHandle target = device.CreateRenderColorSurface(targetId, 16, 100, 1, 1, 2, 0, 0);
    RenderSurfaceVK* targetVK = static_cast<RenderSurfaceVK*>(target.object);
    // A target with one sample renders straight into its texture's image and has no image of its
    // own; the 4x one further down does.
    ReportGLChildValue("targetOwnImage", targetVK->ownImage == nullptr ? 0 : 1);
    // The upload is moved into the target because ReadBound works on the bound render target and
    // cannot read a plain texture.
    device.CopyTexture(rows, targetId);
    RenderTargetSetup setup = TargetSetup(target.object);
    device.SetRenderTargets(&setup);
    const std::vector<uint32_t> band = ReadBound(device, 0, 0, 16, 8);
    // Index 7 * 16 is the first pixel of row 7, whose red is 7. Index 3 * 16 + 5 is column 5,
    // found in the green byte, hence the shift by 8.
    ReportGLChildValue("bandRow0", static_cast<long long>(band[0] & 0xFF));
    ReportGLChildValue("bandRow7", static_cast<long long>(band[7 * 16] & 0xFF));
    ReportGLChildValue("bandColumn", static_cast<long long>((band[3 * 16 + 5] >> 8) & 0xFF));

    // A grab of the bound target's top 16 rows into a render texture.
    const DeviceTextureId grabId = device.AllocateTextureID();
    RenderSurfaceHandle grab = device.CreateRenderColorSurface(grabId, 16, 16, 1, 1, 2, 0, 0);
    // 100 rows less 16 gives 84, so the grab takes rows 84 to 99. In the 16-row result, row 0 must
    // read 84 and row 15 must read 99; reversed values would mean a mirrored grab.
    device.GrabIntoRenderTexture(grab, RenderSurfaceHandle(), 0, 84, 16, 16);
    setup = TargetSetup(grab.object);
    device.SetRenderTargets(&setup);
    const std::vector<uint32_t> grabbed = ReadBound(device, 0, 0, 16, 16);
    ReportGLChildValue("grabRow0", static_cast<long long>(grabbed[0] & 0xFF));
    ReportGLChildValue("grabRow15", static_cast<long long>(grabbed[15 * 16] & 0xFF));
    // Grabbing into the back buffer does nothing.
    const int64_t grabCopies = Count(VKCallCounter::k_vkCmdCopyImage);
    device.GrabIntoRenderTexture(device.GetBackBufferColorSurface(), RenderSurfaceHandle(), 0, 0, 4, 4);
    ReportGLChildValue("backBufferGrabs", Count(VKCallCounter::k_vkCmdCopyImage) - grabCopies);
    // Binds the first target again, since the reads that follow look at copies made into it.
    setup = TargetSetup(target.object);
    device.SetRenderTargets(&setup);

    // RGB24 converted into the RGBA image the device can sample.
    const DeviceTextureId rgb = device.AllocateTextureID();
    uint8_t rgbTexels[4 * 4 * 3];
    // Red counts up in steps of 10 and reaches 150 at most, while green and blue stay fixed. Texel
    // 1 is (10, 7, 9), which reads as 0x09070A in a little-endian word.
    for (int i = 0; i < 16; ++i)
    {
        rgbTexels[i * 3] = uint8_t(10 * i);
        rgbTexels[i * 3 + 1] = 7;
        rgbTexels[i * 3 + 2] = 9;
    }
    device.UploadTexture2D(rgb, 2, rgbTexels, sizeof(rgbTexels), 4, 4, 3, 1, 0, 0, 0);
    // The image's own format is reported, not the one that was uploaded: lavapipe cannot sample
    // RGB24, so the data has gone through ConvertPixels.
    ReportGLChildValue("rgbFormat", static_cast<long long>(images.FindTexture(rgb.m_ID)->image->format));
    device.CopyTexture(rgb, targetId);
    // A render texture holds its rows from the bottom: the copy fills engine
    // rows 0-3.
    const std::vector<uint32_t> converted = ReadBound(device, 0, 0, 4, 4);
    ReportGLChildValue("converted", static_cast<long long>(converted[1] & 0xFFFFFF));
    ReportGLChildValue("convertedAlpha", static_cast<long long>(converted[1] >> 24));

    // Replacing the only mip of a texture the GPU may read makes a new image;
    // a partial update of a mip chain updates a copy.
    const DeviceTextureId single = device.AllocateTextureID(), chain = device.AllocateTextureID();
    // Room for the whole chain of an 8x8 texture: 64 + 16 + 4 + 1 = 85 texels. The single-mip
    // upload uses the first 64 of them, or 256 bytes. All are black and opaque.
    std::vector<uint32_t> zeros(8 * 8 + 4 * 4 + 2 * 2 + 1, 0xFF000000u);
    device.UploadTexture2D(single, 2, reinterpret_cast<const uint8_t*>(zeros.data()), 8 * 8 * 4, 8, 8, 4, 1, 0, 0, 0);
    device.UploadTexture2D(chain, 2, reinterpret_cast<const uint8_t*>(zeros.data()), zeros.size() * 4, 8, 8, 4, 4, 0, 0,
                           0);
    // The image pointers are kept as identities only. An update may replace the image, so they
    // must not be used as images afterwards.
    VKImage* singleBefore = images.FindTexture(single.m_ID)->image;
    VKImage* chainBefore = images.FindTexture(chain.m_ID)->image;
    ReportGLChildValue("chainMips", static_cast<long long>(chainBefore->mips));
    device.UploadTextureSubData2D(single, reinterpret_cast<const uint8_t*>(zeros.data()), 8 * 8 * 4, 0, 0, 0, 8, 8, 4,
                                  0);
    // Red of 0xC8 on a black texture. Placed at (2, 2) with a size of 4x4, the patch covers
    // columns and rows 2 to 5.
    const std::vector<uint32_t> patch(16, 0xFF0000C8u);
    const int64_t copiesBefore = Count(VKCallCounter::k_vkCmdCopyImage);
    device.UploadTextureSubData2D(chain, reinterpret_cast<const uint8_t*>(patch.data()), 16 * 4, 0, 2, 2, 4, 4, 4, 0);
    ReportGLChildValue("wholeReplaced", images.FindTexture(single.m_ID)->image != singleBefore ? 1 : 0);
    ReportGLChildValue("partialCopied", images.FindTexture(chain.m_ID)->image != chainBefore ? 1 : 0);
    // Updating one part of a chain must keep the rest, so the old image is copied into the new
    // one. The parent expects this to take a single vkCmdCopyImage for all the mips.
    ReportGLChildValue("partialCopies", Count(VKCallCounter::k_vkCmdCopyImage) - copiesBefore);
    device.CopyTexture(chain, targetId);
    const std::vector<uint32_t> patched = ReadBound(device, 0, 0, 8, 8);
    // (3, 4) lies inside the patch and must read 0xC8; (0, 7) lies outside and must still be 0,
    // which shows that the old contents were carried over.
    ReportGLChildValue("patchInside", static_cast<long long>(patched[4 * 8 + 3] & 0xFF));
    ReportGLChildValue("patchOutside", static_cast<long long>(patched[7 * 8 + 0] & 0xFF));

    // Two copies outside a pass share a command buffer; a draw between them
    // switches into the pass and back.
    device.EnsureRecording(kRecordingSecondaryOutsidePass);
    // Counted after EnsureRecording, so that a switch needed to get outside a pass is not charged
    // to the copies.
    int64_t begins = Count(VKCallCounter::k_vkBeginCommandBuffer);
    device.CopyTexture(rows, targetId);
    device.CopyTexture(rows, targetId);
    ReportGLChildValue("copyBegins", Count(VKCallCounter::k_vkBeginCommandBuffer) - begins);
    device.EnsureDrawRecording();
    device.CopyTexture(rows, targetId);
    // Still measured from the first count: none for the two copies, one for the switch into the
    // pass and one for the switch back out, 2 in all.
    ReportGLChildValue("switchBegins", Count(VKCallCounter::k_vkBeginCommandBuffer) - begins);
    // A texture without an image is refused by copies.
    const DeviceTextureId empty = device.AllocateTextureID();
    // Gives the id a record that has no image, so that the copies below meet an existing texture
    // and not an unknown id.
    images.GetTexture(empty.m_ID);
    // Blits are counted with the copies, because a texture copy may be carried out as either.
    const int64_t copies = Count(VKCallCounter::k_vkCmdCopyImage) + Count(VKCallCounter::k_vkCmdBlitImage);
    device.CopyTexture(empty, targetId);
    device.CopyTexture(targetId, empty);
    device.CopyTextureElement(empty, 0, 0, 1, targetId, 0, 0, 1);
    ReportGLChildValue("emptyCopies",
                       Count(VKCallCounter::k_vkCmdCopyImage) + Count(VKCallCounter::k_vkCmdBlitImage) - copies);

    // A target outside the read-back formats waits for the GPU and answers false.
    RenderSurfaceHandle r8 = device.CreateRenderColorSurface(device.AllocateTextureID(), 16, 16, 1, 1, 2, 16, 0);
    setup = TargetSetup(r8.object);
    device.SetRenderTargets(&setup);
    // The counter is read before the call, since the refusal is still expected to wait for the
    // queue: a caller that gets false can rely on the GPU having caught up.
    const int64_t waits = Count(VKCallCounter::k_vkQueueWaitIdle);
    // Starts as true so that a 0 in the report can only come from ReadBound writing false.
    bool r8Read = true;
    ReadBound(device, 0, 0, 4, 4, &r8Read);
    ReportGLChildValue("r8Read", r8Read ? 1 : 0);
    ReportGLChildValue("r8Waited", Count(VKCallCounter::k_vkQueueWaitIdle) - waits);

    // A 4x render texture renders into its own multisampled image and resolves
    // into its texture.
    const DeviceTextureId msaaId = device.AllocateTextureID();
    RenderSurfaceHandle msaa = device.CreateRenderColorSurface(msaaId, 16, 16, 4, 1, 2, 0, 0);
    RenderSurfaceVK* msaaVK = static_cast<RenderSurfaceVK*>(msaa.object);
    // Two images with different jobs: the surface's own has 4 samples and is rendered into, the
    // texture's has 1 and is what others sample or copy.
    ReportGLChildValue("msaaOwnSamples", msaaVK->ownImage != nullptr ? int(msaaVK->ownImage->samples) : 0);
    ReportGLChildValue("msaaTextureSamples", msaaVK->texture != nullptr && msaaVK->texture->image != nullptr
                                                 ? int(msaaVK->texture->image->samples)
                                                 : 0);
    setup = TargetSetup(msaa.object);
    device.SetRenderTargets(&setup);
    const ColorRGBA red = {1, 0, 0, 1};
    device.Clear(kVKClearColor, &red, 1.0f, 0);
    // The surface is bound and has not been resolved by the test yet, so the read-back has to cope
    // with a multisampled image by itself.
    ReportGLChildValue("msaaRead", static_cast<long long>(ReadBound(device, 2, 2, 2, 2)[0] & 0xFFFFFF));
    device.ResolveColorSurface(msaa, msaa);
    // CopyTexture takes the id and so reads the texture's single-sampled image. Without the
    // resolve before it, the red would still be in the surface's own image and the target would
    // not show it.
    device.CopyTexture(msaaId, targetId);
    setup = TargetSetup(target.object);
    device.SetRenderTargets(&setup);
    ReportGLChildValue("resolved", static_cast<long long>(ReadBound(device, 0, 0, 16, 16)[0] & 0xFFFFFF));

    // A copy of the multisampled surface's record renders into the same
    // image: what it clears the original reads, also after the copy is gone.
    RenderSurfaceHandle msaaAlias{device.CreateRenderSurfaceCopyWithTexture(DeviceTextureId(), msaa.object)};
    // The alias is bound and cleared green, then destroyed, and the original is read. Green there
    // proves two things: both records share one image, and destroying the copy did not take the
    // image along.
    setup = TargetSetup(msaaAlias.object);
    device.SetRenderTargets(&setup);
    const ColorRGBA green = {0, 1, 0, 1};
    device.Clear(kVKClearColor, &green, 1.0f, 0);
    device.DestroyRenderSurface(&msaaAlias);
    setup = TargetSetup(msaa.object);
    device.SetRenderTargets(&setup);
    ReportGLChildValue("aliasCleared", static_cast<long long>(ReadBound(device, 2, 2, 2, 2)[0] & 0xFFFFFF));

    // A depth target without a texture renders into an image of its own,
    // which a depth texture takes a copy of.
    RenderSurfaceHandle depth = device.CreateRenderDepthSurface(DeviceTextureId(), 16, 100, 1, 1, 2, 2, 0);
    // No texture id was given, so there is no texture to render into and the surface must own its
    // image. The depth surface after it has an id and is the other way round.
    RenderSurfaceVK* depthVK = static_cast<RenderSurfaceVK*>(depth.object);
    ReportGLChildValue("depthOwnOnly", depthVK->ownImage != nullptr && depthVK->texture == nullptr ? 1 : 0);
    RenderSurfaceHandle depthTexture =
        device.CreateRenderDepthSurface(device.AllocateTextureID(), 16, 100, 1, 1, 2, 2, 0x8);
    RenderSurfaceVK* depthTextureVK = static_cast<RenderSurfaceVK*>(depthTexture.object);
    ReportGLChildValue("depthTextured",
                       depthTextureVK->texture != nullptr && depthTextureVK->ownImage == nullptr ? 1 : 0);
    // A shadow map keeps its comparing sampler when its filter and wrap are
    // set afterwards, as every render texture's are once it is made.
    device.SetTextureParams(depthTextureVK->textureID, 2, 1, 1, 1, 1, false, 1, 0.0f);
    // The comparison is read from the sampler's key after SetTextureParams, which replaces the
    // sampler. It must still say 0, compare; -1 in the report means that there was no sampler to
    // ask.
    ReportGLChildValue("shadowMapCompares",
                       depthTextureVK->texture != nullptr && depthTextureVK->texture->sampler != nullptr
                           ? int(depthTextureVK->texture->sampler->key.Comparison())
                           : -1);
    // A depth texture sampled plainly filters as its format does; lavapipe
    // filters no depth format linearly.
    RenderSurfaceHandle plainDepth =
        device.CreateRenderDepthSurface(device.AllocateTextureID(), 16, 100, 1, 1, 2, 2, 0);
    RenderSurfaceVK* plainDepthVK = static_cast<RenderSurfaceVK*>(plainDepth.object);
    device.SetTextureParams(plainDepthVK->textureID, 2, 1, 1, 1, 1, false, 1, 0.0f);
    // Same parameters as for the shadow map, other answer: this one samples depth values plainly
    // and has to fall back to the nearest texel on a format that cannot be filtered.
    ReportGLChildValue("plainDepthFilter", plainDepthVK->texture != nullptr && plainDepthVK->texture->sampler != nullptr
                                               ? int(plainDepthVK->texture->sampler->key.Filter())
                                               : -1);
    ReportGLChildValue("shadowMapFilter",
                       depthTextureVK->texture != nullptr && depthTextureVK->texture->sampler != nullptr
                           ? int(depthTextureVK->texture->sampler->key.Filter())
                           : -1);
    // A stored anisotropy far past the device's samples with its maximum.
    device.SetTextureParams(targetId, 2, 2, 0, 0, 0, true, 0x40000000, 0.0f);
    // The sampler's key must hold the device's limit and not the stored value, as Vulkan does not
    // allow a maxAnisotropy above that limit. The limit is reported next to it for the parent to
    // compare.
    const VKTexture* anisotropic = device.GetImageManager()->GetTexture(targetId.m_ID);
    ReportGLChildValue("hugeAnisotropy", anisotropic != nullptr && anisotropic->sampler != nullptr
                                             ? int(anisotropic->sampler->key.Anisotropy())
                                             : -1);
    ReportGLChildValue("maxAnisotropy", GetGraphicsCaps().maxAnisotropy);
    device.DestroyRenderSurface(&plainDepth);
    // Colour and the texture-less depth are bound together: the resolve below names no source and
    // so takes the depth that is bound.
    setup = TargetSetup(target.object);
    setup.depth = depth.object;
    device.SetRenderTargets(&setup);
    // Only depth is asked for, so the red passed along is not used.
    device.Clear(kVKClearDepth, &red, 1.0f, 0);
    const int64_t depthCopies = Count(VKCallCounter::k_vkCmdCopyImage) + Count(VKCallCounter::k_vkCmdBlitImage);
    device.ResolveDepthIntoTexture(RenderSurfaceHandle(), depthTexture);
    ReportGLChildValue("depthCopies",
                       Count(VKCallCounter::k_vkCmdCopyImage) + Count(VKCallCounter::k_vkCmdBlitImage) - depthCopies);
    // A colour surface is not a depth surface: nothing.
    device.ResolveColorSurface(depthTexture, msaa);
    // A copy of the depth texture's record under a texture id of its own
    // samples the same image and keeps it when the original goes first.
    const DeviceTextureId aliasDepthId = device.AllocateTextureID();
    // The new record has a texture id of its own and yet must find the same VKImage as the
    // original.
    RenderSurfaceHandle depthAlias{device.CreateRenderSurfaceCopyWithTexture(aliasDepthId, depthTexture.object)};
    const VKTexture* aliasTexture = images.FindTexture(aliasDepthId.m_ID);
    ReportGLChildValue("aliasDepthShared",
                       aliasTexture != nullptr && aliasTexture->image == depthTextureVK->texture->image ? 1 : 0);
    // The original goes first on purpose. Binding and clearing the alias afterwards would draw
    // into a destroyed image if the alias did not keep it, and the validation layer would report
    // that.
    device.DestroyRenderSurface(&depthTexture);
    setup = TargetSetup(target.object);
    setup.depth = depthAlias.object;
    device.SetRenderTargets(&setup);
    device.Clear(kVKClearDepth, &red, 0.5f, 0);
    // The alias is unbound before it is destroyed, so that the device does not fall back to the
    // back buffer here.
    setup = TargetSetup(target.object);
    device.SetRenderTargets(&setup);
    device.DestroyRenderSurface(&depthAlias);

    // A render texture with mips has them regenerated by blits.
    RenderSurfaceHandle mipped = device.CreateRenderColorSurface(device.AllocateTextureID(), 16, 16, 1, 1, 2, 0, 0x2);
    RenderSurfaceVK* mippedVK = static_cast<RenderSurfaceVK*>(mipped.object);
    // A 16x16 image has 5 mips: 16, 8, 4, 2 and 1. Each mip after the first is blitted from the
    // one above, which makes 4 blits.
    ReportGLChildValue("mippedMips", mippedVK->texture != nullptr ? int(mippedVK->texture->image->mips) : 0);
    const int64_t blits = Count(VKCallCounter::k_vkCmdBlitImage);
    device.GenerateRenderSurfaceMips(mipped);
    ReportGLChildValue("mipBlits", Count(VKCallCounter::k_vkCmdBlitImage) - blits);
    setup = TargetSetup(target.object);
    device.SetRenderTargets(&setup);

    // Destroying the bound target binds the back buffer again.
    device.DestroyRenderSurface(&target);
    // Compares the active surface with the back buffer's. The device must not go on pointing at a
    // surface that has just been destroyed.
    ReportGLChildValue(
        "rebound", device.GetActiveRenderColorSurface(0).object == device.GetBackBufferColorSurface().object ? 1 : 0);
    device.DestroyRenderSurface(&r8);
    device.DestroyRenderSurface(&msaa);
    device.DestroyRenderSurface(&depth);
    device.DestroyRenderSurface(&mipped);
    device.DestroyRenderSurface(&grab);
    // The mip chain stays alive: its record goes with the device.
    for (DeviceTextureId id : {rows, rgb, single, empty})
        device.DeleteTexture(id);
    // Finishes the releases above before the records are counted.
    device.Finish();
    // At least the mip chain's record is still there. The count after the destructor has to be 0,
    // which shows that the device drops the records of textures that nobody deleted.
    const size_t recordsBefore = GetGfxResourceIdMap()->GetLiveCount();
    made->~GfxDevice();
    LabelFree(made, kMemGfxDevice);
    ReportGLChildValue("recordsBeforeDestroy", long(recordsBefore));
    ReportGLChildValue("recordsAfterDestroy", long(GetGfxResourceIdMap()->GetLiveCount()));
    if (ownMap)
        DestroyGfxResourceIdMap();
    ShutdownJobSystem();
}

// SPIR-V of a GLSL source, compiled with glslangValidator; empty when it fails.
std::vector<uint32_t> CompileGLSL(const std::string& source, const char* stage)
{
    // The parent's temporary folder is in TMPDIR, so the shader files vanish with it when the test
    // ends.
    const std::string folder = getenv("TMPDIR") != nullptr ? getenv("TMPDIR") : "/tmp";
    // The stage doubles as the file's extension, which is how glslangValidator knows what kind of
    // shader it is given.
    const std::string input = folder + "/shader." + stage, output = input + ".spv";
    // The stream is a temporary and closes at the end of the statement, so the source is
    // completely on disk before the compiler starts.
    std::ofstream(input) << source;
    const std::string command = "glslangValidator -V -o '" + output + "' '" + input + "' > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return {};
    std::ifstream in(output, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // SPIR-V is a sequence of 32-bit words. The bytes are copied into a vector of words because
    // vkCreateShaderModule needs a pointer aligned for them.
    std::vector<uint32_t> words(bytes.size() / 4);
    memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

// Vulkan wants codeSize in bytes, hence the factor of 4. The code must not be empty, which the
// caller asserts before it comes here, and the caller destroys the module.
VkShaderModule MakeModule(VkDevice device, const std::vector<uint32_t>& code)
{
    VkShaderModuleCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    info.codeSize = code.size() * 4;
    info.pCode = code.data();
    VkShaderModule module = VK_NULL_HANDLE;
    vkCreateShaderModule(device, &info, nullptr, &module);
    return module;
}

// A pipeline made from the device's current pass draws a triangle whose
// colour channel the mesh lacks (read from the default vertex buffer).
void DrawThroughAPipeline(VKContext& context)
{
    const std::vector<uint32_t> vertexCode =
        CompileGLSL("#version 450\n"
                    "layout(location = 0) in vec3 position;\n"
                    "layout(location = 1) in vec4 color;\n"
                    "layout(location = 0) out vec4 shade;\n"
                    "void main() { gl_Position = vec4(position, 1.0); shade = color; }\n",
                    "vert");
    const std::vector<uint32_t> fragmentCode = CompileGLSL("#version 450\n"
                                                           "layout(location = 0) in vec4 shade;\n"
                                                           "layout(location = 0) out vec4 target;\n"
                                                           "void main() { target = shade; }\n",
                                                           "frag");
    // Checked before the device is made, so a failed compilation ends the scenario with nothing to
    // clean up.
    ASSERT_FALSE(vertexCode.empty());
    ASSERT_FALSE(fragmentCode.empty());
    GfxDevice* made = CreateGfxDeviceVK({});
    ASSERT_NE(made, nullptr);
    GfxDeviceVK& device = *static_cast<GfxDeviceVK*>(made);
    const VkDevice vk = context.device;

    VKGraphicsProgramInterface program;
    const VkShaderModule modules[2] = {MakeModule(vk, vertexCode), MakeModule(vk, fragmentCode)};
    for (int i = 0; i < 2; ++i)
    {
        program.stages[i].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
        program.stages[i].stage = i == 0 ? VK_SHADER_STAGE_VERTEX_BIT : VK_SHADER_STAGE_FRAGMENT_BIT;
        program.stages[i].module = modules[i];
        program.stages[i].pName = "main";
    }
    // The program reads channels 0 and 2, and the locations below tie them to the shader's
    // position (0) and color (1). The mesh supplies channel 0 alone, so channel 2 is the missing
    // one.
    program.channelMask = (1u << 0) | (1u << 2);
    program.locations[0] = 0;
    program.locations[2] = 1;
    // Empty, since neither shader uses descriptors or push constants.
    VkPipelineLayoutCreateInfo layoutInfo = {};
    layoutInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    vkCreatePipelineLayout(vk, &layoutInfo, nullptr, &program.layout);

    RenderSurfaceVK color{};
    color.width = 64;
    color.height = 32;
    color.samples = 1;
    color.colorSurface = 1;
    color.format = 1;
    color.ownImage =
        device.GetImageManager()->CreateColorTargetImage(kVKDimension2D, 1, {64, 32, 1}, 0, false, 1, 0, 1);
    RenderTargetSetup setup = {};
    setup.colorCount = 1;
    setup.color[0] = &color;
    setup.cubemapFace = -1;
    setup.depthSlice = -1;
    device.SetRenderTargets(&setup);
    const ColorRGBA red = {1, 0, 0, 1};
    device.Clear(kVKClearColor, &red, 1.0f, 0);
    // Opens the pass, with the red clear as its load op. The pass key and the command buffer used
    // below have to be taken after this call: both belong to the recording that is current then.
    device.EnsureDrawRecording();

    // The left half of the target, in clip space.
    const float triangle[9] = {-1, -1, 0, 0, -1, 0, -1, 3, 0};
    GfxBufferDesc desc;
    desc.size = sizeof(triangle);
    desc.target = 1;
    BufferVK* vertices = static_cast<BufferVK*>(device.CreateBuffer(desc, triangle, 0));
    VKVertexChannel channels[8] = {};
    // Three components from the start of stream 0. The stride of 12 set below is those three
    // 4-byte floats, with nothing between vertices.
    channels[0] = {0, 0, 0, 3};
    GraphicsPipelineKey key;
    key.program = &program;
    key.strides[0] = 12;
    // A pipeline works only in a render pass compatible with the one it was made for, so the key
    // is taken from the device's current pass and not built by hand.
    key.renderPass = device.GetRenderPassManager()->GetPassKey();
    VKPipelineMap pipelines;
    const VKPipelineCreationContext creation{vk, device.GetRenderPassCache(), GetPublishedPipelineCache()};
    // pending is what the draw wants and applied what the command buffer has been given so far.
    // applied starts out fresh, as nothing has been set through it in this command buffer yet.
    VKDynamicState pending, applied;
    pending.viewport = pending.scissor = {0, 0, 64, 32};
    pending.stencilReference = 0;
    const VkCommandBuffer commands = device.GetCurrentRecorder()->GetCommandBuffer();
    ReportGLChildValue(
        "applied", ApplyPipelineState(commands, pending, applied, pipelines, creation, key, program, channels) ? 1 : 0);
    // The mesh is bound as stream 0 and the default vertex buffer right after it as stream 1. The
    // latter feeds the colour that the mesh lacks, and without it the shader would read an unbound
    // stream.
    const VkBuffer streams[2] = {vertices->GetVkBuffer(), device.GetDefaultVertexBuffer()->GetVkBuffer()};
    const VkDeviceSize offsets[2] = {0, 0};
    vkCmdBindVertexBuffers(commands, 0, 2, streams, offsets);
    vkCmdDraw(commands, 3, 1, 0, 0);
    // The draw has to be submitted before ReadTargetPixel sends its own copy to the queue.
    device.Finish();
    // Pixel (4, 16) is at clip x = 4.5 / 64 * 2 - 1, about -0.86. At that height the triangle's
    // slanted edge is near x = -0.26, so the pixel is covered. Pixel (60, 16) is at about 0.89,
    // well outside, and keeps the red of the clear.
    ReportGLChildValue(
        "inside", static_cast<long long>(ReadTargetPixel(context, *device.GetBufferManager(), *color.ownImage, 4, 16)));
    ReportGLChildValue("outside", static_cast<long long>(
                                      ReadTargetPixel(context, *device.GetBufferManager(), *color.ownImage, 60, 16)));
    ReportGLChildValue("pipelines", static_cast<long long>(pipelines.Size()));

    device.DeleteBuffer(vertices);
    device.SetRenderTargets(&setup);
    // Destroyed after the Finish above, when the GPU no longer runs the draw. The layout and the
    // modules belong to this function and not to the pipeline map, so they are destroyed by hand
    // as well.
    pipelines.DestroyAll(vk);
    vkDestroyPipelineLayout(vk, program.layout, nullptr);
    for (VkShaderModule module : modules)
        vkDestroyShaderModule(vk, module, nullptr);
    device.Finish();
    color.ownImage->Release(false);
    color.ownImage = nullptr;
    made->~GfxDevice();
    LabelFree(made, kMemGfxDevice);
}

// The device's pipeline cache file: none the first time, a planted one from
// another GPU refused; nothing written at shut-down with no pipelines made.
void CacheThroughTheDevice()
{
    // The cache path is built from these names, so the folders are installed before
    // GetPipelineCacheFilePath is asked and stay in place until the device has been destroyed.
    TestApplicationFolders folders;
    folders.companyAndProductName = [](String& company, String& product)
    {
        company = "SorviTests";
        product = "VulkanCache";
        return true;
    };
    ScopedSeamInstall<ApplicationFolderInterface> installFolders(ApplicationFolderSeam(), &folders);
    const std::string path = GetPipelineCacheFilePath();
    ReportGLChildValue("cachePath", path.c_str());
    if (getenv("SORVI_VK_PLANT") != nullptr)
    {
        // The payload is two copies of the 32-byte driver header, which makes the 64 given here.
        // The engine's own header is made by MakeEngineHeader for that payload, so what is left to
        // refuse is the driver header inside it, with ids that are not this device's.
        VulkanPipelineCacheFileHeader header = MakeEngineHeader(64, 1);
        VKDriverCacheHeader driver = {32, 1, 0x1002, 0x67DF, {}};
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(&header), sizeof(header));
        // The second copy only fills the payload up to 64 bytes. The stream closes at the end of
        // this block, so the file is complete before the device opens it.
        out.write(reinterpret_cast<const char*>(&driver), sizeof(driver));
        out.write(reinterpret_cast<const char*>(&driver), sizeof(driver));
    }
    GfxDevice* made = CreateGfxDeviceVK({});
    ASSERT_NE(made, nullptr);
    // A pipeline cache has to be published even when the file is absent or refused; it merely
    // starts empty.
    ReportGLChildValue("published", GetPublishedPipelineCache() != VK_NULL_HANDLE ? 1 : 0);
    made->~GfxDevice();
    LabelFree(made, kMemGfxDevice);
    ReportGLChildValue("publishedAfter", GetPublishedPipelineCache() == VK_NULL_HANDLE ? 1 : 0);
    // Looked at after the device is gone, as saving would happen while it shuts down.
    ReportGLChildValue("fileAfter", std::filesystem::exists(path) ? 1 : 0);
    std::error_code error;
    // The folder's permission bits are reported for the parent, which expects that only its owner
    // has access. The error_code overload is used so that a missing folder does not throw.
    const auto mode = std::filesystem::status(std::filesystem::path(path).parent_path(), error).permissions();
    ReportGLChildValue("folderMode", static_cast<long long>(mode & std::filesystem::perms::all));
}

// The device makes the swap chain of a 640x480 window, clears the back buffer
// red through its render pass and presents two frames; reports a window pixel.
void PresentThroughTheDevice()
{
    const bool jobs = getenv("SORVI_VK_JOBS") != nullptr && strcmp(getenv("SORVI_VK_JOBS"), "1") == 0;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 640, 480, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);
    GfxDevice* made = CreateGfxDeviceVK({jobs, GetProcessorCount()});
    ASSERT_NE(made, nullptr);
    GfxDeviceVK& device = *static_cast<GfxDeviceVK*>(made);
    SwapChainParams params;
    params.display = display;
    params.window = window;
    params.width = 640;
    params.height = 480;
    params.vSyncCount = 0;
    // One sample unless the parent asks for more. With more, the back buffer is an image of its
    // own that has to be resolved into the presented one.
    params.samples = getenv("SORVI_VK_SAMPLES") != nullptr ? atoi(getenv("SORVI_VK_SAMPLES")) : 1;
    // Needed by the screenshot further down, whose BGRA pixels go through ConvertPixels to come
    // out as RGBA.
    TestImageServices services;
    ScopedSeamInstall<GfxImageServicesInterface> install(GfxImageServicesSeam(), &services);
    // The screen manager's switch and resizes, through the device operations.
    int32_t perPixel[3] = {};
    ReportGLChildValue("reset", made->SetWindowSwapChain(&params, perPixel) && perPixel[2] == 4 ? 1 : 0);
    ReportGLChildValue("images", device.GetSwapChain()->GetImageCount());
    RenderSurfaceVK& back = device.GetBackBufferColor();
    // With a single sample the back buffer has no image of its own and draws into the swap
    // chain's, so the missing image is reported as 1.
    ReportGLChildValue("backSamples", back.ownImage != nullptr ? int(back.ownImage->samples) : 1);
    ReportGLChildValue(
        "backDepth",
        static_cast<RenderSurfaceVK*>(device.GetBackBufferDepthSurface().object)->ownImage != nullptr ? 1 : 0);
    RenderSurface* color = device.GetBackBufferColorSurface().object;
    RenderSurface* depth = device.GetBackBufferDepthSurface().object;
    // Viewports of the back buffer are mirrored against its height.
    SetRenderTargetsFromSurfaces(device, 1, &color, depth, 0, -1, -1, 0);
    // The rectangle sits at the engine's bottom edge. In the 480-row target it starts at row 480 -
    // (0 + 80) = 400, while GetViewport must go on answering the engine's own 0.
    const RectInt corner = {0, 0, 100, 80};
    device.SetViewport(&corner);
    RectInt engine = {};
    device.GetViewport(&engine);
    ReportGLChildValue("engineViewportY", engine.y);
    ReportGLChildValue("targetViewportY", device.GetPendingDrawState().viewport.y);
    // A new height mirrors the rectangle set before against it.
    XResizeWindow(display, window, 640, 240);
    XSync(display, False);
    // The window is resized and synced first, so that the swap chain finds the new size. No
    // viewport is set after this, and the old rectangle has to move by itself: 240 - 80 = 160.
    made->ResizeWindowSwapChain(640, 240);
    ReportGLChildValue("resizedHeight", device.GetBackBufferColorSurface().object->height);
    ReportGLChildValue("resizedViewportY", device.GetPendingDrawState().viewport.y);
    // Back to the first size, so that the frames and the pixel in the middle are those of a
    // 640x480 window.
    XResizeWindow(display, window, 640, 480);
    XSync(display, False);
    made->ResizeWindowSwapChain(640, 480);
    for (int frame = 0; frame < 2; ++frame)
    {
        // Bound and set anew for each frame, so that the second one does not depend on what
        // PresentFrame leaves bound.
        SetRenderTargetsFromSurfaces(device, 1, &color, depth, 0, -1, -1, 0);
        const RectInt full = {0, 0, 640, 480};
        device.SetViewport(&full);
        const ColorRGBA red = {1, 0, 0, 1};
        device.Clear(kVKClearColor, &red, 1.0f, 0);
        // The capture comes before PresentFrame, while this frame's clear is in the back buffer
        // and the image has not been handed to the window system.
        if (frame == 1)
        {
            // The screenshot reads the back buffer (BGRA) as RGBA.
            uint32_t shot[16] = {};
            ReportGLChildValue("captured",
                               device.CaptureScreenshot(0, 0, 4, 4, reinterpret_cast<uint8_t*>(shot)) ? 1 : 0);
            // Index 5 is pixel (1, 1) of the 4x4 block. Red in RGBA order reads 0x0000FF; the
            // value 0xFF0000 here would mean that red and blue were not swapped.
            ReportGLChildValue("shot", static_cast<long long>(shot[5] & 0xFFFFFF));
        }
        device.PresentFrame();
    }
    device.Finish();
    XSync(display, False);
    // As in PresentOnAWindow, the server shows the frame in its own time, and the pixel is read
    // only once.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    XImage* pixels = XGetImage(display, window, 320, 240, 1, 1, AllPlanes, ZPixmap);
    if (pixels != nullptr)
    {
        ReportGLChildValue("pixel", static_cast<long long>(XGetPixel(pixels, 0, 0) & 0xFFFFFF));
        XDestroyImage(pixels);
    }
    // The device owns the swap chain on this window, so it goes before the window and the display
    // connection.
    made->~GfxDevice();
    LabelFree(made, kMemGfxDevice);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
}
} // namespace

// What the parent asks of a child: the scenario named by SORVI_VK_SCENARIO.
// What the device's list answers of each capability, for the check that its
// start-up keeps every default the list leaves.
#define GRAPHICS_CAP(Type, name, value) GRAPHICS_CAPS_ANSWER_ROW(GFX_VK_CAPS_, name)
// Including the capability list with GRAPHICS_CAP defined as above turns each of its entries into
// one row, so a capability added to the list is checked without a change here.
const CapsAnswerRow kVKCapsAnswers[] = {
#include "Runtime/GfxDevice/Types/GraphicsCaps.def"
};

// The one test that runs inside the children. The DISABLED_ prefix keeps it out of an ordinary
// run, and the parent tests start it by its full name. What it does beyond the bring-up depends on
// the scenario; the name "context" matches no branch and stops at the capabilities.
TEST(VulkanLavapipeChild, DISABLED_Scenario)
{
    // The command line comes first, because options such as the one that asks for the validation
    // layer have to be known when the context is made.
    SetupGLChildCommandLine();
    const char* scenario = getenv("SORVI_VK_SCENARIO");
    ASSERT_NE(scenario, nullptr);
    ValidationMessenger messenger;
    // Has to be installed before CreateVKContext: the hook adds its extension while the instance
    // is being created, and the instance is made once for the process.
    ScopedSeamInstall<VKInstanceHookInterface> install(VKInstanceHookSeam(), &messenger);
    VKContext* context = CreateVKContext();
    ASSERT_NE(context, nullptr);
    // Without a messenger the count would stay at 0 and the final check would pass whatever the
    // layer found.
    ASSERT_TRUE(messenger.created);
    ReadVulkanCaps(GetGraphicsCaps(), *context);
    const GraphicsCaps& caps = GetGraphicsCaps();
    ReportGLChildValue("writtenDefaults", CapsWrittenDespiteDefault(kVKCapsAnswers, caps));
    ReportGLChildValue("layers", static_cast<long long>(context->enabledLayers.Size()));
    ReportGLChildValue("swapchain", static_cast<long long>(context->enabledDeviceExtensions.Size()));
    ReportGLChildValue("version", caps.fixedVersionString.CStr());
    ReportGLChildValue("depthStencilFormat", caps.vk.depthStencilFormat);
    ReportGLChildValue("maxRandomWriteTargets", caps.maxRandomWriteTargets);
    ReportGLChildValue("discreteMemory", caps.vk.discreteMemory ? 1 : 0);
    ReportGLChildValue("hostCachedMemory", caps.vk.hostCachedMemory ? 1 : 0);
    ReportGLChildValue("graphicsMemorySize", static_cast<long long>(caps.videoMemoryMB));
    ReportGLChildValue("rgb24", caps.supportsTextureFormat[3] ? 1 : 0);
    ReportGLChildValue("rgba32", caps.supportsTextureFormat[4] ? 1 : 0);
    // Two numbers in one: the current frame times 100 plus the completed one. The expected 300 is
    // frame 3 with frame 0 completed.
    ReportGLChildValue("frames", static_cast<long long>(GetCurrentFrame() * 100 + GetCompletedFrame()));
    {
        // The render-target capabilities beside what the physical device
        // reports of the same things.
        const auto text = [](bool srgb, bool logic, bool mips, bool viewUsage)
        { return std::to_string(srgb) + std::to_string(logic) + std::to_string(mips) + std::to_string(viewUsage); };
        // Four flags as digits and the shader level after a space. "reported" below is built in
        // the same form from direct Vulkan queries, so the parent can compare the two strings
        // without knowing what this driver supports.
        ReportGLChildValue("targetCaps",
                           text(caps.hasSRGB, caps.hasBlendLogicOps, caps.hasRenderToMipmaps, caps.vk.hasViewUsage) +
                               " " + std::to_string(caps.shaderLevel));
        const auto optimal = [&](VkFormat format, VkFormatFeatureFlags bits)
        {
            VkFormatProperties properties = {};
            vkGetPhysicalDeviceFormatProperties(context->physicalDevice, format, &properties);
            // All the bits have to be there; a test for non-zero would accept a format that has
            // just one of them.
            return (properties.optimalTilingFeatures & bits) == bits;
        };
        VkPhysicalDeviceFeatures features = {};
        vkGetPhysicalDeviceFeatures(context->physicalDevice, &features);
        uint32_t count = 0;
        // The usual pair of calls: the first asks for the number of extensions, the second fills a
        // vector of that size.
        vkEnumerateDeviceExtensionProperties(context->physicalDevice, nullptr, &count, nullptr);
        std::vector<VkExtensionProperties> extensions(count);
        vkEnumerateDeviceExtensionProperties(context->physicalDevice, nullptr, &count, extensions.data());
        bool maintenance2 = false;
        for (const VkExtensionProperties& extension : extensions)
            maintenance2 |= strcmp(extension.extensionName, "VK_KHR_maintenance2") == 0;
        const VkFormatFeatureFlags rendered =
            VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT | VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT;
        ReportGLChildValue("reported",
                           text(optimal(VK_FORMAT_R8G8B8A8_SRGB, rendered), features.logicOp != VK_FALSE,
                                optimal(VK_FORMAT_R8G8B8A8_UNORM,
                                        rendered | VK_FORMAT_FEATURE_BLIT_SRC_BIT | VK_FORMAT_FEATURE_BLIT_DST_BIT),
                                maintenance2) +
                               " 50");
        ReportGLChildValue("maintenance2", maintenance2 ? 1 : 0);
    }

    // A second call has to hand back the same context and not make another instance.
    ReportGLChildValue("again", CreateVKContext() == context ? 1 : 0);

    VkPhysicalDeviceMemoryProperties memory = {};
    vkGetPhysicalDeviceMemoryProperties(context->physicalDevice, &memory);
    // The scoped table is taken before the counters are installed, so that their hold on the entry
    // points ends with this test. The scenarios' Count comparisons rely on Install having run.
    ScopedVulkanEntryPoints table;
    VKCallCounter::Install();
    if (strcmp(scenario, "work") == 0)
    {
        ReportGLChildValue("immediate", CopyThroughExecutor(*context, kExecutorImmediate, memory) ? 1 : 0);
        ReportGLChildValue("threaded", CopyThroughExecutor(*context, kExecutorThreaded, memory) ? 1 : 0);
    }
    else if (strcmp(scenario, "buffers") == 0)
        ReportGLChildValue("copied", CopyBuffersOnTheDevice(*context, memory) ? 1 : 0);
    else if (strcmp(scenario, "images") == 0)
        MakeImagesOnTheDevice(*context, memory);
    else if (strcmp(scenario, "passes") == 0)
        ClearTargetsOnTheDevice(*context, memory);
    else if (strcmp(scenario, "window") == 0)
        PresentOnAWindow(*context);
    else if (strcmp(scenario, "device") == 0)
        DriveTheDevice(*context);
    else if (strcmp(scenario, "deviceWindow") == 0)
        PresentThroughTheDevice();
    else if (strcmp(scenario, "pipeline") == 0)
        DrawThroughAPipeline(*context);
    else if (strcmp(scenario, "cache") == 0)
        CacheThroughTheDevice();
    else if (strcmp(scenario, "transfers") == 0)
        TransfersThroughTheDevice(*context);
    else if (strcmp(scenario, "invalid") == 0)
    {
        // A buffer of size 0 is not allowed.
        VkBufferCreateInfo info = {};
        info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
        info.size = 0;
        info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
        VkBuffer buffer = VK_NULL_HANDLE;
        // The messenger's callback returns VK_FALSE, so the layer reports the call and still
        // passes it on. A buffer may therefore come back and has to be destroyed.
        vkCreateBuffer(context->device, &info, nullptr, &buffer);
        if (buffer != VK_NULL_HANDLE)
            vkDestroyBuffer(context->device, buffer, nullptr);
        // The count is reported and then set back to 0, since here the messages are wanted and the
        // check at the end of the test would otherwise fail the child.
        ReportGLChildValue("caught", ValidationMessenger::count.load());
        ValidationMessenger::count = 0;
    }
    vkDeviceWaitIdle(context->device);
    // Holds for each scenario. A failure here gives the child a non-zero exit code, which the
    // parent checks first.
    EXPECT_EQ(ValidationMessenger::count.load(), 0);
}

// Gives each test a fresh temporary folder that its children share. A test may start several
// children in it, as the cache test does.
class VulkanLavapipeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Checked before the folder is named, so a skipped test leaves the name empty.
        if (!LavapipeInstalled())
            GTEST_SKIP() << "lavapipe or the validation layer is not installed";
        // The process id keeps parallel runs apart. The folder is removed before it is made, in
        // case an earlier process with the same id left one behind.
        g_ChildTemporaryFolder =
            (std::filesystem::temp_directory_path() / ("sorvi-vk-" + std::to_string(getpid()))).string();
        std::filesystem::remove_all(g_ChildTemporaryFolder);
        std::filesystem::create_directories(g_ChildTemporaryFolder);
    }
    void TearDown() override
    {
        // TearDown runs after a skip as well, when there is no folder to remove. Clearing the name
        // afterwards keeps the next test from seeing this one's folder.
        if (!g_ChildTemporaryFolder.empty())
            std::filesystem::remove_all(g_ChildTemporaryFolder);
        g_ChildTemporaryFolder.clear();
    }
};

TEST_F(VulkanLavapipeTest, BringUpReportsTheDeviceAndFillsTheCapabilities)
{
    // No branch of the child handles "context", so only the bring-up and its reports run.
    const GLChildResult r = RunGLChildTest("VulkanLavapipeChild.DISABLED_Scenario", LavapipeEnvironment("context"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(r.Has("validation")) << r.output;
    // The device lines, in this order.
    const char* const lines[] = {
        "Vulkan API version 1.3.230\n",
        "Vulkan vendor=[Unknown (ID=10005)] id=[10005]\n",
        "Vulkan renderer=[llvmpipe",
        "] id=[0]\nVulkan device type 4\n",
        "Vulkan driverversion=[0x00000001] uint=[1]\n",
    };
    // The search for each line starts where the previous one ended, so the lines have to be there
    // and in this order. The renderer's name is cut after llvmpipe because what follows it varies;
    // the next entry picks up at the closing bracket.
    size_t at = 0;
    for (const char* line : lines)
    {
        const size_t found = r.output.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << r.output;
        at = found + strlen(line);
    }
    EXPECT_EQ(r.Get("version"), "Vulkan 1.3.230 [0x00000001]");
    EXPECT_EQ(r.GetInt("depthStencilFormat"), int(VK_FORMAT_D24_UNORM_S8_UINT));
    EXPECT_EQ(r.GetInt("maxRandomWriteTargets"), 65536);
    EXPECT_EQ(r.GetInt("discreteMemory"), 0);
    EXPECT_EQ(r.GetInt("hostCachedMemory"), 1);
    EXPECT_EQ(r.GetInt("graphicsMemorySize"), 2048);
    EXPECT_EQ(r.GetInt("rgb24"), 0);
    EXPECT_EQ(r.GetInt("rgba32"), 1);
    EXPECT_EQ(r.GetInt("frames"), 300);
    // The swap chain, and the views that leave out usage where the driver has them.
    EXPECT_EQ(r.GetInt("swapchain"), 1 + r.GetInt("maintenance2"));
    // sRGB (linear rendering), logic operations, rendering into mips and
    // narrowed view usage as the physical device reports them.
    EXPECT_EQ(r.Get("targetCaps"), r.Get("reported"));
    // What GfxDeviceVKCaps.def leaves at its default keeps it.
    EXPECT_EQ(r.Get("writtenDefaults"), "none");
    // The context is made once for the process.
    EXPECT_EQ(r.GetInt("again"), 1);
    // No layer is asked for without the option.
    EXPECT_EQ(r.GetInt("layers"), 0);
    EXPECT_EQ(r.output.find("[Vulkan init] layer enabled:"), std::string::npos);
    EXPECT_NE(r.output.find("[Vulkan init] extensions: name=VK_KHR_surface, enabled=1\n"), std::string::npos);
    EXPECT_NE(r.output.find("[Vulkan init] extensions: name=VK_KHR_xlib_surface, enabled=1\n"), std::string::npos);
}

// The count is of layers the engine itself asked for. The loader switches the validation layer on
// in both tests, yet the one above expects 0 and only the option makes it 1.
TEST_F(VulkanLavapipeTest, TheLayerOptionEnablesTheValidationLayerAlone)
{
    const GLChildResult r =
        RunGLChildTest("VulkanLavapipeChild.DISABLED_Scenario", LavapipeEnvironment("context", "-force-vulkan-layers"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.GetInt("layers"), 1);
    EXPECT_NE(r.output.find("[Vulkan init] layer enabled: VK_LAYER_KHRONOS_validation\n"), std::string::npos);
}

// One child runs the copy in both modes, one after the other in the same context, so a mode that
// left the queue or the device in a bad state would disturb the next.
TEST_F(VulkanLavapipeTest, RecordingsReachTheQueueInBothExecutorModes)
{
    const GLChildResult r = RunGLChildTest("VulkanLavapipeChild.DISABLED_Scenario", LavapipeEnvironment("work"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(r.Has("validation")) << r.output;
    EXPECT_EQ(r.GetInt("immediate"), 1);
    EXPECT_EQ(r.GetInt("threaded"), 1);
    EXPECT_EQ(r.GetInt("deferred"), 1);
    EXPECT_EQ(r.GetInt("direct"), 1);
}

// The child folds its comparisons into one answer, so the output is attached to the failure to
// help find which step went wrong.
TEST_F(VulkanLavapipeTest, BuffersAndTheUniformRingAreReadByTheDevice)
{
    const GLChildResult r = RunGLChildTest("VulkanLavapipeChild.DISABLED_Scenario", LavapipeEnvironment("buffers"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(r.Has("validation")) << r.output;
    EXPECT_EQ(r.GetInt("copied"), 1) << r.output;
}

TEST_F(VulkanLavapipeTest, ImagesOfEveryKindAreMadeMovedAndCleared)
{
    const GLChildResult r = RunGLChildTest("VulkanLavapipeChild.DISABLED_Scenario", LavapipeEnvironment("images"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(r.Has("validation")) << r.output;
    EXPECT_EQ(r.GetInt("images"), 6) << r.output;
    EXPECT_EQ(r.GetInt("views"), 15);
    EXPECT_EQ(r.GetInt("depthSamples"), 4);
    // The sRGB storage target: sRGB views (usage narrowed, which the
    // validation layer checks) over a linear image with a linear storage view.
    EXPECT_EQ(r.Get("storageFormats"),
              std::to_string(VK_FORMAT_R8G8B8A8_SRGB) + " " + std::to_string(VK_FORMAT_R8G8B8A8_UNORM));
    EXPECT_EQ(r.GetInt("copyOfTexture"), 1);
    // Block-compressed formats cannot be colour attachments.
    EXPECT_EQ(r.GetInt("copyOfCompressed"), 0);
    EXPECT_EQ(r.GetInt("depthSampledView"), 1);
    EXPECT_EQ(r.GetInt("samplers"), 1);
}

TEST_F(VulkanLavapipeTest, ClearsBecomeLoadOpsOrClearAttachmentsInsideThePass)
{
    const GLChildResult r = RunGLChildTest("VulkanLavapipeChild.DISABLED_Scenario", LavapipeEnvironment("passes"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(r.Has("validation")) << r.output;
    // RGB of RGBA8 read as a little-endian word: red outside the rectangle, green inside.
    EXPECT_EQ(r.GetInt("outside"), 0x0000FF) << r.output;
    EXPECT_EQ(r.GetInt("inside"), 0x00FF00);
    // The binding's own pass, the clearing one and the one its end settled.
    EXPECT_GE(r.GetInt("renderPasses"), 2);
    EXPECT_EQ(r.GetInt("framebuffersLeft"), 0);
}

TEST_F(VulkanLavapipeTest, TheSwapChainPresentsAClearedFrameOnTheWindow)
{
    ScopedXvfb xvfb;
    if (xvfb.Display().empty())
        GTEST_SKIP() << "no X server could be started";
    // What a case sets in the child's environment, and the log line and surface format that must
    // follow from it.
    struct Case
    {
        const char* vSync;
        const char* linear;
        const char* mode;
        int format;
    };
    // Vertical sync and linear rendering change together, so two runs cover both values of each:
    // linear rendering must choose the sRGB format, gamma rendering the plain one.
    for (const Case& test : {Case{"1", "1", "Using present mode 1\n", VK_FORMAT_B8G8R8A8_SRGB},
                             Case{"0", "0", "Using present mode 0\n", VK_FORMAT_B8G8R8A8_UNORM}})
    {
        std::vector<std::string> environment = LavapipeEnvironment("window");
        environment.push_back("DISPLAY=" + xvfb.Display());
        environment.push_back(std::string("SORVI_VK_VSYNC=") + test.vSync);
        environment.push_back(std::string("SORVI_VK_LINEAR=") + test.linear);
        const GLChildResult r = RunGLChildTest("VulkanLavapipeChild.DISABLED_Scenario", environment);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_FALSE(r.Has("validation")) << r.output;
        EXPECT_NE(r.output.find(test.mode), std::string::npos) << r.output;
        EXPECT_EQ(r.GetInt("format"), test.format);
        EXPECT_EQ(r.GetInt("extent"), 6400480);
        EXPECT_EQ(r.GetInt("usage"), 0x13);
        // Three asked for; Mesa's X11 presentation makes more for MAILBOX.
        if (strcmp(test.vSync, "0") == 0)
            EXPECT_EQ(r.GetInt("images"), 3);
        else
            EXPECT_GE(r.GetInt("images"), 3);
        EXPECT_EQ(r.GetInt("present"), 0);
        EXPECT_EQ(r.GetInt("pixel"), 0xFF0000) << r.output;
    }
}

TEST_F(VulkanLavapipeTest, TheDeviceRecordsThroughItsLevelsAndClearsTargetsWithGraphicsJobsOffAndOn)
{
    // The same expectations are checked without and with graphics jobs. Where the two differ, the
    // expected value is chosen by the first character of the string, and SCOPED_TRACE names the
    // run in a failure.
    for (const char* jobs : {"0", "1"})
    {
        SCOPED_TRACE(jobs);
        std::vector<std::string> environment = LavapipeEnvironment("device");
        environment.push_back(std::string("SORVI_VK_JOBS=") + jobs);
        const GLChildResult r = RunGLChildTest("VulkanLavapipeChild.DISABLED_Scenario", environment);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_FALSE(r.Has("validation")) << r.output;
        EXPECT_EQ(r.GetInt("api"), 21);
        EXPECT_EQ(r.GetInt("core"), 1);
        EXPECT_EQ(r.GetInt("threadedExecutor"), jobs[0] == '1' ? 1 : 0);
        EXPECT_EQ(r.GetInt("graphicsJobs"), jobs[0] == '1' ? 1 : 0);
        EXPECT_EQ(r.GetInt("defaultSamplers"), 1);
        EXPECT_EQ(r.GetInt("defaultVertexBuffer"), 1);
        EXPECT_EQ(r.GetInt("startLevel"), 2);
        EXPECT_EQ(r.GetInt("sameBuffer"), 1);
        EXPECT_EQ(r.GetInt("drawLevel"), 1);
        EXPECT_EQ(r.GetInt("sameRecorder"), 1);
        EXPECT_EQ(r.GetInt("switchedBuffer"), 1);
        EXPECT_EQ(r.GetInt("flushLevel"), 2);
        EXPECT_EQ(r.GetInt("viewport"), 64032);
        // The first clear is the pass's load op (CLEAR is 1); the second, smaller one is recorded inside the pass.
        EXPECT_EQ(r.GetInt("loadOpClears"), 0);
        EXPECT_EQ(r.GetInt("passOpen"), 1);
        EXPECT_EQ(r.GetInt("colorLoadOp"), 1);
        EXPECT_EQ(r.GetInt("passClears"), 1);
        // One worker context per processor and one more; each job records on one
        // in a command buffer of its own, and the device goes on inside the pass.
        EXPECT_EQ(r.GetInt("workers"), jobs[0] == '1' ? r.GetInt("processors") + 1 : 0);
        EXPECT_EQ(r.GetInt("jobsOnWorkers"), jobs[0] == '1' ? 3 : 0);
        EXPECT_EQ(r.GetInt("jobsCompleted"), 3);
        // With jobs: 3 for the jobs, 1 for the device afterwards and 3 in Finish. Without them the
        // first four fall away.
        EXPECT_EQ(r.GetInt("jobBuffers"), jobs[0] == '1' ? 7 : 3);
        EXPECT_EQ(r.GetInt("afterJobsLevel"), 1);
        EXPECT_EQ(r.GetInt("outside"), 0x0000FF);
        EXPECT_EQ(r.GetInt("inside"), 0x00FF00);
        EXPECT_EQ(r.GetInt("emptyBuffer"), 1);
        EXPECT_EQ(r.GetInt("updated"), 1);
        EXPECT_EQ(r.GetInt("streamAppends"), 1);
        EXPECT_EQ(r.GetInt("streamRenames"), 1);
        EXPECT_EQ(r.GetInt("declarationMask"), 0x9);
        EXPECT_EQ(r.GetInt("declarationShared"), 1);
        EXPECT_EQ(r.GetInt("declarationOther"), 1);
        EXPECT_EQ(r.GetInt("coreCopyRefused"), 1);
        EXPECT_EQ(r.GetInt("pluginPassEnded"), 1);
        EXPECT_EQ(r.GetInt("pluginLevel"), 2);
        EXPECT_EQ(r.GetInt("nativeHandles"), 1);
        EXPECT_EQ(r.GetInt("frameLevel"), 2);
        EXPECT_EQ(r.GetInt("coreAfter"), 1);
    }
}

TEST_F(VulkanLavapipeTest, TheDevicePresentsItsClearedBackBufferOnTheWindow)
{
    ScopedXvfb xvfb;
    if (xvfb.Display().empty())
        GTEST_SKIP() << "no X server could be started";
    for (const char* jobs : {"0", "1"})
    {
        SCOPED_TRACE(jobs);
        std::vector<std::string> environment = LavapipeEnvironment("deviceWindow");
        environment.push_back("DISPLAY=" + xvfb.Display());
        environment.push_back(std::string("SORVI_VK_JOBS=") + jobs);
        const GLChildResult r = RunGLChildTest("VulkanLavapipeChild.DISABLED_Scenario", environment);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_FALSE(r.Has("validation")) << r.output;
        // This must be found before the next check means anything: that one compares the first and
        // the last occurrence, and two failed searches would be equal too.
        EXPECT_NE(r.output.find("InitializeOrResetSwapChain 640x480 samples=1\n"), std::string::npos) << r.output;
        // The two resizes reset the swap chain without the reset line.
        EXPECT_EQ(r.output.find("InitializeOrResetSwapChain"), r.output.rfind("InitializeOrResetSwapChain"))
            << r.output;
        EXPECT_EQ(r.GetInt("reset"), 1);
        EXPECT_EQ(r.GetInt("images"), 3);
        EXPECT_EQ(r.GetInt("pixel"), 0xFF0000) << r.output;
        EXPECT_EQ(r.GetInt("backSamples"), 1);
        EXPECT_EQ(r.GetInt("backDepth"), 1);
        EXPECT_EQ(r.GetInt("engineViewportY"), 0);
        // A rectangle of 80 rows at the bottom of 480 starts at 400, and after the resize to 240
        // rows at 160.
        EXPECT_EQ(r.GetInt("targetViewportY"), 400);
        EXPECT_EQ(r.GetInt("resizedHeight"), 240);
        EXPECT_EQ(r.GetInt("resizedViewportY"), 160);
        EXPECT_EQ(r.GetInt("captured"), 1);
        // The same red twice in different byte orders: the screenshot is RGBA with red in the low
        // byte, the window pixel has red in the high byte.
        EXPECT_EQ(r.GetInt("shot"), 0x0000FF);
    }
}

TEST_F(VulkanLavapipeTest, AMultisampledBackBufferIsResolvedIntoThePresentedImage)
{
    ScopedXvfb xvfb;
    if (xvfb.Display().empty())
        GTEST_SKIP() << "no X server could be started";
    std::vector<std::string> environment = LavapipeEnvironment("deviceWindow");
    environment.push_back("DISPLAY=" + xvfb.Display());
    // SORVI_VK_JOBS is not set, so this runs without graphics jobs. The screenshot is taken before
    // the frame is presented, so it has to resolve the samples too.
    environment.push_back("SORVI_VK_SAMPLES=4");
    const GLChildResult r = RunGLChildTest("VulkanLavapipeChild.DISABLED_Scenario", environment);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(r.Has("validation")) << r.output;
    EXPECT_NE(r.output.find("InitializeOrResetSwapChain 640x480 samples=4\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.GetInt("backSamples"), 4);
    EXPECT_EQ(r.GetInt("backDepth"), 1);
    EXPECT_EQ(r.GetInt("captured"), 1);
    EXPECT_EQ(r.GetInt("shot"), 0x0000FF);
    EXPECT_EQ(r.GetInt("pixel"), 0xFF0000) << r.output;
}

TEST_F(VulkanLavapipeTest, TexturesAreUploadedCopiedAndReadBackWithGraphicsJobsOffAndOn)
{
    for (const char* jobs : {"0", "1"})
    {
        SCOPED_TRACE(jobs);
        std::vector<std::string> environment = LavapipeEnvironment("transfers");
        environment.push_back(std::string("SORVI_VK_JOBS=") + jobs);
        const GLChildResult r = RunGLChildTest("VulkanLavapipeChild.DISABLED_Scenario", environment);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_FALSE(r.Has("validation")) << r.output;
        EXPECT_EQ(r.GetInt("uploadedLayout"), int(VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL));
        // 16 * 100 texels of 4 bytes make the 6400 in the message.
        EXPECT_NE(r.output.find("Texture upload refused: 100 bytes given, the mip chain needs 6400 bytes per face or "
                                "slice"),
                  std::string::npos)
            << r.output;
        EXPECT_EQ(r.GetInt("refusedKeeps"), 1);
        EXPECT_NE(r.output.find("Warning: Unsupported format 37 0, will likely crash!\n"), std::string::npos)
            << r.output;
        EXPECT_EQ(r.output.find("the mip chain needs 0 bytes"), std::string::npos) << r.output;
        EXPECT_EQ(r.GetInt("unsupportedImage"), 0);
        EXPECT_EQ(r.GetInt("targetOwnImage"), 0);
        // A render texture holds its rows from the bottom, as the engine
        // counts them: rows 0 to 7, the first one first.
        EXPECT_EQ(r.GetInt("bandRow0"), 0);
        EXPECT_EQ(r.GetInt("bandRow7"), 7);
        EXPECT_EQ(r.GetInt("bandColumn"), 5);
        // The grab of engine rows 84-99 counts them from the bottom, as the
        // render texture holds them: its image rows 84-99, in their order.
        EXPECT_EQ(r.GetInt("grabRow0"), 84);
        EXPECT_EQ(r.GetInt("grabRow15"), 99);
        EXPECT_EQ(r.GetInt("backBufferGrabs"), 0);
        // RGB24 is not sampled by lavapipe: converted into RGBA with opaque alpha.
        EXPECT_EQ(r.GetInt("rgbFormat"), int(VK_FORMAT_R8G8B8A8_UNORM));
        // The first row read is the upload's first row: its texel 1.
        EXPECT_EQ(r.GetInt("converted"), 0x09070A);
        EXPECT_EQ(r.GetInt("convertedAlpha"), 0xFF);
        EXPECT_EQ(r.GetInt("chainMips"), 4);
        EXPECT_EQ(r.GetInt("wholeReplaced"), 1);
        // Here the new image is right and the old one wrong: a GPU that may still be reading the
        // texture must not see it change.
        EXPECT_EQ(r.GetInt("partialCopied"), 1);
        EXPECT_EQ(r.GetInt("partialCopies"), 1);
        EXPECT_EQ(r.GetInt("patchInside"), 0xC8);
        EXPECT_EQ(r.GetInt("patchOutside"), 0);
        EXPECT_EQ(r.GetInt("copyBegins"), 0);
        EXPECT_EQ(r.GetInt("switchBegins"), 2);
        EXPECT_EQ(r.GetInt("emptyCopies"), 0);
        EXPECT_EQ(r.GetInt("r8Read"), 0);
        // At least one, because the read-back may find more than one reason to wait for the queue.
        EXPECT_GE(r.GetInt("r8Waited"), 1);
        EXPECT_EQ(r.GetInt("msaaOwnSamples"), 4);
        EXPECT_EQ(r.GetInt("msaaTextureSamples"), 1);
        EXPECT_EQ(r.GetInt("msaaRead"), 0x0000FF);
        EXPECT_EQ(r.GetInt("resolved"), 0x0000FF);
        EXPECT_EQ(r.GetInt("aliasCleared"), 0x00FF00);
        EXPECT_EQ(r.GetInt("depthOwnOnly"), 1);
        EXPECT_EQ(r.GetInt("depthTextured"), 1);
        EXPECT_EQ(r.GetInt("shadowMapCompares"), 0); // 0: compare, 2: plain
        // Bilinear asked of both: the comparison filters, the plain depth
        // sample (a format lavapipe does not filter) takes the nearest texel.
        EXPECT_EQ(r.GetInt("shadowMapFilter"), 1);
        EXPECT_EQ(r.GetInt("plainDepthFilter"), 0);
        EXPECT_GE(r.GetInt("maxAnisotropy"), 2);
        // Compared with the reported limit and not with a number, since the limit is the driver's.
        EXPECT_EQ(r.GetInt("hugeAnisotropy"), r.GetInt("maxAnisotropy"));
        EXPECT_EQ(r.GetInt("depthCopies"), 1);
        EXPECT_EQ(r.GetInt("aliasDepthShared"), 1);
        EXPECT_EQ(r.GetInt("mippedMips"), 5);
        EXPECT_EQ(r.GetInt("mipBlits"), 4);
        EXPECT_EQ(r.GetInt("rebound"), 1);
        // A texture alive when the device ends loses its record with it.
        EXPECT_GE(r.GetInt("recordsBeforeDestroy"), 1);
        EXPECT_EQ(r.GetInt("recordsAfterDestroy"), 0);
    }
}

TEST_F(VulkanLavapipeTest, ThePipelineCacheFileIsLookedForAtStartAndNotWrittenWithoutPipelines)
{
    // The first child starts with an empty folder, so it must log that the cache is missing. It
    // makes no pipelines and must leave no file, so the second child meets only the file it plants
    // itself.
    const GLChildResult first = RunGLChildTest("VulkanLavapipeChild.DISABLED_Scenario", LavapipeEnvironment("cache"));
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_FALSE(first.Has("validation")) << first.output;
    const std::string path = first.Get("cachePath");
    // Beside the OpenGL program cache's folder, below the temporary folder.
    EXPECT_EQ(path.rfind(g_ChildTemporaryFolder + "/", 0), 0u) << path;
    EXPECT_EQ(path.substr(path.size() - strlen("/vulkan_pso_cache.bin")), "/vulkan_pso_cache.bin");
    EXPECT_NE(first.output.find("Vulkan PSO: cache data not found [path=" + path + "]\n"), std::string::npos)
        << first.output;
    EXPECT_NE(first.output.find("Vulkan PSO: No pipeline cache data available, skipping save to disk size[32]\n"),
              std::string::npos)
        << first.output;
    EXPECT_EQ(first.GetInt("published"), 1);
    EXPECT_EQ(first.GetInt("publishedAfter"), 1);
    EXPECT_EQ(first.GetInt("fileAfter"), 0);
    // Octal: read, write and search for the owner, nothing for group and others.
    EXPECT_EQ(first.GetInt("folderMode"), 0700);

    // The same folder and the same path, but now the child writes a file there before it makes the
    // device. The refusal is looked for in the log, as a cache is published either way.
    std::vector<std::string> environment = LavapipeEnvironment("cache");
    environment.push_back("SORVI_VK_PLANT=1");
    const GLChildResult planted = RunGLChildTest("VulkanLavapipeChild.DISABLED_Scenario", environment);
    ASSERT_EQ(planted.exitCode, 0) << planted.output;
    EXPECT_FALSE(planted.Has("validation")) << planted.output;
    EXPECT_NE(planted.output.find(
                  "Vulkan PSO: Incompatible header found [Size=32] [Version=1] [Vendor=1002] [Device=67df]\n"),
              std::string::npos)
        << planted.output;
}

TEST_F(VulkanLavapipeTest, APipelineOfTheCurrentPassDrawsWithTheDefaultStreamForAMissingChannel)
{
    // The program is missing on some machines, and the scenario cannot make its shaders without
    // it, so the test is skipped instead of failed.
    if (access("/usr/bin/glslangValidator", X_OK) != 0)
        GTEST_SKIP() << "glslangValidator is not installed";
    const GLChildResult r = RunGLChildTest("VulkanLavapipeChild.DISABLED_Scenario", LavapipeEnvironment("pipeline"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(r.Has("validation")) << r.output;
    EXPECT_EQ(r.GetInt("applied"), 1);
    EXPECT_EQ(r.GetInt("pipelines"), 1);
    // The colour the mesh lacks is the default stream's (1, 1, 1, 1); red is the clear.
    EXPECT_EQ(r.GetInt("inside"), 0xFFFFFF);
    EXPECT_EQ(r.GetInt("outside"), 0x0000FF);
}

// Checks the checking itself: if the layer or the messenger were not working, the other tests
// would pass without having been watched. The exit code is still 0 because the child resets its
// count after reporting it.
TEST_F(VulkanLavapipeTest, AnInvalidCallIsCaughtByTheMessenger)
{
    const GLChildResult r = RunGLChildTest("VulkanLavapipeChild.DISABLED_Scenario", LavapipeEnvironment("invalid"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_GE(r.GetInt("caught"), 1);
    EXPECT_NE(r.Get("validation").find("VUID-VkBufferCreateInfo-size"), std::string::npos) << r.output;
}
