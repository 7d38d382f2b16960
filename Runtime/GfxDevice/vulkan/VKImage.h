#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Containers/OpenHashMap.h"
#include "Runtime/Foundation/Threads/ReadWriteLock.h"
#include "Runtime/GfxDevice/vkloader/VKIncludes.h"
#include "Runtime/GfxDevice/vulkan/VKMemory.h"
#include "Runtime/GfxDevice/vulkan/VKResource.h"

class VKBufferManager;
class VKCommandRecorder;

// Engine texture dimensions as the image code sees them.
enum VKTextureDimension : int
{
    kVKDimensionUnset = -1,
    kVKDimension2D = 2,
    kVKDimension3D = 3,
    kVKDimensionCube = 4,
    kVKDimension2DArray = 5,
    kVKDimensionCubeArray = 6,
};

// Which view GetView answers.
enum VKImageViewKind : int
{
    kVKViewAttachment = 0,
    kVKViewSampled = 1,
    kVKViewStorage = 2,
};

// One VkImage with its memory and views, and the layout and access the
// device believes the whole image is in.
class VKImage final : public VKResource
{
public:
    VKImage(DeferredReleaseQueue* queue, VKMemoryAllocator* allocator, VkDevice device);
    ~VKImage() override;

    // The main view, the storage view (storage usage), the depth-only view of
    // depth-stencil formats and, for attachments of several layers or mips,
    // one view per mip and one per layer and mip.
    void CreateViews(const VkComponentMapping& components, VkFormat storageViewFormat);
    VkImageView GetView(int kind, int face, int layer, int mip) const;
    // A whole-image barrier from the tracked layout; the new layout and access are tracked.
    void TransitionTo(VKCommandRecorder* recorder, VkImageLayout newLayout, VkPipelineStageFlags srcStage,
                      VkPipelineStageFlags dstStage);
    // Whole-image clears; the image ends in its tracked layout.
    void ClearColor(VKCommandRecorder* recorder, const VkClearColorValue& color);
    void ClearDepthStencil(VKCommandRecorder* recorder, float depth, uint32_t stencil);

    VkImage image = VK_NULL_HANDLE;
    VKAllocation allocation;
    VkImageLayout layout = VK_IMAGE_LAYOUT_UNDEFINED;
    VkImageAspectFlags aspect = 0;
    VkImageUsageFlags usage = 0;
    VkAccessFlags access = 0;
    VkFormat format = VK_FORMAT_UNDEFINED;
    VkFormat viewFormat = VK_FORMAT_UNDEFINED;
    VkExtent3D extent = {};
    bool linearTiling = false;
    VkImageType imageType = VK_IMAGE_TYPE_2D;
    uint32_t samples = 1;
    uint32_t layers = 1;
    uint32_t mips = 1;
    int dimension = kVKDimensionUnset;
    VkImageView mainView = VK_NULL_HANDLE;
    VkImageView storageView = VK_NULL_HANDLE;
    VkImageView depthView = VK_NULL_HANDLE;
    DynamicArray<VkImageView> subresourceViews{kMemGfxDevice};
    // What the views were made with, so that a copy of the image gets the same.
    VkComponentMapping components = {};
    VkFormat storageViewFormat = VK_FORMAT_UNDEFINED;

private:
    VkImageView MakeView(VkImageViewType type, VkFormat viewFormat, VkImageAspectFlags aspect,
                         const VkComponentMapping& components, uint32_t baseMip, uint32_t mipCount, uint32_t baseLayer,
                         uint32_t layerCount);
    void DestroyView(VkImageView view);

    VKMemoryAllocator* m_Allocator;
    VkDevice m_Device;
};

// Records one image barrier and answers the access the new layout implies.
// mip < 0 covers every mip, a slice < 0 every layer (the slice is the face of
// cubes and the layer of arrays and 3D images). Stages are widened where they
// do not cover the barrier's access masks. The tracked state is untouched.
VkAccessFlags ImageBarrier(VKCommandRecorder* recorder, const VKImage& image, VkAccessFlags srcAccess,
                           VkImageLayout oldLayout, VkImageLayout newLayout, VkPipelineStageFlags srcStage,
                           VkPipelineStageFlags dstStage, int face, int layer, int mip);
VkAccessFlags GetLayoutAccess(VkImageLayout layout);
// The stages that can perform the accesses of the mask.
VkPipelineStageFlags GetAccessStages(VkAccessFlags access);
// Rounded up to a power of two, at most 64; 1 for anything below 1.
uint32_t RoundSampleCount(int samples);

// 64 bits that name a sampler; equal keys share one.
struct SamplerKey
{
    uint64_t bits = 0;

    // filter: 0 point, 1 bilinear, 2 trilinear; comparison 0 samples with a
    // depth comparison, anything else plainly.
    static SamplerKey Make(uint32_t anisotropy, uint32_t maxLod, uint32_t filter, uint32_t comparison, bool clamp,
                           float bias);
    uint32_t Anisotropy() const { return uint32_t(bits & 0xFF); }
    uint32_t MaxLod() const { return uint32_t((bits >> 8) & 0xFF); }
    uint32_t Filter() const { return uint32_t((bits >> 16) & 0x3); }
    uint32_t Comparison() const { return uint32_t((bits >> 18) & 0x3); }
    bool Clamp() const { return ((bits >> 20) & 1) != 0; }
    float Bias() const;
    bool operator==(const SamplerKey& other) const { return bits == other.bits; }
};

class VKSampler final : public VKResource
{
public:
    VKSampler(VkDevice device, SamplerKey key);
    ~VKSampler() override;

    SamplerKey key;
    VkSampler sampler = VK_NULL_HANDLE;
    VkDevice device;
};

class VKImageManager;

// What the device keeps of one texture id: its image and current sampler.
class VKTexture
{
public:
    explicit VKTexture(VKImageManager* manager);
    ~VKTexture();

    // Asks the cache only when the key differs from the current sampler's.
    VKSampler* SetSamplerState(uint32_t filter, uint32_t wrap, uint32_t anisotropy, float bias, uint32_t comparison);
    // Takes the image; the old one is released and the sampler falls back to the default.
    void SetImage(VKImage* image);

    VKImageManager* manager;
    VKSampler* sampler;
    VKImage* image = nullptr;
    // The engine format the texture was given, the one its image holds, and
    // the colour space.
    int format = -1;
    int chosenFormat = -1;
    int colorSpace = 0;
};

// The images, textures and samplers of one device.
class VKImageManager
{
public:
    VKImageManager(VkDevice device, const VkPhysicalDeviceMemoryProperties& memoryProperties,
                   VKBufferManager* bufferManager, DeferredReleaseQueue* releaseQueue);
    ~VKImageManager();
    VKImageManager(const VKImageManager&) = delete;
    VKImageManager& operator=(const VKImageManager&) = delete;

    // Null when the image or its memory could not be made. viewFormat
    // VK_FORMAT_UNDEFINED views the image in its own format.
    VKImage* CreateImage(int dimension, uint32_t layers, VkExtent3D extent, VkFormat format, uint32_t mips,
                         VkImageUsageFlags usage, uint32_t samples, bool linearTiling, VkFormat viewFormat);
    // A sampled texture image in the format the fall-back chain resolves
    // textureFormat to; null (and a warning) when there is none.
    // chosenFormat receives the engine format the image holds.
    VKImage* CreateTextureImage(int textureFormat, bool srgb, int dimension, uint32_t layers, VkExtent3D extent,
                                uint32_t mips, VkImageUsageFlags usage, int* chosenFormat = nullptr);
    VKImage* CreateColorTargetImage(int dimension, uint32_t layers, VkExtent3D extent, int renderTextureFormat,
                                    bool srgb, uint32_t mips, VkImageUsageFlags extraUsage, int samples);
    // depthKind 0 has no depth image (null), 1 asks for 16 bits.
    VKImage* CreateDepthTargetImage(int dimension, uint32_t layers, VkExtent3D extent, int depthKind, uint32_t mips,
                                    VkImageUsageFlags extraUsage, int samples);
    // An image to copy the source into; null when its format cannot be a
    // colour attachment in the tiling. A zero extent takes the source's.
    VKImage* CreateCopyImage(const VKImage& source, VkExtent3D extent, bool linearTiling);

    VKSampler* GetSampler(SamplerKey key);
    VKSampler* GetDefaultSampler() const { return m_DefaultSampler; }
    size_t GetSamplerCount();

    // The holder of a texture id, made on first use.
    VKTexture* GetTexture(int32_t textureId);
    VKTexture* FindTexture(int32_t textureId);
    void DeleteTexture(int32_t textureId);
    // The device ends: the records of the textures still alive go (their
    // images into the release queue); the textures keep their ids.
    void DeleteAllTextures();

    VkDevice GetDevice() const { return m_Device; }
    VKBufferManager* GetBufferManager() const { return m_BufferManager; }
    DeferredReleaseQueue* GetReleaseQueue() const { return m_ReleaseQueue; }

private:
    struct KeyTraits
    {
        static uint32_t Hash(const SamplerKey& key);
        static bool Equal(const SamplerKey& a, const SamplerKey& b) { return a == b; }
    };

    VkDevice m_Device;
    VkPhysicalDeviceMemoryProperties m_MemoryProperties;
    VKPooledAllocator m_Allocator;
    VKBufferManager* m_BufferManager;
    DeferredReleaseQueue* m_ReleaseQueue;
    OpenHashMap<SamplerKey, VKSampler*, KeyTraits> m_Samplers{kMemGfxDevice};
    ReadWriteLock m_SamplerLock;
    VKSampler* m_DefaultSampler = nullptr;
};
