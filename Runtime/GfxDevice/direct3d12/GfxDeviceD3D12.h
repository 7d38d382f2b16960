#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/direct3d12/Surfaces/D3D12Blitter.h"
#include "Runtime/GfxDevice/direct3d12/Commands/D3D12CommandContext.h"
#include "Runtime/GfxDevice/direct3d12/Buffers/D3D12Compute.h"
#include "Runtime/GfxDevice/direct3d12/Pipelines/D3D12ConstantBufferWrites.h"
#include "Runtime/GfxDevice/direct3d12/Buffers/D3D12DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/direct3d12/Surfaces/D3D12RenderSurface.h"
#include "Runtime/GfxDevice/direct3d12/Pipelines/D3D12GraphicsPipeline.h"
#include "Runtime/GfxDevice/direct3d12/Pipelines/D3D12PipelineDescs.h"
#include "Runtime/GfxDevice/direct3d12/Pipelines/D3D12SkinningPrograms.h"
#include "Runtime/GfxDevice/direct3d12/Pipelines/D3D12StateObjectCache.h"
#include "Runtime/GfxDevice/direct3d12/Pipelines/D3D12VertexDeclaration.h"
#include "Runtime/GfxDevice/direct3d12/Commands/D3D12SubmissionQueue.h"
#include "Runtime/GfxDevice/direct3d12/GfxDeviceD3D12Operations.def"

class D3D12GpuProgram;
class D3D12SwapChain;
class D3D12TextureManager;
class D3D12UploadContext;
class PlatformWindow;
class GfxDeviceD3D12;

// The state a recording device keeps for its next draw. Pipeline states are
// built from it once programs exist on this device; until then it is kept,
// copied into graphics jobs' context devices and read back by the getters.
struct D3D12PipelineStateTracker
{
    // Bits of the pending pipeline key's flag word.
    enum : uint32_t
    {
        kUserBackface = 1,
        kInvertedWinding = 2,
        kInvertProjection = 4,
        kWireframe = 8,
    };
    // Bits of the pending flags.
    enum : uint32_t
    {
        kScissorEnabled = 1,
        kSRGBWrite = 2,
    };

    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceStencilState* stencil = nullptr;
    const DeviceRasterState* raster = nullptr;
    int32_t stencilRef = 0;
    uint32_t keyFlags = 0;
    uint32_t flags = 0;
    int32_t forceCullMode = -1;
    float depthBias = 0.0f;
    float slopeDepthBias = 0.0f;
    // As the engine gave them, and as applied (the back buffer's rows mirrored).
    RectInt viewport = {};
    RectInt scissor = {};
    RectInt appliedViewport = {};
    RectInt appliedScissor = {};
    RenderSurface* colors[8] = {};
    RenderSurface* depthSurface = nullptr;
    int32_t colorCount = 0;
    // The mip level, cube face and array slice the targets were bound at
    // (-1: all faces or slices).
    int32_t mipLevel = 0;
    int32_t cubemapFace = -1;
    int32_t depthSlice = -1;
    // False once the render targets must be bound again.
    bool targetsApplied = false;

    // The bound programs of the five stages (vertex, fragment, geometry,
    // hull, domain) and their parameters; the resource layout key of them.
    D3D12GpuProgram* programs[5] = {};
    GpuProgramParameters* parameters[5] = {};
    uint8_t layoutKey[16] = {};
    // Texture views and samplers by stage and register; a zero handle is
    // the null view or the default sampler.
    D3D12_CPU_DESCRIPTOR_HANDLE textureViews[5][32] = {};
    ID3D12Resource* textureResources[5][32] = {};
    D3D12_CPU_DESCRIPTOR_HANDLE samplers[5][32] = {};
    // Random-write targets by register (u0-u7): a texture id or a buffer,
    // the UAV and its resource (a zero handle is the null UAV).
    int32_t randomWriteTextures[8] = {};
    ComputeBufferHandle randomWriteBuffers[8] = {};
    D3D12_CPU_DESCRIPTOR_HANDLE randomWriteViews[8] = {};
    ID3D12Resource* randomWriteResources[8] = {};
    bool randomWriteBound = false;

    // Everything back to its start, except the render targets.
    void Reset();
};

// The recording device: turns state and clears into commands on its current
// command context. The core device derives from it; graphics jobs record on
// bare ones (context devices), which hand every object creation to the core.
class GfxDeviceD3D12Base : public GfxDevice
{
public:
    explicit GfxDeviceD3D12Base(MemoryLabel label);
    ~GfxDeviceD3D12Base() override;

    // The operations every recording context implements, as the device's list marks them.
#define GFX_OP(slot, base, client, Ret, Name, ...)                                                                     \
    GFX_DEVICE_OPERATION(GFX_D3D12_CONTEXT_##Name, Ret, Name __VA_OPT__(, ) __VA_ARGS__)
#include "Runtime/GfxDevice/Core/GfxDeviceOperations.def"

    // Prepares a context device for a graphics job from the core device.
    void InitContextDevice(GfxDeviceD3D12& core);
    // What the submission queue does once a job's list is submitted.
    void DetachContext();

    D3D12GraphicsContext* GetCurrentContext() const
    {
        return m_CurrentContext;
    }
    D3D12FrameRecord* GetCurrentFrameRecord() const
    {
        return m_CurrentFrame;
    }
    const D3D12PipelineStateTracker& GetTracker() const
    {
        return m_Tracker;
    }
    // The engine's targets are bound again at the next draw or clear.
    void InvalidateTargets()
    {
        m_Tracker.targetsApplied = false;
    }
    const GpuSkinningProgram& GetGpuSkinningProgram(uint32_t channelMask, int bonesPerVertex) const
    {
        return m_GpuSkinningPrograms.Get(channelMask, bonesPerVertex);
    }

    // The constant-buffer set: the CPU copy of every constant buffer the
    // programs name, by (size << 16) | name id.
    struct ConstantBufferRecord
    {
        D3D12ConstantBufferTarget target;
        uint64_t gpuAddress = 0;
    };
    ConstantBufferRecord* GetConstantBufferRecord(int32_t nameId, uint32_t size);
    // DrawBuffers for callers holding their own buffer views (the dynamic
    // geometry buffer).
    void DrawPreparedBuffers(const D3D12_VERTEX_BUFFER_VIEW* views, uint32_t viewCount,
                             const D3D12_INDEX_BUFFER_VIEW* indexView, const DrawBuffersRange* ranges,
                             int32_t rangeCount, VertexDeclaration* declaration);
    // Takes the other device's constant buffers and their bindings (a
    // graphics job's device starts from the core device's).
    void CopyConstantBuffers(const GfxDeviceD3D12Base& other);
    // Marks every constant buffer for upload (each frame starts with none).
    void InvalidateConstantBuffers();
    // Applications of the pending state that recorded something.
    uint32_t GetAppliedStateCount() const
    {
        return m_AppliedStates;
    }
    // Draws skipped because the topology does not suit the geometry program.
    uint32_t GetRejectedTopologyCount() const
    {
        return m_RejectedTopologies;
    }

protected:
    friend class GfxDeviceD3D12;
    // False (and no draw) when the geometry program takes another topology.
    bool CheckTopology(int32_t topology);
    // Applies programs, pipeline, root signature, descriptor tables,
    // targets, viewport, scissor, stencil reference and the streams; false
    // when the draw cannot be made.
    bool ApplyDrawState(int32_t topology, VertexDeclaration* declaration, const D3D12_VERTEX_BUFFER_VIEW* views,
                        uint32_t viewCount, const D3D12_INDEX_BUFFER_VIEW* indexView);
    // Binds the streams (each buffer kept until the GPU has read it) and
    // applies the state for a draw of the topology; false for no draw.
    bool ApplyStreamsAndState(int32_t topology, GfxBuffer* indexBuffer, const VertexStreamSource* streams,
                              int32_t streamCount, VertexDeclaration* declaration);
    // The indirect draw of an argument buffer, after the state is applied.
    void ExecuteIndirectDraw(ComputeBufferHandle arguments, uint32_t offset, bool indexed);
    // Records the ranges' draws with their topologies and counts them.
    void DrawRanges(const DrawBuffersRange* ranges, int32_t rangeCount, bool indexed);
    bool ApplyStageTables(ID3D12GraphicsCommandList* list, const D3D12RootSignatureRecord& root, bool& recorded);
    // The UAV table of the random-write targets, for a root signature with one.
    bool ApplyRandomWriteTable(ID3D12GraphicsCommandList* list, const D3D12RootSignatureRecord& root, bool& recorded);
    void ReleaseConstantBuffers();
    void WriteProgramValues(int stage, const uint8_t* stream);
    // The views of the pending targets on the current context, bound when
    // they changed; false when a colour target has no resource.
    bool ApplyRenderTargets(D3D12_CPU_DESCRIPTOR_HANDLE* colorViews, int& colorCount,
                            D3D12_CPU_DESCRIPTOR_HANDLE* depthView);
    bool IsFlippedTarget() const;
    RectInt ToTargetRect(const RectInt& rect) const;

    D3D12PipelineStateTracker m_Tracker;
    std::map<uint32_t, std::unique_ptr<ConstantBufferRecord>> m_ConstantBuffers;
    // The constant buffer of each stage's bind points (b registers).
    ConstantBufferRecord* m_StageBuffers[5][16] = {};
    uint32_t m_AppliedStates = 0;
    uint32_t m_RejectedTopologies = 0;
    GpuSkinningPrograms m_GpuSkinningPrograms;
    D3D12GraphicsContext* m_CurrentContext = nullptr;
    D3D12FrameRecord* m_CurrentFrame = nullptr;
    D3D12FrameRecord* m_FreeRecord = nullptr;
};

// The device of the calling thread: the core device on the device thread,
// a context device inside a graphics job.
GfxDeviceD3D12Base* GetCurrentD3D12Device();

// Frames wait on the frame fence through this: tests hold the GPU back (a
// completed value of their own) and see every wait.
class D3D12FrameWaitInterface
{
public:
    // The completed value the device acts on, given the fence's own.
    virtual uint64_t CompletedValue(uint64_t fenceCompleted) = 0;
    virtual void WillWait(uint64_t value) = 0;

protected:
    ~D3D12FrameWaitInterface() = default;
};

class NullD3D12FrameWaitInterface final : public D3D12FrameWaitInterface
{
public:
    uint64_t CompletedValue(uint64_t fenceCompleted) override { return fenceCompleted; }
    void WillWait(uint64_t) override {}
};

Seam<D3D12FrameWaitInterface>& D3D12FrameWaitSeam();

// The core device: owns the submission, the fences, the three frames in
// flight, the main swap chain and the context devices of graphics jobs.
class GfxDeviceD3D12 final : public GfxDeviceD3D12Base
{
public:
    static constexpr uint32_t kFrameCount = 3;

    GfxDeviceD3D12(MemoryLabel label, bool graphicsJobs);
    ~GfxDeviceD3D12() override;
    // The parts the device cannot run without; false leaves what was made
    // for the destructor.
    bool Initialize();

    // The operations of the core device, as the device's list marks them.
#define GFX_OP(slot, base, client, Ret, Name, ...)                                                                     \
    GFX_DEVICE_OPERATION(GFX_D3D12_DEVICE_##Name, Ret, Name __VA_OPT__(, ) __VA_ARGS__)
#include "Runtime/GfxDevice/Core/GfxDeviceOperations.def"

    // Ends the frame on the GPU timeline and opens the next frame slot.
    void AdvanceFrame();
    // The root signature of a resource layout key, made once; null when it
    // could not be made.
    D3D12RootSignatureRecord* GetRootSignature(const uint8_t key[kD3D12LayoutKeySize]);
    // The pipeline states of keys, made once; null when refused.
    ID3D12PipelineState* GetGraphicsPipelineState(const D3D12GraphicsPipelineKey& key);
    ID3D12PipelineState* GetComputePipelineState(const D3D12_COMPUTE_PIPELINE_STATE_DESC& key);
    // How a read-back copies the current target: the footprint's format and
    // the target height its rows are counted from.
    struct CopyFormatRequest
    {
        DXGI_FORMAT copy = DXGI_FORMAT_UNKNOWN;
        int32_t height = 0;
        // The target holds the picture's rows from the top (the back
        // buffer); a render texture, drawn with the projection inverted,
        // holds them from the bottom as the rectangle counts them.
        bool topDown = false;
    };
    // Copies a rectangle of the current colour target (resolved first when
    // multisampled) to the CPU: rows top-down at pitch. False when the
    // target has no 2D resource or the read-back buffer cannot be made.
    bool ReadTarget(int32_t x, int32_t y, int32_t width, int32_t height, const CopyFormatRequest& request,
                    std::vector<uint8_t>& rows, uint32_t& pitch);
    // Submits one context and returns once the GPU has finished it.
    void ExecuteAndWait(D3D12GraphicsContext* context);
    void SubmitWithPresent(D3D12SwapChain& swapChain, bool advance);
    // A free context, reset for recording, or a new one.
    D3D12GraphicsContext* AcquireContext();
    // The frame fence's value after which the GPU no longer reads what the
    // current frame records.
    uint64_t GetRecordingFenceValue() const;
    uint64_t GetCompletedFrameValue() const;

    D3D12SubmissionQueue* GetSubmissionQueue() const
    {
        return m_SubmissionQueue;
    }
    D3D12UploadContext* GetUploadContext() const
    {
        return m_UploadContext;
    }
    // The command signatures of indirect draws, indexed or not.
    ID3D12CommandSignature* GetDrawIndirectSignature(bool indexed) const
    {
        return indexed ? m_DrawIndexedIndirectSignature : m_DrawIndirectSignature;
    }
    D3D12Fence* GetFrameFence() const
    {
        return m_FrameFence;
    }
    D3D12SwapChain* GetSwapChain() const
    {
        return m_SwapChain;
    }
    D3D12Blitter& GetBlitter()
    {
        return m_Blitter;
    }
    D3D12TextureManager& GetTextureManager()
    {
        return *m_TextureManager;
    }
    D3D12FrameRecord& GetFreeRecord()
    {
        return m_FreeRecordStorage;
    }
    uint64_t GetFrameIndex() const
    {
        return m_FrameIndex;
    }
    size_t GetContextDeviceCount() const
    {
        return m_AllContextDevices.size();
    }
    // Drops a resource that goes from the random-write targets and the
    // compute tables (their null views stand in).
    void ForgetUnorderedResource(ID3D12Resource* resource);
    // What the next dispatch binds.
    const D3D12ComputeTables& GetComputeTables() const
    {
        return m_ComputeTables;
    }
    // Dispatches recorded (direct and indirect).
    uint32_t GetDispatchCount() const
    {
        return m_Dispatches;
    }

private:
    struct FrameSlot
    {
        uint64_t fenceValue = 3;
        D3D12FrameRecord* record = nullptr;
    };
    // Clears the display's record of the window, then destroys it.
    static void DestroyDisplayWindow(int32_t displayIndex, PlatformWindow* window);
    struct SecondaryDisplay
    {
        int32_t index = 0;
        int32_t width = 0;
        int32_t height = 0;
        void* window = nullptr;
        D3D12SwapChain* swapChain = nullptr;
    };
    template <class State, class Desc> struct StateCache
    {
        std::mutex lock;
        std::map<std::string, std::unique_ptr<State>> states;
        State* Get(const Desc& desc);
    };

    // What the dynamic geometry buffer asks of the device. Its chunks are
    // drawn once the draw calls of this device exist.
    class GeometryHost final : public D3D12DynamicGeometryHost
    {
    public:
        explicit GeometryHost(GfxDeviceD3D12& core) : m_Core(core) {}
        D3D12FrameRecord& GetCurrentFrameRecord() override { return *m_Core.m_CurrentFrame; }
        D3D12FrameRecord& GetFreeRecord() override { return m_Core.m_FreeRecordStorage; }
        void CountDynamicUpload(bool, uint32_t) override {}
        void DrawPreparedBuffers(const D3D12_VERTEX_BUFFER_VIEW* views, uint32_t viewCount,
                                 const D3D12_INDEX_BUFFER_VIEW* indexView, const DrawBuffersRange* ranges,
                                 int32_t rangeCount, VertexDeclaration* declaration, uint32_t) override
        {
            // Drawn on the calling thread's device (a graphics job's own).
            if (GfxDeviceD3D12Base* device = GetCurrentD3D12Device())
                device->DrawPreparedBuffers(views, viewCount, indexView, ranges, rangeCount, declaration);
        }

    private:
        GfxDeviceD3D12& m_Core;
    };

    void Submit(D3D12GraphicsContext* context);
    // Root signature, pipeline, descriptor tables and barriers of a dispatch
    // on the current context; false for no dispatch.
    bool ApplyComputeState(const D3D12ComputeProgram& program);
    // The barrier after a dispatch, and its UAVs back to generic read.
    void FinishDispatch();
    static void ReleaseComputeProgram(void* object);
    void PushSubmitted(uint64_t value, D3D12GraphicsContext* context);
    static void ReturnContextDevice(void* owner, GfxDevice* device);
    static void ReleaseComObject(void* object);
    static void RunGraphicsJob(void* data);
    void DestroySecondaryDisplays();
    void PresentSecondaryDisplays();

    bool m_GraphicsJobs;
    StateCache<DeviceBlendState, BlendStateDesc>* m_BlendStates;
    StateCache<DeviceDepthState, DepthStateDesc>* m_DepthStates;
    StateCache<DeviceStencilState, StencilStateDesc>* m_StencilStates;
    StateCache<DeviceRasterState, RasterStateDesc>* m_RasterStates;
    // Every declaration lives until the device goes.
    VertexDeclarationCacheD3D12 m_VertexDeclCache;
    D3D12StateObjectCache<sizeof(D3D12GraphicsPipelineKey)> m_GraphicsPipelineCache{&ReleaseComObject};
    D3D12StateObjectCache<sizeof(D3D12_COMPUTE_PIPELINE_STATE_DESC)> m_ComputePipelineCache{&ReleaseComObject};
    D3D12StateObjectCache<kD3D12LayoutKeySize> m_RootSignatureCache{
        [](void* record) { DestroyRootSignatureRecord(static_cast<D3D12RootSignatureRecord*>(record)); }};
    D3D12SubmissionQueue* m_SubmissionQueue = nullptr;
    ID3D12CommandSignature* m_DrawIndirectSignature = nullptr;
    ID3D12CommandSignature* m_DrawIndexedIndirectSignature = nullptr;
    ID3D12CommandSignature* m_DispatchIndirectSignature = nullptr;
    D3D12SwapChain* m_SwapChain = nullptr;
    // The X11 window the main swap chain shows in; empty while headless.
    void* m_WindowDisplay = nullptr;
    unsigned long m_Window = 0;
    D3D12Fence* m_FrameFence = nullptr;
    D3D12Fence* m_CopyFence = nullptr;
    D3D12UploadContext* m_UploadContext = nullptr;
    D3D12TextureManager* m_TextureManager = nullptr;
    D3D12Blitter m_Blitter;
    FenceRecycler<D3D12GraphicsContext> m_ContextPool;
    std::vector<D3D12GraphicsContext*> m_AllContexts;
    // Nodes of every release list, made with the device.
    D3D12ReleaseNodePool m_NodePool;
    D3D12FrameRecord m_FreeRecordStorage{m_NodePool};
    uint64_t m_FrameIndex = 0;
    FrameSlot m_Frames[kFrameCount];
    std::mutex m_ContextDevicesLock;
    std::vector<GfxDeviceD3D12Base*> m_ContextDevices;
    std::vector<GfxDeviceD3D12Base*> m_AllContextDevices;
    std::mutex m_BufferListLock;
    int32_t m_SelectedDisplay = 0;
    std::vector<SecondaryDisplay> m_SecondaryDisplays;
    bool m_Initialized = false;
    GeometryHost m_GeometryHost{*this};
    D3D12ComputeTables m_ComputeTables;
    uint32_t m_Dispatches = 0;
    D3D12ReleaseHandlers m_SavedReleaseHandlers;
};

// The core device while it exists, else null.
GfxDeviceD3D12* GetCoreDeviceD3D12();
// Null when Direct3D 12 cannot run (the next API is then tried).
GfxDevice* CreateGfxDeviceD3D12();
