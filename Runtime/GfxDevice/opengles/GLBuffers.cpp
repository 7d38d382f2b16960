#include "Runtime/GfxDevice/opengles/GLBuffers.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"

namespace
{
GLBufferPool* s_Pool = nullptr;

const GLenum kUsageHints[kGLBufferUsageCount] = {GL_STATIC_DRAW,  GL_DYNAMIC_DRAW, GL_STREAM_DRAW, GL_STATIC_COPY,
                                                 GL_STATIC_DRAW,  GL_DYNAMIC_DRAW, GL_STREAM_DRAW, GL_STATIC_DRAW,
                                                 GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW};
} // namespace

// ---------------------------------------------------------------------------
// DataBufferGLES

DataBufferGLES::DataBufferGLES(GLBufferPool& pool, size_t size, int usage, bool zeroFill)
    : m_Pool(pool), m_Size(size), m_Usage(usage)
{
    if (usage < 0 || usage >= kGLBufferUsageCount)
    {
        char text[64];
        snprintf(text, sizeof(text), "ERROR: Invalid DataBufferGLES usage: %d", usage);
        ErrorString(text);
        m_Hint = GL_DYNAMIC_DRAW;
    }
    else
        m_Hint = kUsageHints[usage];
    if (zeroFill)
    {
        Allocate(size);
        if (void* pointer = Map(0, size, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT))
        {
            memset(pointer, 0, size & ~size_t(3));
            Unmap();
        }
    }
}

DataBufferGLES::~DataBufferGLES()
{
    DeleteName();
}

void DataBufferGLES::DeleteName()
{
    if (m_Name != 0 && GetGLApi() != nullptr)
        GetGLApi()->DeleteBuffer(m_Name);
    m_Name = 0;
    m_Allocated = false;
}

int DataBufferGLES::UpdateTargetIndex() const
{
    const GLCapsRecord& gl = GetGraphicsCaps().gl;
    const bool real = gl.useRealBufferTargets || !gl.hasCopyBuffer;
    if (m_Usage >= kGLBufferVertexStatic && m_Usage <= kGLBufferVertexStream)
        return real ? 1 : 2;
    if (m_Usage >= kGLBufferIndexStatic && m_Usage <= kGLBufferIndexStream)
        return real ? 0 : 2;
    return gl.hasCopyBuffer ? 2 : 1;
}

GLenum DataBufferGLES::UpdateTarget() const
{
    return GetGLApi()->BufferUpdateTarget(UpdateTargetIndex());
}

void DataBufferGLES::BindForUpdate()
{
    GLApi& api = *GetGLApi();
    if (m_Name == 0)
        api.glGenBuffers(1, &m_Name);
    api.BindBuffer(m_Name, UpdateTargetIndex());
}

void DataBufferGLES::AfterUpdate()
{
    if (GetGraphicsCaps().gl.unbindBufferAfterUpload)
        GetGLApi()->BindBuffer(0, UpdateTargetIndex());
}

void DataBufferGLES::Allocate(size_t size)
{
    AllocateWithData(size, nullptr);
}

void DataBufferGLES::AllocateWithData(size_t size, const void* data)
{
    BindForUpdate();
    GetGLApi()->glBufferData(UpdateTarget(), GLsizeiptr(size), data, m_Hint);
    AfterUpdate();
    m_Size = size;
    m_AllocationFrame = m_Pool.GetCurrentFrame();
    m_Allocated = true;
    if (data != nullptr)
        m_LastWrite = m_Pool.GetCurrentFrame();
}

void DataBufferGLES::EnsureAllocated(size_t size)
{
    if (!m_Allocated || m_Size < size)
        Allocate(size);
}

void DataBufferGLES::Upload(size_t offset, size_t size, const void* data)
{
    if (!m_Allocated)
    {
        if (offset == 0 && size == m_Size)
        {
            AllocateWithData(size, data);
            return;
        }
        Allocate(m_Size);
    }
    if (data != nullptr)
    {
        BindForUpdate();
        GetGLApi()->glBufferSubData(UpdateTarget(), GLintptr(offset), GLsizeiptr(size), data);
        AfterUpdate();
    }
    m_LastWrite = m_Pool.GetCurrentFrame();
}

void* DataBufferGLES::Map(size_t offset, size_t size, GLbitfield access)
{
    if (!m_Allocated)
        Allocate(m_Size);
    GLApi& api = *GetGLApi();
    if (api.glMapBufferRange == nullptr)
        return nullptr;
    BindForUpdate();
    void* pointer = api.glMapBufferRange(UpdateTarget(), GLintptr(offset), GLsizeiptr(size), access);
    AfterUpdate();
    m_ReadOnlyMapping = (access & GL_MAP_READ_BIT) != 0 && (access & GL_MAP_WRITE_BIT) == 0;
    return pointer;
}

void DataBufferGLES::Unmap()
{
    BindForUpdate();
    GetGLApi()->glUnmapBuffer(UpdateTarget());
    AfterUpdate();
    if (!m_ReadOnlyMapping)
        m_LastWrite = m_Pool.GetCurrentFrame();
}

void DataBufferGLES::FlushMappedRange(size_t offset, size_t size)
{
    if (!GetGraphicsCaps().gl.hasMapBufferRange)
        return;
    BindForUpdate();
    GetGLApi()->glFlushMappedBufferRange(UpdateTarget(), GLintptr(offset), GLsizeiptr(size));
    AfterUpdate();
}

void DataBufferGLES::CopyFrom(DataBufferGLES& source, size_t sourceOffset, size_t destinationOffset, size_t size)
{
    if (!m_Allocated)
        Allocate(m_Size);
    GLApi& api = *GetGLApi();
    // The source must sit at GL_COPY_READ_BUFFER itself: the upload target
    // rule would put it where the destination is bound next.
    api.BindBufferAtRealTarget(3, source.GetName());
    BindForUpdate();
    api.glCopyBufferSubData(GL_COPY_READ_BUFFER, UpdateTarget(), GLintptr(sourceOffset), GLintptr(destinationOffset),
                            GLsizeiptr(size));
    m_LastWrite = m_Pool.GetCurrentFrame();
}

void DataBufferGLES::RecordUse()
{
    m_LastUse = m_Pool.GetCurrentFrame();
}
void DataBufferGLES::RecordWrite()
{
    m_LastWrite = m_Pool.GetCurrentFrame();
}

bool DataBufferGLES::IsInUse() const
{
    return m_LastUse <= m_Pool.GetCurrentFrame() && m_LastUse > m_Pool.GetLastCompletedFrame();
}

void DataBufferGLES::Release()
{
    m_Pool.Release(this);
}

// ---------------------------------------------------------------------------
// GLBufferPool

GLBufferPool& GLBufferPool::Get()
{
    if (s_Pool == nullptr)
        s_Pool = NewLabelled<GLBufferPool>(kMemGfxDevice);
    return *s_Pool;
}

bool GLBufferPool::Exists()
{
    return s_Pool != nullptr;
}

void GLBufferPool::DestroyAll()
{
    DeleteLabelled(s_Pool, kMemGfxDevice);
    s_Pool = nullptr;
}

GLBufferPool::~GLBufferPool()
{
    for (DataBufferGLES* buffer : m_InFlight)
        DeleteLabelled(buffer, kMemGfxDevice);
    for (auto& pool : m_Free)
        for (auto& entry : pool)
            DeleteLabelled(entry.second, kMemGfxDevice);
    GLApi* api = GetGLApi();
    for (auto& fence : m_Fences)
        if (api != nullptr && api->glDeleteSync != nullptr)
            api->glDeleteSync(fence.first);
}

DataBufferGLES* GLBufferPool::Acquire(size_t size, int usage, bool zeroFill)
{
    if (usage >= 0 && usage < kGLBufferUsageCount)
    {
        auto& pool = m_Free[usage];
        auto found = pool.lower_bound(size);
        if (found != pool.end() && found->first < 3 * size / 2)
        {
            DataBufferGLES* buffer = found->second;
            pool.erase(found);
            if (zeroFill)
            {
                if (void* pointer = buffer->Map(0, buffer->GetSize(), GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT))
                {
                    memset(pointer, 0, buffer->GetSize() & ~size_t(3));
                    buffer->Unmap();
                }
            }
            return buffer;
        }
    }
    return NewLabelled<DataBufferGLES>(kMemGfxDevice, *this, size, usage, zeroFill);
}

void GLBufferPool::Release(DataBufferGLES* buffer)
{
    if (buffer == nullptr)
        return;
    const int usage = buffer->GetUsage();
    if (buffer->IsInUse() || usage < 0 || usage >= kGLBufferUsageCount)
        m_InFlight.push_back(buffer);
    else
        m_Free[usage].emplace(buffer->GetSize(), buffer);
}

void GLBufferPool::AdvanceFrame()
{
    GLApi* api = GetGLApi();
    if (GetGraphicsCaps().gl.hasFenceSync && api != nullptr && api->glFenceSync != nullptr)
    {
        size_t done = 0;
        for (; done < m_Fences.size(); ++done)
        {
            if (api->glClientWaitSync(m_Fences[done].first, 0, 0) != GL_ALREADY_SIGNALED)
                break;
            m_LastCompleted = m_Fences[done].second;
            api->glDeleteSync(m_Fences[done].first);
        }
        m_Fences.erase(m_Fences.begin(), m_Fences.begin() + done);
        m_Fences.emplace_back(api->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0), m_CurrentFrame);
    }
    else
        ++m_LastCompleted;
    ++m_CurrentFrame;
    for (size_t i = 0; i < m_InFlight.size();)
    {
        DataBufferGLES* buffer = m_InFlight[i];
        const int usage = buffer->GetUsage();
        if (buffer->IsInUse() || usage < 0 || usage >= kGLBufferUsageCount)
        {
            ++i;
            continue;
        }
        m_InFlight[i] = m_InFlight.back();
        m_InFlight.pop_back();
        m_Free[usage].emplace(buffer->GetSize(), buffer);
    }
    if (m_CurrentFrame % 10 == 0)
        Trim();
}

void GLBufferPool::Trim()
{
    for (auto& pool : m_Free)
        for (auto it = pool.begin(); it != pool.end();)
        {
            DataBufferGLES* buffer = it->second;
            const float sizeAge = float(buffer->GetSize()) * 50.0f / 300000.0f;
            const float age = float(m_CurrentFrame - buffer->GetLastUse()) + (sizeAge < 50.0f ? sizeAge : 50.0f);
            if (age >= 59.0f && !buffer->IsInUse())
            {
                it = pool.erase(it);
                DeleteLabelled(buffer, kMemGfxDevice);
            }
            else
                ++it;
        }
}

// ---------------------------------------------------------------------------
// GLBuffer

int GetGLBufferUsage(const GfxBufferDesc& desc)
{
    if (desc.target == 2)
        return desc.mode == 0 ? kGLBufferIndexStatic : desc.mode == 2 ? kGLBufferIndexStream : kGLBufferIndexDynamic;
    if (desc.target == 1)
        return desc.mode == 0   ? kGLBufferVertexStatic
               : desc.mode == 2 ? kGLBufferVertexStream
               : desc.mode == 3 ? kGLBufferVertexCopy
                                : kGLBufferVertexDynamic;
    return kGLBufferVertexStatic;
}

GLBuffer::GLBuffer(const GfxBufferDesc& desc) : GfxBuffer(desc), m_Usage(GetGLBufferUsage(desc)) {}

GLBuffer::~GLBuffer()
{
    if (m_Data != nullptr)
        m_Data->Release();
    LabelFree(m_Shadow, kMemGfxDevice);
}

void GLBuffer::EnsureStorage(size_t bytes)
{
    if (m_Data != nullptr && (m_Data->GetSize() < bytes || m_Data->IsInUse()))
    {
        m_Data->Release();
        m_Data = nullptr;
    }
    if (m_Data == nullptr)
        m_Data = GLBufferPool::Get().Acquire(bytes, m_Usage, false);
    if (m_Usage == kGLBufferVertexCopy)
        m_Data->EnsureAllocated(bytes);
}

void GLBuffer::Update(const void* data)
{
    EnsureStorage(m_Desc.size);
    m_Data->Upload(0, m_Desc.size, data);
}

void* GLBuffer::BeginWrite(size_t offset, size_t size)
{
    if (offset > m_Desc.size)
        return nullptr;
    if (size == 0)
        size = m_Desc.size - offset;
    if (size > m_Desc.size - offset)
        return nullptr;
    if (GetGraphicsCaps().gl.hasMapBufferRange)
    {
        GLbitfield access = 0;
        if (m_Desc.mode == 1)
        {
            EnsureStorage(offset + size);
            access = 0x3A;
        }
        else if (m_Desc.mode == 2)
        {
            if (offset == 0 || m_Data == nullptr)
                EnsureStorage(m_Desc.size);
            access = 0x36;
        }
        else
            return nullptr;
        m_Mapped = true;
        m_WriteOffset = offset;
        return m_Data->Map(offset, size, access);
    }
    if (m_ShadowSize < m_Desc.size)
    {
        uint8_t* grown = static_cast<uint8_t*>(LabelAlloc(m_Desc.size, 16, kMemGfxDevice, 0, __FILE__, __LINE__));
        if (grown == nullptr)
            return nullptr;
        if (m_Shadow != nullptr)
            memcpy(grown, m_Shadow, m_ShadowSize);
        LabelFree(m_Shadow, kMemGfxDevice);
        m_Shadow = grown;
        m_ShadowSize = m_Desc.size;
    }
    m_WriteOffset = offset;
    return m_Shadow + offset;
}

void GLBuffer::EndWrite(size_t bytes)
{
    if (m_Mapped)
    {
        m_Data->FlushMappedRange(0, bytes);
        m_Data->Unmap();
        m_Mapped = false;
        return;
    }
    if (m_Shadow == nullptr || m_WriteOffset + bytes > m_ShadowSize)
        return;
    EnsureStorage(m_WriteOffset + bytes);
    m_Data->Upload(m_WriteOffset, bytes, m_Shadow + m_WriteOffset);
    if (m_Desc.mode == 0)
    {
        LabelFree(m_Shadow, kMemGfxDevice);
        m_Shadow = nullptr;
        m_ShadowSize = 0;
    }
}

// ---------------------------------------------------------------------------
// GLConstantBufferCache

GLConstantBufferCache::~GLConstantBufferCache()
{
    Clear();
}

int GLConstantBufferCache::FindKey(uint32_t key) const
{
    for (size_t i = 0; i < m_Keys.size(); ++i)
        if (m_Keys[i] == key)
            return int(i);
    return -1;
}

int GLConstantBufferCache::FindOrCreate(int id, int size, const void* data)
{
    if (size <= 0 || size >= 65536)
        return -1;
    const uint32_t key = (uint32_t(size) << 16) | (uint32_t(id) & 0xFFFF);
    const int index = FindKey(key);
    if (index >= 0)
    {
        if (data != nullptr)
        {
            memcpy(m_Records[index]->data, data, size_t(size));
            m_Records[index]->dirty = true;
        }
        return index;
    }
    Record* record = NewLabelled<Record>(kMemGfxDevice);
    record->data = static_cast<uint8_t*>(LabelAlloc(size_t(size), 16, kMemGfxDevice, 0, __FILE__, __LINE__));
    if (record->data == nullptr)
    {
        DeleteLabelled(record, kMemGfxDevice);
        return -1;
    }
    if (data != nullptr)
        memcpy(record->data, data, size_t(size));
    else
        memset(record->data, 0, size_t(size));
    record->size = size;
    record->buffer = GLBufferPool::Get().Acquire(size_t(size), kGLBufferUniform, false);
    m_Keys.push_back(key);
    m_Records.push_back(record);
    return int(m_Records.size()) - 1;
}

int GLConstantBufferCache::Find(int id, int bindPoint, int size)
{
    const int index = FindKey((uint32_t(size) << 16) | (uint32_t(id) & 0xFFFF));
    if (index >= 0 && bindPoint >= 0)
        m_Records[index]->bindPoint = bindPoint;
    return index;
}

void GLConstantBufferCache::ResetBindPoints()
{
    for (Record* record : m_Records)
        record->bindPoint = -1;
}

void GLConstantBufferCache::Write(int index, int offset, const void* data, int size)
{
    if (index < 0 || index >= GetCount() || offset < 0 || size <= 0)
        return;
    Record& record = *m_Records[index];
    if (offset + size > record.size)
        return;
    uint8_t* target = record.data + offset;
    if (memcmp(target, data, size_t(size)) == 0)
        return;
    memcpy(target, data, size_t(size));
    record.dirty = true;
}

void GLConstantBufferCache::LinkEyes(int leftId, int rightId, int bothId, int size)
{
    const int left = Find(leftId, -1, size), right = Find(rightId, -1, size), both = Find(bothId, -1, size);
    if (left < 0 || right < 0 || both < 0)
        return;
    m_Records[both]->left = m_Records[left];
    m_Records[both]->right = m_Records[right];
}

void GLConstantBufferCache::UploadAndBind(int eye, bool eyeSwitch)
{
    GLApi* api = GetGLApi();
    for (Record* record : m_Records)
    {
        Record* source = record;
        if (eye != 2)
        {
            if (eyeSwitch && record->left == record->right)
                continue;
            Record* alternative = eye == 0 ? record->left : record->right;
            if (alternative != nullptr)
                source = alternative;
        }
        if (source->dirty)
        {
            if (source->buffer->IsInUse())
            {
                source->buffer->Release();
                source->buffer = GLBufferPool::Get().Acquire(size_t(source->size), kGLBufferUniform, false);
            }
            source->buffer->Upload(0, size_t(source->size), source->data);
            source->dirty = false;
        }
        if (record->bindPoint >= 0 && api != nullptr)
            api->BindBufferBase(GLApi::kIndexedUniform, record->bindPoint, source->buffer->GetName());
    }
}

void GLConstantBufferCache::RecordUse()
{
    for (Record* record : m_Records)
        if (record->buffer != nullptr && record->bindPoint >= 0)
            record->buffer->RecordUse();
}

void GLConstantBufferCache::Clear()
{
    for (Record* record : m_Records)
    {
        LabelFree(record->data, kMemGfxDevice);
        if (record->buffer != nullptr && GLBufferPool::Exists())
            record->buffer->Release();
        DeleteLabelled(record, kMemGfxDevice);
    }
    m_Records.clear();
    m_Keys.clear();
}

// ---------------------------------------------------------------------------
// Vertex input

void SetGLVertexAttributes(GLApi& api, uint32_t channelMask, const GLVertexDeclarationRecord& layout,
                           const GLStreamSource* streams, int baseVertex, int streamCount, int defaultVertexCount,
                           GLStreamSource (*defaultStream)(int channel, int vertexCount))
{
    int maxAttribs = GetGraphicsCaps().gl.maxVertexAttribs;
    if (maxAttribs > GLApi::kMaxVertexAttribs)
        maxAttribs = GLApi::kMaxVertexAttribs;
    uint32_t bound = 0;
    int attribute = 0;
    for (int channel = 0; channel < 8 && (channelMask >> channel) != 0; ++channel)
    {
        if ((channelMask & (1u << channel)) == 0)
            continue;
        const int index = attribute++;
        const GLChannel& c = layout.channels[channel];
        if (c.dimension == 0)
            continue;
        GLStreamSource source;
        if (c.stream < streamCount)
            source = streams[c.stream];
        else if (c.stream == streamCount && defaultVertexCount != 0 && defaultStream != nullptr)
            source = defaultStream(channel, defaultVertexCount);
        else
            continue;
        if (index >= maxAttribs)
        {
            PrintfConsole("OpenGL warning: Trying to bind too many vertex attributes (got %i max is %i).\n", index,
                          maxAttribs);
            continue;
        }
        bound |= 1u << index;
        const int kind = c.format == 4 ? 2 : c.format == 2 ? 1 : 0;
        const int components = c.format == 2 ? 4 : c.dimension;
        api.VertexAttribPointer(index, source.buffer, kind, components, c.format, source.stride,
                                uintptr_t(c.offset) + uintptr_t(baseVertex) * uintptr_t(source.stride));
    }
    for (int index = 1; index < maxAttribs; ++index)
        if ((bound & (1u << index)) == 0)
            api.DisableVertexAttrib(index);
}
