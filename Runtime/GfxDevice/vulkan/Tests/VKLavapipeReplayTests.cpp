// The recorder's deferred commands replayed by the executor on Mesa's
// software device: every row of VKRecorderCommands.def is written into a
// stream, replayed into the executor's primary buffer and submitted, in a
// child process with the validation layer on. What the device then holds
// shows that each record was read back member by member.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/vulkan/Tests/VKLavapipeSupport.h"
#include "Runtime/GfxDevice/vulkan/Tests/VKTestSupport.h"
#include "Runtime/GfxDevice/vulkan/VKCaps.h"
#include "Runtime/GfxDevice/vulkan/VKMemory.h"
#include "Runtime/GfxDevice/vulkan/VKTaskExecutor.h"

namespace
{
using namespace VulkanEntryPoints;

// Every image is 4 by 4 texels, so it splits into four 2 by 2 quadrants, one for each command that
// writes the target.
constexpr uint32_t kSide = 4;
// Texels are written as the host reads them from an R8G8B8A8 buffer on a little-endian machine:
// red in the low byte, alpha in the high one. kRed is therefore the bytes FF 00 00 FF in memory.
constexpr uint32_t kRed = 0xFF0000FF, kGreen = 0xFF00FF00, kBlue = 0xFFFF0000;
// The four values all differ, so a wrong offset or row length in a copy changes what is read back.
constexpr uint32_t kTexels[4] = {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00};
constexpr uint8_t kStencil = 0x5A;

// Owns the images and buffers of one replay together with their memory. images and imageMemory run
// in parallel, as do buffers and bufferMemory: each creation appends to both, so one index finds a
// handle and its allocation.
struct ReplayResources
{
    VKContext& context;
    VkPhysicalDeviceMemoryProperties memory = {};
    VKPooledAllocator allocator;
    std::vector<VkImage> images;
    std::vector<VkBuffer> buffers;
    std::vector<VKAllocation> imageMemory, bufferMemory;

    explicit ReplayResources(VKContext& owner) : context(owner)
    {
        vkGetPhysicalDeviceMemoryProperties(context.physicalDevice, &memory);
    }
    // Handles are destroyed before the memory bound to them is freed. Nothing here waits for the
    // device, so the caller must make sure submitted work has finished before this object goes out
    // of scope.
    ~ReplayResources()
    {
        for (VkImage image : images)
            vkDestroyImage(context.device, image, nullptr);
        for (VkBuffer buffer : buffers)
            vkDestroyBuffer(context.device, buffer, nullptr);
        for (std::vector<VKAllocation>* memories : {&imageMemory, &bufferMemory})
            for (VKAllocation& allocation : *memories)
                allocator.Free(context.device, allocation);
    }

    // Makes a 4 by 4 image that can be both source and destination of transfers; usage only adds
    // to that. The single mip level and optimal tiling also satisfy what Vulkan demands of a
    // multisampled image. initialLayout stays zero, which is UNDEFINED, so an image needs a layout
    // transition before its first use.
    VkImage Image(VkFormat format, VkSampleCountFlagBits samples, VkImageUsageFlags usage)
    {
        VkImageCreateInfo info = {};
        info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
        info.imageType = VK_IMAGE_TYPE_2D;
        info.format = format;
        info.extent = {kSide, kSide, 1};
        info.mipLevels = 1;
        info.arrayLayers = 1;
        info.samples = samples;
        info.tiling = VK_IMAGE_TILING_OPTIMAL;
        info.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | usage;
        VkImage image = VK_NULL_HANDLE;
        vkCreateImage(context.device, &info, nullptr, &image);
        images.push_back(image);
        imageMemory.push_back(AllocateAndBindImageMemory(context.device, memory, allocator, image, 0));
        return image;
    }
    // Host-visible; answers its mapping through mapped.
    VkBuffer Buffer(VkDeviceSize size, void** mapped)
    {
        VkBufferCreateInfo info = {};
        info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
        info.size = size;
        info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
        VkBuffer buffer = VK_NULL_HANDLE;
        vkCreateBuffer(context.device, &info, nullptr, &buffer);
        buffers.push_back(buffer);
        // Only host visibility is asked for, not coherence, so host writes have to be flushed
        // before the device reads them.
        bufferMemory.push_back(AllocateAndBindBufferMemory(context.device, memory, allocator, buffer,
                                                           VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT));
        *mapped = bufferMemory.back().mappedPointer;
        return buffer;
    }
    // Linear search for the index shared by buffers and bufferMemory. The loop stops at the last
    // entry without comparing it, so the buffer must be one made by this object. The reference
    // points into the vector and is invalidated when a later Buffer call makes it grow.
    const VKAllocation& AllocationOf(VkBuffer buffer) const
    {
        size_t i = 0;
        while (i + 1 < buffers.size() && buffers[i] != buffer)
            ++i;
        return bufferMemory[i];
    }
};

// Covers mip 0 and layer 0, which is the whole of any image made here. The ignored queue families
// mean that no ownership transfer takes place.
VkImageMemoryBarrier ImageBarrier(VkImage image, VkImageAspectFlags aspects, VkImageLayout from, VkImageLayout to,
                                  VkAccessFlags srcAccess, VkAccessFlags dstAccess)
{
    VkImageMemoryBarrier barrier = {};
    barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    barrier.srcAccessMask = srcAccess;
    barrier.dstAccessMask = dstAccess;
    barrier.oldLayout = from;
    barrier.newLayout = to;
    barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    barrier.subresourceRange = {aspects, 0, 1, 0, 1};
    return barrier;
}

VkBufferMemoryBarrier BufferBarrier(VkBuffer buffer, VkAccessFlags srcAccess, VkAccessFlags dstAccess)
{
    VkBufferMemoryBarrier barrier = {};
    barrier.sType = VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER;
    barrier.srcAccessMask = srcAccess;
    barrier.dstAccessMask = dstAccess;
    barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.buffer = buffer;
    barrier.size = VK_WHOLE_SIZE;
    return barrier;
}

// Component i comes from byte i, lowest first. kGreen, 0xFF00FF00, gives (0, 1, 0, 1). The colours
// used have only 00 and FF bytes, so they pass through float and back to UNORM exactly.
VkClearColorValue Colour(uint32_t rgba)
{
    VkClearColorValue value = {};
    for (int i = 0; i < 4; ++i)
        value.float32[i] = float((rgba >> (8 * i)) & 0xFF) / 255.0f;
    return value;
}

// The image's four quadrants take one command each: a copy of a red image, a
// blit of a blue one, the resolve of a green multisampled one and four texels
// from a buffer; the depth image's stencil is cleared. Every command goes
// through a recorder with no open buffer (so into its stream) and reaches the
// device through the executor's replay.
void ReplayEveryCommand(VKContext& context)
{
    const VkFormat rgba = VK_FORMAT_R8G8B8A8_UNORM;
    const VkImageLayout dst = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, src = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
    const VkImageAspectFlags color = VK_IMAGE_ASPECT_COLOR_BIT;
    const VkImageAspectFlags depthStencil = VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT;
    ReplayResources made(context);
    const VkImage red = made.Image(rgba, VK_SAMPLE_COUNT_1_BIT, 0);
    const VkImage blue = made.Image(rgba, VK_SAMPLE_COUNT_1_BIT, 0);
    const VkImage green = made.Image(rgba, VK_SAMPLE_COUNT_4_BIT, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT);
    const VkImage target = made.Image(rgba, VK_SAMPLE_COUNT_1_BIT, 0);
    // The format comes from the global caps, so ReadVulkanCaps must have run before this function.
    const VkImage depth = made.Image(VkFormat(GetGraphicsCaps().vk.depthStencilFormat), VK_SAMPLE_COUNT_1_BIT, 0);
    void *texelsPointer = nullptr, *copiedPointer = nullptr, *pixelsPointer = nullptr, *stencilPointer = nullptr;
    const VkBuffer texels = made.Buffer(sizeof(kTexels), &texelsPointer);
    const VkBuffer copied = made.Buffer(sizeof(kTexels), &copiedPointer);
    const VkBuffer pixels = made.Buffer(kSide * kSide * 4, &pixelsPointer);
    const VkBuffer stencil = made.Buffer(kSide * kSide, &stencilPointer);
    // Leaving here reports no values to the parent, whose comparisons expect them.
    if (texelsPointer == nullptr || copiedPointer == nullptr || pixelsPointer == nullptr || stencilPointer == nullptr)
        return;
    memcpy(texelsPointer, kTexels, sizeof(kTexels));
    // Makes the texels available to the device even where the memory is not coherent; it has to
    // come before the submission.
    FlushAllocation(context.device, made.AllocationOf(texels), kMemoryMapWriteOnly);

    VKCommandRecorder deferred(context.device, context.queueFamilyIndex);
    // Clears the counter before the first record, so that the list read further down holds only
    // calls made from here on.
    VKCallCounter::Reset();
    // UNDEFINED as the old layout discards the contents, which is fine because each image is
    // wholly overwritten, and it leaves no earlier access to wait for. The depth image names both
    // aspects, since a combined format is transitioned as a whole by default.
    const VkImageMemoryBarrier toWrite[] = {
        ImageBarrier(red, color, VK_IMAGE_LAYOUT_UNDEFINED, dst, 0, VK_ACCESS_TRANSFER_WRITE_BIT),
        ImageBarrier(blue, color, VK_IMAGE_LAYOUT_UNDEFINED, dst, 0, VK_ACCESS_TRANSFER_WRITE_BIT),
        ImageBarrier(green, color, VK_IMAGE_LAYOUT_UNDEFINED, dst, 0, VK_ACCESS_TRANSFER_WRITE_BIT),
        ImageBarrier(target, color, VK_IMAGE_LAYOUT_UNDEFINED, dst, 0, VK_ACCESS_TRANSFER_WRITE_BIT),
        ImageBarrier(depth, depthStencil, VK_IMAGE_LAYOUT_UNDEFINED, dst, 0, VK_ACCESS_TRANSFER_WRITE_BIT)};
    deferred.ImageBarriers(VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 5, toWrite);
    const VkBufferMemoryBarrier hostWritten =
        BufferBarrier(texels, VK_ACCESS_HOST_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT);
    deferred.BufferBarriers(VK_PIPELINE_STAGE_HOST_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 1, &hostWritten);
    const VkImageSubresourceRange colorRange = {color, 0, 1, 0, 1};
    const VkClearColorValue colours[] = {Colour(kRed), Colour(kBlue), Colour(kGreen)};
    const VkImage cleared[] = {red, blue, green};
    for (int i = 0; i < 3; ++i)
        deferred.ClearColorImage(cleared[i], dst, &colours[i], 1, &colorRange);
    const VkClearDepthStencilValue depthValue = {1.0f, kStencil};
    const VkImageSubresourceRange depthRange = {depthStencil, 0, 1, 0, 1};
    deferred.ClearDepthStencilImage(depth, dst, &depthValue, 1, &depthRange);
    // The target is left out: it stays in the destination layout until its four quadrants are
    // written.
    const VkImageMemoryBarrier toRead[] = {
        ImageBarrier(red, color, dst, src, VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT),
        ImageBarrier(blue, color, dst, src, VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT),
        ImageBarrier(green, color, dst, src, VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT),
        ImageBarrier(depth, depthStencil, dst, src, VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT)};
    deferred.ImageBarriers(VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 4, toRead);

    const VkImageSubresourceLayers layer = {color, 0, 0, 1};
    // Upper left quadrant: 2 by 2 texels from the red image's origin to the target's origin. The
    // four writes to the target touch separate texels, so no barrier is needed between them.
    const VkImageCopy copy = {layer, {0, 0, 0}, layer, {0, 0, 0}, {2, 2, 1}};
    deferred.CopyImage(red, src, target, dst, 1, &copy);
    // Upper right quadrant. A blit region is given by two corners, the second exclusive: the full
    // 4 by 4 source shrinks into x 2 to 3, y 0 to 1. The source is one flat colour, so the scaling
    // cannot change the result.
    const VkImageBlit blit = {layer, {{0, 0, 0}, {4, 4, 1}}, layer, {{2, 0, 0}, {4, 2, 1}}};
    deferred.BlitImage(blue, src, target, dst, 1, &blit, VK_FILTER_NEAREST);
    // Lower left quadrant. The clear gave all four samples of each texel the same green, so
    // resolving them yields exactly that green.
    const VkImageResolve resolve = {layer, {0, 0, 0}, layer, {0, 2, 0}, {2, 2, 1}};
    deferred.ResolveImage(green, src, target, dst, 1, &resolve);
    // Lower right quadrant. With a row length of 2 texels, kTexels[0] and [1] fill row 2 and
    // kTexels[2] and [3] fill row 3, so (2,2) holds 11223344 and (3,3) holds DDEEFF00.
    const VkBufferImageCopy quadrant = {0, 2, 2, layer, {2, 2, 0}, {2, 2, 1}};
    deferred.CopyBufferToImage(texels, target, dst, 1, &quadrant);
    // Source offset 4, destination offset 0, 12 bytes: the copy starts at kTexels[1]. The
    // differing offsets would expose a swap, and the last 4 bytes of the destination are not
    // written.
    const VkBufferCopy bytes = {4, 0, sizeof(kTexels) - 4};
    deferred.CopyBuffer(texels, copied, 1, &bytes);
    const VkImageMemoryBarrier targetToRead =
        ImageBarrier(target, color, dst, src, VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT);
    deferred.ImageBarriers(VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 1, &targetToRead);
    // Zero row length and image height mean tightly packed rows. A buffer copy may name only one
    // aspect of a depth-stencil image; stencil comes out as one byte per texel, hence the 16-byte
    // buffer.
    const VkBufferImageCopy whole[] = {{0, 0, 0, layer, {0, 0, 0}, {kSide, kSide, 1}},
                                       {0, 0, 0, {VK_IMAGE_ASPECT_STENCIL_BIT, 0, 0, 1}, {0, 0, 0}, {kSide, kSide, 1}}};
    deferred.CopyImageToBuffer(target, src, pixels, 1, &whole[0]);
    deferred.CopyImageToBuffer(depth, src, stencil, 1, &whole[1]);
    // Waiting on a fence does not by itself make device writes visible to the host; these barriers
    // do that for the three buffers read below.
    const VkBufferMemoryBarrier toHost[] = {
        BufferBarrier(copied, VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_HOST_READ_BIT),
        BufferBarrier(pixels, VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_HOST_READ_BIT),
        BufferBarrier(stencil, VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_HOST_READ_BIT)};
    deferred.BufferBarriers(VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 3, toHost);
    // Has to be read before ExecuteCommandBuffers, which is where the driver calls begin.
    ReportGLChildValue("recordedCalls", static_cast<long long>(VKCallCounter::CommandCalls().size()));

    VKRecorderQueues recorders(context.device, context.queueFamilyIndex);
    VKTaskExecutor executor(context, kExecutorImmediate, nullptr);
    executor.Start();
    // Gives the executor the primary buffer that the deferred stream is replayed into, so it must
    // precede ExecuteCommandBuffers.
    executor.SetCommandBuffer(recorders.AcquirePrimaryRecorder());
    VKCommandRecorder* const recordings[] = {&deferred};
    executor.ExecuteCommandBuffers(recordings, 1);
    // Taken before Submit, so the list shows the replay alone. Each name is followed by a space,
    // including the last, and the parent's expected string ends the same way.
    std::string calls;
    for (const std::string& call : VKCallCounter::CommandCalls())
        calls += call + " ";
    ReportGLChildValue("replayed", calls);
    executor.Submit(AcquireFrameFence(context.device));
    executor.Sync();
    WaitForAllFrames(context.device);
    executor.Shutdown();

    // Comes after the wait for all frames, when the device has finished writing. The data is then
    // read through the pointers stored when the buffers were made.
    MapAllocation(context.device, made.AllocationOf(pixels), kMemoryMapReadOnly);
    MapAllocation(context.device, made.AllocationOf(copied), kMemoryMapReadOnly);
    MapAllocation(context.device, made.AllocationOf(stencil), kMemoryMapReadOnly);
    const uint32_t* read = static_cast<const uint32_t*>(pixelsPointer);
    std::string quadrants;
    // Prints each quadrant's upper left and lower right texel, going left to right and then down.
    // For x = 2, y = 2 these are read[10] and read[15]. One entry takes 18 characters and a
    // terminator, well within the 32.
    for (uint32_t y = 0; y < kSide; y += 2)
        for (uint32_t x = 0; x < kSide; x += 2)
        {
            char text[32];
            snprintf(text, sizeof(text), "%08X,%08X ", read[y * kSide + x], read[(y + 1) * kSide + x + 1]);
            quadrants += text;
        }
    ReportGLChildValue("quadrants", quadrants);
    // Compares only the 12 bytes that were copied, from kTexels[1] on.
    ReportGLChildValue("copied", memcmp(copiedPointer, &kTexels[1], sizeof(kTexels) - 4) == 0 ? 1 : 0);
    int stencilSet = 0;
    for (uint32_t i = 0; i < kSide * kSide; ++i)
        stencilSet += static_cast<const uint8_t*>(stencilPointer)[i] == kStencil ? 1 : 0;
    ReportGLChildValue("stencil", stencilSet);
    // The resources are destroyed on return, so the device must be idle by then.
    vkDeviceWaitIdle(context.device);
}
} // namespace

// The DISABLED_ prefix keeps this out of ordinary runs; the test below starts it by name in a
// child process.
TEST(VulkanReplayChild, DISABLED_Scenario)
{
    SetupGLChildCommandLine();
    ValidationMessenger messenger;
    // The hook must be in place before CreateVKContext, so that it is there when the instance is
    // made.
    ScopedSeamInstall<VKInstanceHookInterface> install(VKInstanceHookSeam(), &messenger);
    VKContext* context = CreateVKContext();
    ASSERT_NE(context, nullptr);
    ReadVulkanCaps(GetGraphicsCaps(), *context);
    ScopedVulkanEntryPoints table;
    VKCallCounter::Install();
    ReplayEveryCommand(*context);
    // Checked after ReplayEveryCommand has returned, so messages raised while its resources were
    // being destroyed count too.
    EXPECT_EQ(ValidationMessenger::count.load(), 0);
}

TEST(VulkanReplayTest, EveryCommandOfTheListIsReplayedFromItsRecord)
{
    if (!LavapipeInstalled())
        GTEST_SKIP() << "lavapipe or the validation layer is not installed";
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    g_ChildTemporaryFolder =
        (std::filesystem::temp_directory_path() / ("sorvi-vkreplay-" + std::to_string(getpid()))).string();
    std::filesystem::remove_all(g_ChildTemporaryFolder);
    std::filesystem::create_directories(g_ChildTemporaryFolder);
    const GLChildResult r = RunGLChildTest("VulkanReplayChild.DISABLED_Scenario", LavapipeEnvironment("replay"));
    // Cleaned up before the assertions, because a failing ASSERT returns at once and would leave
    // the folder and the global path behind.
    std::filesystem::remove_all(g_ChildTemporaryFolder);
    g_ChildTemporaryFolder.clear();
    // A failed expectation in the child gives a nonzero exit code, so this also covers its
    // validation count.
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(r.Has("validation")) << r.output;

    // The test writes each of the list's ten commands.
    static_assert(kVKRecordKindCount - kVKRecordImageBarriers == 10);
    // Nothing reaches the driver while recording; the replay makes one call
    // per record, in the order written.
    EXPECT_EQ(r.GetInt("recordedCalls"), 0);
    // Sixteen records but nine distinct names: image and buffer barriers both replay as
    // vkCmdPipelineBarrier, which appears five times.
    EXPECT_EQ(r.Get("replayed"), "vkCmdPipelineBarrier vkCmdPipelineBarrier vkCmdClearColorImage vkCmdClearColorImage "
                                 "vkCmdClearColorImage vkCmdClearDepthStencilImage vkCmdPipelineBarrier vkCmdCopyImage "
                                 "vkCmdBlitImage vkCmdResolveImage vkCmdCopyBufferToImage vkCmdCopyBuffer "
                                 "vkCmdPipelineBarrier vkCmdCopyImageToBuffer vkCmdCopyImageToBuffer "
                                 "vkCmdPipelineBarrier ");
    // Each quadrant's corners: the copy (red), the blit (blue), the resolve
    // (green) and the buffer's four texels.
    EXPECT_EQ(r.Get("quadrants"), "FF0000FF,FF0000FF FFFF0000,FFFF0000 FF00FF00,FF00FF00 11223344,DDEEFF00 ");
    EXPECT_EQ(r.GetInt("copied"), 1);
    // All 4 by 4 stencil bytes hold the cleared value.
    EXPECT_EQ(r.GetInt("stencil"), 16);
}
