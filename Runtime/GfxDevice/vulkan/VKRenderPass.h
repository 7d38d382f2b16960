#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/vkloader/VKIncludes.h"
#include "Runtime/GfxDevice/vulkan/VKResourceListener.h"

class VKCommandRecorder;
class VKImage;
class VKTexture;

// The images of a swap chain as render targets see them.
struct VKSwapChainTarget
{
    VkFormat format = VK_FORMAT_UNDEFINED;
    DynamicArray<VKImage*> images{kMemGfxDevice};
};

// The Vulkan device's render surface: the shared record and what backs it.
struct RenderSurfaceVK : RenderSurface
{
    // Non-zero when the surface has something to render into.
    int32_t format = 0;
    VKTexture* texture = nullptr;
    // An image of the surface's own (multisampled colour, depth without texture).
    VKImage* ownImage = nullptr;
    // Set on the back buffer's colour surface.
    VKSwapChainTarget* swapChain = nullptr;
};

// Load actions: 0 load, 1 clear, 2 don't care; store actions: 0 store, 1 don't care.
struct VKRenderTargetBinding
{
    RenderSurfaceVK* color[8] = {};
    RenderSurfaceVK* depth = nullptr;
    int32_t colorCount = 0;
    int32_t mipLevel = 0;
    int32_t cubeFace = -1;
    int32_t depthSlice = -1;
    uint8_t colorLoad[8] = {};
    uint8_t colorStore[8] = {};
    uint8_t depthLoad = 0;
    uint8_t depthStore = 0;
};

// The binding SetRenderTargets describes: colour 0's actions, the depth's.
VKRenderTargetBinding MakeRenderTargetBinding(const RenderTargetSetup& setup);

enum VKClearFlags : uint32_t
{
    kVKClearColor = 1,
    kVKClearDepth = 2,
    kVKClearStencil = 4,
};

// 32 bytes naming a render pass: byte 0 colour count (bits 0-6) and depth
// (bit 7), byte 1 the face, bytes 2-3 the slice, then 3 bytes per colour
// attachment and one entry for depth: format, samples (log2, bits 0-2) and
// resolve (bit 3), load op (bits 0-1), stencil load op (2-3), store
// don't-care (4), resolve store don't-care (5).
struct RenderPassKey
{
    uint8_t bytes[32] = {};

    int ColorCount() const { return bytes[0] & 0x7F; }
    bool HasDepth() const { return (bytes[0] & 0x80) != 0; }
    uint8_t* Entry(int index) { return bytes + 4 + 3 * index; }
    const uint8_t* Entry(int index) const { return bytes + 4 + 3 * index; }
    const uint8_t* DepthEntry() const { return Entry(ColorCount()); }
    uint8_t* DepthEntry() { return Entry(ColorCount()); }
    bool operator<(const RenderPassKey& other) const;
};

// The key of a binding; clearFlags turn the load ops of their attachments into CLEAR.
RenderPassKey MakeRenderPassKey(const VKRenderTargetBinding& binding, uint32_t clearFlags);

constexpr int kVKMaxFramebufferAttachments = 17;

struct FramebufferKey
{
    uint32_t attachmentCount = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    VkRenderPass renderPass = VK_NULL_HANDLE;
    VkImageView views[kVKMaxFramebufferAttachments] = {};
    uint32_t layers = 1;
    bool operator<(const FramebufferKey& other) const;
};

// One attachment of a framebuffer and the subresource moved into its layout.
struct AttachmentView
{
    VkImageView view = VK_NULL_HANDLE;
    VkImageLayout layout = VK_IMAGE_LAYOUT_GENERAL;
    VkAccessFlags access = 0;
    VKImage* image = nullptr;
    int face = -1;
    int layer = -1;
    int mip = -1;
};

struct FramebufferBinding
{
    VkFramebuffer framebuffer = VK_NULL_HANDLE;
    uint32_t width = 0;
    uint32_t height = 0;
    AttachmentView attachments[kVKMaxFramebufferAttachments];
    uint32_t attachmentCount = 0;
};

class VKRenderPassCache
{
public:
    explicit VKRenderPassCache(VkDevice device) : m_Device(device) {}
    ~VKRenderPassCache();
    VKRenderPassCache(const VKRenderPassCache&) = delete;
    VKRenderPassCache& operator=(const VKRenderPassCache&) = delete;

    // VK_NULL_HANDLE for a key without attachments.
    VkRenderPass Get(const RenderPassKey& key);
    size_t Size();

private:
    VkRenderPass Create(const RenderPassKey& key);

    VkDevice m_Device;
    std::map<RenderPassKey, VkRenderPass> m_Passes;
    CriticalSection m_Lock;
};

// Framebuffers by their attachments; a framebuffer goes when one of its views does.
class VKFramebufferCache final : public VKResourceListener
{
public:
    explicit VKFramebufferCache(VkDevice device);
    ~VKFramebufferCache();
    VKFramebufferCache(const VKFramebufferCache&) = delete;
    VKFramebufferCache& operator=(const VKFramebufferCache&) = delete;

    // Moves the attachments into their layouts (recorded outside any pass)
    // and answers the framebuffer for the render pass.
    FramebufferBinding Get(VKCommandRecorder* recorder, const VKRenderTargetBinding& binding, VkRenderPass renderPass,
                           int imageIndex);
    void DropView(VkImageView view);
    size_t Size();

    void OnImageViewDestroyed(VkImageView view) override { DropView(view); }

private:
    VkDevice m_Device;
    std::map<FramebufferKey, VkFramebuffer> m_Framebuffers;
    CriticalSection m_Lock;
};

// What the render-pass manager needs of the recording it serves.
class VKPassRecordingInterface
{
public:
    // Where barriers go: a command buffer outside any pass.
    virtual VKCommandRecorder* GetOutsideRecorder() = 0;
    // Begins the pass and a command buffer inside it.
    virtual void BeginPass(const VkRenderPassBeginInfo& info) = 0;
    // The command buffer inside the open pass.
    virtual VkCommandBuffer GetPassCommandBuffer() = 0;
    // Ends the pass; finalRenderPass carries the store ops settled at the end.
    virtual void EndPass(VkRenderPass finalRenderPass) = 0;

protected:
    ~VKPassRecordingInterface() = default;
};

// The bound targets, the clear owed to them and the open pass of one recording.
class VKRenderPassManager
{
public:
    VKRenderPassManager(VKRenderPassCache* renderPasses, VKFramebufferCache* framebuffers);

    void SetTargets(VKPassRecordingInterface& recording, const VKRenderTargetBinding& binding);
    void SetBackBufferTarget(int imageIndex, uint8_t loadAction);
    // The swap-chain image the back buffer's framebuffers are made for.
    void SetImageIndex(int imageIndex) { m_ImageIndex = imageIndex; }
    // Keeps the clear for the pass's load ops when no pass has begun and the
    // viewport covers the target; false otherwise.
    bool ClearViaLoadOp(uint32_t flags, const float color[4], float depth, uint32_t stencil, const RectInt& viewport);
    // The device's Clear: as load ops when possible, else inside the pass.
    void Clear(VKPassRecordingInterface& recording, uint32_t flags, const float color[4], float depth, uint32_t stencil,
               const RectInt& viewport);
    void ClearAttachments(VKPassRecordingInterface& recording, uint32_t flags, const float color[4], float depth,
                          uint32_t stencil, const RectInt& viewport);
    bool HasPendingClear() const;
    bool FlushPendingClear(VKPassRecordingInterface& recording);
    void BeginRenderPass(VKPassRecordingInterface& recording);
    // storeMode for resolving attachments: 1 both, 2 the resolve, 3 the
    // multisampled one, other non-zero values neither, 0 as they were.
    void EndRenderPass(VKPassRecordingInterface& recording, const uint8_t* depthStore, int storeMode);
    void EndPassForRecordingSwitch(VKPassRecordingInterface& recording);
    void EndPassDiscardAll(VKPassRecordingInterface& recording);

    bool IsPassOpen() const { return m_PassOpen; }
    bool AreTargetsSet() const { return m_TargetsSet; }
    const RenderPassKey& GetPassKey() const { return m_PassKey; }
    VkRenderPass GetRenderPass() const { return m_RenderPass; }
    const FramebufferBinding& GetFramebuffer() const { return m_Framebuffer; }
    const VKRenderTargetBinding& GetBinding() const { return m_Binding; }
    // The target size at the binding's mip: the depth surface's when there is one.
    void GetTargetSize(int& width, int& height) const;

private:
    struct PendingClear
    {
        uint32_t flags = 0;
        float color[4] = {};
        float depth = 0.0f;
        uint32_t stencil = 0;
    };

    VKRenderPassCache* m_RenderPasses;
    VKFramebufferCache* m_Framebuffers;
    bool m_TargetsSet = false;
    bool m_TargetsValid = false;
    FramebufferBinding m_Framebuffer;
    VkRenderPass m_RenderPass = VK_NULL_HANDLE;
    RenderPassKey m_PassKey;
    bool m_PassOpen = false;
    VkClearValue m_ColorClear = {};
    VkClearValue m_DepthClear = {};
    uint32_t m_PendingFlags = 0;
    PendingClear m_PendingClear;
    VKRenderTargetBinding m_Binding;
    int m_ImageIndex = -1;
};
