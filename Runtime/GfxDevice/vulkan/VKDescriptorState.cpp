/*
 * Turns single resource bindings into descriptor sets bound on a command buffer. VKDescriptorState
 * stores a 24-byte payload per slot and notes whether a set is current, has moved offsets or needs
 * a rebuild; BindDescriptorSets then builds a key for each set to rebuild and asks
 * VKDescriptorCaches for it. The cache searches a published map without a lock; on a miss it
 * locks, recycles or allocates a set, writes it and publishes a larger copy of the map. When a
 * buffer or image view is destroyed, the sets naming it leave the maps and go to free lists.
 */
#include "Runtime/GfxDevice/vulkan/VKDescriptorState.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/GfxDevice/vulkan/VKBuffer.h"
#include "Runtime/GfxDevice/vulkan/VKCommandRecorder.h"
#include "Runtime/GfxDevice/vkloader/VKEntryPoints.h"
#include "Runtime/GfxDevice/vulkan/VKImage.h"
#include "Runtime/GfxDevice/vulkan/VKResource.h"

using namespace VulkanEntryPoints;

namespace
{
// The seven pool types in creation order, with the first pool's sizes and the
// floors of later pools.
struct PoolType
{
    VkDescriptorType type;
    uint32_t first;
    uint32_t floor;
};
// A type missing from this table gets no descriptors in any pool, so set layouts can use just
// these seven.
constexpr PoolType kPoolTypes[7] = {{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1024, 256},
                                    {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, 1024, 256},
                                    {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 512, 128},
                                    {VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 32, 8},
                                    {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 32, 8},
                                    {VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER, 32, 8},
                                    {VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER, 32, 8}};
constexpr uint32_t kFirstPoolSets = 256;

// An old map waiting for the frames whose recordings may still read it.
class RetiredDescriptorMap final : public VKResource
{
public:
    // Takes ownership of the map, which is deleted together with this object.
    RetiredDescriptorMap(DeferredReleaseQueue* queue, VKDescriptorCaches::Map* map) : VKResource(queue), m_Map(map) {}
    ~RetiredDescriptorMap() override { delete m_Map; }

private:
    VKDescriptorCaches::Map* m_Map;
};

void RetireMap(DeferredReleaseQueue* queue, VKDescriptorCaches::Map* map)
{
    // Without a release queue, or when the allocation fails, the map is deleted on the spot
    // instead of being deferred.
    void* block = queue != nullptr
                      ? LabelAllocAligned(sizeof(RetiredDescriptorMap), kMemGfxDevice, 16, __FILE__, __LINE__)
                      : nullptr;
    if (block == nullptr)
    {
        delete map;
        return;
    }
    RetiredDescriptorMap* retired = new (block) RetiredDescriptorMap(queue, map);
    // Marked as used before the release, so that the queue counts the current recording among
    // those that may still read the map.
    retired->MarkUsed();
    retired->Release(true);
}

// What the map compares: the key bytes that matter, the mask and the types.
std::string KeyBytes(const DescriptorSetKey& key)
{
    // A key whose highest binding is 1 has 48 payload bytes and becomes a 66-byte string with the
    // 2-byte mask and 16 types. The layout handle is left out, so the keys given to one cache
    // under one set index must belong to the same layout.
    std::string bytes(reinterpret_cast<const char*>(key.payloads), key.byteCount);
    bytes.append(reinterpret_cast<const char*>(&key.mask), sizeof(key.mask));
    bytes.append(reinterpret_cast<const char*>(key.types), sizeof(key.types));
    return bytes;
}

bool IsConstantBufferType(uint32_t type)
{
    return type == VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER || type == VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
}
} // namespace

// ---------------------------------------------------------------------------
// Pools

DescriptorPoolSet::DescriptorPoolSet(VkDevice device) : m_Device(device)
{
    // The first pool exists from the start, so AllocateSet has a current pool to look at.
    AddPool(nullptr);
}

DescriptorPoolSet::~DescriptorPoolSet()
{
    // Destroying a pool also frees the sets allocated from it. Entry points are tested for null,
    // so the counting works without a loaded driver too.
    for (const Pool& pool : m_Pools)
        if (pool.pool != VK_NULL_HANDLE && vkDestroyDescriptorPool != nullptr)
            vkDestroyDescriptorPool(m_Device, pool.pool, nullptr);
}

void DescriptorPoolSet::AddPool(const uint32_t* requested)
{
    Pool pool;
    VkDescriptorPoolSize sizes[7];
    // Points into m_Pools and is used only before the push_back below, which may move the
    // elements.
    const Pool* previous = m_Pools.empty() ? nullptr : &m_Pools.back();
    for (int i = 0; i < 7; ++i)
    {
        const uint32_t type = kPoolTypes[i].type;
        // Later pools grow by half over the last one plus the request. A layout with 4 combined
        // image samplers after a pool of 512 gives (4 + 512) * 3 / 2 = 774.
        uint32_t count = kPoolTypes[i].first;
        if (previous != nullptr)
            count = std::max(kPoolTypes[i].floor,
                             ((requested != nullptr ? requested[type] : 0) + previous->capacity[type]) * 3 / 2);
        pool.capacity[type] = count;
        sizes[i] = VkDescriptorPoolSize{kPoolTypes[i].type, count};
    }
    // The set limit grows in the same way: 256, then 257 * 3 / 2 = 385, then 386 * 3 / 2 = 579.
    pool.maxSets = previous == nullptr ? kFirstPoolSets : std::max(64u, (previous->maxSets + 1) * 3 / 2);
    VkDescriptorPoolCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    info.maxSets = pool.maxSets;
    info.poolSizeCount = 7;
    info.pPoolSizes = sizes;
    if (m_Device != VK_NULL_HANDLE && vkCreateDescriptorPool != nullptr)
        vkCreateDescriptorPool(m_Device, &info, nullptr, &pool.pool);
    m_Pools.push_back(pool);
}

VkDescriptorSet DescriptorPoolSet::AllocateSet(VkDescriptorSetLayout layout, const uint32_t* typeCounts)
{
    // The caches lock per set index, so two threads can arrive here for different indices. Vulkan
    // requires access to a pool to be serialised, hence this lock of its own.
    CriticalSection::AutoLock lock(m_Lock);
    for (;;)
    {
        // Fetched again on each turn, because AddPool can move the vector's elements.
        Pool& pool = m_Pools[m_Current];
        // A pool never hands out its last set.
        bool fits = pool.setsInUse + 1 < pool.maxSets;
        // Every type must fit. The set count alone is not enough, since a few large sets can use
        // up one type early.
        for (int t = 0; t < kVKCoreDescriptorTypes && fits; ++t)
            fits = pool.inUse[t] + typeCounts[t] <= pool.capacity[t];
        if (fits)
        {
            VkDescriptorSetAllocateInfo info = {};
            info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
            info.descriptorPool = pool.pool;
            info.descriptorSetCount = 1;
            info.pSetLayouts = &layout;
            VkDescriptorSet set = VK_NULL_HANDLE;
            if (vkAllocateDescriptorSets != nullptr)
                vkAllocateDescriptorSets(m_Device, &info, &set);
            // These counts only go up: sets are not given back to the pool, but recycled through
            // the free lists of VKDescriptorCaches.
            ++pool.setsInUse;
            for (int t = 0; t < kVKCoreDescriptorTypes; ++t)
                pool.inUse[t] += typeCounts[t];
            return set;
        }
        // The new pool is sized with this request included, so for the seven listed types the next
        // turn succeeds. Earlier pools are not tried again, even if a smaller set would still fit
        // there.
        if (m_Current + 1 >= m_Pools.size())
            AddPool(typeCounts);
        ++m_Current;
    }
}

size_t DescriptorPoolSet::GetPoolCount()
{
    CriticalSection::AutoLock lock(m_Lock);
    return m_Pools.size();
}

DescriptorPoolSet::Pool DescriptorPoolSet::GetPool(size_t index)
{
    CriticalSection::AutoLock lock(m_Lock);
    // Hands out a copy, which stays valid when the vector grows; an index past the end gives a
    // default Pool.
    return index < m_Pools.size() ? m_Pools[index] : Pool();
}

void WriteDescriptorSet(VkDevice device, VkDescriptorSet set, const DescriptorSetKey& key)
{
    for (uint32_t binding = 0; binding < kVKBindingsPerSet; ++binding)
    {
        if ((key.mask & (1u << binding)) == 0)
            continue;
        // Each binding owns 24 bytes, as many as the largest descriptor info takes, so binding 2
        // starts at byte 48.
        const uint8_t* payload = key.payloads + binding * 24;
        VkWriteDescriptorSet write = {};
        write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        write.dstSet = set;
        write.dstBinding = binding;
        write.descriptorCount = 1;
        write.descriptorType = VkDescriptorType(key.types[binding]);
        // The write structure points at one of these locals, so the update has to happen inside
        // the same turn of the loop.
        VkDescriptorImageInfo image;
        VkDescriptorBufferInfo buffer;
        VkBufferView view;
        switch (write.descriptorType)
        {
        case VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER:
        case VK_DESCRIPTOR_TYPE_STORAGE_IMAGE:
            // The payload is a plain byte array, so it is copied into the typed structure instead
            // of being read through a cast pointer.
            memcpy(&image, payload, sizeof(image));
            write.pImageInfo = &image;
            break;
        case VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER:
        case VK_DESCRIPTOR_TYPE_STORAGE_BUFFER:
        case VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC:
            memcpy(&buffer, payload, sizeof(buffer));
            write.pBufferInfo = &buffer;
            break;
        case VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER:
        case VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER:
            memcpy(&view, payload, sizeof(view));
            write.pTexelBufferView = &view;
            break;
        default:
            // Continues the outer loop, so a binding of another type gets no write at all.
            continue;
        }
        if (vkUpdateDescriptorSets != nullptr)
            vkUpdateDescriptorSets(device, 1, &write, 0, nullptr);
    }
}

// ---------------------------------------------------------------------------
// Caches

VKDescriptorCaches::VKDescriptorCaches(VkDevice device, DeferredReleaseQueue* releaseQueue)
    : m_Device(device), m_ReleaseQueue(releaseQueue), m_Pools(device)
{
    // Each index starts with an empty map, so later loads do not have to test for null.
    for (std::atomic<Map*>& map : m_Maps)
        map.store(new Map(), std::memory_order_release);
    subscriptionMask = kVKEventDescriptorBuffer | kVKEventImageView;
    // Registered after the maps exist, because a notification walks them.
    GetResourceListenerRegistry().AddListener(this, subscriptionMask);
}

VKDescriptorCaches::~VKDescriptorCaches()
{
    // Unregistered before the maps are freed, so no later notification reaches them.
    GetResourceListenerRegistry().RemoveListener(this);
    for (std::atomic<Map*>& map : m_Maps)
        delete map.load(std::memory_order_acquire);
}

VkDescriptorSet VKDescriptorCaches::GetSet(int setIndex, const DescriptorSetKey& key, const uint32_t* typeCounts)
{
    const std::string bytes = KeyBytes(key);
    {
        // A published map is not changed any more; additions and removals replace it with a copy.
        // That makes this search valid without a lock, with the acquire load pairing with the
        // release store below.
        const Map* map = m_Maps[setIndex].load(std::memory_order_acquire);
        const auto found = map->find(bytes);
        // An entry holding a null set counts as a miss, so a failed allocation is tried again at
        // the next request.
        if (found != map->end() && found->second != VK_NULL_HANDLE)
            return found->second;
    }
    CriticalSection::AutoLock lock(m_Locks[setIndex]);
    Map* map = m_Maps[setIndex].load(std::memory_order_acquire);
    // Searched again under the lock, because another thread may have added the same key since the
    // first search.
    const auto found = map->find(bytes);
    if (found != map->end() && found->second != VK_NULL_HANDLE)
        return found->second;
    VkDescriptorSet set = VK_NULL_HANDLE;
    // A free set is taken without comparing layouts, which relies on one layout per set index in
    // this cache.
    std::vector<VkDescriptorSet>& free = m_Free[setIndex];
    if (!free.empty())
    {
        set = free.back();
        free.pop_back();
    }
    else
        set = m_Pools.AllocateSet(VkDescriptorSetLayout(key.layout), typeCounts);
    // Written before the map is published, since a reader without the lock may bind the set as
    // soon as it can find it.
    WriteDescriptorSet(m_Device, set, key);
    // Readers may hold the old map until their frame completes.
    Map* grown = new Map(*map);
    (*grown)[bytes] = set;
    // The new map is published before the old one is retired, so no new reader picks up a map that
    // is on its way out. Each miss copies the whole map, which makes it much dearer than a hit.
    m_Maps[setIndex].store(grown, std::memory_order_release);
    RetireMap(m_ReleaseQueue, map);
    return set;
}

size_t VKDescriptorCaches::GetEntryCount(int setIndex)
{
    CriticalSection::AutoLock lock(m_Locks[setIndex]);
    return m_Maps[setIndex].load(std::memory_order_acquire)->size();
}

size_t VKDescriptorCaches::GetFreeCount(int setIndex)
{
    CriticalSection::AutoLock lock(m_Locks[setIndex]);
    return m_Free[setIndex].size();
}

template <typename Match> void VKDescriptorCaches::Invalidate(Match match)
{
    for (int s = 0; s < kVKDescriptorSetCount; ++s)
    {
        CriticalSection::AutoLock lock(m_Locks[s]);
        Map* map = m_Maps[s].load(std::memory_order_acquire);
        // The copy is made at the first match, so a set index without affected entries keeps its
        // map.
        Map* kept = nullptr;
        for (const auto& entry : *map)
        {
            // The key's bytes: payloads, then the mask, then the 16 types.
            const std::string& bytes = entry.first;
            // The reverse of KeyBytes: a 66-byte key has 66 - 2 - 16 = 48 payload bytes, which is
            // two bindings.
            const size_t payloadBytes = bytes.size() - 2 - kVKBindingsPerSet;
            uint16_t mask;
            memcpy(&mask, bytes.data() + payloadBytes, 2);
            const uint8_t* types = reinterpret_cast<const uint8_t*>(bytes.data()) + payloadBytes + 2;
            bool named = false;
            for (uint32_t b = 0; b < kVKBindingsPerSet && !named; ++b)
                if ((mask & (1u << b)) != 0 && (b + 1) * 24 <= payloadBytes)
                    named = match(types[b], reinterpret_cast<const uint8_t*>(bytes.data()) + b * 24);
            if (!named)
                continue;
            if (kept == nullptr)
                kept = new Map(*map);
            // Erases from the copy while the loop runs over the old map, so the iteration and the
            // reference to the key stay valid.
            kept->erase(bytes);
            // The set itself is kept, and GetSet overwrites it for a later key of the same index.
            m_Free[s].push_back(entry.second);
        }
        if (kept != nullptr)
        {
            m_Maps[s].store(kept, std::memory_order_release);
            RetireMap(m_ReleaseQueue, map);
        }
    }
}

void VKDescriptorCaches::OnDescriptorBufferDestroyed(VkBuffer buffer)
{
    Invalidate(
        [buffer](uint8_t type, const uint8_t* payload)
        {
            // The uniform, storage and dynamic uniform types have consecutive values, and their
            // payload starts with a VkBuffer. Texel types lie below that range and hold a buffer
            // view instead, which must not be compared with a buffer.
            if (type < VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER || type > VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC)
                return false;
            VkBuffer named;
            memcpy(&named, payload, sizeof(named));
            return named == buffer;
        });
}

void VKDescriptorCaches::OnImageViewDestroyed(VkImageView view)
{
    Invalidate(
        [view](uint8_t type, const uint8_t* payload)
        {
            // Only these two types carry a VkDescriptorImageInfo; other payloads would be misread
            // as one.
            if (type != VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER && type != VK_DESCRIPTOR_TYPE_STORAGE_IMAGE)
                return false;
            VkDescriptorImageInfo info;
            memcpy(&info, payload, sizeof(info));
            return info.imageView == view;
        });
}

// ---------------------------------------------------------------------------
// The binding state

VkShaderStageFlags GetShaderStageFlags(uint32_t engineStages)
{
    // Compute has no bit of its own: an empty stage field means compute. The value 3 gives vertex
    // and fragment.
    if ((engineStages & 0x1F) == 0)
        return VK_SHADER_STAGE_COMPUTE_BIT;
    VkShaderStageFlags flags = 0;
    if (engineStages & 1)
        flags |= VK_SHADER_STAGE_VERTEX_BIT;
    if (engineStages & 2)
        flags |= VK_SHADER_STAGE_FRAGMENT_BIT;
    if (engineStages & 4)
        flags |= VK_SHADER_STAGE_TESSELLATION_CONTROL_BIT;
    if (engineStages & 8)
        flags |= VK_SHADER_STAGE_TESSELLATION_EVALUATION_BIT;
    if (engineStages & 16)
        flags |= VK_SHADER_STAGE_GEOMETRY_BIT;
    return flags;
}

VkPipelineStageFlags GetBindingStageMask(uint32_t engineStages)
{
    // Uses the same bits as GetShaderStageFlags, but answers pipeline stages for barriers; the two
    // must be kept in step.
    if ((engineStages & 0x1F) == 0)
        return VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT;
    VkPipelineStageFlags mask = 0;
    if (engineStages & 1)
        mask |= VK_PIPELINE_STAGE_VERTEX_SHADER_BIT;
    if (engineStages & 2)
        mask |= VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT;
    if (engineStages & 4)
        mask |= VK_PIPELINE_STAGE_TESSELLATION_CONTROL_SHADER_BIT;
    if (engineStages & 8)
        mask |= VK_PIPELINE_STAGE_TESSELLATION_EVALUATION_SHADER_BIT;
    if (engineStages & 16)
        mask |= VK_PIPELINE_STAGE_GEOMETRY_SHADER_BIT;
    return mask;
}

VKDescriptorState::VKDescriptorState(VkPipelineBindPoint bindPoint) : m_BindPoint(bindPoint)
{
    m_Offsets.reserve(48);
    m_BatchSets.reserve(4);
}

// Answers whether the binding changed. An identical one returns early and leaves a current set
// alone, while any other change apart from a moved constant buffer forces a rebuild.
bool VKDescriptorState::BindSlot(uint32_t set, uint32_t binding, uint32_t type, uint32_t stageMask,
                                 const uint8_t* payload)
{
    if (set >= kVKDescriptorSetCount || binding >= kVKBindingsPerSet)
        return false;
    m_Touched |= 1u << set;
    DescriptorSetState& state = m_Sets[set];
    VKDescriptorSlot& slot = state.slots[binding];
    // Forgetting and resetting clear the bound bit but leave the old slot data, so the comparisons
    // below count only for a bound slot.
    const bool bound = (state.boundMask & (1u << binding)) != 0;
    if (bound && slot.type == type && memcmp(slot.payload, payload, 24) == 0)
        return false;
    // A constant buffer that only moved inside its buffer keeps the set: the
    // offset is dynamic.
    if (bound && type == VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER && slot.type == type &&
        memcmp(slot.payload, payload, 8) == 0)
    {
        // Bytes 0 to 7 hold the buffer handle, 8 to 15 the offset and 16 to 23 the range.
        memcpy(slot.payload + 8, payload + 8, 16);
        slot.stageMask = stageMask;
        // The maximum keeps a rebuild that is already pending from being lowered to an offset
        // change; this needs kVKSetRebuild to be the larger value.
        state.status = std::max<uint32_t>(state.status, kVKSetOffsetsChanged);
        return true;
    }
    slot.type = type;
    slot.stageMask = stageMask;
    memcpy(slot.payload, payload, 24);
    state.boundMask |= 1u << binding;
    state.cached = VK_NULL_HANDLE;
    state.status = kVKSetRebuild;
    return true;
}

bool VKDescriptorState::BindTextureSampler(VKCommandRecorder* recorder, VKImage& image, VKSampler* sampler,
                                           uint32_t set, uint32_t binding, uint32_t engineStages)
{
    const VkPipelineStageFlags stages = GetBindingStageMask(engineStages);
    // The transition comes before the descriptor is filled, because imageLayout is read from the
    // image below. Without a recorder the image keeps its layout and the descriptor names that
    // one.
    if (image.layout != VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL && recorder != nullptr)
        image.TransitionTo(recorder, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, 0x1C00, stages);
    VkDescriptorImageInfo info = {};
    info.sampler = sampler != nullptr ? sampler->sampler : VK_NULL_HANDLE;
    // A depth-stencil image is sampled through its depth aspect alone.
    info.imageView = image.GetView(kVKViewSampled, -1, -1, -1);
    info.imageLayout = image.layout;
    uint8_t payload[24] = {};
    memcpy(payload, &info, sizeof(info));
    // Marked even if BindSlot then finds nothing changed, because the coming work uses the image
    // all the same.
    image.MarkUsed();
    if (sampler != nullptr)
        sampler->MarkUsed();
    return BindSlot(set, binding, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, stages, payload);
}

bool VKDescriptorState::BindStorageImage(VKCommandRecorder* recorder, VKImage& image, uint32_t set, uint32_t binding,
                                         uint32_t engineStages)
{
    const VkPipelineStageFlags stages = GetBindingStageMask(engineStages);
    // Vulkan allows shader storage access in the general layout, so the image is moved there
    // first.
    if (image.layout != VK_IMAGE_LAYOUT_GENERAL && recorder != nullptr)
        image.TransitionTo(recorder, VK_IMAGE_LAYOUT_GENERAL, 0x8000, stages);
    VkDescriptorImageInfo info = {};
    // Falls back to the main view when the image has no separate storage view.
    info.imageView = image.storageView != VK_NULL_HANDLE ? image.storageView : image.mainView;
    info.imageLayout = image.layout;
    uint8_t payload[24] = {};
    memcpy(payload, &info, sizeof(info));
    image.MarkUsed();
    return BindSlot(set, binding, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, stages, payload);
}

bool VKDescriptorState::BindBuffer(VKBuffer& buffer, uint32_t set, uint32_t binding, uint32_t engineStages, bool texel,
                                   bool write)
{
    // Payloads are compared as raw bytes, so the unused ones must be zero; a texel view fills just
    // 8 of the 24.
    uint8_t payload[24] = {};
    uint32_t type = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    if (texel)
    {
        // Reading and writing differ in type only for texel views. A structured buffer is a
        // storage buffer in both cases, whatever write says.
        type = write ? VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER : VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER;
        memcpy(payload, &buffer.view, sizeof(buffer.view));
    }
    else
    {
        const VkDescriptorBufferInfo info = {buffer.buffer, 0, buffer.size};
        memcpy(payload, &info, sizeof(info));
    }
    buffer.MarkUsed();
    return BindSlot(set, binding, type, GetBindingStageMask(engineStages), payload);
}

bool VKDescriptorState::BindConstantBuffer(VkBuffer buffer, uint64_t offset, uint64_t range, uint32_t bindWord,
                                           const void* hostData)
{
    // The mask drops the five stage bits, so the push block matches by set and binding alone; -1
    // means that there is no push block.
    if (m_PushWord != -1 && (bindWord & 0x07FFFFFFu) == (uint32_t(m_PushWord) & 0x07FFFFFFu))
    {
        const bool changed = m_PushData != hostData || m_PushSize != range;
        // Only the pointer is kept, and BindDescriptorSets reads through it later, so the data
        // must stay valid until then. New contents behind the same pointer are answered as
        // unchanged, yet they are still pushed.
        m_PushData = hostData;
        m_PushSize = uint32_t(range);
        return changed;
    }
    const VkDescriptorBufferInfo info = {buffer, offset, range};
    uint8_t payload[24] = {};
    memcpy(payload, &info, sizeof(info));
    // The word packs the binding in bits 0 to 15, the set in bits 16 to 24 and the stages from bit
    // 27. 0x18010002 is set 1, binding 2, for vertex and fragment.
    return BindSlot((bindWord >> 16) & 0x1FFu, bindWord & 0xFFFFu, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER,
                    GetBindingStageMask(bindWord >> 27), payload);
}

void VKDescriptorState::SetPipelineLayout(VkPipelineLayout layout, uint32_t setCount)
{
    if (layout == m_Layout)
        return;
    m_Layout = layout;
    m_SetCount = setCount;
    // Sets found for the old layout are dropped, but the slots stay bound, so the next bind
    // rebuilds them without the caller binding its resources again.
    InvalidateSets();
}

void VKDescriptorState::InvalidateSets()
{
    for (DescriptorSetState& set : m_Sets)
    {
        set.cached = VK_NULL_HANDLE;
        set.status = kVKSetRebuild;
    }
}

void VKDescriptorState::SetSetLayout(uint32_t set, VkDescriptorSetLayout layout, uint32_t highestBinding,
                                     const int32_t* types)
{
    if (set >= kVKDescriptorSetCount)
        return;
    DescriptorSetState& state = m_Sets[set];
    if (state.layout != layout)
    {
        state.cached = VK_NULL_HANDLE;
        state.status = kVKSetRebuild;
    }
    state.layout = layout;
    state.highestBinding = highestBinding;
    // The pointer is kept, not the array, so the types have to outlive their use in this state.
    state.layoutTypes = types;
}

// Clears only the bound bits. The next BindSlot on such a slot therefore counts as new and forces
// a rebuild, even with the same payload.
void VKDescriptorState::ForgetConstantBuffers()
{
    for (DescriptorSetState& set : m_Sets)
        for (uint32_t b = 0; b < kVKBindingsPerSet; ++b)
            if (IsConstantBufferType(set.slots[b].type))
                set.boundMask &= ~(1u << b);
}

void VKDescriptorState::ForgetNonConstantBuffers()
{
    for (DescriptorSetState& set : m_Sets)
        for (uint32_t b = 0; b < kVKBindingsPerSet; ++b)
            if (!IsConstantBufferType(set.slots[b].type))
                set.boundMask &= ~(1u << b);
}

void VKDescriptorState::Reset()
{
    m_Touched = 0;
    m_SetCount = 0;
    // With a null layout stored, the next SetPipelineLayout with a real one takes effect even if
    // it was in use before the reset.
    m_Layout = VK_NULL_HANDLE;
    m_PushWord = -1;
    m_PushData = nullptr;
    m_PushSize = 0;
    for (DescriptorSetState& set : m_Sets)
    {
        set.cached = VK_NULL_HANDLE;
        set.boundMask = 0;
        set.status = kVKSetRebuild;
    }
}

void VKDescriptorState::FlushBatch(VkCommandBuffer commands)
{
    // One call binds consecutive sets starting at m_BatchFirst, with the dynamic offsets in the
    // order of sets and then bindings.
    if (!m_BatchSets.empty() && vkCmdBindDescriptorSets != nullptr)
        vkCmdBindDescriptorSets(commands, m_BindPoint, m_Layout, m_BatchFirst, uint32_t(m_BatchSets.size()),
                                m_BatchSets.data(), uint32_t(m_Offsets.size()),
                                m_Offsets.empty() ? nullptr : m_Offsets.data());
    m_BatchSets.clear();
    m_Offsets.clear();
}

void VKDescriptorState::BuildKey(int index, DescriptorSetKey& key)
{
    DescriptorSetState& set = m_Sets[index];
    // Clears gaps and unused payloads too, so that equal bindings give equal key bytes.
    memset(&key, 0, sizeof(key));
    key.layout = uint64_t(set.layout);
    uint32_t highest = 0;
    for (uint32_t b = 0; b <= set.highestBinding && b < kVKBindingsPerSet; ++b)
    {
        // Nothing bound at or above this binding: the key ends here.
        if ((set.boundMask >> b) == 0)
            break;
        const int32_t layoutType = set.layoutTypes != nullptr ? set.layoutTypes[b] : -1;
        // Skips bindings the layout does not declare as well as declared ones with nothing bound.
        if (layoutType < 0 || (set.boundMask & (1u << b)) == 0)
            continue;
        key.mask |= uint16_t(1u << b);
        key.types[b] = uint8_t(layoutType);
        // Bindings 0 and 2 alone give 72 bytes, with the 24 bytes of binding 1 left zero and its
        // mask bit clear.
        highest = b + 1;
        uint8_t* out = key.payloads + b * 24;
        const uint8_t* payload = set.slots[b].payload;
        // The layout's type decides, not the slot's: a constant buffer is stored as UNIFORM_BUFFER
        // even where the layout declares it dynamic.
        switch (layoutType)
        {
        case VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER:
        case VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER:
            memcpy(out, payload, 8);
            break;
        case VK_DESCRIPTOR_TYPE_SAMPLER:
            // Only the type and the mask bit enter the key, and WriteDescriptorSet writes nothing
            // for this type.
            break;
        case VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC:
        {
            // The offset goes to the bind; the key keeps offset 0.
            uint64_t offset;
            memcpy(&offset, payload + 8, 8);
            // Pushed in ascending binding order, which is the order vkCmdBindDescriptorSets
            // expects. Offsets 256 and 512 in one buffer thus share a key and a set.
            m_Offsets.push_back(uint32_t(offset));
            memcpy(out, payload, 24);
            memset(out + 8, 0, 8);
            break;
        }
        default:
            memcpy(out, payload, 24);
            break;
        }
    }
    key.byteCount = uint16_t(highest * 24);
}

void VKDescriptorState::BindDescriptorSets(VkCommandBuffer commands, VkDevice device, VKDescriptorCaches* caches,
                                           const uint32_t (*typeCounts)[kVKCoreDescriptorTypes])
{
    (void)device;
    m_BatchSets.clear();
    m_Offsets.clear();
    m_BatchFirst = 0;
    for (uint32_t i = 0; i < m_SetCount && i < kVKDescriptorSetCount; ++i)
    {
        DescriptorSetState& set = m_Sets[i];
        const bool touched = (m_Touched & (1u << i)) != 0;
        // A current set stays bound from an earlier call. A new command buffer starts with nothing
        // bound, so the state must be invalidated or reset before it is used there.
        if (!touched || (set.cached != VK_NULL_HANDLE && set.status == kVKSetCurrent))
        {
            // A skipped set ends the run, because one call can bind only neighbours. With sets 0,
            // 1 and 3 changed and 2 current, the calls bind 0 to 1 and then 3.
            FlushBatch(commands);
            m_BatchFirst = i + 1;
            continue;
        }
        bool rebuild = set.cached == VK_NULL_HANDLE || set.status == kVKSetRebuild;
        // Here only offsets have moved: the cached set is kept and just its dynamic offsets are
        // collected.
        if (!rebuild && set.boundMask != 0)
        {
            const size_t mark = m_Offsets.size();
            for (uint32_t b = 0; b <= set.highestBinding && b < kVKBindingsPerSet && !rebuild; ++b)
            {
                if ((set.boundMask & (1u << b)) == 0 || set.slots[b].type != VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER)
                    continue;
                const int32_t layoutType = set.layoutTypes != nullptr ? set.layoutTypes[b] : -1;
                // Without a dynamic binding the offset is part of the set itself, so moving it
                // takes another set.
                if (layoutType != VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC)
                    rebuild = true;
                else
                {
                    uint64_t offset;
                    memcpy(&offset, set.slots[b].payload + 8, 8);
                    m_Offsets.push_back(uint32_t(offset));
                }
            }
            if (rebuild)
                m_Offsets.resize(mark);
        }
        if (rebuild)
        {
            DescriptorSetKey key;
            BuildKey(int(i), key);
            set.cached = caches != nullptr ? caches->GetSet(int(i), key, typeCounts[i]) : VK_NULL_HANDLE;
        }
        set.status = kVKSetCurrent;
        m_BatchSets.push_back(set.cached);
    }
    // Binds the run that reaches the last set.
    FlushBatch(commands);
    // Push constants are sent on each call, whether or not a set changed. The unsigned conversion
    // keeps the shift from dragging the sign bit into the stages.
    if (m_PushWord != -1 && m_PushData != nullptr && m_PushSize != 0 && vkCmdPushConstants != nullptr)
    {
        vkCmdPushConstants(commands, m_Layout, GetShaderStageFlags(uint32_t(m_PushWord) >> 27), 0, m_PushSize,
                           m_PushData);
    }
}
