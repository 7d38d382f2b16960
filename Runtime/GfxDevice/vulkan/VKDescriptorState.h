#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/GfxDevice/vkloader/VKIncludes.h"
#include "Runtime/GfxDevice/vulkan/VKResourceListener.h"

class DeferredReleaseQueue;

constexpr int kVKDescriptorSetCount = 4;
constexpr int kVKBindingsPerSet = 16;
constexpr int kVKCoreDescriptorTypes = 11;

// Set states: the cached set is bound and current; only dynamic offsets moved;
// a new set is needed.
enum VKDescriptorSetStatus : uint32_t
{
    kVKSetCurrent = 0,
    kVKSetOffsetsChanged = 1,
    kVKSetRebuild = 2,
};

// One binding: its descriptor type, the pipeline stages that read it and the
// image info, buffer info or texel-buffer view it holds.
struct VKDescriptorSlot
{
    uint32_t type = 0;
    uint32_t stageMask = 0;
    uint8_t payload[24] = {};
};

struct DescriptorSetState
{
    VKDescriptorSlot slots[kVKBindingsPerSet];
    VkDescriptorSetLayout layout = VK_NULL_HANDLE;
    uint32_t highestBinding = 0;
    // The layout's descriptor type per binding, -1 where it has none.
    const int32_t* layoutTypes = nullptr;
    VkDescriptorSet cached = VK_NULL_HANDLE;
    uint32_t boundMask = 0;
    uint32_t status = kVKSetRebuild;
};

// The complete contents of a set; bytes no binding writes stay zero.
struct DescriptorSetKey
{
    uint8_t payloads[kVKBindingsPerSet * 24];
    uint64_t layout;
    uint16_t mask;
    uint16_t byteCount;
    uint32_t hash;
    uint8_t types[kVKBindingsPerSet];
};
static_assert(sizeof(DescriptorSetKey) == 416, "the key is 416 bytes");

// The descriptor pools of one program; pools are only ever added.
class DescriptorPoolSet
{
public:
    explicit DescriptorPoolSet(VkDevice device);
    ~DescriptorPoolSet();
    DescriptorPoolSet(const DescriptorPoolSet&) = delete;
    DescriptorPoolSet& operator=(const DescriptorPoolSet&) = delete;

    VkDescriptorSet AllocateSet(VkDescriptorSetLayout layout, const uint32_t* typeCounts);

    struct Pool
    {
        VkDescriptorPool pool = VK_NULL_HANDLE;
        uint32_t setsInUse = 0;
        uint32_t inUse[kVKCoreDescriptorTypes] = {};
        uint32_t capacity[kVKCoreDescriptorTypes] = {};
        uint32_t maxSets = 0;
    };
    size_t GetPoolCount();
    Pool GetPool(size_t index);

private:
    void AddPool(const uint32_t* requested);

    VkDevice m_Device;
    std::vector<Pool> m_Pools;
    size_t m_Current = 0;
    CriticalSection m_Lock;
};

// Writes every binding of the key into the set, one update per binding.
void WriteDescriptorSet(VkDevice device, VkDescriptorSet set, const DescriptorSetKey& key);

// The descriptor sets of one program: per set index a map from contents to
// set (readers take no lock; a writer publishes a grown copy and hands the
// old map to the deferred release) and a free list of sets given back when a
// resource they named was destroyed.
class VKDescriptorCaches final : public VKResourceListener
{
public:
    VKDescriptorCaches(VkDevice device, DeferredReleaseQueue* releaseQueue);
    ~VKDescriptorCaches();
    VKDescriptorCaches(const VKDescriptorCaches&) = delete;
    VKDescriptorCaches& operator=(const VKDescriptorCaches&) = delete;

    VkDescriptorSet GetSet(int setIndex, const DescriptorSetKey& key, const uint32_t* typeCounts);
    size_t GetEntryCount(int setIndex);
    size_t GetFreeCount(int setIndex);

    void OnDescriptorBufferDestroyed(VkBuffer buffer) override;
    void OnImageViewDestroyed(VkImageView view) override;

    using Map = std::unordered_map<std::string, VkDescriptorSet>;

private:
    template <typename Match> void Invalidate(Match match);

    VkDevice m_Device;
    DeferredReleaseQueue* m_ReleaseQueue;
    DescriptorPoolSet m_Pools;
    std::atomic<Map*> m_Maps[kVKDescriptorSetCount];
    std::vector<VkDescriptorSet> m_Free[kVKDescriptorSetCount];
    CriticalSection m_Locks[kVKDescriptorSetCount];
};

// The engine's five stage bits (vertex, fragment, hull, domain, geometry) as
// pipeline stages and as shader stages; compute without any.
VkPipelineStageFlags GetBindingStageMask(uint32_t engineStages);
VkShaderStageFlags GetShaderStageFlags(uint32_t engineStages);

class VKCommandRecorder;
class VKImage;
class VKBuffer;
class VKSampler;

// What one recording context binds between draws or dispatches, bound as
// descriptor sets (and push constants) before each of them.
class VKDescriptorState
{
public:
    explicit VKDescriptorState(VkPipelineBindPoint bindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS);

    // Each returns whether the slot changed. engineStages: the five stage bits.
    bool BindTextureSampler(VKCommandRecorder* recorder, VKImage& image, VKSampler* sampler, uint32_t set,
                            uint32_t binding, uint32_t engineStages);
    bool BindStorageImage(VKCommandRecorder* recorder, VKImage& image, uint32_t set, uint32_t binding,
                          uint32_t engineStages);
    bool BindBuffer(VKBuffer& buffer, uint32_t set, uint32_t binding, uint32_t engineStages, bool texel, bool write);
    // The word is the parameter's bind word; the push-constant block's word
    // stores only the data pointer and size.
    bool BindConstantBuffer(VkBuffer buffer, uint64_t offset, uint64_t range, uint32_t bindWord, const void* hostData);
    // Raw slot write (type and payload), for tests and for the binding calls.
    bool BindSlot(uint32_t set, uint32_t binding, uint32_t type, uint32_t stageMask, const uint8_t* payload);

    void SetPipelineLayout(VkPipelineLayout layout, uint32_t setCount);
    void SetSetLayout(uint32_t set, VkDescriptorSetLayout layout, uint32_t highestBinding, const int32_t* types);
    void SetPushConstants(int32_t word) { m_PushWord = word; }
    void ForgetConstantBuffers();
    void ForgetNonConstantBuffers();
    void Reset();
    // Every set of the layout marked for rewriting.
    void InvalidateSets();

    void BindDescriptorSets(VkCommandBuffer commands, VkDevice device, VKDescriptorCaches* caches,
                            const uint32_t (*typeCounts)[kVKCoreDescriptorTypes]);

    const DescriptorSetState& GetSet(int index) const { return m_Sets[index]; }
    uint32_t GetTouchedMask() const { return m_Touched; }

private:
    void FlushBatch(VkCommandBuffer commands);
    void BuildKey(int index, DescriptorSetKey& key);

    DescriptorSetState m_Sets[kVKDescriptorSetCount];
    uint32_t m_Touched = 0;
    uint32_t m_SetCount = 0;
    VkPipelineLayout m_Layout = VK_NULL_HANDLE;
    VkPipelineBindPoint m_BindPoint;
    int32_t m_PushWord = -1;
    const void* m_PushData = nullptr;
    uint32_t m_PushSize = 0;
    std::vector<uint32_t> m_Offsets;
    std::vector<VkDescriptorSet> m_BatchSets;
    uint32_t m_BatchFirst = 0;
};
