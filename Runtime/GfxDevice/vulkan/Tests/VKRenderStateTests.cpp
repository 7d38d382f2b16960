/*
 * Checks how engine render state becomes Vulkan pipelines and dynamic state, with no real driver
 * involved. The fixture points the Vulkan entry points at local functions that note what they are
 * given: pipeline creation goes into one list, recorded commands into another. It also prepares a
 * small program, a pipeline key and a vertex layout, which the tests alter before calling the code
 * and reading the lists. Some tests call the conversion functions directly and look at the
 * returned structures instead. The last test needs no fixture and covers rectangle arithmetic.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/vulkan/Tests/VKFakeDriver.h"
#include "Runtime/GfxDevice/vulkan/Tests/VKTestSupport.h"
#include "Runtime/GfxDevice/vulkan/GfxDeviceVK.h"
#include "Runtime/GfxDevice/vulkan/VKRenderState.h"

namespace
{
// What the fake driver was asked to make, copied out of the create info.
struct MadePipeline
{
    std::vector<VkShaderStageFlagBits> stages;
    std::vector<VkVertexInputBindingDescription> bindings;
    std::vector<VkVertexInputAttributeDescription> attributes;
    VkPrimitiveTopology topology;
    VkSampleCountFlagBits samples;
    uint32_t colorAttachments;
};
// Vulkan entry points are plain function pointers and cannot carry the fixture with them, so the
// functions below reach its lists through these globals. They are set just while a fixture object
// exists.
std::vector<MadePipeline>* g_Made = nullptr;
// What the next pipeline creation returns. Tests set an error here to simulate failure, and the
// fixture's constructor puts success back so that it does not leak into the next test.
VkResult g_PipelineResult = VK_SUCCESS;
std::vector<std::string>* g_Commands = nullptr;

// Handles a single create info and ignores the count. The vertex input, input assembly,
// multisample and colour blend states are read unconditionally, so the code under test has to
// supply them even for a depth-only pass.
VkResult CreatePipelines(VkDevice, VkPipelineCache, uint32_t, const VkGraphicsPipelineCreateInfo* info,
                         const VkAllocationCallbacks*, VkPipeline* pipeline)
{
    MadePipeline made;
    for (uint32_t i = 0; i < info->stageCount; ++i)
        made.stages.push_back(info->pStages[i].stage);
    const VkPipelineVertexInputStateCreateInfo& input = *info->pVertexInputState;
    // The arrays belong to the caller and need not outlive the call, so their elements are copied
    // rather than the pointers.
    made.bindings.assign(input.pVertexBindingDescriptions,
                         input.pVertexBindingDescriptions + input.vertexBindingDescriptionCount);
    made.attributes.assign(input.pVertexAttributeDescriptions,
                           input.pVertexAttributeDescriptions + input.vertexAttributeDescriptionCount);
    made.topology = info->pInputAssemblyState->topology;
    made.samples = info->pMultisampleState->rasterizationSamples;
    made.colorAttachments = info->pColorBlendState->attachmentCount;
    // Recorded before the result is looked at, so the list counts attempts, failed ones included.
    // The test that failures are not retried depends on this.
    g_Made->push_back(made);
    *pipeline = g_PipelineResult == VK_SUCCESS ? FakeVulkan::Handle<VkPipeline>() : VK_NULL_HANDLE;
    return g_PipelineResult;
}
// The handles are made up and own nothing, but DestroyAll still needs a function to call.
void DestroyPipeline(VkDevice, VkPipeline, const VkAllocationCallbacks*) {}
void SetViewport(VkCommandBuffer, uint32_t, uint32_t, const VkViewport* viewport)
{
    // The width is cut to an integer while the depth keeps the six decimals of std::to_string,
    // which is why the expected text reads "viewport 64 1.000000".
    g_Commands->push_back("viewport " + std::to_string(int(viewport->width)) + " " +
                          std::to_string(viewport->maxDepth));
}
void SetScissor(VkCommandBuffer, uint32_t, uint32_t, const VkRect2D*)
{
    // The rectangle is left out, so a test can see that and when a scissor was set, but not its
    // values.
    g_Commands->push_back("scissor");
}
void SetStencilReference(VkCommandBuffer, VkStencilFaceFlags, uint32_t reference)
{
    g_Commands->push_back("stencil " + std::to_string(reference));
}
void BindPipeline(VkCommandBuffer, VkPipelineBindPoint, VkPipeline)
{
    g_Commands->push_back("bind");
}

class VulkanRenderStateTest : public ::testing::Test
{
protected:
    VulkanRenderStateTest()
    {
        g_Made = &made;
        g_Commands = &commands;
        g_PipelineResult = VK_SUCCESS;
        using namespace VulkanEntryPoints;
        // The members, the fake driver among them, are constructed before this body runs, so these
        // assignments come on top of whatever it has set up.
        vkCreateGraphicsPipelines = CreatePipelines;
        vkDestroyPipeline = DestroyPipeline;
        vkCmdSetViewport = SetViewport;
        vkCmdSetScissor = SetScissor;
        vkCmdSetStencilReference = SetStencilReference;
        vkCmdBindPipeline = BindPipeline;
        limits.maxVertexInputBindingStride = 2048;
        GetGraphicsCaps().vk.physicalDeviceLimits = &limits;
        // A vertex and a fragment stage; the shader reads position and uv.
        program.stages[0].module = reinterpret_cast<VkShaderModule>(uintptr_t(1));
        // The module handles are just distinct non-null numbers. No function in this fixture looks
        // behind them.
        program.stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
        program.stages[1].module = reinterpret_cast<VkShaderModule>(uintptr_t(2));
        program.stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
        // Bits 0 and 3 are set: the shader reads channel 0 at location 0 and channel 3 at location
        // 1. The layout below matches: three floats at offset 0 and two at offset 12 make the
        // stride of 12 + 8 = 20 bytes.
        program.channelMask = 0x9;
        program.locations[0] = 0;
        program.locations[3] = 1;
        key.program = &program;
        key.strides[0] = 20;
        // The tests use this byte to choose the attachments: 1 gives one colour attachment, 2
        // gives two, and 0x80 stands for a depth-only pass.
        key.renderPass.bytes[0] = 1;
        channels[0] = {0, 0, 0, 3};
        channels[3] = {0, 12, 0, 2};
    }
    // Clears the globals before the lists they point to are destroyed along with the other
    // members.
    ~VulkanRenderStateTest() override
    {
        g_Made = nullptr;
        g_Commands = nullptr;
    }

    ScopedFakeVulkan fake;
    std::vector<MadePipeline> made;
    std::vector<std::string> commands;
    VkPhysicalDeviceLimits limits = {};
    VKGraphicsProgramInterface program;
    GraphicsPipelineKey key;
    VKVertexChannel channels[8] = {};
    VKPipelineCreationContext context{FakeDevice(), nullptr, VK_NULL_HANDLE};
};
} // namespace

TEST_F(VulkanRenderStateTest, EqualDescriptionsShareOneStateObject)
{
    VKRenderStateCache cache;
    BlendStateDesc blend;
    const BlendStateDesc* first = cache.GetBlend(blend);
    EXPECT_EQ(cache.GetBlend(blend), first);
    // A difference in any one target is enough for a new object, even in target 3 with the rest
    // unchanged. The count of 2 also shows that the repeated request above added nothing.
    blend.rt[3].writeMask = 7;
    EXPECT_NE(cache.GetBlend(blend), first);
    EXPECT_EQ(cache.GetBlendCount(), 2u);
    DepthStateDesc depth;
    EXPECT_EQ(cache.GetDepth(depth), cache.GetDepth(DepthStateDesc{}));
    // The cached object carries the description's contents. 2 is the default comparison, which the
    // next test shows becoming GREATER.
    EXPECT_EQ(cache.GetDepth(depth)->depthFunc, 2);
}

TEST_F(VulkanRenderStateTest, DepthComparisonsAreMirroredAndStencilOnesAreNot)
{
    // Less and greater change places, as suits a depth buffer in which nearer means larger. Never,
    // equal, not equal and always have no direction and stay as they are, and both 0 and 8 mean
    // always.
    const std::pair<int, VkCompareOp> depth[] = {{0, VK_COMPARE_OP_ALWAYS},
                                                 {1, VK_COMPARE_OP_NEVER},
                                                 {2, VK_COMPARE_OP_GREATER},
                                                 {3, VK_COMPARE_OP_EQUAL},
                                                 {4, VK_COMPARE_OP_GREATER_OR_EQUAL},
                                                 {5, VK_COMPARE_OP_LESS},
                                                 {6, VK_COMPARE_OP_NOT_EQUAL},
                                                 {7, VK_COMPARE_OP_LESS_OR_EQUAL},
                                                 {8, VK_COMPARE_OP_ALWAYS}};
    for (const auto& [engine, vk] : depth)
        EXPECT_EQ(GetDepthCompareOp(engine), vk) << engine;
    // The same engine values 2 and 5 give the opposite of the table above, because stencil values
    // do not take part in the reversal. The two conversions must not be merged.
    EXPECT_EQ(GetStencilCompareOp(2), VK_COMPARE_OP_LESS);
    EXPECT_EQ(GetStencilCompareOp(5), VK_COMPARE_OP_GREATER);

    DepthStateDesc depthDesc;
    depthDesc.depthWrite = 0;
    depthDesc.depthFunc = 5;
    StencilStateDesc stencilDesc;
    // Just the front face is described, so the back face below must show its default, ALWAYS, and
    // not a copy of the front's EQUAL.
    stencilDesc.enabled = 1;
    stencilDesc.readMask = 0x0F;
    stencilDesc.frontFunc = 3;
    stencilDesc.frontPass = 2;
    key.depth = &depthDesc;
    key.stencil = &stencilDesc;
    const VkPipelineDepthStencilStateCreateInfo state = MakeDepthStencilState(key);
    EXPECT_EQ(state.depthTestEnable, VK_TRUE);
    EXPECT_EQ(state.depthWriteEnable, VK_FALSE);
    EXPECT_EQ(state.depthCompareOp, VK_COMPARE_OP_LESS);
    EXPECT_EQ(state.stencilTestEnable, VK_TRUE);
    EXPECT_EQ(state.front.compareOp, VK_COMPARE_OP_EQUAL);
    EXPECT_EQ(state.front.passOp, VK_STENCIL_OP_REPLACE);
    EXPECT_EQ(state.front.compareMask, 0x0Fu);
    EXPECT_EQ(state.back.compareOp, VK_COMPARE_OP_ALWAYS);
    // Both pointers may be null. The depth test is then off, and the stencil write mask still has
    // a defined value of 255.
    key.depth = nullptr;
    key.stencil = nullptr;
    const VkPipelineDepthStencilStateCreateInfo none = MakeDepthStencilState(key);
    EXPECT_EQ(none.depthTestEnable, VK_FALSE);
    EXPECT_EQ(none.front.writeMask, 255u);
}

TEST_F(VulkanRenderStateTest, BlendingLogicOpsAndWriteMasks)
{
    GetGraphicsCaps().hasBlendLogicOps = true;
    key.renderPass.bytes[0] = 2;
    BlendStateDesc blend;
    key.blend = &blend;
    VkPipelineColorBlendAttachmentState attachments[8];
    // One/Zero/One/Zero does not blend, whatever the ops.
    blend.rt[0].blendOp = 3;
    blend.rt[0].writeMask = 0x8 | 0x1;
    VkPipelineColorBlendStateCreateInfo state = MakeColorBlendState(key, attachments);
    EXPECT_EQ(state.attachmentCount, 2u);
    EXPECT_EQ(attachments[0].blendEnable, VK_FALSE);
    EXPECT_EQ(attachments[0].colorWriteMask,
              VkColorComponentFlags(VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_A_BIT));
    // Without separate blending every target takes target 0's.
    EXPECT_EQ(attachments[1].colorWriteMask, attachments[0].colorWriteMask);
    // The op was already 3 but had no effect while blending was off. With factors that do blend it
    // now appears as MIN.
    blend.rt[0].srcBlend = 5;
    blend.rt[0].dstBlend = 10;
    state = MakeColorBlendState(key, attachments);
    EXPECT_EQ(attachments[0].blendEnable, VK_TRUE);
    EXPECT_EQ(attachments[0].srcColorBlendFactor, VK_BLEND_FACTOR_SRC_ALPHA);
    EXPECT_EQ(attachments[0].dstColorBlendFactor, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(attachments[0].colorBlendOp, VK_BLEND_OP_MIN);
    // In Vulkan a logical operation replaces blending for all attachments, so each of these ops
    // has to switch logicOpEnable on and blendEnable off, although the factors set above would
    // blend.
    for (const auto& [op, logic] :
         {std::pair{5, VK_LOGIC_OP_CLEAR}, {20, VK_LOGIC_OP_OR_INVERTED}, {14, VK_LOGIC_OP_NOR}})
    {
        blend.rt[0].blendOp = uint8_t(op);
        state = MakeColorBlendState(key, attachments);
        EXPECT_EQ(state.logicOpEnable, VK_TRUE) << op;
        EXPECT_EQ(state.logicOp, logic) << op;
        EXPECT_EQ(attachments[0].blendEnable, VK_FALSE) << op;
    }
    // Without the feature a logical op blends with ADD.
    GetGraphicsCaps().hasBlendLogicOps = false;
    // The op is still 14, left by the last round of the loop. Nothing but the capability has
    // changed, so the same description now has to fall back.
    state = MakeColorBlendState(key, attachments);
    EXPECT_EQ(state.logicOpEnable, VK_FALSE);
    EXPECT_EQ(attachments[0].colorBlendOp, VK_BLEND_OP_ADD);
    // Without a blend object nothing blends and every channel is written.
    key.blend = nullptr;
    // The array still holds the results of the earlier calls, so target 1 reads correctly just
    // because each call fills in every attachment in use.
    MakeColorBlendState(key, attachments);
    EXPECT_EQ(attachments[1].blendEnable, VK_FALSE);
    EXPECT_EQ(attachments[1].colorWriteMask, VkColorComponentFlags(0xF));
}

TEST_F(VulkanRenderStateTest, RasterisationFollowsCullingWindingAndReversedBias)
{
    RasterStateDesc raster;
    // The bias comes from two places, the raster description and the key, which are added and then
    // negated for the reversed depth: -(2 + 1) = -3 and -(1.5 + 0.5) = -2.
    raster.cullMode = 2;
    raster.depthBias = 2;
    raster.slopeScaledDepthBias = 1.5f;
    key.raster = &raster;
    key.depthBias = 1.0f;
    key.slopeBias = 0.5f;
    VkPipelineRasterizationStateCreateInfo state = MakeRasterizationState(key);
    EXPECT_EQ(state.cullMode, VkCullModeFlags(VK_CULL_MODE_BACK_BIT));
    EXPECT_EQ(state.frontFace, VK_FRONT_FACE_CLOCKWISE);
    EXPECT_EQ(state.depthBiasConstantFactor, -3.0f);
    EXPECT_EQ(state.depthBiasSlopeFactor, -2.0f);
    // The forced mode in the key wins over the description's 2, so BACK becomes FRONT while the
    // raster object stays untouched.
    key.forcedCullMode = 1;
    key.flags = kVKPipelineInvertedWinding | kVKPipelineWireframe;
    state = MakeRasterizationState(key);
    EXPECT_EQ(state.cullMode, VkCullModeFlags(VK_CULL_MODE_FRONT_BIT));
    EXPECT_EQ(state.frontFace, VK_FRONT_FACE_COUNTER_CLOCKWISE);
    EXPECT_EQ(state.polygonMode, VK_POLYGON_MODE_LINE);
    // Each of the two flags turns the winding over once, so together they cancel out and the front
    // face is clockwise again.
    key.flags = kVKPipelineInvertedWinding | kVKPipelineInvertedProjection;
    EXPECT_EQ(MakeRasterizationState(key).frontFace, VK_FRONT_FACE_CLOCKWISE);
}

TEST_F(VulkanRenderStateTest, PipelinesTakeTheStagesAndVertexInputsTheirPassAndLayoutNeed)
{
    // CreateGraphicsPipeline bypasses the map, so each call in this test adds one entry to the
    // list, and made.back() is the latest.
    ASSERT_NE(CreateGraphicsPipeline(context, key, program, channels), VK_NULL_HANDLE);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].stages.size(), 2u);
    ASSERT_EQ(made[0].bindings.size(), 1u);
    EXPECT_EQ(made[0].bindings[0].stride, 20u);
    ASSERT_EQ(made[0].attributes.size(), 2u);
    EXPECT_EQ(made[0].attributes[1].location, 1u);
    EXPECT_EQ(made[0].attributes[1].offset, 12u);
    EXPECT_EQ(made[0].attributes[1].format, VK_FORMAT_R32G32_SFLOAT);
    EXPECT_EQ(made[0].colorAttachments, 1u);

    // A depth-only pass: no fragment stage unless the program needs it.
    key.renderPass.bytes[0] = 0x80;
    // The 2 in the attachment's entry comes back as four samples, which shows that the sample
    // count is taken from the attachment when there is no colour target.
    key.renderPass.Entry(0)[1] = 2;
    CreateGraphicsPipeline(context, key, program, channels);
    EXPECT_EQ(made.back().stages, std::vector<VkShaderStageFlagBits>{VK_SHADER_STAGE_VERTEX_BIT});
    EXPECT_EQ(made.back().samples, VK_SAMPLE_COUNT_4_BIT);
    // The pass is still depth-only. The flag alone brings the fragment stage back.
    program.fragmentRequired = true;
    CreateGraphicsPipeline(context, key, program, channels);
    EXPECT_EQ(made.back().stages.size(), 2u);

    // A channel the mesh lacks reads one value per instance from an extra binding.
    program.channelMask |= 1u << 2;
    // The layout entry of channel 2 is still zero, with no components, which marks it as absent
    // from the mesh. Attributes follow channel order 0, 2, 3, so the new one is at index 1 and
    // channel 3 moves to index 2.
    program.locations[2] = 2;
    key.topology = 5;
    CreateGraphicsPipeline(context, key, program, channels);
    ASSERT_EQ(made.back().bindings.size(), 2u);
    EXPECT_EQ(made.back().bindings[1].binding, 1u);
    // With a stride of 0 every instance reads the same four floats, so a tiny buffer serves any
    // draw. Binding 1 is the first free number after the mesh's stream 0.
    EXPECT_EQ(made.back().bindings[1].stride, 0u);
    EXPECT_EQ(made.back().bindings[1].inputRate, VK_VERTEX_INPUT_RATE_INSTANCE);
    EXPECT_EQ(made.back().attributes[1].binding, 1u);
    EXPECT_EQ(made.back().attributes[1].format, VK_FORMAT_R32G32B32A32_SFLOAT);
    EXPECT_EQ(made.back().topology, VK_PRIMITIVE_TOPOLOGY_POINT_LIST);

    // Strides above the limit are reported and still used.
    key.strides[0] = 4096;
    ConsoleCapture console;
    CreateGraphicsPipeline(context, key, program, channels);
    // 4096 exceeds the 2048 that the fixture sets as maxVertexInputBindingStride. The error is a
    // report and not a refusal, so the pipeline is still requested with the full stride.
    EXPECT_NE(console.Text().find("Error: Vertex input binding stride (4096) is above the device limit (2048)\n"),
              std::string::npos);
    EXPECT_EQ(made.back().bindings[0].stride, 4096u);
}

TEST_F(VulkanRenderStateTest, PipelinesAreMadeOncePerKeyAndFailuresAreNotRetried)
{
    VKPipelineMap map;
    const VkPipeline first = map.GetOrCreate(key, context, program, channels);
    EXPECT_NE(first, VK_NULL_HANDLE);
    EXPECT_EQ(map.GetOrCreate(key, context, program, channels), first);
    EXPECT_EQ(made.size(), 1u);
    // The new topology makes this a different key. With the old one the map would return the
    // pipeline it already has and creation would not be reached.
    g_PipelineResult = VK_ERROR_OUT_OF_HOST_MEMORY;
    key.topology = 3;
    {
        ConsoleCapture console;
        EXPECT_EQ(map.GetOrCreate(key, context, program, channels), VK_NULL_HANDLE);
        // The number in brackets is the VkResult itself; VK_ERROR_OUT_OF_HOST_MEMORY is -1.
        EXPECT_NE(console.Text().find("Vulkan: could not create a pipeline object [-1]\n"), std::string::npos);
    }
    EXPECT_EQ(map.GetOrCreate(key, context, program, channels), VK_NULL_HANDLE);
    // The driver would still fail, so the null result above proves little by itself. The proof is
    // the count: one success and one failed attempt, with no third. The failed key keeps an entry
    // in the map, hence the size of 2.
    EXPECT_EQ(made.size(), 2u);
    EXPECT_EQ(map.Size(), 2u);
    map.DestroyAll(FakeDevice());
}

TEST_F(VulkanRenderStateTest, OnlyChangedDynamicStateIsRecordedAndPipelinesAreBoundOnce)
{
    VKPipelineMap map;
    // pending is what the draw wants and applied is what the command buffer has already been
    // given. Passing the same applied to both calls is what lets the second one record nothing.
    VKDynamicState pending, applied;
    pending.viewport = {0, 0, 64, 32};
    pending.scissor = {0, 0, 64, 32};
    pending.stencilReference = 3;
    // An opaque number is enough, because the recording functions ignore the command buffer.
    const VkCommandBuffer commandBuffer = reinterpret_cast<VkCommandBuffer>(uintptr_t(0xC0));
    EXPECT_TRUE(ApplyPipelineState(commandBuffer, pending, applied, map, context, key, program, channels));
    EXPECT_TRUE(ApplyPipelineState(commandBuffer, pending, applied, map, context, key, program, channels));
    const std::vector<std::string> once = {"scissor", "viewport 64 1.000000", "stencil 3", "bind"};
    EXPECT_EQ(commands, once);
    // A failed pipeline skips the draw and binds nothing.
    g_PipelineResult = VK_ERROR_OUT_OF_HOST_MEMORY;
    // A fresh key is needed to reach creation. Viewport, scissor and stencil already match what
    // was applied, so an empty list here means that no bind was recorded.
    key.topology = 4;
    ConsoleCapture console;
    commands.clear();
    EXPECT_FALSE(ApplyPipelineState(commandBuffer, pending, applied, map, context, key, program, channels));
    EXPECT_TRUE(commands.empty());
    map.DestroyAll(FakeDevice());
}

TEST(VulkanViewportTest, BackBufferRectanglesAreMirroredAgainstItsHeight)
{
    const struct
    {
        // y and h are the expected results, while x and width must pass through unchanged.
        RectInt rect;
        int32_t height;
        int32_t y, h;
    } cases[] = {
        {{0, 0, 100, 80}, 480, 400, 80},
        {{5, 10, 5, 20}, 100, 70, 20},
        // Past the top: nothing below 0.
        {{0, 90, 5, 20}, 100, 0, 10},
        {{0, 0, 640, 480}, 480, 0, 480},
    };
    for (const auto& test : cases)
    {
        // The new y is the height minus the rectangle's far edge: 480 - (0 + 80) = 400 and 100 -
        // (10 + 20) = 70. For {0, 90, 5, 20} it would be 100 - 110 = -10, so y becomes 0 and the
        // height loses those 10 rows, leaving 10.
        const RectInt flipped = ClampRangeToBuffer(test.rect, test.height);
        EXPECT_EQ(flipped.y, test.y) << test.rect.y << " " << test.rect.height;
        EXPECT_EQ(flipped.height, test.h) << test.rect.y << " " << test.rect.height;
        EXPECT_EQ(flipped.x, test.rect.x);
        EXPECT_EQ(flipped.width, test.rect.width);
    }
}
