#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/vulkan/VKDescriptorState.h"
#include "Runtime/GfxDevice/vkloader/VKIncludes.h"
#include "Runtime/GfxDevice/vulkan/VKProgramBlob.h"
#include "Runtime/GfxDevice/vulkan/VKRenderState.h"

// The kind of every Vulkan program object.
constexpr int32_t kVKGpuProgramKind = 25;

// The engine's bind word: bits 0-15 binding, 16-24 set, 25 texel buffer,
// 26 structured buffer, 27-31 stages (vertex, fragment, hull, domain, geometry).
inline uint32_t BindWordBinding(uint32_t word)
{
    return word & 0xFFFFu;
}
inline uint32_t BindWordSet(uint32_t word)
{
    return (word >> 16) & 0x1FFu;
}
inline uint32_t BindWordStages(uint32_t word)
{
    return word >> 27;
}

// What the layouts of a program are made from: the bind words and sizes its
// parameters give.
struct VKProgramResources
{
    struct ConstantBuffer
    {
        uint32_t bindWord;
        uint32_t size;
    };
    std::vector<ConstantBuffer> constantBuffers;
    std::vector<uint32_t> textures;
    std::vector<uint32_t> textureDimensions;
    std::vector<uint32_t> buffers;
    std::vector<uint32_t> randomWrites;
};
VKProgramResources GetProgramResources(const GpuProgramParameters* parameters);

// A graphics program: its shader modules, descriptor-set layouts, pipeline
// layout, pipelines and descriptor sets.
class GpuProgramVK final : public GpuProgram
{
public:
    // An empty program: no stages, no layouts, nothing of the device's.
    GpuProgramVK();
    GpuProgramVK(VkDevice device, DeferredReleaseQueue* releaseQueue);
    ~GpuProgramVK() override;

    // Set layouts per used set (empty ones below the highest), the pipeline
    // layout with the push-constant range when a block became one.
    void BuildProgramLayouts(const VKProgramResources& resources, uint32_t uniformAlignment);

    bool HasStage(int index) const { return index >= 0 && index < 5 && modules[index] != VK_NULL_HANDLE; }
    const VKGraphicsProgramInterface& GetInterface() const { return interface; }
    VKPipelineMap& GetPipelines() { return pipelines; }
    VKDescriptorCaches* GetDescriptorCaches() { return caches; }

    VkDevice device = VK_NULL_HANDLE;
    bool noDeviceObjects = true;
    VkShaderModule modules[kVKProgramStageCount] = {};
    uint32_t blobFlags = 0;
    int32_t pushConstantWord = -1;
    VKProgramResources resources;
    VKGraphicsProgramInterface interface;
    VkDescriptorSetLayout setLayouts[4] = {};
    uint32_t setCount = 0;
    int32_t bindingTypes[4][16];
    uint32_t typeCounts[4][11] = {};
    uint32_t totalConstantSize = 0;
    VKPipelineMap pipelines;
    VKDescriptorCaches* caches = nullptr;
};

// Creates the program of a blob; null (with "Error creating GPU program" for
// stage failures) when it cannot be made. channelLocations: the shader input
// location of each of the eight vertex channels, -1 unread (null: none).
GpuProgramVK* CreateGpuProgramVK(VkDevice device, DeferredReleaseQueue* releaseQueue, const uint8_t* blob, size_t size,
                                 const GpuProgramParameters* parameters, const int32_t* channelLocations);
