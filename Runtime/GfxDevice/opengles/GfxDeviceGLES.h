#pragma once

#include <map>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"

#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GLBuffers.h"
#include "Runtime/GfxDevice/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GLDeviceState.h"
#include "Runtime/GfxDevice/opengles/GLFramebuffer.h"

// What the device knows of one texture id.
struct GLTextureRecord
{
    GLuint name = 0;
    uint64_t lastShaderWrite = 0;
    int dimension = 2;
    int formatRow = 3;
    int width = 1, height = 1, depth = 1;
    int mipCount = 1;
    GLenum imageFormat = 0;
};

// The OpenGL core and ES implementation of GfxDevice.
class GfxDeviceGLES : public GfxDeviceWithoutOperations
{
public:
    static constexpr int kStereoBlockSize = 1088;

    GfxDeviceGLES();
    ~GfxDeviceGLES() override;
    bool Init(GLContextLevel level);

    GLApi& GetApi() { return m_Api; }
    GLDeviceState& GetState() { return m_State; }
    GLContextRegistry* GetContextRegistry() { return m_Contexts; }
    GLFramebufferManager& GetFramebuffers() { return *m_Contexts->GetCurrent()->framebuffers; }
    GLConstantBufferCache& GetConstantBuffers() { return m_ConstantBuffers; }
    void MakeContextCurrentRecord(GLContextRecord& record, uintptr_t handle);

    // Textures (device-internal).
    GLTextureRecord* FindTextureRecord(DeviceTextureId id);
    GLTextureRecord* GetTextureRecord(DeviceTextureId id);
    void EnsureGLTexture(GLTextureRecord& record, int dimension);
    void BindTextureForDraw(GLuint texture, int dimension, int unit);
    int AllocateTextureStorage(GLuint texture, int dimension, int row, int mipCount, int width, int height, int depth);
    void QueueMipmapGeneration(GLRenderSurface* surface);
    void RemoveFromMipmapQueue(GLRenderSurface* surface);
    void FlushMipmapQueue();
    // Clears the once-per-frame upload flush marker.
    static void EndFrameTextureMarker();
    void ApplyStereoMode(int mode);
    void SwitchStereoEye();
    const uint8_t* GetStereoBlock(int which) const { return which == 0 ? m_MonoBlock : m_LeftRightBlock; }
    int GetStereoBufferIndex(int which) const { return m_StereoBufferIndex[which]; }
    int GetCurrentEye() const { return m_CurrentEye; }
    // The intermediate colour surface a copy resolves into; freed by the caller.
    GLRenderSurface* CreateIntermediateSurface(const GLRenderSurface* source, const GLRenderSurface* destination);
    bool NeedsResolve(const GLRenderSurface* source, const GLRenderSurface* destination);
    void ResolveInto(GLRenderSurface* source, GLRenderSurface* destination);

    // Device-object operations.
    void InvalidateState() override;
    void BeginNativePluginCall() override;
    void EndNativePluginCall() override;
    int32_t GetDefaultQueryValue() override;
    void ResolveOrFlushHook() override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void Flush() override;
    void Finish() override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    void MakeContextCurrent(intptr_t context) override;
    void BindToCurrentThread(bool onWorkerThread) override;
    bool IsThreaded() override { return false; }
    bool ActivateDisplay(int32_t displayIndex) override;
    bool SetActiveDisplay(int32_t displayIndex) override;
    void SetInvertProjectionMatrix(bool) override {}
    void SetWireframe(bool) override {}
    bool GetWireframe() override { return false; }

    // Render state.
    DeviceBlendState* CreateBlendState(const BlendStateDesc& desc) override;
    DeviceDepthState* CreateDepthState(const DepthStateDesc& desc) override;
    DeviceStencilState* CreateStencilState(const StencilStateDesc& desc) override;
    DeviceRasterState* CreateRasterState(const RasterStateDesc& desc) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int32_t stencilRef) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override;
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(int32_t cullMode) override;
    void SetInvertedWorldWinding(bool inverted) override;
    void SetGlobalDepthBias(float bias, float slopeBias) override;

    // Built-in matrices, stereo, viewport.
    void SetWorldMatrix(const Matrix4x4f* matrix) override;
    void SetViewMatrix(const Matrix4x4f* matrix) override;
    void SetProjectionMatrix(const Matrix4x4f* matrix) override;
    void UpdateViewProjectionMatrix() override;
    void SetStereoMatrix(int32_t eye, int32_t kind, const Matrix4x4f* matrix) override;
    void SetBuiltinVector(int32_t index, const Vector4f* value) override;
    void SetBuiltinVectorBlock(const GfxBuiltinVectorBlock* block) override;
    void SetStereoActiveEye(int32_t eye) override;
    void SaveBuiltinParams() override;
    void RestoreBuiltinParams() override;
    void SetSinglePassStereo(int32_t mode) override;
    void LinkConstantBufferEyeVariants(int32_t leftNameID, int32_t rightNameID, int32_t mainNameID,
                                       int32_t size) override;
    void* GetConstantBuffer(int32_t nameID, int32_t size, const void* initialData) override;
    void SetViewport(const RectInt* rect) override;
    void GetViewport(RectInt* outRect) override;
    void SetScissorRect(const RectInt* rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() override;
    void GetScissorRect(RectInt* outRect) override;

    // Buffers and vertex input.
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t flags) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    DynamicGeometryBuffer* CreateDynamicGeometryBuffer() override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& layout) override;
    void* GetNativeVertexBufferPointer(GfxBuffer* buffer) override;
    void* GetNativeIndexBufferPointer(GfxBuffer* buffer) override;

    // Textures.
    void SetTextures(int32_t shaderStage, int32_t count, const GfxTextureBinding* bindings) override;
    void SetTextureParams(DeviceTextureId texture, int32_t dimension, int32_t filter, int32_t wrapU, int32_t wrapV,
                          int32_t wrapW, bool hasMipMap, int32_t anisoLevel, float mipBias) override;
    void RegisterNativeTexture(DeviceTextureId texture, void* nativeTexture, int32_t kind) override;
    void UnregisterNativeTexture(DeviceTextureId texture) override;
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
    void DeleteTexture(DeviceTextureId texture) override;
    void GenerateRenderSurfaceMips(RenderSurfaceHandle surface) override;
    void CopyTextureRegion(DeviceTextureId source, int32_t sourceElement, int32_t sourceMip, int32_t sourceMipCount,
                           int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, DeviceTextureId destination,
                           int32_t destinationElement, int32_t destinationMip, int32_t destinationMipCount,
                           int32_t destinationX, int32_t destinationY) override;
    void CopyTextureElement(DeviceTextureId source, int32_t sourceElement, int32_t sourceMip, int32_t sourceMipCount,
                            DeviceTextureId destination, int32_t destinationElement, int32_t destinationMip,
                            int32_t destinationMipCount) override;
    void CopyTexture(DeviceTextureId source, DeviceTextureId destination) override;
    void SetTextureName(DeviceTextureId texture, const char* name) override;
    void* GetNativeTexturePointer(DeviceTextureId texture) override;
    void* GetUnderlyingObject(RenderSurface* surface) override;
    SparseTextureInfo CreateSparseTexture(DeviceTextureId texture, int32_t width, int32_t height, int32_t format,
                                          int32_t mipCount) override;
    void UploadSparseTextureTile(DeviceTextureId texture, int32_t tileX, int32_t tileY, int32_t mipLevel,
                                 const uint8_t* data, size_t dataSize, int32_t rowPitch) override;
    // Whole-texture upload: uploaded bytes, 0 when refused.
    size_t UploadTexture(DeviceTextureId texture, int dimension, const uint8_t* data, size_t dataSize, size_t stride,
                         int width, int height, int depth, int format, int mipCount, int colorSpace);
    // The GL texture the last upload of an id gave (tests).
    int GetLastUploadMipCount() const { return m_LastUploadMipCount; }
    int GetRenderTargetChangeCount() const { return m_RenderTargetChanges; }
    bool CopyTextureCheck(DeviceTextureId source, DeviceTextureId destination, GLTextureRecord** src,
                          GLTextureRecord** dst);

    // Framebuffers and render surfaces.
    void Clear(uint32_t clearFlags, const ColorRGBA* color, float depth, int32_t stencil) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    void DiscardRenderSurface(RenderSurfaceHandle handle) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int32_t index) override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() override;
    int32_t GetActiveRenderTargetCount() override;
    void SetBackBufferColorDepthSurface(RenderSurface* color, RenderSurface* depth) override;
    int32_t RenderSurfaceStructMemorySize(bool colorSurface) override;
    bool CreateColorRenderSurfacePlatform(RenderSurface* surface, int32_t format) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurface* surface, int32_t format) override;
    void DestroyRenderSurfacePlatform(RenderSurface* surface) override;
    void SetRenderSurfaceName(RenderSurface* surface, const char* name) override;
    // Another surface shares this one's GL objects (value: its texture id).
    void RegisterRenderSurfaceTexture(RenderSurface* surface, int32_t value) override;
    void SetStereoEyeBackBuffer(int32_t eye) override;
    void SetRenderTargets(const RenderTargetSetup* setup) override;

    // A full-screen resolution below the window's size renders into an
    // off-screen pair installed as the back buffer; before each swap its
    // image is scaled into the window's framebuffer.
    void CreateDownscaleTargets(int32_t width, int32_t height, bool srgb);
    // Puts the window's own back buffer back and destroys the pair; unless
    // kept, the back buffer becomes the active target.
    void ReleaseDownscaleTargets(bool keepTarget);
    bool HasDownscaleTarget() const { return m_DownscaleColor.IsValid(); }
    // Scales (0, 0, width, height) of the off-screen colour into the image
    // rectangle (x, y, width, height) of the window's framebuffer.
    void BlitDownscaled(int32_t width, int32_t height, const int32_t image[4]);
    // The back buffer bound for drawing and reading.
    void BindDefaultFramebuffer();

    // Blit, capture and readback.
    bool CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* outPixels) override;
    bool ReadbackImage(GfxImageDestination* image, int32_t x, int32_t y, int32_t width, int32_t height,
                       int32_t destinationX, int32_t destinationY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int32_t x, int32_t y,
                               int32_t width, int32_t height) override;
    void BlitTexture(DeviceTextureId texture, int sourceX, int sourceY, int sourceWidth, int sourceHeight,
                     int destinationX, int destinationY, int destinationWidth, int destinationHeight);

    // Programs.
    void ApplyShaderProperties(const PropertyValueSheet* sheet) override;
    void SetShadersMainThread(GpuProgram* const* programs, const PropertyValueSheet* sheet, const void* extra) override;
    bool IsShaderActive(int32_t shaderStage) override;
    void DestroyGpuProgramParameters(GpuProgramParameters* parameters) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void SetShaders(GpuProgram* const* programs, GpuProgramParameters* const* parameters,
                    const uint8_t* const* values) override;
    class GLGpuProgram* GetCurrentProgram() const { return m_CurrentProgram; }
    GpuProgramParameters* GetCurrentParameters() const { return m_CurrentParameters; }
    // The table the last SetShaders built: for each of the first six constant
    // buffers of the parameters, its record in the constant-buffer cache (-1
    // none); null when SetShaders had no parameters.
    static constexpr int kConstantBufferSlotCount = 6;
    const int32_t* GetConstantBufferSlots() const
    {
        return m_CurrentParameters != nullptr ? m_ConstantBufferSlots : nullptr;
    }

    // Draws.
    void BeforeDrawCall() override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                     uint32_t channelMask) override;
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount,
                             VertexDeclaration* declaration, uint32_t channelMask, int32_t topology,
                             DeviceBufferId argsBuffer, uint32_t argsOffset) override;
    void DrawNullGeometry(int32_t topology, int32_t vertexCount, int32_t instanceCount) override;
    void DrawNullGeometryIndexed(int32_t topology, GfxBuffer* indexBuffer, int32_t indexCount, int32_t instanceCount,
                                 int32_t startIndex) override;
    void DrawNullGeometryIndirect(int32_t topology, ComputeBufferHandle argsBuffer, uint32_t argsOffset) override;
    void DrawNullGeometryIndexedIndirect(int32_t topology, GfxBuffer* indexBuffer, ComputeBufferHandle argsBuffer,
                                         uint32_t argsOffset) override;

    // GPU skinning: not offered on this device.
    GpuSkinningInfo* CreateGpuSkinningInfo() override { return nullptr; }
    void DeleteGpuSkinningInfo(GpuSkinningInfo* info) override;
    void UpdateSkinSourceData(GpuSkinningInfo*, const SkinSourceData*) override {}
    void SkinOnGpu(const SkinOnGpuSource*, GfxBuffer*, GpuSkinningInfo*, GfxBuffer*, int32_t, int32_t, int32_t,
                   bool) override
    {
    }

    // Compute and random-write targets.
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t codeSize) override;
    void DestroyComputeProgram(ComputeProgramHandle* program) override;
    void ResolveComputeProgramResources(ComputeProgramHandle program, ComputeKernelRecord* kernel,
                                        const ComputeConstantBufferHandle* constantBuffers, int32_t constantBufferCount,
                                        bool preResolved) override;
    void SetComputeUniform(ComputeProgramHandle program, int32_t nameID, int32_t size, const void* data) override;
    void CreateComputeConstantBuffers(int32_t count, const uint32_t* sizes,
                                      ComputeConstantBufferHandle* outBuffers) override;
    void DestroyComputeConstantBuffers(int32_t count, ComputeConstantBufferHandle* buffers) override;
    void UpdateComputeConstantData(int32_t count, const ComputeConstantBufferHandle* buffers, uint32_t dirtyMask,
                                   int32_t dataSize, const uint8_t* data, const uint32_t* sizes,
                                   const uint32_t* offsets, const int32_t* bindPoints) override;
    void CreateComputeBuffer(ComputeBufferHandle buffer, int32_t count, int32_t stride, uint32_t flags) override;
    void DestroyComputeBuffer(ComputeBufferHandle buffer) override;
    void SetComputeBufferData(ComputeBufferHandle buffer, const void* data, size_t size) override;
    void GetComputeBufferData(ComputeBufferHandle buffer, void* destination, size_t size) override;
    void SetComputeBufferCounterValue(ComputeBufferHandle buffer, uint32_t value) override;
    void CopyComputeBufferCount(ComputeBufferHandle source, ComputeBufferHandle destination, uint32_t offset) override;
    void* GetNativeBufferPointer(ComputeBufferHandle buffer) override;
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
    bool HasRandomWriteTargets() override { return m_HighestRandomWrite != -1; }

    // Barrier bookkeeping and bindings used across the device.
    static constexpr GLbitfield kDrawBarrierScope = 0x3C2F;
    static constexpr GLbitfield kDispatchBarrierScope = 0x382C;
    static constexpr GLbitfield kIndirectDrawBarrierScope = 0x3C6F;
    void WaitForBarrier(uint64_t stamp, int kind);
    void MarkBarrierIfWritten(uint64_t stamp, int kind);
    void IssuePendingBarriers();
    void BindComputeBuffer(uint32_t id, int binding, int counterBinding, int counterOffset, bool recordUse,
                           bool markWritten);
    void BindRandomWriteImage(DeviceTextureId texture, int unit);
    void BindRandomWriteTargets();
    struct GLComputeBuffer* FindComputeBuffer(uint32_t id);
    // The device installed the default context platform and ends it.
    void SetOwnsContextPlatform(bool owns) { m_InstalledPlatform = owns; }

private:
    void ApplyRasterWithOverrides();
    void UpdateFrontFace();
    void WriteMono(int offset, const Matrix4x4f& matrix);

    GLApi m_Api;
    GLDeviceState m_State;
    GLConstantBufferCache m_ConstantBuffers;
    GLContextRegistry* m_Contexts = nullptr;
    GLContextLevel m_Level = kGLContextLevelNone;
    bool m_InstalledPlatform = false;
    class GLVertexDeclarationTracker* m_Declarations = nullptr;
    // What GetBackBufferColorSurface and GetBackBufferDepthSurface answer: stand-ins
    // marked as back buffer, which every context's framebuffers map to its own.
    GLRenderSurface m_BackBufferColorRecord{};
    GLRenderSurface m_BackBufferDepthRecord{};
    // The downscale pair and the window's back-buffer surfaces it replaced.
    RenderSurfaceHandle m_DownscaleColor{};
    RenderSurfaceHandle m_DownscaleDepth{};
    GLRenderSurface m_WindowBackColor{};
    GLRenderSurface m_WindowBackDepth{};

    uint8_t m_MonoBlock[kStereoBlockSize] = {};
    uint8_t m_LeftRightBlock[kStereoBlockSize] = {};
    uint8_t m_SavedLeftRight[kStereoBlockSize] = {};
    int m_StereoBufferIndex[2] = {-1, -1};
    bool m_SavedValid = false;
    int m_StereoMode = 0;
    int m_CurrentEye = 2;
    int m_EyeMask = 3;
    RectInt m_Viewport{};
    RectInt m_Scissor{};
    RectInt m_EyeScissor[2]{};

    std::vector<GLRenderSurface*> m_MipmapQueue;
    struct OutputDisplay
    {
        int width = 0, height = 0;
        GLContextRecord* context = nullptr;
        bool usable = false;
    };
    std::vector<OutputDisplay> m_Displays;
    const DeviceRasterState* m_RequestedRaster = nullptr;
    int m_ForcedCullMode = -1;
    bool m_InvertedWinding = false;
    int m_LastUploadMipCount = 0;
    int m_RenderTargetChanges = 0;

    // Programs and draws.
    void WriteBuiltinMatrices();
    void DrawRanges(GfxBuffer* indexBuffer, const DrawBuffersRange* ranges, int rangeCount, bool doubleInstances,
                    const struct GLDrawInput& input);
    void DrawArrays(int topology, int first, int count, int instances);
    void DrawElements(int topology, GfxBuffer* indexBuffer, uint32_t byteOffset, int count, int baseVertex,
                      int instances);
    GLenum ModeOf(int topology) const;
    void UploadQuadIndices(const std::vector<uint16_t>& indices);
    void CheckGeometryTopology(int topology) const;
    class GLGpuProgram* m_CurrentProgram = nullptr;
    GpuProgramParameters* m_CurrentParameters = nullptr;
    int32_t m_ConstantBufferSlots[kConstantBufferSlotCount] = {-1, -1, -1, -1, -1, -1};
    DynamicArray<uint8_t> m_ScratchValues{kMemGfxDevice};
    bool m_IndirectDraw = false;
    // The world matrix (or the program reading it) changed since the last draw.
    bool m_WorldMatrixChanged = true;
    DataBufferGLES* m_QuadIndices = nullptr;

    // Compute.
    std::map<uint32_t, struct GLComputeBuffer*> m_ComputeBuffers;
    std::map<uintptr_t, DataBufferGLES*> m_ComputeConstantBuffers;
    DataBufferGLES* m_SharedCounters = nullptr;
    struct GLComputeBuffer* m_CounterOwners[256] = {};
    struct RandomWriteSlot
    {
        DeviceTextureId texture;
        uint32_t buffer = 0;
    };
    RandomWriteSlot m_RandomWrites[8];
    int m_HighestRandomWrite = -1;
    void DestroyComputeObjects();
};

// The creator of APIs 8, 11 and 17; null when no context could be made.
GfxDevice* CreateGfxDeviceGLES(GraphicsApiKind api);
// " <OpenGL 4.5>" and the other level names.
const char* GetContextLevelName(GLContextLevel level);
