/*
 * Gives device tests replacements for the reported graphics API, the property name lookup, the
 * dynamic geometry buffer and the vertex copy of dynamic batching. On the buffered device a draw
 * passes through GetChunk, which hands out plain memory, then ReleaseChunk, which notes how much
 * of it was filled, then DrawChunk, which copies that much into a record for the test to inspect.
 * The name lookup is one process-wide object, so an install has to be paired with a removal, while
 * the vertex copy is undone by its scope.
 */
#pragma once

#include <cstring>
#include <utility>
#include <vector>

#include "Runtime/GfxDevice/Types/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/Core/DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/Core/GfxDeviceBatching.h"
#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/Core/LoggingGfxDevice.h"

// A logging device that reports a chosen graphics API.
class ApiLoggingGfxDevice : public LoggingGfxDevice
{
public:
    // The base constructor has already run when m_Renderer is set, so the chosen API reaches only
    // code that reads the member afterwards.
    explicit ApiLoggingGfxDevice(GraphicsApiKind api) { m_Renderer = api; }
};

// A small stand-in for the property name registry of the shader code: the
// built-in names with their flag bits, a fixed list of others, -1 for the rest.
inline const char* const* TestPropertyNames()
{
    // A name's position is its id: _Float is 1, _MainTex is 4. Reordering the list changes the ids
    // and any order sorted by them. The closing nullptr ends the search in TestPropertyId, which
    // has no count to go by.
    static const char* const names[] = {"",
                                        "_Float",
                                        "_Color",
                                        "_Matrix",
                                        "_MainTex",
                                        "_Buffer",
                                        "_Floats",
                                        "_Vector",
                                        "_Other",
                                        "_BumpMap",
                                        "_Cube",
                                        "sorvi_LODFadeArray",
                                        "sorvi_ObjectToWorldArray",
                                        "sorvi_WorldToObjectArray",
                                        "sorvi_SpriteRendererColorArray",
                                        "sorvi_SpriteFlipArray",
                                        "sorvi_BaseInstanceID",
                                        nullptr};
    return names;
}

// The top two bits give the kind: 01 vector, 10 matrix, 11 texture, 00 a name from the list. A
// built-in matrix with index 3 becomes 0x80000003, which is negative as int32_t, so a negative id
// alone does not mean an unknown name; only -1 does. Built-ins are searched first and win over an
// equal name in the list.
inline int32_t TestPropertyId(const char* name)
{
    int32_t index = -1;
    if (FindBuiltinVector(name, &index))
        return int32_t(0x40000000u | uint32_t(index));
    if (FindBuiltinMatrix(name, &index))
        return int32_t(0x80000000u | uint32_t(index));
    if (FindBuiltinTexture(name, &index))
        return int32_t(0xC0000000u | uint32_t(index));
    const char* const* names = TestPropertyNames();
    for (int32_t i = 0; names[i] != nullptr; ++i)
        if (strcmp(names[i], name) == 0)
            return i;
    return -1;
}

// The test's names (TestPropertyId) as the device layer's name lookup, from
// InstallTestPropertyNames until RemoveTestPropertyNames puts back what was
// installed before.
class TestPropertyLookup final : public ShaderPropertyNameInterface
{
public:
    int32_t Resolve(const char* name) override { return TestPropertyId(name); }

    static TestPropertyLookup& Get()
    {
        // A local static of an inline function is one object for the whole program, so each file
        // that includes this header installs and removes the same lookup.
        static TestPropertyLookup names;
        return names;
    }
    ShaderPropertyNameInterface* previous = nullptr;
};

inline void InstallTestPropertyNames()
{
    BuildBuiltinShaderParamNames();
    TestPropertyLookup& names = TestPropertyLookup::Get();
    ShaderPropertyNameInterface* previous = ShaderPropertyNameSeam().Install(&names);
    // On a second install in a row the displaced lookup is this one. Storing it would make the
    // removal install the lookup over itself and lose the one to restore.
    if (previous != &names)
        names.previous = previous;
}

inline void RemoveTestPropertyNames()
{
    TestPropertyLookup& names = TestPropertyLookup::Get();
    // Does nothing if another lookup has been installed since, or if this one is already removed.
    if (ShaderPropertyNameSeam().Installed() == &names)
        ShaderPropertyNameSeam().Install(names.previous);
}

// A dynamic geometry buffer over plain memory that records what is released
// and drawn.
class RecordingGeometryBuffer : public DynamicGeometryBuffer
{
public:
    // The vertices, indices and ranges are copies, so a record outlasts the next GetChunk. The
    // declaration is kept as a pointer only.
    struct Draw
    {
        int32_t vertexCount;
        int32_t indexCount;
        int32_t stride;
        uint32_t channelMask;
        uint32_t layoutChannelMask;
        VertexDeclaration* declaration;
        std::vector<uint8_t> vertices;
        std::vector<uint16_t> indices;
        std::vector<DynamicGeometryDrawRange> ranges;
    };
    struct Request
    {
        int32_t stride, maxVertices, maxIndices, primitive;
    };

    bool GetChunk(int32_t stride, int32_t maxVertices, int32_t maxIndices, int32_t primitive,
                  DynamicGeometryChunkHandle* out) override
    {
        // Recorded ahead of the failure switch, so a refused request can be checked too.
        requests.push_back(Request{stride, maxVertices, maxIndices, primitive});
        if (failRequests)
            return false;
        // The 0xCD fill makes bytes the caller never wrote stand out in the recorded draw. The
        // extra room keeps both pointers valid for a request of zero vertices or indices.
        // Assigning reuses the same vectors, so just one chunk is live at a time and a new one
        // overwrites the last.
        m_Vertices.assign(size_t(stride) * size_t(maxVertices) + 16, 0xCD);
        m_Indices.assign(size_t(maxIndices) + 1, 0xCDCD);
        m_Stride = stride;
        out->vertexData = m_Vertices.data();
        out->indexData = m_Indices.data();
        out->sequence = ++m_Sequence;
        return true;
    }
    // The handle is ignored: the counts apply to the chunk handed out last. DrawChunk reads them,
    // so the release has to come before the draw.
    void ReleaseChunk(const DynamicGeometryChunkHandle&, int32_t vertices, int32_t indices) override
    {
        m_Released = {vertices, indices};
        released.push_back(m_Released);
    }
    void DrawChunk(const DynamicGeometryChunkHandle&, uint32_t channelMask, uint32_t layoutChannelMask,
                   VertexDeclaration* declaration, const DynamicGeometryDrawRange* ranges, int32_t rangeCount) override
    {
        Draw draw{
            m_Released.first, m_Released.second, m_Stride, channelMask, layoutChannelMask, declaration, {}, {}, {}};
        // Only the released part is copied: 4 vertices at stride 12 give 48 bytes, without the
        // spare 16. The counts must stay within what GetChunk was asked for.
        draw.vertices.assign(m_Vertices.begin(), m_Vertices.begin() + size_t(m_Stride) * size_t(m_Released.first));
        draw.indices.assign(m_Indices.begin(), m_Indices.begin() + m_Released.second);
        if (ranges != nullptr)
            draw.ranges.assign(ranges, ranges + rangeCount);
        draws.push_back(std::move(draw));
    }
    void BeginFrame(int32_t) override {}

    bool failRequests = false;
    std::vector<Request> requests;
    std::vector<std::pair<int32_t, int32_t>> released;
    std::vector<Draw> draws;

private:
    std::vector<uint8_t> m_Vertices;
    std::vector<uint16_t> m_Indices;
    std::pair<int32_t, int32_t> m_Released{0, 0};
    int32_t m_Stride = 0;
    int32_t m_Sequence = 0;
};

// A logging device with a recording geometry buffer and a switch for whether
// a shader is bound.
class BufferedLoggingGfxDevice : public ApiLoggingGfxDevice
{
public:
    BufferedLoggingGfxDevice() : ApiLoggingGfxDevice(kGfxApiNull) {}
    // Runs here because during the base destructor virtual calls no longer reach the overrides of
    // this class.
    ~BufferedLoggingGfxDevice() override { DestroyDynamicGeometryBuffer(); }
    DynamicGeometryBuffer* CreateDynamicGeometryBuffer() override
    {
        LoggingGfxDevice::CreateDynamicGeometryBuffer();
        return new RecordingGeometryBuffer();
    }
    bool IsShaderActive(int32_t stage) override
    {
        // The base still sees the call, but the answer is shaderActive, whatever the stage.
        LoggingGfxDevice::IsShaderActive(stage);
        return shaderActive;
    }
    // The unchecked cast relies on CreateDynamicGeometryBuffer handing out this type; a subclass
    // that overrides it must keep to that.
    RecordingGeometryBuffer& Buffer() { return *static_cast<RecordingGeometryBuffer*>(GetDynamicGeometryBuffer()); }

    bool shaderActive = true;
};

// The tests' vertex source for dynamic batching: positions only, 12 bytes a
// vertex, moved by the matrix's translation.
struct TestVertices
{
    const float* positions;
};

// Installs a vertex copy function of the test for the scope's lifetime.
class ScopedVertexCopy
{
public:
    using Copy = int32_t (*)(const DynamicBatchVertexSource* source, uint32_t channelMask, uint8_t* destination,
                             const Matrix4x4f& matrix, int32_t firstVertex, int32_t vertexCount, uint32_t flags,
                             int32_t color);
    explicit ScopedVertexCopy(Copy copy) : m_Copy(copy), m_Installed(DynamicBatchVertexCopySeam(), &m_Copy) {}

private:
    // Wraps a plain function pointer in the interface the seam expects, so a test can pass a free
    // function or a lambda without captures.
    class FunctionCopy final : public DynamicBatchVertexCopyInterface
    {
    public:
        explicit FunctionCopy(Copy copy) : m_Function(copy) {}
        int32_t CopyVertices(const DynamicBatchVertexSource* source, uint32_t channelMask, uint8_t* destination,
                             const Matrix4x4f& matrix, int32_t firstVertex, int32_t vertexCount, uint32_t flags,
                             int32_t color) override
        {
            return m_Function(source, channelMask, destination, matrix, firstVertex, vertexCount, flags, color);
        }

    private:
        Copy m_Function;
    };
    // Must stay declared before m_Installed: members are destroyed in reverse order, so the seam
    // lets go of this object before it dies.
    FunctionCopy m_Copy;
    ScopedSeamInstall<DynamicBatchVertexCopyInterface> m_Installed;
};

inline int32_t CopyTestPositions(const DynamicBatchVertexSource* source, uint32_t, uint8_t* destination,
                                 const Matrix4x4f& m, int32_t firstVertex, int32_t count, uint32_t, int32_t)
{
    // The source has to be a TestVertices in disguise, as the cast checks nothing. With three
    // floats a vertex, firstVertex 2 starts at float 6.
    const float* p = reinterpret_cast<const TestVertices*>(source)->positions + 3 * firstVertex;
    for (int32_t i = 0; i < count; ++i)
    {
        // Elements 12 to 14 hold the translation of a column-major matrix; rotation and scale are
        // left out. Position (1, 2, 3) moved by (10, 0, 0) is written as (11, 2, 3).
        const float moved[3] = {p[3 * i] + m[12], p[3 * i + 1] + m[13], p[3 * i + 2] + m[14]};
        memcpy(destination + 12 * i, moved, 12);
    }
    return count;
}
