#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/Types/GfxBuffer.h"
#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/direct3d/D3DGfxDeviceBase.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11Operations.def"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11InternalBlit.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11SwapChain.h"

class D3D11InputSignatures;
class D3D11StateObjects;
struct D3D11RasterSwitches;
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

    IDXGISwapChain* GetSwapChain() const { return m_SwapChain; }
    // Back into exclusive full screen when it was asked for and the swap
    // chain reports windowed (GfxDeviceD3D11Fullscreen.cpp).
    void RestoreExclusiveFullscreen();
    bool UsesIntermediate() const { return m_UseIntermediate; }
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

    // The device's signature registry, made with the first program.
    D3D11InputSignatures& GetInputSignatures();

    D3D11StateObjects& GetStateObjects();
    // The device's switches of the rasterizer a draw binds (the global depth
    // bias a pass sets among them).
    D3D11RasterSwitches GetRasterSwitches() const;

    // Null views wherever the texture is bound, its records forgotten.
    void UnbindTextureEverywhere(DeviceTextureId texture);
    int32_t GetBoundTexture(int32_t stage, int32_t slot) const { return m_BoundTextures[stage][slot]; }
    ID3D11SamplerState* GetStageSampler(int32_t stage, int32_t slot) const { return m_StageSamplers[stage][slot]; }

    const RectInt& GetAppliedViewport() const { return m_AppliedViewport; }
    const RectInt& GetAppliedScissorRect() const { return m_AppliedScissor; }

    D3D11ConstantBufferSet& GetConstantBuffers();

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
    // Puts a native shader-resource view under an id (its resource too),
    // registering the id when it has no entry yet. No reference is taken.
    void SetNativeTextureView(DeviceTextureId texture, ID3D11ShaderResourceView* view);
    // An id that has an entry shows the view's texture, keeping every other
    // setting of the entry; an id without one is registered.
    void UpdateNativeTexture(DeviceTextureId texture, ID3D11ShaderResourceView* view)
    {
        SetNativeTextureView(texture, view);
    }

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
    // The views the output merger writes now.
    ID3D11RenderTargetView* GetBoundRenderTargetView(int32_t index) const
    {
        return index >= 0 && index < 8 ? m_BoundViews[index] : nullptr;
    }
    ID3D11DepthStencilView* GetBoundDepthStencilView() const { return m_BoundDepthView; }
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
private:
    // After a blit the device sets its own pipeline state again.
    void ForgetBlitState();
    D3D11InternalBlit m_Blit;
    // Compute programs, compute buffers and dispatch
    // (GfxDeviceD3D11Compute.cpp).
public:
private:
    // Moves rendering to the back buffer when a texture about to be bound for
    // compute is the bound colour or depth target.
    void MoveOffTargets(const D3D11TextureEntry& entry);
    void ReleaseComputeBuffers();
    bool m_DispatchAllowed = true;

    // GPU skinning through stream output (GfxDeviceD3D11Skinning.cpp).
public:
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

public:
    // The operations as this device's list marks them.
#define GFX_OP(slot, base, client, Ret, Name, ...)                                                                     \
    GFX_DEVICE_OPERATION(GFX_D3D11_##Name, Ret, Name __VA_OPT__(, ) __VA_ARGS__)
#include "Runtime/GfxDevice/Core/GfxDeviceOperations.def"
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
