#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/direct3d/D3DGfxDeviceBase.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/GfxDeviceD3D9Operations.def"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9ConstantCache.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9Layer.h"

class D3D9GpuProgram;
class GfxResourceTracker;
struct D3D9TextureEntry;
using D3D9GpuProgramPointer = D3D9GpuProgram*;

// The Direct3D 9 device over our Direct3D 9 layer. It starts from the
// Direct3D family's records and owns the frame of the module-level IDirect3DDevice9:
// scenes, clears of the bound targets, presentation with the stretch from
// the off-screen main surface, the frame limiter and lost-device recovery.
class GfxDeviceD3D9 : public D3DGfxDeviceBase
{
public:
    explicit GfxDeviceD3D9(MemoryLabel label);
    ~GfxDeviceD3D9() override;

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
    // Where each per-draw matrix goes in the bound vertex and pixel programs.
    struct D3D9MatrixBinding
    {
        int32_t stageMask = 0;
        const BuiltinMatrixBinding* vertexBinding = nullptr;
        const BuiltinMatrixBinding* pixelBinding = nullptr;
    };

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
    // Every sampler binding and camera-matrix upload unknown again.
    void ResetBoundTextures();
    // The id gone from the samplers' caches (unbind: its samplers get none).
    void ForgetBoundTexture(DeviceTextureId texture, bool unbind);
    // Records an upload's colour space on its texture's entry.
    void NoteColorSpace(DeviceTextureId texture, D3D9TextureEntry& entry, int32_t colorSpace);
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

public:
    // The operations as this device's list marks them.
#define GFX_OP(slot, base, client, Ret, Name, ...)                                                                     \
    GFX_DEVICE_OPERATION(GFX_D3D9_##Name, Ret, Name __VA_OPT__(, ) __VA_ARGS__)
#include "Runtime/GfxDevice/Core/GfxDeviceOperations.def"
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

// Where the module keeps its native device: its own slot (the null answer,
// which the player keeps) or the slot of another (tests' recording doubles).
// Every use of the native device, creation and release too, goes through the
// slot that is installed.
class D3D9NativeDeviceInterface
{
public:
    virtual IDirect3DDevice9*& NativeDeviceSlot() = 0;

protected:
    ~D3D9NativeDeviceInterface() = default;
};

class NullD3D9NativeDeviceInterface final : public D3D9NativeDeviceInterface
{
public:
    IDirect3DDevice9*& NativeDeviceSlot() override;
};

Seam<D3D9NativeDeviceInterface>& D3D9NativeDeviceSeam();
