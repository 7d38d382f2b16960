#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/vulkan/Tests/VKFakeDriver.h"
#include "Runtime/GfxDevice/vulkan/Tests/VKTestSupport.h"
#include "Runtime/GfxDevice/vulkan/VKDescriptorState.h"

namespace
{
// What the descriptor code asked of the driver.
struct DescriptorCalls
{
    // One vkCmdBindDescriptorSets call: a run of neighbouring sets and the dynamic offsets passed
    // with it.
    struct Bind
    {
        uint32_t firstSet, setCount;
        std::vector<uint32_t> offsets;
    };
    std::vector<Bind> binds;
    int allocated = 0;
    int updates = 0;
    int pushes = 0;
    std::vector<uint32_t> poolMaxSets;
};
// The entry points are plain function pointers with no room for user data, so the record is found
// through this global. It is set only while a fixture lives.
DescriptorCalls* g_Calls = nullptr;

void BindSets(VkCommandBuffer, VkPipelineBindPoint, VkPipelineLayout, uint32_t first, uint32_t count,
              const VkDescriptorSet*, uint32_t offsetCount, const uint32_t* offsets)
{
    // The offsets are copied because the caller's array need not outlive the call.
    g_Calls->binds.push_back({first, count, std::vector<uint32_t>(offsets, offsets + offsetCount)});
}
VkResult AllocateSets(VkDevice, const VkDescriptorSetAllocateInfo*, VkDescriptorSet* sets)
{
    // Counts calls and writes a single handle, which fits callers that ask for one set at a time.
    ++g_Calls->allocated;
    *sets = FakeVulkan::Handle<VkDescriptorSet>();
    return VK_SUCCESS;
}
void UpdateSets(VkDevice, uint32_t count, const VkWriteDescriptorSet*, uint32_t, const VkCopyDescriptorSet*)
{
    // Counts the descriptor writes, not the calls: one call with two writes adds 2.
    g_Calls->updates += int(count);
}
VkResult CreatePool(VkDevice, const VkDescriptorPoolCreateInfo* info, const VkAllocationCallbacks*,
                    VkDescriptorPool* pool)
{
    g_Calls->poolMaxSets.push_back(info->maxSets);
    *pool = FakeVulkan::Handle<VkDescriptorPool>();
    return VK_SUCCESS;
}
// Leaves g_Calls alone on purpose of order: the fixture's destructor clears that pointer before
// its members, the caches among them, are destroyed.
void DestroyPool(VkDevice, VkDescriptorPool, const VkAllocationCallbacks*) {}
void PushConstants(VkCommandBuffer, VkPipelineLayout, VkShaderStageFlags, uint32_t, uint32_t, const void*)
{
    ++g_Calls->pushes;
}

const VkCommandBuffer kCommands = reinterpret_cast<VkCommandBuffer>(uintptr_t(0xC0));

class VulkanDescriptorStateTest : public ::testing::Test
{
protected:
    VulkanDescriptorStateTest()
    {
        // The member fake has already installed its own commands when this body runs, so the
        // assignments below add to that table and are undone with it.
        g_Calls = &calls;
        using namespace VulkanEntryPoints;
        vkCmdBindDescriptorSets = BindSets;
        vkAllocateDescriptorSets = AllocateSets;
        vkUpdateDescriptorSets = UpdateSets;
        vkCreateDescriptorPool = CreatePool;
        vkDestroyDescriptorPool = DestroyPool;
        vkCmdPushConstants = PushConstants;
        for (int s = 0; s < kVKDescriptorSetCount; ++s)
        {
            // Bindings 3 to 15 keep -1, which is no VkDescriptorType; the three set below give
            // every set a dynamic buffer, an image and a plain buffer.
            std::fill(std::begin(types[s]), std::end(types[s]), -1);
            types[s][0] = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
            types[s][1] = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
            types[s][2] = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
            state.SetSetLayout(uint32_t(s), reinterpret_cast<VkDescriptorSetLayout>(uintptr_t(0x100 + s)), 15,
                               types[s]);
        }
        state.SetPipelineLayout(reinterpret_cast<VkPipelineLayout>(uintptr_t(0x200)), 3);
    }
    ~VulkanDescriptorStateTest() override { g_Calls = nullptr; }

    // A sampled image's payload: its sampler and view.
    static std::vector<uint8_t> Image(uint64_t view)
    {
        // Sampler and layout are the same for every image, so two payloads differ only by their
        // view.
        VkDescriptorImageInfo info = {reinterpret_cast<VkSampler>(uintptr_t(0x51)),
                                      reinterpret_cast<VkImageView>(uintptr_t(view)),
                                      VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
        // 24 bytes is the size of VkDescriptorImageInfo with 64-bit handles: 8 + 8 + 4 and 4 of
        // padding.
        std::vector<uint8_t> payload(24, 0);
        memcpy(payload.data(), &info, sizeof(info));
        return payload;
    }
    void BindImage(uint32_t set, uint64_t view)
    {
        // The payload is a temporary that lives until the end of this statement, so its pointer is
        // good only during the call.
        state.BindSlot(set, 1, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 0x80, Image(view).data());
    }
    static VkBuffer Buffer(uint64_t value) { return reinterpret_cast<VkBuffer>(uintptr_t(value)); }
    // Constant buffers at binding 0 (dynamic in the layout) or 2 (not).
    static uint32_t Word(uint32_t set, uint32_t binding) { return (set << 16) | binding | (1u << 28); }
    void Bind() { state.BindDescriptorSets(kCommands, FakeDevice(), &caches, counts); }

    // Declared first and so destroyed last: the fake commands are still installed while caches and
    // state are torn down.
    ScopedFakeVulkan fake;
    DescriptorCalls calls;
    int32_t types[kVKDescriptorSetCount][16];
    uint32_t counts[kVKDescriptorSetCount][kVKCoreDescriptorTypes] = {};
    VKDescriptorState state;
    VKDescriptorCaches caches{FakeDevice(), nullptr};
};
} // namespace

TEST_F(VulkanDescriptorStateTest, ChangedSetsAroundAnUntouchedOneAreBoundInTwoCalls)
{
    // Set 1 stays untouched between the two, so the changed sets do not form one run and cannot
    // share a bind call.
    BindImage(0, 0x700);
    BindImage(2, 0x701);
    Bind();
    ASSERT_EQ(calls.binds.size(), 2u);
    EXPECT_EQ(calls.binds[0].firstSet, 0u);
    EXPECT_EQ(calls.binds[0].setCount, 1u);
    EXPECT_EQ(calls.binds[1].firstSet, 2u);
    EXPECT_EQ(calls.binds[1].setCount, 1u);
    EXPECT_EQ(calls.allocated, 2);
    EXPECT_EQ(calls.updates, 2);
    // Nothing changed: nothing is bound again; the same contents find their set.
    calls.binds.clear();
    // The same payload again does not mark the set as changed.
    BindImage(0, 0x700);
    Bind();
    EXPECT_TRUE(calls.binds.empty());
    // Both sets must be bound again, but their contents are found in the caches, so the allocation
    // count stays at 2.
    state.InvalidateSets();
    Bind();
    EXPECT_EQ(calls.binds.size(), 2u);
    EXPECT_EQ(calls.allocated, 2);
    EXPECT_EQ(calls.pushes, 0) << "no push-constant block, no push";
}

TEST_F(VulkanDescriptorStateTest, AConstantBufferAtANewOffsetKeepsItsSetWhereTheLayoutIsDynamic)
{
    // The result tells whether the binding changed: true for a new buffer or a moved offset, false
    // for the repeat at the end of this part.
    EXPECT_TRUE(state.BindConstantBuffer(Buffer(0x900), 256, 64, Word(0, 0), nullptr));
    Bind();
    ASSERT_EQ(calls.binds.size(), 1u);
    EXPECT_EQ(calls.binds[0].offsets, std::vector<uint32_t>{256});
    // Kept to show that the moved offset reuses this very set and only the offset passed to the
    // bind call differs.
    const VkDescriptorSet first = state.GetSet(0).cached;
    EXPECT_TRUE(state.BindConstantBuffer(Buffer(0x900), 512, 64, Word(0, 0), nullptr));
    EXPECT_EQ(state.GetSet(0).status, kVKSetOffsetsChanged);
    Bind();
    ASSERT_EQ(calls.binds.size(), 2u);
    EXPECT_EQ(calls.binds[1].offsets, std::vector<uint32_t>{512});
    EXPECT_EQ(state.GetSet(0).cached, first);
    EXPECT_EQ(calls.allocated, 1);
    EXPECT_FALSE(state.BindConstantBuffer(Buffer(0x900), 512, 64, Word(0, 0), nullptr)) << "unchanged";

    // Binding 2 is a plain uniform buffer: a moved offset needs a set of its own.
    state.BindConstantBuffer(Buffer(0x901), 0, 64, Word(1, 2), nullptr);
    Bind();
    state.BindConstantBuffer(Buffer(0x901), 256, 64, Word(1, 2), nullptr);
    Bind();
    // One set for set 0 at both its offsets, and two for set 1, at offsets 0 and 256.
    EXPECT_EQ(calls.allocated, 3);
}

TEST_F(VulkanDescriptorStateTest, ThePushConstantBlockIsPushedInsteadOfBound)
{
    // The value is 0x70010002 while Word(1, 2) is 0x10010002: they differ only in the top bits,
    // and the match must ignore those.
    state.SetPushConstants(int32_t((1u << 16) | 2u | 0x70000000u));
    const float tint[4] = {1, 0, 0, 1};
    // The block's own word carries its stages; set and binding match.
    EXPECT_TRUE(state.BindConstantBuffer(Buffer(0x900), 0, 16, Word(1, 2), tint));
    Bind();
    EXPECT_EQ(calls.pushes, 1);
    // Set 1 has nothing else bound, so no descriptor set is needed at all.
    EXPECT_EQ(calls.allocated, 0);
}

TEST_F(VulkanDescriptorStateTest, APoolNeverHandsOutItsLastSet)
{
    DescriptorPoolSet pools(FakeDevice());
    // Indexed by VkDescriptorType: one combined image sampler per set and nothing of the other
    // types.
    const uint32_t perSet[kVKCoreDescriptorTypes] = {0, 1};
    for (int i = 0; i < 255; ++i)
        pools.AllocateSet(VK_NULL_HANDLE, perSet);
    EXPECT_EQ(pools.GetPoolCount(), 1u);
    // The 256th set is the first that no longer comes from the first pool.
    pools.AllocateSet(VK_NULL_HANDLE, perSet);
    ASSERT_EQ(pools.GetPoolCount(), 2u);
    EXPECT_EQ(pools.GetPool(1).maxSets, 385u);
    // The image samplers: max(128, (1 + 512) x 3 / 2).
    EXPECT_EQ(pools.GetPool(1).capacity[VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER], 769u);
}

TEST_F(VulkanDescriptorStateTest, ADestroyedViewOrBufferGivesItsSetsBack)
{
    BindImage(0, 0x700);
    // A set without any view, to show that destroying the image view leaves it alone.
    state.BindConstantBuffer(Buffer(0x900), 0, 64, Word(1, 0), nullptr);
    Bind();
    EXPECT_EQ(caches.GetEntryCount(0), 1u);
    // The entry moves from the cache to the free list: entries go from 1 to 0, free sets from 0 to
    // 1.
    caches.OnImageViewDestroyed(reinterpret_cast<VkImageView>(uintptr_t(0x700)));
    EXPECT_EQ(caches.GetEntryCount(0), 0u);
    EXPECT_EQ(caches.GetFreeCount(0), 1u);
    EXPECT_EQ(caches.GetEntryCount(1), 1u) << "the buffer's set names no view";
    caches.OnDescriptorBufferDestroyed(Buffer(0x900));
    EXPECT_EQ(caches.GetFreeCount(1), 1u);
    // A new view takes the freed set instead of a new one.
    BindImage(0, 0x702);
    Bind();
    // Two allocations, one for the first image and one for the buffer; the set for view 0x702 came
    // from the free list, which is empty again.
    EXPECT_EQ(calls.allocated, 2);
    EXPECT_EQ(caches.GetFreeCount(0), 0u);
}
