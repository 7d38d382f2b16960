#include "Runtime/GfxDevice/vulkan/VKGpuProgram.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/vulkan/VKEntryPoints.h"
#include "Runtime/GfxDevice/vulkan/VKResourceListener.h"

using namespace VulkanEntryPoints;

namespace
{
// SPIR-V opcodes, decorations and storage classes the rewrite reads.
enum : uint32_t
{
    kOpName = 5,
    kOpTypeInt = 21,
    kOpTypeFloat = 22,
    kOpTypeVector = 23,
    kOpTypeMatrix = 24,
    kOpTypeArray = 28,
    kOpTypeStruct = 30,
    kOpTypePointer = 32,
    kOpConstant = 43,
    kOpFunction = 54,
    kOpVariable = 59,
    kOpAccessChain = 65,
    kOpInBoundsAccessChain = 66,
    kOpPtrAccessChain = 67,
    kOpDecorate = 71,
    kOpMemberDecorate = 72,
    kDecorationBinding = 33,
    kDecorationDescriptorSet = 34,
    kDecorationOffset = 35,
    kStorageUniform = 2,
    kStoragePushConstant = 9,
    kSpirvMagic = 0x07230203,
    kSmolvMagic = 0x534D4F4C,
};

struct SpirvInfo
{
    std::unordered_map<uint32_t, uint32_t> typeSizes;
    std::unordered_map<uint32_t, uint32_t> constants;
    std::unordered_map<uint32_t, std::pair<uint32_t, uint32_t>> pointers; // id -> storage class, pointee
    std::unordered_map<uint32_t, size_t> pointerAt;
    std::unordered_map<uint64_t, uint32_t> memberOffsets; // struct << 32 | member
    std::unordered_map<uint32_t, uint32_t> sets, bindings;
    std::unordered_map<uint32_t, size_t> setAt, bindingAt;
};

uint32_t Lookup(const std::unordered_map<uint32_t, uint32_t>& map, uint32_t id)
{
    const auto found = map.find(id);
    return found != map.end() ? found->second : 0;
}

void RecordInstruction(SpirvInfo& info, const uint32_t* w, uint32_t count, size_t at)
{
    const uint32_t op = w[0] & 0xFFFF;
    switch (op)
    {
    case kOpTypeInt:
    case kOpTypeFloat:
        if (count >= 3)
            info.typeSizes[w[1]] = w[2] / 8;
        break;
    case kOpTypeVector:
    case kOpTypeMatrix:
        if (count >= 4)
            info.typeSizes[w[1]] = Lookup(info.typeSizes, w[2]) * w[3];
        break;
    case kOpTypeArray:
        if (count >= 4)
            info.typeSizes[w[1]] = Lookup(info.typeSizes, w[2]) * Lookup(info.constants, w[3]);
        break;
    case kOpTypeStruct:
        if (count >= 3)
        {
            const uint32_t last = count - 3;
            const auto offset = info.memberOffsets.find((uint64_t(w[1]) << 32) | last);
            info.typeSizes[w[1]] =
                (offset != info.memberOffsets.end() ? offset->second : 0) + Lookup(info.typeSizes, w[count - 1]);
        }
        break;
    case kOpTypePointer:
        if (count >= 4)
        {
            info.pointers[w[1]] = {w[2], w[3]};
            info.pointerAt[w[1]] = at;
        }
        break;
    case kOpConstant:
        if (count >= 4)
            info.constants[w[2]] = w[3];
        break;
    case kOpDecorate:
        if (count >= 4 && w[2] == kDecorationDescriptorSet)
        {
            info.sets[w[1]] = w[3];
            info.setAt[w[1]] = at;
        }
        else if (count >= 4 && w[2] == kDecorationBinding)
        {
            info.bindings[w[1]] = w[3];
            info.bindingAt[w[1]] = at;
        }
        break;
    case kOpMemberDecorate:
        if (count >= 5 && w[3] == kDecorationOffset)
            info.memberOffsets[(uint64_t(w[1]) << 32) | w[2]] = w[4];
        break;
    default:
        break;
    }
}

// Every instruction of the module, as (position, word count); false when a
// length runs past the end or is 0.
template <typename Visit> bool ForEachInstruction(const std::vector<uint32_t>& code, Visit visit)
{
    for (size_t at = 5; at < code.size();)
    {
        const uint32_t count = code[at] >> 16;
        if (count == 0 || at + count > code.size())
            return false;
        if (!visit(at, count))
            return true;
        at += count;
    }
    return true;
}

bool IsAccessChain(uint32_t op)
{
    return op == kOpAccessChain || op == kOpInBoundsAccessChain || op == kOpPtrAccessChain;
}

// Positions of the access chains rooted at the variable (chains of chains
// included); false for malformed code.
bool FindRootedChains(const std::vector<uint32_t>& code, uint32_t variable, std::vector<size_t>& chains)
{
    std::unordered_set<uint32_t> roots = {variable};
    return ForEachInstruction(code,
                              [&](size_t at, uint32_t count)
                              {
                                  if (IsAccessChain(code[at] & 0xFFFF) && count >= 4 && roots.count(code[at + 3]) != 0)
                                  {
                                      roots.insert(code[at + 2]);
                                      chains.push_back(at);
                                  }
                                  return true;
                              });
}

// Whether any instruction other than the pointer's definition, the debug
// names and the listed result-type slots refers to the id.
bool HasOtherUses(const std::vector<uint32_t>& code, uint32_t id, const std::unordered_set<size_t>& skippedSlots)
{
    bool used = false;
    ForEachInstruction(code,
                       [&](size_t at, uint32_t count)
                       {
                           const uint32_t op = code[at] & 0xFFFF;
                           if (op == kOpName || (op == kOpTypePointer && code[at + 1] == id))
                               return true;
                           for (uint32_t i = 1; i < count && !used; ++i)
                               used = code[at + i] == id && skippedSlots.count(at + i) == 0;
                           return !used;
                       });
    return used;
}

struct CodeEdit
{
    size_t at;
    // Words inserted at the position; with none, 4 words are removed there.
    std::vector<uint32_t> insert;
};

// Gives the slots (result-type words) the push-constant form of the Uniform
// pointer type they name: in place when nothing else uses that type, else
// through a new pointer type inserted after the old one.
void RetypeSlots(std::vector<uint32_t>& code, const SpirvInfo& info, uint32_t type, const std::vector<size_t>& slots,
                 std::vector<CodeEdit>& edits)
{
    const auto pointer = info.pointers.find(type);
    const auto at = info.pointerAt.find(type);
    if (pointer == info.pointers.end() || at == info.pointerAt.end() || pointer->second.first != kStorageUniform)
        return;
    const std::unordered_set<size_t> skipped(slots.begin(), slots.end());
    if (!HasOtherUses(code, type, skipped))
    {
        code[at->second + 2] = kStoragePushConstant;
        return;
    }
    const uint32_t added = code[3]++;
    for (size_t slot : slots)
        code[slot] = added;
    edits.push_back(
        {at->second + 4, {(4u << 16) | kOpTypePointer, added, kStoragePushConstant, pointer->second.second}});
}
} // namespace

bool ReadProgramBlob(const uint8_t* data, size_t size, VKProgramBlob& out)
{
    out = VKProgramBlob();
    if (data == nullptr || size < kVKProgramBlobHeaderSize)
        return false;
    uint32_t words[11];
    memcpy(words, data, sizeof(words));
    out.flags = words[0];
    for (int s = 0; s < kVKProgramStageCount; ++s)
    {
        const uint32_t offset = words[1 + 2 * s], bytes = words[2 + 2 * s];
        if (offset == 0 || bytes == 0)
            continue;
        if (offset < kVKProgramBlobHeaderSize || bytes % 4 != 0 || uint64_t(offset) + bytes > size)
            return false;
        out.code[s] = data + offset;
        out.size[s] = bytes;
    }
    return true;
}

int32_t ConvertUniformBlockToPushConstants(std::vector<uint32_t>& code, uint32_t sizeLimit)
{
    if (code.size() < 5)
        return 0;
    SpirvInfo info;
    size_t variableAt = 0;
    bool malformed = false;
    // Types declared after the block (its access chains' pointers) are recorded too.
    for (size_t at = 5; at < code.size();)
    {
        const uint32_t count = code[at] >> 16, op = code[at] & 0xFFFF;
        if (count == 0 || at + count > code.size())
        {
            malformed = true;
            break;
        }
        if (op == kOpFunction)
            break;
        RecordInstruction(info, &code[at], count, at);
        if (op == kOpVariable && count >= 4 && code[at + 3] == kStorageUniform && variableAt == 0)
        {
            const auto pointer = info.pointers.find(code[at + 1]);
            const uint32_t size = pointer != info.pointers.end() ? Lookup(info.typeSizes, pointer->second.second) : 0;
            if (size != 0 && size <= sizeLimit)
                variableAt = at;
        }
        at += count;
    }
    if (malformed)
        return 0;
    if (variableAt == 0)
        return -1;
    const uint32_t variable = code[variableAt + 2], variableType = code[variableAt + 1];
    const auto setAt = info.setAt.find(variable), bindingAt = info.bindingAt.find(variable);
    std::vector<size_t> chains;
    if (setAt == info.setAt.end() || bindingAt == info.bindingAt.end() || !FindRootedChains(code, variable, chains))
        return 0;
    const int32_t word = int32_t((Lookup(info.sets, variable) << 16) | Lookup(info.bindings, variable) | 0x70000000u);

    std::vector<CodeEdit> edits;
    code[variableAt + 3] = kStoragePushConstant;
    RetypeSlots(code, info, variableType, {variableAt + 1}, edits);
    std::map<uint32_t, std::vector<size_t>> chainTypes;
    for (size_t at : chains)
        chainTypes[code[at + 1]].push_back(at + 1);
    for (const auto& [type, slots] : chainTypes)
        RetypeSlots(code, info, type, slots, edits);
    edits.push_back({setAt->second, {}});
    edits.push_back({bindingAt->second, {}});
    // From the back, so that earlier positions stay valid.
    std::sort(edits.begin(), edits.end(), [](const CodeEdit& a, const CodeEdit& b) { return a.at > b.at; });
    for (const CodeEdit& edit : edits)
    {
        if (edit.insert.empty())
            code.erase(code.begin() + std::ptrdiff_t(edit.at), code.begin() + std::ptrdiff_t(edit.at) + 4);
        else
            code.insert(code.begin() + std::ptrdiff_t(edit.at), edit.insert.begin(), edit.insert.end());
    }
    return word;
}

VKProgramResources GetProgramResources(const GpuProgramParameters* parameters)
{
    VKProgramResources resources;
    if (parameters == nullptr)
        return resources;
    for (const ConstantBufferParameters& cb : parameters->constantBuffers)
        resources.constantBuffers.push_back({uint32_t(cb.bindIndex), uint32_t(std::max(cb.size, 0))});
    for (const TextureParameterInfo& t : parameters->textures)
    {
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
    for (auto& set : bindingTypes)
        std::fill(std::begin(set), std::end(set), -1);
}

GpuProgramVK::GpuProgramVK(VkDevice vkDevice, DeferredReleaseQueue* releaseQueue) : GpuProgramVK()
{
    device = vkDevice;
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
                GetResourceListenerRegistry().NotifyDescriptorSetLayoutDestroyed(layout);
                vkDestroyDescriptorSetLayout(device, layout, nullptr);
            }
        if (interface.layout != VK_NULL_HANDLE)
            vkDestroyPipelineLayout(device, interface.layout, nullptr);
        pipelines.DestroyAll(device);
    }
    delete caches;
}

void GpuProgramVK::BuildProgramLayouts(const VKProgramResources& programResources, uint32_t uniformAlignment)
{
    resources = programResources;
    const uint32_t alignment = std::max(uniformAlignment, 1u);
    std::vector<VkDescriptorSetLayoutBinding> bindings[4];
    bool hasPushRange = false;
    VkPushConstantRange pushRange = {};
    auto add = [&](uint32_t word, VkDescriptorType type)
    {
        const uint32_t set = BindWordSet(word);
        if (set >= 4)
            return;
        bindings[set].push_back({BindWordBinding(word), type, 1, GetShaderStageFlags(BindWordStages(word)), nullptr});
    };
    totalConstantSize = 0;
    for (const VKProgramResources::ConstantBuffer& cb : resources.constantBuffers)
    {
        totalConstantSize += (cb.size + alignment - 1) / alignment * alignment;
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
    for (uint32_t word : resources.randomWrites)
        add(word, (word & (1u << 25)) != 0   ? VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER
                  : (word & (1u << 26)) != 0 ? VK_DESCRIPTOR_TYPE_STORAGE_BUFFER
                                             : VK_DESCRIPTOR_TYPE_STORAGE_IMAGE);

    setCount = 0;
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
    if (blob == nullptr || size < kVKProgramBlobHeaderSize)
        return new GpuProgramVK();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const VKProgramResources resources = GetProgramResources(parameters);
    VKProgramBlob stages;
    const bool readable = ReadProgramBlob(blob, size, stages);
    if (!caps.vk.hasCubeArrayImages && std::find(resources.textureDimensions.begin(), resources.textureDimensions.end(),
                                                 6u) != resources.textureDimensions.end())
        return nullptr;
    if (readable && (stages.flags & 4) != 0 && !caps.vk.hasClipDistance)
        return nullptr;

    VkShaderModule modules[kVKProgramStageCount] = {};
    int32_t pushWord = -1;
    bool failed = !readable || device == VK_NULL_HANDLE;
    for (int s = 0; s < kVKProgramStageCount && !failed; ++s)
    {
        if (stages.code[s] == nullptr)
            continue;
        std::vector<uint32_t> code(stages.size[s] / 4);
        memcpy(code.data(), stages.code[s], stages.size[s]);
        // Compressed code is not read by this device; plain SPIR-V only.
        if (code.size() < 5 || code[0] != kSpirvMagic || !StageSupported(s, caps.vk))
        {
            failed = true;
            break;
        }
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
    GpuProgramVK* program = new GpuProgramVK(device, releaseQueue);
    program->blobFlags = stages.flags;
    program->pushConstantWord = pushWord;
    program->interface.fragmentRequired = (stages.flags & 3) != 0;
    for (int s = 0; s < kVKProgramStageCount; ++s)
    {
        program->modules[s] = modules[s];
        if (modules[s] == VK_NULL_HANDLE)
            continue;
        VkPipelineShaderStageCreateInfo& stage = program->interface.stages[s];
        stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
        stage.stage = kStageBits[s];
        stage.module = modules[s];
        stage.pName = "main";
    }
    for (uint32_t c = 0; c < 8; ++c)
    {
        const int32_t location = channelLocations != nullptr ? channelLocations[c] : -1;
        if (location < 0)
            continue;
        program->interface.locations[c] = uint32_t(location);
        program->interface.channelMask |= 1u << c;
    }
    uint32_t alignment = 256;
    if (caps.vk.physicalDeviceLimits != nullptr)
        alignment = uint32_t(std::max<VkDeviceSize>(caps.vk.physicalDeviceLimits->minUniformBufferOffsetAlignment, 1));
    program->BuildProgramLayouts(resources, alignment);
    return program;
}
