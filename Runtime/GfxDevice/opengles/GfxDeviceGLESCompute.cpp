// Compute on the OpenGL device: compute programs, constant buffers, compute
// buffers with their counters, dispatches, random-write targets and the
// memory-barrier bookkeeping that orders shader writes before later uses.
#include <cstring>
#include <new>

#include "Runtime/Foundation/Memory/LabelledObject.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Types/ComputeKernelRecord.h"
#include "Runtime/GfxDevice/Core/GfxResourceIdMap.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLCompute.h"
#include "Runtime/GfxDevice/opengles/GLEnumTables.h"
#include "Runtime/GfxDevice/opengles/GLGpuProgram.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

namespace
{
// Kinds index both barrierStamps and the table behind GLEnumTables::MemoryBarrier, so the numbers
// below must stay under this count and match that table's rows.
constexpr int kBarrierKinds = 13;
constexpr int kKindTextureFetch = 3;
constexpr int kKindImage = 4;
constexpr int kKindCommand = 5;
constexpr int kKindBufferUpdate = 8;
constexpr int kKindAtomicCounter = 11;
constexpr int kKindStorage = 12;
// One slot is one 4-byte counter, so 256 slots fill the 1024 bytes of m_SharedCounters, and a slot
// number is the byte offset divided by 4.
constexpr int kSharedCounterSlots = 256;
// Format row of buffer-texture views of compute buffers.
constexpr int kBufferViewFormatRow = 24;

GLComputeProgram* ProgramOf(ComputeProgramHandle handle)
{
    return static_cast<GLComputeProgram*>(handle.object);
}

bool HasCompute()
{
    return GetGraphicsCaps().hasComputeShaders;
}
} // namespace

void GLDeviceState::ResetBarriers()
{
    // The counter starts above the zeroed stamps, so a resource whose write stamp is 0 needs no
    // barrier, while the first shader write, stamped 2, does.
    writeCounter = 1;
    for (uint64_t& stamp : barrierStamps)
        stamp = 0;
    pendingBarriers = 0;
    barrierScope = GfxDeviceGLES::kDrawBarrierScope;
}

// ---------------------------------------------------------------------------
// Barriers

void GfxDeviceGLES::WaitForBarrier(uint64_t stamp, int kind)
{
    // A stamp no newer than the last barrier of this kind is already covered. With the counter at
    // 1, a shader write is stamped 2; the first wait issues a barrier and raises counter and stamp
    // to 2, and the next wait returns here. Kinds are tracked apart, so a barrier for one says
    // nothing about another.
    if (m_State.barrierStamps[kind] >= stamp)
        return;
    const GLbitfield bit = GLEnumTables::MemoryBarrier(kind);
    m_Api.glMemoryBarrier(bit);
    // The counter moves on first, so the barrier covers writes stamped before it.
    m_State.writeCounter += 1;
    m_State.barrierStamps[kind] = m_State.writeCounter;
    // The bit has just been issued, so a queued request for the same kind is dropped.
    m_State.pendingBarriers &= ~bit;
}

void GfxDeviceGLES::MarkBarrierIfWritten(uint64_t stamp, int kind)
{
    // Nothing is issued yet. Queued bits gather while resources are bound and go out as one
    // glMemoryBarrier from IssuePendingBarriers.
    if (m_State.barrierStamps[kind] < stamp)
        m_State.pendingBarriers |= GLEnumTables::MemoryBarrier(kind);
}

void GfxDeviceGLES::IssuePendingBarriers()
{
    if (m_State.pendingBarriers == 0)
        return;
    // Bits outside the scope stay queued. The dispatch scope 0x382C lacks 0x0400, which the draw
    // scope 0x3C2F has, so a pending 0x0400 survives a dispatch.
    const GLbitfield bits = m_State.pendingBarriers & m_State.barrierScope;
    if (bits != 0)
        m_Api.glMemoryBarrier(bits);
    m_State.writeCounter += 1;
    for (int kind = 0; kind < kBarrierKinds; ++kind)
    {
        const GLbitfield bit = GLEnumTables::MemoryBarrier(kind);
        // Kinds that were not issued keep their older stamp, so writes they have not covered still
        // test as uncovered.
        if ((m_State.barrierScope & bit) != 0 && (m_State.pendingBarriers & bit) != 0)
        {
            m_State.barrierStamps[kind] = m_State.writeCounter;
            m_State.pendingBarriers &= ~bit;
        }
    }
    m_State.barrierScope = kDrawBarrierScope;
}

// ---------------------------------------------------------------------------
// Programs

ComputeProgramHandle GfxDeviceGLES::CreateComputeProgram(const uint8_t* code, size_t codeSize)
{
    if (!HasCompute() || code == nullptr || codeSize == 0)
        return ComputeProgramHandle{};
    // The code arrives with a length and need not end in a zero, so it is copied into a string
    // that does before it is passed on as C text.
    const std::string text(reinterpret_cast<const char*>(code), codeSize);
    GLuint shader = m_Api.CompileShader(kGLShaderCompute, text.c_str());
    if (!m_Api.CheckShaderCompile(shader))
        return ComputeProgramHandle{};
    GLuint program = m_Api.glCreateProgram();
    m_Api.glAttachShader(program, shader);
    m_Api.LinkProgram(program);
    GLint status = 0;
    m_Api.glGetProgramiv(program, GL_LINK_STATUS, &status);
    // Once linked, the program no longer needs the shader object. Deleting it before the status
    // test frees it on both paths; GL keeps an attached shader until its program goes.
    m_Api.DeleteShader(shader);
    if (status == 0)
    {
        ErrorString("ERROR: Unable to link compute shader!");
        m_Api.DeleteProgram(program);
        return ComputeProgramHandle{};
    }
    // The holder belongs to the returned handle until DestroyComputeProgram frees it.
    GLComputeProgram* holder = NewLabelled<GLComputeProgram>(kMemGfxDevice);
    holder->program = program;
    // The parameters give SetComputeUniform each uniform's location and shape.
    const GLuint previous = m_Api.GetProgram();
    // Reflection makes the program current for a moment; the previous one is put back so that a
    // draw being set up does not lose its program.
    m_Api.UseProgram(program, false);
    DiscoverProgramParameters(m_Api, program, holder->parameters, nullptr);
    m_Api.UseProgram(previous, false);
    return ComputeProgramHandle{holder};
}

void GfxDeviceGLES::DestroyComputeProgram(ComputeProgramHandle* program)
{
    if (program == nullptr || program->object == nullptr)
        return;
    GLComputeProgram* holder = ProgramOf(*program);
    m_Api.DeleteProgram(holder->program);
    DeleteLabelled(holder, kMemGfxDevice);
    // With the handle cleared, a second destroy returns at the top instead of freeing twice.
    program->object = nullptr;
}

namespace
{
constexpr GLenum kComputeWorkGroupSize = 0x8267; // GL_COMPUTE_WORK_GROUP_SIZE
// Goes into the upper 16 bits of a packed sampler entry; the lower 16 hold the texture's index.
constexpr int32_t kSamplerWithTexture = 4;
// The same top bit that makes BindComputeBuffer bind a buffer as a sampled texture.
constexpr uint32_t kBufferSamplerFlag = 0x80000000u;

ComputeUniformEntry UniformEntryOf(const ValueParameter& p)
{
    // An array size of 0 marks a plain uniform and counts as one element, so a 4 by 4 matrix takes
    // 4 * 4 * 4 * 1 = 64 bytes.
    const int32_t elements = p.arraySize > 0 ? p.arraySize : 1;
    return ComputeUniformEntry{p.nameId,   p.index,   4 * p.rowCount * p.colCount * elements, p.type, p.arraySize,
                               p.rowCount, p.colCount};
}

ComputeResourceBinding* FindBinding(std::vector<ComputeResourceBinding>& list, int32_t nameID)
{
    // The pointer goes into the vector, so it is good only until the list next grows or shrinks.
    for (ComputeResourceBinding& entry : list)
        if (entry.nameID == nameID)
            return &entry;
    return nullptr;
}

// The storage blocks of a reflection: named buffers with a binding (texture
// buffers and counter-only entries are not blocks).
bool IsStorageBlock(const BufferParameter& b)
{
    return b.nameId != -1 && b.index >= 0 && (uint32_t(b.index) & kBufferSamplerFlag) == 0;
}

ComputeResourceBinding BlockBinding(const BufferParameter& b)
{
    // The first extra word is the counter's binding and the second its byte offset. Without a
    // counter both become -1, which makes BindComputeBuffer skip its counter part.
    const bool counter = b.extra[0] >= 0;
    return ComputeResourceBinding{b.nameId, b.index, counter ? b.extra[0] : -1, counter ? b.extra[1] : -1};
}

void ResolveSamplers(const GpuProgramParameters& reflected, ComputeKernelRecord& kernel, bool rebindOnly)
{
    if (!rebindOnly)
    {
        for (const TextureParameterInfo& t : reflected.textures)
        {
            // Textures and samplers are appended together, so equal positions in the two lists
            // belong together; the rebind below relies on it.
            kernel.textures.push_back(ComputeResourceBinding{t.nameId, t.index});
            // Index 3 is packed as 0x00040003.
            kernel.samplers.push_back(kSamplerWithTexture << 16 | t.index);
        }
        return;
    }
    // Runs from the back because entries are erased on the way; going forward, an erase would
    // shift the next entry into the place just visited.
    for (size_t i = kernel.textures.size(); i-- > 0;)
    {
        const TextureParameterInfo* found = nullptr;
        for (const TextureParameterInfo& t : reflected.textures)
            if (t.nameId == kernel.textures[i].nameID)
                found = &t;
        if (found == nullptr)
        {
            kernel.textures.erase(kernel.textures.begin() + std::ptrdiff_t(i));
            // The sampler list may be shorter than the texture list, so its position is checked
            // before it is touched.
            if (i < kernel.samplers.size())
                kernel.samplers.erase(kernel.samplers.begin() + std::ptrdiff_t(i));
            continue;
        }
        ComputeResourceBinding& entry = kernel.textures[i];
        // Only the lower 16 bits are replaced, and whatever the upper half carries is kept. A
        // sampler entry 0x00040003 moved to index 5 becomes 0x00040005.
        entry.bindPoint = int32_t((uint32_t(entry.bindPoint) & 0xFFFF0000u) | (uint32_t(found->index) & 0xFFFFu));
        if (i < kernel.samplers.size())
            kernel.samplers[i] =
                int32_t((uint32_t(kernel.samplers[i]) & 0xFFFF0000u) | (uint32_t(found->index) & 0xFFFFu));
    }
}
} // namespace

void GfxDeviceGLES::ResolveComputeProgramResources(ComputeProgramHandle handle, ComputeKernelRecord* kernel,
                                                   const ComputeConstantBufferHandle*, int32_t, bool rebindOnly)
{
    GLComputeProgram* program = ProgramOf(handle);
    if (program == nullptr || kernel == nullptr)
        return;
    // A full resolve rebuilds these lists from reflection. A rebind keeps the entries the kernel
    // already has and refreshes their bindings by name.
    if (!rebindOnly)
    {
        kernel->textures.clear();
        kernel->samplers.clear();
        kernel->buffers.clear();
        kernel->randomWrites.clear();
    }
    // Cleared in both modes, because the loop below appends every constant buffer again.
    kernel->constantBuffers.clear();
    GpuProgramParameters reflected;
    const GLuint previous = m_Api.GetProgram();
    m_Api.UseProgram(program->program, false);
    DiscoverProgramParameters(m_Api, program->program, reflected, nullptr);
    // Starting from zero gives a group size of 0 if the query fails, since GL then leaves the
    // array untouched.
    GLint groupSize[3] = {0, 0, 0};
    m_Api.glGetProgramiv(program->program, kComputeWorkGroupSize, groupSize);
    m_Api.UseProgram(previous, false);
    for (int i = 0; i < 3; ++i)
        kernel->threadGroupSize[i] = groupSize[i];
    for (const ValueParameter& p : reflected.globals.values)
        kernel->uniforms.push_back(UniformEntryOf(p));
    for (const ConstantBufferParameters& cb : reflected.constantBuffers)
    {
        // Layouts are kept across calls and matched by name, so resolving again reuses a layout
        // instead of adding a second one. Its members are filled in only while it has none.
        ComputeConstantBufferLayout* layout = nullptr;
        for (ComputeConstantBufferLayout& existing : kernel->constantBufferLayouts)
            if (existing.nameID == cb.nameId)
                layout = &existing;
        if (layout == nullptr)
        {
            kernel->constantBufferLayouts.push_back(ComputeConstantBufferLayout{cb.nameId, cb.size, {}});
            // Taken after push_back, which may move the whole vector; nothing more is added before
            // this pointer is last used.
            layout = &kernel->constantBufferLayouts.back();
        }
        if (layout->members.empty())
            for (const ValueParameter& member : cb.values)
                layout->members.push_back(UniformEntryOf(member));
        kernel->constantBuffers.push_back(ComputeResourceBinding{cb.nameId, cb.bindIndex});
    }
    for (const BufferParameter& b : reflected.buffers)
    {
        if (!IsStorageBlock(b))
            continue;
        if (!rebindOnly)
        {
            kernel->buffers.push_back(BlockBinding(b));
            continue;
        }
        // A kernel may hold the block in either list, so both are searched, plain buffers first. A
        // block found in neither is left out.
        ComputeResourceBinding* entry = FindBinding(kernel->buffers, b.nameId);
        if (entry == nullptr)
            entry = FindBinding(kernel->randomWrites, b.nameId);
        if (entry != nullptr)
            *entry = BlockBinding(b);
    }
    ResolveSamplers(reflected, *kernel, rebindOnly);
    for (const RandomWriteParameter& image : reflected.randomWrites)
    {
        // Images share the randomWrites list with storage blocks, which is why the rebind above
        // looks there as well.
        if (!rebindOnly)
            kernel->randomWrites.push_back(ComputeResourceBinding{image.nameId, image.originalIndex});
        else if (ComputeResourceBinding* entry = FindBinding(kernel->randomWrites, image.nameId))
            entry->bindPoint = image.originalIndex;
    }
}

void GfxDeviceGLES::SetComputeUniform(ComputeProgramHandle handle, int32_t nameID, int32_t size, const void* data)
{
    GLComputeProgram* program = ProgramOf(handle);
    if (program == nullptr || data == nullptr)
        return;
    const ValueParameter* found = nullptr;
    for (const ValueParameter& p : program->parameters.globals.values)
        if (p.nameId == nameID)
        {
            found = &p;
            break;
        }
    // A name that the program does not have is ignored without a message.
    if (found == nullptr)
        return;
    // Rows and columns of the uniform description: a vector of n components
    // is n rows of one column; a matrix has its own shape.
    const bool matrix = (found->flags & 1) != 0;
    const int rows = matrix ? found->rowCount : found->colCount;
    const int columns = matrix ? found->colCount : 1;
    const int arraySize = found->arraySize < 1 ? 1 : found->arraySize;
    // A four-component vector in an array of 3 gives 4 * 1 * 3 = 12 elements, so the caller must
    // pass at least 48 bytes.
    const int expected = rows * columns * arraySize;
    const int given = size / 4;
    // Too little data is refused, because GL would read arraySize full elements and run past the
    // end of the caller's memory.
    if (given < expected)
    {
        char text[160];
        snprintf(text, sizeof(text),
                 "ComputeShader: Trying to set uniform with %i elements whereas %i were expected. Could not set "
                 "uniform.",
                 given, expected);
        ErrorString(text);
        return;
    }
    // Too much data does no harm: the calls below take their count from the reflected array size,
    // so the tail is never read.
    if (given > expected)
    {
        char text[192];
        snprintf(text, sizeof(text),
                 "ComputeShader: Trying to set uniform with %i elements whereas only %i were expected. The excess "
                 "data is being discarded.",
                 given, expected);
        WarningString(text);
    }
    // The glProgramUniform calls name their program, so the current program need not change.
    const GLuint p = program->program;
    const GLint location = found->index;
    const float* f = static_cast<const float*>(data);
    const GLint* iv = static_cast<const GLint*>(data);
    const GLuint* uv = static_cast<const GLuint*>(data);
    if (found->type == 0)
    {
        using Setter = void (*)(GLApi&, GLuint, GLint, GLsizei, const float*);
        // Indexed by columns - 1, then rows - 1. GL names matrices columns by rows, so two columns
        // of three rows sit at [1][2] and use Matrix2x3. One column means a vector; matrices of a
        // single row have no GL call and stay null. GL_FALSE means the data is column by column
        // already.
        static const Setter kSetters[4][4] = {
            {[](GLApi& a, GLuint q, GLint l, GLsizei n, const float* v) { a.glProgramUniform1fv(q, l, n, v); },
             [](GLApi& a, GLuint q, GLint l, GLsizei n, const float* v) { a.glProgramUniform2fv(q, l, n, v); },
             [](GLApi& a, GLuint q, GLint l, GLsizei n, const float* v) { a.glProgramUniform3fv(q, l, n, v); },
             [](GLApi& a, GLuint q, GLint l, GLsizei n, const float* v) { a.glProgramUniform4fv(q, l, n, v); }},
            {nullptr,
             [](GLApi& a, GLuint q, GLint l, GLsizei n, const float* v)
             { a.glProgramUniformMatrix2fv(q, l, n, GL_FALSE, v); },
             [](GLApi& a, GLuint q, GLint l, GLsizei n, const float* v)
             { a.glProgramUniformMatrix2x3fv(q, l, n, GL_FALSE, v); },
             [](GLApi& a, GLuint q, GLint l, GLsizei n, const float* v)
             { a.glProgramUniformMatrix2x4fv(q, l, n, GL_FALSE, v); }},
            {nullptr,
             [](GLApi& a, GLuint q, GLint l, GLsizei n, const float* v)
             { a.glProgramUniformMatrix3x2fv(q, l, n, GL_FALSE, v); },
             [](GLApi& a, GLuint q, GLint l, GLsizei n, const float* v)
             { a.glProgramUniformMatrix3fv(q, l, n, GL_FALSE, v); },
             [](GLApi& a, GLuint q, GLint l, GLsizei n, const float* v)
             { a.glProgramUniformMatrix3x4fv(q, l, n, GL_FALSE, v); }},
            {nullptr,
             [](GLApi& a, GLuint q, GLint l, GLsizei n, const float* v)
             { a.glProgramUniformMatrix4x2fv(q, l, n, GL_FALSE, v); },
             [](GLApi& a, GLuint q, GLint l, GLsizei n, const float* v)
             { a.glProgramUniformMatrix4x3fv(q, l, n, GL_FALSE, v); },
             [](GLApi& a, GLuint q, GLint l, GLsizei n, const float* v)
             { a.glProgramUniformMatrix4fv(q, l, n, GL_FALSE, v); }}};
        if (columns < 1 || columns > 4 || rows < 1 || rows > 4 || kSetters[columns - 1][rows - 1] == nullptr)
            return;
        kSetters[columns - 1][rows - 1](m_Api, p, location, arraySize, f);
        return;
    }
    // Type 0 has returned above, and of the remaining types 5 takes the unsigned calls and the
    // others the signed ones.
    const bool isUnsigned = found->type == 5;
    // Integer uniforms are set as vectors, so the row count alone picks the call.
    switch (rows)
    {
    case 1:
        isUnsigned ? m_Api.glProgramUniform1uiv(p, location, arraySize, uv)
                   : m_Api.glProgramUniform1iv(p, location, arraySize, iv);
        break;
    case 2:
        isUnsigned ? m_Api.glProgramUniform2uiv(p, location, arraySize, uv)
                   : m_Api.glProgramUniform2iv(p, location, arraySize, iv);
        break;
    case 3:
        isUnsigned ? m_Api.glProgramUniform3uiv(p, location, arraySize, uv)
                   : m_Api.glProgramUniform3iv(p, location, arraySize, iv);
        break;
    default:
        isUnsigned ? m_Api.glProgramUniform4uiv(p, location, arraySize, uv)
                   : m_Api.glProgramUniform4iv(p, location, arraySize, iv);
        break;
    }
}

// ---------------------------------------------------------------------------
// Constant buffers

void GfxDeviceGLES::CreateComputeConstantBuffers(int32_t count, const uint32_t* sizes,
                                                 ComputeConstantBufferHandle* outBuffers)
{
    for (int i = 0; i < count && outBuffers != nullptr; ++i)
    {
        // Cleared first, so an entry that cannot be created reads as a null handle.
        outBuffers[i].object = nullptr;
        if (!HasCompute() || sizes == nullptr)
            continue;
        const DeviceBufferId id = AllocateDeviceBufferId();
        DataBufferGLES* buffer = GLBufferPool::Get().Acquire(sizes[i], kGLBufferUniform, false);
        buffer->Allocate(sizes[i]);
        // The handle carries an id and not an address. The map leads from it to the buffer, which
        // lets UpdateComputeConstantData swap the buffer without touching the caller's handle.
        m_ComputeConstantBuffers[uintptr_t(uint32_t(id.m_ID))] = buffer;
        outBuffers[i].object = reinterpret_cast<void*>(uintptr_t(uint32_t(id.m_ID)));
    }
}

void GfxDeviceGLES::DestroyComputeConstantBuffers(int32_t count, ComputeConstantBufferHandle* buffers)
{
    for (int i = 0; i < count && buffers != nullptr; ++i)
    {
        auto found = m_ComputeConstantBuffers.find(uintptr_t(buffers[i].object));
        if (buffers[i].object == nullptr || found == m_ComputeConstantBuffers.end())
            continue;
        found->second->Release();
        m_ComputeConstantBuffers.erase(found);
        // A null handle is skipped by the test above, so destroying the same array twice releases
        // nothing twice.
        buffers[i].object = nullptr;
    }
}

void GfxDeviceGLES::UpdateComputeConstantData(int32_t count, const ComputeConstantBufferHandle* buffers,
                                              uint32_t dirtyMask, int32_t, const uint8_t* data, const uint32_t* sizes,
                                              const uint32_t* offsets, const int32_t* bindPoints)
{
    for (int i = 0; i < count && buffers != nullptr && bindPoints != nullptr; ++i)
    {
        // A negative bind point passes over the entry entirely, the upload included.
        if (bindPoints[i] < 0)
            continue;
        auto found = m_ComputeConstantBuffers.find(uintptr_t(buffers[i].object));
        if (found == m_ComputeConstantBuffers.end())
            continue;
        // The mask has 32 bits and a shift by 32 or more is undefined, so entries from 32 on are
        // bound but not uploaded.
        if (i < 32 && (dirtyMask & (1u << i)) != 0 && data != nullptr && sizes != nullptr && offsets != nullptr)
        {
            // A buffer still in use is handed back to the pool and replaced, so that new data does
            // not overwrite what earlier dispatches may still read.
            if (found->second->IsInUse())
            {
                found->second->Release();
                found->second = GLBufferPool::Get().Acquire(sizes[i], kGLBufferUniform, false);
                found->second->Allocate(sizes[i]);
            }
            found->second->Upload(0, sizes[i], data + offsets[i]);
        }
        // Bound whether or not the data changed, and after the swap above, since a replaced buffer
        // has another GL name.
        m_Api.BindBufferBase(GLApi::kIndexedUniform, bindPoints[i], found->second->GetName());
    }
}

// ---------------------------------------------------------------------------
// Compute buffers

GLComputeBuffer* GfxDeviceGLES::FindComputeBuffer(uint32_t id)
{
    auto found = m_ComputeBuffers.find(id);
    return found != m_ComputeBuffers.end() ? found->second : nullptr;
}

void GfxDeviceGLES::CreateComputeBuffer(ComputeBufferHandle handle, int32_t count, int32_t stride, uint32_t flags)
{
    const uint32_t id = ComputeBufferIdOf(handle);
    // An id already in the map is refused too; storing a second record under it would lose the
    // first one with its buffers.
    if (!HasCompute() || id == 0 || count <= 0 || stride <= 0 || FindComputeBuffer(id) != nullptr)
        return;
    GLComputeBuffer* record = NewLabelled<GLComputeBuffer>(kMemGfxDevice);
    record->count = count;
    record->stride = stride;
    record->flags = flags;
    // Both factors are widened first, so the product is not computed in 32-bit int, where large
    // buffers would overflow.
    const size_t size = size_t(count) * size_t(stride);
    record->storage = GLBufferPool::Get().Acquire(size, kGLBufferCompute, false);
    record->storage->Allocate(size);
    if ((flags & (kComputeBufferAppend | kComputeBufferCounter)) != 0)
    {
        // The buffer's own 4-byte counter starts at 0. It holds the value whenever the record does
        // not own a slot in m_SharedCounters.
        record->counter = GLBufferPool::Get().Acquire(4, kGLBufferCompute, false);
        const uint32_t zero = 0;
        record->counter->AllocateWithData(4, &zero);
    }
    m_ComputeBuffers[id] = record;
}

void GfxDeviceGLES::DestroyComputeBuffer(ComputeBufferHandle handle)
{
    auto found = m_ComputeBuffers.find(ComputeBufferIdOf(handle));
    if (found == m_ComputeBuffers.end())
        return;
    GLComputeBuffer* record = found->second;
    // The view's texture refers to the storage, so it goes before the storage returns to the pool.
    if (record->textureView.m_ID != 0)
        DeleteTexture(record->textureView);
    if (record->storage != nullptr)
        record->storage->Release();
    if (record->counter != nullptr)
        record->counter->Release();
    // The slot may have passed to another buffer, so it is emptied only if this record still owns
    // it. Left in place, the pointer would outlive the record.
    if (record->sharedSlot >= 0 && m_CounterOwners[record->sharedSlot] == record)
        m_CounterOwners[record->sharedSlot] = nullptr;
    // Targets that still hold this id are emptied; otherwise a later buffer created under the same
    // id would be bound in its place.
    for (RandomWriteSlot& slot : m_RandomWrites)
        if (slot.buffer == found->first)
            slot.buffer = 0;
    DeleteLabelled(record, kMemGfxDevice);
    m_ComputeBuffers.erase(found);
}

void GfxDeviceGLES::SetComputeBufferData(ComputeBufferHandle handle, const void* data, size_t size)
{
    GLComputeBuffer* record = FindComputeBuffer(ComputeBufferIdOf(handle));
    if (record == nullptr || data == nullptr || size == 0)
        return;
    // Busy or too small storage is exchanged for another buffer. The wait is needed only when the
    // same storage is written again, so that the upload comes after earlier shader writes.
    if (record->storage->IsInUse() || record->storage->GetSize() < size)
    {
        record->storage->Release();
        record->storage = GLBufferPool::Get().Acquire(size, kGLBufferCompute, false);
        record->storage->Allocate(size);
    }
    else
        WaitForBarrier(record->lastWrite, kKindBufferUpdate);
    record->storage->Upload(0, size, data);
    // An upload counts as a write at the current count, so kinds whose last barrier is older will
    // see it as uncovered.
    record->lastWrite = m_State.writeCounter;
    MarkBarrierIfWritten(record->lastWrite, kKindBufferUpdate);
}

void GfxDeviceGLES::GetComputeBufferData(ComputeBufferHandle handle, void* destination, size_t size)
{
    GLComputeBuffer* record = FindComputeBuffer(ComputeBufferIdOf(handle));
    if (record == nullptr || destination == nullptr || size == 0)
        return;
    // The read is cut to the storage's size; the rest of the destination is left untouched.
    if (size > record->storage->GetSize())
        size = record->storage->GetSize();
    // Must come before Map, or the mapped bytes might lack what shaders wrote.
    WaitForBarrier(record->lastWrite, kKindBufferUpdate);
    const void* mapped = record->storage->Map(0, size, GL_MAP_READ_BIT);
    if (mapped == nullptr)
        return;
    memcpy(destination, mapped, size);
    record->storage->Unmap();
}

void GfxDeviceGLES::SetComputeBufferCounterValue(ComputeBufferHandle handle, uint32_t value)
{
    GLComputeBuffer* record = FindComputeBuffer(ComputeBufferIdOf(handle));
    if (record == nullptr)
        return;
    // Both places are written. While the record owns a shared slot, the value there is the live
    // one, and setting the own buffer alone would have no effect on the shader.
    if (record->counter != nullptr)
        record->counter->Upload(0, 4, &value);
    if (record->sharedSlot >= 0 && m_CounterOwners[record->sharedSlot] == record && m_SharedCounters != nullptr)
        m_SharedCounters->Upload(size_t(record->sharedSlot) * 4, 4, &value);
}

void GfxDeviceGLES::CopyComputeBufferCount(ComputeBufferHandle source, ComputeBufferHandle destination, uint32_t offset)
{
    GLComputeBuffer* from = FindComputeBuffer(ComputeBufferIdOf(source));
    GLComputeBuffer* to = FindComputeBuffer(ComputeBufferIdOf(destination));
    if (from == nullptr || to == nullptr || from->counterBinding < 0 || m_SharedCounters == nullptr)
        return;
    // Widened before the addition, so an offset close to the 32-bit limit cannot wrap round and
    // pass. With 16 bytes of storage, 12 is the last offset accepted.
    if (size_t(offset) + 4 > to->storage->GetSize())
        return;
    WaitForBarrier(from->lastWrite, kKindBufferUpdate);
    WaitForBarrier(from->lastWrite, kKindAtomicCounter);
    WaitForBarrier(to->lastWrite, kKindBufferUpdate);
    // The live count is in the shared buffer while the source owns its slot. After another buffer
    // takes the slot, the count has been copied back to the source's own counter.
    const bool ownsSlot = from->sharedSlot >= 0 && m_CounterOwners[from->sharedSlot] == from;
    if (ownsSlot)
        to->storage->CopyFrom(*m_SharedCounters, size_t(from->counterOffset), offset, 4);
    else if (from->counter != nullptr)
        to->storage->CopyFrom(*from->counter, 0, offset, 4);
}

void* GfxDeviceGLES::GetNativeBufferPointer(ComputeBufferHandle handle)
{
    GLComputeBuffer* record = FindComputeBuffer(ComputeBufferIdOf(handle));
    // The pointer holds the GL buffer name, not an address. SetComputeBufferData may replace the
    // storage, so the answer should not be kept across it.
    return record != nullptr ? reinterpret_cast<void*>(uintptr_t(record->storage->GetName())) : nullptr;
}

void GfxDeviceGLES::BindComputeBuffer(uint32_t id, int binding, int counterBinding, int counterOffset, bool recordUse,
                                      bool markWritten)
{
    GLComputeBuffer* record = FindComputeBuffer(id);
    if (record == nullptr)
        return;
    // This value means no binding: barriers, stamps and the counter are still handled below.
    if (binding != 0x7FFFFFFF)
    {
        const uint32_t bits = uint32_t(binding);
        // The top two bits choose the kind of binding. 0x80000003 samples the buffer as a texture
        // at unit 3, 0x40000002 binds it as an image at unit 2, and a plain 5 is storage block 5.
        if ((bits & 0xC0000000u) != 0)
        {
            if (GetGraphicsCaps().gl.hasTextureBuffer && m_Api.glTexBuffer != nullptr)
            {
                // The texture view is made at the first such binding and then kept in the record
                // until DestroyComputeBuffer deletes it.
                if (record->textureView.m_ID == 0)
                {
                    record->textureView = AllocateTextureID();
                    GLTextureRecord* view = GetTextureRecord(record->textureView);
                    EnsureGLTexture(*view, 7);
                    const GLFormatRow& row = m_Api.GetEnumTables().RowRecord(kBufferViewFormatRow);
                    // glTexBuffer works on the currently bound texture, so the bind has to come
                    // first.
                    m_Api.BindTexture(view->name, 7);
                    m_Api.glTexBuffer(GL_TEXTURE_BUFFER, row.internalFormat, record->storage->GetName());
                    // BindRandomWriteImage passes this format on when the view is bound as an
                    // image.
                    view->imageFormat = row.internalFormat;
                }
                if ((bits & 0x80000000u) != 0)
                {
                    MarkBarrierIfWritten(record->lastWrite, kKindTextureFetch);
                    const GLTextureRecord* view = FindTextureRecord(record->textureView);
                    m_State.SetTexture(view->name, 7, int(bits & 0xFFFFu), GLDeviceState::kNoSampler);
                }
                else
                    BindRandomWriteImage(record->textureView, int(bits & 0x3FFFFFFFu));
            }
        }
        else
            m_Api.BindBufferBase(GLApi::kIndexedShaderStorage, binding, record->storage->GetName());
    }
    if (recordUse)
        record->storage->RecordUse();
    // Tested before lastWrite changes below: the barrier concerns the earlier write, not the one
    // about to be made.
    MarkBarrierIfWritten(record->lastWrite, kKindStorage);
    if ((record->flags & kComputeBufferIndirectArguments) != 0)
        MarkBarrierIfWritten(record->lastWrite, kKindCommand);
    if (markWritten)
    {
        // One past the current count, because the write belongs to the draw or dispatch still to
        // come and must be newer than the stamps given so far.
        record->lastWrite = m_State.writeCounter + 1;
        record->storage->RecordWrite();
    }
    // Without a counter the work ends here. Offset 1020 is slot 255, the last one; 1024 is
    // refused.
    if (counterBinding < 0 || counterOffset < 0 || counterOffset / 4 >= kSharedCounterSlots)
        return;
    record->counterBinding = counterBinding;
    record->counterOffset = counterOffset;
    if (m_SharedCounters == nullptr)
    {
        m_SharedCounters = GLBufferPool::Get().Acquire(1024, kGLBufferAtomicCounter, true);
        m_SharedCounters->Allocate(1024);
    }
    const int slot = counterOffset / 4;
    GLComputeBuffer* owner = m_CounterOwners[slot];
    // The slot holds another buffer's count. That count is copied back to its own counter, after
    // waiting for shader increments, before the slot is reused; without this it would be lost.
    if (owner != nullptr && owner != record)
    {
        WaitForBarrier(owner->counterLastWrite, kKindAtomicCounter);
        if (owner->counter != nullptr)
            owner->counter->CopyFrom(*m_SharedCounters, size_t(counterOffset), 0, 4);
        owner->sharedSlot = -1;
        m_CounterOwners[slot] = nullptr;
    }
    // The count is already in place, so a queued barrier is enough. Otherwise it must be copied
    // in, and that copy needs its barrier at once.
    if (m_CounterOwners[slot] == record)
        MarkBarrierIfWritten(record->counterLastWrite, kKindAtomicCounter);
    else
    {
        WaitForBarrier(record->counterLastWrite, kKindAtomicCounter);
        const bool ownsPrevious = record->sharedSlot >= 0 && m_CounterOwners[record->sharedSlot] == record;
        // A record moving between slots takes its count from the old slot, which is newer than its
        // own counter buffer. The two slots differ here, so the 4-byte ranges do not overlap,
        // which GL demands of a copy within one buffer.
        if (ownsPrevious)
            m_SharedCounters->CopyFrom(*m_SharedCounters, size_t(record->sharedSlot) * 4, size_t(counterOffset), 4);
        else if (record->counter != nullptr)
            m_SharedCounters->CopyFrom(*record->counter, 0, size_t(counterOffset), 4);
    }
    record->counterLastWrite = m_State.writeCounter;
    // The old slot is given up only after its count was copied above.
    if (record->sharedSlot >= 0 && record->sharedSlot != slot && m_CounterOwners[record->sharedSlot] == record)
        m_CounterOwners[record->sharedSlot] = nullptr;
    m_CounterOwners[slot] = record;
    record->sharedSlot = slot;
    m_Api.BindBufferBase(GLApi::kIndexedAtomicCounter, counterBinding, m_SharedCounters->GetName());
}

void GfxDeviceGLES::BindRandomWriteImage(DeviceTextureId texture, int unit)
{
    GLTextureRecord* record = FindTextureRecord(texture);
    if (record == nullptr)
        return;
    // The earlier write is tested before the new stamp replaces it, as in BindComputeBuffer.
    MarkBarrierIfWritten(record->lastShaderWrite, kKindImage);
    record->lastShaderWrite = m_State.writeCounter + 1;
    // Binds mip level 0 with every layer, for writing only.
    m_Api.glBindImageTexture(GLuint(unit), record->name, 0, GL_TRUE, 0, GL_WRITE_ONLY, record->imageFormat);
}

void GfxDeviceGLES::SetComputeResources(int32_t textureCount, const DeviceTextureId* textures,
                                        const int32_t* textureBindPoints, const int32_t*, int32_t, const int32_t*,
                                        int32_t, const int32_t*, const int32_t*, const uint64_t*, int32_t uavCount,
                                        const int32_t* uavIDs, const int32_t* uavBindPoints, const int32_t*,
                                        const int32_t* uavFlags, const uint64_t* uavPairs)
{
    for (int i = 0; i < textureCount && textures != nullptr && textureBindPoints != nullptr; ++i)
    {
        GLTextureRecord* record = FindTextureRecord(textures[i]);
        if (record == nullptr)
            continue;
        // Queues a barrier if a shader wrote the texture earlier; it goes out with the dispatch
        // that samples it.
        MarkBarrierIfWritten(record->lastShaderWrite, kKindTextureFetch);
        m_State.SetTexture(record->name, record->dimension, textureBindPoints[i], GLDeviceState::kNoSampler);
    }
    // Each entry: an id, its binding or slot (negative: a texture at slot
    // AND 0x7FFFFFFF), a pair {counter binding, counter offset << 32}, and
    // flag bit 0 for a buffer that the program only reads.
    for (int i = 0; i < uavCount && uavIDs != nullptr && uavBindPoints != nullptr; ++i)
    {
        const int slot = uavBindPoints[i];
        if (slot < 0)
        {
            BindRandomWriteImage(DeviceTextureId{uavIDs[i]}, int(uint32_t(slot) & 0x7FFFFFFFu));
            continue;
        }
        // Without pairs all bits are set, so both halves read as -1 and the counter part is
        // skipped.
        const uint64_t pair = uavPairs != nullptr ? uavPairs[i] : ~uint64_t(0);
        // The low half is the binding, the high half the byte offset: 0x0000000800000002 means
        // counter binding 2 at offset 8, which is slot 2.
        const int counterBinding = int(int32_t(uint32_t(pair)));
        const int counterOffset = int(int32_t(uint32_t(pair >> 32)));
        const bool readOnly = uavFlags != nullptr && (uavFlags[i] & 1) != 0;
        BindComputeBuffer(uint32_t(uavIDs[i]), slot, counterBinding, counterOffset, readOnly, !readOnly);
    }
}

void GfxDeviceGLES::DispatchComputeProgram(ComputeProgramHandle handle, uint32_t x, uint32_t y, uint32_t z)
{
    GLComputeProgram* program = ProgramOf(handle);
    if (program == nullptr || m_Api.glDispatchCompute == nullptr)
        return;
    m_State.SetProgram(program->program, false, 0, 0);
    // The scope is set before the barriers go out, as it selects which queued bits are issued.
    // Resources must be bound before this call, since binding is what queues them.
    m_State.barrierScope = kDispatchBarrierScope;
    IssuePendingBarriers();
    m_Api.glDispatchCompute(x, y, z);
}

void GfxDeviceGLES::DispatchComputeProgramIndirect(ComputeProgramHandle handle, ComputeBufferHandle argsBuffer,
                                                   uint32_t argsOffset)
{
    GLComputeProgram* program = ProgramOf(handle);
    GLComputeBuffer* args = FindComputeBuffer(ComputeBufferIdOf(argsBuffer));
    if (program == nullptr || args == nullptr || m_Api.glDispatchComputeIndirect == nullptr)
        return;
    m_State.SetProgram(program->program, false, 0, 0);
    m_State.barrierScope = kDispatchBarrierScope;
    IssuePendingBarriers();
    // GL reads the group counts from the buffer bound for indirect dispatch, and argsOffset is a
    // byte offset into it, so the bind precedes the call.
    m_Api.BindBufferAtRealTarget(4, args->storage->GetName());
    m_Api.glDispatchComputeIndirect(GLintptr(argsOffset));
}

// ---------------------------------------------------------------------------
// Random-write targets

void GfxDeviceGLES::SetRandomWriteTargetTexture(int32_t index, DeviceTextureId texture)
{
    if (index < 0 || index >= 8)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    // The highest index in use bounds the later loops. It never falls until
    // ClearRandomWriteTargets sets it to -1.
    m_HighestRandomWrite = index > m_HighestRandomWrite ? index : m_HighestRandomWrite;
    m_RandomWrites[index].texture = texture;
    // A slot holds a texture or a buffer, so setting one empties the other.
    m_RandomWrites[index].buffer = 0;
}

void GfxDeviceGLES::SetRandomWriteTargetBuffer(int32_t index, ComputeBufferHandle buffer)
{
    if (index < 0 || index >= 8)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    m_HighestRandomWrite = index > m_HighestRandomWrite ? index : m_HighestRandomWrite;
    m_RandomWrites[index].buffer = ComputeBufferIdOf(buffer);
    m_RandomWrites[index].texture = DeviceTextureId{};
}

void GfxDeviceGLES::ClearRandomWriteTargets()
{
    // Slots above the highest index have not been set since the last clear and need no reset.
    for (int i = 0; i <= m_HighestRandomWrite && i < 8; ++i)
        m_RandomWrites[i] = RandomWriteSlot{};
    m_HighestRandomWrite = -1;
}

bool GfxDeviceGLES::HasRandomWriteTargets()
{
    return m_HighestRandomWrite != -1;
}

void GfxDeviceGLES::BindRandomWriteTargets()
{
    for (int slot = 0; slot <= m_HighestRandomWrite; ++slot)
    {
        const RandomWriteSlot& target = m_RandomWrites[slot];
        if (target.texture.m_ID != 0)
            BindRandomWriteImage(target.texture, slot);
        else if (target.buffer != 0 && m_CurrentParameters != nullptr &&
                 size_t(slot) < m_CurrentParameters->buffers.Size())
        {
            // The slot number also picks the program's buffer entry, which supplies the counter
            // binding and offset. A buffer without such an entry is not bound.
            const BufferParameter& entry = m_CurrentParameters->buffers[size_t(slot)];
            BindComputeBuffer(target.buffer, slot, entry.extra[0], entry.extra[1], false, true);
        }
    }
    // Runs even with no targets set, so barriers queued by other bindings go out here as well.
    IssuePendingBarriers();
}

void GfxDeviceGLES::DestroyComputeObjects()
{
    // DestroyComputeBuffer erases its own map entry, so the loop takes the first one until none is
    // left; a running iterator would be invalidated.
    while (!m_ComputeBuffers.empty())
        DestroyComputeBuffer(ComputeBufferHandle{reinterpret_cast<void*>(uintptr_t(m_ComputeBuffers.begin()->first))});
    for (auto& entry : m_ComputeConstantBuffers)
        entry.second->Release();
    m_ComputeConstantBuffers.clear();
    if (m_SharedCounters != nullptr)
        m_SharedCounters->Release();
    m_SharedCounters = nullptr;
    if (m_QuadIndices != nullptr)
        m_QuadIndices->Release();
    m_QuadIndices = nullptr;
    for (GLComputeBuffer*& owner : m_CounterOwners)
        owner = nullptr;
}
