#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/direct3d/D3DGfxDeviceBase.h"
#include "Runtime/GfxDevice/direct3d9/D3D9ConstantCache.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9Layer.h"

class D3D9GpuProgram;
class GfxResourceTracker;
using D3D9GpuProgramPointer = D3D9GpuProgram*;

// The Direct3D 9 device over our Direct3D 9 layer. It starts from the null
// device's records and owns the frame of the module-level IDirect3DDevice9:
// scenes, clears of the bound targets, presentation with the stretch from
// the off-screen main surface, the frame limiter and lost-device recovery.
class GfxDeviceD3D9 : public D3DGfxDeviceBase
{
public:
    explicit GfxDeviceD3D9(MemoryLabel label);
    ~GfxDeviceD3D9() override;

    void InvalidateState() override;
    void Clear(uint32_t clearFlags, const ColorRGBA* color, float depth, int32_t stencil) override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    bool IsValidState() override { return !m_DeviceLost; }
    bool HandleInvalidState() override;
    void ReleaseDeviceResources() override;
    void Flush() override {}
    void* GetNativeGfxDevice() override;
    // Render target 0 read back as RGBA rows from the bottom (GfxDeviceD3D9Readback.cpp).
    bool CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* outPixels) override;
    // The screen's window and size: a reset of the device onto them. A
    // headless screen keeps the device's surfaces.
    bool SetWindowSwapChain(const SwapChainParams* window, int32_t* values) override;
    // The screen's new size: a reset of the device to it.
    bool ResizeWindowSwapChain(int32_t width, int32_t height) override;
    // Extra displays (GfxDeviceD3D9Displays.cpp): a popup window with a swap
    // chain of its own per display; the main window is display 0.
    bool ActivateDisplay(int32_t displayIndex) override;
    bool SetActiveDisplay(int32_t displayIndex) override;

    // Textures (GfxDeviceD3D9Textures.cpp).
    void UploadTexture2D(DeviceTextureId texture, int32_t dimension, const uint8_t* data, size_t dataSize,
                         int32_t width, int32_t height, int32_t format, int32_t mipCount, uint32_t uploadFlags,
                         int32_t usageMode, int32_t colorSpace) override;
    void UploadTextureCube(DeviceTextureId texture, const uint8_t* data, size_t dataSize, size_t faceDataSize,
                           int32_t width, int32_t format, int32_t mipCount, uint32_t uploadFlags,
                           int32_t colorSpace) override;
    void UploadTexture3D(DeviceTextureId texture, const uint8_t* data, size_t dataSize, int32_t width, int32_t height,
                         int32_t depth, int32_t format, int32_t mipCount, uint32_t uploadFlags) override;
    void UploadTextureSubData2D(DeviceTextureId texture, const uint8_t* data, size_t dataSize, int32_t mipLevel,
                                int32_t x, int32_t y, int32_t width, int32_t height, int32_t format,
                                int32_t colorSpace) override;
    void DeleteTexture(DeviceTextureId texture) override;
    // The native texture is the caller's: the record takes no reference.
    void RegisterNativeTexture(DeviceTextureId texture, void* nativeTexture, int32_t kind) override;
    void UnregisterNativeTexture(DeviceTextureId texture) override;
    void* GetNativeTexturePointer(DeviceTextureId texture) override;

    // Copies between textures (GfxDeviceD3D9Copies.cpp).
    void CopyTexture(DeviceTextureId source, DeviceTextureId destination) override;
    void CopyTextureElement(DeviceTextureId source, int32_t sourceElement, int32_t sourceMip, int32_t sourceMipCount,
                            DeviceTextureId destination, int32_t destinationElement, int32_t destinationMip,
                            int32_t destinationMipCount) override;
    void CopyTextureRegion(DeviceTextureId source, int32_t sourceElement, int32_t sourceMip, int32_t sourceMipCount,
                           int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, DeviceTextureId destination,
                           int32_t destinationElement, int32_t destinationMip, int32_t destinationMipCount,
                           int32_t destinationX, int32_t destinationY) override;

    // Render target 0 into an image of format 3, 4 or 5 (rows from the
    // bottom); false, logged, for a pair it cannot convert.
    bool ReadbackImage(GfxImageDestination* image, int32_t x, int32_t y, int32_t width, int32_t height,
                       int32_t destinationX, int32_t destinationY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int32_t x, int32_t y,
                               int32_t width, int32_t height) override;

    // Render surfaces (GfxDeviceD3D9RenderSurfaces.cpp).
    int32_t RenderSurfaceStructMemorySize(bool colorSurface) override;
    RenderSurface* AllocRenderSurface(bool colorSurface) override;
    void DeallocRenderSurface(RenderSurface* surface) override;
    bool CreateColorRenderSurfacePlatform(RenderSurface* surface, int32_t format) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurface* surface, int32_t format) override;
    void DestroyRenderSurfacePlatform(RenderSurface* surface) override;
    void SetRenderTargets(const RenderTargetSetup* setup) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    // Binds colour and depth targets at a mip and cube face; false when
    // exactly that is bound already (unless forced) or there is no device.
    bool BindD3D9RenderTargets(int32_t count, RenderSurface* const* colors, RenderSurface* depth, int32_t mip,
                               int32_t face, bool force);

    bool IsDeviceLost() const { return m_DeviceLost; }
    void SetDeviceLost(bool lost) { m_DeviceLost = lost; }
    void SetInsideFrame(bool inside) { m_RenderTarget.insideFrame = inside ? 1 : 0; }
    void SetBackBufferSize(int32_t width, int32_t height);
    // The frames the CPU may run ahead of the GPU (below 0: no limit).
    void SetMaxBufferedFrames(int32_t frames) { m_MaxQueuedFrames = frames; }
    size_t GetPendingFrameQueryCount() const { return m_PendingFrameQueries.size(); }
    void LimitPendingFrames();
    // Queues an issued event query as a present does (the device owns it).
    void QueueFrameQuery(IDirect3DQuery9* query) { m_PendingFrameQueries.push_back(query); }
    // The sleep between polls of a frame query (ThreadSleep; tests replace it).
    using Sleeper = void (*)(double seconds);
    static Sleeper SetFrameQuerySleeper(Sleeper sleeper);

    // The float constants of the vertex and pixel programs, sent before each draw.
    D3D9ConstantCache& VertexConstants() { return m_VSConstants; }
    D3D9ConstantCache& PixelConstants() { return m_PSConstants; }
    void FlushShaderConstants();

private:
    void ReleaseFrameQueries();

    bool m_DeviceLost = false;
    std::deque<IDirect3DQuery9*> m_PendingFrameQueries;
    int32_t m_ActiveDisplay = 0;
    D3D9ConstantCache m_VSConstants{D3D9ConstantCache::kRegisters};
    D3D9ConstantCache m_PSConstants{D3D9ConstantCache::kPixelRegisters};

public:
    // Programs (GfxDeviceD3D9Programs.cpp).
    GpuProgram* CreateGpuProgram(int32_t programType, const char* source, GpuProgramHolder* holder) override;
    void SetShaders(GpuProgram* const* programs, GpuProgramParameters* const* parameters,
                    const uint8_t* const* values) override;
    void ApplyShaderProperties(const PropertyValueSheet* sheet) override;
    bool IsShaderActive(int32_t stage) override;
    void SetShadersMainThread(GpuProgram* const* programs, const PropertyValueSheet* sheet, const void* extra) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void DestroyGpuProgramParameters(GpuProgramParameters* parameters) override;
    // Where each per-draw matrix goes in the bound vertex and pixel programs.
    struct D3D9MatrixBinding
    {
        int32_t stageMask = 0;
        const BuiltinMatrixBinding* vertexBinding = nullptr;
        const BuiltinMatrixBinding* pixelBinding = nullptr;
    };
    const D3D9MatrixBinding* GetBuiltinMatrixBindings() const { return m_BuiltinMatrixBindings; }

    // Render state (GfxDeviceD3D9States.cpp).
    DeviceBlendState* CreateBlendState(const BlendStateDesc& desc) override;
    DeviceDepthState* CreateDepthState(const DepthStateDesc& desc) override;
    DeviceStencilState* CreateStencilState(const StencilStateDesc& desc) override;
    DeviceRasterState* CreateRasterState(const RasterStateDesc& desc) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int32_t stencilRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override { return m_SRGBWriteRequested; }
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(int32_t cullMode) override;
    void SetInvertedWorldWinding(bool inverted) override;
    void SetInvertProjectionMatrix(bool enable) override;
    void SetWireframe(bool wire) override;
    bool GetWireframe() override { return m_Wireframe; }
    void SetViewport(const RectInt* rect) override;
    void GetViewport(RectInt* outRect) override { *outRect = m_Viewport; }
    void SetScissorRect(const RectInt* rect) override;
    void GetScissorRect(RectInt* outRect) override { *outRect = m_ScissorRect; }
    void DisableScissor() override;
    bool IsScissorEnabled() override { return m_ScissorEnabled == 1; }
    // Every render state unknown again: the next setters send their values.
    void ResetRenderStateShadows();
    // The capability words and flags the setters read (from the caps; tests replace them).
    struct D3D9StateCaps
    {
        uint32_t rasterCaps = 0;
        uint32_t primitiveMiscCaps = 0;
        bool hasBlendSubtract = false, hasBlendMinMax = false, hasSeparateAlphaBlend = false;
        bool hasATOC = false, isATI = false;
    };
    void SetStateCaps(const D3D9StateCaps& caps)
    {
        m_StateCaps = caps;
        m_StateCapsGiven = true;
    }

private:
    void BuildBuiltinMatrixBindings();
    void ApplyCullModeD3D9();
    void ApplyStencilFaces();
    bool IsWindingFlipped() const;
    // Sends a render state when it differs from the one last sent.
    void SendRenderState(D3DRENDERSTATETYPE state, DWORD value);
    // Sends it whatever was sent before.
    void ForceRenderState(D3DRENDERSTATETYPE state, DWORD value);
    bool Sent(D3DRENDERSTATETYPE state, DWORD value) const;
    void SendCullMode(int32_t mode);
    bool IsDummyColorTarget();
    bool BlendOpSupported(DWORD op) const;
    // A rectangle in the back buffer's rows from the top (others unchanged).
    RectInt FlipToTarget(const RectInt& rect);

    D3D9GpuProgramPointer m_ActivePrograms[kShaderStageCount] = {};
    GpuProgramParameters* m_ActiveParams[kShaderStageCount] = {};
    IUnknown* m_ActiveNativeShaders[kShaderStageCount] = {};
    D3D9MatrixBinding m_BuiltinMatrixBindings[kPerDrawMatrixCount];
    DynamicArray<uint8_t> m_ScratchValues{kMemTempAlloc};

    D3D9StateCaps m_StateCaps;
    bool m_StateCapsGiven = false;
    struct D3D9StateMaps;
    struct D3D9StateMapsDeleter
    {
        void operator()(D3D9StateMaps* maps) const;
    };
    D3D9StateMaps& StateMaps();
    std::unique_ptr<D3D9StateMaps, D3D9StateMapsDeleter> m_StateMaps;
    int32_t m_AlphaToCoverageOn = -1;
    const DeviceBlendState* m_CurrentBlendState = nullptr;
    const DeviceDepthState* m_CurrentDepthState = nullptr;
    const DeviceStencilState* m_CurrentStencilState = nullptr;
    const DeviceRasterState* m_CurrentRasterState = nullptr;
    int32_t m_StencilRef = -1;
    DWORD m_StencilFaceOps[8] = {};
    int32_t m_CullMode = -1;
    int32_t m_ForceCullMode = -1;
    DWORD m_D3DCullMode = ~0u;
    bool m_InvertedWorldWinding = false;
    bool m_Wireframe = false;
    bool m_SRGBWriteRequested = false;
    bool m_SRGBWriteBlocked = false;
    int32_t m_SRGBWriteApplied = -1;
    int32_t m_ScissorEnabled = -1;
    float m_DepthBiasApplied = -1000.0f, m_SlopeDepthBiasApplied = -1000.0f;
    RectInt m_Viewport = {};
    RectInt m_ScissorRect = {};
    // The last value sent of each render state (unknown: ~0 with the bit clear).
    DWORD m_RenderStates[D3DRS_COUNT] = {};
    uint8_t m_RenderStateKnown[D3DRS_COUNT] = {};

public:
    // Buffers (GfxDeviceD3D9Buffers.cpp).
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t flags) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void* GetNativeVertexBufferPointer(GfxBuffer* buffer) override;
    void* GetNativeIndexBufferPointer(GfxBuffer* buffer) override;

    // Declarations and draws (GfxDeviceD3D9Draws.cpp).
    VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& layout) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                     uint32_t channelMask) override;
    // The per-draw matrices into the bound programs' registers, then the
    // constants written since the last draw.
    void BeforeDrawCall() override;

    // Textures bound to samplers (GfxDeviceD3D9TextureBinding.cpp).
    void SetTextures(int32_t shaderStage, int32_t count, const GfxTextureBinding* bindings) override;
    void SetTextureParams(DeviceTextureId texture, int32_t dimension, int32_t filter, int32_t wrapU, int32_t wrapV,
                          int32_t wrapW, bool hasMipMap, int32_t anisoLevel, float mipBias) override;
    // Every sampler binding and camera-matrix upload unknown again.
    void ResetBoundTextures();
    // The id gone from the samplers' caches (unbind: its samplers get none).
    void ForgetBoundTexture(DeviceTextureId texture, bool unbind);
    int32_t GetBoundTexture(int32_t sampler) const { return m_BoundTextures[sampler]; }

private:
    static constexpr int32_t kPixelSamplerCache = 32;
    static constexpr int32_t kVertexSamplerCache = 4;
    static constexpr int32_t kCameraMatrixRegisterCount = 8;
    void UploadPerDrawMatrix(int32_t which, const Matrix4x4f& matrix);
    struct D3D9DeclarationsDeleter
    {
        void operator()(GfxResourceTracker* tracker) const;
    };
    std::unique_ptr<GfxResourceTracker, D3D9DeclarationsDeleter> m_VertexDeclarations;
    int32_t m_BoundTextures[kPixelSamplerCache];
    int32_t m_BoundVertexTextures[kVertexSamplerCache];
    // The registers of the camera's matrices when they were last sent.
    int32_t m_UploadedMatrixRegisters[kCameraMatrixRegisterCount];
};

// What GetVertexDeclaration hands out: the declaration the device made
// (null when it refused the elements).
struct D3D9VertexDeclaration
{
    explicit D3D9VertexDeclaration(IDirect3DVertexDeclaration9* made) : declaration(made) {}
    ~D3D9VertexDeclaration();
    IDirect3DVertexDeclaration9* declaration;
};
// The elements of a channel layout (eight channels of stream, offset, format
// and dimension): stream by stream, channel by channel, then the end.
std::vector<D3DVERTEXELEMENT9> BuildD3D9VertexElements(const uint8_t (&channels)[8][4]);

// Makes the device for API 1: the module, the caps, then the native device
// of the initial size. Null (after the plug-in event) when any step fails.
GfxDevice* CreateGfxDeviceD3D9(bool reference);
// Creates the native device or, when there is one, resets it to the new
// sizes, full-screen state and vsync. The outs are bytes per pixel.
bool InitializeOrResetD3D9Device(GfxDeviceD3D9* device, void* window, int32_t backBufferWidth, int32_t backBufferHeight,
                                 int32_t width, int32_t height, int32_t refreshRate, bool fullScreen, int32_t vsync,
                                 int32_t* outColorBytes, int32_t* outDisplayBytes, int32_t* outDepthBytes);
// Resets the device with the parameters of the last creation or reset.
bool ResetD3DDevice();
void ReleaseD3D9Device();
IDirect3DDevice9* GetD3D9Device();
const D3DPRESENT_PARAMETERS& GetD3D9PresentParameters();
// Whether the swap chain's back buffer has another size than the engine's
// main surface, which is then stretched into it at present.
bool HasSeparateD3D9BackBuffer();
bool HandleD3DDeviceLost();
bool FullResetD3DDevice();

// Puts another native device in place of the module's (tests' recording
// doubles); answers the one it replaced.
IDirect3DDevice9* ReplaceD3D9DeviceForTests(IDirect3DDevice9* device);
