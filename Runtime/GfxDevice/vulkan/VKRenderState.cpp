/*
 * Turns engine render state into Vulkan pipelines and records what changed into a command buffer.
 * State descriptions are interned by their bytes, so equal ones share a single object that a
 * GraphicsPipelineKey can point at. ApplyPipelineState records the scissor, viewport and stencil
 * reference that differ, then asks a VKPipelineMap for the key's pipeline. On a miss the map calls
 * CreateGraphicsPipeline, which gathers shader stages, vertex input and the fixed-function blocks
 * from the Make functions; those rely on the enumeration converters. The caches can be used from
 * several threads, but their teardown must come after the last use.
 */
#include "Runtime/GfxDevice/vulkan/VKRenderState.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Memory/LabelledObject.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/vkloader/VKEntryPoints.h"
#include "Runtime/GfxDevice/vulkan/VKImage.h"

using namespace VulkanEntryPoints;

namespace
{
// The channel formats that GetVertexChannelFormat knows; another number ends in its error path.
constexpr int kVertexFormatFloat = 0;
constexpr int kVertexFormatHalf = 1;
constexpr int kVertexFormatColor = 2;
constexpr int kVertexFormatSigned8 = 3;
constexpr int kVertexFormatUInt32 = 4;

// The raw bytes of a description, used as its map key. Padding counts as well, so a Desc with
// padding must have it filled the same way each time, or equal states end up as two objects.
template <typename Desc> std::vector<uint8_t> BytesOf(const Desc& desc)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&desc);
    return std::vector<uint8_t>(bytes, bytes + sizeof(Desc));
}

// The sample count of a pass, read from its first entry. Entry 0 is colour 0, or depth when there
// are no colours, so a depth-only pass works too. The low three bits hold a log2: a value of 2
// gives 1 << 2 = 4 samples. A pass without attachments has no entry to read and counts as
// single-sampled.
uint32_t SamplesOfEntry(const RenderPassKey& key)
{
    if (key.ColorCount() == 0 && !key.HasDepth())
        return 1;
    return RoundSampleCount(1 << (key.Entry(0)[1] & 0x7));
}
} // namespace

// ---------------------------------------------------------------------------
// State objects

template <typename Desc> const Desc* VKRenderStateCache::Intern(Map<Desc>& map, const Desc& desc)
{
    // Looks up under the read lock first, since most states soon exist, and takes the write lock
    // just for a miss. The result is the same pointer for the same bytes and stays valid until the
    // cache is destroyed, because entries are not removed earlier.
    const std::vector<uint8_t> key = BytesOf(desc);
    map.lock.ReadLock();
    auto found = map.objects.find(key);
    // The pointer is copied out while the lock is held; the iterator must not be used after the
    // unlock, when another thread may insert.
    const Desc* object = found != map.objects.end() ? found->second : nullptr;
    map.lock.ReadUnlock();
    if (object != nullptr)
        return object;
    map.lock.WriteLock();
    // Another thread may have added the state between the two locks. operator[] gives its object
    // in that case and a fresh null entry otherwise, so just one object is made per key.
    Desc*& entry = map.objects[key];
    if (entry == nullptr)
        entry = NewLabelled<Desc>(kMemGfxDevice, desc);
    object = entry;
    map.lock.WriteUnlock();
    return object;
}

const BlendStateDesc* VKRenderStateCache::GetBlend(const BlendStateDesc& desc)
{
    return Intern(m_Blend, desc);
}

const DepthStateDesc* VKRenderStateCache::GetDepth(const DepthStateDesc& desc)
{
    return Intern(m_Depth, desc);
}

const StencilStateDesc* VKRenderStateCache::GetStencil(const StencilStateDesc& desc)
{
    return Intern(m_Stencil, desc);
}

const RasterStateDesc* VKRenderStateCache::GetRaster(const RasterStateDesc& desc)
{
    return Intern(m_Raster, desc);
}

// Frees the interned objects without taking the locks. Pointers handed out earlier dangle from
// here on, so keys holding them must no longer be used.
VKRenderStateCache::~VKRenderStateCache()
{
    for (auto& [key, object] : m_Blend.objects)
        DeleteLabelled(object, kMemGfxDevice);
    for (auto& [key, object] : m_Depth.objects)
        DeleteLabelled(object, kMemGfxDevice);
    for (auto& [key, object] : m_Stencil.objects)
        DeleteLabelled(object, kMemGfxDevice);
    for (auto& [key, object] : m_Raster.objects)
        DeleteLabelled(object, kMemGfxDevice);
}

// Counts distinct blend descriptions, not requests: asking twice for the same bytes adds one.
size_t VKRenderStateCache::GetBlendCount()
{
    m_Blend.lock.ReadLock();
    const size_t count = m_Blend.objects.size();
    m_Blend.lock.ReadUnlock();
    return count;
}

// ---------------------------------------------------------------------------
// Enumerations

VkCompareOp GetDepthCompareOp(int engineFunction)
{
    // Ordering comparisons are mirrored because the depth range is reversed, with nearer values
    // being larger. Engine function 4 gives GREATER_OR_EQUAL here but LESS_OR_EQUAL in
    // GetStencilCompareOp; equality, never and always are the same in both.
    static const VkCompareOp kOps[9] = {VK_COMPARE_OP_ALWAYS,
                                        VK_COMPARE_OP_NEVER,
                                        VK_COMPARE_OP_GREATER,
                                        VK_COMPARE_OP_EQUAL,
                                        VK_COMPARE_OP_GREATER_OR_EQUAL,
                                        VK_COMPARE_OP_LESS,
                                        VK_COMPARE_OP_NOT_EQUAL,
                                        VK_COMPARE_OP_LESS_OR_EQUAL,
                                        VK_COMPARE_OP_ALWAYS};
    return engineFunction >= 0 && engineFunction < 9 ? kOps[engineFunction] : VK_COMPARE_OP_ALWAYS;
}

VkCompareOp GetStencilCompareOp(int engineFunction)
{
    // Stencil values are not reversed, so this table keeps the plain direction and must not be
    // merged with the depth one.
    static const VkCompareOp kOps[9] = {
        VK_COMPARE_OP_ALWAYS,        VK_COMPARE_OP_NEVER,   VK_COMPARE_OP_LESS,      VK_COMPARE_OP_EQUAL,
        VK_COMPARE_OP_LESS_OR_EQUAL, VK_COMPARE_OP_GREATER, VK_COMPARE_OP_NOT_EQUAL, VK_COMPARE_OP_GREATER_OR_EQUAL,
        VK_COMPARE_OP_ALWAYS};
    return engineFunction >= 0 && engineFunction < 9 ? kOps[engineFunction] : VK_COMPARE_OP_ALWAYS;
}

VkBlendFactor GetBlendFactor(int engineFactor)
{
    // Indexed by the engine's factor number, whose order differs from Vulkan's, so a cast would
    // not do. A number out of range falls back to ONE.
    static const VkBlendFactor kFactors[11] = {VK_BLEND_FACTOR_ZERO,
                                               VK_BLEND_FACTOR_ONE,
                                               VK_BLEND_FACTOR_DST_COLOR,
                                               VK_BLEND_FACTOR_SRC_COLOR,
                                               VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR,
                                               VK_BLEND_FACTOR_SRC_ALPHA,
                                               VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR,
                                               VK_BLEND_FACTOR_DST_ALPHA,
                                               VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA,
                                               VK_BLEND_FACTOR_SRC_ALPHA_SATURATE,
                                               VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA};
    return engineFactor >= 0 && engineFactor < 11 ? kFactors[engineFactor] : VK_BLEND_FACTOR_ONE;
}

VkBlendOp GetBlendOp(int engineOp)
{
    // Covers the arithmetic operations 0 to 4. Logic operations start at 5 and go through
    // GetLogicOp; MakeColorBlendState replaces them with 0 before calling here, and the fallback
    // would also give ADD.
    static const VkBlendOp kOps[5] = {VK_BLEND_OP_ADD, VK_BLEND_OP_SUBTRACT, VK_BLEND_OP_REVERSE_SUBTRACT,
                                      VK_BLEND_OP_MIN, VK_BLEND_OP_MAX};
    return engineOp >= 0 && engineOp < 5 ? kOps[engineOp] : VK_BLEND_OP_ADD;
}

VkLogicOp GetLogicOp(int engineOp)
{
    static const VkLogicOp kOps[16] = {
        VK_LOGIC_OP_CLEAR,       VK_LOGIC_OP_SET,          VK_LOGIC_OP_COPY,       VK_LOGIC_OP_COPY_INVERTED,
        VK_LOGIC_OP_NO_OP,       VK_LOGIC_OP_INVERT,       VK_LOGIC_OP_AND,        VK_LOGIC_OP_NAND,
        VK_LOGIC_OP_OR,          VK_LOGIC_OP_NOR,          VK_LOGIC_OP_XOR,        VK_LOGIC_OP_EQUIVALENT,
        VK_LOGIC_OP_AND_REVERSE, VK_LOGIC_OP_AND_INVERTED, VK_LOGIC_OP_OR_REVERSE, VK_LOGIC_OP_OR_INVERTED};
    // Engine numbers 5 to 20 map to entries 0 to 15: 5 gives CLEAR, 11 gives AND and 20 gives
    // OR_INVERTED. The range check has to match the one in MakeColorBlendState.
    return engineOp >= 5 && engineOp <= 20 ? kOps[engineOp - 5] : VK_LOGIC_OP_NO_OP;
}

VkPrimitiveTopology GetPrimitiveTopology(int engineTopology)
{
    // Quads reach the pipeline as triangle lists: their indices were converted.
    static const VkPrimitiveTopology kTopologies[6] = {
        VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST,
        VK_PRIMITIVE_TOPOLOGY_LINE_LIST,     VK_PRIMITIVE_TOPOLOGY_LINE_STRIP,     VK_PRIMITIVE_TOPOLOGY_POINT_LIST};
    return engineTopology >= 0 && engineTopology < 6 ? kTopologies[engineTopology]
                                                     : VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
}

VkFormat GetVertexChannelFormat(int channel, int format, int dimension)
{
    // Floats and 32-bit unsigned integers take one to four components, picked by dimension - 1, so
    // a float channel of dimension 3 becomes R32G32B32_SFLOAT.
    if (format == kVertexFormatFloat && dimension >= 1 && dimension <= 4)
    {
        static const VkFormat kFloats[4] = {VK_FORMAT_R32_SFLOAT, VK_FORMAT_R32G32_SFLOAT, VK_FORMAT_R32G32B32_SFLOAT,
                                            VK_FORMAT_R32G32B32A32_SFLOAT};
        return kFloats[dimension - 1];
    }
    // Halves come in pairs or fours only; dimension 1 or 3 falls through to the error below.
    if (format == kVertexFormatHalf && dimension == 2)
        return VK_FORMAT_R16G16_SFLOAT;
    if (format == kVertexFormatHalf && dimension == 4)
        return VK_FORMAT_R16G16B16A16_SFLOAT;
    // This format and the next are four bytes per vertex whatever the dimension says.
    if (format == kVertexFormatColor)
        return VK_FORMAT_R8G8B8A8_UNORM;
    if (format == kVertexFormatSigned8)
        return VK_FORMAT_R8G8B8A8_SNORM;
    if (format == kVertexFormatUInt32 && dimension >= 1 && dimension <= 4)
    {
        static const VkFormat kUInts[4] = {VK_FORMAT_R32_UINT, VK_FORMAT_R32G32_UINT, VK_FORMAT_R32G32B32_UINT,
                                           VK_FORMAT_R32G32B32A32_UINT};
        return kUInts[dimension - 1];
    }
    // Nothing stops here: the caller gets VK_FORMAT_UNDEFINED and puts it into the attribute, so
    // the log line is the sign to look for.
    PrintfConsole("Error: unhandled vertex element format %d %d %u\n", channel, format, unsigned(dimension));
    return VK_FORMAT_UNDEFINED;
}

// ---------------------------------------------------------------------------
// Pipeline state

VkPipelineRasterizationStateCreateInfo MakeRasterizationState(const GraphicsPipelineKey& key)
{
    // These defaults stand alone when the key has no raster state: filled, unculled, clockwise
    // front faces and no depth bias. The key's wireframe, winding and bias settings are then
    // ignored.
    VkPipelineRasterizationStateCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
    info.polygonMode = VK_POLYGON_MODE_FILL;
    info.cullMode = VK_CULL_MODE_NONE;
    info.frontFace = VK_FRONT_FACE_CLOCKWISE;
    info.lineWidth = 1.0f;
    if (key.raster == nullptr)
        return info;
    if ((key.flags & kVKPipelineWireframe) != 0)
        info.polygonMode = VK_POLYGON_MODE_LINE;
    // -1 means that the key forces nothing and the raster state decides. Mode 1 culls front faces,
    // 2 culls back faces, and other values cull nothing.
    const int cull = key.forcedCullMode != -1 ? key.forcedCullMode : key.raster->cullMode;
    info.cullMode = cull == 1 ? VK_CULL_MODE_FRONT_BIT : cull == 2 ? VK_CULL_MODE_BACK_BIT : VK_CULL_MODE_NONE;
    // Each of the three flags reverses the winding once, so only the parity matters. One flag or
    // all three make counter-clockwise the front; two cancel out and leave it clockwise.
    const uint32_t flips =
        key.flags & (kVKPipelineUserBackface | kVKPipelineInvertedWinding | kVKPipelineInvertedProjection);
    info.frontFace = __builtin_popcount(flips) % 2 == 0 ? VK_FRONT_FACE_CLOCKWISE : VK_FRONT_FACE_COUNTER_CLOCKWISE;
    // The reversed depth range pushes the other way.
    info.depthBiasEnable = VK_TRUE;
    // The raster state's bias and the key's are added before the sign is turned: 1 and 0.5 give
    // -1.5. The bias stays enabled even when both are zero, which then shifts nothing.
    info.depthBiasConstantFactor = -(float(key.raster->depthBias) + key.depthBias);
    info.depthBiasSlopeFactor = -(key.slopeBias + key.raster->slopeScaledDepthBias);
    return info;
}

VkPipelineDepthStencilStateCreateInfo MakeDepthStencilState(const GraphicsPipelineKey& key)
{
    VkPipelineDepthStencilStateCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO;
    info.depthCompareOp = VK_COMPARE_OP_ALWAYS;
    info.maxDepthBounds = 1.0f;
    if (key.depth != nullptr)
    {
        // The test stays on even for an ALWAYS comparison, because Vulkan writes no depth while
        // the depth test is disabled. Without a depth state, both test and writes are off.
        info.depthTestEnable = VK_TRUE;
        info.depthWriteEnable = key.depth->depthWrite != 0 ? VK_TRUE : VK_FALSE;
        info.depthCompareOp = GetDepthCompareOp(key.depth->depthFunc);
    }
    // Leaves the stencil buffer as it is. The trailing reference of 0 here and below is a
    // placeholder, since CreateGraphicsPipeline makes the reference dynamic and ApplyPipelineState
    // records it.
    const VkStencilOpState keep = {
        VK_STENCIL_OP_KEEP, VK_STENCIL_OP_KEEP, VK_STENCIL_OP_KEEP, VK_COMPARE_OP_ALWAYS, 255, 255, 0};
    info.front = info.back = keep;
    if (key.stencil != nullptr)
    {
        const StencilStateDesc& s = *key.stencil;
        info.stencilTestEnable = s.enabled != 0 ? VK_TRUE : VK_FALSE;
        // The parameters come as function, pass, fail, depth fail, while VkStencilOpState wants
        // fail, pass, depth fail, function; keep the two orders apart when editing. The operations
        // are cast without a table, so their numbers must agree with VkStencilOp, and & 7 keeps
        // them within its eight values. Both faces share the masks.
        auto face = [&](uint8_t func, uint8_t pass, uint8_t fail, uint8_t zfail)
        {
            return VkStencilOpState{VkStencilOp(fail & 7),
                                    VkStencilOp(pass & 7),
                                    VkStencilOp(zfail & 7),
                                    GetStencilCompareOp(func),
                                    s.readMask,
                                    s.writeMask,
                                    0};
        };
        info.front = face(s.frontFunc, s.frontPass, s.frontFail, s.frontZFail);
        info.back = face(s.backFunc, s.backPass, s.backFail, s.backZFail);
    }
    return info;
}

// Fills one entry per colour attachment into the caller's array, which needs room for ColorCount()
// of them. The result points into that array, so it must live until the pipeline has been created.
VkPipelineColorBlendStateCreateInfo MakeColorBlendState(const GraphicsPipelineKey& key,
                                                        VkPipelineColorBlendAttachmentState* attachments)
{
    VkPipelineColorBlendStateCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
    info.attachmentCount = uint32_t(key.renderPass.ColorCount());
    info.pAttachments = attachments;
    info.logicOp = VK_LOGIC_OP_NO_OP;
    for (float& constant : info.blendConstants)
        constant = 1.0f;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const VkColorComponentFlags all =
        VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
    for (uint32_t i = 0; i < info.attachmentCount; ++i)
    {
        VkPipelineColorBlendAttachmentState& out = attachments[i];
        // The default for an attachment without blend state: no blending, all channels written.
        out = {VK_FALSE,
               VK_BLEND_FACTOR_ONE,
               VK_BLEND_FACTOR_ONE,
               VK_BLEND_OP_ADD,
               VK_BLEND_FACTOR_ONE,
               VK_BLEND_FACTOR_ONE,
               VK_BLEND_OP_ADD,
               all};
        if (key.blend == nullptr)
            continue;
        // Targets have settings of their own only if the device can do that and bit 0 of the blend
        // flags asks for it. Otherwise every attachment takes those of target 0.
        const bool separate = caps.hasSeparateMRTBlend && (key.blend->flags & 1) != 0;
        const BlendTargetDesc& target = key.blend->rt[separate ? i : 0];
        // The engine's mask runs the other way from Vulkan's, with red in bit 3 and alpha in bit
        // 0. A mask of 14 therefore writes red, green and blue but not alpha.
        out.colorWriteMask = ((target.writeMask & 8) != 0 ? VK_COLOR_COMPONENT_R_BIT : 0) |
                             ((target.writeMask & 4) != 0 ? VK_COLOR_COMPONENT_G_BIT : 0) |
                             ((target.writeMask & 2) != 0 ? VK_COLOR_COMPONENT_B_BIT : 0) |
                             ((target.writeMask & 1) != 0 ? VK_COLOR_COMPONENT_A_BIT : 0);
        const bool logical = target.blendOp >= 5 && target.blendOp <= 20;
        // Vulkan has one logic operation for the whole pipeline, so a single target turns it on
        // for all attachments, and the last target with one decides which. The write mask set
        // above still applies. Without device support the target goes on to ordinary blending,
        // with ADD as its colour operation.
        if (logical && caps.hasBlendLogicOps)
        {
            info.logicOpEnable = VK_TRUE;
            info.logicOp = GetLogicOp(target.blendOp);
            continue;
        }
        // Source factor 1 (ONE) with destination factor 0 (ZERO), for colour and alpha alike, just
        // replaces the target, so blending is switched off. The blend operations play no part in
        // this test.
        out.blendEnable =
            target.srcBlend == 1 && target.dstBlend == 0 && target.srcBlendAlpha == 1 && target.dstBlendAlpha == 0
                ? VK_FALSE
                : VK_TRUE;
        out.srcColorBlendFactor = GetBlendFactor(target.srcBlend);
        out.dstColorBlendFactor = GetBlendFactor(target.dstBlend);
        out.srcAlphaBlendFactor = GetBlendFactor(target.srcBlendAlpha);
        out.dstAlphaBlendFactor = GetBlendFactor(target.dstBlendAlpha);
        out.colorBlendOp = GetBlendOp(logical ? 0 : target.blendOp);
        out.alphaBlendOp = GetBlendOp(target.blendOpAlpha >= 5 ? 0 : target.blendOpAlpha);
    }
    return info;
}

// Builds the pipeline from the key, the program and the mesh's channels. The create info points at
// locals of this function, so the blocks must stay in scope until vkCreateGraphicsPipelines
// returns. Answers VK_NULL_HANDLE on failure.
VkPipeline CreateGraphicsPipeline(const VKPipelineCreationContext& context, const GraphicsPipelineKey& key,
                                  const VKGraphicsProgramInterface& program, const VKVertexChannel* channels)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Stages: the fragment one goes in passes without colour unless it is needed.
    VkPipelineShaderStageCreateInfo stages[5];
    uint32_t stageCount = 0;
    const bool colorless = key.renderPass.ColorCount() == 0;
    bool tessellation = false;
    for (int i = 0; i < 5; ++i)
    {
        // Slots without a module are left out, so stages is packed and its order need not match
        // the program's slots.
        if (program.stages[i].module == VK_NULL_HANDLE)
            continue;
        if (i == 1 && colorless && !caps.vk.keepFragmentStage && !program.fragmentRequired)
            continue;
        // Slots 2 and 3 are the tessellation stages; either one switches the topology to patches
        // further down.
        tessellation |= i == 2 || i == 3;
        stages[stageCount++] = program.stages[i];
    }

    // Vertex input: a binding per stream stride, an attribute per channel read.
    VkVertexInputBindingDescription bindings[9];
    VkVertexInputAttributeDescription attributes[8];
    uint32_t bindingCount = 0, attributeCount = 0;
    // Without known limits the maximum is the largest uint32_t, so the check below cannot fire.
    const uint32_t maxStride =
        caps.vk.physicalDeviceLimits != nullptr ? caps.vk.physicalDeviceLimits->maxVertexInputBindingStride : ~0u;
    // Stops at the first stride of 0, so streams must be numbered without gaps: strides 12, 0, 8
    // give one binding, not two.
    for (uint32_t i = 0; i < 8 && key.strides[i] != 0; ++i)
    {
        // Only reported; the binding is still added with the stride it has.
        if (key.strides[i] > maxStride)
            PrintfConsole("Error: Vertex input binding stride (%d) is above the device limit (%d)\n",
                          int(key.strides[i]), int(maxStride));
        bindings[bindingCount++] = {i, key.strides[i], VK_VERTEX_INPUT_RATE_VERTEX};
    }
    // The first index after the real streams: with two streams it is 2. Eight streams plus this
    // one are why bindings has nine elements.
    const uint32_t extraBinding = bindingCount;
    bool needsExtra = false;
    for (uint32_t c = 0; c < 8; ++c)
    {
        // The program decides which channels become attributes. What the mesh has but the shader
        // does not read is left out.
        if ((program.channelMask & (1u << c)) == 0)
            continue;
        VkVertexInputAttributeDescription& attribute = attributes[attributeCount++];
        attribute.location = program.locations[c];
        // A dimension of 0 marks a channel the mesh does not have; null channels mean that it has
        // none.
        const bool present = channels != nullptr && channels[c].dimension != 0;
        if (present)
        {
            attribute.binding = channels[c].stream;
            attribute.offset = channels[c].offset;
            attribute.format = GetVertexChannelFormat(int(c), channels[c].format, channels[c].dimension);
        }
        else
        {
            attribute.binding = extraBinding;
            attribute.offset = 0;
            attribute.format = VK_FORMAT_R32G32B32A32_SFLOAT;
            needsExtra = true;
        }
    }
    // Channels the mesh lacks read one value for every vertex.
    if (needsExtra)
        bindings[bindingCount++] = {extraBinding, 0, VK_VERTEX_INPUT_RATE_INSTANCE};
    VkPipelineVertexInputStateCreateInfo vertexInput = {};
    vertexInput.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
    vertexInput.vertexBindingDescriptionCount = bindingCount;
    vertexInput.pVertexBindingDescriptions = bindings;
    vertexInput.vertexAttributeDescriptionCount = attributeCount;
    vertexInput.pVertexAttributeDescriptions = attributes;

    VkPipelineInputAssemblyStateCreateInfo assembly = {};
    assembly.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
    // Tessellation stages accept patches only, so the key's topology then serves just to choose
    // the patch size below.
    assembly.topology = tessellation ? VK_PRIMITIVE_TOPOLOGY_PATCH_LIST : GetPrimitiveTopology(key.topology);
    VkPipelineTessellationStateCreateInfo patches = {};
    patches.sType = VK_STRUCTURE_TYPE_PIPELINE_TESSELLATION_STATE_CREATE_INFO;
    // Points per patch by engine topology: 3 for triangles, 4 for quads, 2 for lines, 1 for
    // points. Quads keep their four corners here, whereas GetPrimitiveTopology treats them as
    // triangles.
    static const uint32_t kControlPoints[6] = {3, 0, 4, 2, 0, 1};
    patches.patchControlPoints = key.topology < 6 ? kControlPoints[key.topology] : 3;

    VkPipelineViewportStateCreateInfo viewport = {};
    viewport.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
    // The counts are fixed here but the rectangles are not given, because both are dynamic state.
    viewport.viewportCount = viewport.scissorCount = 1;

    const VkPipelineRasterizationStateCreateInfo raster = MakeRasterizationState(key);
    VkPipelineMultisampleStateCreateInfo multisample = {};
    multisample.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
    // Must equal the sample count of the pass's attachments, hence it is taken from the pass key
    // rather than from a separate setting.
    multisample.rasterizationSamples = VkSampleCountFlagBits(SamplesOfEntry(key.renderPass));
    multisample.minSampleShading = 1.0f;
    multisample.alphaToCoverageEnable = key.blend != nullptr && (key.blend->flags & 2) != 0 ? VK_TRUE : VK_FALSE;
    const VkPipelineDepthStencilStateCreateInfo depthStencil = MakeDepthStencilState(key);
    VkPipelineColorBlendAttachmentState attachments[8];
    const VkPipelineColorBlendStateCreateInfo blend = MakeColorBlendState(key, attachments);

    // What is listed here is not baked into the pipeline, so a change of viewport, scissor or
    // stencil reference needs no new one. In return the values must be recorded before drawing,
    // which ApplyPipelineState does.
    const VkDynamicState dynamics[3] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                                        VK_DYNAMIC_STATE_STENCIL_REFERENCE};
    VkPipelineDynamicStateCreateInfo dynamic = {};
    dynamic.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO;
    dynamic.dynamicStateCount = 3;
    dynamic.pDynamicStates = dynamics;

    VkGraphicsPipelineCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
    info.stageCount = stageCount;
    info.pStages = stages;
    info.pVertexInputState = &vertexInput;
    info.pInputAssemblyState = &assembly;
    info.pTessellationState = tessellation ? &patches : nullptr;
    info.pViewportState = &viewport;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depthStencil;
    info.pColorBlendState = &blend;
    info.pDynamicState = &dynamic;
    info.layout = program.layout;
    // The pipeline can also be used in other passes compatible with this one; load and store
    // operations do not affect compatibility.
    info.renderPass = context.renderPasses != nullptr ? context.renderPasses->Get(key.renderPass) : VK_NULL_HANDLE;
    info.basePipelineIndex = -1;
    VkPipeline pipeline = VK_NULL_HANDLE;
    const VkResult result = vkCreateGraphicsPipelines(context.device, context.cache, 1, &info, nullptr, &pipeline);
    if (result != VK_SUCCESS)
    {
        PrintfConsole("Vulkan: could not create a pipeline object [%d]\n", int(result));
        return VK_NULL_HANDLE;
    }
    return pipeline;
}

// ---------------------------------------------------------------------------
// Pipelines of a program

VKPipelineMap::~VKPipelineMap() = default;

// Finds the pipeline or makes it once. A hit looks at the key alone, so for one map the same key
// has to come with the same program and equivalent channels.
VkPipeline VKPipelineMap::GetOrCreate(const GraphicsPipelineKey& key, const VKPipelineCreationContext& context,
                                      const VKGraphicsProgramInterface& program, const VKVertexChannel* channels)
{
    m_Lock.ReadLock();
    auto found = m_Pipelines.find(key);
    // Kept apart from the handle because a stored null is a valid answer: it stands for an earlier
    // failure.
    const bool known = found != m_Pipelines.end();
    const VkPipeline pipeline = known ? found->second : VK_NULL_HANDLE;
    m_Lock.ReadUnlock();
    if (known)
        return pipeline;
    // Creation is slow, so it runs under its own lock and m_Lock stays free for threads looking up
    // other pipelines. The price is that one map creates one pipeline at a time.
    CriticalSection::AutoLock create(m_CreateLock);
    m_Lock.ReadLock();
    // A thread that waited for the creation lock may find that the one before it made this very
    // key, so it looks again before creating.
    found = m_Pipelines.find(key);
    const bool madeMeanwhile = found != m_Pipelines.end();
    const VkPipeline other = madeMeanwhile ? found->second : VK_NULL_HANDLE;
    m_Lock.ReadUnlock();
    if (madeMeanwhile)
        return other;
    // A key that fails keeps its null pipeline and is not tried again.
    const VkPipeline made = CreateGraphicsPipeline(context, key, program, channels);
    m_Lock.WriteLock();
    m_Pipelines[key] = made;
    m_Lock.WriteUnlock();
    return made;
}

// The map's destructor destroys no pipelines, so this has to run before the map goes, and after
// the GPU has finished with them. Null entries of failed keys are forgotten too, so those keys get
// another try if the map is used again.
void VKPipelineMap::DestroyAll(VkDevice device)
{
    m_Lock.WriteLock();
    for (auto& [key, pipeline] : m_Pipelines)
        if (pipeline != VK_NULL_HANDLE)
            vkDestroyPipeline(device, pipeline, nullptr);
    m_Pipelines.clear();
    m_Lock.WriteUnlock();
}

size_t VKPipelineMap::Size()
{
    m_Lock.ReadLock();
    const size_t size = m_Pipelines.size();
    m_Lock.ReadUnlock();
    return size;
}

// Records only what differs between pending and applied, and updates applied along with each
// command. Applied must describe this very command buffer: a new one inherits no state, so stale
// values would suppress commands it needs. Answers false when there is no pipeline to draw with.
bool ApplyPipelineState(VkCommandBuffer commands, const VKDynamicState& pending, VKDynamicState& applied,
                        VKPipelineMap& pipelines, const VKPipelineCreationContext& context,
                        const GraphicsPipelineKey& key, const VKGraphicsProgramInterface& program,
                        const VKVertexChannel* channels)
{
    if (memcmp(&pending.scissor, &applied.scissor, sizeof(RectInt)) != 0)
    {
        // Vulkan's extent is unsigned, so a negative size is clamped to an empty rectangle; a
        // width of -5 would otherwise turn into 4294967291.
        const VkRect2D rect = {
            {pending.scissor.x, pending.scissor.y},
            {uint32_t(std::max(pending.scissor.width, 0)), uint32_t(std::max(pending.scissor.height, 0))}};
        vkCmdSetScissor(commands, 0, 1, &rect);
        applied.scissor = pending.scissor;
    }
    if (memcmp(&pending.viewport, &applied.viewport, sizeof(RectInt)) != 0)
    {
        const VkViewport viewport = {float(pending.viewport.x),
                                     float(pending.viewport.y),
                                     float(pending.viewport.width),
                                     float(pending.viewport.height),
                                     0.0f,
                                     1.0f};
        vkCmdSetViewport(commands, 0, 1, &viewport);
        applied.viewport = pending.viewport;
    }
    if (pending.stencilReference != applied.stencilReference)
    {
        vkCmdSetStencilReference(commands, VK_STENCIL_FACE_FRONT_AND_BACK, uint32_t(pending.stencilReference));
        applied.stencilReference = pending.stencilReference;
    }
    const VkPipeline pipeline = pipelines.GetOrCreate(key, context, program, channels);
    // The scissor, viewport and stencil reference recorded above stay valid and are noted in
    // applied. The pipeline bound before also stays bound, so the caller has to skip the draw or
    // it would use the wrong one.
    if (pipeline == VK_NULL_HANDLE)
        return false;
    if (pipeline != applied.pipeline)
    {
        vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
        applied.pipeline = pipeline;
    }
    return true;
}
