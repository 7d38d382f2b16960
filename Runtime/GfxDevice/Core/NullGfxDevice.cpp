/*
 * Implements a graphics device that renders nothing yet gives callers usable answers.
 * CreateNullGfxDevice fills the shared capability record first, then builds the device in labelled
 * memory and prints the record's strings. State creation hands out file-level placeholder objects,
 * while programs and buffers are really allocated and must go back through the matching destroy
 * method. Render targets are recorded so that they can be queried later, and readbacks produce
 * zeroed pixels.
 */
#include "Runtime/GfxDevice/Core/NullGfxDevice.h"

#include <cstring>
#include <new>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Core/DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/Types/GfxBuffer.h"
#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/Types/GraphicsCapsAnswers.h"
#include "Runtime/GfxDevice/Core/NullGfxDeviceCaps.def"

// The device answers every capability of the record (its list, NullGfxDeviceCaps.def).
#define GRAPHICS_CAP(Type, name, value) GRAPHICS_CAPS_ANSWERED(GFX_NULL_CAPS_##name, name)
#include "Runtime/GfxDevice/Types/GraphicsCaps.def"

// A namespace-scope const has internal linkage by default; the extern declaration in the included
// header is what lets other sources link to this array.
const char kNullGfxDeviceVendor[] = "Sorvi";

// The placeholder objects handed out instead of API objects.
struct DeviceBlendState
{
    int32_t unused;
};
struct DeviceDepthState
{
    int32_t unused;
};
struct DeviceStencilState
{
    int32_t unused;
};
struct DeviceRasterState
{
    int32_t unused;
};

namespace
{
DeviceBlendState s_BlendState;
DeviceDepthState s_DepthState;
DeviceStencilState s_StencilState;
DeviceRasterState s_RasterState;

// These surfaces have static storage, so they outlive any device, and all null devices in the
// process share them.
RenderSurface s_BackBufferColor;
RenderSurface s_BackBufferDepth;

class NullGpuProgram : public GpuProgram
{
};

// A buffer that keeps its description and does nothing.
class NullGfxBuffer : public GfxBuffer
{
public:
    using GfxBuffer::GfxBuffer;
};

// Overwrites the listed fields of the caller's record in place; fields not assigned here keep the
// value they had.
void FillNullCaps(GraphicsCaps& caps)
{
    caps.rendererString = "Null Device";
    caps.vendorString = kNullGfxDeviceVendor;
    caps.driverVersionString = "1.0";
    caps.fixedVersionString = "NULL 1.0 [1.0]";
    caps.driverLibraryString = "(null)";
    caps.videoMemoryMB = 128.0f;
    caps.vendorID = 0;
    caps.rendererID = 0;
    caps.shaderCaps = 30;
    caps.maxTextureSize = 4096;
    caps.maxRenderTextureSize = 4096;
    caps.maxCubeMapSize = 512;
    caps.maxAnisotropy = 0;
    caps.maxSimultaneousTextures = 8;
    caps.maxTexUnits = 16;
    for (bool& supported : caps.supportsTextureFormat)
        supported = true;
    for (bool& supported : caps.supportsRenderTextureFormat)
        supported = false;
    // Must follow the loop above, which clears the whole table: format index 0 ends up as the one
    // supported render texture format.
    caps.supportsRenderTextureFormat[0] = true;
    caps.npot = 1;
    caps.npotRenderTextureSupport = 1;
    caps.imageEffectsLevel = 1;
    caps.hasSeparateAlphaBlend = true;
    caps.hasSeparateMRTBlend = true;
    caps.hasAnisoFilter = false;
    caps.hasMipLevelBias = false;
    caps.alwaysTrueCapsC = false;
    caps.hasAutoMipmapGeneration = false;
    caps.has3DTexture = false;
    caps.depthFormatCapsA = false;
    caps.depthFormatCapsB = false;
    caps.shadowMapFormatCapsB = false;
    caps.alwaysFalseCapsB = false;
    caps.extraFeatureCaps = false;
}
} // namespace

NullGfxDevice::NullGfxDevice(MemoryLabel label) : GfxDeviceWithoutOperations(label)
{
    StartFromRecords(s_BackBufferColor, s_BackBufferDepth);
}

NullGfxDevice::~NullGfxDevice()
{
    // Done here rather than left to a base destructor, because virtual calls made from this body
    // still reach this class's overrides.
    DestroyDynamicGeometryBuffer();
}

void NullGfxDevice::SetUserBackfaceMode(bool enable)
{
    m_UserBackface = enable ? 1 : 0;
}

// Answers a fixed 1 by 1 rectangle at the origin, so callers get a non-empty size whatever
// viewport was set before. outRect must not be null.
void NullGfxDevice::GetViewport(RectInt* outRect)
{
    *outRect = RectInt{0, 0, 1, 1};
}

void NullGfxDevice::GetScissorRect(RectInt* outRect)
{
    *outRect = RectInt{0, 0, 1, 1};
}

// The description is ignored and every call returns the same static object. Callers therefore must
// not free it, and cannot tell two descriptions apart by pointer. The three creators below work
// the same way.
DeviceBlendState* NullGfxDevice::CreateBlendState(const BlendStateDesc&)
{
    return &s_BlendState;
}

DeviceDepthState* NullGfxDevice::CreateDepthState(const DepthStateDesc&)
{
    return &s_DepthState;
}

DeviceStencilState* NullGfxDevice::CreateStencilState(const StencilStateDesc&)
{
    return &s_StencilState;
}

DeviceRasterState* NullGfxDevice::CreateRasterState(const RasterStateDesc&)
{
    return &s_RasterState;
}

GpuProgram* NullGfxDevice::CreateGpuProgram(int32_t, const char*, GpuProgramHolder*)
{
    // Allocation and construction are separate steps, so the null test has to come before the
    // placement new. DestroyGpuProgram undoes both steps with the same memory label.
    void* memory = LabelAlloc(sizeof(NullGpuProgram), 16, kMemGfxDevice, 1, __FILE__, __LINE__);
    return memory != nullptr ? new (memory) NullGpuProgram() : nullptr;
}

void NullGfxDevice::DestroyGpuProgram(GpuProgram* program)
{
    if (program == nullptr)
        return;
    // The object was built by placement new in LabelAlloc memory, so it is destroyed explicitly
    // and its memory is then returned under kMemGfxDevice; a plain delete would not match that
    // allocation.
    program->~GpuProgram();
    LabelFree(program, kMemGfxDevice);
}

void NullGfxDevice::DestroyGpuProgramParameters(GpuProgramParameters* parameters)
{
    delete parameters;
}

GfxBuffer* NullGfxDevice::CreateBuffer(const GfxBufferDesc& desc, const void*, uint32_t)
{
    // Uses ordinary new, which DeleteBuffer pairs with delete. The nothrow form makes exhausted
    // memory come back as null instead of an exception. Initial data is not copied.
    return new (std::nothrow) NullGfxBuffer(desc);
}

void NullGfxDevice::DeleteBuffer(GfxBuffer* buffer)
{
    delete buffer;
}

void NullGfxDevice::SetRenderTargets(const RenderTargetSetup* setup)
{
    // The setup is dereferenced unchecked, so it must not be null. The active surface and target
    // count queries read what is stored here.
    m_ActiveTargets.Set(*setup);
}

RenderSurfaceHandle NullGfxDevice::GetActiveRenderColorSurface(int32_t index)
{
    return m_ActiveTargets.Color(index, m_BackBufferColor);
}

RenderSurfaceHandle NullGfxDevice::GetActiveRenderDepthSurface()
{
    return m_ActiveTargets.Depth(m_BackBufferDepth);
}

bool NullGfxDevice::CaptureScreenshot(int32_t, int32_t, int32_t width, int32_t height, uint8_t* outPixels)
{
    // Nothing is rendered: the screenshot is black (RGBA, four bytes a pixel).
    if (outPixels != nullptr && width > 0 && height > 0)
        memset(outPixels, 0, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    // Success is reported even when no pixel was written because the buffer was null or a
    // dimension was not positive. The size is widened before multiplying: 40000 by 40000 pixels
    // need 6,400,000,000 bytes, more than 32 bits can hold.
    return true;
}

bool NullGfxDevice::ReadbackImage(GfxImageDestination* image, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    // Clears the entire destination, ignoring the requested rectangle: with rowBytes 256 and
    // height 4, all 1024 bytes become zero, including any row padding.
    if (image != nullptr && image->data != nullptr && image->rowBytes > 0 && image->height > 0)
        memset(image->data, 0, static_cast<size_t>(image->rowBytes) * static_cast<size_t>(image->height));
    return true;
}

DynamicGeometryBuffer* NullGfxDevice::CreateDynamicGeometryBuffer()
{
    return CreateGenericDynamicGeometryBuffer(this, 1, 0, 0);
}

GfxDevice* CreateNullGfxDevice()
{
    // This is a reference to the record, so filling it changes what later readers see, and it
    // stays filled even if the allocation below fails.
    GraphicsCaps& caps = GetGraphicsCaps();
    FillNullCaps(caps);
    void* memory = LabelAlloc(sizeof(NullGfxDevice), 32, kMemGfxDevice, 1, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    GfxDevice* device = new (memory) NullGfxDevice(kMemGfxDevice);
    PrintfConsole("NullGfxDevice:\n");
    PrintfConsole("    Version:  %s\n", caps.fixedVersionString.CStr());
    PrintfConsole("    Renderer: %s\n", caps.rendererString.CStr());
    PrintfConsole("    Vendor:   %s\n", caps.vendorString.CStr());
    return device;
}
