// The Direct3D 11 device's built-in constant buffers: the stereo matrices
// (a mono copy and one of both eyes), the eye index and the per-draw
// instancing data, and the single-pass stereo modes that select an eye.
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/Core/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Bootstrap.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11ConstantBuffers.h"

namespace
{
// Byte offsets of the stereo globals: matrices of both eyes 64 bytes apart,
// then the camera positions and scale-offsets 16 bytes apart.
constexpr size_t kProjectionAt = 0;
// Each matrix row takes 128 bytes, two 64-byte matrices with the left eye first, so the right
// eye's view starts at 128 + 64 = 192.
constexpr size_t kViewAt = 128;
constexpr size_t kInverseViewAt = 256;
constexpr size_t kViewProjectionAt = 384;
// The last matrix row starts at 896 and ends at 1024, where the two camera positions take 32
// bytes; the scale-offsets follow from 1056 to 1088.
constexpr size_t kCameraPositionAt = 1024;
constexpr size_t kScaleOffsetAt = 1056;

// Where a stereo kind of its own row lives; 0 for kinds without one.
size_t StereoKindOffset(int32_t kind)
{
    // These rows continue after view-projection, which ends at 512. Offset 0 can mean "none"
    // because it belongs to the projection row, which SetStereoMatrix handles before it asks here.
    switch (kind)
    {
    case kStereoMatrixCameraProjection:
        return 512;
    case kStereoMatrixCameraInvProjection:
        return 640;
    case kStereoMatrixWorldToCamera:
        return 768;
    case kStereoMatrixCameraToWorld:
        return 896;
    default:
        return 0;
    }
}
} // namespace

// Fills the scale-offsets into both CPU copies first, because the copies are then passed to Get as
// the initial data of the stereo records. Matrices written before this call are already in the
// copies and so reach the records too.
void GfxDeviceD3D11::MakeBuiltinConstantBuffers()
{
    D3D11ConstantBufferSet& set = *m_ConstantBuffers;
    const float mono[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    // With the first pair as scale and the second as offset, x from 0 to 1 maps to 0 to 0.5 for
    // the left eye and to 0.5 to 1 for the right.
    const float left[4] = {0.5f, 1.0f, 0.0f, 0.0f};
    const float right[4] = {0.5f, 1.0f, 0.5f, 0.0f};
    memcpy(m_StereoGlobalsData[0] + kScaleOffsetAt, mono, 16);
    memcpy(m_StereoGlobalsData[0] + kScaleOffsetAt + 16, mono, 16);
    memcpy(m_StereoGlobalsData[1] + kScaleOffsetAt, left, 16);
    memcpy(m_StereoGlobalsData[1] + kScaleOffsetAt + 16, right, 16);
    const int32_t zeros[4] = {0, 0, 0, 0};
    const int32_t one[4] = {1, 0, 0, 0};
    const int32_t drawCallInfo = ResolveShaderPropertyName("SorviDrawCallInfo");
    const int32_t globals = ResolveShaderPropertyName("SorviStereoGlobals");
    const int32_t leftRight = ResolveShaderPropertyName("SorviStereoGlobals_LeftRight");
    const int32_t eyeIndex = ResolveShaderPropertyName("SorviStereoEyeIndex");
    const int32_t leftIndex = ResolveShaderPropertyName("SorviEyeIndex_Left");
    const int32_t rightIndex = ResolveShaderPropertyName("SorviEyeIndex_Right");
    m_DrawCallInfoCB = set.Get(drawCallInfo, 16, zeros);
    m_StereoGlobalsCB[0] = set.Get(globals, kStereoGlobalsSize, m_StereoGlobalsData[0]);
    m_StereoGlobalsCB[1] = set.Get(leftRight, kStereoGlobalsSize, m_StereoGlobalsData[1]);
    set.Get(eyeIndex, 16, zeros);
    set.Get(leftIndex, 16, zeros);
    set.Get(rightIndex, 16, one);
    // One record holds the matrices of both eyes, so it is named as the left and the right variant
    // alike. The eye index differs per eye and needs two records.
    set.LinkEyeVariants(leftRight, leftRight, globals, kStereoGlobalsSize);
    set.LinkEyeVariants(leftIndex, rightIndex, eyeIndex, 16);
}

// Writes a range through to the CPU copy and, once the buffers exist, to the buffer record, which
// turns dirty only when its bytes really change.
void GfxDeviceD3D11::WriteStereoGlobals(int copy, size_t offset, const void* bytes, size_t count)
{
    // UpdateStereoEyeConstants passes a pointer into the copy itself; memcpy must not be given
    // overlapping ranges, so that case skips the copy.
    if (bytes != m_StereoGlobalsData[copy] + offset)
        memcpy(m_StereoGlobalsData[copy] + offset, bytes, count);
    // The records start from the copies when they are made: a matrix set
    // before the first draw (the threaded client's question whether the
    // projection flag does anything, say) makes no buffers.
    if (m_ConstantBuffers == nullptr)
        return;
    // The comparison is with the record, not the copy, since the two can differ: a record whose
    // bytes were zeroed is refilled even though the copy never changed.
    D3D11ConstantBuffer* record = GetStereoGlobals(copy);
    if (record == nullptr || memcmp(record->data.data() + offset, bytes, count) == 0)
        return;
    memcpy(record->data.data() + offset, bytes, count);
    record->dirty = true;
}

// The base runs first because the inverse and the product are read back from its built-in values.
// Only the first slot of the mono copy is written.
void GfxDeviceD3D11::SetViewMatrix(const Matrix4x4f* matrix)
{
    GfxDevice::SetViewMatrix(matrix);
    const Matrix4x4f* m = m_BuiltinParamValues.matrices;
    WriteStereoGlobals(0, kViewAt, m[kBuiltinMatrixView].m_Data, 64);
    WriteStereoGlobals(0, kInverseViewAt, m[kBuiltinMatrixInverseView].m_Data, 64);
    WriteStereoGlobals(0, kViewProjectionAt, m[kBuiltinMatrixViewProjection].m_Data, 64);
}

void GfxDeviceD3D11::SetInvertProjectionMatrix(bool enable)
{
    if (enable == GetInvertProjectionMatrix())
        return;
    // The base flips the projection; the raster state follows the flag at
    // the next draw.
    GfxDevice::SetInvertProjectionMatrix(enable);
    const Matrix4x4f* m = m_BuiltinParamValues.matrices;
    // The view rows do not depend on the projection, so just these two are written again.
    WriteStereoGlobals(0, kProjectionAt, m[kBuiltinMatrixProjection].m_Data, 64);
    WriteStereoGlobals(0, kViewProjectionAt, m[kBuiltinMatrixViewProjection].m_Data, 64);
}

// The row is read back from the base's values, not from the argument, so it holds what the base
// stored. This body leaves the view-projection row to UpdateViewProjectionMatrix.
void GfxDeviceD3D11::SetProjectionMatrix(const Matrix4x4f* matrix)
{
    GfxDevice::SetProjectionMatrix(matrix);
    WriteStereoGlobals(0, kProjectionAt, m_BuiltinParamValues.matrices[kBuiltinMatrixProjection].m_Data, 64);
}

void GfxDeviceD3D11::UpdateViewProjectionMatrix()
{
    GfxDevice::UpdateViewProjectionMatrix();
    WriteStereoGlobals(0, kViewProjectionAt, m_BuiltinParamValues.matrices[kBuiltinMatrixViewProjection].m_Data, 64);
}

// Eye 2 selects the mono copy, any other eye the copy of both eyes, where eye 1 takes the second
// slot. For eye 1 and the world-to-camera kind the bytes go to copy 1 at 768 + 64 = 832.
void GfxDeviceD3D11::SetStereoMatrix(int32_t eye, int32_t kind, const Matrix4x4f* matrix)
{
    const int copy = eye == 2 ? 0 : 1;
    const size_t a = eye == 1 ? 1 : 0;
    GfxDevice::SetStereoMatrix(eye, kind, matrix);
    if (kind == kStereoMatrixProjection)
    {
        // The device form is computed on a local matrix, leaving the caller's untouched. The
        // view-projection row is made in the view branch below, so set an eye's projection before
        // its view.
        Matrix4x4f projection = *matrix;
        CalculateDeviceProjectionMatrix(&projection, GetGraphicsCaps().uvStartsAtBottom, GetInvertProjectionMatrix());
        WriteStereoGlobals(copy, kProjectionAt + 64 * a, projection.m_Data, 64);
        return;
    }
    if (kind == kStereoMatrixView)
    {
        Matrix4x4f inverse, projection, viewProjection;
        // A view that cannot be inverted gets an identity inverse.
        if (!InvertMatrix4x4General3D(*matrix, inverse))
            inverse.SetIdentity();
        // The stored projection is already in device form. Reading it from the copy works before
        // any buffer exists.
        memcpy(projection.m_Data, m_StereoGlobalsData[copy] + kProjectionAt + 64 * a, 64);
        MultiplyMatrices4x4(projection, *matrix, viewProjection);
        WriteStereoGlobals(copy, kViewAt + 64 * a, matrix->m_Data, 64);
        WriteStereoGlobals(copy, kInverseViewAt + 64 * a, inverse.m_Data, 64);
        WriteStereoGlobals(copy, kViewProjectionAt + 64 * a, viewProjection.m_Data, 64);
        return;
    }
    const size_t at = StereoKindOffset(kind);
    if (at == 0)
    {
        LogMessage("Invalid param to SetStereoMatrix()", 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    WriteStereoGlobals(copy, at + 64 * a, matrix->m_Data, 64);
    if (kind == kStereoMatrixCameraToWorld)
    {
        // Elements 12 to 14 are the translation of the camera-to-world matrix, which is the
        // camera's position in the world.
        const float position[4] = {matrix->m_Data[12], matrix->m_Data[13], matrix->m_Data[14], 1.0f};
        WriteStereoGlobals(copy, kCameraPositionAt + 16 * a, position, 16);
    }
}

void GfxDeviceD3D11::SetBuiltinVector(int32_t index, const Vector4f* value)
{
    GfxDevice::SetBuiltinVector(index, value);
    // Mode 1 takes its viewport from a per-target vector, so the mode is applied again once the
    // base has stored the new value. This also returns m_ConstantsEye to the left eye.
    if (m_SinglePassStereo != 0)
    {
        const int32_t mode = m_SinglePassStereo;
        m_SinglePassStereo = 0;
        ApplySinglePassStereo(mode);
    }
}

void GfxDeviceD3D11::SetBuiltinVectorBlock(const GfxBuiltinVectorBlock* block)
{
    for (int eye = 0; eye < 2; ++eye)
    {
        // Values 0 to 3 are the left eye's x, y, width and height, values 4 to 7 the right eye's;
        // fractions are cut off.
        const float* r = block->values + eye * 4;
        m_StereoScissorRects[eye] = {int32_t(r[0]), int32_t(r[1]), int32_t(r[2]), int32_t(r[3])};
    }
    // Only the first block switches the scissor on; later blocks change the rectangles and leave
    // m_ScissorEnabled alone.
    if (!m_StereoScissorSet)
    {
        m_StereoScissorSet = true;
        m_ScissorEnabled = true;
    }
    ID3D11DeviceContext* context = GetD3D11Context();
    if (context == nullptr)
        return;
    // Mono has no rectangle of its own: the left eye's is used.
    const RectInt& r = m_StereoScissorRects[m_ConstantsEye == 1 ? 1 : 0];
    // The API wants edges, not sizes: x 10 with width 100 gives a right edge of 110.
    const D3D11_RECT rect = {r.x, r.y, r.x + r.width, r.y + r.height};
    context->RSSetScissorRects(1, &rect);
}

void GfxDeviceD3D11::LinkConstantBufferEyeVariants(int32_t leftNameID, int32_t rightNameID, int32_t mainNameID,
                                                   int32_t size)
{
    GetConstantBuffers().LinkEyeVariants(leftNameID, rightNameID, mainNameID, size);
}

void* GfxDeviceD3D11::GetConstantBuffer(int32_t nameID, int32_t size, const void* initialData)
{
    return GetConstantBuffers().Get(nameID, size, initialData);
}

// There is one save slot and it covers the copy of both eyes only. A second save before a restore
// replaces the first.
void GfxDeviceD3D11::SaveBuiltinParams()
{
    memcpy(m_SavedStereoGlobals, m_StereoGlobalsData[1], kStereoGlobalsSize);
    m_BuiltinParamsSaved = true;
}

void GfxDeviceD3D11::RestoreBuiltinParams()
{
    // Without a save there is nothing to put back.
    if (!m_BuiltinParamsSaved)
        return;
    // The copy and the record are both put back, because later writes compare against the record
    // and view-projection products read the copy.
    memcpy(m_StereoGlobalsData[1], m_SavedStereoGlobals, kStereoGlobalsSize);
    D3D11ConstantBuffer* record = GetStereoGlobals(1);
    if (record != nullptr)
    {
        memcpy(record->data.data(), m_SavedStereoGlobals, static_cast<size_t>(record->size));
        record->dirty = true;
    }
    m_BuiltinParamsSaved = false;
}

void GfxDeviceD3D11::UpdateStereoEyeConstants()
{
    // Only mode 2 needs this, and not while the active eye is 3. The mask below turns 0 and 2 into
    // the first slot and 1 into the second.
    if (m_SinglePassStereo != 2 || m_StereoActiveEye == 3)
        return;
    // The eye a one-eye instanced draw zeroed gets its matrices back.
    const size_t e = static_cast<size_t>(m_StereoActiveEye & 1);
    WriteStereoGlobals(1, kProjectionAt + 64 * e, m_StereoGlobalsData[1] + kProjectionAt + 64 * e, 64);
    WriteStereoGlobals(1, kViewProjectionAt + 64 * e, m_StereoGlobalsData[1] + kViewProjectionAt + 64 * e, 64);
}

void GfxDeviceD3D11::SetSinglePassStereo(int32_t mode)
{
    if (mode != m_SinglePassStereo)
        ApplySinglePassStereo(mode);
}

void GfxDeviceD3D11::SetEyeViewport(int eye)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    if (context == nullptr)
        return;
    // The per-target vector is read as x, y, width and height in pixels; depth keeps the full
    // range from 0 to 1.
    const Vector4f& r = GetPerTargetBuiltinVector(eye);
    const D3D11_VIEWPORT viewport = {r.x, r.y, r.z, r.w, 0.0f, 1.0f};
    context->RSSetViewports(1, &viewport);
}

// Entering a mode starts at the left eye (0), leaving it selects the mono constants (2).
void GfxDeviceD3D11::ApplySinglePassStereo(int32_t mode)
{
    if (mode != 0)
    {
        if (mode == 1)
            SetEyeViewport(0);
        m_SinglePassStereo = mode;
        m_ConstantsEye = 0;
        return;
    }
    // Mode 1 is the one that replaced the viewport, so only leaving it has to put the normal one
    // back.
    if (m_SinglePassStereo == 1)
        ApplyViewport();
    m_SinglePassStereo = 0;
    m_ConstantsEye = 2;
}

void GfxDeviceD3D11::SwitchEye()
{
    // Turns 0 into 1 and 1 into 0. Call it only inside a single-pass mode: mono's 2 would become
    // -1, which is no index into the scissor rectangles.
    m_ConstantsEye = 1 - m_ConstantsEye;
    SetEyeViewport(m_ConstantsEye);
    ID3D11DeviceContext* context = GetD3D11Context();
    if (context == nullptr)
        return;
    if (m_ScissorEnabled)
    {
        const RectInt& r = m_StereoScissorRects[m_ConstantsEye];
        const D3D11_RECT rect = {r.x, r.y, r.x + r.width, r.y + r.height};
        context->RSSetScissorRects(1, &rect);
    }
    GetConstantBuffers().UploadAndBind(context, m_UsedConstantBuffers, m_ConstantsEye, true);
}

void GfxDeviceD3D11::SetDrawCallInfo(uint32_t firstInstance, uint32_t instanceCount)
{
    D3D11ConstantBuffer* record = m_DrawCallInfoCB;
    const uint32_t words[2] = {firstInstance, instanceCount};
    if (record == nullptr || memcmp(record->data.data(), words, sizeof(words)) == 0)
        return;
    // The upload happens here and not through the dirty flag, so the values are in the buffer when
    // this returns and the map succeeded.
    memcpy(record->data.data(), words, sizeof(words));
    ID3D11DeviceContext* context = GetD3D11Context();
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    if (record->buffer != nullptr && context != nullptr &&
        SUCCEEDED(context->Map(record->buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped)))
    {
        // Discarding leaves the old contents undefined, so the whole record is copied and not just
        // the two changed words.
        memcpy(mapped.pData, record->data.data(), static_cast<size_t>(record->size));
        context->Unmap(record->buffer, 0);
    }
    record->dirty = false;
}
