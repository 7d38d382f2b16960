#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/GfxDevice/Types/GfxBuffer.h"
#include "Runtime/GfxDevice/opengles/GLDefinitions.h"

class GLApi;
class GLBufferPool;

// What a GL buffer is used for; picks its usage hint and update target.
enum GLBufferUsage : int
{
    kGLBufferVertexStatic = 0,
    kGLBufferVertexDynamic = 1,
    kGLBufferVertexStream = 2,
    kGLBufferVertexCopy = 3,
    kGLBufferIndexStatic = 4,
    kGLBufferIndexDynamic = 5,
    kGLBufferIndexStream = 6,
    kGLBufferUnused = 7,
    kGLBufferUniform = 8,
    kGLBufferCompute = 9,
    kGLBufferAtomicCounter = 10,
    kGLBufferUsageCount = 11
};

// One GL buffer of the pool. It is never written while the GPU may still read
// it: writers take another buffer from the pool instead.
class DataBufferGLES
{
public:
    DataBufferGLES(GLBufferPool& pool, size_t size, int usage, bool zeroFill);
    ~DataBufferGLES();
    DataBufferGLES(const DataBufferGLES&) = delete;
    DataBufferGLES& operator=(const DataBufferGLES&) = delete;

    void Allocate(size_t size);
    void AllocateWithData(size_t size, const void* data);
    void EnsureAllocated(size_t size);
    void Upload(size_t offset, size_t size, const void* data);
    void* Map(size_t offset, size_t size, GLbitfield access);
    void Unmap();
    void FlushMappedRange(size_t offset, size_t size);
    void CopyFrom(DataBufferGLES& source, size_t sourceOffset, size_t destinationOffset, size_t size);
    void RecordUse();
    void RecordWrite();
    bool IsInUse() const;
    // Back to the pool (later, while the GPU may use it).
    void Release();
    // Deletes the GL name (cached bindings of it are cleared).
    void DeleteName();

    GLuint GetName() const { return m_Name; }
    size_t GetSize() const { return m_Size; }
    int GetUsage() const { return m_Usage; }
    uint32_t GetLastUse() const { return m_LastUse; }

private:
    GLenum UpdateTarget() const;
    int UpdateTargetIndex() const;
    void BindForUpdate();
    void AfterUpdate();

    GLBufferPool& m_Pool;
    GLuint m_Name = 0;
    size_t m_Size = 0;
    int m_Usage = 0;
    GLenum m_Hint = GL_DYNAMIC_DRAW;
    bool m_Allocated = false;
    bool m_ReadOnlyMapping = false;
    uint32_t m_AllocationFrame = 0;
    uint32_t m_LastWrite = 0;
    uint32_t m_LastUse = 0;
};

// The process-wide pool of GL buffers, one free list per usage, reused only
// once fences show the frames that used a buffer have completed.
class GLBufferPool
{
public:
    // Created on first use.
    static GLBufferPool& Get();
    static bool Exists();
    // Deletes every GL name and buffer object, and the pool.
    static void DestroyAll();

    DataBufferGLES* Acquire(size_t size, int usage, bool zeroFill);
    void Release(DataBufferGLES* buffer);
    // Run right after each buffer swap.
    void AdvanceFrame();

    uint32_t GetCurrentFrame() const { return m_CurrentFrame; }
    uint32_t GetLastCompletedFrame() const { return m_LastCompleted; }
    size_t GetPooledCount(int usage) const { return m_Free[usage].size(); }
    size_t GetInFlightCount() const { return m_InFlight.size(); }

    GLBufferPool() = default;
    ~GLBufferPool();

private:
    void Trim();

    uint32_t m_CurrentFrame = 4;
    uint32_t m_LastCompleted = 0;
    std::vector<DataBufferGLES*> m_InFlight;
    std::multimap<size_t, DataBufferGLES*> m_Free[kGLBufferUsageCount];
    std::vector<std::pair<GLsync, uint32_t>> m_Fences;
};

// The buffer object behind CreateBuffer.
class GLBuffer : public GfxBuffer
{
public:
    explicit GLBuffer(const GfxBufferDesc& desc);
    ~GLBuffer() override;

    void EnsureStorage(size_t bytes);
    void Update(const void* data);
    void* BeginWrite(size_t offset, size_t size);
    void EndWrite(size_t bytes);

    DataBufferGLES* GetData() const { return m_Data; }
    int GetUsage() const { return m_Usage; }

private:
    DataBufferGLES* m_Data = nullptr;
    int m_Usage = 0;
    uint8_t* m_Shadow = nullptr;
    size_t m_ShadowSize = 0;
    bool m_Mapped = false;
    size_t m_WriteOffset = 0;
};

// The usage of a buffer description.
int GetGLBufferUsage(const GfxBufferDesc& desc);

// Uniform buffers by (size, id): a CPU copy compared before every write, so
// unchanged constants cost nothing, and uploaded before draws.
class GLConstantBufferCache
{
public:
    ~GLConstantBufferCache();
    int FindOrCreate(int id, int size, const void* data);
    int Find(int id, int bindPoint, int size);
    void ResetBindPoints();
    void Write(int index, int offset, const void* data, int size);
    void LinkEyes(int leftId, int rightId, int bothId, int size);
    // eye 0 left, 1 right, 2 both.
    void UploadAndBind(int eye, bool eyeSwitch);
    void RecordUse();
    void Clear();

    struct Record
    {
        Record* left = nullptr;
        Record* right = nullptr;
        uint8_t* data = nullptr;
        int size = 0;
        DataBufferGLES* buffer = nullptr;
        int bindPoint = -1;
        bool dirty = true;
    };
    int GetCount() const { return int(m_Records.size()); }
    const Record* GetRecord(int index) const { return index >= 0 && index < GetCount() ? m_Records[index] : nullptr; }

private:
    int FindKey(uint32_t key) const;

    std::vector<uint32_t> m_Keys;
    std::vector<Record*> m_Records;
};

// The device's vertex declaration: a copy of the channel layout, 8 channels
// of {stream, offset, format, dimension}.
struct GLChannel
{
    uint8_t stream, offset, format, dimension;
};
struct GLVertexDeclarationRecord
{
    GLChannel channels[8];
};

struct GLStreamSource
{
    GLuint buffer = 0;
    int stride = 0;
};
// Sets the vertex attributes of a draw. defaultStream supplies the stream of
// a channel the mesh lacks (channel index, vertex count); may be null.
void SetGLVertexAttributes(GLApi& api, uint32_t channelMask, const GLVertexDeclarationRecord& layout,
                           const GLStreamSource* streams, int baseVertex, int streamCount, int defaultVertexCount,
                           GLStreamSource (*defaultStream)(int channel, int vertexCount));
