#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/vulkan/VKCommandRecorder.h"
#include "Runtime/GfxDevice/vulkan/VKCompute.h"
#include "Runtime/GfxDevice/vulkan/VKDescriptorState.h"
#include "Runtime/GfxDevice/vulkan/VKRenderState.h"
#include "Runtime/GfxDevice/vulkan/VKRenderPass.h"
#include "Runtime/GfxDevice/vulkan/VKSwapChain.h"
#include "Runtime/GfxDevice/vulkan/GfxDeviceVKOperations.def"

class BufferVK;
class DeferredReleaseQueue;
class GpuProgramVK;
struct ValueParameterList;
class GfxResourceTracker;
class VKPipelineCache;
class UniformUploadRing;
class VKBufferManager;
class VKImageManager;
class VKRenderStateCache;
class VKSampler;
class VKTaskExecutor;
struct VKContext;

// What GetVertexDeclaration answers: the eight channel descriptions (stream,
// offset, format, dimension) and the mask of the channels present.
struct VKVertexDeclaration
{
    uint8_t channels[8][4];
    uint32_t channelMask;
};

// The draw state a recording will bind at its next draw. Pipelines and their
// state objects come with the graphics pipelines; until then the state is
// only kept, so that contexts can copy it and getters can answer it.
struct VKDrawState
{
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceStencilState* stencil = nullptr;
    const DeviceRasterState* raster = nullptr;
    int32_t stencilRef = 0;
    bool srgbWrite = false;
    bool wireframe = false;
    bool invertedWinding = false;
    int32_t forceCullMode = -1;
    // In the target's rows (the back buffer's mirrored), and as the engine set them.
    RectInt viewport = {};
    RectInt scissor = {};
    RectInt engineViewport = {};
    RectInt engineScissor = {};
    bool scissorEnabled = false;
    GpuProgram* programs[6] = {};

    // What the next command buffer is assumed to hold: nothing.
    void ResetAppliedState() { *this = VKDrawState(); }
};

// What the Vulkan device is handed by the player it runs in, which it never
// reads itself: the player setting graphicsJobs (jobs then record on worker
// contexts, one per processor and one more) and the machine's processor
// count. The window comes with each screen switch (SetWindowSwapChain).
struct VKDevicePlatform
{
    bool graphicsJobs = false;
    int processorCount = 1;
};

// A recording context: tracks state and targets and records into a
// VKCommandRecorder; owns no Vulkan objects. The core device derives from it;
// graphics jobs record into plain contexts.
class GfxDeviceVKBase : public GfxDevice, protected VKPassRecordingInterface
{
public:
    GfxDeviceVKBase(MemoryLabel label, VKContext& context);
    ~GfxDeviceVKBase() override;

    // The recorder a context records into when it has none; null on a plain context.
    virtual VKCommandRecorder* AcquireContextRecorder() { return nullptr; }
    // Makes the current recorder record inside the current render pass.
    virtual void EnsureDrawRecording() {}

    // Level 1: a secondary inside the current render pass; level 2: a
    // secondary outside any render pass.
    void EnsureRecording(int level);

    VKCommandRecorder* GetCurrentRecorder() const { return m_CurrentRecorder; }
    VKContext& GetContext() const { return m_Context; }
    VKRenderPassManager* GetRenderPassManager() const { return m_RenderPassManager; }
    VKRenderPassCache* GetRenderPassCache() const { return m_RenderPassCache; }
    const VKDrawState& GetPendingDrawState() const { return m_PendingState; }

    // The operations every recording context implements, as the device's list
    // marks them (render state, programs, draws, compute, buffer writes and
    // targets).
#define GFX_OP(slot, base, client, Ret, Name, ...)                                                                     \
    GFX_DEVICE_OPERATION(GFX_VK_CONTEXT_##Name, Ret, Name __VA_OPT__(, ) __VA_ARGS__)
#include "Runtime/GfxDevice/Core/GfxDeviceOperations.def"

    ComputeBufferVK* FindComputeBuffer(int32_t id) const;
    const VKDescriptorState& GetComputeDescriptorState() const
    {
        return m_ComputeDescriptors;
    }
    const VKDescriptorState& GetDrawDescriptorState() const
    {
        return m_Descriptors;
    }
    VKImage* GetPlaceholderImage() const
    {
        return m_PlaceholderImage;
    }
    GpuProgramVK* GetCurrentProgram() const
    {
        return m_Program;
    }

    // One constant buffer of the current program: where its bytes are now.
    struct VKConstantSlot
    {
        uint32_t bindWord = 0;
        uint32_t size = 0;
        VkBuffer buffer = VK_NULL_HANDLE;
        uint64_t offset = 0;
        uint8_t* data = nullptr;
        // Bound again at the next draw; written since the last draw.
        bool dirty = true;
        bool changedSinceDraw = true;
    };

protected:
    friend class GfxDeviceVK;
    friend void RecordVKGraphicsJob(void* data);

    // VKPassRecordingInterface over the current recorder.
    VKCommandRecorder* GetOutsideRecorder() override;
    void BeginPass(const VkRenderPassBeginInfo& info) override;
    VkCommandBuffer GetPassCommandBuffer() override;
    void EndPass(VkRenderPass finalRenderPass) override;

    // The core device of this context (itself on the core device).
    GfxDeviceVKBase* m_Core = nullptr;
    VKContext& m_Context;
    VKCommandRecorder* m_CurrentRecorder = nullptr;
    VKBufferManager* m_BufferManager = nullptr;
    VKImageManager* m_ImageManager = nullptr;
    UniformUploadRing* m_UniformRing = nullptr;
    VKRenderPassManager* m_RenderPassManager = nullptr;
    VKRenderPassCache* m_RenderPassCache = nullptr;
    VKRenderStateCache* m_RenderStateCache = nullptr;
    BufferVK* m_DefaultVertexBuffer = nullptr;
    VKSampler* m_DefaultSamplers[4] = {};
    // A black 1 x 1 image bound where a texture is one the device does not
    // know or one the current pass renders into.
    VKImage* m_PlaceholderImage = nullptr;
    bool m_WarnedPlaceholder = false;
    int32_t m_CurrentImageIndex = -1;
    uint32_t m_UniformAlignment = 256;
    RectInt ToTargetRect(const RectInt& rect) const;
    bool IsPassAttachment(const VKImage* image) const;

    // Programs and constants.
    void WriteProgramValues(const uint8_t* stream, bool force);
    void WriteValueSection(const ValueParameterList& list, int buffer, const uint8_t*& stream, bool force);
    // An equal write to a buffer the last draw read is dropped; a changed one
    // moves the buffer to a fresh slice of the frame ring first.
    void WriteConstant(int buffer, const void* data, uint32_t size, uint32_t offset, bool force);
    // Moves the bound program's constant data to the ring's current page (the
    // ring changed page at a frame's end) and binds it again at the next draw.
    void MoveConstantsToCurrentPage();
    void UpdateDerivedMatrices();
    void WriteBuiltinMatrices();
    void BindProgramBuffer(uint32_t bindWord, int32_t computeBufferId);
    // What the next command buffer is assumed to hold: nothing.
    void ResetAppliedDrawState();
    // Records inside the pass of the current targets, begun when they changed.
    void EnsureDrawPass();
    bool PrepareDraw(int topology, const VertexStreamSource* streams, int32_t streamCount,
                     VertexDeclaration* declaration);
    void BindVertexStreams(const VertexStreamSource* streams, VkCommandBuffer commands, int32_t streamCount,
                           uint32_t firstElement);
    void BindDefaultAttributes(VkCommandBuffer commands, uint32_t binding);
    void BindVertexBuffer(VkCommandBuffer commands, uint32_t binding, VkBuffer buffer, VkDeviceSize offset);
    void BindIndexBuffer(VkCommandBuffer commands, GfxBuffer* indexBuffer);
    void BindRandomWriteTargets(GpuProgramVK* program);

    GpuProgramVK* m_Program = nullptr;
    const GpuProgramParameters* m_Parameters = nullptr;
    std::vector<VKConstantSlot> m_Constants;
    VKDescriptorState m_Descriptors{VK_PIPELINE_BIND_POINT_GRAPHICS};
    VKDescriptorState m_ComputeDescriptors{VK_PIPELINE_BIND_POINT_COMPUTE};
    VKDynamicState m_AppliedDynamic;
    // The vertex streams (eight and the default attributes) and the index
    // buffer bound in a command buffer.
    struct VKBoundGeometry
    {
        VkCommandBuffer commands = VK_NULL_HANDLE;
        VkBuffer vertex[9] = {};
        VkDeviceSize offset[9] = {};
        VkBuffer index = VK_NULL_HANDLE;
    };
    VKBoundGeometry m_BoundGeometry;
    // A graphics job draws inside the pass of the device that started it.
    RenderPassKey m_JobPassKey;
    bool m_HasJobPassKey = false;
    VKRandomWriteTarget m_RandomWrites[8];
    bool m_HasRandomWrites = false;
    // The world matrix last inverted and its inverse.
    Matrix4x4f m_InvertedWorld;
    Matrix4x4f m_InverseWorld;
    bool m_InverseWorldStale = true;
    // The compute buffers by engine id (the core device's is the registry).
    std::map<int32_t, ComputeBufferVK*> m_ComputeBuffers;

    VKDrawState m_PendingState;
    VKDrawState m_AppliedState;
};

// The Vulkan device: owns the managers, caches, swap chain and submission
// executor, creates and uploads resources and runs the frame.
class GfxDeviceVK final : public GfxDeviceVKBase
{
public:
    GfxDeviceVK(MemoryLabel label, VKContext& context, const VKDevicePlatform& platform);
    ~GfxDeviceVK() override;

    VKCommandRecorder* AcquireContextRecorder() override;
    void EnsureDrawRecording() override { EnsureRecording(kRecordingSecondaryInPass); }

    // Hands the upload recording and the current recording to the executor.
    void SubmitCurrentRecordings();
    void RecycleCompletedFrame();
    // The primary recording uploads go into, begun on demand.
    VKCommandRecorder* GetUploadRecorder();

    // The player window's swap chain: made or re-made for the parameters
    // (logged), or re-made at a new size with the last parameters (silently).
    bool InitializeOrResetSwapChain(const SwapChainParams& params);
    bool ResizeSwapChain(int32_t width, int32_t height);

    // The operations of the core device, as the device's list marks them
    // (resource creation and upload, copies and read-back, surfaces, plug-in
    // calls, frames and graphics jobs).
#define GFX_OP(slot, base, client, Ret, Name, ...)                                                                     \
    GFX_DEVICE_OPERATION(GFX_VK_DEVICE_##Name, Ret, Name __VA_OPT__(, ) __VA_ARGS__)
#include "Runtime/GfxDevice/Core/GfxDeviceOperations.def"

    // Drops the surface's images; their destruction waits for the frames using them.
    void ReleaseSurfaceImages(RenderSurfaceVK& surface);
    bool GraphicsJobsEnabled() const
    {
        return m_GraphicsJobs;
    }
    size_t GetWorkerCount();
    // An idle worker context (a new one when every worker is busy).
    GfxDeviceVKBase* PopWorker();
    void PushWorker(GfxDeviceVKBase* worker);
    VKSwapChain* GetSwapChain() const
    {
        return m_SwapChain;
    }
    VkDevice GetVkDevice() const;
    VKTaskExecutor* GetExecutor() const
    {
        return m_Executor;
    }
    VKImageManager* GetImageManager() const
    {
        return m_ImageManager;
    }
    VKBufferManager* GetBufferManager() const
    {
        return m_BufferManager;
    }
    DeferredReleaseQueue* GetReleaseQueue() const
    {
        return m_ReleaseQueue;
    }
    BufferVK* GetDefaultVertexBuffer() const
    {
        return m_DefaultVertexBuffer;
    }
    VKSampler* GetDefaultSampler(int index) const
    {
        return m_DefaultSamplers[index & 3];
    }
    RenderSurfaceVK& GetBackBufferColor()
    {
        return m_BackColor;
    }

private:
    // The device side of both: the chain re-made and the back buffer bound again.
    bool ResetSwapChain(const SwapChainParams& params);
    // A render surface whose image the VR device's runtime takes, and its texture id.
    struct RuntimeSurface
    {
        const RenderSurfaceVK* surface;
        int32_t textureId;
    };
    void KeepRuntimeSurface(const RenderSurfaceVK* surface);
    void ForgetRuntimeSurface(const RenderSurfaceVK* surface);
    std::vector<VKImage*> GetRuntimeImages();

    GfxDeviceVKBase* MakeWorker();
    bool BackBufferBound() const;
    // The back-buffer surfaces after the swap chain was (re)made; without a
    // window, images of the device's own at the headless size (if any).
    void ResetBackBufferSurfaces(uint32_t samples, VkExtent2D headlessSize);
    // Resolves a multisampled back buffer into the acquired image.
    void ResolveBackBuffer();
    // Whole-texture uploads: sizes checked, then a new image filled.
    void UploadTexture(DeviceTextureId texture, int dimension, const uint8_t* data, size_t dataSize, VkExtent3D extent,
                       uint32_t layers, int format, int mipCount, int colorSpace);
    // Submits the recordings and waits for the device to be idle.
    void SubmitAndWait();
    void AcquireNextImage();
    // Moves the acquired swap-chain image into the attachment layout.
    void PrepareAcquiredImage();

    bool m_GraphicsJobs;
    VKRecorderQueues* m_Recorders = nullptr;
    SemaphorePool* m_Semaphores = nullptr;
    CriticalSection m_ResourceLock;
    DeferredReleaseQueue* m_ReleaseQueue = nullptr;
    VKFramebufferCache* m_FramebufferCache = nullptr;
    VKSwapChain* m_SwapChain = nullptr;
    VKTaskExecutor* m_Executor = nullptr;
    VKCommandRecorder* m_FrameRecorder = nullptr;
    VKCommandRecorder* m_UploadRecorder = nullptr;
    RenderSurfaceVK m_BackColor{};
    RenderSurfaceVK m_BackDepth{};
    GfxResourceTracker* m_VertexDeclarations = nullptr;
    VKPipelineCache* m_PipelineCache = nullptr;
    std::vector<RuntimeSurface> m_RuntimeSurfaces;
    // The images moved into the transfer layout for the plug-in call in progress.
    std::vector<VKImage*> m_PluginImages;
    DynamicArray<GfxDeviceVKBase*> m_Workers{kMemGfxDevice};
    size_t m_WorkerTotal = 0;
    CriticalSection m_WorkerLock;
};

// The image a surface renders into for a swap-chain image index: its own
// image, the swap chain's image, else its texture's; null when it has none.
VKImage* GetSurfaceImage(const RenderSurfaceVK* surface, int imageIndex);

// The rectangle's vertical span mirrored inside [0, height) and clamped.
RectInt ClampRangeToBuffer(const RectInt& rect, int32_t height);

// Runs one graphics job of GfxDeviceVK::ExecuteAsync on a job thread.
void RecordVKGraphicsJob(void* data);

// The process's core Vulkan device while one exists.
GfxDeviceVK* GetCoreGfxDeviceVK();

// Brings up the Vulkan context and makes the device; null (the caller falls
// back to the next API) when Vulkan is not available.
GfxDevice* CreateGfxDeviceVK(const VKDevicePlatform& platform);
