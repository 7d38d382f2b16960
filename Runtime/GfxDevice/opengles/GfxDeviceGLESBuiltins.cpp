// The built-in camera matrices of the OpenGL device, mirrored into its mono
// and left-right constant buffers, the stereo mode and eye, and the device
// viewport and scissor.
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

namespace
{
// Offsets of the left-eye matrix of each stereo kind in a built-in block.
int StereoOffset(int kind)
{
    // A kind takes 128 bytes, the left eye's 64-byte matrix and then the right eye's. Kind 5 for
    // eye 1 thus lands at 896 + 64 = 960 and ends at 1024, where the two translation vectors
    // begin.
    switch (kind)
    {
    case 0:
        return 0;
    case 1:
        return 128;
    case 16:
        return 512;
    case 17:
        return 640;
    case 4:
        return 768;
    case 5:
        return 896;
    default:
        return -1;
    }
}
} // namespace

void GfxDeviceGLES::WriteMono(int offset, const Matrix4x4f& matrix)
{
    m_ConstantBuffers.Write(m_StereoBufferIndex[0], offset, &matrix, int(sizeof(Matrix4x4f)));
}

void GfxDeviceGLES::SetWorldMatrix(const Matrix4x4f* matrix)
{
    GfxDevice::SetWorldMatrix(matrix);
    // Unlike the view and projection, the world matrix is not written to the mono buffer here; the
    // two flags leave that work to the next draw.
    m_State.dirty = 1;
    m_WorldMatrixChanged = true;
}

void GfxDeviceGLES::SetProjectionMatrix(const Matrix4x4f* matrix)
{
    GfxDevice::SetProjectionMatrix(matrix);
    // The value is read back from m_BuiltinParamValues, not from the argument, so the base call
    // has to run first.
    WriteMono(0, m_BuiltinParamValues.matrices[kBuiltinMatrixProjection]);
}

void GfxDeviceGLES::SetViewMatrix(const Matrix4x4f* matrix)
{
    GfxDevice::SetViewMatrix(matrix);
    WriteMono(128, m_BuiltinParamValues.matrices[kBuiltinMatrixView]);
    WriteMono(256, m_BuiltinParamValues.matrices[kBuiltinMatrixInverseView]);
}

void GfxDeviceGLES::UpdateViewProjectionMatrix()
{
    GfxDevice::UpdateViewProjectionMatrix();
    // 384 is also where SetStereoMatrix keeps the view-projection of the left eye, so both blocks
    // share one layout.
    WriteMono(384, m_BuiltinParamValues.matrices[kBuiltinMatrixViewProjection]);
}

void GfxDeviceGLES::SetStereoMatrix(int32_t eye, int32_t kind, const Matrix4x4f* matrix)
{
    GfxDevice::SetStereoMatrix(eye, kind, matrix);
    const int base = StereoOffset(kind);
    if (base < 0 || matrix == nullptr)
    {
        ErrorString("Invalid param to SetStereoMatrix()");
        return;
    }
    // Eye 2 means mono and has its own block; eyes 0 and 1 share the left-right block, the right
    // eye 64 bytes further on.
    const bool mono = eye == 2;
    uint8_t* block = mono ? m_MonoBlock : m_LeftRightBlock;
    const int index = m_StereoBufferIndex[mono ? 0 : 1];
    const int eyeOffset = eye == 1 ? 64 : 0;
    // Keeps the block in memory and the constant buffer equal. The memory copy is read again below
    // and by SaveBuiltinParams.
    const auto store = [&](int offset, const Matrix4x4f& value)
    {
        memcpy(block + offset, &value, sizeof(value));
        m_ConstantBuffers.Write(index, offset, &value, int(sizeof(value)));
    };
    Matrix4x4f value = *matrix;
    // Projections alone are converted to the device's clip conventions, on a local copy so that
    // the caller's matrix stays as it was.
    if (kind == 0)
        CalculateDeviceProjectionMatrix(&value, GetGraphicsCaps().uvStartsAtBottom, GetInvertProjectionMatrix());
    store(base + eyeOffset, value);
    if (kind == 1)
    {
        Matrix4x4f projection, viewProjection;
        // A view is combined with the projection already in the block, so the projection must be
        // set first. For eye 1 it is read at 64 and the product stored at 448.
        memcpy(&projection, block + eyeOffset, sizeof(projection));
        MultiplyMatrices4x4(projection, value, viewProjection);
        store(384 + eyeOffset, viewProjection);
    }
    else if (kind == 5)
    {
        // Elements 12 to 14 are the matrix's translation, kept as a vector with w = 1: at 1040 for
        // the right eye, at 1024 otherwise.
        const float translation[4] = {value.m_Data[12], value.m_Data[13], value.m_Data[14], 1.0f};
        const int offset = eye == 1 ? 1040 : 1024;
        memcpy(block + offset, translation, sizeof(translation));
        m_ConstantBuffers.Write(index, offset, translation, int(sizeof(translation)));
    }
}

void GfxDeviceGLES::SetBuiltinVector(int32_t index, const Vector4f* value)
{
    GfxDevice::SetBuiltinVector(index, value);
    // In mode 1 this takes the viewport from per-target vector 0 again. It also sets the current
    // eye back to 0.
    if (m_StereoMode != 0)
        ApplyStereoMode(m_StereoMode);
}

void GfxDeviceGLES::SetBuiltinVectorBlock(const GfxBuiltinVectorBlock* block)
{
    if (block == nullptr)
        return;
    // The first bytes of the values are taken unconverted as two integer rectangles, left eye then
    // right eye.
    memcpy(m_EyeScissor, block->values, sizeof(m_EyeScissor));
    m_State.scissorEnabled = true;
    // While both eyes render at once the left rectangle is applied.
    GetFramebuffers().SetScissor(m_EyeScissor[m_CurrentEye == 1 ? 1 : 0]);
}

void GfxDeviceGLES::SetStereoActiveEye(int32_t eye)
{
    m_EyeMask = eye;
}

void GfxDeviceGLES::SaveBuiltinParams()
{
    // There is one save slot: a second save replaces the first, and the mono block is not kept.
    memcpy(m_SavedLeftRight, m_LeftRightBlock, sizeof(m_SavedLeftRight));
    m_SavedValid = true;
}

void GfxDeviceGLES::RestoreBuiltinParams()
{
    memcpy(m_LeftRightBlock, m_SavedLeftRight, sizeof(m_LeftRightBlock));
    m_ConstantBuffers.Write(m_StereoBufferIndex[1], 0, m_LeftRightBlock, kStereoBlockSize);
    m_SavedValid = false;
}

void GfxDeviceGLES::SetSinglePassStereo(int32_t mode)
{
    // Setting the mode already in force must do nothing, because ApplyStereoMode would reset the
    // current eye.
    if (mode != m_StereoMode)
        ApplyStereoMode(mode);
}

void GfxDeviceGLES::LinkConstantBufferEyeVariants(int32_t leftNameID, int32_t rightNameID, int32_t mainNameID,
                                                  int32_t size)
{
    m_ConstantBuffers.LinkEyes(leftNameID, rightNameID, mainNameID, size);
}

void* GfxDeviceGLES::GetConstantBuffer(int32_t nameID, int32_t size, const void* initialData)
{
    const int index = m_ConstantBuffers.FindOrCreate(nameID, size, initialData);
    // The index is shifted by one so that record 0 does not look like a failure: index 0 is
    // returned as 1, and null means no record.
    return index >= 0 ? reinterpret_cast<void*>(intptr_t(index) + 1) : nullptr;
}

namespace
{
RectInt RectOfVector(const Vector4f& v)
{
    // The vector carries integers in its float storage, so the bits are copied; a numeric
    // conversion would give other numbers.
    int32_t words[4];
    memcpy(words, &v, sizeof(words));
    return RectInt{words[0], words[1], words[2], words[3]};
}
} // namespace

void GfxDeviceGLES::ApplyStereoMode(int mode)
{
    GLFramebufferManager& framebuffers = GetFramebuffers();
    if (mode != 0)
    {
        if (mode == 1)
            framebuffers.SetViewport(RectOfVector(GetPerTargetBuiltinVector(0)));
        m_StereoMode = mode;
        m_CurrentEye = 0;
        return;
    }
    // m_Viewport kept following SetViewport during mode 1, so the latest requested rectangle comes
    // back here.
    if (m_StereoMode == 1)
        framebuffers.SetViewport(m_Viewport);
    m_StereoMode = 0;
    m_CurrentEye = 2;
}

void GfxDeviceGLES::SwitchStereoEye()
{
    // The flip works for eyes 0 and 1 alone. From the mono value 2 it would give -1 and index
    // outside m_EyeScissor, so a stereo mode must be on.
    m_CurrentEye = 1 - m_CurrentEye;
    GLFramebufferManager& framebuffers = GetFramebuffers();
    framebuffers.SetViewport(RectOfVector(GetPerTargetBuiltinVector(m_CurrentEye)));
    if (m_State.scissorEnabled)
        framebuffers.SetScissor(m_EyeScissor[m_CurrentEye]);
    m_ConstantBuffers.UploadAndBind(m_CurrentEye, true);
}

void GfxDeviceGLES::SetViewport(const RectInt* rect)
{
    if (rect == nullptr)
        return;
    // Recorded even when mode 1 holds the framebuffer's viewport, so that GetViewport and leaving
    // that mode use the new rectangle.
    m_Viewport = *rect;
    if (m_StereoMode != 1)
        GetFramebuffers().SetViewport(*rect);
}

void GfxDeviceGLES::GetViewport(RectInt* outRect)
{
    if (outRect != nullptr)
        *outRect = m_Viewport;
}

void GfxDeviceGLES::SetScissorRect(const RectInt* rect)
{
    if (rect == nullptr)
        return;
    if (!m_State.scissorEnabled)
    {
        m_Api.Enable(kGLCapScissorTest);
        m_State.scissorEnabled = true;
    }
    // DisableScissor leaves this record alone, so GetScissorRect still answers the last rectangle
    // after the test is switched off.
    m_Scissor = *rect;
    GetFramebuffers().SetScissor(*rect);
}

void GfxDeviceGLES::DisableScissor()
{
    if (!m_State.scissorEnabled)
        return;
    m_Api.Disable(kGLCapScissorTest);
    m_State.scissorEnabled = false;
}

bool GfxDeviceGLES::IsScissorEnabled()
{
    return m_State.scissorEnabled;
}

void GfxDeviceGLES::GetScissorRect(RectInt* outRect)
{
    if (outRect != nullptr)
        *outRect = m_Scissor;
}
