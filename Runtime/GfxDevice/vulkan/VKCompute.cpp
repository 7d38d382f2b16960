/*
 * Creates the storage behind compute buffers and the pipeline behind a compute kernel. A buffer
 * gathers the accesses of earlier writes in pendingAccess, and the next prepare call turns them
 * into barriers, clears them and hands out the storage or the counter. A kernel starts as a
 * checked SPIR-V module; its set layouts, pipeline layout and pipeline follow at the first
 * GetPipeline call, taken from the descriptor state of that moment. The type tables filled there
 * have the shape that VKDescriptorState expects for building and allocating sets.
 */
#include "Runtime/GfxDevice/vulkan/VKCompute.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/vulkan/VKBuffer.h"
#include "Runtime/GfxDevice/vulkan/VKCommandRecorder.h"
#include "Runtime/GfxDevice/vkloader/VKEntryPoints.h"
#include "Runtime/GfxDevice/vulkan/VKResourceListener.h"

using namespace VulkanEntryPoints;

namespace
{
constexpr const char* kComputeSource = "Runtime/GfxDevice/vulkan/ComputeProgramVK";
}

ComputeBufferVK::ComputeBufferVK(VKBufferManager* bufferManager, uint32_t bufferFlags, uint32_t bufferSize)
    : flags(bufferFlags), size(bufferSize), manager(bufferManager)
{
    // Append and counter buffers get a second 4-byte buffer and lose the texel usages. Flags
    // 0x102, for example, give storage, transfer and indirect usage, no texel usage, and a
    // counter.
    const bool counted = (flags & (kVKComputeBufferAppend | kVKComputeBufferCounter)) != 0;
    VkBufferUsageFlags usage =
        VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    if ((flags & kVKComputeBufferIndirect) != 0)
        usage |= VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT;
    if (!counted)
        usage |= VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_TEXEL_BUFFER_BIT;
    buffer = manager->CreateBuffer(size, usage, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    if (counted)
        counter = manager->CreateBuffer(
            4, VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
            VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
}

ComputeBufferVK::~ComputeBufferVK()
{
    if (buffer != nullptr)
        buffer->Release(false);
    if (counter != nullptr)
        counter->Release(false);
}

void ComputeBufferVK::Barriers(VKCommandRecorder* recorder, VkAccessFlags access)
{
    // Without a recorder the pending accesses are kept, so the next call that has one still
    // records the barrier.
    if (pendingAccess == 0 || recorder == nullptr)
        return;
    VkBufferMemoryBarrier barriers[2] = {};
    uint32_t count = 0;
    // One pendingAccess covers both buffers, so both get a barrier even when the caller asked for
    // just one of them.
    for (VKBuffer* target : {buffer, counter})
    {
        if (target == nullptr)
            continue;
        VkBufferMemoryBarrier& b = barriers[count++];
        b.sType = VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER;
        b.srcAccessMask = pendingAccess;
        b.dstAccessMask = access;
        b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        b.buffer = target->buffer;
        b.offset = 0;
        b.size = VK_WHOLE_SIZE;
    }
    // Access bits are tracked but not the stages that made them, so both sides wait on the widest
    // stage mask.
    if (count != 0)
        recorder->BufferBarriers(VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, count,
                                 barriers);
    // No method of this class sets these bits; code that records a write has to set them again
    // afterwards.
    pendingAccess = 0;
}

VKBuffer* ComputeBufferVK::PrepareForAccess(VKCommandRecorder* recorder, VkAccessFlags access)
{
    Barriers(recorder, access);
    if (buffer != nullptr)
        buffer->MarkUsed();
    return buffer;
}

VKBuffer* ComputeBufferVK::PrepareCounterForAccess(VKCommandRecorder* recorder, VkAccessFlags access)
{
    Barriers(recorder, access);
    if (counter != nullptr)
        counter->MarkUsed();
    return counter;
}

ComputeProgramVK::ComputeProgramVK(VkDevice vkDevice, DeferredReleaseQueue* releaseQueue, const uint8_t* bytes,
                                   size_t size)
    : device(vkDevice), code(size / 4)
{
    kind = kVKComputeProgramKind;
    // Copying into 32-bit words gives the code the alignment that pCode needs, whatever the
    // alignment of the input bytes.
    if (!code.empty())
        memcpy(code.data(), bytes, code.size() * 4);
    // Zero is a real descriptor type (a plain sampler), so -1 marks a binding that the layout does
    // not have; BuildKey skips negative types.
    for (auto& set : bindingTypes)
        std::fill(std::begin(set), std::end(set), -1);
    caches = new VKDescriptorCaches(vkDevice, releaseQueue);
}

ComputeProgramVK::~ComputeProgramVK()
{
    // The handles below are destroyed at once instead of going through the release queue, so the
    // GPU must have finished with them.
    if (device != VK_NULL_HANDLE)
        vkDeviceWaitIdle(device);
    if (pipeline != VK_NULL_HANDLE)
        vkDestroyPipeline(device, pipeline, nullptr);
    if (pipelineLayout != VK_NULL_HANDLE)
        vkDestroyPipelineLayout(device, pipelineLayout, nullptr);
    for (VkDescriptorSetLayout layout : setLayouts)
        if (layout != VK_NULL_HANDLE)
        {
            // Listeners hear of the layout while its handle is still valid; the driver may give
            // the same value to a later layout.
            GetResourceListenerRegistry().NotifyDescriptorSetLayoutDestroyed(layout);
            vkDestroyDescriptorSetLayout(device, layout, nullptr);
        }
    if (module != VK_NULL_HANDLE)
        vkDestroyShaderModule(device, module, nullptr);
    delete caches;
}

VkPipeline ComputeProgramVK::GetPipeline(const VKDescriptorState& bindings)
{
    // Bindings matter for the first successful build only. A later dispatch with other slots bound
    // gets the same pipeline and layout.
    if (pipeline != VK_NULL_HANDLE)
        return pipeline;
    // When an earlier call made the layout but failed on the pipeline, the layout is kept, so
    // typeCounts is not added up twice.
    if (pipelineLayout == VK_NULL_HANDLE)
    {
        const uint32_t touched = bindings.GetTouchedMask() & 0xF;
        // The count reaches to the highest touched set: touched bits 0101 give 3 sets, with set 1
        // left empty. With nothing touched there is still one empty set.
        setCount = 1;
        for (uint32_t s = 0; s < 4; ++s)
            if ((touched & (1u << s)) != 0)
                setCount = s + 1;
        for (uint32_t s = 0; s < setCount; ++s)
        {
            VkDescriptorSetLayoutBinding list[16];
            uint32_t count = 0;
            const DescriptorSetState& set = bindings.GetSet(int(s));
            for (uint32_t j = 0; j < 16 && (touched & (1u << s)) != 0; ++j)
            {
                if ((set.boundMask & (1u << j)) == 0)
                    continue;
                // The layout repeats the slot's type. BindConstantBuffer stores UNIFORM_BUFFER, so
                // constant buffers become bindings without a dynamic offset here.
                list[count++] = {j, VkDescriptorType(set.slots[j].type), 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr};
                bindingTypes[s][j] = int32_t(set.slots[j].type);
                // Two storage buffers in a set give a count of 2 at that type's index; the pools
                // use these counts to check for room.
                typeCounts[s][set.slots[j].type] += 1;
            }
            // Sets without bindings below the highest get an empty layout.
            VkDescriptorSetLayoutCreateInfo info = {};
            info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
            info.bindingCount = count;
            info.pBindings = count != 0 ? list : nullptr;
            CheckVkResult(vkCreateDescriptorSetLayout(device, &info, nullptr, &setLayouts[s]), kComputeSource, 80);
        }
        VkPipelineLayoutCreateInfo layoutInfo = {};
        layoutInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
        layoutInfo.setLayoutCount = setCount;
        layoutInfo.pSetLayouts = setLayouts;
        CheckVkResult(vkCreatePipelineLayout(device, &layoutInfo, nullptr, &pipelineLayout), kComputeSource, 95);
    }
    VkComputePipelineCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO;
    info.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    info.stage.module = module;
    info.stage.pName = "main";
    info.layout = pipelineLayout;
    const VkResult result = vkCreateComputePipelines(device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline);
    CheckVkResult(result, kComputeSource, 113);
    // A null handle makes the next call try again.
    if (result != VK_SUCCESS)
        pipeline = VK_NULL_HANDLE;
    return pipeline;
}

ComputeProgramVK* CreateComputeProgramVK(VkDevice device, DeferredReleaseQueue* releaseQueue, const uint8_t* code,
                                         size_t size)
{
    // Plain SPIR-V: whole words behind the magic number.
    uint32_t magic = 0;
    // The null and size tests must run before memcpy reads the first word. 20 bytes is the
    // five-word SPIR-V header, and a module in the other byte order fails the magic comparison.
    if (code == nullptr || size < 20 || size % 4 != 0 || (memcpy(&magic, code, 4), magic != 0x07230203u))
        return nullptr;
    ComputeProgramVK* program = new ComputeProgramVK(device, releaseQueue, code, size);
    VkShaderModuleCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    // codeSize is in bytes although pCode points at words.
    info.codeSize = program->code.size() * 4;
    info.pCode = program->code.data();
    vkCreateShaderModule(device, &info, nullptr, &program->module);
    if (program->module == VK_NULL_HANDLE)
    {
        // The destructor copes with a half-built program: it skips null handles and still frees
        // the caches.
        delete program;
        return nullptr;
    }
    return program;
}
