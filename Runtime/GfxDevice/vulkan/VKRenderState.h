#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Foundation/Threads/ReadWriteLock.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/vkloader/VKIncludes.h"
#include "Runtime/GfxDevice/vulkan/VKRenderPass.h"

// The device's state objects: one copy per distinct description, so that
// equal descriptions give the same pointer for the life of the device.
class VKRenderStateCache
{
public:
    VKRenderStateCache() = default;
    ~VKRenderStateCache();
    VKRenderStateCache(const VKRenderStateCache&) = delete;
    VKRenderStateCache& operator=(const VKRenderStateCache&) = delete;

    const BlendStateDesc* GetBlend(const BlendStateDesc& desc);
    const DepthStateDesc* GetDepth(const DepthStateDesc& desc);
    const StencilStateDesc* GetStencil(const StencilStateDesc& desc);
    const RasterStateDesc* GetRaster(const RasterStateDesc& desc);
    size_t GetBlendCount();

private:
    template <typename Desc> struct Map
    {
        std::map<std::vector<uint8_t>, Desc*> objects;
        ReadWriteLock lock;
    };
    template <typename Desc> const Desc* Intern(Map<Desc>& map, const Desc& desc);

    Map<BlendStateDesc> m_Blend;
    Map<DepthStateDesc> m_Depth;
    Map<StencilStateDesc> m_Stencil;
    Map<RasterStateDesc> m_Raster;
};

// Winding and fill bits of a pipeline key.
enum VKPipelineFlags : uint32_t
{
    kVKPipelineUserBackface = 1,
    kVKPipelineInvertedWinding = 2,
    kVKPipelineInvertedProjection = 4,
    kVKPipelineWireframe = 8,
};

// Everything a graphics pipeline is made from; hashed and compared as raw
// bytes, so every byte is defined.
struct GraphicsPipelineKey
{
    const void* program = nullptr;
    uint16_t strides[8] = {};
    const void* vertexLayout = nullptr;
    const BlendStateDesc* blend = nullptr;
    const RasterStateDesc* raster = nullptr;
    const DepthStateDesc* depth = nullptr;
    const StencilStateDesc* stencil = nullptr;
    RenderPassKey renderPass;
    float depthBias = 0.0f;
    float slopeBias = 0.0f;
    int8_t forcedCullMode = -1;
    uint8_t topology = 0;
    uint8_t zero[2] = {};
    uint32_t flags = 0;

    bool operator<(const GraphicsPipelineKey& other) const { return memcmp(this, &other, sizeof(*this)) < 0; }
};
static_assert(sizeof(GraphicsPipelineKey) == 112, "pointers, strides, pass key and the words pack without holes");

// What a graphics program gives its pipelines: the stages, the vertex
// channels its vertex shader reads and where, and its layout.
struct VKGraphicsProgramInterface
{
    // Vertex, fragment, hull, domain, geometry; a null module is no stage.
    VkPipelineShaderStageCreateInfo stages[5] = {};
    // Bit c: the vertex shader reads channel c at locations[c].
    uint32_t channelMask = 0;
    uint32_t locations[8] = {};
    VkPipelineLayout layout = VK_NULL_HANDLE;
    // The fragment shader is kept in passes without colour attachments.
    bool fragmentRequired = false;
};

// One vertex channel of the engine's layout: stream, offset, format, dimension.
struct VKVertexChannel
{
    uint8_t stream, offset, format, dimension;
};

struct VKPipelineCreationContext
{
    VkDevice device = VK_NULL_HANDLE;
    VKRenderPassCache* renderPasses = nullptr;
    VkPipelineCache cache = VK_NULL_HANDLE;
};

// The pipelines of one program by their keys; creation is serialised.
class VKPipelineMap
{
public:
    ~VKPipelineMap();
    // The stored pipeline, made on the first request (null when that failed:
    // a key that failed is not tried again).
    VkPipeline GetOrCreate(const GraphicsPipelineKey& key, const VKPipelineCreationContext& context,
                           const VKGraphicsProgramInterface& program, const VKVertexChannel* channels);
    void DestroyAll(VkDevice device);
    size_t Size();

private:
    std::map<GraphicsPipelineKey, VkPipeline> m_Pipelines;
    ReadWriteLock m_Lock;
    CriticalSection m_CreateLock;
};

// The engine's enumerations in Vulkan terms; the depth comparisons are
// mirrored for the reversed depth range, the stencil ones are not.
VkCompareOp GetDepthCompareOp(int engineFunction);
VkCompareOp GetStencilCompareOp(int engineFunction);
VkBlendFactor GetBlendFactor(int engineFactor);
VkBlendOp GetBlendOp(int engineOp);
// Engine ops 5 to 20.
VkLogicOp GetLogicOp(int engineOp);
VkPrimitiveTopology GetPrimitiveTopology(int engineTopology);
// VK_FORMAT_UNDEFINED (and a console line) for a pair without a form.
VkFormat GetVertexChannelFormat(int channel, int format, int dimension);

// The pieces of a pipeline's creation that its key decides.
VkPipelineRasterizationStateCreateInfo MakeRasterizationState(const GraphicsPipelineKey& key);
VkPipelineDepthStencilStateCreateInfo MakeDepthStencilState(const GraphicsPipelineKey& key);
// attachments receives one state per colour entry of the key's pass.
VkPipelineColorBlendStateCreateInfo MakeColorBlendState(const GraphicsPipelineKey& key,
                                                        VkPipelineColorBlendAttachmentState* attachments);

// vkCreateGraphicsPipelines for the key; VK_NULL_HANDLE (and a console line)
// when the driver refuses.
VkPipeline CreateGraphicsPipeline(const VKPipelineCreationContext& context, const GraphicsPipelineKey& key,
                                  const VKGraphicsProgramInterface& program, const VKVertexChannel* channels);

// The dynamic state of a command buffer: what the next draw wants and what
// the buffer holds (reset when a buffer or a pass begins).
struct VKDynamicState
{
    RectInt viewport = {};
    RectInt scissor = {};
    int32_t stencilReference = -1;
    VkPipeline pipeline = VK_NULL_HANDLE;
};

// Records the viewport, scissor and stencil reference that changed and binds
// the key's pipeline unless it is bound; false (nothing bound) when the
// pipeline could not be made, and the draw is skipped.
bool ApplyPipelineState(VkCommandBuffer commands, const VKDynamicState& pending, VKDynamicState& applied,
                        VKPipelineMap& pipelines, const VKPipelineCreationContext& context,
                        const GraphicsPipelineKey& key, const VKGraphicsProgramInterface& program,
                        const VKVertexChannel* channels);
