/*
 * Tests images, views, samplers, barriers, render passes and transfers against a fake driver that
 * records the requests it receives. The fixture points the Vulkan entry points at free functions
 * that append to one FakeImages record, reached through a global pointer; tests drive the image
 * manager or render pass manager and then read what was recorded. A derived fixture adds a command
 * recorder, a colour and a depth surface and the pass and framebuffer caches. Teardown order
 * matters, because objects destroyed late still call the fakes, which need the record.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/Core/GfxResourceIdMap.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/vulkan/Tests/VKFakeDriver.h"
#include "Runtime/GfxDevice/vulkan/Tests/VKTestSupport.h"
#include "Runtime/GfxDevice/vulkan/VKCommandRecorder.h"
#include "Runtime/GfxDevice/vulkan/VKFormats.h"
#include "Runtime/GfxDevice/vulkan/VKImage.h"
#include "Runtime/GfxDevice/vulkan/VKRenderPass.h"
#include "Runtime/GfxDevice/vulkan/VKTransfer.h"

namespace
{
// Images, views, samplers and barriers for the fake driver; what was asked
// for is kept for the test to read.
struct FakeImages
{
    // One entry per image barrier. The stage masks belong to the whole command and are repeated in
    // each entry.
    struct Barrier
    {
        VkPipelineStageFlags src, dst;
        VkImageMemoryBarrier barrier;
    };
    // Create infos are copied shallowly, so pointers inside them may be stale once the call
    // returns; tests should read only their plain fields.
    std::vector<VkImageCreateInfo> images;
    std::vector<VkImageViewCreateInfo> views;
    std::vector<VkImageView> viewHandles;
    // Handles are kept as integers because a non-dispatchable handle is a pointer on 64-bit
    // targets and an integer on others.
    std::vector<uint64_t> destroyedImages, destroyedViews;
    std::vector<VkSamplerCreateInfo> samplers;
    std::vector<Barrier> barriers;
    // Counts colour and depth-stencil clears together; clears inside a pass go to attachmentClears
    // instead.
    int clears = 0;
    // The attachment descriptions are copied in full, since the tests inspect them long after the
    // creation call.
    std::vector<std::vector<VkAttachmentDescription>> renderPasses;
    std::vector<VkFramebufferCreateInfo> framebuffers;
    std::vector<uint64_t> destroyedFramebuffers;
    struct ClearAttachments
    {
        std::vector<VkClearAttachment> attachments;
        VkClearRect rect;
    };
    std::vector<ClearAttachments> attachmentClears;
};
// The entry points take no user data, so the fakes find the current fixture's record here.
FakeImages* g_Images = nullptr;

VkResult CreateImage(VkDevice, const VkImageCreateInfo* info, const VkAllocationCallbacks*, VkImage* image)
{
    g_Images->images.push_back(*info);
    *image = FakeVulkan::Handle<VkImage>();
    return VK_SUCCESS;
}
void DestroyImage(VkDevice, VkImage image, const VkAllocationCallbacks*)
{
    g_Images->destroyedImages.push_back(uint64_t(image));
}
void ImageRequirements(VkDevice, VkImage, VkMemoryRequirements* requirements)
{
    *requirements = FakeVulkan::S().requirements;
}
VkResult BindImage(VkDevice, VkImage, VkDeviceMemory, VkDeviceSize)
{
    return VK_SUCCESS;
}
VkResult CreateView(VkDevice, const VkImageViewCreateInfo* info, const VkAllocationCallbacks*, VkImageView* view)
{
    g_Images->views.push_back(*info);
    *view = FakeVulkan::Handle<VkImageView>();
    // Kept in step with views, so the same index gives the request and the handle it produced.
    g_Images->viewHandles.push_back(*view);
    return VK_SUCCESS;
}
void DestroyView(VkDevice, VkImageView view, const VkAllocationCallbacks*)
{
    g_Images->destroyedViews.push_back(uint64_t(view));
}
VkResult CreateSampler(VkDevice, const VkSamplerCreateInfo* info, const VkAllocationCallbacks*, VkSampler* sampler)
{
    g_Images->samplers.push_back(*info);
    *sampler = FakeVulkan::Handle<VkSampler>();
    return VK_SUCCESS;
}
void DestroySampler(VkDevice, VkSampler, const VkAllocationCallbacks*) {}
void Barrier(VkCommandBuffer, VkPipelineStageFlags src, VkPipelineStageFlags dst, VkDependencyFlags, uint32_t,
             const VkMemoryBarrier*, uint32_t, const VkBufferMemoryBarrier*, uint32_t count,
             const VkImageMemoryBarrier* barriers)
{
    // Global memory barriers and buffer barriers are ignored; only image barriers are recorded.
    for (uint32_t i = 0; i < count; ++i)
        g_Images->barriers.push_back({src, dst, barriers[i]});
}
void ClearColor(VkCommandBuffer, VkImage, VkImageLayout, const VkClearColorValue*, uint32_t,
                const VkImageSubresourceRange*)
{
    ++g_Images->clears;
}
void ClearDepth(VkCommandBuffer, VkImage, VkImageLayout, const VkClearDepthStencilValue*, uint32_t,
                const VkImageSubresourceRange*)
{
    ++g_Images->clears;
}

// Reports each feature for each format, which lets a test take paths the default fake driver
// refuses, such as storage on sRGB formats.
void AllFeatures(VkPhysicalDevice, VkFormat, VkFormatProperties* properties)
{
    properties->linearTilingFeatures = properties->optimalTilingFeatures = properties->bufferFeatures = ~0u;
}

// Whether the stages can perform every access of the mask.
bool Covers(VkPipelineStageFlags stages, VkAccessFlags access)
{
    if ((stages & VK_PIPELINE_STAGE_ALL_COMMANDS_BIT) != 0)
        return true;
    // The shorthand flag has to be expanded, since the test below compares individual stage bits.
    // 0x7FE is bits 1 to 10.
    if ((stages & VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT) != 0)
        stages |= 0x7FE; // draw indirect to colour output
    // Shifting the top bit out leaves 0 and ends the loop after 32 steps. An access mask of 0 is
    // covered by any stages, and one matching stage per access bit is enough.
    for (uint32_t bit = 1; bit != 0; bit <<= 1)
        if ((access & bit) != 0 && (GetAccessStages(bit) & stages) == 0)
            return false;
    return true;
}

VkResult CreateRenderPass(VkDevice, const VkRenderPassCreateInfo* info, const VkAllocationCallbacks*,
                          VkRenderPass* pass)
{
    g_Images->renderPasses.emplace_back(info->pAttachments, info->pAttachments + info->attachmentCount);
    *pass = FakeVulkan::Handle<VkRenderPass>();
    return VK_SUCCESS;
}
void DestroyRenderPass(VkDevice, VkRenderPass, const VkAllocationCallbacks*) {}
VkResult CreateFramebuffer(VkDevice, const VkFramebufferCreateInfo* info, const VkAllocationCallbacks*,
                           VkFramebuffer* framebuffer)
{
    g_Images->framebuffers.push_back(*info);
    *framebuffer = FakeVulkan::Handle<VkFramebuffer>();
    return VK_SUCCESS;
}
void DestroyFramebuffer(VkDevice, VkFramebuffer framebuffer, const VkAllocationCallbacks*)
{
    g_Images->destroyedFramebuffers.push_back(uint64_t(framebuffer));
}
void CmdClearAttachments(VkCommandBuffer, uint32_t count, const VkClearAttachment* attachments, uint32_t,
                         const VkClearRect* rects)
{
    // Only the first rectangle is kept.
    g_Images->attachmentClears.push_back({{attachments, attachments + count}, rects[0]});
}

// A recording with its pass begun in the primary and nothing inside.
struct FakePassRecording final : VKPassRecordingInterface
{
    explicit FakePassRecording(VKCommandRecorder* primary) : primary(primary) {}
    VKCommandRecorder* GetOutsideRecorder() override { return primary; }
    void BeginPass(const VkRenderPassBeginInfo& info) override
    {
        begins.push_back(info);
        // The array behind pClearValues need only live for the call, so the values are copied.
        // They belong to the most recent begin; earlier ones are overwritten.
        clearValues.assign(info.pClearValues, info.pClearValues + info.clearValueCount);
    }
    VkCommandBuffer GetPassCommandBuffer() override { return primary->GetCommandBuffer(); }
    void EndPass(VkRenderPass finalRenderPass) override { ends.push_back(finalRenderPass); }

    VKCommandRecorder* primary;
    std::vector<VkRenderPassBeginInfo> begins;
    std::vector<VkClearValue> clearValues;
    std::vector<VkRenderPass> ends;
};

class VulkanImageTest : public ::testing::Test
{
protected:
    VulkanImageTest()
    {
        // Set first, because constructing the manager at the end already creates the default
        // sampler through the fakes.
        g_Images = &made;
        using namespace VulkanEntryPoints;
        vkCreateImage = CreateImage;
        vkDestroyImage = DestroyImage;
        vkGetImageMemoryRequirements = ImageRequirements;
        vkBindImageMemory = BindImage;
        vkCreateImageView = CreateView;
        vkDestroyImageView = DestroyView;
        vkCreateSampler = CreateSampler;
        vkDestroySampler = DestroySampler;
        vkCmdPipelineBarrier = Barrier;
        vkCmdClearColorImage = ClearColor;
        vkCmdClearDepthStencilImage = ClearDepth;
        vkCreateRenderPass = CreateRenderPass;
        vkDestroyRenderPass = DestroyRenderPass;
        vkCreateFramebuffer = CreateFramebuffer;
        vkDestroyFramebuffer = DestroyFramebuffer;
        vkCmdClearAttachments = CmdClearAttachments;
        // These tests do not read caps from a driver, so the depth-stencil format that depth
        // targets use is set by hand.
        GetGraphicsCaps().vk.depthStencilFormat = VK_FORMAT_D24_UNORM_S8_UINT;
        manager = std::make_unique<VKImageManager>(FakeDevice(), MakeMemoryTable({VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT}),
                                                   nullptr, &queue);
    }
    // The body of this destructor runs after a derived fixture has destroyed its members, so its
    // caches can still reach the record. Queued releases run first, then the manager goes, and the
    // pointer is cleared last because both steps may call the destroy fakes.
    ~VulkanImageTest() override
    {
        queue.DestroyAll();
        manager.reset();
        g_Images = nullptr;
    }

    // A full mip chain for 64x64 has 7 levels, the count several tests below use.
    static constexpr VkExtent3D kExtent = {64, 64, 1};

    ScopedFakeVulkan fake;
    FakeImages made;
    // Declared before the manager, which holds its address, so that it is destroyed after it.
    DeferredReleaseQueue queue{FakeDevice()};
    std::unique_ptr<VKImageManager> manager;
};
} // namespace

TEST_F(VulkanImageTest, AttachmentImagesHaveAViewPerLayerAndMip)
{
    VKImage* array = manager->CreateColorTargetImage(kVKDimension2DArray, 4, kExtent, 0, false, 3, 0, 1);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(made.images.back().arrayLayers, 4u);
    EXPECT_EQ(made.images.back().mipLevels, 3u);
    EXPECT_EQ(made.images.back().usage,
              VkImageUsageFlags(VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT |
                                VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT));
    // Three views, one per mip across the layers, plus 4 layers * 3 mips = 12 single-layer views.
    // The main view is not in this list.
    ASSERT_EQ(array->subresourceViews.Size(), 3u + 12u);
    EXPECT_EQ(made.views[0].viewType, VK_IMAGE_VIEW_TYPE_2D_ARRAY);
    // After the main view: one per mip over every layer, then layer by layer.
    EXPECT_EQ(made.views[1].subresourceRange.baseMipLevel, 0u);
    EXPECT_EQ(made.views[1].subresourceRange.layerCount, 4u);
    // The leading 1 skips the main view. Index 10 is 3 + 2 * 3 + 1: past the three mip views,
    // layer 2, mip 1.
    EXPECT_EQ(made.views[1 + 10].viewType, VK_IMAGE_VIEW_TYPE_2D);
    EXPECT_EQ(made.views[1 + 10].subresourceRange.baseArrayLayer, 2u);
    EXPECT_EQ(made.views[1 + 10].subresourceRange.baseMipLevel, 1u);
    EXPECT_EQ(array->GetView(kVKViewAttachment, -1, 2, 1), array->subresourceViews[10]);
    // Without a slice the view covers the four layers of that mip, so the index is the mip itself.
    EXPECT_EQ(array->GetView(kVKViewAttachment, -1, -1, 1), array->subresourceViews[1]);
    EXPECT_EQ(array->GetView(kVKViewSampled, -1, -1, -1), array->mainView);

    VKImage* mipped = manager->CreateColorTargetImage(kVKDimension2D, 1, kExtent, 0, false, 8, 0, 1);
    // A single layer needs no second set of views: there is one per mip and the index is the mip.
    ASSERT_EQ(mipped->subresourceViews.Size(), 8u);
    EXPECT_EQ(mipped->GetView(kVKViewAttachment, -1, -1, 3), mipped->subresourceViews[3]);
    // A plain texture has its main view alone.
    const size_t before = made.views.size();
    // CreateImage makes no views itself; CreateViews has to follow before the texture can be
    // bound.
    VKImage* texture = manager->CreateImage(kVKDimension2D, 1, kExtent, VK_FORMAT_R8G8B8A8_UNORM, 8,
                                            VK_IMAGE_USAGE_SAMPLED_BIT, 1, false, VK_FORMAT_UNDEFINED);
    texture->CreateViews({}, VK_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(made.views.size(), before + 1);
    EXPECT_TRUE(texture->subresourceViews.Empty());

    // Destruction tells of every view and the image, and frees the memory.
    const size_t views = array->subresourceViews.Size() + 1;
    const VkImage handle = array->image;
    // With false the objects are destroyed at once: the checks follow without the release queue
    // being run.
    array->Release(false);
    EXPECT_EQ(made.destroyedViews.size(), views);
    EXPECT_EQ(made.destroyedImages, std::vector<uint64_t>{uint64_t(handle)});
    mipped->Release(false);
    texture->Release(false);
}

TEST_F(VulkanImageTest, DepthAndStorageTargetsGetTheirOwnViews)
{
    // The argument after the extent selects the depth: 2 takes the depth-stencil format from the
    // caps, 1 takes D16 and 0 means no depth.
    VKImage* depth = manager->CreateDepthTargetImage(kVKDimension2D, 1, kExtent, 2, 1, 0, 1);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(made.images.back().format, VK_FORMAT_D24_UNORM_S8_UINT);
    EXPECT_EQ(depth->aspect, VkImageAspectFlags(VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT));
    // A view read by a shader may name only one of depth and stencil, so a combined format needs a
    // second view with depth alone. Attachments keep using the main view with both aspects.
    ASSERT_NE(depth->depthView, VkImageView(VK_NULL_HANDLE));
    EXPECT_EQ(made.views.back().subresourceRange.aspectMask, VkImageAspectFlags(VK_IMAGE_ASPECT_DEPTH_BIT));
    EXPECT_EQ(depth->GetView(kVKViewSampled, -1, -1, -1), depth->depthView);
    EXPECT_EQ(depth->GetView(kVKViewAttachment, -1, -1, -1), depth->mainView);
    // 16 bits asked for, or no depth at all.
    VKImage* shallow = manager->CreateDepthTargetImage(kVKDimension2D, 1, kExtent, 1, 1, 0, 1);
    EXPECT_EQ(shallow->format, VK_FORMAT_D16_UNORM);
    // D16 has no stencil, so its main view already has a single aspect and no extra view is made.
    EXPECT_EQ(shallow->depthView, VkImageView(VK_NULL_HANDLE));
    EXPECT_EQ(manager->CreateDepthTargetImage(kVKDimension2D, 1, kExtent, 0, 1, 0, 1), nullptr);

    // A storage target in sRGB: a linear image viewed in sRGB where sRGB
    // supports storage, a linear storage view; else linear views alone.
    VKImage* linearOnly =
        manager->CreateColorTargetImage(kVKDimension2D, 1, kExtent, 0, true, 1, VK_IMAGE_USAGE_STORAGE_BIT, 1);
    ASSERT_NE(linearOnly, nullptr);
    // With no sRGB view to create, the image does not need the mutable-format flag.
    EXPECT_EQ(made.images.back().flags & VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT, 0u);
    EXPECT_EQ(linearOnly->viewFormat, VK_FORMAT_R8G8B8A8_UNORM);
    // Where views may leave out the image's storage usage, the sRGB views
    // need no storage in sRGB: a linear image, sRGB views, a linear storage view.
    GetGraphicsCaps().vk.hasViewUsage = true;
    VKImage* narrowed =
        manager->CreateColorTargetImage(kVKDimension2D, 1, kExtent, 0, true, 1, VK_IMAGE_USAGE_STORAGE_BIT, 1);
    // Switched back at once, because the caps are global and would change how the images below are
    // created.
    GetGraphicsCaps().vk.hasViewUsage = false;
    ASSERT_NE(narrowed, nullptr);
    EXPECT_EQ(made.images.back().format, VK_FORMAT_R8G8B8A8_UNORM);
    // Viewing a linear image in sRGB is a format change, which Vulkan allows only for images
    // created with this flag.
    EXPECT_NE(made.images.back().flags & VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT, 0u);
    EXPECT_EQ(narrowed->viewFormat, VK_FORMAT_R8G8B8A8_SRGB);
    EXPECT_EQ(narrowed->storageViewFormat, VK_FORMAT_R8G8B8A8_UNORM);
    narrowed->Release(false);
    // The entry point must be replaced before the cached features are dropped and read again;
    // otherwise the old answers would remain in use. The device handle is a dummy that AllFeatures
    // ignores.
    VulkanEntryPoints::vkGetPhysicalDeviceFormatProperties = AllFeatures;
    ResetFormatProperties();
    InitFormatProperties(reinterpret_cast<VkPhysicalDevice>(uintptr_t(1)));
    VKImage* storage =
        manager->CreateColorTargetImage(kVKDimension2D, 1, kExtent, 0, true, 1, VK_IMAGE_USAGE_STORAGE_BIT, 1);
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(made.images.back().format, VK_FORMAT_R8G8B8A8_UNORM);
    EXPECT_NE(made.images.back().flags & VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT, 0u);
    ASSERT_GE(made.views.size(), 2u);
    // The storage view is created last, so the view before it is the main one.
    EXPECT_EQ(made.views[made.views.size() - 2].format, VK_FORMAT_R8G8B8A8_SRGB);
    EXPECT_EQ(made.views.back().format, VK_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(storage->GetView(kVKViewStorage, -1, -1, -1), storage->storageView);
    depth->Release(false);
    shallow->Release(false);
    storage->Release(false);
    linearOnly->Release(false);
}

TEST_F(VulkanImageTest, SampleCountsRoundUpToPowersOfTwo)
{
    // 3 becomes 4, 5 becomes 8 and 33 becomes 64. Zero gives 1, and 100 is capped at 64, the
    // largest sample count Vulkan has.
    const std::pair<int, uint32_t> cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {8, 8}, {33, 64}, {100, 64}};
    for (const auto& [asked, expected] : cases)
        EXPECT_EQ(RoundSampleCount(asked), expected) << asked;
    VKImage* image = manager->CreateColorTargetImage(kVKDimension2D, 1, kExtent, 0, false, 1, 0, 3);
    EXPECT_EQ(made.images.back().samples, VK_SAMPLE_COUNT_4_BIT);
    // The image stores the rounded count, not the 3 that was asked for.
    EXPECT_EQ(image->samples, 4u);
    image->Release(false);
}

TEST_F(VulkanImageTest, BarriersCoverTheirAccessAndClearsReturnToTheTrackedLayout)
{
    VKCommandRecorder recorder(FakeDevice(), 0);
    recorder.Begin(kRecordingPrimary, VK_NULL_HANDLE, VK_NULL_HANDLE);
    VKImage* target = manager->CreateColorTargetImage(kVKDimensionCube, 6, kExtent, 0, false, 2, 0, 1);
    ASSERT_NE(target, nullptr);
    // Vulkan needs this flag to create cube views of a six-layer image.
    EXPECT_NE(made.images.back().flags & VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT, 0u);
    target->TransitionTo(&recorder, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                         VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
    EXPECT_EQ(target->layout, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    // 0x180 is colour attachment read (0x80) and write (0x100). TransitionTo derives it from the
    // new layout and keeps it as the source access of the next barrier.
    EXPECT_EQ(target->access, VkAccessFlags(0x180));
    // Drops the barrier of the transition above, so indices 0 and 1 are those issued around the
    // clear.
    made.barriers.clear();
    target->ClearColor(&recorder, VkClearColorValue{});
    EXPECT_EQ(made.clears, 1);
    ASSERT_EQ(made.barriers.size(), 2u);
    EXPECT_EQ(made.barriers[0].barrier.newLayout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    EXPECT_EQ(made.barriers[0].barrier.srcAccessMask, VkAccessFlags(0x180));
    EXPECT_EQ(made.barriers[1].barrier.oldLayout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    EXPECT_EQ(made.barriers[1].barrier.newLayout, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    EXPECT_EQ(made.barriers[1].src, VkPipelineStageFlags(VK_PIPELINE_STAGE_TRANSFER_BIT));
    // The caller's next use is not known to the clear, so the return barrier makes each later
    // stage wait for the transfer.
    EXPECT_EQ(made.barriers[1].dst, VkPipelineStageFlags(VK_PIPELINE_STAGE_ALL_COMMANDS_BIT));
    EXPECT_EQ(target->layout, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    for (const FakeImages::Barrier& barrier : made.barriers)
    {
        EXPECT_TRUE(Covers(barrier.src, barrier.barrier.srcAccessMask));
        EXPECT_TRUE(Covers(barrier.dst, barrier.barrier.dstAccessMask));
        // A clear affects the whole image, so its barriers must span the remaining mips as well as
        // the first.
        EXPECT_EQ(barrier.barrier.subresourceRange.levelCount, VK_REMAINING_MIP_LEVELS);
    }

    // One face and one mip of a cube; shader reads from a transfer stage get
    // the shader stages added.
    made.barriers.clear();
    const VkAccessFlags access =
        ImageBarrier(&recorder, *target, VK_ACCESS_TRANSFER_WRITE_BIT, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                     VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_TRANSFER_BIT,
                     VK_PIPELINE_STAGE_TRANSFER_BIT, 3, 5, 1);
    EXPECT_EQ(access, VkAccessFlags(VK_ACCESS_SHADER_READ_BIT));
    ASSERT_EQ(made.barriers.size(), 1u);
    const VkImageSubresourceRange& range = made.barriers[0].barrier.subresourceRange;
    // For a cube the face, 3, selects the layer; the slice argument of 5 has no effect here.
    EXPECT_EQ(range.baseArrayLayer, 3u);
    EXPECT_EQ(range.layerCount, 1u);
    EXPECT_EQ(range.baseMipLevel, 1u);
    EXPECT_EQ(range.levelCount, 1u);
    // The caller passed only the transfer stage, which cannot perform shader reads. Without the
    // added stages the access mask would not be valid for the barrier.
    EXPECT_NE(made.barriers[0].dst & VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, 0u);
    recorder.End();
    target->Release(false);
}

TEST_F(VulkanImageTest, TexturesShareSamplersByKey)
{
    // The id map is global. Remembering whether it existed lets the end of the test destroy it
    // only if this test brought it into being.
    const bool ownMap = GetGfxResourceIdMap() == nullptr;
    CreateGfxResourceIdMap();
    const size_t base = made.samplers.size();
    // The manager creates its default sampler on construction, so the list is not empty at the
    // start.
    ASSERT_EQ(base, 1u);
    // The default sampler: bilinear, repeat, no comparison.
    EXPECT_EQ(made.samplers[0].magFilter, VK_FILTER_LINEAR);
    EXPECT_EQ(made.samplers[0].compareEnable, VK_FALSE);
    EXPECT_EQ(made.samplers[0].addressModeU, VK_SAMPLER_ADDRESS_MODE_REPEAT);

    VKTexture* a = manager->GetTexture(11);
    VKTexture* b = manager->GetTexture(12);
    EXPECT_EQ(manager->GetTexture(11), a);
    EXPECT_EQ(manager->FindTexture(13), nullptr);
    EXPECT_EQ(a->sampler, manager->GetDefaultSampler());
    // Filter 2 gives linear filtering between mips, wrap 1 clamps, anisotropy is 4 and the mip
    // bias -0.5. The final 0 turns on depth comparison, which the default sampler leaves off.
    VKSampler* shared = a->SetSamplerState(2, 1, 4, -0.5f, 0);
    // An identical request from another texture returns the existing sampler, so just one is
    // added.
    EXPECT_EQ(b->SetSamplerState(2, 1, 4, -0.5f, 0), shared);
    ASSERT_EQ(made.samplers.size(), base + 1);
    const VkSamplerCreateInfo& info = made.samplers.back();
    EXPECT_EQ(info.mipmapMode, VK_SAMPLER_MIPMAP_MODE_LINEAR);
    EXPECT_EQ(info.addressModeV, VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE);
    EXPECT_EQ(info.anisotropyEnable, VK_TRUE);
    EXPECT_EQ(info.maxAnisotropy, 4.0f);
    EXPECT_EQ(info.mipLodBias, -0.5f);
    EXPECT_EQ(info.compareEnable, VK_TRUE);
    EXPECT_EQ(info.compareOp, VK_COMPARE_OP_GREATER);
    // The texture has no image yet, so it counts as one mip.
    EXPECT_EQ(info.maxLod, 1.0f);
    // The mip count is part of the key.
    b->SetImage(manager->CreateImage(kVKDimension2D, 1, kExtent, VK_FORMAT_R8G8B8A8_UNORM, 7,
                                     VK_IMAGE_USAGE_SAMPLED_BIT, 1, false, VK_FORMAT_UNDEFINED));
    // Assigning an image puts the texture back on the default sampler; the sampler state has to be
    // set again afterwards.
    EXPECT_EQ(b->sampler, manager->GetDefaultSampler());
    // The arguments are the same as before, but the image has 7 mips instead of none, so a new
    // sampler with maxLod 7 is made.
    EXPECT_NE(b->SetSamplerState(2, 1, 4, -0.5f, 0), shared);
    EXPECT_EQ(made.samplers.back().maxLod, 7.0f);
    // The default, the shared one and the one for 7 mips.
    EXPECT_EQ(manager->GetSamplerCount(), 3u);

    manager->DeleteTexture(12);
    EXPECT_EQ(manager->FindTexture(12), nullptr);
    // Deleting a texture also destroys the image it was given.
    EXPECT_EQ(made.destroyedImages.size(), 1u);
    manager->DeleteTexture(11);
    // Deleting an id that was never created does nothing.
    manager->DeleteTexture(99);
    if (ownMap)
        DestroyGfxResourceIdMap();
}

namespace
{
// Adds an open recording and one 64x32 colour and depth surface, bound together, so a test can
// start at SetTargets.
class VulkanRenderPassTest : public VulkanImageTest
{
protected:
    VulkanRenderPassTest()
    {
        recorder.Begin(kRecordingPrimary, VK_NULL_HANDLE, VK_NULL_HANDLE);
        color.width = depth.width = 64;
        color.height = depth.height = 32;
        color.samples = depth.samples = 1;
        color.colorSurface = 1;
        color.format = depth.format = 1;
        // Size, sample count and format here have to agree with the surface fields set above,
        // because the pass manager works from both.
        color.ownImage = manager->CreateColorTargetImage(kVKDimension2D, 1, {64, 32, 1}, 0, false, 1, 0, 1);
        depth.ownImage = manager->CreateDepthTargetImage(kVKDimension2D, 1, {64, 32, 1}, 2, 1, 0, 1);
        binding.colorCount = 1;
        binding.color[0] = &color;
        binding.depth = &depth;
    }
    ~VulkanRenderPassTest() override
    {
        recorder.End();
        // A test may release an image early and must then null the pointer, or it would be
        // released a second time here. This body runs before the caches are destroyed, so they
        // still exist when the views go.
        if (color.ownImage != nullptr)
            color.ownImage->Release(false);
        if (depth.ownImage != nullptr)
            depth.ownImage->Release(false);
    }

    // Member order matters: the recording keeps a pointer to the recorder and the pass manager
    // keeps pointers to both caches, so those must be declared first.
    VKCommandRecorder recorder{FakeDevice(), 0};
    FakePassRecording recording{&recorder};
    VKRenderPassCache passes{FakeDevice()};
    VKFramebufferCache framebuffers{FakeDevice()};
    VKRenderPassManager targets{&passes, &framebuffers};
    RenderSurfaceVK color{};
    RenderSurfaceVK depth{};
    VKRenderTargetBinding binding;
    const float red[4] = {1, 0, 0, 1};
    // Covers the whole target. A clear over this rectangle can become a load operation, while a
    // smaller one cannot.
    const RectInt full = {0, 0, 64, 32};
};
} // namespace

TEST_F(VulkanRenderPassTest, AFullClearRightAfterSettingTargetsBecomesTheLoadOps)
{
    targets.SetTargets(recording, binding);
    // Setting targets opens no pass. Waiting until the first clear or draw is what lets the clear
    // be folded into the load operations.
    EXPECT_TRUE(recording.begins.empty());
    targets.Clear(recording, kVKClearColor | kVKClearDepth | kVKClearStencil, red, 1.0f, 0, full);
    ASSERT_EQ(recording.begins.size(), 1u);
    // The clear is already done by the load operations, so no separate clear command may follow.
    EXPECT_TRUE(made.attachmentClears.empty());
    ASSERT_EQ(made.renderPasses.size(), 2u);
    // The first pass is the binding's own (LOAD), the one begun clears.
    const std::vector<VkAttachmentDescription>& begun = made.renderPasses[1];
    ASSERT_EQ(begun.size(), 2u);
    EXPECT_EQ(begun[0].loadOp, VK_ATTACHMENT_LOAD_OP_CLEAR);
    EXPECT_EQ(begun[0].format, VK_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(begun[1].loadOp, VK_ATTACHMENT_LOAD_OP_CLEAR);
    EXPECT_EQ(begun[1].stencilLoadOp, VK_ATTACHMENT_LOAD_OP_CLEAR);
    EXPECT_EQ(begun[1].format, VK_FORMAT_D24_UNORM_S8_UINT);
    EXPECT_EQ(made.renderPasses[0][0].loadOp, VK_ATTACHMENT_LOAD_OP_LOAD);
    ASSERT_EQ(recording.clearValues.size(), 2u);
    EXPECT_EQ(recording.clearValues[0].color.float32[0], 1.0f);
    // Depth is reversed: 1.0 is stored as 0.0.
    EXPECT_EQ(recording.clearValues[1].depthStencil.depth, 0.0f);
    EXPECT_EQ(recording.begins[0].renderArea.extent.width, 64u);
    EXPECT_EQ(recording.begins[0].renderArea.extent.height, 32u);
    // The attachments were moved into their layouts before the pass.
    EXPECT_EQ(color.ownImage->layout, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    EXPECT_EQ(depth.ownImage->layout, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL);
    ASSERT_EQ(made.framebuffers.size(), 1u);
    EXPECT_EQ(made.framebuffers[0].attachmentCount, 2u);

    // A second clear in the pass clears the viewport rectangle.
    targets.Clear(recording, kVKClearColor | kVKClearDepth, red, 0.25f, 0, RectInt{4, 2, 16, 8});
    // The pass stays open; only a clear command is added to it.
    EXPECT_EQ(recording.begins.size(), 1u);
    ASSERT_EQ(made.attachmentClears.size(), 1u);
    const FakeImages::ClearAttachments& clear = made.attachmentClears[0];
    ASSERT_EQ(clear.attachments.size(), 2u);
    EXPECT_EQ(clear.attachments[0].aspectMask, VkImageAspectFlags(VK_IMAGE_ASPECT_COLOR_BIT));
    // Stencil was not requested, so its aspect must be absent or the stencil contents would be
    // lost.
    EXPECT_EQ(clear.attachments[1].aspectMask, VkImageAspectFlags(VK_IMAGE_ASPECT_DEPTH_BIT));
    // Reversed depth again: 1 - 0.25 is 0.75.
    EXPECT_EQ(clear.attachments[1].clearValue.depthStencil.depth, 0.75f);
    EXPECT_EQ(clear.rect.rect.offset.x, 4);
    EXPECT_EQ(clear.rect.rect.extent.width, 16u);
    EXPECT_EQ(clear.rect.rect.extent.height, 8u);
    EXPECT_EQ(clear.rect.layerCount, 1u);
    targets.EndPassForRecordingSwitch(recording);
    EXPECT_FALSE(targets.IsPassOpen());
    EXPECT_EQ(recording.ends.size(), 1u);
}

// Ending a pass for a recording switch keeps the depth; ending it before the
// swap chain goes discards it. Either way only an open pass ends.
TEST_F(VulkanRenderPassTest, PassesEndedBeforeTheSwapChainGoesDiscardTheirDepth)
{
    struct Case
    {
        bool discard;
        VkAttachmentStoreOp depthStore;
    };
    // The order matters. The pass cache lives across both cases, so in the second one the load and
    // clear passes already exist, and the pass with discarded depth is the one newly created and
    // found at the back of the list.
    for (const Case c : {Case{false, VK_ATTACHMENT_STORE_OP_STORE}, Case{true, VK_ATTACHMENT_STORE_OP_DONT_CARE}})
    {
        made.renderPasses.clear();
        recording.ends.clear();
        targets.SetTargets(recording, binding);
        targets.Clear(recording, kVKClearColor | kVKClearDepth, red, 1.0f, 0, full);
        ASSERT_TRUE(targets.IsPassOpen());
        // The second call finds no open pass and must not record another end.
        for (int twice = 0; twice < 2; ++twice)
        {
            if (c.discard)
                targets.EndPassDiscardAll(recording);
            else
                targets.EndPassForRecordingSwitch(recording);
        }
        EXPECT_FALSE(targets.IsPassOpen());
        EXPECT_EQ(recording.ends.size(), 1u) << c.discard;
        ASSERT_FALSE(made.renderPasses.empty());
        const std::vector<VkAttachmentDescription>& ended = made.renderPasses.back();
        ASSERT_EQ(ended.size(), 2u);
        // Discarding concerns the depth alone; colour is stored in both cases.
        EXPECT_EQ(ended[0].storeOp, VK_ATTACHMENT_STORE_OP_STORE) << c.discard;
        EXPECT_EQ(ended[1].storeOp, c.depthStore) << c.discard;
    }
}

TEST_F(VulkanRenderPassTest, PartialClearsUseClearAttachmentsAndLoadActionsPersist)
{
    // Load action 1 asks for a clear. No pass is open yet, so it stays pending in the binding.
    binding.colorLoad[0] = 1;
    targets.SetTargets(recording, binding);
    // The same targets again with load 0 keep the clear; store actions are replaced.
    VKRenderTargetBinding again = binding;
    again.colorLoad[0] = 0;
    again.colorStore[0] = 1;
    targets.SetTargets(recording, again);
    // If the repeated call replaced the load action too, the pending clear would be lost before
    // any pass had performed it.
    EXPECT_EQ(targets.GetBinding().colorLoad[0], 1);
    EXPECT_EQ(targets.GetBinding().colorStore[0], 1);
    // The rectangle covers half of the 64x32 target, so a load operation would clear too much. The
    // pass begins with depth loaded and the rectangle is cleared inside it.
    targets.Clear(recording, kVKClearDepth, red, 1.0f, 0, RectInt{0, 0, 32, 32});
    ASSERT_EQ(recording.begins.size(), 1u);
    // The low two bits of this byte hold the load action: 1 for the pending colour clear and 0,
    // plain load, for the depth below.
    EXPECT_EQ(targets.GetPassKey().Entry(0)[2] & 3, 1);
    EXPECT_NE(targets.GetPassKey().Entry(0)[2] & 0x10, 0);
    EXPECT_EQ(targets.GetPassKey().DepthEntry()[2] & 3, 0);
    ASSERT_EQ(made.attachmentClears.size(), 1u);
    EXPECT_EQ(made.attachmentClears[0].attachments.size(), 1u);
    EXPECT_EQ(made.attachmentClears[0].rect.rect.extent.width, 32u);

    // Surfaces with nothing behind them: no entries and no pass.
    RenderSurfaceVK empty{};
    VKRenderTargetBinding none;
    none.colorCount = 1;
    none.color[0] = &empty;
    const RenderPassKey key = MakeRenderPassKey(none, kVKClearColor);
    EXPECT_EQ(key.ColorCount(), 0);
    EXPECT_FALSE(key.HasDepth());
    // A key without attachments yields a null pass, which the manager takes as nothing to begin.
    EXPECT_EQ(passes.Get(key), VkRenderPass(VK_NULL_HANDLE));
    // The open pass ends when the next one would begin; nothing begins and
    // nothing is cleared.
    targets.SetTargets(recording, none);
    // Changing targets leaves the open pass alone; the clear on the next line is what ends it.
    EXPECT_TRUE(recording.ends.empty());
    targets.Clear(recording, kVKClearColor, red, 1.0f, 0, RectInt{0, 0, 0, 0});
    EXPECT_EQ(recording.ends.size(), 1u);
    EXPECT_EQ(recording.begins.size(), 1u);
    EXPECT_FALSE(targets.IsPassOpen());
    EXPECT_EQ(made.attachmentClears.size(), 1u);
}

TEST_F(VulkanRenderPassTest, FramebuffersAreSharedAndDroppedWithTheirViews)
{
    targets.SetTargets(recording, binding);
    targets.BeginRenderPass(recording);
    targets.EndRenderPass(recording, nullptr, 0);
    // A different surface object that refers to the same image. Sharing must follow from the
    // views, not from the surface's address.
    RenderSurfaceVK other = depth;
    VKRenderTargetBinding same = binding;
    same.depth = &other;
    targets.SetTargets(recording, same);
    targets.BeginRenderPass(recording);
    targets.EndRenderPass(recording, nullptr, 0);
    EXPECT_EQ(made.framebuffers.size(), 1u);
    EXPECT_EQ(framebuffers.Size(), 1u);
    EXPECT_EQ(passes.Size(), 1u);
    // The colour image dies: its framebuffer goes with it.
    color.ownImage->Release(false);
    // Keeps the fixture's destructor from releasing the image again.
    color.ownImage = nullptr;
    // A framebuffer must not outlive the views it refers to. Releasing the image therefore removes
    // it from the cache and destroys it, without any call from the test.
    EXPECT_EQ(framebuffers.Size(), 0u);
    EXPECT_EQ(made.destroyedFramebuffers.size(), 1u);
}

TEST_F(VulkanRenderPassTest, TextureTargetsMoveOneSubresourceAndReturnAfterThePass)
{
    VKTexture texture(manager.get());
    texture.image = manager->CreateColorTargetImage(kVKDimension2DArray, 4, {64, 32, 1}, 0, false, 3,
                                                    VK_IMAGE_USAGE_SAMPLED_BIT, 1);
    // Gives the texture a tracked layout to which the pass has to return it.
    texture.image->TransitionTo(&recorder, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_TRANSFER_BIT,
                                VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT);
    RenderSurfaceVK surface = color;
    // The copy takes its size and format from the colour surface, but the image must come from the
    // texture.
    surface.ownImage = nullptr;
    surface.texture = &texture;
    VKRenderTargetBinding slice;
    slice.colorCount = 1;
    slice.color[0] = &surface;
    // Beyond the three mips of the image, so it is clamped to 2, the last one.
    slice.mipLevel = 7;
    slice.depthSlice = 2;
    made.barriers.clear();
    targets.SetTargets(recording, slice);
    EXPECT_EQ(targets.GetBinding().mipLevel, 2);
    targets.BeginRenderPass(recording);
    // One barrier for the one layer and mip being drawn; the other subresources stay readable by
    // shaders.
    ASSERT_EQ(made.barriers.size(), 1u);
    const VkImageMemoryBarrier& to = made.barriers[0].barrier;
    EXPECT_EQ(to.newLayout, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    EXPECT_EQ(to.subresourceRange.baseArrayLayer, 2u);
    EXPECT_EQ(to.subresourceRange.baseMipLevel, 2u);
    ASSERT_EQ(made.framebuffers.size(), 1u);
    // Mip 2 of 64x32 is 64 >> 2 = 16 by 32 >> 2 = 8.
    EXPECT_EQ(made.framebuffers[0].width, 16u);
    EXPECT_EQ(made.framebuffers[0].height, 8u);
    EXPECT_EQ(made.framebuffers[0].layers, 1u);
    targets.EndRenderPass(recording, nullptr, 0);
    ASSERT_EQ(made.barriers.size(), 2u);
    EXPECT_EQ(made.barriers[1].barrier.oldLayout, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    EXPECT_EQ(made.barriers[1].barrier.newLayout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    EXPECT_EQ(made.barriers[1].barrier.subresourceRange.baseMipLevel, 2u);
    // The tracked layout describes the whole image, so it stays the shader-read layout although
    // one subresource was moved away and back.
    EXPECT_EQ(texture.image->layout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
}

namespace
{
// These counters outlive a test, so each test that uses them must reset them first.
int g_ImageCopies = 0, g_ImageBlits = 0, g_ImageResolves = 0;
void CountCopy(VkCommandBuffer, VkImage, VkImageLayout, VkImage, VkImageLayout, uint32_t, const VkImageCopy*)
{
    ++g_ImageCopies;
}
void CountBlit(VkCommandBuffer, VkImage, VkImageLayout, VkImage, VkImageLayout, uint32_t, const VkImageBlit*, VkFilter)
{
    ++g_ImageBlits;
}
void CountResolve(VkCommandBuffer, VkImage, VkImageLayout, VkImage, VkImageLayout, uint32_t, const VkImageResolve*)
{
    ++g_ImageResolves;
}
} // namespace

TEST_F(VulkanImageTest, TransfersReturnImagesToTheirLayoutsAndOrderEveryLaterStage)
{
    ScopedVulkanGlobals globals;
    using namespace VulkanEntryPoints;
    vkGetPhysicalDeviceFormatProperties = AllFeatures;
    // Runs after the entry point is replaced, so the features it reads allow the blits below.
    InitFormatProperties(reinterpret_cast<VkPhysicalDevice>(uintptr_t(1)));
    vkCmdCopyImage = CountCopy;
    vkCmdBlitImage = CountBlit;
    vkCmdResolveImage = CountResolve;
    g_ImageCopies = g_ImageBlits = g_ImageResolves = 0;
    VKCommandRecorder recorder(FakeDevice(), 0);
    recorder.Begin(kRecordingPrimary, VK_NULL_HANDLE, VK_NULL_HANDLE);
    VKImage* rgba = manager->CreateColorTargetImage(kVKDimension2D, 1, kExtent, 0, false, 1, 0, 1);
    VKImage* other = manager->CreateColorTargetImage(kVKDimension2D, 1, kExtent, 0, false, 1, 0, 1);
    // Format 2 differs from format 0, so moving texels between the two takes a blit. The 7 mips
    // are the full chain for 64x64.
    VKImage* half = manager->CreateColorTargetImage(kVKDimension2D, 1, kExtent, 2, false, 7, 0, 1);
    VKImage* msaa = manager->CreateColorTargetImage(kVKDimension2D, 1, kExtent, 0, false, 1, 0, 4);
    for (VKImage* image : {rgba, other, half})
        image->TransitionTo(&recorder, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT,
                            VK_PIPELINE_STAGE_ALL_COMMANDS_BIT);
    // Deliberately a different layout from the others, so the test covers returning to both the
    // shader-read and the attachment layout.
    msaa->TransitionTo(&recorder, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT,
                       VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT);
    made.barriers.clear();

    CopyImageRegion(&recorder, *rgba, 0, 0, {8, 8, 0}, {100, 100, 1}, *other, 0, 0, {0, 0, 0});
    EXPECT_TRUE(CopyOrBlitImageRegion(&recorder, *rgba, 0, 0, {0, 0, 0}, {16, 16, 1}, *half, 0, 1, {0, 0, 0}));
    ResolveImageMip(&recorder, *msaa, *other, 0, 0);
    GenerateMipsByBlit(&recorder, *half, -1);
    // The returned 7 matches the mip count, although the whole chain is copied by one command.
    EXPECT_EQ(CopyWholeImage(&recorder, *half, *half), 7u);
    // One from the region copy and one from the whole-image copy.
    EXPECT_EQ(g_ImageCopies, 2);
    // One blit converts between the two formats, and six build mips 1 to 6, each from the level
    // above it.
    EXPECT_EQ(g_ImageBlits, 1 + 6);
    EXPECT_EQ(g_ImageResolves, 1);

    ASSERT_FALSE(made.barriers.empty());
    for (const FakeImages::Barrier& barrier : made.barriers)
    {
        EXPECT_TRUE(Covers(barrier.src, barrier.barrier.srcAccessMask)) << std::hex << barrier.src;
        EXPECT_TRUE(Covers(barrier.dst, barrier.barrier.dstAccessMask)) << std::hex << barrier.dst;
        // Back to a tracked layout: every later stage waits for the transfer.
        const VkImageLayout back = barrier.barrier.newLayout;
        if (back == VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL || back == VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL)
        {
            // A narrower mask would let a stage outside it read the image before the transfer has
            // finished.
            EXPECT_EQ(barrier.dst, VkPipelineStageFlags(VK_PIPELINE_STAGE_ALL_COMMANDS_BIT));
        }
    }
    for (VKImage* image : {rgba, other, half})
        EXPECT_EQ(image->layout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    EXPECT_EQ(msaa->layout, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    // An image never used has no layout to go back to: it stays where the copy put it.
    VKImage* fresh = manager->CreateColorTargetImage(kVKDimension2D, 1, kExtent, 0, false, 1, 0, 1);
    CopyImageRegion(&recorder, *rgba, 0, 0, {0, 0, 0}, {4, 4, 1}, *fresh, 0, 0, {0, 0, 0});
    EXPECT_EQ(fresh->layout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    for (VKImage* image : {rgba, other, half, msaa, fresh})
        image->Release(false);
}

namespace
{
VkImageBlit g_LastBlit = {};
VkFilter g_LastBlitFilter = VK_FILTER_NEAREST;
// Replaces CountBlit where the arguments matter. It keeps a region only when the command has
// exactly one, while the filter is kept each time.
void CaptureBlit(VkCommandBuffer, VkImage, VkImageLayout, VkImage, VkImageLayout, uint32_t count,
                 const VkImageBlit* regions, VkFilter filter)
{
    ++g_ImageBlits;
    if (count == 1)
        g_LastBlit = regions[0];
    g_LastBlitFilter = filter;
}
} // namespace

// An explicit corner-box blit between mips: the boxes as given, filtered
// linearly, both images back in their layouts; a mip past either chain
// records nothing.
TEST_F(VulkanImageTest, CornerBoxBlitsKeepTheirBoxesAndFilterLinearly)
{
    ScopedVulkanGlobals globals;
    using namespace VulkanEntryPoints;
    vkGetPhysicalDeviceFormatProperties = AllFeatures;
    InitFormatProperties(reinterpret_cast<VkPhysicalDevice>(uintptr_t(1)));
    vkCmdBlitImage = CaptureBlit;
    g_ImageBlits = 0;
    VKCommandRecorder recorder(FakeDevice(), 0);
    recorder.Begin(kRecordingPrimary, VK_NULL_HANDLE, VK_NULL_HANDLE);
    VKImage* source = manager->CreateColorTargetImage(kVKDimension2D, 1, kExtent, 0, false, 3, 0, 1);
    VKImage* target = manager->CreateColorTargetImage(kVKDimension2D, 1, kExtent, 0, false, 2, 0, 1);
    for (VKImage* image : {source, target})
        image->TransitionTo(&recorder, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT,
                            VK_PIPELINE_STAGE_ALL_COMMANDS_BIT);
    // Mip 1 of a 64x64 image is 32x32, so both boxes fit. The z range of 0 to 1 is what Vulkan
    // requires for 2D images.
    const VkOffset3D from[2] = {{2, 4, 0}, {30, 20, 1}};
    // The first corner has the larger x. The corners must reach the driver unsorted, because their
    // order is what tells Vulkan to mirror.
    const VkOffset3D to[2] = {{10, 0, 0}, {0, 8, 1}}; // mirrored in x
    BlitImageRegion(&recorder, *source, 0, 1, from, *target, 0, 1, to);
    ASSERT_EQ(g_ImageBlits, 1);
    EXPECT_EQ(g_LastBlitFilter, VK_FILTER_LINEAR);
    EXPECT_EQ(g_LastBlit.srcSubresource.mipLevel, 1u);
    EXPECT_EQ(g_LastBlit.dstSubresource.mipLevel, 1u);
    EXPECT_EQ(g_LastBlit.srcOffsets[1].x, 30);
    EXPECT_EQ(g_LastBlit.srcOffsets[0].y, 4);
    EXPECT_EQ(g_LastBlit.dstOffsets[0].x, 10);
    EXPECT_EQ(g_LastBlit.dstOffsets[1].x, 0);
    for (VKImage* image : {source, target})
        EXPECT_EQ(image->layout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    // The source has mips 0 to 2 and the target 0 and 1, so mip 3 and mip 2 are each one past the
    // end. The third call has no recorder; like the other two it must record nothing.
    BlitImageRegion(&recorder, *source, 0, 3, from, *target, 0, 0, to);
    BlitImageRegion(&recorder, *source, 0, 0, from, *target, 0, 2, to);
    BlitImageRegion(nullptr, *source, 0, 0, from, *target, 0, 0, to);
    EXPECT_EQ(g_ImageBlits, 1);
    for (VKImage* image : {source, target})
        image->Release(false);
}
