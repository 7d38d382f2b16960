/*
 * Turns the bound render targets into Vulkan render passes and framebuffers and decides when a
 * pass begins and ends. SetTargets and SetBackBufferTarget note the targets; BeginRenderPass then
 * packs the binding into a key, fetches framebuffer and pass from the two caches and starts the
 * pass. A clear of the whole target becomes load operations of the next pass, other clears are
 * recorded inside the open one. EndRenderPass settles the store operations and moves textures back
 * to their own layout. Key entries, attachment descriptions, framebuffer views and clear values
 * must keep one order: colours first, depth last.
 */
#include "Runtime/GfxDevice/vulkan/VKRenderPass.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/vulkan/VKCommandRecorder.h"
#include "Runtime/GfxDevice/vkloader/VKEntryPoints.h"
#include "Runtime/GfxDevice/vulkan/VKFormats.h"
#include "Runtime/GfxDevice/vulkan/VKImage.h"

using namespace VulkanEntryPoints;

namespace
{
// Flags in the third byte of a key entry. Below them, bits 0 and 1 hold the colour or depth load
// operation and bits 2 and 3 the stencil load operation.
constexpr uint8_t kStoreDontCare = 0x10;
constexpr uint8_t kResolveStoreDontCare = 0x20;
// Sits in the second byte of an entry, above the three bits for the logarithm of the sample count.
constexpr uint8_t kResolveBit = 0x08;
// The device resolves multisampled targets itself, never through the pass.
constexpr bool kAutomaticResolve = false;

// The result is used directly as a VkAttachmentLoadOp, where 0 loads, 1 clears and 2 does not
// care. Other actions fall back to loading, which keeps the contents.
uint8_t LoadOp(uint8_t action)
{
    return action == 1 || action == 2 ? action : 0;
}

// Rounds up to a power of two: 4 gives 2, 5 gives 3, and both 0 and 1 give 0. The cap of 6 stands
// for 64 samples and fits the three bits of the key entry.
uint8_t Log2(uint32_t samples)
{
    uint8_t log = 0;
    while ((1u << log) < samples && log < 6)
        ++log;
    return log;
}

VKImage* TextureImage(const RenderSurfaceVK* surface)
{
    return surface->texture != nullptr ? surface->texture->image : nullptr;
}

// Prefers the surface's own image, then the swap chain, then the texture. AttachSurface picks the
// view in the same order, so that pass and framebuffer agree. VK_FORMAT_UNDEFINED is 0, which
// marks a key entry as unused.
VkFormat SurfaceFormat(const RenderSurfaceVK* surface, bool color)
{
    if (surface->ownImage != nullptr)
        return surface->ownImage->viewFormat;
    if (color && surface->swapChain != nullptr)
        return surface->swapChain->format;
    if (VKImage* image = TextureImage(surface))
        return image->viewFormat;
    return VK_FORMAT_UNDEFINED;
}

bool HasBacking(const RenderSurfaceVK* surface)
{
    return surface != nullptr &&
           (surface->texture != nullptr || surface->ownImage != nullptr || surface->swapChain != nullptr);
}

// MakeRenderPassKey and VKFramebufferCache::Get share this test, so both decide alike whether
// there is a depth attachment.
bool HasDepthEntry(const VKRenderTargetBinding& binding)
{
    return binding.depth != nullptr && binding.depth->colorSurface == 0 && binding.depth->format != 0 &&
           HasBacking(binding.depth);
}

// The view of one attachment, its subresource moved into the attachment layout.
AttachmentView AttachSurface(VKCommandRecorder* recorder, const RenderSurfaceVK* surface, bool depth,
                             const VKRenderTargetBinding& binding, int imageIndex)
{
    // A view left null tells the caller to leave the attachment out.
    AttachmentView attachment;
    const VkImageLayout layout =
        depth ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL : VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    const VkPipelineStageFlags stage =
        depth ? VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT
              : VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    attachment.layout = layout;
    // An attachment is in use until the frame that renders into it completes.
    if (VKImage* own = surface->ownImage)
    {
        own->MarkUsed();
        if (own->layout != layout)
            own->TransitionTo(recorder, layout, VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT, stage);
        // attachment.image is not set for an owned image, so EndRenderPass records no barrier back
        // for it.
        attachment.view = own->GetView(kVKViewAttachment, binding.cubeFace, binding.depthSlice, 0);
        return attachment;
    }
    if (!depth && surface->swapChain != nullptr)
    {
        const DynamicArray<VKImage*>& images = surface->swapChain->images;
        // An index outside the image list leaves the view null instead of reading past the array.
        if (imageIndex >= 0 && size_t(imageIndex) < images.Size() && images[imageIndex] != nullptr)
            attachment.view = images[imageIndex]->mainView;
        return attachment;
    }
    VKImage* image = TextureImage(surface);
    if (image == nullptr || image->image == VK_NULL_HANDLE)
        return attachment;
    image->MarkUsed();
    // SetTargets limits the mip by the first target only, so a texture with fewer levels needs its
    // own clamp: mip 3 on a texture with two levels becomes 1.
    const int mip = std::clamp(binding.mipLevel, 0, int(image->mips) - 1);
    const VkImageLayout from = image->layout;
    // The barrier names just the face, slice and mip rendered to. EndRenderPass takes them back to
    // image->layout, with the access kept here as the source of that second barrier.
    attachment.access = ImageBarrier(recorder, *image, image->access, from, layout, VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT,
                                     stage, binding.cubeFace, binding.depthSlice, mip);
    attachment.image = image;
    attachment.face = binding.cubeFace;
    attachment.layer = binding.depthSlice;
    attachment.mip = mip;
    attachment.view = image->GetView(kVKViewAttachment, binding.cubeFace, binding.depthSlice, mip);
    image->MarkUsed();
    return attachment;
}
} // namespace

VKRenderTargetBinding MakeRenderTargetBinding(const RenderTargetSetup& setup)
{
    VKRenderTargetBinding binding;
    binding.colorCount = std::clamp(setup.colorCount, 0, 8);
    for (int i = 0; i < binding.colorCount; ++i)
        binding.color[i] = static_cast<RenderSurfaceVK*>(setup.color[i]);
    binding.depth = static_cast<RenderSurfaceVK*>(setup.depth);
    binding.mipLevel = setup.mipLevel;
    binding.cubeFace = setup.cubemapFace;
    binding.depthSlice = setup.depthSlice;
    // The setup's actions reach colour 0 and depth only; further colours keep the defaults of the
    // binding.
    binding.colorLoad[0] = uint8_t(setup.extra[0]);
    binding.colorStore[0] = uint8_t(setup.extra[1]);
    binding.depthLoad = uint8_t(setup.extra[2]);
    binding.depthStore = uint8_t(setup.extra[3]);
    return binding;
}

// Orders the keys of the pass cache: the colour count and depth bit of byte 0 first, then slice
// and face, then the packed entries as raw bytes. Any byte that differs thus makes a different
// key.
bool RenderPassKey::operator<(const RenderPassKey& other) const
{
    if (ColorCount() != other.ColorCount())
        return ColorCount() < other.ColorCount();
    if (HasDepth() != other.HasDepth())
        return !HasDepth();
    // The slice is put together again as a signed value: -1 is stored as 0xFF, 0xFF and sorts
    // ahead of 0.
    const int16_t slice = int16_t(bytes[2] | (bytes[3] << 8));
    const int16_t otherSlice = int16_t(other.bytes[2] | (other.bytes[3] << 8));
    if (slice != otherSlice)
        return slice < otherSlice;
    if (int8_t(bytes[1]) != int8_t(other.bytes[1]))
        return int8_t(bytes[1]) < int8_t(other.bytes[1]);
    return memcmp(bytes + 4, other.bytes + 4, sizeof(bytes) - 4) < 0;
}

// Clear flags override the load actions of the binding, so the same targets can give one key with
// a clear and another without.
RenderPassKey MakeRenderPassKey(const VKRenderTargetBinding& binding, uint32_t clearFlags)
{
    RenderPassKey key;
    int count = 0;
    for (int i = 0; i < binding.colorCount; ++i)
    {
        const RenderSurfaceVK* surface = binding.color[i];
        if (!HasBacking(surface))
            continue;
        // Entries are packed without gaps: with slot 0 empty and slot 1 backed, the surface of
        // slot 1 becomes entry 0.
        uint8_t* entry = key.Entry(count++);
        entry[0] = uint8_t(SurfaceFormat(surface, true));
        const uint32_t samples = RoundSampleCount(surface->samples);
        entry[1] = Log2(samples);
        if (kAutomaticResolve && samples > 1 && (surface->swapChain != nullptr || surface->texture != nullptr))
            entry[1] |= kResolveBit;
        const uint8_t load = (clearFlags & kVKClearColor) != 0 ? 1 : LoadOp(binding.colorLoad[i]);
        entry[2] = uint8_t(load | (binding.colorStore[i] == 1 ? kStoreDontCare : 0));
    }
    key.bytes[0] = uint8_t(count);
    if (HasDepthEntry(binding))
    {
        key.bytes[0] |= 0x80;
        uint8_t* entry = key.Entry(count);
        entry[0] = uint8_t(SurfaceFormat(binding.depth, false));
        entry[1] = Log2(RoundSampleCount(binding.depth->samples));
        // Depth and stencil each clear only when asked: a depth clear keeps the stencil.
        const uint8_t kept = LoadOp(binding.depthLoad);
        const uint8_t load = (clearFlags & kVKClearDepth) != 0 ? 1 : kept;
        const uint8_t stencilLoad = (clearFlags & kVKClearStencil) != 0 ? 1 : kept;
        // With depth loaded and only stencil cleared the byte is 0x04; with only depth cleared,
        // stencil loaded and the store dropped it is 0x11.
        entry[2] = uint8_t(load | (stencilLoad << 2) | (binding.depthStore == 1 ? kStoreDontCare : 0));
    }
    key.bytes[1] = uint8_t(int8_t(binding.cubeFace));
    key.bytes[2] = uint8_t(binding.depthSlice & 0xFF);
    key.bytes[3] = uint8_t((binding.depthSlice >> 8) & 0xFF);
    return key;
}

// The device has to outlive the cache, and Vulkan demands that no submitted work still uses a pass
// when it is destroyed.
VKRenderPassCache::~VKRenderPassCache()
{
    for (auto& [key, pass] : m_Passes)
        if (pass != VK_NULL_HANDLE)
            vkDestroyRenderPass(m_Device, pass, nullptr);
}

VkRenderPass VKRenderPassCache::Get(const RenderPassKey& key)
{
    // Neither colour nor depth: there is nothing to render into, and BeginRenderPass takes the
    // null handle as no pass.
    if (key.bytes[0] == 0)
        return VK_NULL_HANDLE;
    CriticalSection::AutoLock guard(m_Lock);
    // A new key starts with a null handle. If creation fails the entry stays null and the next
    // call tries again. Create runs under the lock, so two threads cannot make the same pass
    // twice.
    VkRenderPass& pass = m_Passes[key];
    if (pass == VK_NULL_HANDLE)
        pass = Create(key);
    return pass;
}

size_t VKRenderPassCache::Size()
{
    CriticalSection::AutoLock guard(m_Lock);
    return m_Passes.size();
}

// Builds a pass with one subpass from the key alone. Initial and final layout both equal the
// attachment layout, so the pass itself moves no image; that is left to AttachSurface and
// EndRenderPass.
VkRenderPass VKRenderPassCache::Create(const RenderPassKey& key)
{
    VkAttachmentDescription descriptions[kVKMaxFramebufferAttachments] = {};
    VkAttachmentReference colors[8], resolves[8];
    VkAttachmentReference depth = {VK_ATTACHMENT_UNUSED, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
    uint32_t count = 0;
    bool anyResolve = false;
    const int colorCount = key.ColorCount();
    for (int i = 0; i < colorCount; ++i)
    {
        const uint8_t* entry = key.Entry(i);
        // An entry without a format keeps its colour slot as unused, so the colours after it keep
        // their index, while count numbers only the attachments that exist.
        colors[i] = {VK_ATTACHMENT_UNUSED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
        resolves[i] = {VK_ATTACHMENT_UNUSED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
        if (entry[0] == 0)
            continue;
        VkAttachmentDescription& description = descriptions[count];
        description.format = VkFormat(entry[0]);
        // Vulkan's sample flags equal the sample counts: a logarithm of 2 gives 4,
        // VK_SAMPLE_COUNT_4_BIT.
        description.samples = VkSampleCountFlagBits(1u << (entry[1] & 7));
        description.loadOp = VkAttachmentLoadOp(entry[2] & 3);
        description.storeOp =
            (entry[2] & kStoreDontCare) != 0 ? VK_ATTACHMENT_STORE_OP_DONT_CARE : VK_ATTACHMENT_STORE_OP_STORE;
        description.stencilLoadOp = VkAttachmentLoadOp((entry[2] >> 2) & 3);
        description.stencilStoreOp = description.storeOp;
        description.initialLayout = description.finalLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        colors[i].attachment = count++;
        if ((entry[1] & kResolveBit) != 0)
        {
            anyResolve = true;
            // The resolve target takes the number right after its colour, and BeginRenderPass has
            // to count it in the same place. Its old contents need no load because the resolve
            // overwrites them.
            VkAttachmentDescription& resolve = descriptions[count];
            resolve = description;
            resolve.samples = VK_SAMPLE_COUNT_1_BIT;
            resolve.loadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
            resolve.storeOp = (entry[2] & kResolveStoreDontCare) != 0 ? VK_ATTACHMENT_STORE_OP_DONT_CARE
                                                                      : VK_ATTACHMENT_STORE_OP_STORE;
            resolves[i].attachment = count++;
        }
    }
    if (key.HasDepth())
    {
        const uint8_t* entry = key.DepthEntry();
        VkAttachmentDescription& description = descriptions[count];
        description.format = VkFormat(entry[0]);
        description.samples = VkSampleCountFlagBits(1u << (entry[1] & 7));
        description.loadOp = VkAttachmentLoadOp(entry[2] & 3);
        description.storeOp =
            (entry[2] & kStoreDontCare) != 0 ? VK_ATTACHMENT_STORE_OP_DONT_CARE : VK_ATTACHMENT_STORE_OP_STORE;
        description.stencilLoadOp = VkAttachmentLoadOp((entry[2] >> 2) & 3);
        description.stencilStoreOp = description.storeOp;
        description.initialLayout = description.finalLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
        depth.attachment = count++;
    }
    VkSubpassDescription subpass = {};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = uint32_t(colorCount);
    subpass.pColorAttachments = colors;
    // Vulkan takes either null or an array with one reference per colour; colours without a
    // resolve stay unused in it.
    subpass.pResolveAttachments = anyResolve ? resolves : nullptr;
    subpass.pDepthStencilAttachment = &depth;
    VkRenderPassCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
    info.attachmentCount = count;
    info.pAttachments = descriptions;
    info.subpassCount = 1;
    info.pSubpasses = &subpass;
    VkRenderPass pass = VK_NULL_HANDLE;
    vkCreateRenderPass(m_Device, &info, nullptr, &pass);
    return pass;
}

// The view slots past attachmentCount are compared too, so they must hold the same value in all
// keys. Get writes only the used slots and leaves the others at their initial value.
bool FramebufferKey::operator<(const FramebufferKey& other) const
{
    if (attachmentCount != other.attachmentCount)
        return attachmentCount < other.attachmentCount;
    if (width != other.width)
        return width < other.width;
    if (height != other.height)
        return height < other.height;
    if (renderPass != other.renderPass)
        return uint64_t(renderPass) < uint64_t(other.renderPass);
    for (int i = 0; i < kVKMaxFramebufferAttachments; ++i)
        if (views[i] != other.views[i])
            return uint64_t(views[i]) < uint64_t(other.views[i]);
    return layers < other.layers;
}

VKFramebufferCache::VKFramebufferCache(VkDevice device) : m_Device(device)
{
    subscriptionMask = kVKEventImageView;
    // The registry is handed a pointer to this cache, so the destructor has to take it out again.
    GetResourceListenerRegistry().AddListener(this, subscriptionMask);
}

VKFramebufferCache::~VKFramebufferCache()
{
    // Done first, so that no event arrives while the framebuffers are being destroyed.
    GetResourceListenerRegistry().RemoveListener(this);
    for (auto& [key, framebuffer] : m_Framebuffers)
        if (framebuffer != VK_NULL_HANDLE)
            vkDestroyFramebuffer(m_Device, framebuffer, nullptr);
}

// Attaches the surfaces on each call, even when the framebuffer is already cached, because the
// images need their layout for every pass. Colours go first and depth last, the order in which
// Create numbers the attachments.
FramebufferBinding VKFramebufferCache::Get(VKCommandRecorder* recorder, const VKRenderTargetBinding& binding,
                                           VkRenderPass renderPass, int imageIndex)
{
    FramebufferBinding result;
    FramebufferKey key;
    key.renderPass = renderPass;
    const RenderSurfaceVK* first = nullptr;
    for (int i = 0; i < binding.colorCount; ++i)
    {
        const RenderSurfaceVK* surface = binding.color[i];
        if (!HasBacking(surface))
            continue;
        // The first backed surface sets the size, even if it yields no view.
        if (first == nullptr)
            first = surface;
        const AttachmentView attachment = AttachSurface(recorder, surface, false, binding, imageIndex);
        if (attachment.view != VK_NULL_HANDLE)
            result.attachments[result.attachmentCount++] = attachment;
    }
    if (HasDepthEntry(binding))
    {
        if (first == nullptr)
            first = binding.depth;
        const AttachmentView attachment = AttachSurface(recorder, binding.depth, true, binding, imageIndex);
        if (attachment.view != VK_NULL_HANDLE)
            result.attachments[result.attachmentCount++] = attachment;
    }
    if (first != nullptr)
    {
        // A surface of 1024 x 512 at mip 2 gives 256 x 128; a side does not fall below 1.
        const int mip = std::max(binding.mipLevel, 0);
        result.width = uint32_t(std::max(first->width >> mip, 1));
        result.height = uint32_t(std::max(first->height >> mip, 1));
    }
    key.attachmentCount = result.attachmentCount;
    key.width = result.width;
    key.height = result.height;
    for (uint32_t i = 0; i < result.attachmentCount; ++i)
        key.views[i] = result.attachments[i].view;
    const RenderSurfaceVK* color0 = binding.colorCount > 0 ? binding.color[0] : nullptr;
    // Slice -1 gives the framebuffer as many layers as the image of colour 0 has. Otherwise, and
    // for a swap chain, the key keeps its default.
    if (binding.depthSlice == -1 && color0 != nullptr)
    {
        const VKImage* image = color0->ownImage != nullptr ? color0->ownImage : TextureImage(color0);
        if (image != nullptr && color0->swapChain == nullptr)
            key.layers = image->layers;
    }
    // Without a pass or an attachment nothing is cached, and BeginRenderPass opens no pass when
    // the framebuffer is null.
    if (renderPass == VK_NULL_HANDLE || result.attachmentCount == 0)
        return result;
    CriticalSection::AutoLock guard(m_Lock);
    VkFramebuffer& framebuffer = m_Framebuffers[key];
    if (framebuffer == VK_NULL_HANDLE)
    {
        VkFramebufferCreateInfo info = {};
        info.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
        info.renderPass = renderPass;
        info.attachmentCount = key.attachmentCount;
        info.pAttachments = key.views;
        info.width = key.width;
        info.height = key.height;
        info.layers = key.layers;
        vkCreateFramebuffer(m_Device, &info, nullptr, &framebuffer);
    }
    result.framebuffer = framebuffer;
    return result;
}

// A framebuffer is of no use once one of its views is gone, and a later view could get the same
// handle value and match the stale entry. The whole map is scanned, as the view may be in several
// keys.
void VKFramebufferCache::DropView(VkImageView view)
{
    CriticalSection::AutoLock guard(m_Lock);
    for (auto it = m_Framebuffers.begin(); it != m_Framebuffers.end();)
    {
        const FramebufferKey& key = it->first;
        if (std::find(key.views, key.views + key.attachmentCount, view) == key.views + key.attachmentCount)
        {
            ++it;
            continue;
        }
        if (it->second != VK_NULL_HANDLE)
            vkDestroyFramebuffer(m_Device, it->second, nullptr);
        it = m_Framebuffers.erase(it);
    }
}

size_t VKFramebufferCache::Size()
{
    CriticalSection::AutoLock guard(m_Lock);
    return m_Framebuffers.size();
}

VKRenderPassManager::VKRenderPassManager(VKRenderPassCache* renderPasses, VKFramebufferCache* framebuffers)
    : m_RenderPasses(renderPasses), m_Framebuffers(framebuffers)
{
}

// Depth decides the size when bound, else colour 0; with neither it is 0 x 0. ClearViaLoadOp
// compares the viewport with this.
void VKRenderPassManager::GetTargetSize(int& width, int& height) const
{
    width = height = 0;
    const RenderSurfaceVK* surface =
        m_Binding.depth != nullptr ? m_Binding.depth : (m_Binding.colorCount > 0 ? m_Binding.color[0] : nullptr);
    if (surface == nullptr)
        return;
    const int mip = std::max(m_Binding.mipLevel, 0);
    width = surface->width >> mip;
    height = surface->height >> mip;
}

// Notes the new targets without starting their pass; unless a pending clear has to be flushed, an
// open pass goes on until it is ended or the next one begins.
void VKRenderPassManager::SetTargets(VKPassRecordingInterface& recording, const VKRenderTargetBinding& input)
{
    VKRenderTargetBinding binding = input;
    const RenderSurfaceVK* first = binding.colorCount > 0 ? binding.color[0] : binding.depth;
    const VKImage* firstImage = first != nullptr ? TextureImage(first) : nullptr;
    const int mips = firstImage != nullptr ? int(firstImage->mips) : 1;
    // A first target without a texture image counts as having one level, which forces mip 0.
    binding.mipLevel = std::clamp(binding.mipLevel, 0, mips - 1);

    // Load and store actions are left out of the comparison, so a change of actions alone does not
    // call for a new pass.
    const bool same = binding.colorCount == m_Binding.colorCount && binding.depth == m_Binding.depth &&
                      binding.mipLevel == m_Binding.mipLevel && binding.cubeFace == m_Binding.cubeFace &&
                      binding.depthSlice == m_Binding.depthSlice &&
                      std::equal(binding.color, binding.color + 8, m_Binding.color);
    if (same)
    {
        for (int i = 0; i < 8; ++i)
        {
            // A load action of 0 keeps the one noted before, while the store action is replaced
            // each time.
            if (binding.colorLoad[i] != 0)
                m_Binding.colorLoad[i] = binding.colorLoad[i];
            m_Binding.colorStore[i] = binding.colorStore[i] == 1 ? 1 : 0;
        }
        if (binding.depthLoad != 0)
            m_Binding.depthLoad = binding.depthLoad;
        m_Binding.depthStore = binding.depthStore == 1 ? 1 : 0;
        return;
    }
    // The clear belongs to the old targets, so it has to run while m_Binding still names them.
    if (HasPendingClear())
        FlushPendingClear(recording);
    m_PendingClear = PendingClear();
    m_TargetsSet = true;
    m_TargetsValid = true;
    m_Binding = binding;
    m_PendingFlags = 0;
}

// Keeps the surfaces of the binding and changes only the image index and the load actions.
// m_TargetsSet makes a new pass due, and the 1 in m_PendingFlags lets a clearing load action count
// as pending without a call to Clear.
void VKRenderPassManager::SetBackBufferTarget(int imageIndex, uint8_t loadAction)
{
    m_ImageIndex = imageIndex;
    m_TargetsSet = m_TargetsValid = true;
    for (uint8_t& load : m_Binding.colorLoad)
        load = loadAction;
    m_Binding.depthLoad = loadAction;
    m_PendingFlags |= 1;
}

// The value 2 stands for a clear noted by ClearViaLoadOp, 1 for a back buffer whose load action
// may clear. BeginRenderPass takes away only the 2; for the 1, m_TargetsSet turning false ends the
// pending state.
bool VKRenderPassManager::HasPendingClear() const
{
    return m_TargetsSet && ((m_PendingFlags & 2) != 0 || ((m_PendingFlags & 1) != 0 && m_Binding.depthLoad == 1));
}

bool VKRenderPassManager::ClearViaLoadOp(uint32_t flags, const float color[4], float depth, uint32_t stencil,
                                         const RectInt& viewport)
{
    // Load operations are fixed once a pass has begun, so only targets still waiting for their
    // pass qualify.
    if (!m_TargetsSet)
        return false;
    int width = 0, height = 0;
    GetTargetSize(width, height);
    // A load operation clears the whole render area. A viewport of 512 x 512 on a target of 1024 x
    // 512 must therefore be cleared inside the pass.
    if (viewport.x != 0 || viewport.y != 0 || viewport.width != width || viewport.height != height)
        return false;
    m_PendingClear.flags = flags;
    std::copy(color, color + 4, m_PendingClear.color);
    // Depth runs reversed, so a clear to 1 is stored as 0. ClearAttachments converts it the same
    // way, and the two must stay alike.
    m_PendingClear.depth = 1.0f - depth;
    m_PendingClear.stencil = stencil;
    m_PendingFlags |= 2;
    return true;
}

void VKRenderPassManager::Clear(VKPassRecordingInterface& recording, uint32_t flags, const float color[4], float depth,
                                uint32_t stencil, const RectInt& viewport)
{
    // This comes before BeginRenderPass, which turns the noted clear into load operations. A
    // partial clear begins the pass if one is due and then clears its rectangle; a pass already
    // open for the current targets is not restarted.
    const bool asLoadOps = ClearViaLoadOp(flags, color, depth, stencil, viewport);
    if (m_TargetsSet || !m_PassOpen)
        BeginRenderPass(recording);
    if (!asLoadOps)
        ClearAttachments(recording, flags, color, depth, stencil, viewport);
}

void VKRenderPassManager::ClearAttachments(VKPassRecordingInterface& recording, uint32_t flags, const float color[4],
                                           float depth, uint32_t stencil, const RectInt& viewport)
{
    if (!m_TargetsValid || !m_PassOpen)
        return;
    // Room for eight colours and one entry that clears depth and stencil together.
    VkClearAttachment clears[9] = {};
    uint32_t count = 0;
    if ((flags & kVKClearColor) != 0)
        for (int i = 0; i < m_PassKey.ColorCount(); ++i)
        {
            if (m_PassKey.Entry(i)[0] == 0)
                continue;
            VkClearAttachment& clear = clears[count++];
            clear.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
            // Vulkan wants the index among the subpass's colour references here, which is the
            // entry index of the key and not the attachment number.
            clear.colorAttachment = uint32_t(i);
            std::copy(color, color + 4, clear.clearValue.color.float32);
        }
    if (m_PassKey.HasDepth() && (flags & (kVKClearDepth | kVKClearStencil)) != 0)
    {
        const VkImageAspectFlags formatAspect = GetFormatAspect(VkFormat(m_PassKey.DepthEntry()[0]));
        VkImageAspectFlags aspect = 0;
        // Masking with the format's aspects drops what it lacks: a stencil clear on a depth-only
        // format leaves no aspect and records nothing.
        if ((flags & kVKClearDepth) != 0)
            aspect |= formatAspect & VK_IMAGE_ASPECT_DEPTH_BIT;
        if ((flags & kVKClearStencil) != 0)
            aspect |= formatAspect & VK_IMAGE_ASPECT_STENCIL_BIT;
        if (aspect != 0)
        {
            VkClearAttachment& clear = clears[count++];
            clear.aspectMask = aspect;
            clear.clearValue.depthStencil = {1.0f - depth, stencil};
        }
    }
    if (count == 0)
        return;
    VkClearRect rect = {};
    rect.rect.offset = {viewport.x, viewport.y};
    // Without the lower bound a negative size would turn into a huge unsigned one.
    rect.rect.extent = {uint32_t(std::max(viewport.width, 0)), uint32_t(std::max(viewport.height, 0))};
    rect.baseArrayLayer = 0;
    rect.layerCount = 1;
    vkCmdClearAttachments(recording.GetPassCommandBuffer(), count, clears, 1, &rect);
}

// Begins the pass so that its load operations carry out the clear even if nothing is drawn; the
// pass is left open. With a pass open and no new targets there is nothing to flush, and the result
// is false.
bool VKRenderPassManager::FlushPendingClear(VKPassRecordingInterface& recording)
{
    if (!m_TargetsSet && m_PassOpen)
        return false;
    BeginRenderPass(recording);
    return true;
}

void VKRenderPassManager::BeginRenderPass(VKPassRecordingInterface& recording)
{
    // The old pass ends first, so that its textures are back in their own layout before any of
    // them is attached again.
    if (m_PassOpen)
        EndRenderPass(recording, nullptr, 0);
    // If a load action clears without a noted clear, as SetBackBufferTarget can ask for, these
    // zeros are the clear values.
    m_ColorClear = {};
    m_DepthClear = {};
    uint32_t clearFlags = 0;
    if ((m_PendingFlags & 2) != 0)
    {
        clearFlags = m_PendingClear.flags;
        std::copy(m_PendingClear.color, m_PendingClear.color + 4, m_ColorClear.color.float32);
        m_DepthClear.depthStencil = {m_PendingClear.depth, m_PendingClear.stencil};
        // The noted clear is used up here, so that a later pass does not repeat it.
        m_PendingClear = PendingClear();
        m_PendingFlags &= ~2u;
    }
    // The framebuffer is made for the pass without clear flags. Vulkan's compatibility rules
    // ignore load and store operations, so it also fits the clearing pass, and a clear needs no
    // second framebuffer.
    const VkRenderPass compatible = m_RenderPasses->Get(MakeRenderPassKey(m_Binding, 0));
    // Layout barriers go to the outside recorder in this call, so it has to come ahead of
    // BeginPass.
    m_Framebuffer = m_Framebuffers->Get(recording.GetOutsideRecorder(), m_Binding, compatible, m_ImageIndex);
    m_PassKey = MakeRenderPassKey(m_Binding, clearFlags);
    m_RenderPass = m_RenderPasses->Get(m_PassKey);
    m_TargetsSet = false;
    // m_PassOpen stays false here, so ClearAttachments and EndRenderPass do nothing.
    if (m_RenderPass == VK_NULL_HANDLE || m_Framebuffer.framebuffer == VK_NULL_HANDLE)
        return;

    VkClearValue values[kVKMaxFramebufferAttachments] = {};
    uint32_t valueCount = 0;
    // Vulkan picks clear values by attachment number, so this loop must skip and count just as
    // Create does. With two colours and depth, the depth value has index 2; a resolve attachment
    // takes up a slot although it is not cleared.
    for (int i = 0; i < m_PassKey.ColorCount(); ++i)
    {
        if (m_PassKey.Entry(i)[0] == 0)
            continue;
        values[valueCount++] = m_ColorClear;
        if ((m_PassKey.Entry(i)[1] & kResolveBit) != 0)
            values[valueCount++] = m_ColorClear;
    }
    if (m_PassKey.HasDepth())
        values[valueCount++] = m_DepthClear;
    VkRenderPassBeginInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    info.renderPass = m_RenderPass;
    info.framebuffer = m_Framebuffer.framebuffer;
    info.renderArea.extent = {m_Framebuffer.width, m_Framebuffer.height};
    info.clearValueCount = valueCount;
    info.pClearValues = values;
    recording.BeginPass(info);
    m_PassOpen = true;
}

// Store operations can still change here: the arguments rewrite the key, and EndPass is given the
// pass for the result. A null depthStore and a storeMode of 0 keep what the key held at the start.
void VKRenderPassManager::EndRenderPass(VKPassRecordingInterface& recording, const uint8_t* depthStore, int storeMode)
{
    if (!m_PassOpen)
        return;
    m_PassOpen = false;
    for (int i = 0; i < m_PassKey.ColorCount(); ++i)
    {
        uint8_t* entry = m_PassKey.Entry(i);
        if ((entry[1] & kResolveBit) == 0 || storeMode == 0)
            continue;
        // Mode 1 stores both images, 2 only the resolved one, 3 only the multisampled one, and 4
        // neither.
        const bool storeMain = storeMode == 1 || storeMode == 3;
        const bool storeResolve = storeMode == 1 || storeMode == 2;
        entry[2] = uint8_t((entry[2] & ~(kStoreDontCare | kResolveStoreDontCare)) | (storeMain ? 0 : kStoreDontCare) |
                           (storeResolve ? 0 : kResolveStoreDontCare));
    }
    if (depthStore != nullptr && m_PassKey.HasDepth())
    {
        uint8_t* entry = m_PassKey.DepthEntry();
        entry[2] = uint8_t((entry[2] & ~kStoreDontCare) | (*depthStore == 1 ? kStoreDontCare : 0));
    }
    // The key differs from that of the begun pass in store operations at most, so the two passes
    // are compatible.
    recording.EndPass(m_RenderPasses->Get(m_PassKey));
    VKCommandRecorder* outside = recording.GetOutsideRecorder();
    for (uint32_t i = 0; i < m_Framebuffer.attachmentCount; ++i)
    {
        const AttachmentView& attachment = m_Framebuffer.attachments[i];
        VKImage* image = attachment.image;
        if (image == nullptr)
            continue;
        // A texture never used before has no layout to return to: it keeps
        // the attachment layout.
        if (image->layout == VK_IMAGE_LAYOUT_UNDEFINED)
        {
            // The layout is one value for the whole image, so it is taken over only when the
            // attachment was the entire image. With more layers or mips, the others have not been
            // moved.
            if (image->layers == 1 && image->mips == 1)
            {
                image->layout = attachment.layout;
                image->access = attachment.access;
            }
            continue;
        }
        ImageBarrier(outside, *image, attachment.access, attachment.layout, image->layout,
                     VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT |
                         VK_PIPELINE_STAGE_TRANSFER_BIT,
                     VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, attachment.face, attachment.layer, attachment.mip);
    }
    // Forgets the attachments, so that their barriers are not recorded a second time.
    m_Framebuffer = FramebufferBinding();
}

void VKRenderPassManager::EndPassForRecordingSwitch(VKPassRecordingInterface& recording)
{
    // A clear still waiting for its pass has to run before the targets become invalid.
    if (HasPendingClear())
        FlushPendingClear(recording);
    // 0 stores depth and stencil. Mode 3 stores the multisampled image of a resolving colour and
    // drops the resolved one.
    const uint8_t store = 0;
    EndRenderPass(recording, &store, 3);
    // From here ClearAttachments does nothing until new targets are set.
    m_TargetsValid = false;
}

// Unlike EndPassForRecordingSwitch, this runs no pending clear first.
void VKRenderPassManager::EndPassDiscardAll(VKPassRecordingInterface& recording)
{
    // 1 drops depth and stencil, and mode 4 drops both images of a resolving colour. A colour
    // without the resolve bit keeps the store action of its key.
    const uint8_t dontCare = 1;
    EndRenderPass(recording, &dontCare, 4);
    m_TargetsValid = false;
}
