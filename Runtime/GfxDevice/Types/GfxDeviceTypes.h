#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/GfxDevice/Types/GfxBuffer.h"

// The value types that travel through the GfxDevice operations. Objects that
// belong to one device (state objects, buffers, programs, declarations) are
// only named here: each device defines what they hold.

// A graphics API number; names come from GetGraphicsApiName.
using GraphicsApiKind = int32_t;
enum : GraphicsApiKind
{
    kGfxApiNone = -1,
    kGfxApiOpenGL = 0,
    kGfxApiD3D9 = 1,
    kGfxApiD3D11 = 2,
    kGfxApiNull = 4,
    kGfxApiOpenGLES2 = 8,
    kGfxApiOpenGLES3 = 11,
    kGfxApiXboxOne = 14,
    kGfxApiPSM = 15,
    kGfxApiOpenGLCore = 17,
    kGfxApiD3D12 = 18,
    kGfxApiNintendo3DS = 19,
    kGfxApiVulkan = 21,
    kGfxApiKindCount = 23
};

// Texture dimensions: 0 none, 1 any, 2 2D, 3 3D, 4 cube, 5 2D array, 6 cube array.
enum TextureDimension : int32_t
{
    kTexDimNone = 0,
    kTexDimAny = 1,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCube = 4,
    kTexDim2DArray = 5,
    kTexDimCubeArray = 6
};

// Process-wide ids of textures and compute buffers; 0 means none.
struct DeviceTextureId
{
    int32_t m_ID = 0;
    friend bool operator==(DeviceTextureId a, DeviceTextureId b) { return a.m_ID == b.m_ID; }
};
struct DeviceBufferId
{
    int32_t m_ID = 0;
    friend bool operator==(DeviceBufferId a, DeviceBufferId b) { return a.m_ID == b.m_ID; }
};
static_assert(sizeof(DeviceTextureId) == 4 && sizeof(DeviceBufferId) == 4);

// Origin at the bottom-left.
struct RectInt
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The part two rectangles share (empty, at a's origin, when they share none).
inline RectInt IntersectRects(const RectInt& a, const RectInt& b)
{
    const int32_t left = a.x > b.x ? a.x : b.x;
    const int32_t bottom = a.y > b.y ? a.y : b.y;
    const int32_t right = a.x + a.width < b.x + b.width ? a.x + a.width : b.x + b.width;
    const int32_t top = a.y + a.height < b.y + b.height ? a.y + a.height : b.y + b.height;
    if (right <= left || top <= bottom)
        return {a.x, a.y, 0, 0};
    return {left, bottom, right - left, top - bottom};
}

// The 32-byte block of built-in vectors that some devices copy into their constants.
struct GfxBuiltinVectorBlock
{
    float values[8];
};

// One render surface (colour or depth); each device's record starts with this
// and reports its full size through RenderSurfaceStructMemorySize.
struct RenderSurface
{
    DeviceTextureId textureID;
    int32_t width;
    int32_t height;
    int32_t depth;
    int32_t samples;
    int32_t flags;
    int32_t dim;
    // The load and store actions scripts set for the next binding; taken (and
    // reset to 0) when the surface is bound from script or by a device.
    uint8_t loadAction;
    uint8_t storeAction;
    uint8_t colorSurface;
    uint8_t backBuffer;
};
static_assert(sizeof(RenderSurface) == 32);

// A dummy surface: no API objects (platform creation failed or was not wanted).
constexpr int32_t kSurfaceCreateNeverUsed = 0x40;

// The handle through which devices pass render surfaces.
struct RenderSurfaceHandle
{
    RenderSurface* object = nullptr;
    bool IsValid() const { return object != nullptr; }
};

static_assert(sizeof(RenderSurfaceHandle) == sizeof(void*), "surface handles are pointer-sized");

// The render-target record of SetRenderTargets: eight colour surfaces, the
// depth surface, the colour count, mip, face (-1 none), slice and six words
// the devices read (load and store actions and flags).
struct RenderTargetSetup
{
    RenderSurface* color[8];
    RenderSurface* depth;
    int32_t colorCount;
    int32_t mipLevel;
    int32_t cubemapFace;
    int32_t depthSlice;
    int32_t extra[6];
};
static_assert(sizeof(RenderTargetSetup) == 9 * sizeof(void*) + 10 * sizeof(int32_t),
              "the render-target record carries pointer-sized handles");

// One texture of SetTextures, laid out as a texture entry of the packed
// shader values: the texture register (the OpenGL texture unit), the sampler
// register and the texture.
struct GfxTextureBinding
{
    int32_t textureRegister;
    int32_t samplerIndex;
    DeviceTextureId texture;
};
static_assert(sizeof(GfxTextureBinding) == 12);

// The state descriptions that every device interns byte by byte: every byte,
// spare ones included, is defined.
struct BlendTargetDesc
{
    uint8_t writeMask = 15; // bit 3 red, 2 green, 1 blue, 0 alpha
    uint8_t srcBlend = 1;
    uint8_t dstBlend = 0;
    uint8_t srcBlendAlpha = 1;
    uint8_t dstBlendAlpha = 0;
    uint8_t blendOp = 0;
    uint8_t blendOpAlpha = 0;
    uint8_t spare = 0;
};
struct BlendStateDesc
{
    BlendTargetDesc rt[8];
    uint32_t flags = 0; // bit 0 separate per target, bit 1 alpha to coverage
};
struct DepthStateDesc
{
    uint8_t depthWrite = 1;
    uint8_t depthFunc = 2;
};
struct StencilStateDesc
{
    uint8_t enabled = 0;
    uint8_t readMask = 255;
    uint8_t writeMask = 255;
    uint8_t spare = 0;
    uint8_t frontFunc = 8, frontPass = 0, frontFail = 0, frontZFail = 0;
    uint8_t backFunc = 8, backPass = 0, backFail = 0, backZFail = 0;
};
struct RasterStateDesc
{
    int32_t cullMode = 2;
    int32_t depthBias = 0;
    float slopeScaledDepthBias = 0.0f;
};
static_assert(sizeof(BlendStateDesc) == 68 && sizeof(DepthStateDesc) == 2 && sizeof(StencilStateDesc) == 12 &&
              sizeof(RasterStateDesc) == 12);

// Device objects, defined by each device.
struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceStencilState;
struct DeviceRasterState;
class VertexDeclaration;
struct VertexChannelLayout;
struct VertexStreamSource;
struct DrawBuffersRange;
class GpuProgram;
class GpuProgramParameters;
struct GpuProgramHolder;
struct GpuSkinningInfo;
struct SkinSourceData;
struct SkinOnGpuSource;
class DynamicGeometryBuffer;
struct DynamicGeometryChunkHandle;
struct DynamicBatchRecord;
struct DynamicBatchVertexSource;
struct ChannelInfo;
class DisplayList;
struct ComputeProgramHandle
{
    void* object = nullptr;
};
struct ComputeBufferHandle
{
    void* object = nullptr;
};
struct ComputeConstantBufferHandle
{
    void* object = nullptr;
};
static_assert(sizeof(ComputeProgramHandle) == sizeof(void*) && sizeof(ComputeBufferHandle) == sizeof(void*) &&
                  sizeof(ComputeConstantBufferHandle) == sizeof(void*),
              "compute handles are pointer-sized");
class ComputeShader;
struct ComputeKernelRecord;
struct GfxDeviceStateSnapshot;
struct JobFenceRecord;
class RefCounted;
struct JobGroupHandle;
class PropertyValueSheet;
// The shared holder of property values is the sheet itself.
using SharedPropertyValues = PropertyValueSheet;

class GfxDevice;

// One graphics job: the device it runs on is stored into it before its
// function runs; its completion runs after and may free the record, which
// its runner then no longer touches.
struct GraphicsJobRecord
{
    virtual ~GraphicsJobRecord() = default;
    virtual int32_t Complete() = 0;
    GfxDevice* device = nullptr;
};

using GraphicsJobFunction = void (*)(GraphicsJobRecord* record, void* userData);

// The graphics API's own objects that a library outside the engine needs to
// work on the device's queue (Vulkan: the instance, physical device, device,
// its first queue and that queue's family), each as a 64-bit value.
struct GfxNativeDeviceHandles
{
    uint64_t instance = 0;
    uint64_t physicalDevice = 0;
    uint64_t device = 0;
    uint64_t queue = 0;
    uint32_t queueFamilyIndex = 0;
};

// What the player shell hands over for the back buffer of a device that
// presents through a swap chain of its own; the Vulkan device keeps it so that
// its swap chain can re-create itself.
struct SwapChainParams
{
    // The X11 Display* and Window the player renders into.
    void* display = nullptr;
    unsigned long window = 0;
    int32_t windowWidth = 0;
    int32_t windowHeight = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t shellValue = 0;
    uint8_t shellFlags[2] = {};
    // 0: no vertical sync.
    int32_t vSyncCount = 0;
    int32_t samples = 1;
};

using NativePluginCallback = void (*)(int32_t eventID);
using NativePluginCallbackWithData = void (*)(void* userData);
using DynamicBatchJobFunction = void (*)(void* jobData, unsigned index);
using DynamicBatchCompletion = void (*)(void* jobData);
struct JobGroupHandle;
using DynamicBatchFenceCallback = void (*)(JobGroupHandle* fence);
using DynamicBatchRecordJob = void (*)(void* record);

// One job's share of a geometry-job chunk: where its vertices and indices go
// (filled by ScheduleGeometryJobs) and how many of them it writes.
struct GeometryJobDescriptor
{
    void* vertexDestination = nullptr;
    uint16_t* indexDestination = nullptr;
    int32_t vertexCount = 0;
    int32_t indexCount = 0;
    int32_t stride = 0;
};
// Runs once per descriptor with that job's data.
using GeometryJobFunction = void (*)(void* jobData, GeometryJobDescriptor* descriptor);
// Runs once after every job, with the whole data array.
using GeometryJobCleanup = void (*)(void** jobData);

// Where ReadbackImage writes: pixels of an image in memory (the caller's
// image view), rows bottom-up as the device reads them.
struct GfxImageDestination
{
    uint8_t* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0;
    int32_t format = 0;
};

// The tile size of a sparse texture.
struct SparseTextureInfo
{
    int32_t tileWidth = 1;
    int32_t tileHeight = 1;
};
