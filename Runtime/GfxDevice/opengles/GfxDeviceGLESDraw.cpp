// Programs and draws of the OpenGL device: the current program and its
// values, what every draw applies first, the draw ranges with their stereo
// modes, indirect draws and draws without vertex buffers.
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Memory/LabelledObject.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Utilities/LogMessageOnce.h"
#include "Runtime/GfxDevice/Types/DrawBuffersTypes.h"
#include "Runtime/GfxDevice/Core/GfxShaderBinding.h"
#include "Runtime/GfxDevice/Types/GpuSkinningInfo.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/Core/PropertySheetData.h"
#include "Runtime/GfxDevice/opengles/GLCompute.h"
#include "Runtime/GfxDevice/opengles/GLGpuProgram.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

// The vertex input of one DrawBuffers call.
struct GLDrawInput
{
    // A view into the caller's declaration, not owned. DrawBuffers fills it with a cast and
    // returns early on a null declaration, which is why DrawRanges can dereference it unchecked.
    const GLVertexDeclarationRecord* layout = nullptr;
    uint32_t channelMask = 0;
    // Points into a vector local to DrawBuffers, so this struct must not outlive that call.
    const GLStreamSource* streams = nullptr;
    int streamCount = 0;
    // The largest vertexCount among the ranges of the call, or 0 when there are none. It is handed
    // to SetGLVertexAttributes together with DefaultStream.
    int maxVertexCount = 0;
};

namespace
{
GLStreamSource DefaultStream(int channel, int vertexCount)
{
    GLDeviceState* state = GetGLDeviceState();
    if (state == nullptr || state->device == nullptr)
        return GLStreamSource{};
    GfxBuffer* buffer = state->device->GetScratchBuffer(channel == 1 || channel == 7 ? 1 : 0, vertexCount);
    DataBufferGLES* data = buffer != nullptr ? static_cast<GLBuffer*>(buffer)->GetData() : nullptr;
    return GLStreamSource{data != nullptr ? data->GetName() : 0, 8};
}

// Passes null through, so callers can test one result for both a missing buffer and a buffer
// without GL storage.
DataBufferGLES* DataOf(GfxBuffer* buffer)
{
    return buffer != nullptr ? static_cast<GLBuffer*>(buffer)->GetData() : nullptr;
}

// The instance count travels in the first spare word of a range.
int InstanceCountOf(const DrawBuffersRange& range)
{
    // A count of 0 means a draw without instancing; DrawRanges treats it as 1 wherever it
    // multiplies.
    return int(range.reserved[0]);
}

// Two triangles per quad: a b c and a c d.
void ExpandQuads(const uint16_t* quads, int count, uint16_t first, std::vector<uint16_t>& out)
{
    // The division drops an incomplete last quad: 10 vertices give 2 quads and 12 indices, and
    // fewer than 4 give an empty list, which callers take as nothing to draw.
    out.resize(size_t(count / 4) * 6);
    for (int q = 0; q < count / 4; ++q)
    {
        // With a source list the corners are read from it and first is ignored. Without one they
        // are counted up from first: first 4 and quad 1 give corners 8, 9, 10, 11, written as 8 9
        // 10 8 10 11.
        const auto at = [&](int i) { return quads != nullptr ? quads[q * 4 + i] : uint16_t(first + q * 4 + i); };
        uint16_t* t = out.data() + q * 6;
        t[0] = at(0);
        t[1] = at(1);
        t[2] = at(2);
        t[3] = at(0);
        t[4] = at(2);
        t[5] = at(3);
    }
}
} // namespace

// ---------------------------------------------------------------------------
// Programs

void GfxDeviceGLES::SetShaders(GpuProgram* const* programs, GpuProgramParameters* const* parameters,
                               const uint8_t* const* values)
{
    // Just the vertex entry of the three arrays is read, because one GL program object carries the
    // other stages too; HasStage tells which ones it has. An entry of another kind counts as no
    // program.
    GpuProgram* candidate = programs != nullptr ? programs[kShaderStageVertex] : nullptr;
    GLGpuProgram* program =
        candidate != nullptr && candidate->kind == kGLGpuProgramKind ? static_cast<GLGpuProgram*>(candidate) : nullptr;
    m_CurrentProgram = program;
    m_CurrentParameters = parameters != nullptr ? parameters[kShaderStageVertex] : nullptr;
    // With parameters, Apply takes the values as well. Without them the program is still made
    // current through the state cache, along with its patch size and clip mask, so that later
    // draws use it.
    if (program != nullptr && m_CurrentParameters != nullptr)
        program->Apply(*m_CurrentParameters, values != nullptr ? values[kShaderStageVertex] : nullptr);
    else if (program != nullptr)
        m_State.SetProgram(program->GetProgram(), program->HasTessellation(), program->GetPatchVertexCount(),
                           program->GetClipMask());
    // The loop runs over the full slot table, not just the buffers this program uses, so slots
    // left from the previous program are reset to -1.
    for (int i = 0; i < kConstantBufferSlotCount; ++i)
    {
        const bool present = m_CurrentParameters != nullptr && size_t(i) < m_CurrentParameters->constantBuffers.size();
        const ConstantBufferParameters* cb = present ? &m_CurrentParameters->constantBuffers[size_t(i)] : nullptr;
        m_ConstantBufferSlots[i] = cb != nullptr ? m_ConstantBuffers.Find(cb->nameId, cb->bindIndex, cb->size) : -1;
    }
    // Uniform values belong to a program, so a new one has none of the current matrices. This mark
    // makes WriteBuiltinMatrices write every matrix the program has a slot for at the next draw,
    // even if no transform changed.
    m_WorldMatrixChanged = true;
}

void GfxDeviceGLES::ApplyShaderProperties(const PropertyValueSheet* sheet)
{
    // The device layer's view of a property sheet is its flat sheet data.
    const PropertySheetData* data = reinterpret_cast<const PropertySheetData*>(sheet);
    // Values can only be placed through the parameters of the current program, so this must come
    // after SetShaders. An empty sheet leaves the program's values as they are.
    if (data == nullptr || data->GetPropertyCount() == 0 || m_CurrentProgram == nullptr ||
        m_CurrentParameters == nullptr)
        return;
    // The scratch block is a member reused from call to call, so it is cleared before
    // PrepareValues fills it; leftovers would otherwise mix with the new values.
    m_ScratchValues.Clear();
    m_CurrentParameters->PrepareValues(data, m_ScratchValues);
    m_CurrentProgram->Apply(*m_CurrentParameters, m_ScratchValues.Data());
}

void GfxDeviceGLES::SetShadersMainThread(GpuProgram* const* programs, const PropertyValueSheet* sheet,
                                         const void* fallback)
{
    SetShadersWithPreparedValues(*this, programs, sheet, fallback);
}

bool GfxDeviceGLES::IsShaderActive(int32_t shaderStage)
{
    return m_CurrentProgram != nullptr && m_CurrentProgram->HasStage(shaderStage);
}

void GfxDeviceGLES::DestroyGpuProgramParameters(GpuProgramParameters* parameters)
{
    // The current pointer is dropped before the delete, since WriteBuiltinMatrices and
    // ApplyShaderProperties would otherwise read freed memory at their next call. Both accept null
    // here and do nothing.
    if (parameters == m_CurrentParameters)
        m_CurrentParameters = nullptr;
    delete parameters;
}

void GfxDeviceGLES::DestroyGpuProgram(GpuProgram* program)
{
    if (program == nullptr)
        return;
    // The parameters are forgotten together with the program because they describe its slots;
    // keeping them would let the next draw write matrices to slots of a program that is gone. They
    // are not deleted here, which is the job of DestroyGpuProgramParameters.
    if (program == m_CurrentProgram)
    {
        m_CurrentProgram = nullptr;
        m_CurrentParameters = nullptr;
    }
    delete program;
}

// ---------------------------------------------------------------------------
// Before every draw

void GfxDeviceGLES::WriteBuiltinMatrices()
{
    // Both marks are copied and cleared before the early return. Losing them while no parameters
    // are set does no harm, because SetShaders sets the world mark again, and that mark requests
    // every matrix.
    const bool worldChanged = m_WorldMatrixChanged;
    const uint32_t dirtyBits = m_TransformDirtyBits;
    m_TransformDirtyBits = 0;
    m_WorldMatrixChanged = false;
    if (m_CurrentParameters == nullptr || (!worldChanged && dirtyBits == 0))
        return;
    // Bit 1 of the dirty bits covers the view matrix and its inverse, bit 2 the projection, and
    // either one the view-projection. With dirty bits of 2 and an unchanged world, just the
    // projection and the view-projection are written.
    const BuiltinMatrixBindings& slots = m_CurrentParameters->builtinMatrices;
    Matrix4x4f inverseWorld;
    const Matrix4x4f* const matrices[kPerDrawMatrixCount] = {
        &m_WorldMatrix,
        &inverseWorld,
        &m_BuiltinParamValues.matrices[kBuiltinMatrixView],
        &m_BuiltinParamValues.matrices[kBuiltinMatrixInverseView],
        &m_BuiltinParamValues.matrices[kBuiltinMatrixProjection],
        &m_BuiltinParamValues.matrices[kBuiltinMatrixViewProjection]};
    // A new program (also marked by the world mark) needs every slot again.
    const bool wanted[kPerDrawMatrixCount] = {worldChanged,
                                              worldChanged,
                                              worldChanged || (dirtyBits & 1) != 0,
                                              worldChanged || (dirtyBits & 1) != 0,
                                              worldChanged || (dirtyBits & 2) != 0,
                                              worldChanged || dirtyBits != 0};
    // The inversion is costly enough to run only when the program has a slot for it and the world
    // changed. Otherwise inverseWorld stays unset, which is fine because the loop below skips that
    // entry on the same two conditions.
    if (slots.current[kPerDrawWorldToObject].index != -1 && wanted[kPerDrawWorldToObject])
        InvertMatrix4x4General3D(m_WorldMatrix, inverseWorld);
    for (int k = 0; k < kPerDrawMatrixCount; ++k)
    {
        const BuiltinMatrixBinding& slot = slots.current[k];
        if (slot.index == -1 || !wanted[k])
            continue;
        const float* m = matrices[k]->m_Data;
        // A cbInfo of 0 marks a plain uniform rather than a place in a constant buffer. The flag
        // then chooses between an array of four vec4 and a real mat4; GL rejects a call whose type
        // does not match the declared uniform.
        if (slot.cbInfo == 0)
        {
            if (slot.flag != 0)
                m_Api.glUniform4fv(slot.index, 4, m);
            else
                m_Api.glUniformMatrix4fv(slot.index, 1, GL_FALSE, m);
            continue;
        }
        // The low 16 bits hold the buffer's name id and the high 16 bits its size in bytes: name
        // id 0x12 with size 256 is packed as 0x01000012. Both must match, so two buffers of the
        // same name but different sizes stay apart.
        const uint32_t info = uint32_t(slot.cbInfo);
        for (const ConstantBufferParameters& cb : m_CurrentParameters->constantBuffers)
            if ((uint32_t(cb.nameId) & 0xFFFFu) == (info & 0xFFFFu) && uint32_t(cb.size) == (info >> 16))
            {
                const int buffer = m_ConstantBuffers.FindOrCreate(cb.nameId, cb.size, nullptr);
                // Here slot.index is the offset inside the constant buffer, not a uniform
                // location, and 64 is the size in bytes of 16 floats. The data reaches the GPU
                // later, when BeforeDrawCall calls UploadAndBind.
                m_ConstantBuffers.Write(buffer, slot.index, m, 64);
                break;
            }
    }
}

void GfxDeviceGLES::BeforeDrawCall()
{
    // Pending framebuffer changes go first so the draw lands in the target chosen last. The
    // matrices must be written before UploadAndBind, because they may go into constant buffers; in
    // the other order this draw would use the matrices of an earlier one.
    GetFramebuffers().ApplyPending();
    GetWorldViewMatrix();
    WriteBuiltinMatrices();
    m_ConstantBuffers.UploadAndBind(m_CurrentEye, false);
    if (GetGraphicsCaps().hasComputeShaders)
    {
        // The scope depends on m_IndirectDraw, so indirect draws must raise that flag before they
        // call this method. It is stored before the random write targets are bound.
        m_State.barrierScope = m_IndirectDraw ? kIndirectDrawBarrierScope : kDrawBarrierScope;
        BindRandomWriteTargets();
    }
    // The flag holds for one draw. Clearing it here brings the next draw back to the direct scope
    // unless its caller raises the flag again.
    m_IndirectDraw = false;
}

// ---------------------------------------------------------------------------
// Draw calls

GLenum GfxDeviceGLES::ModeOf(int topology) const
{
    // With tessellation stages active GL accepts nothing but patches, so the requested topology is
    // overridden.
    if (m_CurrentProgram != nullptr && m_CurrentProgram->HasTessellation())
        return GL_PATCHES;
    // Entry 2 is quads, which core GL and GLES lack. It maps to triangles because DrawArrays and
    // DrawElements turn quads into triangle indices first. Values outside 0 to 5 fall back to
    // points.
    static const GLenum kModes[6] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLES, GL_LINES, GL_LINE_STRIP, GL_POINTS};
    return topology >= 0 && topology < 6 ? kModes[topology] : GL_POINTS;
}

// This only reports a mismatch, once per message, and the draw goes on. GL itself refuses a draw
// whose primitive type does not fit the geometry shader's input.
void GfxDeviceGLES::CheckGeometryTopology(int topology) const
{
    if (m_CurrentProgram != nullptr && m_CurrentProgram->HasStage(kShaderStageGeometry) &&
        m_CurrentProgram->GetGeometryInputTopology() != topology)
        LogMessageOnce("The given primitive topology does not match with the topology expected by the geometry shader",
                       kLogModeErrorEntry, nullptr);
}

void GfxDeviceGLES::UploadQuadIndices(const std::vector<uint16_t>& indices)
{
    // A buffer the GPU may still read is replaced rather than rewritten.
    if (m_QuadIndices == nullptr || m_QuadIndices->IsInUse())
    {
        // Release hands the old buffer back while the GPU may still be reading it; the member is
        // overwritten at once, so nothing here touches it again.
        if (m_QuadIndices != nullptr)
            m_QuadIndices->Release();
        m_QuadIndices = GLBufferPool::Get().Acquire(indices.size() * 2, kGLBufferIndexStream, false);
    }
    // Indices are 16 bits wide, hence two bytes each. RecordUse then marks the buffer as busy, so
    // a later quad draw finds it through IsInUse and takes another one.
    m_QuadIndices->AllocateWithData(indices.size() * 2, indices.data());
    m_QuadIndices->RecordUse();
}

void GfxDeviceGLES::DrawArrays(int topology, int first, int count, int instances)
{
    // Counts of 0 and 1 both use the plain call, as does any count on a device without instancing,
    // where the geometry is drawn once.
    const bool instancing = GetGraphicsCaps().hasInstancing && instances > 1;
    if (topology == 2)
    {
        // Quads become two triangles each.
        std::vector<uint16_t> indices;
        // The start vertex is folded into the generated indices, so the draw needs no base vertex:
        // first 4 and count 4 give 4 5 6 4 6 7.
        ExpandQuads(nullptr, count, uint16_t(first), indices);
        if (indices.empty())
            return;
        UploadQuadIndices(indices);
        m_Api.BindElementArrayBuffer(m_QuadIndices->GetName());
        if (instancing)
            m_Api.glDrawElementsInstanced(ModeOf(0), GLsizei(indices.size()), GL_UNSIGNED_SHORT, nullptr, instances);
        else
            m_Api.glDrawElements(ModeOf(0), GLsizei(indices.size()), GL_UNSIGNED_SHORT, nullptr);
        return;
    }
    if (instancing)
        m_Api.glDrawArraysInstanced(ModeOf(topology), first, count, instances);
    else
        m_Api.glDrawArrays(ModeOf(topology), first, count);
}

void GfxDeviceGLES::DrawElements(int topology, GfxBuffer* indexBuffer, uint32_t byteOffset, int count, int baseVertex,
                                 int instances)
{
    DataBufferGLES* data = DataOf(indexBuffer);
    if (data == nullptr)
        return;
    const bool instancing = GetGraphicsCaps().hasInstancing && instances > 1;
    const bool baseVertexDraws = GetGraphicsCaps().gl.hasBaseVertex && baseVertex != 0;
    // With an element buffer bound, GL reads this pointer argument as a byte offset into that
    // buffer, not as an address.
    const void* offset = reinterpret_cast<const void*>(uintptr_t(byteOffset));
    GLsizei drawn = count;
    if (topology == 2)
    {
        // Quads: the indices are read back and drawn as two triangles each.
        const void* mapped = data->Map(byteOffset, size_t(count) * 2, GL_MAP_READ_BIT);
        if (mapped == nullptr)
        {
            LogMessageOnce("OpenGL: quad indices could not be read; the draw is skipped", kLogModeWarningEntry,
                           nullptr);
            return;
        }
        // The expansion has to finish before Unmap, since it reads the mapped memory directly, and
        // Unmap has to come before any draw, since GL does not draw from a buffer mapped this way.
        std::vector<uint16_t> indices;
        ExpandQuads(static_cast<const uint16_t*>(mapped), count, 0, indices);
        data->Unmap();
        if (indices.empty())
            return;
        UploadQuadIndices(indices);
        // From here on the draw uses the generated list: it starts at byte 0 of its own buffer and
        // has six indices per quad, so 8 source indices become 12. The values are unchanged, so
        // baseVertex still applies to them.
        data = m_QuadIndices;
        offset = nullptr;
        drawn = GLsizei(indices.size());
    }
    // The element buffer binding is part of the vertex array state, and the draw calls below take
    // their indices from it, so it is bound after the quad path has settled which buffer to use.
    m_Api.BindElementArrayBuffer(data->GetName());
    const GLenum mode = ModeOf(topology);
    if (baseVertexDraws)
    {
        if (instancing)
            m_Api.glDrawElementsInstancedBaseVertex(mode, drawn, GL_UNSIGNED_SHORT, offset, instances, baseVertex);
        else
            m_Api.glDrawElementsBaseVertex(mode, drawn, GL_UNSIGNED_SHORT, offset, baseVertex);
    }
    else if (instancing)
        m_Api.glDrawElementsInstanced(mode, drawn, GL_UNSIGNED_SHORT, offset, instances);
    else
        m_Api.glDrawElements(mode, drawn, GL_UNSIGNED_SHORT, offset);
}

void GfxDeviceGLES::DrawRanges(GfxBuffer* indexBuffer, const DrawBuffersRange* ranges, int rangeCount,
                               bool doubleInstances, const GLDrawInput& input)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    int lastBaseVertex = -1;
    for (int i = 0; i < rangeCount; ++i)
    {
        const DrawBuffersRange& range = ranges[i];
        int instances = InstanceCountOf(range);
        // Single-pass stereo draws an instance per eye, so the count doubles. A plain draw is
        // first raised to one instance: 0 becomes 2 and 3 becomes 6.
        if (doubleInstances)
            instances = (instances == 0 ? 1 : instances) * 2;
        int baseVertex = int(range.baseVertex);
        // Without base vertex draws in the driver, the offset is put into the attribute pointers
        // instead, and baseVertex becomes 0 so it is not applied twice. The pointers are set again
        // only when the value changes: base vertices 0, 0, 100 set them for the first and third
        // range.
        if (!caps.gl.hasBaseVertex)
        {
            if (baseVertex != lastBaseVertex)
            {
                SetGLVertexAttributes(m_Api, input.channelMask, *input.layout, input.streams, baseVertex,
                                      input.streamCount, input.maxVertexCount, DefaultStream);
                lastBaseVertex = baseVertex;
            }
            baseVertex = 0;
        }
        CheckGeometryTopology(range.topology);
        // Topology 5 is points. The capability is switched on just around the draw, so other
        // topologies run without it.
        const bool pointSize = caps.gl.hasProgramPointSize && range.topology == 5;
        if (pointSize)
            m_Api.Enable(kGLCapProgramPointSize);
        // Indexed ranges start at a byte offset, while plain ranges start at a vertex number and
        // ignore baseVertex.
        if (indexBuffer != nullptr)
            DrawElements(range.topology, indexBuffer, range.firstIndexByte, int(range.indexCount), baseVertex,
                         instances);
        else
            DrawArrays(range.topology, int(range.firstVertex), int(range.vertexCount), instances);
        if (pointSize)
            m_Api.Disable(kGLCapProgramPointSize);

        GfxDeviceStats::Counters& stats = m_Stats.GetCounters();
        const int m = InstanceCountOf(range) == 0 ? 1 : InstanceCountOf(range);
        const int p = PrimitiveCountOfTopology(range.topology,
                                               int(indexBuffer != nullptr ? range.indexCount : range.vertexCount));
        stats.triangles += p * m;
        stats.vertices += int(range.vertexCount) * m;
        // Draw calls are counted per range, but a batch once per DrawRanges call: three ranges add
        // 3 draw calls and 1 batch.
        stats.drawCalls += 1;
        if (i == 0)
            stats.batches += 1;
    }
}

void GfxDeviceGLES::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount,
                                const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                                uint32_t channelMask)
{
    if (declaration == nullptr)
        return;
    GLDrawInput input;
    input.layout = reinterpret_cast<const GLVertexDeclarationRecord*>(declaration);
    input.channelMask = channelMask;
    // A negative stream count is clamped to 0 before the cast, as it would otherwise turn into a
    // huge size.
    std::vector<GLStreamSource> sources(size_t(streamCount > 0 ? streamCount : 0));
    for (int i = 0; i < streamCount; ++i)
    {
        DataBufferGLES* data = DataOf(streams[i].buffer);
        // A stream without a buffer keeps its place with the name 0, so stream indices in the
        // declaration still line up.
        sources[size_t(i)] = GLStreamSource{data != nullptr ? data->GetName() : 0, int(streams[i].stride)};
    }
    input.streams = sources.data();
    input.streamCount = streamCount;
    for (int i = 0; i < rangeCount; ++i)
        if (int(ranges[i].vertexCount) > input.maxVertexCount)
            input.maxVertexCount = int(ranges[i].vertexCount);
    // With base vertex draws one setup at offset 0 serves all ranges. Without them DrawRanges sets
    // the attributes itself, range by range.
    if (GetGraphicsCaps().gl.hasBaseVertex)
        SetGLVertexAttributes(m_Api, channelMask, *input.layout, input.streams, 0, streamCount, input.maxVertexCount,
                              DefaultStream);
    BeforeDrawCall();

    switch (m_StereoMode)
    {
    case 0:
    case 3:
        DrawRanges(indexBuffer, ranges, rangeCount, false, input);
        break;
    // Two-pass stereo: eye 0 has mask bit 1 and eye 1 has bit 2. The current eye is drawn first,
    // so at most one switch is needed. With current eye 1 and mask 3, eye 1 is drawn, then eye 0;
    // with mask 2 there is no switch.
    case 1:
    {
        const auto bitOf = [](int eye) { return eye == 0 ? 1 : 2; };
        if ((m_EyeMask & bitOf(m_CurrentEye)) != 0)
            DrawRanges(indexBuffer, ranges, rangeCount, false, input);
        const int other = m_CurrentEye == 0 ? 1 : 0;
        if ((m_EyeMask & bitOf(other)) != 0)
        {
            SwitchStereoEye();
            DrawRanges(indexBuffer, ranges, rangeCount, false, input);
        }
        break;
    }
    case 2:
        DrawRanges(indexBuffer, ranges, rangeCount, true, input);
        break;
    default:
        break;
    }

    // Uses are recorded after the draws have been issued, so the mark covers the commands that
    // read these buffers.
    if (DataBufferGLES* data = DataOf(indexBuffer))
        data->RecordUse();
    for (int i = 0; i < streamCount; ++i)
        if (DataBufferGLES* data = DataOf(streams[i].buffer))
            data->RecordUse();
    m_ConstantBuffers.RecordUse();
}

void GfxDeviceGLES::DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount,
                                        VertexDeclaration* declaration, uint32_t channelMask, int32_t topology,
                                        DeviceBufferId argsBuffer, uint32_t argsOffset)
{
    GLComputeBuffer* args = FindComputeBuffer(uint32_t(argsBuffer.m_ID));
    if (args == nullptr || args->storage == nullptr)
        return;
    // Raised before BeforeDrawCall, which reads the flag to choose the barrier scope and then
    // clears it.
    m_IndirectDraw = true;
    // Arguments a shader wrote need the command barrier first.
    MarkBarrierIfWritten(args->lastWrite, 5);
    if (declaration == nullptr)
    {
        // This path never reaches BeforeDrawCall, so the flag is lowered by hand; left up, it
        // would give the next direct draw the indirect scope.
        m_IndirectDraw = false;
        return;
    }
    std::vector<GLStreamSource> sources(size_t(streamCount > 0 ? streamCount : 0));
    for (int i = 0; i < streamCount; ++i)
    {
        DataBufferGLES* data = DataOf(streams[i].buffer);
        sources[size_t(i)] = GLStreamSource{data != nullptr ? data->GetName() : 0, int(streams[i].stride)};
    }
    // The vertex count lies in the argument buffer on the GPU and is unknown here, so the maximum
    // is 0 and no default stream callback is given.
    SetGLVertexAttributes(m_Api, channelMask, *reinterpret_cast<const GLVertexDeclarationRecord*>(declaration),
                          sources.data(), 0, streamCount, 0, nullptr);
    BeforeDrawCall();
    CheckGeometryTopology(topology);
    const bool pointSize = GetGraphicsCaps().gl.hasProgramPointSize && topology == 5;
    if (pointSize)
        m_Api.Enable(kGLCapProgramPointSize);
    m_Api.BindBufferAtRealTarget(5, args->storage->GetName());
    // GL reads this as a byte offset into the bound argument buffer, where the counts and start
    // positions of the draw are stored.
    const void* offset = reinterpret_cast<const void*>(uintptr_t(argsOffset));
    if (DataBufferGLES* data = DataOf(indexBuffer))
    {
        m_Api.BindElementArrayBuffer(data->GetName());
        m_Api.glDrawElementsIndirect(ModeOf(topology), GL_UNSIGNED_SHORT, offset);
        data->RecordUse();
    }
    else
        m_Api.glDrawArraysIndirect(ModeOf(topology), offset);
    if (pointSize)
        m_Api.Disable(kGLCapProgramPointSize);
    for (int i = 0; i < streamCount; ++i)
        if (DataBufferGLES* data = DataOf(streams[i].buffer))
            data->RecordUse();
    m_ConstantBuffers.RecordUse();
}

void GfxDeviceGLES::DrawNullGeometry(int32_t topology, int32_t vertexCount, int32_t instanceCount)
{
    // No vertex attributes are set up here; the vertex shader is expected to work from its vertex
    // and instance numbers.
    BeforeDrawCall();
    DrawArrays(topology, 0, vertexCount, instanceCount);
}

void GfxDeviceGLES::DrawNullGeometryIndexed(int32_t topology, GfxBuffer* indexBuffer, int32_t indexCount,
                                            int32_t instanceCount, int32_t startIndex)
{
    // Checked before BeforeDrawCall, so a draw that cannot happen does not apply pending state or
    // use up the matrix marks.
    if (DataOf(indexBuffer) == nullptr)
        return;
    BeforeDrawCall();
    // The start index is turned into bytes at two per index, so start index 6 becomes byte 12.
    DrawElements(topology, indexBuffer, uint32_t(startIndex) * 2, indexCount, 0, instanceCount);
}

void GfxDeviceGLES::DrawNullGeometryIndirect(int32_t topology, ComputeBufferHandle argsBuffer, uint32_t argsOffset)
{
    GLComputeBuffer* args = FindComputeBuffer(ComputeBufferIdOf(argsBuffer));
    if (args == nullptr || args->storage == nullptr)
        return;
    // Set after the early return, so a missing argument buffer cannot leave the flag raised for a
    // later draw.
    m_IndirectDraw = true;
    MarkBarrierIfWritten(args->lastWrite, 5);
    BeforeDrawCall();
    m_Api.BindBufferAtRealTarget(5, args->storage->GetName());
    m_Api.glDrawArraysIndirect(ModeOf(topology), reinterpret_cast<const void*>(uintptr_t(argsOffset)));
}

void GfxDeviceGLES::DrawNullGeometryIndexedIndirect(int32_t topology, GfxBuffer* indexBuffer,
                                                    ComputeBufferHandle argsBuffer, uint32_t argsOffset)
{
    GLComputeBuffer* args = FindComputeBuffer(ComputeBufferIdOf(argsBuffer));
    DataBufferGLES* data = DataOf(indexBuffer);
    if (args == nullptr || args->storage == nullptr || data == nullptr)
        return;
    m_IndirectDraw = true;
    MarkBarrierIfWritten(args->lastWrite, 5);
    BeforeDrawCall();
    // Both bindings follow BeforeDrawCall, directly ahead of the draw that reads them, so nothing
    // bound during that preparation can replace them.
    m_Api.BindElementArrayBuffer(data->GetName());
    m_Api.BindBufferAtRealTarget(5, args->storage->GetName());
    m_Api.glDrawElementsIndirect(ModeOf(topology), GL_UNSIGNED_SHORT,
                                 reinterpret_cast<const void*>(uintptr_t(argsOffset)));
}

void GfxDeviceGLES::DeleteGpuSkinningInfo(GpuSkinningInfo* info)
{
    // This device makes none (the caps offer no GPU skinning), but an object
    // handed in is destroyed as every device destroys its own.
    DeleteLabelled(info, kMemGfxDevice);
}
