/*
 * Turns a program blob and its parameter tables into shader modules, descriptor-set layouts and a
 * pipeline layout, all held by one program object. Creation first refuses what the device's caps
 * rule out, then makes the modules, and constructs the object only when every stage present has
 * succeeded. The layouts come last, because they depend on the push-constant word found while the
 * fragment stage was being converted. The destructor gives all of it back, except for the empty
 * program, which has no device.
 */
#include "Runtime/GfxDevice/vulkan/VKGpuProgram.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/vkloader/VKEntryPoints.h"
#include "Runtime/GfxDevice/vulkan/VKResourceListener.h"

using namespace VulkanEntryPoints;

// Null parameters give empty lists. The indices are carried over as whole bind words, with set,
// binding and stage bits in place; BuildProgramLayouts takes them apart.
VKProgramResources GetProgramResources(const GpuProgramParameters* parameters)
{
    VKProgramResources resources;
    if (parameters == nullptr)
        return resources;
    // A negative size becomes 0 before the cast; unsigned, -1 would read as 4294967295 bytes.
    for (const ConstantBufferParameters& cb : parameters->constantBuffers)
        resources.constantBuffers.push_back({uint32_t(cb.bindIndex), uint32_t(std::max(cb.size, 0))});
    for (const TextureParameterInfo& t : parameters->textures)
    {
        // The two lists run in parallel: entry i of textureDimensions belongs to entry i of
        // textures.
        resources.textures.push_back(uint32_t(t.index));
        resources.textureDimensions.push_back(uint32_t(t.dimension));
    }
    for (const BufferParameter& b : parameters->buffers)
        resources.buffers.push_back(uint32_t(b.index));
    for (const RandomWriteParameter& r : parameters->randomWrites)
        resources.randomWrites.push_back(uint32_t(r.index));
    return resources;
}

// ---------------------------------------------------------------------------
// The program object

GpuProgramVK::GpuProgramVK()
{
    kind = kVKGpuProgramKind;
    // -1 marks a binding without a descriptor, since 0 is itself a valid VkDescriptorType.
    for (auto& set : bindingTypes)
        std::fill(std::begin(set), std::end(set), -1);
}

GpuProgramVK::GpuProgramVK(VkDevice vkDevice, DeferredReleaseQueue* releaseQueue) : GpuProgramVK()
{
    device = vkDevice;
    // Clearing this flag makes the destructor destroy the handles, so it goes together with a real
    // device.
    noDeviceObjects = false;
    caches = new VKDescriptorCaches(vkDevice, releaseQueue);
}

GpuProgramVK::~GpuProgramVK()
{
    if (!noDeviceObjects)
    {
        for (VkShaderModule module : modules)
            if (module != VK_NULL_HANDLE)
                vkDestroyShaderModule(device, module, nullptr);
        for (VkDescriptorSetLayout layout : setLayouts)
            if (layout != VK_NULL_HANDLE)
            {
                // The listeners are told while the handle is still valid; once it is destroyed,
                // the driver may give the same value to a new layout.
                GetResourceListenerRegistry().NotifyDescriptorSetLayoutDestroyed(layout);
                vkDestroyDescriptorSetLayout(device, layout, nullptr);
            }
        if (interface.layout != VK_NULL_HANDLE)
            vkDestroyPipelineLayout(device, interface.layout, nullptr);
        pipelines.DestroyAll(device);
    }
    delete caches;
}

// Sorts the bind words into their sets, then makes the set layouts and from them the pipeline
// layout. It must run once per object: typeCounts is added to and the layout handles are
// overwritten.
void GpuProgramVK::BuildProgramLayouts(const VKProgramResources& programResources, uint32_t uniformAlignment)
{
    resources = programResources;
    // An alignment of 0 would divide by zero in the rounding below.
    const uint32_t alignment = std::max(uniformAlignment, 1u);
    std::vector<VkDescriptorSetLayoutBinding> bindings[4];
    bool hasPushRange = false;
    VkPushConstantRange pushRange = {};
    auto add = [&](uint32_t word, VkDescriptorType type)
    {
        // The set field can hold 0 to 511 but there are four sets; a word naming a higher one is
        // left out of the layouts.
        const uint32_t set = BindWordSet(word);
        if (set >= 4)
            return;
        bindings[set].push_back({BindWordBinding(word), type, 1, GetShaderStageFlags(BindWordStages(word)), nullptr});
    };
    totalConstantSize = 0;
    for (const VKProgramResources::ConstantBuffer& cb : resources.constantBuffers)
    {
        // Rounds up to the alignment: 100 bytes at 64 count as (100 + 63) / 64 * 64 = 128. The
        // block that becomes push constants is counted too, as the sum is taken before the test.
        totalConstantSize += (cb.size + alignment - 1) / alignment * alignment;
        // The mask drops the stage bits 27 to 31, so only binding, set and the two buffer bits
        // have to match. The first match becomes the push range and gets no descriptor; a later
        // one would stay a uniform buffer.
        if (pushConstantWord != -1 && !hasPushRange &&
            (cb.bindWord & 0x07FFFFFFu) == (uint32_t(pushConstantWord) & 0x07FFFFFFu))
        {
            hasPushRange = true;
            pushRange = {GetShaderStageFlags(BindWordStages(cb.bindWord)), 0, cb.size};
            continue;
        }
        add(cb.bindWord, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC);
    }
    for (uint32_t word : resources.buffers)
        add(word,
            (word & (1u << 25)) != 0 ? VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER : VK_DESCRIPTOR_TYPE_STORAGE_BUFFER);
    for (uint32_t word : resources.textures)
        add(word, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER);
    // Bit 25 is tested first, so a word with both buffer bits set is a texel buffer.
    for (uint32_t word : resources.randomWrites)
        add(word, (word & (1u << 25)) != 0   ? VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER
                  : (word & (1u << 26)) != 0 ? VK_DESCRIPTOR_TYPE_STORAGE_BUFFER
                                             : VK_DESCRIPTOR_TYPE_STORAGE_IMAGE);

    setCount = 0;
    // One more than the highest used set. With sets 0 and 2 in use this is 3, and set 1 gets an
    // empty layout, because the pipeline layout finds its sets by position.
    for (uint32_t s = 0; s < 4; ++s)
        if (!bindings[s].empty())
            setCount = s + 1;
    for (uint32_t s = 0; s < setCount; ++s)
    {
        std::sort(bindings[s].begin(), bindings[s].end(),
                  [](const VkDescriptorSetLayoutBinding& a, const VkDescriptorSetLayoutBinding& b)
                  { return a.binding < b.binding; });
        for (const VkDescriptorSetLayoutBinding& b : bindings[s])
        {
            // The type table has 16 columns per set. A higher binding is still in the layout and
            // in typeCounts, but has no entry here.
            if (b.binding < 16)
                bindingTypes[s][b.binding] = int32_t(b.descriptorType);
            typeCounts[s][b.descriptorType] += b.descriptorCount;
        }
        VkDescriptorSetLayoutCreateInfo info = {};
        info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
        info.bindingCount = uint32_t(bindings[s].size());
        info.pBindings = bindings[s].empty() ? nullptr : bindings[s].data();
        CheckVkResult(vkCreateDescriptorSetLayout(device, &info, nullptr, &setLayouts[s]),
                      "Runtime/GfxDevice/vulkan/GpuProgramsVK", __LINE__);
    }
    VkPipelineLayoutCreateInfo layoutInfo = {};
    layoutInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    layoutInfo.setLayoutCount = setCount;
    layoutInfo.pSetLayouts = setCount != 0 ? setLayouts : nullptr;
    layoutInfo.pushConstantRangeCount = hasPushRange ? 1 : 0;
    layoutInfo.pPushConstantRanges = hasPushRange ? &pushRange : nullptr;
    CheckVkResult(vkCreatePipelineLayout(device, &layoutInfo, nullptr, &interface.layout),
                  "Runtime/GfxDevice/vulkan/GpuProgramsVK", __LINE__);
}

namespace
{
// Indexed by the blob's stage number: both tessellation stages come before geometry.
constexpr VkShaderStageFlagBits kStageBits[kVKProgramStageCount] = {
    VK_SHADER_STAGE_VERTEX_BIT, VK_SHADER_STAGE_FRAGMENT_BIT, VK_SHADER_STAGE_TESSELLATION_CONTROL_BIT,
    VK_SHADER_STAGE_TESSELLATION_EVALUATION_BIT, VK_SHADER_STAGE_GEOMETRY_BIT};

bool StageSupported(int stage, const VKCapsRecord& vk)
{
    if (stage == 2 || stage == 3)
        return vk.hasTessellationShaders;
    if (stage == 4)
        return vk.hasGeometryShaders;
    return true;
}
} // namespace

GpuProgramVK* CreateGpuProgramVK(VkDevice device, DeferredReleaseQueue* releaseQueue, const uint8_t* blob, size_t size,
                                 const GpuProgramParameters* parameters, const int32_t* channelLocations)
{
    // Without a usable header the answer is an empty program, not null, and this holds even
    // without a device.
    if (blob == nullptr || size < kVKProgramBlobHeaderSize)
        return new GpuProgramVK();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const VKProgramResources resources = GetProgramResources(parameters);
    VKProgramBlob stages;
    const bool readable = ReadProgramBlob(blob, size, stages);
    // This refusal and the next return null without an error string, before anything has been
    // made.
    if (!caps.vk.hasCubeArrayImages && std::find(resources.textureDimensions.begin(), resources.textureDimensions.end(),
                                                 6u) != resources.textureDimensions.end())
        return nullptr;
    if (readable && (stages.flags & 4) != 0 && !caps.vk.hasClipDistance)
        return nullptr;

    // Starts out all null, so that the failure path can tell which modules exist.
    VkShaderModule modules[kVKProgramStageCount] = {};
    int32_t pushWord = -1;
    bool failed = !readable || device == VK_NULL_HANDLE;
    for (int s = 0; s < kVKProgramStageCount && !failed; ++s)
    {
        if (stages.code[s] == nullptr)
            continue;
        std::vector<uint32_t> code;
        if (!ReadStageCode(stages.code[s], stages.size[s], code) || !StageSupported(s, caps.vk))
        {
            failed = true;
            break;
        }
        // Only the fragment stage is converted, and before its module is made, because the
        // conversion changes the code. A result of 0 ends the creation; another is kept as the
        // word to look for among the constant buffers.
        if (s == 1 && caps.vk.pushConstantMode != 0 && caps.vk.physicalDeviceLimits != nullptr)
        {
            pushWord = ConvertUniformBlockToPushConstants(code, caps.vk.physicalDeviceLimits->maxPushConstantsSize);
            if (pushWord == 0)
            {
                failed = true;
                break;
            }
        }
        VkShaderModuleCreateInfo info = {};
        info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
        // Vulkan takes the size in bytes, while the code is held in 32-bit words.
        info.codeSize = code.size() * 4;
        info.pCode = code.data();
        vkCreateShaderModule(device, &info, nullptr, &modules[s]);
        failed = modules[s] == VK_NULL_HANDLE;
    }
    if (failed)
    {
        ErrorString("Error creating GPU program");
        for (VkShaderModule module : modules)
            if (module != VK_NULL_HANDLE)
                vkDestroyShaderModule(device, module, nullptr);
        return nullptr;
    }
    // From here on the program owns the modules, and its destructor destroys them.
    GpuProgramVK* program = new GpuProgramVK(device, releaseQueue);
    program->blobFlags = stages.flags;
    program->pushConstantWord = pushWord;
    program->interface.fragmentRequired = (stages.flags & 3) != 0;
    for (int s = 0; s < kVKProgramStageCount; ++s)
    {
        program->modules[s] = modules[s];
        if (modules[s] == VK_NULL_HANDLE)
            continue;
        // Stages keep their fixed slots, so an absent stage leaves its entry unfilled instead of
        // moving the others down.
        VkPipelineShaderStageCreateInfo& stage = program->interface.stages[s];
        stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
        stage.stage = kStageBits[s];
        stage.module = modules[s];
        stage.pName = "main";
    }
    for (uint32_t c = 0; c < 8; ++c)
    {
        // A channel the shader doesn't read has no bit in the mask: locations for channels 0 and 3
        // alone give 1 | 8 = 9.
        const int32_t location = channelLocations != nullptr ? channelLocations[c] : -1;
        if (location < 0)
            continue;
        program->interface.locations[c] = uint32_t(location);
        program->interface.channelMask |= 1u << c;
    }
    // 256 is the largest value Vulkan lets a device report for this limit, so it also holds when
    // the limits are not known.
    uint32_t alignment = 256;
    if (caps.vk.physicalDeviceLimits != nullptr)
        alignment = uint32_t(std::max<VkDeviceSize>(caps.vk.physicalDeviceLimits->minUniformBufferOffsetAlignment, 1));
    program->BuildProgramLayouts(resources, alignment);
    return program;
}
