/*
 * Submits geometry to Direct3D 9. DrawBuffers binds the vertex streams and the declaration, lets
 * BeforeDrawCall bring the built-in matrices and shader constants up to date, then issues a draw
 * per range. Matrices go into the constant caches at registers taken from m_BuiltinMatrixBindings,
 * so the shaders have to be set before a draw. Vertex declarations are built from a channel layout
 * by BuildD3D9VertexElements and kept in a tracker that GetVertexDeclaration creates on first use.
 */
#include <cstring>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/Types/DrawBuffersTypes.h"
#include "Runtime/GfxDevice/Core/GfxResourceIdMap.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Buffers.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/GfxDeviceD3D9.h"

namespace
{
constexpr int kChannels = 8;
constexpr int kStreams = 4;

// Engine channels as declaration usages (position, normal, colour, texture
// coordinates 0-3, tangent).
const BYTE kChannelUsage[kChannels][2] = {
    {D3DDECLUSAGE_POSITION, 0}, {D3DDECLUSAGE_NORMAL, 0},   {D3DDECLUSAGE_COLOR, 0},    {D3DDECLUSAGE_TEXCOORD, 0},
    {D3DDECLUSAGE_TEXCOORD, 1}, {D3DDECLUSAGE_TEXCOORD, 2}, {D3DDECLUSAGE_TEXCOORD, 3}, {D3DDECLUSAGE_TANGENT, 0}};

// Engine topologies (triangles, strip, quads, lines, line strip, points).
const D3DPRIMITIVETYPE kPrimitiveTypes[6] = {D3DPT_TRIANGLELIST, D3DPT_TRIANGLESTRIP, D3DPT_TRIANGLELIST,
                                             D3DPT_LINELIST,     D3DPT_LINESTRIP,     D3DPT_POINTLIST};

// A channel format and dimension as a declaration type.
BYTE DeclarationType(uint8_t format, uint8_t dimension)
{
    // The float types are consecutive enumerators, so dimension 3 gives D3DDECLTYPE_FLOAT1 + 2,
    // which is D3DDECLTYPE_FLOAT3.
    if (format == 0 && dimension >= 1 && dimension <= 4)
        return static_cast<BYTE>(D3DDECLTYPE_FLOAT1 + dimension - 1);
    if (format == 1 && dimension == 2)
        return D3DDECLTYPE_FLOAT16_2;
    if (format == 1 && dimension == 4)
        return D3DDECLTYPE_FLOAT16_4;
    if (format == 2)
        return D3DDECLTYPE_D3DCOLOR;
    // Reached by pairs with no mapping above, such as format 1 with dimension 3.
    return D3DDECLTYPE_UNUSED;
}

// The vertex declarations by channel layout (eight channels of stream,
// offset, format and dimension), made on the device when first asked for.
class D3D9VertexDeclarations final : public GfxResourceTracker
{
protected:
    void* Create(const Key& key) override
    {
        uint8_t channels[kChannels][4];
        // Undoes the memcpy in GetVertexDeclaration: the key is the raw layout, 8 channels of 4
        // bytes, so 32 bytes. A change to the order of stream, offset, format and dimension has to
        // be made on both sides.
        memcpy(channels, key.words, sizeof(channels));
        std::vector<D3DVERTEXELEMENT9> elements = BuildD3D9VertexElements(channels);
        IDirect3DVertexDeclaration9* made = nullptr;
        // Without a device, or when creation fails, made stays null and the wrapper is returned
        // around it. Users of the object therefore test its declaration as well as the object.
        if (IDirect3DDevice9* device = GetD3D9Device())
            device->CreateVertexDeclaration(elements.data(), &made);
        return new D3D9VertexDeclaration(made);
    }
    // Deleting the wrapper also drops the Direct3D reference, through its destructor.
    void Release(void* object) override { delete static_cast<D3D9VertexDeclaration*>(object); }
};

// The primitives of a range's n elements.
UINT PrimitiveCount(int32_t topology, uint32_t n)
{
    return static_cast<UINT>(PrimitiveCountOfTopology(topology, static_cast<int>(n)));
}
} // namespace

// The wrapper owns the reference that CreateVertexDeclaration handed out.
D3D9VertexDeclaration::~D3D9VertexDeclaration()
{
    if (declaration != nullptr)
        declaration->Release();
}

std::vector<D3DVERTEXELEMENT9> BuildD3D9VertexElements(const uint8_t (&channels)[8][4])
{
    std::vector<D3DVERTEXELEMENT9> elements;
    // Looping over streams on the outside groups the elements by ascending stream. With position
    // and colour in stream 0 and the normal in stream 1, the result is position, colour, normal,
    // end. A channel of dimension 0 is absent and adds no element.
    for (int stream = 0; stream < kStreams; ++stream)
        for (int c = 0; c < kChannels; ++c)
            if (channels[c][0] == stream && channels[c][3] != 0)
                elements.push_back({static_cast<uint16_t>(stream), channels[c][1],
                                    DeclarationType(channels[c][2], channels[c][3]), 0, kChannelUsage[c][0],
                                    kChannelUsage[c][1]});
    // CreateVertexDeclaration takes a pointer without a count and finds the end of the array by
    // this marker.
    elements.push_back(D3DDECL_END);
    return elements;
}

void GfxDeviceD3D9::D3D9DeclarationsDeleter::operator()(GfxResourceTracker* tracker) const
{
    // Has to come before the delete: Release is a virtual of the derived tracker, and a base
    // destructor could no longer dispatch to it.
    tracker->ReleaseAll();
    delete tracker;
}

VertexDeclaration* GfxDeviceD3D9::GetVertexDeclaration(const VertexChannelLayout& layout)
{
    if (m_VertexDeclarations == nullptr)
        m_VertexDeclarations.reset(new D3D9VertexDeclarations());
    GfxResourceTracker::Key key;
    // The layout's bytes are the key, so two layouts share a declaration when they match byte for
    // byte. The layout must be at least as large as key.words.
    memcpy(key.words, &layout, sizeof(key.words));
    // Create returned a D3D9VertexDeclaration; the type given out is an opaque handle that
    // DrawBuffers casts back.
    return static_cast<VertexDeclaration*>(m_VertexDeclarations->GetOrCreate(key));
}

void GfxDeviceD3D9::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount,
                                const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                                uint32_t)
{
    IDirect3DDevice9* device = GetD3D9Device();
    // Nothing is sent to a lost device, not even state.
    if (device == nullptr || m_DeviceLost)
        return;
    for (int32_t i = 0; i < streamCount; ++i)
    {
        auto* buffer = static_cast<D3D9Buffer*>(streams[i].buffer);
        // One stream without a native buffer abandons the whole call. Streams set earlier in the
        // loop stay set on the device.
        if (buffer == nullptr || buffer->d3dBuffer == nullptr)
            return;
        device->SetStreamSource(static_cast<UINT>(i), static_cast<IDirect3DVertexBuffer9*>(buffer->d3dBuffer), 0,
                                streams[i].stride);
    }
    // A null index buffer chooses non-indexed drawing, while an index buffer that has no native
    // object cancels the draw.
    auto* index = static_cast<D3D9Buffer*>(indexBuffer);
    if (index != nullptr && index->d3dBuffer == nullptr)
        return;
    auto* vertexDeclaration = reinterpret_cast<D3D9VertexDeclaration*>(declaration);
    device->SetVertexDeclaration(vertexDeclaration != nullptr ? vertexDeclaration->declaration : nullptr);
    // Runs after the last early return and before the loop, so matrices and constants are sent
    // once and shared by the ranges.
    BeforeDrawCall();
    for (int32_t r = 0; r < rangeCount; ++r)
    {
        const DrawBuffersRange& range = ranges[r];
        // Guards the lookup in kPrimitiveTypes, which has entries 0 to 5; other topologies skip
        // their range and the loop goes on.
        if (range.topology < 0 || range.topology >= 6)
            continue;
        const D3DPRIMITIVETYPE type = kPrimitiveTypes[range.topology];
        // Direct3D counts primitives, not elements: a triangle list of 36 indices is 12
        // primitives. The elements are indices when an index buffer is given, else vertices.
        const UINT primitives = PrimitiveCount(range.topology, index != nullptr ? range.indexCount : range.vertexCount);
        if (index != nullptr)
        {
            device->SetIndices(static_cast<IDirect3DIndexBuffer9*>(index->d3dBuffer));
            // The start is wanted in indices while the range holds bytes; indices are 16-bit, so
            // byte 12 becomes index 6. firstVertex and vertexCount describe the span of vertices
            // the indices reach, before baseVertex is added.
            device->DrawIndexedPrimitive(type, static_cast<INT>(range.baseVertex), range.firstVertex, range.vertexCount,
                                         range.firstIndexByte / 2, primitives);
        }
        else
            device->DrawPrimitive(type, range.firstVertex, primitives);
        if (m_Stats.IsTimerRunning())
        {
            GfxDeviceStats::Counters& counters = m_Stats.GetCounters();
            counters.triangles += static_cast<int32_t>(primitives);
            counters.vertices += static_cast<int32_t>(range.vertexCount);
            ++counters.drawCalls;
            // The batch is counted on range 0, so a call with five drawn ranges adds five draw
            // calls and one batch.
            counters.batches += r == 0 ? 1 : 0;
        }
    }
}

// Writes a matrix into the constant cache of each stage whose bit is set in the binding: bit 1 for
// vertex, bit 2 for pixel. The values reach the device later, when BeforeDrawCall flushes the
// constants.
void GfxDeviceD3D9::UploadPerDrawMatrix(int32_t which, const Matrix4x4f& matrix)
{
    const D3D9MatrixBinding& binding = m_BuiltinMatrixBindings[which];
    if (binding.stageMask == 0)
        return;
    // Laid out by rows, so that one four-float register receives one matrix row whatever the
    // storage order of Matrix4x4f.
    float rows[4][4];
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            rows[row][column] = matrix.Get(row, column);
    const auto write = [&](D3D9ConstantCache& cache, const BuiltinMatrixBinding* at)
    {
        if (at == nullptr || at->index < 0)
            return;
        // A row count outside 1 to 4 means the full matrix. A count of 3 sends the first three
        // rows and leaves the fourth register to other constants.
        const uint32_t count = at->rowCount >= 1 && at->rowCount <= 4 ? at->rowCount : 4;
        cache.Write(static_cast<uint32_t>(at->index), rows[0], count);
    };
    if ((binding.stageMask & 1) != 0)
        write(m_VSConstants, binding.vertexBinding);
    if ((binding.stageMask & 2) != 0)
        write(m_PSConstants, binding.pixelBinding);
}

void GfxDeviceD3D9::BeforeDrawCall()
{
    // Multiplied here rather than when either matrix is set, so several changes between two draws
    // cost one product.
    if (m_WorldViewDirty != 0)
    {
        MultiplyMatrices4x4(m_BuiltinParamValues.matrices[kBuiltinMatrixView], m_WorldMatrix, m_WorldViewMatrix);
        m_WorldViewDirty = 0;
    }
    UploadPerDrawMatrix(kPerDrawObjectToWorld, m_WorldMatrix);
    // The inverse is computed only when a bound program reads it.
    if (m_BuiltinMatrixBindings[kPerDrawWorldToObject].stageMask != 0)
    {
        Matrix4x4f inverse;
        // A world matrix with a zero scale has no inverse; identity is sent instead of undefined
        // values.
        if (!InvertMatrix4x4General3D(m_WorldMatrix, inverse))
            inverse.SetIdentity();
        UploadPerDrawMatrix(kPerDrawWorldToObject, inverse);
    }
    // The camera's matrices go when they changed, and also when the bound
    // programs read them from other registers than the last ones did (the
    // registers come from the programs, which change without the camera).
    uint32_t changed = m_TransformDirtyBits;
    // Two entries per matrix: the vertex register at m * 2 and the pixel register at m * 2 + 1,
    // with -1 where the stage does not read it. The four camera matrices fill entries 0 to 7.
    int32_t registers[kCameraMatrixRegisterCount];
    for (int32_t m = 0; m < 4; ++m)
    {
        const D3D9MatrixBinding& b = m_BuiltinMatrixBindings[kPerDrawMatrixV + m];
        registers[m * 2] = (b.stageMask & 1) != 0 && b.vertexBinding != nullptr ? b.vertexBinding->index : -1;
        registers[m * 2 + 1] = (b.stageMask & 2) != 0 && b.pixelBinding != nullptr ? b.pixelBinding->index : -1;
    }
    // Bit 1 stands for the view and bit 2 for the projection, so 3 resends both. This happens, for
    // instance, when a new vertex program reads the view matrix from register 8 and the last one
    // read it from 4.
    if (memcmp(registers, m_UploadedMatrixRegisters, sizeof(registers)) != 0)
        changed |= 3;
    if (changed != 0)
    {
        // Has to run before the matrices are read below, since the product of view and projection
        // is among them.
        UpdateViewProjectionMatrix();
        const Matrix4x4f* m = m_BuiltinParamValues.matrices;
        if ((changed & 1) != 0)
        {
            UploadPerDrawMatrix(kPerDrawMatrixV, m[kBuiltinMatrixView]);
            UploadPerDrawMatrix(kPerDrawMatrixInvV, m[kBuiltinMatrixInverseView]);
        }
        if ((changed & 2) != 0)
            UploadPerDrawMatrix(kPerDrawProjection, m[kBuiltinMatrixProjection]);
        // Depends on both the view and the projection, so it goes with a change of either.
        UploadPerDrawMatrix(kPerDrawMatrixVP, m[kBuiltinMatrixViewProjection]);
        m_TransformDirtyBits = 0;
        memcpy(m_UploadedMatrixRegisters, registers, sizeof(registers));
    }
    // Comes last: the uploads above only fill the caches, and a draw issued before the flush would
    // use the old registers.
    FlushShaderConstants();
}
