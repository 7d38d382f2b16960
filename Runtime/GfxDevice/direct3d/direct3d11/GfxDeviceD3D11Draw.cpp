/*
 * Turns the engine's viewport, buffer, program and draw requests into calls on the Direct3D 11
 * context. Most state is just recorded when set; BeforeDrawCall then resolves it into state
 * objects, binds changed shaders, writes the per-draw matrices and uploads the constant buffers.
 * Setting programs decides which constant buffers are in use and at which slots, so it has to come
 * before a draw. The input layout, topology and shaders last bound are remembered to avoid
 * repeated calls, so code that changes them on the context must keep those members in step. Stereo
 * modes reuse the same draws, once per eye or with doubled instances.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/Core/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/Core/PropertySheetData.h"
#include "Runtime/GfxDevice/Types/DrawBuffersTypes.h"
#include "Runtime/GfxDevice/Core/GfxShaderBinding.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11Compute.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11ConstantBuffers.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11Programs.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11States.h"

#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Bootstrap.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11.h"

namespace
{
// The height rectangles are mirrored against: the back buffer's while it is
// the active colour surface, none (0) for a render texture.
int32_t MirrorHeight(GfxDevice& device)
{
    const RenderSurface* active = device.GetActiveRenderColorSurface(0).object;
    return active != nullptr && active->backBuffer != 0 ? active->height : 0;
}
} // namespace

RectInt MirrorD3D11Rect(const RectInt& rect, int32_t height)
{
    // The two edges are mirrored and then sorted, so a negative height works too. With height 100,
    // y 10 and height 30 give edges 60 and 90, hence y 60 and height 30. With y 90 and height 30
    // the edges are -20 and 10, cut to y 0 and height 10.
    const int32_t a = height - rect.y - rect.height;
    const int32_t b = height - rect.y;
    RectInt mirrored = rect;
    mirrored.y = std::max(0, std::min(a, b));
    mirrored.height = std::max(0, std::max(a, b) - mirrored.y);
    return mirrored;
}

// Keeps the caller's rectangle for GetViewport and a mirrored one for the context. The mirroring
// uses the colour surface active now, so a later change of target needs the viewport set again.
void GfxDeviceD3D11::SetViewport(const RectInt* rect)
{
    m_Viewport = *rect;
    const int32_t height = MirrorHeight(*this);
    m_AppliedViewport = height != 0 ? MirrorD3D11Rect(*rect, height) : *rect;
    // The per-eye viewports stand in single-pass stereo mode 1.
    if (m_SinglePassStereo != 1)
        ApplyViewport();
}

void GfxDeviceD3D11::ApplyViewport()
{
    ID3D11DeviceContext* context = GetD3D11Context();
    if (context == nullptr)
        return;
    const D3D11_VIEWPORT viewport = {float(m_AppliedViewport.x),
                                     float(m_AppliedViewport.y),
                                     float(m_AppliedViewport.width),
                                     float(m_AppliedViewport.height),
                                     0.0f,
                                     1.0f};
    context->RSSetViewports(1, &viewport);
}

void GfxDeviceD3D11::GetViewport(RectInt* outRect)
{
    *outRect = m_Viewport;
}

void GfxDeviceD3D11::SetScissorRect(const RectInt* rect)
{
    // This flag takes effect through the rasterizer state that the next draw picks; the rectangle
    // itself goes to the context at once.
    m_ScissorEnabled = true;
    m_ScissorRect = *rect;
    const int32_t height = MirrorHeight(*this);
    m_AppliedScissor = height != 0 ? MirrorD3D11Rect(*rect, height) : *rect;
    ID3D11DeviceContext* context = GetD3D11Context();
    if (context == nullptr)
        return;
    // Direct3D takes edges and not a size: x 10, y 20, width 30, height 40 becomes 10, 20, 40, 60.
    const D3D11_RECT scissor = {m_AppliedScissor.x, m_AppliedScissor.y, m_AppliedScissor.x + m_AppliedScissor.width,
                                m_AppliedScissor.y + m_AppliedScissor.height};
    context->RSSetScissorRects(1, &scissor);
}

void GfxDeviceD3D11::GetScissorRect(RectInt* outRect)
{
    *outRect = m_ScissorRect;
}

void GfxDeviceD3D11::DisableScissor()
{
    // The rectangle stays on the context. The next draw picks a rasterizer state without the
    // scissor test, which makes it ineffective.
    m_ScissorEnabled = false;
}

namespace
{
// What a buffer mode means for creation: the usage, the CPU access that must go with it, and a
// bind flag added to those of the buffer's target.
struct BufferModeRow
{
    D3D11_USAGE usage;
    UINT cpuAccess;
    UINT extraBind;
};

// Buffer modes 0 to 3; any other mode is a default buffer.
constexpr BufferModeRow kBufferModes[4] = {
    {D3D11_USAGE_DEFAULT, 0, 0},
    {D3D11_USAGE_DYNAMIC, D3D11_CPU_ACCESS_WRITE, 0},
    {D3D11_USAGE_DYNAMIC, D3D11_CPU_ACCESS_WRITE, 0},
    {D3D11_USAGE_DEFAULT, 0, D3D11_BIND_STREAM_OUTPUT},
};

const BufferModeRow& ModeRow(uint32_t mode)
{
    return kBufferModes[mode < 4 ? mode : 0];
}

// How a write maps a buffer of a mode: mode 2 appends after the start.
D3D11_MAP WriteMapType(uint32_t mode, size_t offset)
{
    // Discarding gives the writer new memory while the GPU goes on reading the old, so nothing of
    // the former contents can be relied on.
    if (mode == 1)
        return D3D11_MAP_WRITE_DISCARD;
    // A write at offset 0 starts the buffer afresh. A later one promises not to touch bytes that
    // pending draws may still read, so the caller must move forward through the buffer until it
    // starts again at 0.
    if (mode == 2)
        return offset != 0 ? D3D11_MAP_WRITE_NO_OVERWRITE : D3D11_MAP_WRITE_DISCARD;
    return D3D11_MAP_WRITE;
}
} // namespace

BufferD3D11::~BufferD3D11()
{
    if (buffer != nullptr)
        buffer->Release();
}

// Answers an object even when creation fails; its layer buffer is then null, which the lock,
// update and naming methods test for. Target bits add up, so target 3 makes a buffer usable for
// both vertices and indices.
GfxBuffer* GfxDeviceD3D11::CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t)
{
    auto* made = new BufferD3D11(desc);
    const BufferModeRow& row = ModeRow(desc.mode);
    UINT bind = row.extraBind;
    if ((desc.target & 1) != 0)
        bind |= D3D11_BIND_VERTEX_BUFFER;
    if ((desc.target & 2) != 0)
        bind |= D3D11_BIND_INDEX_BUFFER;
    const D3D11_BUFFER_DESC bufferDesc = {desc.size, row.usage, bind, row.cpuAccess, 0, 0};
    const D3D11_SUBRESOURCE_DATA data = {initialData, 0, 0};
    ID3D11Device* device = GetD3D11Device();
    // The initial data is passed by pointer just when there is some, because a descriptor with
    // null memory is not the same as having no descriptor.
    const HRESULT result =
        device != nullptr ? device->CreateBuffer(&bufferDesc, initialData != nullptr ? &data : nullptr, &made->buffer)
                          : E_FAIL;
    if (FAILED(result))
    {
        // Nulled so that the destructor has nothing to release and later calls see that there is
        // no buffer.
        made->buffer = nullptr;
        PrintfConsole("d3d11: failed to create buffer (target 0x%x mode %i size %i) [0x%X]\n", desc.target,
                      static_cast<int>(desc.mode), static_cast<int>(desc.size), static_cast<unsigned>(result));
        return made;
    }
    char name[48];
    const int length =
        snprintf(name, sizeof(name), "Buffer-%d-%d", static_cast<int>(desc.target), static_cast<int>(desc.size));
    made->buffer->SetPrivateData(WKPDID_D3DDebugObjectName, static_cast<UINT>(length), name);
    return made;
}

// Maps the buffer and answers the address to write at, or null on failure. A non-null result must
// be followed by EndBufferWrite before the GPU uses the buffer; after null there is no mapping to
// end.
void* GfxDeviceD3D11::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t)
{
    auto* object = static_cast<BufferD3D11*>(buffer);
    if (object == nullptr || object->buffer == nullptr)
    {
        PrintfConsole("d3d11: attempt to lock null buffer\n");
        return nullptr;
    }
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    const HRESULT result =
        GetD3D11Context()->Map(object->buffer, 0, WriteMapType(object->GetDesc().mode, offset), 0, &mapped);
    if (FAILED(result))
    {
        PrintfConsole("d3d11: failed to lock buffer %p of size %i [0x%X].\n", static_cast<void*>(object),
                      static_cast<int>(object->GetDesc().size), static_cast<unsigned>(result));
        return nullptr;
    }
    // Map answers the start of the buffer whatever the mode, so the offset is added here.
    return static_cast<uint8_t*>(mapped.pData) + offset;
}

void GfxDeviceD3D11::EndBufferWrite(GfxBuffer* buffer, size_t)
{
    auto* object = static_cast<BufferD3D11*>(buffer);
    if (object != nullptr && object->buffer != nullptr)
        GetD3D11Context()->Unmap(object->buffer, 0);
}

void* GfxDeviceD3D11::GetNativeVertexBufferPointer(GfxBuffer* buffer)
{
    auto* object = static_cast<BufferD3D11*>(buffer);
    // Answers null unless the buffer was created for this use, even though the layer buffer itself
    // exists.
    return object != nullptr && (object->GetDesc().target & 1) != 0 ? object->buffer : nullptr;
}

void* GfxDeviceD3D11::GetNativeIndexBufferPointer(GfxBuffer* buffer)
{
    auto* object = static_cast<BufferD3D11*>(buffer);
    return object != nullptr && (object->GetDesc().target & 2) != 0 ? object->buffer : nullptr;
}

void GfxDeviceD3D11::SetBufferName(GfxBuffer* buffer, const char* name)
{
    auto* object = static_cast<BufferD3D11*>(buffer);
    if (object == nullptr || object->buffer == nullptr || name == nullptr)
        return;
    // The name given at creation is removed before the new one is set. The length passed leaves
    // out the terminating zero.
    object->buffer->SetPrivateData(WKPDID_D3DDebugObjectName, 0, nullptr);
    object->buffer->SetPrivateData(WKPDID_D3DDebugObjectName, static_cast<UINT>(strlen(name)), name);
}

// Replaces the whole buffer, so data must hold as many bytes as the buffer's description states,
// however few have changed.
void GfxDeviceD3D11::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t)
{
    auto* object = static_cast<BufferD3D11*>(buffer);
    if (object == nullptr || object->buffer == nullptr || data == nullptr)
        return;
    // A default buffer (the static meshes, the canvas and the terrain fill
    // theirs this way) cannot be mapped: its whole contents are replaced.
    if (ModeRow(object->GetDesc().mode).usage != D3D11_USAGE_DYNAMIC)
    {
        GetD3D11Context()->UpdateSubresource(object->buffer, 0, nullptr, data, 0, 0);
        return;
    }
    // Writing from offset 0 makes both dynamic modes discard the old contents, which suits a full
    // replacement.
    void* to = BeginBufferWrite(buffer, 0, 0);
    if (to == nullptr)
        return;
    memcpy(to, data, object->GetDesc().size);
    EndBufferWrite(buffer, object->GetDesc().size);
}

void GfxDeviceD3D11::DeleteBuffer(GfxBuffer* buffer)
{
    delete buffer;
}

// ---------------------------------------------------------------------------
// Programs and draws

namespace
{
// Engine topologies (triangles, strip, quads, lines, line strip, points),
// plain and under a hull or domain program (strips: none).
constexpr D3D11_PRIMITIVE_TOPOLOGY kTopologies[6] = {
    D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST, D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP, D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST,
    D3D_PRIMITIVE_TOPOLOGY_LINELIST,     D3D_PRIMITIVE_TOPOLOGY_LINESTRIP,     D3D_PRIMITIVE_TOPOLOGY_POINTLIST};
constexpr D3D11_PRIMITIVE_TOPOLOGY kPatchTopologies[6] = {D3D_PRIMITIVE_TOPOLOGY_3_CONTROL_POINT_PATCHLIST,
                                                          D3D_PRIMITIVE_TOPOLOGY_UNDEFINED,
                                                          D3D_PRIMITIVE_TOPOLOGY_4_CONTROL_POINT_PATCHLIST,
                                                          D3D_PRIMITIVE_TOPOLOGY_2_CONTROL_POINT_PATCHLIST,
                                                          D3D_PRIMITIVE_TOPOLOGY_UNDEFINED,
                                                          D3D_PRIMITIVE_TOPOLOGY_1_CONTROL_POINT_PATCHLIST};

// Binds a stage's shader with the context call of its stage.
void BindStageShader(ID3D11DeviceContext* context, int stage, ID3D11DeviceChild* shader)
{
    // A null shader is valid for these calls and switches the stage off. The stage must match the
    // object's real type, as the casts do not check it.
    switch (stage)
    {
    case kShaderStageVertex:
        context->VSSetShader(static_cast<ID3D11VertexShader*>(shader), nullptr, 0);
        break;
    case kShaderStageFragment:
        context->PSSetShader(static_cast<ID3D11PixelShader*>(shader), nullptr, 0);
        break;
    case kShaderStageGeometry:
        context->GSSetShader(static_cast<ID3D11GeometryShader*>(shader), nullptr, 0);
        break;
    case kShaderStageHull:
        context->HSSetShader(static_cast<ID3D11HullShader*>(shader), nullptr, 0);
        break;
    // The draw loop runs from the vertex stage up to the stage count, which leaves the domain
    // stage for this case.
    default:
        context->DSSetShader(static_cast<ID3D11DomainShader*>(shader), nullptr, 0);
        break;
    }
}
} // namespace

D3D11ConstantBufferSet& GfxDeviceD3D11::GetConstantBuffers()
{
    // Made on first use, when the device exists. The member is assigned before the built-in
    // buffers are made, so a nested call would find the set instead of making another.
    if (m_ConstantBuffers == nullptr)
    {
        m_ConstantBuffers = std::make_unique<D3D11ConstantBufferSet>(GetD3D11Device());
        MakeBuiltinConstantBuffers();
    }
    return *m_ConstantBuffers;
}

// Walks a stage's value stream, which holds the global values, then one list per constant buffer
// in the order of the parameters, then the texture bindings. The lists have no names, so each must
// be read in turn to reach the next. Without a stream, just the slots are set up.
void GfxDeviceD3D11::ApplyProgramValues(int32_t stage, const uint8_t* stream, bool collect)
{
    const GpuProgramParameters* p = m_ActiveParameters[stage];
    if (p == nullptr)
        return;
    D3D11ConstantBufferSet& set = GetConstantBuffers();
    // Direct3D 11 programs keep their values in constant buffers: the
    // global list is read and dropped.
    if (stream != nullptr)
        stream = WriteD3D11ConstantValues(stream, p->globals, nullptr);
    for (const ConstantBufferParameters& cb : p->constantBuffers)
    {
        // A buffer without a size gets no record; its list is still read below, with the values
        // dropped, to keep the stream in step.
        D3D11ConstantBuffer* record = cb.size > 0 ? set.Get(cb.nameId, cb.size, nullptr) : nullptr;
        if (record != nullptr && cb.bindIndex >= 0 && cb.bindIndex < 16)
        {
            record->bindSlot[stage] = cb.bindIndex;
            record->stageMask |= 1 << stage;
        }
        if (stream != nullptr)
            stream = WriteD3D11ConstantValues(stream, cb, record);
        // One entry goes in per stage and buffer, so the list can hold nulls and repeats.
        // UploadAndBind skips the nulls, and a repeat finds the record clean and bound.
        if (collect)
            m_UsedConstantBuffers.push_back(record);
    }
    if (stream != nullptr)
        GfxDevice::ApplyTextureBindings(stream, *this, stage);
}

// Replaces the programs of the stages from vertex on; a null array leaves them without any. The
// shaders reach the context in BeforeDrawCall, while slots, values and texture bindings are
// handled here.
void GfxDeviceD3D11::SetShaders(GpuProgram* const* programs, GpuProgramParameters* const* parameters,
                                const uint8_t* const* values)
{
    m_UsedConstantBuffers.clear();
    for (int stage = kShaderStageVertex; stage < kShaderStageCount; ++stage)
    {
        // Only Direct3D programs (types 13 to 22) are ours.
        GpuProgram* given = programs != nullptr ? programs[stage] : nullptr;
        auto* program =
            given != nullptr && given->kind >= 13 && given->kind <= 22 ? static_cast<D3D11GpuProgram*>(given) : nullptr;
        m_ActivePrograms[stage] = program;
        m_ActiveParameters[stage] = program != nullptr && parameters != nullptr ? parameters[stage] : nullptr;
        if (program == nullptr)
            continue;
        // The former program's slots are wiped before the new ones are entered. Otherwise a buffer
        // that the new program does not use would still be bound to this stage.
        GetConstantBuffers().ClearStageSlots(stage);
        ApplyProgramValues(stage, values != nullptr ? values[stage] : nullptr, true);
    }
}

void GfxDeviceD3D11::SetShadersMainThread(GpuProgram* const* programs, const PropertyValueSheet* sheet,
                                          const void* fallback)
{
    SetShadersWithPreparedValues(*this, programs, sheet, fallback);
}

// Prepares the values of the active programs again from the sheet and writes them over the current
// ones. Programs and slots stay as SetShaders left them, so the list of used buffers must not be
// collected a second time.
void GfxDeviceD3D11::ApplyShaderProperties(const PropertyValueSheet* sheet)
{
    if (sheet == nullptr)
        return;
    for (int stage = 0; stage < kShaderStageCount; ++stage)
    {
        if (m_ActivePrograms[stage] == nullptr || m_ActiveParameters[stage] == nullptr)
            continue;
        DynamicArray<uint8_t> values(kMemTempAlloc);
        m_ActiveParameters[stage]->PrepareValues(reinterpret_cast<const PropertySheetData*>(sheet), values);
        ApplyProgramValues(stage, values.Data(), false);
    }
}

bool GfxDeviceD3D11::IsShaderActive(int32_t stage)
{
    // Stage 0 is answered with false, as the stages of SetShaders begin at the vertex stage.
    return stage > 0 && stage < kShaderStageCount && m_ActivePrograms[stage] != nullptr;
}

// Gathers the device settings that a rasterizer state depends on besides its own description. They
// are part of the state's key, so changing one of them selects another state at the next draw.
D3D11RasterSwitches GfxDeviceD3D11::GetRasterSwitches() const
{
    D3D11RasterSwitches switches;
    switches.userBackface = m_UserBackface != 0;
    switches.invertProjection = GetInvertProjectionMatrix();
    switches.scissor = m_ScissorEnabled;
    switches.reverseZ = GetGraphicsCaps().usesReverseZ;
    // The global bias a pass sets (the shadow casters') adds to the state's own.
    switches.globalDepthBias = m_DepthBias;
    switches.globalSlopeBias = m_SlopeDepthBias;
    return switches;
}

// Brings the context in line with the recorded state before a draw. The order counts: the combined
// matrix is updated before the matrices are copied, and the copies are complete before the
// constant buffers are uploaded at the end.
void GfxDeviceD3D11::BeforeDrawCall()
{
    ID3D11DeviceContext* context = GetD3D11Context();
    // Random-write targets set since the targets were bound join them.
    if (m_RandomWritesChanged && m_HasBinding)
        BindRenderTargets(m_Bound, true);
    // The targets are those SetRenderTargets bound; the layer sets them again
    // on every draw. The depth-stencil state of the current descriptions
    // (none: no depth test) and the rasterizer of the raster description,
    // both under the device switches.
    const bool reverseZ = GetGraphicsCaps().usesReverseZ;
    const D3D11DepthStencilKey depthKey = MakeD3D11DepthStencilKey(
        reinterpret_cast<const DepthStateDesc*>(m_CurrentDepth),
        reinterpret_cast<const StencilStateDesc*>(m_CurrentStencil), m_UserBackface != 0, reverseZ);
    context->OMSetDepthStencilState(GetStateObjects().GetDepthStencil(depthKey), static_cast<UINT>(m_StencilRef));
    // Without a raster description the rasterizer state already on the context stays in force.
    if (m_CurrentRaster != nullptr)
    {
        const D3D11RasterKey key =
            MakeD3D11RasterKey(*reinterpret_cast<const RasterStateDesc*>(m_CurrentRaster), GetRasterSwitches());
        context->RSSetState(GetStateObjects().GetRasterizer(key));
    }
    // The view-projection matrix is derived from others, so it is renewed before its address is
    // used in the table below.
    if (m_TransformDirtyBits != 0)
    {
        UpdateViewProjectionMatrix();
        m_TransformDirtyBits = 0;
    }
    for (int stage = kShaderStageVertex; stage < kShaderStageCount; ++stage)
    {
        ID3D11DeviceChild* shader = m_ActivePrograms[stage] != nullptr ? m_ActivePrograms[stage]->shader : nullptr;
        // A stage without a program compares as null, so a shader left from an earlier draw is
        // taken off and does not run in this one.
        if (shader != m_BoundShaders[stage])
        {
            BindStageShader(context, stage, shader);
            m_BoundShaders[stage] = shader;
        }
    }
    // The per-draw matrices, into the buffers the programs place them in.
    Matrix4x4f inverseWorld;
    // A world matrix that cannot be inverted, such as one with a zero scale, gets a
    // default-constructed matrix as its inverse, so no half-computed values reach the shaders.
    if (!InvertMatrix4x4General3D(m_WorldMatrix, inverseWorld))
        inverseWorld = Matrix4x4f();
    // The order has to match the per-draw matrix indices, since k picks both the matrix here and
    // its places in the program parameters.
    const Matrix4x4f* const matrices[kPerDrawMatrixCount] = {
        &m_WorldMatrix,
        &inverseWorld,
        &m_BuiltinParamValues.matrices[kBuiltinMatrixView],
        &m_BuiltinParamValues.matrices[kBuiltinMatrixInverseView],
        &m_BuiltinParamValues.matrices[kBuiltinMatrixProjection],
        &m_BuiltinParamValues.matrices[kBuiltinMatrixViewProjection]};
    D3D11ConstantBufferSet& set = GetConstantBuffers();
    auto write = [&](int k, int32_t index, int32_t cbInfo)
    {
        // The cbInfo value is the record's key, as D3D11ConstantBufferKey builds it: size 256 and
        // name 5 give 0x01000005. Zero means that the program does not use the matrix.
        D3D11ConstantBuffer* record = index >= 0 && cbInfo != 0 ? set.Find(cbInfo) : nullptr;
        // A matrix takes 64 bytes: in a record of 128 bytes, index 64 still fits, while index 80
        // would end at 144 and is skipped.
        if (record == nullptr || static_cast<uint32_t>(index) + 64 > static_cast<uint32_t>(record->size))
            return;
        uint8_t* at = record->data.data() + index;
        if (memcmp(at, matrices[k]->m_Data, 64) != 0)
        {
            memcpy(at, matrices[k]->m_Data, 64);
            record->dirty = true;
        }
    };
    for (int stage = kShaderStageVertex; stage < kShaderStageCount; ++stage)
    {
        const GpuProgramParameters* p = m_ActiveParameters[stage];
        if (p == nullptr)
            continue;
        for (int k = 0; k < kPerDrawMatrixCount; ++k)
        {
            write(k, p->builtinMatrices.current[k].index, p->builtinMatrices.current[k].cbInfo);
            // A matrix can have further places besides its current one, and those get the same
            // value.
            for (const EarlierMatrixBinding& earlier : p->builtinMatrices.earlier[k])
                write(k, earlier.index, earlier.cbInfo);
        }
    }
    // Instanced stereo with one eye: the other eye's matrices are zero, so
    // its instances draw nothing (UpdateStereoEyeConstants puts them back).
    if (m_SinglePassStereo == 2 && (m_StereoActiveEye == 1 || m_StereoActiveEye == 2))
    {
        // Each matrix pair holds the left eye first, 64 bytes per eye. With the left eye active
        // (1) the right one's matrices at 64 and 448 are cleared; with the right eye active (2) it
        // is those at 0 and 384. The record must therefore hold at least 512 bytes.
        const size_t other = m_StereoActiveEye == 1 ? 1 : 0;
        D3D11ConstantBuffer* record = m_StereoGlobalsCB[1];
        static const uint8_t kZeros[64] = {};
        for (size_t at : {size_t(0), size_t(384)})
            if (record != nullptr && memcmp(record->data.data() + at + 64 * other, kZeros, 64) != 0)
            {
                memset(record->data.data() + at + 64 * other, 0, 64);
                record->dirty = true;
            }
    }
    // Comes last, because matrices written after this would miss the upload and show up one draw
    // late.
    set.UploadAndBind(context, m_UsedConstantBuffers, m_ConstantsEye, false);
}

// Sets the primitive type for the next draw; false means that the draw must be left out. The
// choice depends on the active hull and domain programs, so they have to be set first.
bool GfxDeviceD3D11::SetTopology(int32_t engineTopology)
{
    if (engineTopology < 0 || engineTopology >= 6)
        return false;
    const bool tessellated =
        m_ActivePrograms[kShaderStageHull] != nullptr || m_ActivePrograms[kShaderStageDomain] != nullptr;
    const D3D11_PRIMITIVE_TOPOLOGY topology =
        tessellated ? kPatchTopologies[engineTopology] : kTopologies[engineTopology];
    // A strip has no patch form: the draw is skipped.
    if (topology == D3D_PRIMITIVE_TOPOLOGY_UNDEFINED)
        return false;
    // Topologies are compared after translation, so triangles and quads, which share the plain
    // triangle list, need no new call between them.
    if (topology != m_CurrentTopology)
    {
        GetD3D11Context()->IASetPrimitiveTopology(topology);
        m_CurrentTopology = topology;
    }
    return true;
}

void GfxDeviceD3D11::DrawRanges(bool indexed, const DrawBuffersRange* ranges, int32_t rangeCount)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    for (int32_t i = 0; i < rangeCount; ++i)
    {
        const DrawBuffersRange& range = ranges[i];
        if (!SetTopology(range.topology))
            continue;
        // The first reserved word is the instance count, where 0 stands for one instance; the
        // second is the first instance.
        const uint32_t count = std::max(1u, range.reserved[0]);
        const uint32_t firstInstance = range.reserved[1];
        SetDrawCallInfo(firstInstance, count);
        // Instanced stereo draws an instance once per eye, so 3 instances become 6, and a single
        // one becomes 2 and takes the instanced call. SetDrawCallInfo gets the count before
        // doubling.
        const uint32_t instances = m_SinglePassStereo == 2 ? count * 2 : count;
        if (indexed)
        {
            // Indices are 16 bits wide, matching the format that BindGeometry sets, so byte 12 is
            // index 6.
            if (instances > 1)
                context->DrawIndexedInstanced(range.indexCount, instances, range.firstIndexByte / 2,
                                              static_cast<INT>(range.baseVertex), firstInstance);
            else
                context->DrawIndexed(range.indexCount, range.firstIndexByte / 2, static_cast<INT>(range.baseVertex));
        }
        else if (instances > 1)
            context->DrawInstanced(range.vertexCount, instances, range.firstVertex, firstInstance);
        else
            context->Draw(range.vertexCount, range.firstVertex);
    }
}

namespace
{
// The vertex buffer call takes arrays by address, so the null buffer and the zero stride and
// offset need objects that can be pointed to.
ID3D11Buffer* const kNoBuffer = nullptr;
const UINT kZero = 0;
// Indirect null-geometry draws need feature level 11.0.
constexpr int32_t kLevel11 = 5;
} // namespace

// Common preparation for draws without vertex buffers. The caller must drop the draw on false,
// which means that the topology cannot be drawn.
bool GfxDeviceD3D11::BeforeNullGeometryDraw(int32_t topology)
{
    BeforeDrawCall();
    // The vertex program makes its own input: no layout.
    if (m_CurrentInputLayout != nullptr)
    {
        GetD3D11Context()->IASetInputLayout(nullptr);
        // Remembering the null makes the next BindGeometry set its layout again, even if it is the
        // one used before.
        m_CurrentInputLayout = nullptr;
    }
    return SetTopology(topology);
}

void GfxDeviceD3D11::DrawNullGeometry(int32_t topology, int32_t vertexCount, int32_t instanceCount)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    if (context == nullptr)
        return;
    context->IASetVertexBuffers(0, 1, &kNoBuffer, &kZero, &kZero);
    if (!BeforeNullGeometryDraw(topology))
        return;
    // A count of 0 or 1 is drawn as a single plain draw, so 0 does not mean that nothing is drawn.
    if (instanceCount < 2)
        context->Draw(static_cast<UINT>(vertexCount), 0);
    else
        context->DrawInstanced(static_cast<UINT>(vertexCount), static_cast<UINT>(instanceCount), 0, 0);
}

void GfxDeviceD3D11::DrawNullGeometryIndexed(int32_t topology, GfxBuffer* indexBuffer, int32_t indexCount,
                                             int32_t instanceCount, int32_t startIndex)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    auto* index = static_cast<BufferD3D11*>(indexBuffer);
    if (context == nullptr || index == nullptr)
        return;
    context->IASetVertexBuffers(0, 1, &kNoBuffer, &kZero, &kZero);
    // The indices are read as 16-bit values, and startIndex counts indices, not bytes.
    context->IASetIndexBuffer(index->buffer, DXGI_FORMAT_R16_UINT, 0);
    if (!BeforeNullGeometryDraw(topology))
        return;
    if (instanceCount < 2)
        context->DrawIndexed(static_cast<UINT>(indexCount), static_cast<UINT>(startIndex), 0);
    else
        context->DrawIndexedInstanced(static_cast<UINT>(indexCount), static_cast<UINT>(instanceCount),
                                      static_cast<UINT>(startIndex), 0, 0);
}

// Runs a draw once, or once per active eye. In m_StereoActiveEye bit 1 is the left eye and bit 2
// the right.
template <class Draw> void GfxDeviceD3D11::DrawEyes(bool eachEye, const Draw& draw)
{
    if (!eachEye)
    {
        draw();
        return;
    }
    // The eye whose constants are in place goes first, so one switch at most is needed. With
    // constants for eye 0, bit is 1 and the other is 3 - 1 = 2; an active mask of 3 draws,
    // switches and draws again, while a mask of 2 switches first and draws once.
    const int32_t bit = m_ConstantsEye == 0 ? 1 : 2;
    if ((m_StereoActiveEye & bit) != 0)
        draw();
    if ((m_StereoActiveEye & (3 - bit)) != 0)
    {
        SwitchEye();
        draw();
    }
}

// Binds vertex streams, input layout and index buffer, and answers whether the draw is indexed.
// The vertex program has to be active already, because the layout matches the declaration against
// its input signature.
bool GfxDeviceD3D11::BindGeometry(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount,
                                  VertexDeclaration* declaration)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    for (int32_t i = 0; streams != nullptr && i < streamCount && i < 8; ++i)
    {
        auto* buffer = static_cast<BufferD3D11*>(streams[i].buffer);
        // A stream without a buffer leaves its slot untouched; the other streams keep their own
        // slot numbers.
        if (buffer == nullptr || buffer->buffer == nullptr)
            continue;
        const UINT stride = streams[i].stride;
        const UINT offset = 0;
        context->IASetVertexBuffers(static_cast<UINT>(i), 1, &buffer->buffer, &stride, &offset);
    }
    const D3D11GpuProgram* vertex = m_ActivePrograms[kShaderStageVertex];
    ID3D11InputLayout* layout =
        GetInputSignatures().GetInputLayout(reinterpret_cast<D3D11VertexDeclaration*>(declaration),
                                            vertex != nullptr ? vertex->inputSignature : nullptr, 0);
    // The remembered layout is shared with the null-geometry draws, which set it to null.
    if (layout != m_CurrentInputLayout)
    {
        context->IASetInputLayout(layout);
        m_CurrentInputLayout = layout;
    }
    auto* index = static_cast<BufferD3D11*>(indexBuffer);
    const bool indexed = index != nullptr && index->buffer != nullptr;
    context->IASetIndexBuffer(indexed ? index->buffer : nullptr, DXGI_FORMAT_R16_UINT, 0);
    return indexed;
}

void GfxDeviceD3D11::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount,
                                 const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                                 uint32_t)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    if (context == nullptr || ranges == nullptr || rangeCount <= 0)
        return;
    // Once for the whole call: the ranges share their state and matrices, and differ in topology,
    // extent and instances.
    BeforeDrawCall();
    const bool indexed = BindGeometry(indexBuffer, streams, streamCount, declaration);
    // Single-pass stereo: one draw an eye (mode 1), or both eyes instanced
    // (mode 2); modes 0 and 3 are off; any other mode draws nothing.
    if (m_SinglePassStereo >= 0 && m_SinglePassStereo <= 3)
        DrawEyes(m_SinglePassStereo == 1, [&] { DrawRanges(indexed, ranges, rangeCount); });
    // Comes after the draws, since it restores the eye matrices that BeforeDrawCall may have
    // cleared for them.
    UpdateStereoEyeConstants();
}

// Draws with counts that the GPU reads from a compute buffer, starting argsOffset bytes into it.
// An unknown buffer id, or a record whose creation failed, draws nothing.
void GfxDeviceD3D11::DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount,
                                         VertexDeclaration* declaration, uint32_t, int32_t topology,
                                         DeviceBufferId argsBuffer, uint32_t argsOffset)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    // The engine's id of a compute buffer is its handle's word.
    const ComputeBufferD3D11* arguments =
        FindD3D11ComputeBuffer({reinterpret_cast<void*>(uintptr_t(uint32_t(argsBuffer.m_ID)))});
    if (context == nullptr || arguments == nullptr || arguments->buffer == nullptr)
        return;
    const bool indexed = BindGeometry(indexBuffer, streams, streamCount, declaration);
    BeforeDrawCall();
    if (!SetTopology(topology))
        return;
    // The real instance count is known to the GPU alone, so the shaders are told of one instance
    // starting at 0.
    SetDrawCallInfo(0, 1);
    ID3D11Buffer* buffer = arguments->buffer;
    // Mode 2 also draws once per eye here: the instance count sits in the argument buffer, where
    // it cannot be doubled as DrawRanges does.
    DrawEyes(m_SinglePassStereo == 1 || m_SinglePassStereo == 2,
             [&]
             {
                 if (indexed)
                     context->DrawIndexedInstancedIndirect(buffer, argsOffset);
                 else
                     context->DrawInstancedIndirect(buffer, argsOffset);
             });
}

void GfxDeviceD3D11::DrawNullGeometryIndirect(int32_t topology, ComputeBufferHandle argsBuffer, uint32_t argsOffset)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    const ComputeBufferD3D11* arguments = FindD3D11ComputeBuffer(argsBuffer);
    // The feature level is tested along with the buffer, and before the context is touched, so a
    // refused draw changes no state.
    if (context == nullptr || GetGraphicsCaps().d3d11FeatureLevel < kLevel11 || arguments == nullptr ||
        arguments->buffer == nullptr)
        return;
    context->IASetVertexBuffers(0, 1, &kNoBuffer, &kZero, &kZero);
    if (BeforeNullGeometryDraw(topology))
        context->DrawInstancedIndirect(arguments->buffer, argsOffset);
}

void GfxDeviceD3D11::DrawNullGeometryIndexedIndirect(int32_t topology, GfxBuffer* indexBuffer,
                                                     ComputeBufferHandle argsBuffer, uint32_t argsOffset)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    auto* index = static_cast<BufferD3D11*>(indexBuffer);
    const ComputeBufferD3D11* arguments = FindD3D11ComputeBuffer(argsBuffer);
    if (context == nullptr || index == nullptr || GetGraphicsCaps().d3d11FeatureLevel < kLevel11 ||
        arguments == nullptr || arguments->buffer == nullptr)
        return;
    context->IASetVertexBuffers(0, 1, &kNoBuffer, &kZero, &kZero);
    context->IASetIndexBuffer(index->buffer, DXGI_FORMAT_R16_UINT, 0);
    // The arguments begin argsOffset bytes into the buffer and include the index count and the
    // start index, which is why neither is a parameter here.
    if (BeforeNullGeometryDraw(topology))
        context->DrawIndexedInstancedIndirect(arguments->buffer, argsOffset);
}
