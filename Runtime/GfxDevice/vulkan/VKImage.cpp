/*
 * Creates images with their memory and views, records layout changes and clears on them, and keeps
 * textures by id and samplers by key. The functions for textures and render targets choose format
 * and usage, then call CreateImage for handle and memory and CreateViews for the views, in that
 * order, because the views are built from the fields CreateImage fills in. An image remembers the
 * layout and accesses of its last recorded transition, and the next barrier takes its source side
 * from them. A texture releases its image when it goes, while its sampler belongs to the manager
 * and is shared by all textures with the same key.
 */
#include "Runtime/GfxDevice/vulkan/VKImage.h"

#include <cstring>
#include <new>
#include <xxhash.h>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/GfxDevice/Core/GfxResourceIdMap.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/vulkan/VKCommandRecorder.h"
#include "Runtime/GfxDevice/vkloader/VKEntryPoints.h"
#include "Runtime/GfxDevice/vulkan/VKFormats.h"
#include "Runtime/GfxDevice/vulkan/VKResourceListener.h"

using namespace VulkanEntryPoints;

namespace
{
constexpr const char kImageSource[] = "Runtime/GfxDevice/vulkan/VKImage";
constexpr uint32_t kSamplerHashSeed = 0x8F37154B;
// Only images with one of these usages get views of single slices and mips: a framebuffer
// attachment must be a view of exactly one mip level.
constexpr VkImageUsageFlags kAttachmentUsage =
    VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
// All zero is the identity mapping, as VK_COMPONENT_SWIZZLE_IDENTITY is 0.
constexpr VkComponentMapping kIdentity = {};

// Constructs an object in memory from the labelled allocator. Such an object must never meet a
// plain delete: textures are destroyed by hand and freed with LabelFree, images and samplers go
// through VKResource.
template <typename T> T* MakeLabelled(auto&&... arguments)
{
    void* memory = LabelAllocAligned(sizeof(T), kMemGfxDevice, 16, __FILE__, __LINE__);
    return new (memory) T(arguments...);
}

VkImageViewType ViewTypeOf(int dimension)
{
    switch (dimension)
    {
    case kVKDimension3D:
        return VK_IMAGE_VIEW_TYPE_3D;
    case kVKDimensionCube:
        return VK_IMAGE_VIEW_TYPE_CUBE;
    case kVKDimension2DArray:
        return VK_IMAGE_VIEW_TYPE_2D_ARRAY;
    case kVKDimensionCubeArray:
        return VK_IMAGE_VIEW_TYPE_CUBE_ARRAY;
    default:
        return VK_IMAGE_VIEW_TYPE_2D;
    }
}

// Names the formats with both aspects. A shader can sample only one aspect through a view, so
// these need a separate depth view; a format with depth alone is served by the main view.
bool IsDepthStencilViewFormat(VkFormat format)
{
    return format == VK_FORMAT_D16_UNORM_S8_UINT || format == VK_FORMAT_D24_UNORM_S8_UINT ||
           format == VK_FORMAT_D32_SFLOAT_S8_UINT;
}

// The array slice a face or layer argument names for the dimension.
int SliceOf(int dimension, int face, int layer)
{
    // For cubes and arrays a -1 passes through and means all slices to the callers. A plain 2D
    // image answers 0 whatever is passed.
    if (dimension == kVKDimensionCube)
        return face;
    if (dimension == kVKDimension3D || dimension == kVKDimension2DArray || dimension == kVKDimensionCubeArray)
        return layer;
    return 0;
}

// Widens a stage mask so that it can perform the accesses; TOP_OF_PIPE and
// BOTTOM_OF_PIPE perform none.
VkPipelineStageFlags CoverAccess(VkPipelineStageFlags stages, VkAccessFlags access)
{
    if (access == 0 || (stages & VK_PIPELINE_STAGE_ALL_COMMANDS_BIT) != 0)
        return stages;
    const VkPipelineStageFlags needed = GetAccessStages(access);
    VkPipelineStageFlags covered = stages;
    // Spells out what ALL_GRAPHICS stands for, for the comparison only; the stages returned are
    // built from the caller's mask. Compute is not among them, so ALL_GRAPHICS with a shader read
    // (0x20) comes back with the vertex, fragment and compute bits added, while with colour
    // attachment access (0x180) it comes back unchanged.
    if ((stages & VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT) != 0)
        covered |= VK_PIPELINE_STAGE_DRAW_INDIRECT_BIT | VK_PIPELINE_STAGE_VERTEX_INPUT_BIT |
                   VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT |
                   VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT |
                   VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    if ((needed & VK_PIPELINE_STAGE_ALL_COMMANDS_BIT) != 0)
        return stages | VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
    // If one needed stage is missing, the whole needed set is added, which can only make the
    // barrier wait for more.
    return (covered & needed) == needed ? stages : (stages | needed);
}
} // namespace

// The accesses an image may see while it is in a layout. ImageBarrier uses them as the destination
// mask, and the image keeps them as the source mask of its next barrier, so an access left out
// here is not covered by either. Layouts not listed, UNDEFINED among them, answer 0.
VkAccessFlags GetLayoutAccess(VkImageLayout layout)
{
    switch (layout)
    {
    case VK_IMAGE_LAYOUT_GENERAL:
        // Shader read and write (0x20, 0x40), colour attachment read and write (0x80, 0x100) and
        // transfer read and write (0x800, 0x1000).
        return 0x19E0;
    case VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL:
        return 0x180;
    case VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL:
        return 0x600;
    case VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL:
        return 0x200;
    case VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL:
        return 0x20;
    case VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL:
        return 0x800;
    case VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL:
        return 0x1000;
    case VK_IMAGE_LAYOUT_PRESENT_SRC_KHR:
        // Memory read, for which GetAccessStages answers ALL_COMMANDS, so a barrier to or from the
        // present layout is widened to that stage.
        return 0x8000;
    default:
        return 0;
    }
}

// Adds up the stages of each access bit that is set. GetLayoutAccess's mask for GENERAL, 0x19E0,
// gives vertex, fragment, compute, colour output and transfer; no access gives no stage.
VkPipelineStageFlags GetAccessStages(VkAccessFlags access)
{
    VkPipelineStageFlags stages = 0;
    if ((access & VK_ACCESS_INDIRECT_COMMAND_READ_BIT) != 0)
        stages |= VK_PIPELINE_STAGE_DRAW_INDIRECT_BIT;
    if ((access & (VK_ACCESS_INDEX_READ_BIT | VK_ACCESS_VERTEX_ATTRIBUTE_READ_BIT)) != 0)
        stages |= VK_PIPELINE_STAGE_VERTEX_INPUT_BIT;
    if ((access & (VK_ACCESS_UNIFORM_READ_BIT | VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT)) != 0)
        stages |= VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT |
                  VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT;
    if ((access & VK_ACCESS_INPUT_ATTACHMENT_READ_BIT) != 0)
        stages |= VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT;
    if ((access & (VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT)) != 0)
        stages |= VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    if ((access & (VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT)) != 0)
        stages |= VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
    if ((access & (VK_ACCESS_TRANSFER_READ_BIT | VK_ACCESS_TRANSFER_WRITE_BIT)) != 0)
        stages |= VK_PIPELINE_STAGE_TRANSFER_BIT;
    if ((access & (VK_ACCESS_HOST_READ_BIT | VK_ACCESS_HOST_WRITE_BIT)) != 0)
        stages |= VK_PIPELINE_STAGE_HOST_BIT;
    if ((access & (VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT)) != 0)
        stages |= VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
    return stages;
}

// Rounds up to a power of two and stops at 64: 3 gives 4, 8 stays 8, 100 gives 64, and 0 or less
// gives 1. The result can be cast to VkSampleCountFlagBits, whose values equal the counts. Whether
// the device supports the count is not asked.
uint32_t RoundSampleCount(int samples)
{
    if (samples <= 1)
        return 1;
    uint32_t rounded = 1;
    while (rounded < uint32_t(samples) && rounded < 64)
        rounded <<= 1;
    return rounded;
}

// Records one barrier and returns its destination accesses. The image's own layout and access are
// left as they were, so a caller that means the change to last must store both, as TransitionTo
// does. A mip of -1 takes in all mips, and a slice of -1 all layers.
VkAccessFlags ImageBarrier(VKCommandRecorder* recorder, const VKImage& image, VkAccessFlags srcAccess,
                           VkImageLayout oldLayout, VkImageLayout newLayout, VkPipelineStageFlags srcStage,
                           VkPipelineStageFlags dstStage, int face, int layer, int mip)
{
    const VkAccessFlags dstAccess = GetLayoutAccess(newLayout);
    VkImageMemoryBarrier barrier = {};
    barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    barrier.srcAccessMask = srcAccess;
    barrier.dstAccessMask = dstAccess;
    barrier.oldLayout = oldLayout;
    barrier.newLayout = newLayout;
    // Equal family indices mean that the image does not change its queue family.
    barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image.image;
    barrier.subresourceRange.aspectMask = image.aspect;
    barrier.subresourceRange.baseMipLevel = mip < 0 ? 0 : uint32_t(mip);
    barrier.subresourceRange.levelCount = mip < 0 ? VK_REMAINING_MIP_LEVELS : 1;
    // For a cube, face 2 with mip 1 gives array layer 2 and level 1, one of each; face -1 takes
    // all layers from 0.
    const int slice = SliceOf(image.dimension, face, layer);
    barrier.subresourceRange.baseArrayLayer = slice < 0 ? 0 : uint32_t(slice);
    barrier.subresourceRange.layerCount = slice < 0 ? VK_REMAINING_ARRAY_LAYERS : 1;
    // Vulkan demands that each access in a mask can be performed by a stage in the matching stage
    // mask, so both sides are widened first.
    recorder->ImageBarriers(CoverAccess(srcStage, srcAccess), CoverAccess(dstStage, dstAccess), 1, &barrier);
    return dstAccess;
}

VKImage::VKImage(DeferredReleaseQueue* queue, VKMemoryAllocator* allocator, VkDevice device)
    : VKResource(queue), m_Allocator(allocator), m_Device(device)
{
}

void VKImage::DestroyView(VkImageView view)
{
    if (view == VK_NULL_HANDLE)
        return;
    // As with every handle here that has listeners, the notice goes out before the destroy call,
    // after which the driver may reuse the value.
    GetResourceListenerRegistry().NotifyImageViewDestroyed(view);
    vkDestroyImageView(m_Device, view, nullptr);
}

// Takes things down in reverse order of dependence: the views refer to the image, and the image is
// bound to the memory.
VKImage::~VKImage()
{
    DestroyView(mainView);
    DestroyView(storageView);
    DestroyView(depthView);
    for (VkImageView view : subresourceViews)
        DestroyView(view);
    subresourceViews.Clear();
    if (image != VK_NULL_HANDLE)
    {
        GetResourceListenerRegistry().NotifyImageDestroyed(image);
        vkDestroyImage(m_Device, image, nullptr);
    }
    // The allocation is empty when CreateImage gave up for lack of memory; then there is nothing
    // to free.
    if (!allocation.IsEmpty() && m_Allocator != nullptr)
        m_Allocator->Free(m_Device, allocation);
}

VkImageView VKImage::MakeView(VkImageViewType type, VkFormat format_, VkImageAspectFlags aspect_,
                              const VkComponentMapping& components, uint32_t baseMip, uint32_t mipCount,
                              uint32_t baseLayer, uint32_t layerCount)
{
    VkImageViewCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    info.image = image;
    info.viewType = type;
    info.format = format_;
    info.components = components;
    info.subresourceRange = {aspect_, baseMip, mipCount, baseLayer, layerCount};
    // A view in another format than the storage view's (an sRGB view of a
    // linear storage image) is not a storage view.
    VkImageViewUsageCreateInfo viewUsage = {};
    // A view inherits the image's usage unless told otherwise, and its format must support that
    // usage. The chained structure takes out the storage bit; it is declared outside this block
    // because pNext must still point to it at the create call.
    if ((usage & VK_IMAGE_USAGE_STORAGE_BIT) != 0 && format_ != storageViewFormat && GetGraphicsCaps().vk.hasViewUsage)
    {
        viewUsage.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_USAGE_CREATE_INFO;
        viewUsage.usage = usage & ~VkImageUsageFlags(VK_IMAGE_USAGE_STORAGE_BIT);
        info.pNext = &viewUsage;
    }
    VkImageView view = VK_NULL_HANDLE;
    CheckVkResult(vkCreateImageView(m_Device, &info, nullptr, &view), kImageSource, __LINE__);
    return view;
}

// To be called once, after the image's fields are set: the views made here overwrite the handles
// without destroying older ones.
void VKImage::CreateViews(const VkComponentMapping& viewComponents, VkFormat storageFormat)
{
    components = viewComponents;
    // Must be set before the first MakeView, which compares each view's format with it to decide
    // about the storage usage.
    storageViewFormat = storageFormat;
    const VkImageViewType type = ViewTypeOf(dimension);
    const bool storage = (usage & VK_IMAGE_USAGE_STORAGE_BIT) != 0;
    mainView = MakeView(type, viewFormat, aspect, components, 0, mips, 0, layers);
    if (storage)
        storageView = MakeView(type, storageViewFormat, aspect, components, 0, mips, 0, layers);
    if (IsDepthStencilViewFormat(viewFormat))
        depthView = MakeView(type, viewFormat, VK_IMAGE_ASPECT_DEPTH_BIT, components, 0, mips, 0, layers);
    // With a single layer and mip, the main view already is the attachment view.
    if ((usage & kAttachmentUsage) == 0 || (layers <= 1 && mips <= 1))
        return;
    const bool both = layers > 1 && mips > 1;
    // With several layers and several mips the list begins with one view per mip over all layers,
    // followed by one view per layer and mip. 6 layers and 3 mips give 3 + 18 = 21 views.
    // Otherwise the first group is left out.
    subresourceViews.Reserve(layers * mips + (both ? mips : 0));
    if (both)
        for (uint32_t mip = 0; mip < mips; ++mip)
            subresourceViews.PushBack(MakeView(type, viewFormat, aspect, components, mip, 1, 0, layers));
    // The layer is the outer loop, so the mips of one layer lie side by side; GetView computes its
    // index from this order.
    for (uint32_t layer = 0; layer < layers; ++layer)
        for (uint32_t mip = 0; mip < mips; ++mip)
            subresourceViews.PushBack(
                MakeView(VK_IMAGE_VIEW_TYPE_2D, viewFormat, aspect, components, mip, 1, layer, 1));
}

// Finds a view that CreateViews made; it never creates one. The storage view is null for an image
// without storage usage.
VkImageView VKImage::GetView(int kind, int face, int layer, int mip) const
{
    if (kind == kVKViewSampled)
        return depthView != VK_NULL_HANDLE ? depthView : mainView;
    if (kind == kVKViewStorage)
        return storageView;
    if (layers == 1 && mips == 1)
        return mainView;
    const int slice = SliceOf(dimension, face, layer);
    const int mipIndex = mip < 0 ? 0 : mip;
    size_t index;
    // The + 1 skips the views over all layers at the front of the list. With 6 layers and 3 mips,
    // slice 2 and mip 1 give (2 + 1) * 3 + 1 = 10, while slice -1 and mip 1 give 1, the view of
    // that mip across all layers.
    if (layers > 1 && mips > 1)
        index = slice == -1 ? size_t(mipIndex) : size_t(slice + 1) * mips + mipIndex;
    else
    {
        // The list has no group over all layers in this case, so a request for all slices gets the
        // main view.
        if (slice == -1)
            return mainView;
        index = size_t(slice) * mips + mipIndex;
    }
    // A slice or mip beyond the list answers null, as does an image whose usage gave it no list.
    return index < subresourceViews.Size() ? subresourceViews[index] : VK_NULL_HANDLE;
}

// Moves the whole image and stores the new state at once, at recording and not at execution. The
// source side of the next barrier is therefore right only if commands are recorded in the order in
// which they will run. A barrier is recorded even if the layout stays the same.
void VKImage::TransitionTo(VKCommandRecorder* recorder, VkImageLayout newLayout, VkPipelineStageFlags srcStage,
                           VkPipelineStageFlags dstStage)
{
    access = ImageBarrier(recorder, *this, access, layout, newLayout, srcStage, dstStage, -1, -1, -1);
    layout = newLayout;
}

void VKImage::ClearColor(VKCommandRecorder* recorder, const VkClearColorValue& color)
{
    // The returned accesses are dropped on purpose: layout still holds the state to go back to
    // after the clear.
    ImageBarrier(recorder, *this, access, layout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                 VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, -1, -1, -1);
    const VkImageSubresourceRange range = {aspect, 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
    recorder->ClearColorImage(image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &color, 1, &range);
    // An image never transitioned has no layout to go back to: it stays a
    // transfer destination.
    if (layout == VK_IMAGE_LAYOUT_UNDEFINED)
    {
        layout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
        access = VK_ACCESS_TRANSFER_WRITE_BIT;
        return;
    }
    // Returns to the earlier layout, waiting for the clear's write. The destination is
    // ALL_COMMANDS because it isn't known here which stage uses the image next.
    access = ImageBarrier(recorder, *this, VK_ACCESS_TRANSFER_WRITE_BIT, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, layout,
                          VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, -1, -1, -1);
}

void VKImage::ClearDepthStencil(VKCommandRecorder* recorder, float depth, uint32_t stencil)
{
    ImageBarrier(recorder, *this, access, layout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                 VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, -1, -1, -1);
    const VkClearDepthStencilValue value = {depth, stencil};
    // The aspect comes from the image's format, so the stencil value matters only for a format
    // that has stencil.
    const VkImageSubresourceRange range = {aspect, 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
    recorder->ClearDepthStencilImage(image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &value, 1, &range);
    // UNDEFINED is not allowed as the new layout of a barrier, so here too the image is left as a
    // transfer destination and its state is stored to match.
    if (layout == VK_IMAGE_LAYOUT_UNDEFINED)
    {
        layout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
        access = VK_ACCESS_TRANSFER_WRITE_BIT;
        return;
    }
    access = ImageBarrier(recorder, *this, VK_ACCESS_TRANSFER_WRITE_BIT, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, layout,
                          VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, -1, -1, -1);
}

// Packs the sampler state into 64 bits: anisotropy in bits 0 to 7, maximum LOD in 8 to 15, filter
// in 16 and 17, comparison in 18 and 19, clamp in 20 and the bias in the upper half. Values too
// large for their field are cut, so an anisotropy of 256 would become 0.
SamplerKey SamplerKey::Make(uint32_t anisotropy, uint32_t maxLod, uint32_t filter, uint32_t comparison, bool clamp,
                            float bias)
{
    uint32_t biasBits = 0;
    // The bias is copied bit by bit, so Bias() gives back exactly the same float. Two values that
    // compare equal but differ in bits, 0.0 and -0.0, make different keys.
    memcpy(&biasBits, &bias, sizeof(biasBits));
    SamplerKey key;
    key.bits = uint64_t(anisotropy & 0xFF) | (uint64_t(maxLod & 0xFF) << 8) | (uint64_t(filter & 0x3) << 16) |
               (uint64_t(comparison & 0x3) << 18) | (uint64_t(clamp ? 1 : 0) << 20) | (uint64_t(biasBits) << 32);
    return key;
}

float SamplerKey::Bias() const
{
    const uint32_t biasBits = uint32_t(bits >> 32);
    float bias = 0.0f;
    memcpy(&bias, &biasBits, sizeof(bias));
    return bias;
}

VKSampler::VKSampler(VkDevice device_, SamplerKey key_) : VKResource(nullptr), key(key_), device(device_)
{
    VkSamplerCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
    // Filter 0 is nearest throughout, 1 is linear within a mip and nearest between mips, and 2 is
    // linear in both.
    info.magFilter = info.minFilter = key.Filter() == 0 ? VK_FILTER_NEAREST : VK_FILTER_LINEAR;
    info.mipmapMode = key.Filter() == 2 ? VK_SAMPLER_MIPMAP_MODE_LINEAR : VK_SAMPLER_MIPMAP_MODE_NEAREST;
    info.addressModeU = info.addressModeV = info.addressModeW =
        key.Clamp() ? VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE : VK_SAMPLER_ADDRESS_MODE_REPEAT;
    info.mipLodBias = key.Bias();
    info.anisotropyEnable = key.Anisotropy() > 1 ? VK_TRUE : VK_FALSE;
    info.maxAnisotropy = float(key.Anisotropy());
    // Comparison 0 is the one that turns the depth compare on; any other value gives an ordinary
    // sampler, for which Vulkan ignores compareOp.
    info.compareEnable = key.Comparison() == 0 ? VK_TRUE : VK_FALSE;
    info.compareOp = key.Comparison() == 0 ? VK_COMPARE_OP_GREATER : VK_COMPARE_OP_NEVER;
    info.minLod = 0.0f;
    info.maxLod = float(key.MaxLod());
    vkCreateSampler(device, &info, nullptr, &sampler);
}

VKSampler::~VKSampler()
{
    if (sampler != VK_NULL_HANDLE)
        vkDestroySampler(device, sampler, nullptr);
}

// Starting with the default sampler gives the texture one to bind before any state has been set.
VKTexture::VKTexture(VKImageManager* manager_) : manager(manager_), sampler(manager_->GetDefaultSampler()) {}

VKTexture::~VKTexture()
{
    // Only the image is released. The sampler may be in use by other textures and stays with the
    // manager.
    if (image != nullptr)
        image->Release(false);
}

VKSampler* VKTexture::SetSamplerState(uint32_t filter, uint32_t wrap, uint32_t anisotropy, float bias,
                                      uint32_t comparison)
{
    // The maximum LOD is the image's mip count, so this has to be called after SetImage; without
    // an image it is 1.
    const uint32_t maxLod = image != nullptr ? image->mips : 1;
    const SamplerKey key = SamplerKey::Make(anisotropy, maxLod, filter, comparison, wrap == 1, bias);
    // An unchanged key keeps the sampler and spares the locked look-up.
    if (sampler == nullptr || !(sampler->key == key))
        sampler = manager->GetSampler(key);
    return sampler;
}

// Gives up the old image and takes the new one without adding a reference, so the caller's
// reference passes to the texture. Setting the same image again releases nothing.
void VKTexture::SetImage(VKImage* newImage)
{
    if (image != nullptr && image != newImage)
        image->Release(false);
    image = newImage;
    // The old sampler's maximum LOD came from the previous image's mip count, so the sampler state
    // has to be set again after this.
    sampler = manager->GetDefaultSampler();
}

uint32_t VKImageManager::KeyTraits::Hash(const SamplerKey& key)
{
    return XXH32(&key.bits, sizeof(key.bits), kSamplerHashSeed);
}

VKImageManager::VKImageManager(VkDevice device, const VkPhysicalDeviceMemoryProperties& memoryProperties,
                               VKBufferManager* bufferManager, DeferredReleaseQueue* releaseQueue)
    : m_Device(device), m_MemoryProperties(memoryProperties), m_BufferManager(bufferManager),
      m_ReleaseQueue(releaseQueue)
{
    // Linear within a mip, repeating, without anisotropy or comparison; the key's bits are
    // 0x90101. The sampler lives in the map like any other and is destroyed with it.
    m_DefaultSampler = GetSampler(SamplerKey::Make(1, 1, 1, 2, false, 0.0f));
}

VKImageManager::~VKImageManager()
{
    // Textures hold plain pointers to these samplers, so none may be used once the manager is
    // gone.
    m_Samplers.ForEach([](const SamplerKey&, VKSampler* sampler) { VKResource::Destroy(sampler); });
    m_Samplers.Clear();
}

// Looks under the read lock first, which is enough for a sampler that exists, and takes the write
// lock only to add one. The pointer is used after unlocking, which relies on samplers staying in
// the map as long as the manager lives.
VKSampler* VKImageManager::GetSampler(SamplerKey key)
{
    m_SamplerLock.ReadLock();
    VKSampler* const* found = m_Samplers.Find(key);
    VKSampler* sampler = found != nullptr ? *found : nullptr;
    m_SamplerLock.ReadUnlock();
    if (sampler != nullptr)
        return sampler;
    m_SamplerLock.WriteLock();
    // Another thread may have added the key between the two locks. Without this second look there
    // would be two samplers for one key, and the map's entry would no longer be the only owner.
    found = m_Samplers.Find(key);
    sampler = found != nullptr ? *found : nullptr;
    if (sampler == nullptr)
    {
        sampler = MakeLabelled<VKSampler>(m_Device, key);
        m_Samplers.Insert(key, sampler);
    }
    m_SamplerLock.WriteUnlock();
    return sampler;
}

size_t VKImageManager::GetSamplerCount()
{
    m_SamplerLock.ReadLock();
    const size_t count = m_Samplers.Size();
    m_SamplerLock.ReadUnlock();
    return count;
}

// Makes the image and binds its memory, but makes no views; the caller adds them if it needs any.
// Null means an undefined format, a failed creation or no memory.
VKImage* VKImageManager::CreateImage(int dimension, uint32_t layers, VkExtent3D extent, VkFormat format, uint32_t mips,
                                     VkImageUsageFlags usage, uint32_t samples, bool linearTiling, VkFormat viewFormat)
{
    if (format == VK_FORMAT_UNDEFINED)
        return nullptr;
    VkImageCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    // Vulkan allows cube views only on images made with this flag; the layer count, six per cube,
    // is the caller's to get right.
    if (dimension == kVKDimensionCube || dimension == kVKDimensionCubeArray)
        info.flags |= VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT;
    // Without this flag, a view in another format than the image's would be invalid.
    if (viewFormat != VK_FORMAT_UNDEFINED && viewFormat != format)
        info.flags |= VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT;
    info.imageType = dimension == kVKDimension3D ? VK_IMAGE_TYPE_3D : VK_IMAGE_TYPE_2D;
    info.format = format;
    info.extent = extent;
    info.mipLevels = mips;
    info.arrayLayers = layers;
    info.samples = VkSampleCountFlagBits(samples);
    info.tiling = linearTiling ? VK_IMAGE_TILING_LINEAR : VK_IMAGE_TILING_OPTIMAL;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    VkImage handle = VK_NULL_HANDLE;
    vkCreateImage(m_Device, &info, nullptr, &handle);
    if (handle == VK_NULL_HANDLE)
        return nullptr;

    VKImage* image = MakeLabelled<VKImage>(m_ReleaseQueue, &m_Allocator, m_Device);
    // Set at once, so that destroying the object on the failure path below also destroys the
    // handle.
    image->image = handle;
    image->linearTiling = linearTiling;
    image->imageType = info.imageType;
    image->samples = samples;
    image->dimension = dimension;
    image->layers = layers;
    image->mips = mips;
    image->usage = usage;
    image->extent = extent;
    image->format = format;
    image->viewFormat = viewFormat != VK_FORMAT_UNDEFINED ? viewFormat : format;
    image->aspect = GetFormatAspect(format);
    // Linear images are meant to be mapped: host-visible memory lets the CPU reach them, and
    // coherent memory needs no flushing.
    VkMemoryPropertyFlags required = linearTiling
                                         ? VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT
                                         : VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    if ((usage & VK_IMAGE_USAGE_TRANSIENT_ATTACHMENT_BIT) != 0)
        required |= VK_MEMORY_PROPERTY_LAZILY_ALLOCATED_BIT;
    image->allocation = AllocateAndBindImageMemory(m_Device, m_MemoryProperties, m_Allocator, handle, required);
    // An image without memory cannot be used at all: refused here rather
    // than handed out unbound.
    if (image->allocation.IsEmpty())
    {
        VKResource::Destroy(image);
        return nullptr;
    }
    return image;
}

// Creates the image in the format the fall-back chain settles on. chosenFormat is written even on
// refusal, as 0; when it differs from textureFormat, the data to upload must be in the chosen
// format.
VKImage* VKImageManager::CreateTextureImage(int textureFormat, bool srgb, int dimension, uint32_t layers,
                                            VkExtent3D extent, uint32_t mips, VkImageUsageFlags usage,
                                            int* chosenFormat)
{
    const VKResolvedTextureFormat resolved = ResolveTextureFormat(textureFormat, srgb, usage);
    if (chosenFormat != nullptr)
        *chosenFormat = resolved.textureFormat;
    if (resolved.textureFormat == 0)
        return nullptr;
    VKImage* image =
        CreateImage(dimension, layers, extent, resolved.format, mips, resolved.usage, 1, false, VK_FORMAT_UNDEFINED);
    if (image != nullptr)
        image->CreateViews(resolved.swizzle, resolved.format);
    return image;
}

VKImage* VKImageManager::CreateColorTargetImage(int dimension, uint32_t layers, VkExtent3D extent,
                                                int renderTextureFormat, bool srgb, uint32_t mips,
                                                VkImageUsageFlags extraUsage, int samples)
{
    const VkFormat linear = GetRenderTextureVkFormat(renderTextureFormat, false);
    const VkFormat wanted = GetRenderTextureVkFormat(renderTextureFormat, srgb);
    const bool storage = (extraUsage & VK_IMAGE_USAGE_STORAGE_BIT) != 0;
    // A storage image in an sRGB format is made linear (MUTABLE_FORMAT) with
    // sRGB views for sampling and rendering, and a linear storage view. Its
    // sRGB views leave out the storage usage (VK_KHR_maintenance2); without
    // that, only where the sRGB format itself supports storage, else the
    // image is viewed in its linear format.
    VkFormat viewFormat = wanted;
    if (storage && srgb && !GetGraphicsCaps().vk.hasViewUsage &&
        (GetVkFormatInfo(wanted).properties.optimalTilingFeatures & VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT) == 0)
        viewFormat = linear;
    // An sRGB target without storage usage is created in its sRGB format directly; only the two
    // together need the linear image. CreateImage sees the differing view format and sets the
    // mutable flag.
    const VkFormat created = storage && srgb ? linear : wanted;
    const VkImageUsageFlags usage = extraUsage | VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT |
                                    VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    VKImage* image =
        CreateImage(dimension, layers, extent, created, mips, usage, RoundSampleCount(samples), false, viewFormat);
    // The storage view is linear, so MakeView takes the storage usage away from the sRGB views but
    // not from this one.
    if (image != nullptr)
        image->CreateViews(kIdentity, linear);
    return image;
}

VKImage* VKImageManager::CreateDepthTargetImage(int dimension, uint32_t layers, VkExtent3D extent, int depthKind,
                                                uint32_t mips, VkImageUsageFlags extraUsage, int samples)
{
    // Kind 0 asks for no depth buffer, so null is no failure here.
    if (depthKind == 0)
        return nullptr;
    const VkFormat deviceFormat = VkFormat(GetGraphicsCaps().vk.depthStencilFormat);
    const bool sampleable =
        (GetVkFormatInfo(deviceFormat).properties.optimalTilingFeatures & VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT) != 0;
    const bool sampled = (extraUsage & VK_IMAGE_USAGE_SAMPLED_BIT) != 0;
    // Kind 1 always gets D16. Other kinds get the device's format, unless the target is to be
    // sampled and that format can't be; the D16 used then has no stencil.
    const VkFormat format = depthKind == 1 || (sampled && !sampleable) ? VK_FORMAT_D16_UNORM : deviceFormat;
    const VkImageUsageFlags usage = extraUsage | VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT |
                                    VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
    VKImage* image = CreateImage(dimension, layers, extent, format, mips, usage, RoundSampleCount(samples), false,
                                 VK_FORMAT_UNDEFINED);
    if (image != nullptr)
        image->CreateViews(kIdentity, format);
    return image;
}

// Makes an image like the source for transfers only: one sample, no views, and null unless the
// format can be a colour attachment in the chosen tiling, which rules out depth formats.
VKImage* VKImageManager::CreateCopyImage(const VKImage& source, VkExtent3D extent, bool linearTiling)
{
    const VkFormatProperties& properties = GetVkFormatInfo(source.format).properties;
    const VkFormatFeatureFlags features =
        linearTiling ? properties.linearTilingFeatures : properties.optimalTilingFeatures;
    if ((features & VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT) == 0)
        return nullptr;
    // Only an extent of three zeros stands for the source's size; any other is passed on as it is.
    if (extent.width == 0 && extent.height == 0 && extent.depth == 0)
        extent = source.extent;
    return CreateImage(source.dimension, source.layers, extent, source.format, source.mips,
                       VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT, 1, linearTiling,
                       VK_FORMAT_UNDEFINED);
}

// Unlike GetTexture this never adds a record, so an unknown id, or no map, answers null.
VKTexture* VKImageManager::FindTexture(int32_t textureId)
{
    GfxResourceIdMap* map = GetGfxResourceIdMap();
    return map != nullptr ? static_cast<VKTexture*>(map->Find(textureId)) : nullptr;
}

VKTexture* VKImageManager::GetTexture(int32_t textureId)
{
    GfxResourceIdMap* map = GetGfxResourceIdMap();
    if (map == nullptr)
        return nullptr;
    if (VKTexture* found = static_cast<VKTexture*>(map->Find(textureId)))
        return found;
    // The new record has no image yet, only the default sampler; it stays until DeleteTexture or
    // DeleteAllTextures.
    VKTexture* texture = MakeLabelled<VKTexture>(this);
    map->Insert(textureId, texture);
    return texture;
}

void VKImageManager::DeleteTexture(int32_t textureId)
{
    VKTexture* texture = FindTexture(textureId);
    if (texture == nullptr)
        return;
    // Taken out of the map first, so that no look-up can find a record that is being destroyed.
    GetGfxResourceIdMap()->Remove(textureId);
    // The record came from MakeLabelled, so the destructor is run by hand and the memory goes back
    // under the label it was allocated with.
    texture->~VKTexture();
    LabelFree(texture, kMemGfxDevice);
}

void VKImageManager::DeleteAllTextures()
{
    if (GfxResourceIdMap* map = GetGfxResourceIdMap())
        map->RemoveAll(
            [](void* record)
            {
                // The map stores untyped pointers; the cast relies on each record in it being a
                // texture made by GetTexture.
                VKTexture* texture = static_cast<VKTexture*>(record);
                texture->~VKTexture();
                LabelFree(texture, kMemGfxDevice);
            });
}
