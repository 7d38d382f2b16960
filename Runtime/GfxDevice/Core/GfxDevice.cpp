/*
 * Implements the base part of a render device: it keeps the matrices, built-in shader values,
 * frame counts and live-buffer list, and gives default behaviour that a derived device can
 * override. Matrices from callers land in m_BuiltinParamValues, the projection converted to device
 * conventions on the way, and their products are refreshed at once or on a later read. Setting the
 * view puts the world matrix back to identity, so the order is projection, view, then world.
 * Submitted jobs leave fences here, which ReleasePendingObjects and the destructor wait on.
 * Snapshots carry the core of this state from one device to another.
 */
#include "Runtime/GfxDevice/Core/GfxDevice.h"

#include <cstring>

#include "Runtime/Devices/VR/VRDeviceInterface.h"
#include "Runtime/Foundation/Jobs/JobBatch.h"
#include "Runtime/Foundation/Jobs/JobGroup.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Foundation/Utilities/RefCounted.h"
#include "Runtime/GfxDevice/Core/ActiveRenderTargets.h"
#include "Runtime/GfxDevice/Core/DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/Core/GfxAsyncUpload.h"
#include "Runtime/GfxDevice/Core/GfxDeviceImmediate.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"
#include "Runtime/Shell/Loop/TimeSource.h"

namespace
{
struct OperationInfo
{
    int slot;
    const char* name;
    GfxDeviceBaseKind base;
};

// These names match the base column of the operation list. The class declaration pastes that word
// into a macro name, while the table below needs it as a value.
constexpr GfxDeviceBaseKind PURE = kGfxBasePure;
constexpr GfxDeviceBaseKind NOOP = kGfxBaseNoop;
constexpr GfxDeviceBaseKind IMPL = kGfxBaseImpl;

constexpr OperationInfo kOperations[] = {
    {0, "~GfxDevice", IMPL},
#define GFX_OP(slot, base, client, Ret, Name, ...) {slot, #Name, base},
#include "Runtime/GfxDevice/Core/GfxDeviceOperations.def"
};

// The list is in slot order without gaps.
constexpr bool SlotsInOrder()
{
    for (int i = 0; i < int(sizeof(kOperations) / sizeof(kOperations[0])); ++i)
        if (kOperations[i].slot != i)
            return false;
    return true;
}
// The lookups below index kOperations with the slot itself, so an entry out of place would answer
// for the wrong operation. If slot 7 were left out, slot 8 would sit at index 7 and the build
// would stop here.
static_assert(SlotsInOrder(), "the operation list must hold every slot in order");
// Ties the table's length to the bound that the lookups test, so a slot below kGfxOperationCount
// has an entry.
static_assert(sizeof(kOperations) / sizeof(kOperations[0]) == kGfxOperationCount);

// One lock for the whole process, not one for each device; it guards the making of a device's
// dynamic geometry buffer on first use.
CriticalSection s_DynamicGeometryLock;
} // namespace

SORVI_DEFINE_SEAM(GenericDynamicGeometryBufferSeam, GenericDynamicGeometryBufferInterface,
                  NullGenericDynamicGeometryBufferInterface, GfxDevice, kRequired)
SORVI_DEFINE_SEAM(VertexDeclarationSourceSeam, VertexDeclarationSourceInterface, NullVertexDeclarationSourceInterface,
                  GfxDevice, kRequired)
SORVI_DEFINE_SEAM(GfxAsyncUploadSeam, GfxAsyncUploadInterface, NullGfxAsyncUploadInterface, GfxDevice, kRequired)

const char* GetGfxDeviceOperationName(int slot)
{
    // A slot outside the table gives an empty string rather than null, so the result can be
    // printed directly.
    return slot >= 0 && slot < kGfxOperationCount ? kOperations[slot].name : "";
}

GfxDeviceBaseKind GetGfxDeviceOperationBaseKind(int slot)
{
    // A slot outside the table reads as pure, the kind that has no base behaviour.
    return slot >= 0 && slot < kGfxOperationCount ? kOperations[slot].base : kGfxBasePure;
}

DynamicGeometryBuffer* CreateGenericDynamicGeometryBuffer(GfxDevice* device, int32_t mode, int32_t vertexBytes,
                                                          int32_t indexBytes)
{
    return GenericDynamicGeometryBufferSeam()->Create(device, mode, vertexBytes, indexBytes);
}

VertexDeclaration* GetDynamicVertexDeclaration(GfxDevice& device, const DynamicVertexLayout& layout,
                                               uint32_t channelMask)
{
    return VertexDeclarationSourceSeam()->GetDeclaration(device, layout, channelMask);
}

// The kinds are sparse and the rows dense, so a kind must not index m_StereoMatrices directly:
// kind 4 (world to camera) is row 6, kind 16 (camera projection) is row 4, and kind 17 would lie
// far beyond the eight rows.
int GetStereoMatrixRow(int32_t kind)
{
    switch (kind)
    {
    case kStereoMatrixProjection:
        return 0;
    case kStereoMatrixView:
        return 1;
    case kStereoMatrixViewProjection:
        return 3;
    case kStereoMatrixCameraProjection:
        return 4;
    case kStereoMatrixCameraInvProjection:
        return 5;
    case kStereoMatrixWorldToCamera:
        return 6;
    case kStereoMatrixCameraToWorld:
        return 7;
    default:
        return -1;
    }
}

BuiltinShaderParamValues::BuiltinShaderParamValues()
{
    for (Vector4f& v : vectors)
        v = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    // Only x is written, so this has to follow the zero fill: vectors 8 to 15 start as (1, 0, 0,
    // 0).
    for (int i = 8; i < 16; ++i)
        vectors[i].x = 1.0f;
    for (BuiltinTextureEntry& t : textures)
        t = BuiltinTextureEntry{0, {0, 1, 0, -1}};
}

GfxDevice::GfxDevice(MemoryLabel label) : m_MemoryLabel(label), m_PendingFences(label), m_PendingFencesSecond(label)
{
    m_WorldMatrix.SetIdentity();
    m_SourceProjection.SetIdentity();
    m_WorldViewMatrix.SetIdentity();
    for (Vector4f& v : m_PerTargetVectors)
        v = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    // The derived device is not constructed yet, so a virtual call through this pointer would not
    // reach its overrides during this call.
    m_Immediate = CreateImmediateModeState(this);
}

GfxDevice::~GfxDevice()
{
    // Jobs may still write into mapped buffers and chunks: wait for them (the
    // derived device that could end the writes is already gone).
    for (DynamicBatchChannel& channel : m_JobChannels)
        WaitForJobGroup(channel.fence);
    if (m_PendingJobChunk.pending)
        WaitForJobGroup(m_PendingJobChunk.fence);
    // The copies and the geometry buffer may go only after the waits above, since a running job
    // could still be writing to them.
    DestroyDynamicBatchJobCopies(m_Batching.jobCopies);
    DestroyDynamicGeometryBuffer();
    DestroyImmediateModeState(m_Immediate);
    m_Immediate = nullptr;
    m_ResourceIds.clear();
}

// The device keeps pointers to both records and does not take ownership, so the caller must keep
// them alive for as long as the device uses them as its back buffer.
void GfxDevice::StartFromRecords(RenderSurface& backBufferColor, RenderSurface& backBufferDepth)
{
    InvalidateState();
    ResetFrameStats();
    m_SnapshotWords[0] = 0;
    m_SnapshotWords[1] = 0;
    m_Renderer = kGfxApiNull;
    m_MaxQueuedFrames = -1;
    InitBackBufferRecord(backBufferColor, true);
    InitBackBufferRecord(backBufferDepth, false);
    m_BackBufferColor = &backBufferColor;
    m_BackBufferDepth = &backBufferDepth;
}

// Puts cached state back to its start values, so that nothing remembered from before is taken as
// current. The immediate-mode record may be absent, hence the null test.
void GfxDevice::InvalidateState()
{
    m_UserBackface = 0;
    m_CachedWord = -1;
    if (m_Immediate != nullptr)
        m_Immediate->current.Reset();
}

// Plug-in code can change the graphics API's state behind the device's back, so the cache is
// dropped before the call and again in EndNativePluginCall.
void GfxDevice::BeginNativePluginCall()
{
    InvalidateState();
}

void GfxDevice::EndNativePluginCall()
{
    InvalidateState();
}

void GfxDevice::SetActiveTier(int32_t tier)
{
    // The tier goes into the shared capabilities record, not into this device, so other readers of
    // GetGraphicsCaps see it as well.
    GetGraphicsCaps().activeTier = tier;
}

void GfxDevice::SetMaxQueuedFrames(int32_t count)
{
    m_MaxQueuedFrames = count;
}

void GfxDevice::SetInvertProjectionMatrix(bool enable)
{
    // The code below flips signs in place, so running it twice for the same setting would undo the
    // flip.
    if (static_cast<uint8_t>(enable) == m_InvertProjectionMatrix)
        return;
    m_InvertProjectionMatrix = enable ? 1 : 0;
    m_BuiltinParamValues.vectors[kBuiltinVectorProjectionParams].x = enable ? -1.0f : 1.0f;
    Matrix4x4f& projection = m_BuiltinParamValues.matrices[kBuiltinMatrixProjection];
    projection[5] = -projection[5];
    projection[13] = -projection[13];
    // Bit value 2 marks a changed projection; SetViewMatrix raises bit value 1 for the view. The
    // source projection stays as the caller gave it.
    m_TransformDirtyBits |= 2;
    UpdateViewProjectionMatrix();
}

// Answers the number of job workers when the player settings turn graphics jobs on, and 1 when
// they are off or no settings exist. The argument has no effect.
int32_t GfxDevice::GetGraphicsJobCount(int32_t)
{
    const PlayerSettings* settings = GetPlayerSettings();
    if (settings != nullptr && settings->graphicsJobs)
        return GetJobWorkerCount();
    return 1;
}

int32_t GfxDevice::GetMaxGraphicsJobs()
{
    return 128;
}

void GfxDevice::SetStencilRefBits(int32_t bits)
{
    m_StencilRefBits = bits;
}

void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f* matrix, uint32_t transformType)
{
    SetWorldMatrix(matrix);
    // Bit value 4 of the type asks for inverted winding: type 5 turns it on, type 3 turns it off.
    SetInvertedWorldWinding((transformType & 4) != 0);
}

void GfxDevice::SetWorldMatrix(const Matrix4x4f* matrix)
{
    m_WorldMatrix = *matrix;
    // The world-view product is only marked stale; GetWorldViewMatrix computes it when someone
    // asks, so several world changes in a row cost one multiplication at most.
    m_WorldViewDirty = 1;
}

void GfxDevice::SetViewMatrix(const Matrix4x4f* matrix)
{
    Matrix4x4f* m = m_BuiltinParamValues.matrices;
    m[kBuiltinMatrixView] = *matrix;
    InvertMatrix4x4General3D(*matrix, m[kBuiltinMatrixInverseView]);
    // A new view discards the world matrix, so callers must set the world after the view, or their
    // objects are drawn untransformed.
    m_WorldMatrix.SetIdentity();
    // Uses the projection already stored, in its converted form. If the projection changes later,
    // UpdateViewProjectionMatrix has to run to bring this product up to date.
    MultiplyMatrices4x4(m[kBuiltinMatrixProjection], m[kBuiltinMatrixView], m[kBuiltinMatrixViewProjection]);
    m_TransformDirtyBits |= 1;
    m_WorldViewDirty = 1;
    if (m_SinglePassStereo != 0)
    {
        SetStereoMatrix(0, kStereoMatrixView, matrix);
        SetStereoMatrix(1, kStereoMatrixView, matrix);
    }
}

namespace
{
// Converts a projection in place on the device that executes the commands.
void ConvertProjection(GfxDevice& self, Matrix4x4f& matrix, bool invert)
{
    // When no real device exists, the calling device does the conversion itself.
    GfxDevice* real = GetRealGfxDevice();
    (real != nullptr ? real : &self)
        ->CalculateDeviceProjectionMatrix(&matrix, GetGraphicsCaps().usesOpenGLConventions, invert);
}
} // namespace

// Keeps two forms: the converted matrix among the built-in values and the caller's own in
// m_SourceProjection. The view-projection product is not touched here; SetViewMatrix or
// UpdateViewProjectionMatrix refreshes it.
void GfxDevice::SetProjectionMatrix(const Matrix4x4f* matrix)
{
    Matrix4x4f& projection = m_BuiltinParamValues.matrices[kBuiltinMatrixProjection];
    projection = *matrix;
    ConvertProjection(*this, projection, m_InvertProjectionMatrix != 0);
    m_SourceProjection = *matrix;
    m_TransformDirtyBits |= 2;
    if (m_SinglePassStereo != 0)
    {
        // Each eye gets the caller's matrix, not the converted one, because SetStereoMatrix
        // converts projections itself and a second conversion would spoil the depth range.
        SetStereoMatrix(0, kStereoMatrixProjection, matrix);
        SetStereoMatrix(1, kStereoMatrixProjection, matrix);
    }
}

void GfxDevice::UpdateViewProjectionMatrix()
{
    Matrix4x4f* m = m_BuiltinParamValues.matrices;
    MultiplyMatrices4x4(m[kBuiltinMatrixProjection], m[kBuiltinMatrixView], m[kBuiltinMatrixViewProjection]);
}

void GfxDevice::SetStereoMatrix(int32_t eye, int32_t kind, const Matrix4x4f* matrix)
{
    // Only eye 1 uses the second slot; other values, 2 included, use the first.
    const int e = eye == 1 ? 1 : 0;
    const int row = GetStereoMatrixRow(kind);
    // View-projection has a row but cannot be set from outside, because it is computed from the
    // other two. An unknown kind reports the same error and changes nothing.
    if (row < 0 || kind == kStereoMatrixViewProjection)
    {
        ErrorString("Trying to set an unsupported stereo matrix.");
        return;
    }
    m_StereoMatrices[row][e] = *matrix;
    // A projection is converted in place after the copy. Only a new view recomputes the eye's
    // view-projection in row 3, so for each eye the projection goes first and the view second.
    if (kind == kStereoMatrixProjection)
        ConvertProjection(*this, m_StereoMatrices[0][e], m_InvertProjectionMatrix != 0);
    else if (kind == kStereoMatrixView)
        MultiplyMatrices4x4(m_StereoMatrices[0][e], m_StereoMatrices[1][e], m_StereoMatrices[3][e]);
    // With single-pass stereo, eye 2 stands for both eyes. The nested calls pass 0 and 1, so they
    // do not come back into this branch.
    if (m_SinglePassStereo != 0 && eye == 2)
    {
        SetStereoMatrix(0, kind, matrix);
        SetStereoMatrix(1, kind, matrix);
    }
}

// View-projection can be read here although it cannot be set, and a projection comes back in its
// converted form. For an unknown kind the output is left as it was.
void GfxDevice::GetStereoMatrix(int32_t eye, int32_t kind, Matrix4x4f* outMatrix)
{
    const int row = GetStereoMatrixRow(kind);
    if (row < 0)
    {
        ErrorString("Trying to get an unsupported stereo matrix.");
        return;
    }
    *outMatrix = m_StereoMatrices[row][eye == 1 ? 1 : 0];
}

void GfxDevice::SetBuiltinVector(int32_t index, const Vector4f* value)
{
    // Only the lowest bit of the index counts, as in GetPerTargetBuiltinVector: index 110 is
    // stored in entry 0 and index 111 in entry 1.
    m_PerTargetVectors[index & 1] = *value;
}

// Multiplies view by world only if either changed since the last call. The pointer leads to the
// device's own member, so its contents change with a later call; copy the matrix to keep it.
const Matrix4x4f* GfxDevice::GetWorldViewMatrix()
{
    if (m_WorldViewDirty != 0)
    {
        MultiplyMatrices4x4(m_BuiltinParamValues.matrices[kBuiltinMatrixView], m_WorldMatrix, m_WorldViewMatrix);
        m_WorldViewDirty = 0;
    }
    return &m_WorldViewMatrix;
}

const Matrix4x4f* GfxDevice::GetWorldMatrix()
{
    return &m_WorldMatrix;
}

const Matrix4x4f* GfxDevice::GetViewMatrix()
{
    return &m_BuiltinParamValues.matrices[kBuiltinMatrixView];
}

const Matrix4x4f* GfxDevice::GetSourceProjectionMatrix()
{
    return &m_SourceProjection;
}

const Matrix4x4f* GfxDevice::GetDeviceProjectionMatrix()
{
    return &m_BuiltinParamValues.matrices[kBuiltinMatrixProjection];
}

// Works in place and is not repeatable: a second call on the same matrix would convert it again.
// Under OpenGL conventions the matrix is left alone, even when invert is set.
void GfxDevice::CalculateDeviceProjectionMatrix(Matrix4x4f* matrix, bool openGLConventions, bool invert)
{
    if (openGLConventions)
        return;
    Matrix4x4f& m = *matrix;
    if (invert)
    {
        // Elements 1, 5, 9 and 13 form the y row of a column-major matrix; negating them turns the
        // image upside down.
        m[1] = -m[1];
        m[5] = -m[5];
        m[9] = -m[9];
        m[13] = -m[13];
    }
    // Maps clip depth from -w..w to 0..w by z' = z * scale + w * 0.5. With scale 0.5, z = -w gives
    // 0 and z = w gives w; with reversed depth, -0.5, the same inputs give w and 0.
    const float scale = GetGraphicsCaps().usesReverseZ ? -0.5f : 0.5f;
    for (int c = 0; c < 4; ++c)
        m[4 * c + 2] = m[4 * c + 2] * scale + m[4 * c + 3] * 0.5f;
}

void GfxDevice::ApplyShaderPropertiesShared(SharedPropertyValues* values)
{
    // A shared sheet starts with its property sheet.
    ApplyShaderProperties(values);
}

GpuProgram* GfxDevice::CreateGpuProgram(int32_t programType, const char* source, GpuProgramHolder* holder)
{
    // The real device's API decides, whatever device this is.
    return ::CreateGpuProgram(programType, source, holder);
}

void GfxDevice::DestroyGpuProgram(GpuProgram* program)
{
    delete program;
}

void GfxDevice::DestroyGpuProgramParameters(GpuProgramParameters* parameters)
{
    delete parameters;
}

// Blocks until the jobs from SubmitPendingJob are done, then frees their fences, so pointers which
// that method returned are no longer valid.
void GfxDevice::ReleasePendingObjects()
{
    for (size_t i = 0; i < m_PendingFences.Size(); ++i)
        WaitForJobGroup(m_PendingFences[i]);
    m_PendingFences.ClearDealloc();
    const PlayerSettings* settings = GetPlayerSettings();
    if (settings != nullptr && settings->graphicsJobs)
        EndGraphicsJobsFrame();
}

void GfxDevice::AddBatchingStat()
{
    ++m_Stats.GetCounters().batchedDrawCalls;
}

// Gives up one reference, so the object may be gone afterwards unless someone else holds another.
// Null is accepted, here and in the two methods below.
void GfxDevice::ReleaseSharedVertexData(RefCounted* object)
{
    if (object != nullptr)
        object->Release();
}

void GfxDevice::ReleaseSharedTextureData(RefCounted* object)
{
    if (object != nullptr)
        object->Release();
}

void GfxDevice::ReleaseSharedJobData(RefCounted* object)
{
    if (object != nullptr)
        object->Release();
}

SparseTextureInfo GfxDevice::CreateSparseTexture(DeviceTextureId, int32_t, int32_t, int32_t, int32_t)
{
    return SparseTextureInfo{1, 1};
}

void GfxDevice::PresentFrameEx(int32_t)
{
    PresentFrame();
}

void GfxDevice::SetDynamicGeometryFrame(int32_t frame)
{
    // Asking for the buffer creates it if needed, so the first frame call may already allocate it.
    if (DynamicGeometryBuffer* buffer = GetDynamicGeometryBuffer())
        buffer->BeginFrame(frame);
}

DynamicGeometryBuffer* GfxDevice::GetDynamicGeometryBuffer()
{
    if (m_DynamicGeometryBuffer == nullptr)
    {
        CriticalSection::AutoLock guard(s_DynamicGeometryLock);
        // Tested again under the lock, because another thread may have made the buffer while this
        // one waited; otherwise a second buffer would replace the first and leak it.
        if (m_DynamicGeometryBuffer == nullptr)
            m_DynamicGeometryBuffer = CreateDynamicGeometryBuffer();
    }
    return m_DynamicGeometryBuffer;
}

void GfxDevice::DestroyDynamicGeometryBuffer()
{
    delete m_DynamicGeometryBuffer;
    // Cleared so that a later GetDynamicGeometryBuffer makes a new buffer instead of handing out
    // the deleted one.
    m_DynamicGeometryBuffer = nullptr;
}

bool GfxDevice::HandleInvalidState()
{
    return true;
}

void GfxDevice::ResetFrameStats()
{
    m_Stats.Reset();
}

void GfxDevice::StartFrameTimer()
{
    m_Stats.StartTimer(GetHighResolutionTime());
}

void GfxDevice::StopFrameTimer()
{
    m_Stats.StopTimer(GetHighResolutionTime());
}

void GfxDevice::SaveFrameStats()
{
    m_SavedStats.CopySavedPart(m_Stats);
}

// Writes the part kept by SaveFrameStats back over the current counts, so what was added to that
// part in between is dropped.
void GfxDevice::RestoreFrameStats()
{
    m_Stats.CopySavedPart(m_SavedStats);
}

void GfxDevice::SetGlobalDepthBias(float bias, float slopeBias)
{
    m_DepthBias = bias;
    m_SlopeDepthBias = slopeBias;
}

void GfxDevice::GetGlobalDepthBias(float* outBias, float* outSlopeBias)
{
    *outBias = m_DepthBias;
    *outSlopeBias = m_SlopeDepthBias;
}

int32_t GfxDevice::GetDefaultFloatRenderTextureFormat()
{
    return 2;
}

RenderSurface* GfxDevice::GetRealRenderSurface(RenderSurface* surface)
{
    return surface;
}

void GfxDevice::IssuePluginEvent(int32_t)
{
    // STAND-IN: GfxDevice::IssuePluginEvent: no native plug-in render-event dispatch; does nothing
}

// The cached state is invalidated on both sides even when the callback is null.
void GfxDevice::InvokeNativePluginCallback(NativePluginCallbackWithData callback, void* userData)
{
    BeginNativePluginCall();
    if (callback != nullptr)
        callback(userData);
    EndNativePluginCall();
}

// The data pointer is not followed: it carries a number, of which the low 32 bits are passed on.
// The result is null whether or not a VR device exists.
void* GfxDevice::ForwardToVRDevice(int32_t command, void* data)
{
    // A render-thread event of the VR layer, here on the rendering thread.
    if (VRDeviceInterface* vr = GetVRDeviceInterface())
        vr->OnRenderThreadEvent(command, uint32_t(reinterpret_cast<uintptr_t>(data)));
    return nullptr;
}

int32_t GfxDevice::GetGpuCount()
{
    return 1;
}

void GfxDevice::AsyncResourceUpload(int32_t timeSliceMs, int32_t bufferSizeMB, bool persistentBuffer)
{
    GfxAsyncUploadSeam()->RunSlice(this, timeSliceMs, bufferSizeMB, persistentBuffer ? 1 : 0);
}

void GfxDevice::SyncAsyncResourceUpload(int32_t timeSliceMs, uint32_t fence, uint32_t request, int32_t bufferSizeMB)
{
    GfxAsyncUploadInterface& uploads = GfxAsyncUploadSeam().Get();
    // Uploads run on the calling thread, slice after slice, until the request is finished, so this
    // call can block for long. With the null implementation nothing is ever unfinished and the
    // loop ends at once.
    while (uploads.IsUnfinished(fence, request))
        uploads.RunSlice(this, 2, bufferSizeMB, timeSliceMs);
}

bool GfxDevice::RecycleAtPresent()
{
    return true;
}

// Must list the same fields as SetStateSnapshot. The stereo matrices, depth bias and stencil
// reference are not part of the snapshot.
void GfxDevice::GetStateSnapshot(GfxDeviceStateSnapshot* out)
{
    out->builtins = m_BuiltinParamValues;
    out->world = m_WorldMatrix;
    out->sourceProjection = m_SourceProjection;
    out->worldView = m_WorldViewMatrix;
    out->worldViewDirty = m_WorldViewDirty;
    out->renderTarget = m_RenderTarget;
    out->stereoConstants = m_StereoConstants;
    out->invertProjection = m_InvertProjectionMatrix;
    out->userBackface = m_UserBackface;
    out->cachedWord = m_CachedWord;
    out->snapshotWords[0] = m_SnapshotWords[0];
    out->snapshotWords[1] = m_SnapshotWords[1];
}

void GfxDevice::SetStateSnapshot(const GfxDeviceStateSnapshot* in)
{
    m_BuiltinParamValues = in->builtins;
    m_WorldMatrix = in->world;
    m_SourceProjection = in->sourceProjection;
    m_WorldViewMatrix = in->worldView;
    // The stale mark travels with the product, so a world-view matrix that was out of date when
    // taken is recomputed on the receiving device.
    m_WorldViewDirty = in->worldViewDirty;
    m_RenderTarget = in->renderTarget;
    m_StereoConstants = in->stereoConstants;
    m_InvertProjectionMatrix = in->invertProjection;
    m_UserBackface = in->userBackface;
    m_CachedWord = in->cachedWord;
    m_SnapshotWords[0] = in->snapshotWords[0];
    m_SnapshotWords[1] = in->snapshotWords[1];
}

void GfxDevice::CopyStateFrom(GfxDevice* other)
{
    // Several plain fields have no initial value, so a field that GetStateSnapshot did not fill
    // would pass garbage on to this device.
    GfxDeviceStateSnapshot snapshot;
    other->GetStateSnapshot(&snapshot);
    SetStateSnapshot(&snapshot);
}

// This base version starts no parallel work: it runs the jobs one by one on the calling thread, in
// record order, and each is completed before the next begins. The result is that of the last
// record, or 0 when count is 0.
int32_t GfxDevice::ExecuteAsync(int32_t count, GraphicsJobFunction jobFunction, GraphicsJobRecord** records,
                                void* userData, JobGroupHandle* fence)
{
    // The wait leaves the caller's handle uncleared, so the caller can still use it afterwards.
    if (fence != nullptr)
        WaitForJobGroupNoClear(*fence);
    int32_t result = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        GraphicsJobRecord* record = records[i];
        // Set before the job runs, since the job receives only the record and the user data.
        record->device = this;
        if (jobFunction != nullptr)
            jobFunction(record, userData);
        result = record->Complete();
    }
    return result;
}

void GfxDevice::ReloadGraphicsResources(uint32_t flags)
{
    GfxDeviceModuleInterface& modules = GfxDeviceModuleSeam().Get();
    if ((flags & 1) != 0)
        modules.ReleaseRenderTextureResources();
    if ((flags & 2) != 0)
        ErrorString("Cannot reload shaders on this platform");
    if ((flags & 4) != 0)
        modules.ReloadTextures();
}

void GfxDevice::RegisterBuffer(GfxBuffer* buffer)
{
    // A buffer alone in the list has two null links, just like one that was never added, so it
    // takes the comparison with the head to recognise it. Adding a listed buffer again does
    // nothing.
    if (buffer == nullptr || buffer->m_Prev != nullptr || buffer->m_Next != nullptr || buffer == m_LiveBuffers)
        return;
    buffer->m_Next = m_LiveBuffers;
    if (m_LiveBuffers != nullptr)
        m_LiveBuffers->m_Prev = buffer;
    m_LiveBuffers = buffer;
}

void GfxDevice::UnregisterBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // A buffer with no predecessor is either the head or not in the list at all; in the second
    // case nothing is changed.
    if (buffer->m_Prev != nullptr)
        buffer->m_Prev->m_Next = buffer->m_Next;
    else if (m_LiveBuffers == buffer)
        m_LiveBuffers = buffer->m_Next;
    else
        return;
    if (buffer->m_Next != nullptr)
        buffer->m_Next->m_Prev = buffer->m_Prev;
    // Without cleared links RegisterBuffer would take the buffer for a listed one and refuse to
    // add it again.
    buffer->m_Prev = nullptr;
    buffer->m_Next = nullptr;
}

void GfxDevice::SetRenderTargetsAndRecord(const RenderTargetSetup* setup)
{
    // Stored before the virtual call, so a device's SetRenderTargets already finds the new values
    // in m_RenderTarget.
    m_RenderTarget.mipLevel = setup->mipLevel;
    m_RenderTarget.cubemapFace = setup->cubemapFace;
    m_RenderTarget.depthSlice = setup->depthSlice;
    SetRenderTargets(setup);
}

const uint8_t* GfxDevice::ApplyTextureBindings(const uint8_t* section, GfxDevice& device, int32_t shaderStage)
{
    uint32_t count;
    // Copied byte by byte because the packed section need not be aligned for a 32-bit read.
    memcpy(&count, section, 4);
    section += 4;
    if (count == 0)
        return section;
    device.SetTextures(shaderStage, static_cast<int32_t>(count), reinterpret_cast<const GfxTextureBinding*>(section));
    // The result is where the next section starts: with two entries that is 4 + 2 * 12 = 28 bytes
    // after the start, and with none just 4, without a SetTextures call.
    return section + size_t(count) * sizeof(GfxTextureBinding);
}

JobGroupHandle* GfxDevice::SubmitPendingJob(void (*job)(void*), void* userData, JobGroupHandle dependency,
                                            JobSubmitBatch& batch)
{
    // Capacity doubles from 1 to 2, 4, 8 and so on. Growing can move the fences, which is why a
    // pointer from an earlier call must not be kept.
    if (m_PendingFences.Size() == m_PendingFences.Capacity())
        m_PendingFences.Reserve(m_PendingFences.Capacity() == 0 ? 1 : 2 * m_PendingFences.Capacity());
    // The fence gets its place in the array before the job is submitted; if there is no place for
    // it, the answer is null and the job is not submitted.
    JobGroupHandle* fence = m_PendingFences.PushBack(JobGroupHandle());
    if (fence == nullptr)
        return nullptr;
    batch.SubmitJobAfter(*fence, job, userData, dependency);
    return fence;
}
