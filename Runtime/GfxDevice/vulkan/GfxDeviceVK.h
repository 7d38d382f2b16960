#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/vulkan/VKCommandRecorder.h"
#include "Runtime/GfxDevice/vulkan/VKCompute.h"
#include "Runtime/GfxDevice/vulkan/VKDescriptorState.h"
#include "Runtime/GfxDevice/vulkan/VKRenderState.h"
#include "Runtime/GfxDevice/vulkan/VKRenderPass.h"
#include "Runtime/GfxDevice/vulkan/VKSwapChain.h"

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

// A recording context: tracks state and targets and records into a
// VKCommandRecorder; owns no Vulkan objects. The core device derives from it;
// graphics jobs record into plain contexts.
class GfxDeviceVKBase : public GfxDeviceWithoutOperations, protected VKPassRecordingInterface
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

    // Render state (kept for the pipelines).
    DeviceBlendState* CreateBlendState(const BlendStateDesc& desc) override;
    DeviceDepthState* CreateDepthState(const DepthStateDesc& desc) override;
    DeviceStencilState* CreateStencilState(const StencilStateDesc& desc) override;
    DeviceRasterState* CreateRasterState(const RasterStateDesc& desc) override;
    void SetBlendState(const DeviceBlendState* state) override { m_PendingState.blend = state; }
    void SetRasterState(const DeviceRasterState* state) override { m_PendingState.raster = state; }
    void SetDepthState(const DeviceDepthState* state) override { m_PendingState.depth = state; }
    void SetStencilState(const DeviceStencilState* state, int32_t stencilRef) override;
    void SetSRGBWrite(bool enable) override { m_PendingState.srgbWrite = enable; }
    bool GetSRGBWrite() override { return m_PendingState.srgbWrite; }
    void SetUserBackfaceMode(bool enable) override { m_UserBackface = enable ? 1 : 0; }
    void SetForceCullMode(int32_t cullMode) override { m_PendingState.forceCullMode = cullMode; }
    // Wireframe needs the device's fillModeNonSolid feature.
    void SetWireframe(bool wire) override { m_PendingState.wireframe = wire && GetGraphicsCaps().vk.hasWireframe; }
    bool GetWireframe() override { return m_PendingState.wireframe; }
    void SetInvertedWorldWinding(bool inverted) override { m_PendingState.invertedWinding = inverted; }
    void SetViewport(const RectInt* rect) override;
    // The rectangles as the engine set them; the pending state holds them in
    // the target's own rows.
    void GetViewport(RectInt* outRect) override { *outRect = m_PendingState.engineViewport; }
    void SetScissorRect(const RectInt* rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() override { return m_PendingState.scissorEnabled; }
    void GetScissorRect(RectInt* outRect) override { *outRect = m_PendingState.engineScissor; }
    void SetGlobalDepthBias(float bias, float slopeBias) override;

    // Programs, their constants and bindings.
    void SetShadersMainThread(GpuProgram* const* programs, const PropertyValueSheet* sheet,
                              const void* fallback) override;
    void SetShaders(GpuProgram* const* programs, GpuProgramParameters* const* parameters,
                    const uint8_t* const* values) override;
    bool IsShaderActive(int32_t shaderStage) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void DestroyGpuProgramParameters(GpuProgramParameters* parameters) override;
    void SetTextures(int32_t shaderStage, int32_t count, const GfxTextureBinding* bindings) override;
    void SetTextureParams(DeviceTextureId texture, int32_t dimension, int32_t filter, int32_t wrapU, int32_t wrapV,
                          int32_t wrapW, bool hasMipMap, int32_t anisoLevel, float mipBias) override;
    void ApplyShaderProperties(const PropertyValueSheet* sheet) override;
    // Begins the pass when needed, writes the built-in matrices and binds the
    // constant buffers that changed.
    void BeforeDrawCall() override;
    DynamicGeometryBuffer* CreateDynamicGeometryBuffer() override;

    // Draws.
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                     uint32_t channelMask) override;
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount,
                             VertexDeclaration* declaration, uint32_t channelMask, int32_t topology,
                             DeviceBufferId argsBuffer, uint32_t argsOffset) override;
    void DrawNullGeometry(int32_t topology, int32_t vertexCount, int32_t instanceCount) override;
    void DrawNullGeometryIndirect(int32_t topology, ComputeBufferHandle argsBuffer, uint32_t argsOffset) override;
    void DrawNullGeometryIndexed(int32_t topology, GfxBuffer* indexBuffer, int32_t indexCount, int32_t instanceCount,
                                 int32_t startIndex) override;
    void DrawNullGeometryIndexedIndirect(int32_t topology, GfxBuffer* indexBuffer, ComputeBufferHandle argsBuffer,
                                         uint32_t argsOffset) override;

    // Compute.
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t codeSize) override;
    void DestroyComputeProgram(ComputeProgramHandle* program) override;
    void CreateComputeConstantBuffers(int32_t count, const uint32_t* sizes,
                                      ComputeConstantBufferHandle* outBuffers) override;
    void UpdateComputeConstantData(int32_t count, const ComputeConstantBufferHandle* buffers, uint32_t dirtyMask,
                                   int32_t dataSize, const uint8_t* data, const uint32_t* sizes,
                                   const uint32_t* offsets, const int32_t* bindPoints) override;
    void CreateComputeBuffer(ComputeBufferHandle buffer, int32_t count, int32_t stride, uint32_t flags) override;
    void DestroyComputeBuffer(ComputeBufferHandle buffer) override;
    void SetComputeBufferData(ComputeBufferHandle buffer, const void* data, size_t size) override;
    void GetComputeBufferData(ComputeBufferHandle buffer, void* destination, size_t size) override;
    void SetComputeBufferCounterValue(ComputeBufferHandle buffer, uint32_t value) override;
    void CopyComputeBufferCount(ComputeBufferHandle source, ComputeBufferHandle destination, uint32_t offset) override;
    void SetComputeResources(int32_t textureCount, const DeviceTextureId* textures, const int32_t* textureBindPoints,
                             const int32_t* textureMips, int32_t bufferCount, const int32_t* bufferBindPoints,
                             int32_t samplerCount, const int32_t* samplerIDs, const int32_t* samplerBindPoints,
                             const uint64_t* samplerPairs, int32_t uavCount, const int32_t* uavIDs,
                             const int32_t* uavBindPoints, const int32_t* uavMips, const int32_t* uavFlags,
                             const uint64_t* uavPairs) override;
    void DispatchComputeProgram(ComputeProgramHandle program, uint32_t x, uint32_t y, uint32_t z) override;
    void DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferHandle argsBuffer,
                                        uint32_t argsOffset) override;
    void SetRandomWriteTargetTexture(int32_t index, DeviceTextureId texture) override;
    void SetRandomWriteTargetBuffer(int32_t index, ComputeBufferHandle buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasRandomWriteTargets() override { return m_HasRandomWrites; }
    void* GetNativeBufferPointer(ComputeBufferHandle buffer) override;

    ComputeBufferVK* FindComputeBuffer(int32_t id) const;
    const VKDescriptorState& GetDescriptorState() const { return m_Descriptors; }
    const VKDescriptorState& GetComputeDescriptorState() const { return m_ComputeDescriptors; }
    GpuProgramVK* GetCurrentProgram() const { return m_Program; }

    // Buffers: contexts write through the buffer; creation is the core device's.
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t flags) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& layout) override;

    // Targets.
    void SetRenderTargets(const RenderTargetSetup* setup) override;
    void DiscardRenderSurface(RenderSurfaceHandle handle) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int32_t index) override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() override;
    int32_t GetActiveRenderTargetCount() override;
    int32_t RenderSurfaceStructMemorySize(bool) override { return int32_t(sizeof(RenderSurfaceVK)); }

    // Copies a region of the active colour target into a render texture.
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int32_t x, int32_t y,
                               int32_t width, int32_t height) override;

    void BeginFrame() override { m_RenderTarget.insideFrame = 1; }
    void EndFrame() override { m_RenderTarget.insideFrame = 0; }
    bool IsValidState() override { return true; }
    bool IsThreaded() override { return false; }
    void CopyStateFrom(GfxDevice* other) override;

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
    int32_t m_CurrentImageIndex = -1;
    uint32_t m_UniformAlignment = 256;
    RectInt ToTargetRect(const RectInt& rect) const;

    // Programs and constants.
    void WriteProgramValues(const uint8_t* stream, bool force);
    void WriteValueSection(const ValueParameterList& list, int buffer, const uint8_t*& stream, bool force);
    // An equal write to a buffer the last draw read is dropped; a changed one
    // moves the buffer to a fresh slice of the frame ring first.
    void WriteConstant(int buffer, const void* data, uint32_t size, uint32_t offset, bool force);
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
    GfxDeviceVK(MemoryLabel label, VKContext& context, bool graphicsJobs);
    ~GfxDeviceVK() override;

    VKCommandRecorder* AcquireContextRecorder() override;
    void EnsureDrawRecording() override { EnsureRecording(kRecordingSecondaryInPass); }

    // Hands the upload recording and the current recording to the executor.
    void SubmitCurrentRecordings();
    void RecycleCompletedFrame();
    // The primary recording uploads go into, begun on demand.
    VKCommandRecorder* GetUploadRecorder();

    // The player window's swap chain: made or re-made for the parameters.
    bool InitializeOrResetSwapChain(const SwapChainParams& params);
    bool ResizeSwapChain(int32_t width, int32_t height);

    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t flags) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void SetBufferName(GfxBuffer*, const char*) override {}
    void ReleaseSharedJobData(RefCounted* object) override;

    void Clear(uint32_t clearFlags, const ColorRGBA* color, float depth, int32_t stencil) override;
    void DeleteTexture(DeviceTextureId texture) override;
    void SetTextureName(DeviceTextureId, const char*) override {}
    VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& layout) override;

    // Texture uploads, copies and read-back.
    void UploadTexture2D(DeviceTextureId texture, int32_t dimension, const uint8_t* data, size_t dataSize,
                         int32_t width, int32_t height, int32_t format, int32_t mipCount, uint32_t uploadFlags,
                         int32_t usageMode, int32_t colorSpace) override;
    void UploadTextureSubData2D(DeviceTextureId texture, const uint8_t* data, size_t dataSize, int32_t mipLevel,
                                int32_t x, int32_t y, int32_t width, int32_t height, int32_t format,
                                int32_t colorSpace) override;
    void UploadTextureCube(DeviceTextureId texture, const uint8_t* data, size_t dataSize, size_t faceDataSize,
                           int32_t width, int32_t format, int32_t mipCount, uint32_t uploadFlags,
                           int32_t colorSpace) override;
    void UploadTexture3D(DeviceTextureId texture, const uint8_t* data, size_t dataSize, int32_t width, int32_t height,
                         int32_t depth, int32_t format, int32_t mipCount, uint32_t uploadFlags) override;
    void UploadTexture2DArray(DeviceTextureId texture, const uint8_t* data, size_t elementSize, int32_t width,
                              int32_t height, int32_t elementCount, int32_t format, int32_t mipCount,
                              uint32_t uploadFlags, int32_t colorSpace) override;
    void UploadTextureCubeArray(DeviceTextureId texture, const uint8_t* data, size_t faceSize, int32_t width,
                                int32_t elementCount, int32_t format, int32_t mipCount, uint32_t uploadFlags,
                                int32_t colorSpace) override;
    void CopyTexture(DeviceTextureId source, DeviceTextureId destination) override;
    void CopyTextureRegion(DeviceTextureId source, int32_t sourceElement, int32_t sourceMip, int32_t sourceMipCount,
                           int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, DeviceTextureId destination,
                           int32_t destinationElement, int32_t destinationMip, int32_t destinationMipCount,
                           int32_t destinationX, int32_t destinationY) override;
    void CopyTextureElement(DeviceTextureId source, int32_t sourceElement, int32_t sourceMip, int32_t sourceMipCount,
                            DeviceTextureId destination, int32_t destinationElement, int32_t destinationMip,
                            int32_t destinationMipCount) override;
    bool ReadbackImage(GfxImageDestination* image, int32_t x, int32_t y, int32_t width, int32_t height,
                       int32_t destinationX, int32_t destinationY) override;
    bool CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* outPixels) override;

    // Render surfaces.
    bool CreateColorRenderSurfacePlatform(RenderSurface* surface, int32_t format) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurface* surface, int32_t format) override;
    void DestroyRenderSurfacePlatform(RenderSurface* surface) override;
    // A copy of another surface's record (an alias under its own texture id)
    // takes its own references on the images it shares.
    void RegisterRenderSurfaceTexture(RenderSurface* surface, int32_t previousTexture) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    void GenerateRenderSurfaceMips(RenderSurfaceHandle surface) override;
    void SetRenderSurfaceName(RenderSurface*, const char*) override {}
    // Drops the surface's images; their destruction waits for the frames using them.
    void ReleaseSurfaceImages(RenderSurfaceVK& surface);

    // The bracket around a native plug-in's own use of the device and its
    // queue (a VR runtime taking its eye images).
    void BeginNativePluginCall() override;
    void EndNativePluginCall() override;
    bool GetNativeDeviceHandles(GfxNativeDeviceHandles* outHandles) override;

    void PresentFrame() override;
    void Flush() override;
    void Finish() override;
    void CopyStateFrom(GfxDevice* other) override;
    // With graphics jobs, each job records on a worker context of its own into
    // a recorder of its own, inside the current render pass.
    int32_t ExecuteAsync(int32_t count, GraphicsJobFunction jobFunction, GraphicsJobRecord** records, void* userData,
                         JobGroupHandle* fence) override;

    bool GraphicsJobsEnabled() const { return m_GraphicsJobs; }
    size_t GetWorkerCount();
    // An idle worker context (a new one when every worker is busy).
    GfxDeviceVKBase* PopWorker();
    void PushWorker(GfxDeviceVKBase* worker);
    VKSwapChain* GetSwapChain() const { return m_SwapChain; }
    VkDevice GetVkDevice() const;
    VKPipelineCache* GetPipelineCache() const { return m_PipelineCache; }
    VKTaskExecutor* GetExecutor() const { return m_Executor; }
    VKRecorderQueues* GetRecorderQueues() const { return m_Recorders; }
    VKImageManager* GetImageManager() const { return m_ImageManager; }
    VKBufferManager* GetBufferManager() const { return m_BufferManager; }
    DeferredReleaseQueue* GetReleaseQueue() const { return m_ReleaseQueue; }
    UniformUploadRing* GetUniformRing() const { return m_UniformRing; }
    VKCommandRecorder* GetFrameRecorder() const { return m_FrameRecorder; }
    BufferVK* GetDefaultVertexBuffer() const { return m_DefaultVertexBuffer; }
    VKSampler* GetDefaultSampler(int index) const { return m_DefaultSamplers[index & 3]; }
    RenderSurfaceVK& GetBackBufferColor() { return m_BackColor; }

private:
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
    // The back-buffer surfaces after the swap chain was (re)made.
    void ResetBackBufferSurfaces(uint32_t samples);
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

struct DeviceResolutionRequest;
// The screen manager's mode switch on the Vulkan device: the swap chain of
// the request's window made or re-made at its size; the three per-pixel
// values are 4. False when no swap chain could be made on the window.
bool VulkanSetResolution(const DeviceResolutionRequest& request, int32_t values[3]);
// A user resize of the window: the swap chain takes the new size.
bool VulkanResizeSwapChain(int32_t width, int32_t height);

// Brings up the Vulkan context and makes the device; null (the caller falls
// back to the next API) when Vulkan is not available.
GfxDevice* CreateGfxDeviceVK(bool graphicsJobs);
// Registers CreateGfxDeviceVK for the Vulkan API kind.
void RegisterGfxDeviceVK();
