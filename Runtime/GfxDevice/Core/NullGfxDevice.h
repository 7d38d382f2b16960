#pragma once

#include "Runtime/GfxDevice/Core/ActiveRenderTargets.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"

// Every operation that has no base implementation, as a no-op: the null
// device's starting point (and that of test doubles). Generated from the
// operation list. Real devices derive from GfxDevice and mark what they do in
// a list of their own, so that a pure operation they forget stays pure.
class GfxDeviceWithoutOperations : public GfxDevice
{
public:
    using GfxDevice::GfxDevice;

#define GFX_NOOP_PURE(Ret, Name, Types)                                                                                \
    Ret Name(Types) override                                                                                           \
    {                                                                                                                  \
        return GfxNoopResult<Ret>();                                                                                   \
    }
#define GFX_NOOP_IMPL(Ret, Name, Types)
#define GFX_NOOP_NOOP(Ret, Name, Types)
#define GFX_OP(slot, base, client, Ret, Name, ...) GFX_NOOP_##base(Ret, Name, GFX_TYPES(__VA_ARGS__))
#include "Runtime/GfxDevice/Core/GfxDeviceOperations.def"
#undef GFX_NOOP_PURE
#undef GFX_NOOP_IMPL
#undef GFX_NOOP_NOOP
};

// The device of API kind 4: draws nothing, owns no API objects, answers every
// operation so that the rest of the engine runs unchanged.
class NullGfxDevice : public GfxDeviceWithoutOperations
{
public:
    explicit NullGfxDevice(MemoryLabel label);
    ~NullGfxDevice() override;

    void SetUserBackfaceMode(bool enable) override;
    bool GetSRGBWrite() override { return false; }
    bool GetWireframe() override { return false; }
    bool IsScissorEnabled() override { return false; }
    bool IsShaderActive(int32_t) override { return false; }
    bool HasRandomWriteTargets() override { return false; }
    void GetViewport(RectInt* outRect) override;
    void GetScissorRect(RectInt* outRect) override;

    DeviceBlendState* CreateBlendState(const BlendStateDesc& desc) override;
    DeviceDepthState* CreateDepthState(const DepthStateDesc& desc) override;
    DeviceStencilState* CreateStencilState(const StencilStateDesc& desc) override;
    DeviceRasterState* CreateRasterState(const RasterStateDesc& desc) override;

    GpuProgram* CreateGpuProgram(int32_t programType, const char* source, GpuProgramHolder* holder) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void DestroyGpuProgramParameters(GpuProgramParameters* parameters) override;

    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t flags) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout&) override { return nullptr; }

    void SetRenderTargets(const RenderTargetSetup* setup) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int32_t index) override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() override;
    int32_t GetActiveRenderTargetCount() override { return m_ActiveTargets.Count(); }
    int32_t RenderSurfaceStructMemorySize(bool) override { return static_cast<int32_t>(sizeof(RenderSurface)); }
    bool CreateColorRenderSurfacePlatform(RenderSurface*, int32_t) override { return true; }
    bool CreateDepthRenderSurfacePlatform(RenderSurface*, int32_t) override { return true; }

    void BeginFrame() override { m_RenderTarget.insideFrame = 1; }
    void EndFrame() override { m_RenderTarget.insideFrame = 0; }
    bool IsValidState() override { return true; }
    bool HandleInvalidState() override { return true; }

    bool CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* outPixels) override;
    bool ReadbackImage(GfxImageDestination* image, int32_t x, int32_t y, int32_t width, int32_t height,
                       int32_t destinationX, int32_t destinationY) override;
    DynamicGeometryBuffer* CreateDynamicGeometryBuffer() override;

    // Not forwarded to the base: the null device draws nothing.
    void SetInvertProjectionMatrix(bool) override {}
    void DrawBuffers(GfxBuffer*, const VertexStreamSource*, int32_t, const DrawBuffersRange*, int32_t,
                     VertexDeclaration*, uint32_t) override
    {
    }
    void ImmediateVertex(float, float, float) override {}
    void ImmediateNormal(float, float, float) override {}
    void ImmediateColor(float, float, float, float) override {}
    void ImmediateTexCoordAll(float, float, float) override {}
    void ImmediateTexCoord(int32_t, float, float, float) override {}
    void ImmediateBegin(int32_t, int32_t) override {}
    void ImmediateEnd() override {}

private:
    ActiveRenderTargets m_ActiveTargets;
};

// Fills GraphicsCaps with the null device's description, prints the start-up
// lines and makes the device (label GfxDevice); null when memory ran out.
GfxDevice* CreateNullGfxDevice();

// The vendor text of the null device.
extern const char kNullGfxDeviceVendor[];
