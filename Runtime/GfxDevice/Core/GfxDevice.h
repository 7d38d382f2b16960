#pragma once

#include <cstdint>
#include <set>
#include <type_traits>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Jobs/JobScheduler.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/GfxDevice/Core/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/Core/GfxDeviceBatching.h"
#include "Runtime/GfxDevice/Core/GfxDeviceOperationMacros.h"
#include "Runtime/GfxDevice/Core/GfxDeviceStats.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"

// What the base class does for an operation.
enum GfxDeviceBaseKind : uint8_t
{
    kGfxBasePure = 0,
    kGfxBaseNoop = 1,
    kGfxBaseImpl = 2
};

// The operations by slot of the virtual table.
enum GfxDeviceOperation : int32_t
{
    kGfxOpDestructor = 0,
#define GFX_OP(slot, base, client, Ret, Name, ...) kGfxOp_##Name = slot,
#include "Runtime/GfxDevice/Core/GfxDeviceOperations.def"
    kGfxOperationCount
};
// Slots 0 to 230 are every device's; 231 and 232 are those of the devices
// that can run behind the threaded client.
constexpr int kGfxDeviceCommonOperationCount = 231;
static_assert(kGfxOp_SetRenderTargets == kGfxDeviceCommonOperationCount - 1);

// Name and base kind of each slot (entry 0 is the destructor).
const char* GetGfxDeviceOperationName(int slot);
GfxDeviceBaseKind GetGfxDeviceOperationBaseKind(int slot);

// The result of an operation that does nothing: 0, false, null or an empty record.
template <typename T> inline T GfxNoopResult()
{
    if constexpr (!std::is_void_v<T>)
        return T{};
}

class JobSubmitBatch;
struct ImmediateModeState;

// The state every device carries (the flag word mirrored into built-in
// vector 111 and the words the snapshot copies are here too).
struct GfxDeviceRenderTargetWords
{
    uint8_t insideFrame = 0;
    uint8_t spare1 = 0;
    uint8_t spare2 = 0;
    int32_t cubemapFace = -1;
    int32_t mipLevel = 0;
    int32_t depthSlice = 0;
    int32_t flagWord = 0;
};

// A copy of the built-in parameter state, taken and applied by
// GetStateSnapshot and SetStateSnapshot.
struct GfxDeviceStateSnapshot
{
    BuiltinShaderParamValues builtins;
    Matrix4x4f world;
    Matrix4x4f sourceProjection;
    Matrix4x4f worldView;
    int32_t worldViewDirty;
    GfxDeviceRenderTargetWords renderTarget;
    int32_t stereoConstants;
    uint8_t invertProjection;
    uint8_t userBackface;
    int32_t cachedWord;
    int32_t snapshotWords[2];
};

// The kinds of stereo matrix the base stores, by the number callers pass.
enum StereoMatrixKind : int32_t
{
    kStereoMatrixProjection = 0,
    kStereoMatrixView = 1,
    kStereoMatrixViewProjection = 3,
    kStereoMatrixWorldToCamera = 4,
    kStereoMatrixCameraToWorld = 5,
    kStereoMatrixCameraProjection = 16,
    kStereoMatrixCameraInvProjection = 17
};

// The one interface through which the engine renders. Its virtual operations
// are generated from GfxDeviceOperations.def; the base implementations live
// in GfxDevice.cpp and GfxDeviceSurfaces.cpp.
class GfxDevice
{
public:
    explicit GfxDevice(MemoryLabel label);
    virtual ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

#define GFX_DECLARE_PURE(Ret, Name, Params, Types) virtual Ret Name(Params) = 0;
#define GFX_DECLARE_IMPL(Ret, Name, Params, Types) virtual Ret Name(Params);
#define GFX_DECLARE_NOOP(Ret, Name, Params, Types)                                                                     \
    virtual Ret Name(Types)                                                                                            \
    {                                                                                                                  \
        return GfxNoopResult<Ret>();                                                                                   \
    }
#define GFX_OP(slot, base, client, Ret, Name, ...)                                                                     \
    GFX_DECLARE_##base(Ret, Name, GFX_PARAMS(__VA_ARGS__), GFX_TYPES(__VA_ARGS__))
#include "Runtime/GfxDevice/Core/GfxDeviceOperations.def"
#undef GFX_DECLARE_PURE
#undef GFX_DECLARE_IMPL
#undef GFX_DECLARE_NOOP

    // Not virtual: stores mip, face and slice, then calls SetRenderTargets.
    void SetRenderTargetsAndRecord(const RenderTargetSetup* setup);
    // Record copies of a surface (render-texture code).
    RenderSurface* CreateRenderSurfaceCopy(const RenderSurface* source);
    RenderSurface* CreateRenderSurfaceCopyWithTexture(DeviceTextureId texture, const RenderSurface* source);

    // Bit 0 releases the device resources of every render texture, bit 1
    // reports that shaders cannot be reloaded, bit 2 uploads every loaded
    // texture again.
    void ReloadGraphicsResources(uint32_t flags);

    // The device's list of live buffers.
    void RegisterBuffer(GfxBuffer* buffer);
    void UnregisterBuffer(GfxBuffer* buffer);
    GfxBuffer* GetFirstLiveBuffer() const
    {
        return m_LiveBuffers;
    }

    // Hands a packed texture section (count, then count entries of 12 bytes) to
    // the device's SetTextures; answers the position after the section.
    static const uint8_t* ApplyTextureBindings(const uint8_t* section, GfxDevice& device, int32_t shaderStage);
    // Submits a job after the dependency with a fence that the device keeps
    // until ReleasePendingObjects; the pointer stays valid until the next call.
    JobGroupHandle* SubmitPendingJob(void (*job)(void*), void* userData, JobGroupHandle dependency,
                                     JobSubmitBatch& batch);

    // Waits for the jobs of the job-built chunk reserved by DynamicBatchBegin
    // and releases it with its reserved sizes; the dynamic geometry buffers
    // call it before they draw.
    void FinishPendingJobChunk();
    // The chunk the last geometry jobs write into (no vertex data when none).
    const DynamicGeometryChunkHandle& GetPendingGeometryChunk() const
    {
        return m_PendingJobChunk.chunk;
    }
    // One of three cached device buffers (kinds 0 and 1: 2 words an element,
    // kind 2: 7 words) with room for at least count elements; null when it
    // cannot be made.
    GfxBuffer* GetScratchBuffer(int32_t kind, int32_t count);
    // Frees the immediate-mode record and the cached buffers.
    void ReleaseSharedBuffers();

    DynamicGeometryBuffer* GetDynamicGeometryBuffer();
    void DestroyDynamicGeometryBuffer();

    // Whether a device that recycles at present did so since the frame
    // maintenance last asked; asking clears it. A frame that presents
    // nothing (batch mode renders its cameras directly) ends in the
    // maintenance instead.
    void MarkRecycledAtPresent()
    {
        m_RecycledAtPresent = true;
    }
    bool TakeRecycledAtPresent()
    {
        const bool recycled = m_RecycledAtPresent;
        m_RecycledAtPresent = false;
        return recycled;
    }

    GraphicsApiKind GetRenderer() const
    {
        return m_Renderer;
    }
    MemoryLabel GetMemoryLabel() const
    {
        return m_MemoryLabel;
    }
    BuiltinShaderParamValues& GetBuiltinParamValues()
    {
        return m_BuiltinParamValues;
    }
    const BuiltinShaderParamValues& GetBuiltinParamValues() const
    {
        return m_BuiltinParamValues;
    }
    GfxDeviceStats& GetFrameStats()
    {
        return m_Stats;
    }
    int32_t GetMaxQueuedFrames() const
    {
        return m_MaxQueuedFrames;
    }
    uint32_t GetTransformDirtyBits() const
    {
        return m_TransformDirtyBits;
    }
    bool GetInvertProjectionMatrix() const
    {
        return m_InvertProjectionMatrix != 0;
    }
    bool GetUserBackfaceMode() const
    {
        return m_UserBackface != 0;
    }
    bool IsInsideFrame() const
    {
        return m_RenderTarget.insideFrame != 0;
    }
    const GfxDeviceRenderTargetWords& GetRenderTargetWords() const
    {
        return m_RenderTarget;
    }
    const Vector4f& GetPerTargetBuiltinVector(int index) const
    {
        return m_PerTargetVectors[index & 1];
    }
    bool GetSinglePassStereo() const
    {
        return m_SinglePassStereo != 0;
    }
    void SetSinglePassStereoFlag(bool on)
    {
        m_SinglePassStereo = on ? 1 : 0;
    }
    // Bytes of the render textures created on this device (memory statistics).
    int64_t GetRenderTextureBytes() const
    {
        return m_RenderTextureBytes;
    }
    void AddRenderTextureBytes(int64_t bytes)
    {
        m_RenderTextureBytes += bytes;
    }

protected:
    // The start of a device that answers from its records (the null device,
    // the Direct3D family before its API device is made): state invalidated,
    // frame stats reset, renderer kGfxApiNull, no frame limit, and the given
    // records, reset to no API surface, as the back buffer.
    void StartFromRecords(RenderSurface& backBufferColor, RenderSurface& backBufferDepth);

    MemoryLabel m_MemoryLabel;
    BuiltinShaderParamValues m_BuiltinParamValues;
    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_SourceProjection;
    Matrix4x4f m_WorldViewMatrix;
    int32_t m_WorldViewDirty = 1;
    GfxDeviceStats m_Stats;
    GfxDeviceStats m_SavedStats;
    GfxDeviceRenderTargetWords m_RenderTarget;
    int32_t m_StereoConstants = 0;
    int32_t m_ClearedWords[3] = {};
    int32_t m_SnapshotWords[2] = {};
    int32_t m_StencilRefBits = 0;
    uint8_t m_InvertProjectionMatrix = 0;
    uint8_t m_UserBackface = 0;
    int32_t m_CachedWord = -1;
    uint32_t m_TransformDirtyBits = 0;
    GraphicsApiKind m_Renderer = kGfxApiNone;
    int32_t m_MaxQueuedFrames = -1;
    int32_t m_ClearedWord = 0;
    RenderSurface* m_BackBufferColor = nullptr;
    RenderSurface* m_BackBufferDepth = nullptr;
    ImmediateModeState* m_Immediate = nullptr;
    DynamicArray<JobGroupHandle> m_PendingFences;
    DynamicArray<JobGroupHandle*> m_PendingFencesSecond;
    DynamicGeometryBuffer* m_DynamicGeometryBuffer = nullptr;
    DynamicBatchingState m_Batching;
    DynamicArray<DynamicBatchChannel> m_JobChannels{kMemGfxDevice};
    PendingJobChunk m_PendingJobChunk;
    bool m_RecycledAtPresent = false;
    GfxBuffer* m_ScratchBuffers[3] = {};
    int32_t m_ScratchCounts[3] = {};
    GfxBuffer* m_LiveBuffers = nullptr;
    std::set<uint32_t> m_ResourceIds;
    float m_DepthBias = 0.0f;
    int64_t m_RenderTextureBytes = 0;
    float m_SlopeDepthBias = 0.0f;
    Matrix4x4f m_StereoMatrices[8][2];
    Vector4f m_PerTargetVectors[2];
    int32_t m_SinglePassStereo = 0;
};

// The stereo kinds' storage rows, in order: projection, view, (unused),
// view-projection, camera projection, inverse camera projection,
// world-to-camera, camera-to-world; -1 for a kind the base does not keep.
int GetStereoMatrixRow(int32_t kind);

// Binds surfaces of the device's own (back buffers, extra displays, copies):
// the surfaces' pending load and store actions go into the record (colour 0's
// and the depth surface's, the ones the record carries) and are reset to 0 on
// every surface. At most 8 colour surfaces are used; null colour or depth
// surfaces stay null.
void SetRenderTargetsFromSurfaces(GfxDevice& device, int colorCount, RenderSurface* const* colors, RenderSurface* depth,
                                  int mipLevel, int cubeFace, int depthSlice, int flags);
