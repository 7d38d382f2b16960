#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/vulkan/VKDescriptorState.h"
#include "Runtime/GfxDevice/vkloader/VKIncludes.h"

class VKBuffer;
class VKBufferManager;
class VKCommandRecorder;
class DeferredReleaseQueue;

constexpr int32_t kVKComputeProgramKind = 26;

// Compute buffer types that carry a counter, and the indirect-arguments type.
constexpr uint32_t kVKComputeBufferAppend = 0x2;
constexpr uint32_t kVKComputeBufferCounter = 0x4;
constexpr uint32_t kVKComputeBufferIndirect = 0x100;

// The engine's id of a compute buffer travels in the handle's word.
inline int32_t ComputeBufferIdOf(ComputeBufferHandle handle)
{
    return int32_t(uintptr_t(handle.object));
}

// A compute buffer: its storage, an optional 4-byte counter, and the writes
// not yet made visible to the next reader.
class ComputeBufferVK
{
public:
    ComputeBufferVK(VKBufferManager* manager, uint32_t flags, uint32_t size);
    ~ComputeBufferVK();
    ComputeBufferVK(const ComputeBufferVK&) = delete;
    ComputeBufferVK& operator=(const ComputeBufferVK&) = delete;

    // One barrier (two with a counter) from the pending writes to the access
    // when anything is pending; answers the main buffer (or the counter).
    VKBuffer* PrepareForAccess(VKCommandRecorder* recorder, VkAccessFlags access);
    VKBuffer* PrepareCounterForAccess(VKCommandRecorder* recorder, VkAccessFlags access);

    uint32_t flags;
    uint32_t size;
    VkAccessFlags pendingAccess = 0;
    VKBuffer* buffer = nullptr;
    VKBuffer* counter = nullptr;
    VKBufferManager* manager;

private:
    void Barriers(VKCommandRecorder* recorder, VkAccessFlags access);
};

// A compute kernel: its code and module; the layouts and the pipeline are made
// at the first dispatch from what is bound then.
class ComputeProgramVK final : public GpuProgram
{
public:
    ComputeProgramVK(VkDevice device, DeferredReleaseQueue* releaseQueue, const uint8_t* code, size_t size);
    ~ComputeProgramVK() override;

    // The pipeline, built from the binding state on the first call; 0 when it
    // cannot be made (tried again next time).
    VkPipeline GetPipeline(const VKDescriptorState& bindings);

    VkDevice device;
    std::vector<uint32_t> code;
    VkShaderModule module = VK_NULL_HANDLE;
    VkDescriptorSetLayout setLayouts[4] = {};
    uint32_t setCount = 0;
    int32_t bindingTypes[4][16];
    uint32_t typeCounts[4][11] = {};
    VkPipelineLayout pipelineLayout = VK_NULL_HANDLE;
    VkPipeline pipeline = VK_NULL_HANDLE;
    VKDescriptorCaches* caches = nullptr;
};

// Null when the module cannot be made.
ComputeProgramVK* CreateComputeProgramVK(VkDevice device, DeferredReleaseQueue* releaseQueue, const uint8_t* code,
                                         size_t size);

// One random-write slot of draws: 0 none, 1 a texture, 2 a compute buffer.
struct VKRandomWriteTarget
{
    int kind = 0;
    int32_t texture = 0;
    ComputeBufferVK* buffer = nullptr;
};
