#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>
#include <memory>

#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/direct3d/platform/d3d11/D3D11SwapChain.h"

class D3D11InputSignatures;
class D3D11StateObjects;
class D3D11ConstantBufferSet;
struct D3D11ConstantBuffer;
class D3D11GpuProgram;
struct D3D11BlendRecord;

// The Direct3D 11 device over our Direct3D 11 layer. It starts from the null
// device's records (states, buffers, render-surface records) and owns the
// swap chain of the main window: clears of the back buffer, presentation and
// read-back of the presented picture go to the module-level device.
class GfxDeviceD3D11 : public NullGfxDevice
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
    // The frames the CPU may run ahead of the GPU (below 0: no limit).
    void SetMaxBufferedFrames(int32_t frames) { m_MaxBufferedFrames = frames; }
    size_t GetPendingFrameQueryCount() const { return m_PendingFrameQueries.size(); }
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
    D3D11StateObjects& GetStateObjects();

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

private:
    // A swap chain of a size on a window (null: headless), with the view of
    // its back buffer; the previous one is kept when this fails.
    bool MakeSwapChain(uint32_t width, uint32_t height, DXGIWindow* window);
    bool ResizeSwapChain(uint32_t width, uint32_t height);
    bool MakeBackBufferView();
    // The back buffer's rows from (x, y) counted from the bottom, RGBA, the
    // lowest row first; false outside the buffer.
    bool ReadBackBuffer(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* out, size_t outRowBytes);
    void ReleaseSwapChain();
    void SetBackBufferSize(uint32_t width, uint32_t height);
    // Queues an event query for the frame just presented and waits for the
    // oldest while more than the allowed frames are queued.
    void LimitFrameLatency();

    IDXGISwapChain* m_SwapChain = nullptr;
    ID3D11Texture2D* m_BackBuffer = nullptr;
    ID3D11RenderTargetView* m_BackBufferView = nullptr;
    DXGIWindow m_Window;
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    uint32_t m_SyncInterval = 0;
    int32_t m_GpuCount = 1;
    int32_t m_CurrentGpuIndex = 0;
    int32_t m_MaxBufferedFrames = 2;
    std::deque<ID3D11Query*> m_PendingFrameQueries;
    std::unique_ptr<D3D11InputSignatures> m_InputSignatures;
    std::unique_ptr<D3D11StateObjects> m_StateObjects;
    std::map<std::string, std::unique_ptr<DepthStateDesc>> m_DepthDescs;
    std::map<std::string, std::unique_ptr<StencilStateDesc>> m_StencilDescs;
    std::map<std::string, std::unique_ptr<RasterStateDesc>> m_RasterDescs;
    const D3D11BlendRecord* m_CurrentBlend = nullptr;
    const DeviceRasterState* m_CurrentRaster = nullptr;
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
// Installs CreateD3D11GfxDevice for API kind 2.
void RegisterGfxDeviceD3D11();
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
