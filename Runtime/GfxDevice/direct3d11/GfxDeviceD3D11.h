#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/Core/GfxBuffer.h"
#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/direct3d/D3DGfxDeviceBase.h"
#include "Runtime/GfxDevice/direct3d11/D3D11InternalBlit.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11SwapChain.h"

class D3D11InputSignatures;
class D3D11StateObjects;
class D3D11ConstantBufferSet;
struct D3D11ConstantBuffer;
class D3D11GpuProgram;
struct D3D11BlendRecord;
struct RenderSurfaceD3D11;
struct D3D11TextureEntry;
struct D3D11SkinningHelper;
struct D3D11SkinningShaderSet;

// The Direct3D 11 device over our Direct3D 11 layer. It starts from the null
// device's records (states, buffers, render-surface records) and owns the
// swap chain of the main window: clears of the back buffer, presentation and
// read-back of the presented picture go to the module-level device.
class GfxDeviceD3D11 : public D3DGfxDeviceBase
{
public:
    explicit GfxDeviceD3D11(MemoryLabel label);
    ~GfxDeviceD3D11() override;

    // Makes the headless swap chain the window's swap chain replaces.
    bool Initialize();

    void Clear(uint32_t clearFlags, const ColorRGBA* color, float depth, int32_t stencil) override;
    void PresentFrame() override;
    void Flush() override;
    int32_t GetGpuCount() override { return m_GpuCount; }
    int32_t GetCurrentGpuIndex() override { return m_CurrentGpuIndex; }
    bool CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* outPixels) override;
    bool ReadbackImage(GfxImageDestination* image, int32_t x, int32_t y, int32_t width, int32_t height,
                       int32_t destinationX, int32_t destinationY) override;
    bool SetWindowSwapChain(const SwapChainParams* window, int32_t* values) override;
    bool ResizeWindowSwapChain(int32_t width, int32_t height) override;

    IDXGISwapChain* GetSwapChain() const { return m_SwapChain; }
    // Back into exclusive full screen when it was asked for and the swap
    // chain reports windowed (GfxDeviceD3D11Fullscreen.cpp).
    void RestoreExclusiveFullscreen();
    // Draws the intermediate surface into the swap chain's buffer (unless
    // value is -1), then presents.
    void PresentFrameEx(int32_t value) override;
    bool UsesIntermediate() const { return m_UseIntermediate; }
    // One eye only (no stereo swap chain): every eye draws into the back
    // buffer's colour (the intermediate surface where there is one) and
    // depth.
    void SetStereoEyeBackBuffer(int32_t) override { BindBackBuffer(); }
    // The view the engine's back-buffer record draws into.
    ID3D11RenderTargetView* GetBackBufferTargetView() const
    {
        return m_UseIntermediate ? m_IntermediateView : m_BackBufferView;
    }
    // The swap chain buffer's view that writes values unconverted (UNORM)
    // and its shader-resource view (null below feature level 10.0).
    ID3D11RenderTargetView* GetBackBufferUnconvertedView() const { return m_BackBufferLinearView; }
    ID3D11ShaderResourceView* GetBackBufferShaderView() const { return m_BackBufferShaderView; }
    // The frames the CPU may run ahead of the GPU (below 0: no limit).
    void SetMaxBufferedFrames(int32_t frames) { m_MaxBufferedFrames = frames; }
    size_t GetPendingFrameQueryCount() const { return m_PendingFrameQueries.size(); }
    // The back buffer's depth texture (null when its depth format is 0).
    ID3D11Texture2D* GetBackBufferDepthTexture() const { return m_BackBufferDepthTexture; }
    // The sleep between polls of a frame query (ThreadSleep; tests replace it).
    using Sleeper = void (*)(double seconds);
    static Sleeper SetFrameQuerySleeper(Sleeper sleeper);

    // Programs and vertex input (GfxDeviceD3D11Programs.cpp).
    VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& layout) override;
    // Programs through the makers of the API (not the null device's).
    GpuProgram* CreateGpuProgram(int32_t programType, const char* source, GpuProgramHolder* holder) override
    {
        return GfxDevice::CreateGpuProgram(programType, source, holder);
    }
    void DestroyGpuProgram(GpuProgram* program) override;
    // The device's signature registry, made with the first program.
    D3D11InputSignatures& GetInputSignatures();

    // State descriptions and objects (GfxDeviceD3D11States.cpp): equal
    // descriptions give the same handle; a blend state is bound at once.
    DeviceBlendState* CreateBlendState(const BlendStateDesc& desc) override;
    DeviceDepthState* CreateDepthState(const DepthStateDesc& desc) override;
    DeviceStencilState* CreateStencilState(const StencilStateDesc& desc) override;
    DeviceRasterState* CreateRasterState(const RasterStateDesc& desc) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override { m_CurrentRaster = state; }
    void SetDepthState(const DeviceDepthState* state) override { m_CurrentDepth = state; }
    void SetStencilState(const DeviceStencilState* state, int32_t stencilRef) override
    {
        m_CurrentStencil = state;
        m_StencilRef = stencilRef;
    }
    D3D11StateObjects& GetStateObjects();

    // Texture and sampler bindings per stage (GfxDeviceD3D11TextureBinding.cpp):
    // a binding already in place is skipped; a texture that is the first
    // colour target is bound as a null view.
    void SetTextures(int32_t shaderStage, int32_t count, const GfxTextureBinding* bindings) override;
    void SetTextureParams(DeviceTextureId texture, int32_t dimension, int32_t filter, int32_t wrapU, int32_t wrapV,
                          int32_t wrapW, bool hasMipMap, int32_t anisoLevel, float mipBias) override;
    // Null views wherever the texture is bound, its records forgotten.
    void UnbindTextureEverywhere(DeviceTextureId texture);
    // Also forgets every texture and sampler binding and binds null views, so
    // that every later binding is applied again.
    void InvalidateState() override;
    int32_t GetBoundTexture(int32_t stage, int32_t slot) const { return m_BoundTextures[stage][slot]; }
    ID3D11SamplerState* GetStageSampler(int32_t stage, int32_t slot) const { return m_StageSamplers[stage][slot]; }

    // Viewport and scissor (GfxDeviceD3D11Draw.cpp): into the back buffer
    // both are applied mirrored vertically; the getters answer what was set.
    void SetViewport(const RectInt* rect) override;
    void GetViewport(RectInt* outRect) override;
    void SetScissorRect(const RectInt* rect) override;
    void GetScissorRect(RectInt* outRect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() override { return m_ScissorEnabled; }
    const RectInt& GetAppliedViewport() const { return m_AppliedViewport; }
    const RectInt& GetAppliedScissorRect() const { return m_AppliedScissor; }

    // Vertex and index buffers on the layer (GfxDeviceD3D11Draw.cpp).
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t flags) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    // The buffer's layer buffer when it is one of that target, else null.
    void* GetNativeVertexBufferPointer(GfxBuffer* buffer) override;
    void* GetNativeIndexBufferPointer(GfxBuffer* buffer) override;
    // Names the buffer's layer buffer.
    void SetBufferName(GfxBuffer* buffer, const char* name) override;

    // Programs bound for the draws, their constant buffers and the draws.
    void SetShaders(GpuProgram* const* programs, GpuProgramParameters* const* parameters,
                    const uint8_t* const* values) override;
    void SetShadersMainThread(GpuProgram* const* programs, const PropertyValueSheet* sheet,
                              const void* fallback) override;
    void ApplyShaderProperties(const PropertyValueSheet* sheet) override;
    bool IsShaderActive(int32_t stage) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                     uint32_t channelMask) override;
    D3D11ConstantBufferSet& GetConstantBuffers();

    // Draws without vertex buffers: the vertex program makes its own input.
    void DrawNullGeometry(int32_t topology, int32_t vertexCount, int32_t instanceCount) override;
    void DrawNullGeometryIndexed(int32_t topology, GfxBuffer* indexBuffer, int32_t indexCount, int32_t instanceCount,
                                 int32_t startIndex) override;
    // Indirect draws: the arguments are in a compute buffer of the indirect
    // type (GfxDeviceD3D11Compute.h), found by its id.
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount,
                             VertexDeclaration* declaration, uint32_t channelMask, int32_t topology,
                             DeviceBufferId argsBuffer, uint32_t argsOffset) override;
    void DrawNullGeometryIndirect(int32_t topology, ComputeBufferHandle argsBuffer, uint32_t argsOffset) override;
    void DrawNullGeometryIndexedIndirect(int32_t topology, GfxBuffer* indexBuffer, ComputeBufferHandle argsBuffer,
                                         uint32_t argsOffset) override;

    // Stereo constants and single-pass stereo (GfxDeviceD3D11Stereo.cpp):
    // the built-in buffers "SorviStereoGlobals" (mono) and
    // "SorviStereoGlobals_LeftRight" (both eyes) follow the matrices set.
    void SetViewMatrix(const Matrix4x4f* matrix) override;
    void SetProjectionMatrix(const Matrix4x4f* matrix) override;
    void UpdateViewProjectionMatrix() override;
    void SetInvertProjectionMatrix(bool enable) override;
    void SetStereoMatrix(int32_t eye, int32_t kind, const Matrix4x4f* matrix) override;
    void SetBuiltinVector(int32_t index, const Vector4f* value) override;
    void SetBuiltinVectorBlock(const GfxBuiltinVectorBlock* block) override;
    void LinkConstantBufferEyeVariants(int32_t leftNameID, int32_t rightNameID, int32_t mainNameID,
                                       int32_t size) override;
    void* GetConstantBuffer(int32_t nameID, int32_t size, const void* initialData) override;
    void SetStereoActiveEye(int32_t eye) override { m_StereoActiveEye = eye; }
    void SaveBuiltinParams() override;
    void RestoreBuiltinParams() override;
    void UpdateStereoEyeConstants() override;
    void SetSinglePassStereo(int32_t mode) override;
    // The record of copy 0 (mono) or 1 (left and right).
    D3D11ConstantBuffer* GetStereoGlobals(int copy)
    {
        GetConstantBuffers();
        return m_StereoGlobalsCB[copy];
    }
    int32_t GetConstantsEye() const { return m_ConstantsEye; }
    static constexpr int kStereoGlobalsSize = 1088;

private:
    // Makes the built-in records with their first contents and eye links.
    void MakeBuiltinConstantBuffers();
    // Puts bytes into a stereo copy and, when they differ, its record.
    void WriteStereoGlobals(int copy, size_t offset, const void* bytes, size_t count);
    void ApplySinglePassStereo(int32_t mode);
    void SetEyeViewport(int eye);
    // The applied viewport (set, mirrored into the back buffer) to the layer.
    void ApplyViewport();
    // What a draw without vertex buffers does before its call; false when
    // the topology has none under the bound stages.
    bool BeforeNullGeometryDraw(int32_t topology);
    // Vertex streams, input layout and index buffer of a draw; true when it
    // is indexed.
    bool BindGeometry(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount,
                      VertexDeclaration* declaration);
    // Calls draw once, or once an eye in the mask when eachEye (switching
    // to the other eye between).
    template <class Draw> void DrawEyes(bool eachEye, const Draw& draw);
    // Topology of an engine topology under the bound stages, set when it
    // changes; false when the draw has none.
    bool SetTopology(int32_t topology);
    // The ranges once (instances doubled in instanced stereo).
    void DrawRanges(bool indexed, const DrawBuffersRange* ranges, int32_t rangeCount);
    // Stores first instance and instance count in "SorviDrawCallInfo",
    // uploading it at once when that changed it.
    void SetDrawCallInfo(uint32_t firstInstance, uint32_t instanceCount);
    void SwitchEye();
    D3D11ConstantBuffer* m_StereoGlobalsCB[2] = {};
    D3D11ConstantBuffer* m_DrawCallInfoCB = nullptr;
    uint8_t m_StereoGlobalsData[2][kStereoGlobalsSize] = {};
    uint8_t m_SavedStereoGlobals[kStereoGlobalsSize] = {};
    bool m_BuiltinParamsSaved = false;
    int32_t m_StereoActiveEye = 3;
    int32_t m_ConstantsEye = 2;
    RectInt m_StereoScissorRects[2] = {};
    bool m_StereoScissorSet = false;
    D3D11_PRIMITIVE_TOPOLOGY m_CurrentTopology = D3D_PRIMITIVE_TOPOLOGY_UNDEFINED;

private:
    // A swap chain of a size on a window (null: headless), with the view of
    // its back buffer; the previous one is kept when this fails.
    bool MakeSwapChain(uint32_t width, uint32_t height, uint32_t windowWidth, uint32_t windowHeight,
                       DXGIWindow* window);
    // Buffers of the back-buffer size; the engine's back-buffer records and
    // the depth buffer take the window size, drawn through an intermediate
    // surface when the two differ.
    bool ResizeSwapChain(uint32_t width, uint32_t height, uint32_t windowWidth, uint32_t windowHeight);
    bool MakeBackBufferView();
    void ReleaseBackBufferViews();
    // The swap chain's buffers are in the sRGB format (a linear colour space).
    bool IsLinearBackBuffer() const;
    bool MakeIntermediate();
    void ReleaseIntermediate();
    // Records the requested full-screen state on the swap chain.
    void ApplyFullscreenState(uint32_t width, uint32_t height);
    bool IsFullscreen() const { return m_Fullscreen; }
    void ReleaseSwapChain();
    void SetBackBufferSize(uint32_t width, uint32_t height);
    // Queues an event query for the frame just presented and waits for the
    // oldest while more than the allowed frames are queued.
    void LimitFrameLatency();

    IDXGISwapChain* m_SwapChain = nullptr;
    ID3D11Texture2D* m_BackBuffer = nullptr;
    ID3D11RenderTargetView* m_BackBufferView = nullptr;
    // The view that writes unconverted (the UNORM format) and the one that
    // samples the buffer (feature level 10.0 and above).
    ID3D11RenderTargetView* m_BackBufferLinearView = nullptr;
    ID3D11ShaderResourceView* m_BackBufferShaderView = nullptr;
    ID3D11Texture2D* m_Intermediate = nullptr;
    ID3D11RenderTargetView* m_IntermediateView = nullptr;
    ID3D11ShaderResourceView* m_IntermediateShaderView = nullptr;
    bool m_UseIntermediate = false;
    bool m_Fullscreen = false;
    uint32_t m_RefreshRate = 0;
    uint32_t m_BufferWidth = 0;
    uint32_t m_BufferHeight = 0;
    DXGIWindow m_Window;
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    uint32_t m_SyncInterval = 0;
    int32_t m_GpuCount = 1;
    int32_t m_CurrentGpuIndex = 0;
    int32_t m_MaxBufferedFrames = 2;
    std::deque<ID3D11Query*> m_PendingFrameQueries;

    // Textures (GfxDeviceD3D11Textures.cpp).
public:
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
    void RegisterNativeTexture(DeviceTextureId texture, void* nativeTexture, int32_t kind) override;
    void UnregisterNativeTexture(DeviceTextureId texture) override;
    void* GetNativeTexturePointer(DeviceTextureId texture) override;
    void SetTextureName(DeviceTextureId texture, const char* name) override;
    // Puts a native shader-resource view under an id (its resource too),
    // registering the id when it has no entry yet. No reference is taken.
    void SetNativeTextureView(DeviceTextureId texture, ID3D11ShaderResourceView* view);
    // An id that has an entry shows the view's texture, keeping every other
    // setting of the entry; an id without one is registered.
    void UpdateNativeTexture(DeviceTextureId texture, ID3D11ShaderResourceView* view)
    {
        SetNativeTextureView(texture, view);
    }
    // Sparse textures over tiled resources, a tile pool each
    // (GfxDeviceD3D11SparseTextures.cpp); 1 x 1 tiles when refused.
    SparseTextureInfo CreateSparseTexture(DeviceTextureId texture, int32_t width, int32_t height, int32_t format,
                                          int32_t mipCount) override;
    void UploadSparseTextureTile(DeviceTextureId texture, int32_t tileX, int32_t tileY, int32_t mipLevel,
                                 const uint8_t* data, size_t dataSize, int32_t rowPitch) override;

private:
    struct TextureLevelUpload;
    // One mip of one face or slice through a staging texture.
    void UploadTextureLevel(const TextureLevelUpload& level, const uint8_t* data, int32_t width, int32_t height,
                            UINT subresource);
    // Every mip of layerCount faces or slices laid one after the other,
    // layerBytes apart, each through the staging path.
    void UploadTextureLayers(const TextureLevelUpload& level, const uint8_t* data, size_t layerBytes,
                             int32_t layerCount, int32_t width, int32_t height, int32_t firstMip, int32_t mipCount,
                             int32_t resourceMips);
    void ReleaseTextures();
    uint64_t m_UploadedBytes = 0;
    std::vector<uint8_t> m_UploadScratch;

    // Render surfaces and their binding (GfxDeviceD3D11RenderSurfaces.cpp).
public:
    int32_t RenderSurfaceStructMemorySize(bool colorSurface) override;
    RenderSurface* AllocRenderSurface(bool colorSurface) override;
    void DeallocRenderSurface(RenderSurface* surface) override;
    bool CreateColorRenderSurfacePlatform(RenderSurface* surface, int32_t format) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurface* surface, int32_t format) override;
    void DestroyRenderSurfacePlatform(RenderSurface* surface) override;
    void AliasRenderSurface(RenderSurface* destination, const RenderSurface* source) override;
    // The base behaviour, then the two surfaces stand in for the back buffer:
    // a binding of the back buffer's records draws into them until either is
    // destroyed or the back buffer's own records are given again.
    void SetBackBufferColorDepthSurface(RenderSurface* color, RenderSurface* depth) override;
    void SetRenderTargets(const RenderTargetSetup* setup) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    void SetRenderSurfaceName(RenderSurface* surface, const char* name) override;
    void GenerateRenderSurfaceMips(RenderSurfaceHandle surface) override;
    void RegisterRenderSurfaceTexture(RenderSurface* surface, int32_t previousTexture) override;
    // The views the output merger writes now.
    ID3D11RenderTargetView* GetBoundRenderTargetView(int32_t index) const
    {
        return index >= 0 && index < 8 ? m_BoundViews[index] : nullptr;
    }
    ID3D11DepthStencilView* GetBoundDepthStencilView() const { return m_BoundDepthView; }
    // Random-write targets of draws: a texture id or a compute buffer per
    // slot (setting one kind clears the other), bound with the colour
    // targets from the slot after the last colour (GfxDeviceD3D11RandomWrites.cpp).
    void SetRandomWriteTargetTexture(int32_t index, DeviceTextureId texture) override;
    void SetRandomWriteTargetBuffer(int32_t index, ComputeBufferHandle buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasRandomWriteTargets() override { return m_RandomWriteHighest != -1; }
    // The highest slot set (-1 none).
    int32_t GetHighestRandomWriteSlot() const { return m_RandomWriteHighest; }

private:
    static constexpr int kRandomWriteSlots = 8;
    // The views of the slots from `first` to the highest slot set (null
    // where a slot holds nothing the device knows); their count.
    UINT CollectRandomWriteViews(int32_t first, ID3D11UnorderedAccessView** views) const;
    int32_t m_RandomWriteTextures[kRandomWriteSlots] = {};
    ComputeBufferHandle m_RandomWriteBuffers[kRandomWriteSlots] = {};
    int32_t m_RandomWriteHighest = -1;
    // A slot was set since the targets were last bound: the next binding is
    // not skipped as equal.
    bool m_RandomWritesChanged = false;

    // Binds the back buffer's colour and depth (mip 0, no face, slice 0).
    void BindBackBuffer();
    void BindRenderTargets(const RenderTargetSetup& setup, bool force);
    // Generates the mips of the automatic-mip colour surfaces of a binding
    // that the new one no longer holds.
    void GenerateMipsOfLeftSurfaces(const RenderTargetSetup& previous, const RenderTargetSetup& next);
    bool MakeBackBufferDepth();
    ID3D11Texture2D* m_BackBufferDepthTexture = nullptr;
    ID3D11DepthStencilView* m_BackBufferDepthView = nullptr;
    // The back buffer's depth format (0 none, 1 16-bit, 2 24-bit).
    int32_t m_BackBufferDepthFormat = 2;
    // The surfaces standing in for the back buffer's colour and depth.
    RenderSurface* m_ColorSubstitute = nullptr;
    RenderSurface* m_DepthSubstitute = nullptr;
    ID3D11RenderTargetView* m_BoundViews[8] = {};
    ID3D11DepthStencilView* m_BoundDepthView = nullptr;
    RenderTargetSetup m_Bound = {};
    bool m_HasBinding = false;

    // Texture copies and read-back of the current target
    // (GfxDeviceD3D11Readback.cpp).
public:
    void CopyTexture(DeviceTextureId source, DeviceTextureId destination) override;
    void CopyTextureElement(DeviceTextureId source, int32_t sourceElement, int32_t sourceMip, int32_t sourceMipCount,
                            DeviceTextureId destination, int32_t destinationElement, int32_t destinationMip,
                            int32_t destinationMipCount) override;
    void CopyTextureRegion(DeviceTextureId source, int32_t sourceElement, int32_t sourceMip, int32_t sourceMipCount,
                           int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, DeviceTextureId destination,
                           int32_t destinationElement, int32_t destinationMip, int32_t destinationMipCount,
                           int32_t destinationX, int32_t destinationY) override;
    // A single-sampled texture multisampled targets resolve into, from a
    // cache of eight (the least recently used replaced); null on failure.
    struct ResolveTexture
    {
        int32_t width = 0;
        int32_t height = 0;
        int32_t format = 0;
        uint8_t sRGB = 0;
        ID3D11Texture2D* texture = nullptr;
        ID3D11ShaderResourceView* view = nullptr;
        uint64_t lastUse = 0;
    };
    ResolveTexture* RequestResolveTexture(int32_t width, int32_t height, int32_t format, bool sRGB);

private:
    // The texture of the bound colour target (resolved when multisampled),
    // its description and the subresource read; false when there is none.
    bool FindReadSource(ID3D11Texture2D*& texture, D3D11_TEXTURE2D_DESC& desc, UINT& subresource, bool resolveSRGB);
    void CopyTextureEntries(DeviceTextureId source, DeviceTextureId destination, bool whole, UINT sourceSubresource,
                            UINT destinationSubresource, const D3D11_BOX* box, UINT x, UINT y);
    void ReleaseResolveTextures();
    ResolveTexture m_ResolveTextures[8];
    uint64_t m_ResolveUseCounter = 0;

    // Swap chains of secondary displays, each on a popup window of its own
    // (GfxDeviceD3D11Displays.cpp).
public:
    bool ActivateDisplay(int32_t displayIndex) override;
    bool SetActiveDisplay(int32_t displayIndex) override;

private:
    struct DisplaySwapChain
    {
        int32_t index = 0;
        int32_t width = 0;
        int32_t height = 0;
        void* window = nullptr;
        DXGIWindow target;
        IDXGISwapChain* swapChain = nullptr;
        RenderSurfaceD3D11* color = nullptr;
        RenderSurface* depth = nullptr;
    };
    // Presents every display's swap chain; false when there is none.
    bool PresentDisplaySwapChains();
    void DestroyDisplaySwapChain(DisplaySwapChain& entry);
    void DestroyDisplaySwapChains();
    std::vector<DisplaySwapChain> m_DisplaySwapChains;
    int32_t m_ActiveDisplay = 0;

    // Grabs of the bound target and the present of the intermediate
    // surface draw with the internal blit (GfxDeviceD3D11Blits.cpp).
public:
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int32_t x, int32_t y,
                               int32_t width, int32_t height) override;

private:
    // After a blit the device sets its own pipeline state again.
    void ForgetBlitState();
    D3D11InternalBlit m_Blit;
    // Compute programs, compute buffers and dispatch
    // (GfxDeviceD3D11Compute.cpp).
public:
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t codeSize) override;
    void DestroyComputeProgram(ComputeProgramHandle* program) override;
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
    void DispatchComputeProgram(ComputeProgramHandle program, uint32_t threadGroupsX, uint32_t threadGroupsY,
                                uint32_t threadGroupsZ) override;
    void DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferHandle argsBuffer,
                                        uint32_t argsOffset) override;

private:
    // Moves rendering to the back buffer when a texture about to be bound for
    // compute is the bound colour or depth target.
    void MoveOffTargets(const D3D11TextureEntry& entry);
    void ReleaseComputeBuffers();
    bool m_DispatchAllowed = true;

    // GPU skinning through stream output (GfxDeviceD3D11Skinning.cpp).
public:
    GpuSkinningInfo* CreateGpuSkinningInfo() override;
    void DeleteGpuSkinningInfo(GpuSkinningInfo* info) override;
    void UpdateSkinSourceData(GpuSkinningInfo* info, const SkinSourceData* source) override;
    void SkinOnGpu(const SkinOnGpuSource* source, GfxBuffer* skinBuffer, GpuSkinningInfo* info, GfxBuffer* destination,
                   int32_t vertexCount, int32_t boneCount, int32_t bonesPerVertex, bool lastThisFrame) override;
    // Writes the first three rows of each transposed matrix into the pose
    // buffer, made again when the bone count changes.
    void UpdatePoseBuffer(GpuSkinningInfo* info, const Matrix4x4f* matrices, int32_t count);
    // The stream-output shaders and input layout of a channel mask (1, 3,
    // 131 or 129) and bones per vertex (1, 2 or 4), made once; null for
    // any other.
    const D3D11SkinningShaderSet* GetSkinningShaderSet(uint32_t channelMask, int32_t bonesPerVertex);

private:
    void ReleaseSkinning();
    D3D11SkinningHelper* m_Skinning = nullptr;

    std::unique_ptr<D3D11InputSignatures> m_InputSignatures;
    std::unique_ptr<D3D11StateObjects> m_StateObjects;
    std::map<std::string, std::unique_ptr<DepthStateDesc>> m_DepthDescs;
    std::map<std::string, std::unique_ptr<StencilStateDesc>> m_StencilDescs;
    std::map<std::string, std::unique_ptr<RasterStateDesc>> m_RasterDescs;
    static constexpr int kTextureSlots = 32;
    // Texture id per stage and slot, and the id whose sampler a sampler slot
    // holds (-1 unknown); the sampler objects last set per stage and slot.
    int32_t m_BoundTextures[kShaderStageCount][kTextureSlots];
    int32_t m_BoundSamplers[kShaderStageCount][kTextureSlots];
    ID3D11SamplerState* m_StageSamplers[kShaderStageCount][kTextureSlots] = {};
    void BindStageView(int32_t stage, int32_t slot, ID3D11ShaderResourceView* view);
    void BindStageSampler(int32_t stage, int32_t slot, ID3D11SamplerState* sampler);
    const D3D11BlendRecord* m_CurrentBlend = nullptr;
    const DeviceRasterState* m_CurrentRaster = nullptr;
    const DeviceDepthState* m_CurrentDepth = nullptr;
    const DeviceStencilState* m_CurrentStencil = nullptr;
    int32_t m_StencilRef = 0;
    RectInt m_Viewport;
    RectInt m_AppliedViewport;
    RectInt m_ScissorRect;
    RectInt m_AppliedScissor;
    bool m_ScissorEnabled = false;
    std::unique_ptr<D3D11ConstantBufferSet> m_ConstantBuffers;
    std::vector<D3D11ConstantBuffer*> m_UsedConstantBuffers;
    D3D11GpuProgram* m_ActivePrograms[kShaderStageCount] = {};
    GpuProgramParameters* m_ActiveParameters[kShaderStageCount] = {};
    ID3D11DeviceChild* m_BoundShaders[kShaderStageCount] = {};
    ID3D11InputLayout* m_CurrentInputLayout = nullptr;
    // Writes a stage's packed values into its constant buffers.
    void ApplyProgramValues(int32_t stage, const uint8_t* stream, bool collect);
    // Brings the pipeline up to date before a draw: targets, shaders, the
    // per-draw matrices and the constant buffers.
    void BeforeDrawCall();
};

// Creates the module-level device, fills the capabilities and makes the
// device; null (everything released) when any step fails.
GfxDevice* CreateD3D11GfxDevice();
void InstallD3D11SwapChainHooks();
// A vertex or index buffer of the device: its layer buffer (null when the
// layer refused it).
class BufferD3D11 final : public GfxBuffer
{
public:
    using GfxBuffer::GfxBuffer;
    ~BufferD3D11() override;
    ID3D11Buffer* buffer = nullptr;
};

// A rectangle of a target `height` high mirrored vertically (what reaches
// above the top is cut off).
RectInt MirrorD3D11Rect(const RectInt& rect, int32_t height);
// Installs the maker of Direct3D 11 programs (called by the registration).
void RegisterD3D11GpuProgramMaker();
