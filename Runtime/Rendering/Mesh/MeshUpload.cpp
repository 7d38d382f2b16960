/*
 * Creates device buffers from a mesh's vertex and index data and collects the buffers that a draw
 * binds. GetMeshBuffers uploads whatever the dirty flags mark, when the mesh still has its data,
 * and then lets MeshRenderingData put together streams, index buffer and declaration. A
 * MeshRenderingData can also outlive the call: Init takes references to the shared state and the
 * buffer record, and Release gives them back. For that reason a mesh copies a buffer record that
 * others hold before it changes it.
 */
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Core/DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/Types/GfxBuffer.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/MeshIndexUtility.h"
#include "Runtime/Rendering/Mesh/MeshRenderingData.h"
#include "Runtime/Rendering/Mesh/MeshVertexFormatManager.h"
#include "Runtime/Rendering/RenderingInstalls.h"

namespace
{
constexpr uint32_t kVertexTarget = 1;
constexpr uint32_t kIndexTarget = 2;
constexpr int kHullStage = 4;
constexpr int kDomainStage = 5;

// Mode 1, for dynamic meshes, is one of the two modes that CreateOrUpdate accepts for an update in
// place.
GfxBufferDesc Describe(uint32_t size, uint32_t target, uint32_t meshFlags)
{
    GfxBufferDesc desc;
    desc.size = size;
    desc.target = target;
    desc.mode = (meshFlags & kMeshDynamic) ? 1u : 0u;
    desc.extra[0] = (meshFlags & kMeshSecondUsageBit) ? 1u : 0u;
    desc.extra[1] = 0;
    return desc;
}

// Compares raw bytes, so every member takes part. A difference that does not matter would only
// cost a new buffer.
bool SameDesc(const GfxBufferDesc& a, const GfxBufferDesc& b)
{
    return memcmp(&a, &b, sizeof(a)) == 0;
}

// Updates the buffer in place when it can, else replaces it.
void CreateOrUpdate(GfxDevice& device, GfxBuffer*& buffer, const GfxBufferDesc& desc, const void* data,
                    uint32_t sourceFlag, const char* name)
{
    // An update needs an identical description, a mode of 1 or 2 and contents that are not lost. A
    // dynamic mesh that keeps its vertex count is updated, while one more vertex changes the size
    // and leads to a new buffer. A mesh without the dynamic flag has mode 0 and gets a new buffer
    // at each upload.
    if (buffer != nullptr && SameDesc(buffer->GetDesc(), desc) && (desc.mode == 1 || desc.mode == 2) &&
        !buffer->IsContentsLost())
    {
        device.UpdateBuffer(buffer, data, sourceFlag);
        return;
    }
    if (buffer != nullptr)
        device.DeleteBuffer(buffer);
    buffer = device.CreateBuffer(desc, data, sourceFlag);
    if (buffer != nullptr)
        device.SetBufferName(buffer, name);
}

// The pointer is cleared even when there is no device any more, so that no later code uses it.
void DeleteIfPresent(GfxDevice* device, GfxBuffer*& buffer)
{
    if (buffer != nullptr && device != nullptr)
        device->DeleteBuffer(buffer);
    buffer = nullptr;
}

// The device declaration of a dynamic chunk's layout restricted to the
// channels a draw reads (immediate mode, dynamic batching).
class DynamicLayoutDeclarations final : public VertexDeclarationSourceInterface
{
public:
    // Channels outside the mask stay zero, which means a dimension of 0 and so no such channel in
    // the declaration. The assertion protects the memcpy, which takes four bytes per channel from
    // the dynamic layout.
    VertexDeclaration* GetDeclaration(GfxDevice& device, const DynamicVertexLayout& dynamic,
                                      uint32_t channelMask) override
    {
        static_assert(sizeof(ChannelInfo) == 4 && kShaderChannelCount == 8);
        VertexChannelLayout layout{};
        for (int c = 0; c < kShaderChannelCount; ++c)
            if ((channelMask & (1u << c)) != 0)
                memcpy(&layout.channels[c], dynamic.channels[c], sizeof(ChannelInfo));
        return device.GetVertexDeclaration(layout);
    }
};

DynamicLayoutDeclarations s_DynamicLayoutDeclarations;
} // namespace

void InstallVertexDeclarationSource()
{
    // The installed object has static storage, so the pointer stays valid while the program runs.
    VertexDeclarationSourceSeam().Install(&s_DynamicLayoutDeclarations);
}

DrawBuffersRange GetSubMeshDrawRange(const Mesh::SubMeshRange& subMesh)
{
    DrawBuffersRange range;
    range.topology = subMesh.topology;
    range.firstIndexByte = subMesh.firstByte;
    range.indexCount = subMesh.indexCount;
    range.firstVertex = subMesh.firstVertex;
    range.vertexCount = subMesh.vertexCount;
    return range;
}

// Rebuilds the parts marked dirty: each vertex stream has its own buffer, and the indices share
// one. Without a device it returns early and leaves the flags set, so a later call can still do
// the work.
void Mesh::UploadMeshData()
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // The triangle-list copies are recorded in the submeshes before the job reference is taken.
    if ((m_MeshFlags & kMeshIndexDataDirty))
        UnshareData();
    // The reference taken here keeps the data alive while buffers are made from it. It is handed
    // to ReleaseSharedVertexData at the end, so a return added in between would leak it.
    MeshSharedState* shared = AcquireSharedState();
    // Others may hold this record through MeshRenderingData. Changing a copy leaves the pointers
    // and strides they see as they were.
    if (m_Buffers->GetRefCount() != 1)
    {
        MeshBuffers* copy = NewRefCounted<MeshBuffers>(kMemVertexData, *m_Buffers);
        if (copy != nullptr)
        {
            m_Buffers->Release();
            m_Buffers = copy;
        }
    }
    MeshBuffers& buffers = *m_Buffers;
    const char* name = GetName();
    if (m_MeshFlags & kMeshVertexDataDirty)
    {
        DeleteSkinBuffers();
        const VertexData& data = shared->vertexData;
        for (int s = 0; s < kMaxVertexStreams; ++s)
        {
            const StreamInfo& stream = data.GetStream(s);
            MeshBuffers::Stream& out = buffers.streams[s];
            // An unused stream loses its buffer, which is how PrepareBuffers recognises the end of
            // the streams.
            if (stream.channelMask == 0 || data.GetVertexCount() == 0 || data.GetDataPtr() == nullptr)
            {
                DeleteIfPresent(device, out.buffer);
                out.stride = 0;
                continue;
            }
            // The size covers the whole stream: 100 vertices with a stride of 32 give 3200 bytes.
            const GfxBufferDesc desc = Describe(data.GetVertexCount() * stream.stride, kVertexTarget, m_MeshFlags);
            CreateOrUpdate(*device, out.buffer, desc, data.GetDataPtr() + stream.offset, 1, name);
            out.stride = stream.stride;
        }
        VertexChannelLayout layout;
        memcpy(layout.channels, data.GetChannels(), sizeof(layout.channels));
        MeshVertexFormatManager* formats = GetMeshVertexFormatManager();
        // Without vertices the format is null, and PrepareBuffers then reports that there is
        // nothing to draw.
        buffers.vertexFormat =
            formats != nullptr && data.GetVertexCount() != 0 ? formats->GetVertexFormat(layout) : nullptr;
    }
    if (m_MeshFlags & kMeshIndexDataDirty)
    {
        const DynamicArray<uint8_t>& indices = shared->indexBuffer;
        // Fewer than two bytes cannot hold one 16-bit index.
        if (indices.Size() < 2)
            DeleteIfPresent(device, buffers.indexBuffer);
        else
        {
            bool needsLists = false;
            for (const SubMesh& s : shared->subMeshes)
                needsLists |= s.topology == kPrimitiveTriangleStrip || s.topology == kPrimitiveQuads;
            // Size() / 2 * 2 drops an odd last byte, so 7 bytes are uploaded as 6.
            if (!needsLists)
                CreateOrUpdate(*device, buffers.indexBuffer,
                               Describe(static_cast<uint32_t>(indices.Size() / 2 * 2), kIndexTarget, m_MeshFlags),
                               indices.Data(), 1, name);
            else
            {
                // The original indices come first and unchanged, so each submesh's firstByte
                // remains valid in the combined buffer. The triangle lists are appended behind
                // them.
                DynamicArray<uint16_t> all(kMemTempAlloc);
                all.Assign(reinterpret_cast<const uint16_t*>(indices.Data()), indices.Size() / 2);
                for (size_t i = 0; i < shared->subMeshes.Size(); ++i)
                {
                    SubMesh& s = shared->subMeshes[i];
                    // Reset first, so that a submesh skipped below does not keep a range from an
                    // earlier upload.
                    s.triangleListFirstByte = 0;
                    s.triangleListIndexCount = 0;
                    const uint16_t* source = GetSubMeshIndexPointer(i);
                    if (source == nullptr || (s.topology != kPrimitiveTriangleStrip && s.topology != kPrimitiveQuads))
                        continue;
                    // The source may move while appending: copy it first.
                    DynamicArray<uint16_t> own(kMemTempAlloc);
                    own.Assign(source, s.indexCount);
                    // The length before appending marks where this list starts. With 12 indices
                    // present and one quad turned into two triangles, it starts at byte 24 and has
                    // 6 indices.
                    const size_t before = all.Size();
                    AppendTriangleList(own.Data(), own.Size(), s.topology, all);
                    s.triangleListFirstByte = static_cast<uint32_t>(before * 2);
                    s.triangleListIndexCount = static_cast<uint32_t>(all.Size() - before);
                }
                // The data is a temporary array here, and the source flag is 0; the uploads from
                // the mesh's own arrays pass 1.
                CreateOrUpdate(*device, buffers.indexBuffer,
                               Describe(static_cast<uint32_t>(all.Size() * 2), kIndexTarget, m_MeshFlags), all.Data(),
                               0, name);
            }
        }
    }
    device->ReleaseSharedVertexData(shared);
    m_MeshFlags &= ~(kMeshVertexDataDirty | kMeshIndexDataDirty);
    // Skin buffers go after each upload, whichever flag caused it, and GetSkinBuffer makes them
    // again when asked.
    DeleteSkinBuffers();
}

// Only marks lost buffers of a dynamic mesh as dirty; the caller has to upload afterwards. Vertex
// and index data are marked separately, so an intact part is not uploaded again.
void Mesh::RebuildIfLost()
{
    if ((m_MeshFlags & kMeshDynamic) == 0)
        return;
    for (const MeshBuffers::Stream& stream : m_Buffers->streams)
        if (stream.buffer != nullptr && stream.buffer->IsContentsLost())
            m_MeshFlags |= kMeshVertexDataDirty;
    if (m_Buffers->indexBuffer != nullptr && m_Buffers->indexBuffer->IsContentsLost())
        m_MeshFlags |= kMeshIndexDataDirty;
}

void Mesh::DeleteDeviceBuffers()
{
    GfxDevice* device = GetGfxDevice();
    if (m_Buffers->GetRefCount() != 1)
    {
        // Jobs keep their record; the device buffers go with the mesh.
        MeshBuffers* copy = NewRefCounted<MeshBuffers>(kMemVertexData, *m_Buffers);
        // Without a record of its own the mesh keeps its buffers, because clearing the pointers
        // would change the record that others hold.
        if (copy == nullptr)
            return;
        m_Buffers->Release();
        m_Buffers = copy;
    }
    DeleteIfPresent(device, m_Buffers->indexBuffer);
    for (MeshBuffers::Stream& stream : m_Buffers->streams)
    {
        DeleteIfPresent(device, stream.buffer);
        stream.stride = 0;
    }
    m_Buffers->vertexFormat = nullptr;
}

void Mesh::DeleteSkinBuffers()
{
    GfxDevice* device = GetGfxDevice();
    for (GfxBuffer*& buffer : m_SkinBuffers)
        DeleteIfPresent(device, buffer);
}

// Slots 0, 1 and 2 belong to qualities 4, 2 and 1; other qualities give null. The buffer is
// created on the first request and kept until DeleteSkinBuffers.
GfxBuffer* Mesh::GetSkinBuffer(int quality)
{
    const int slot = quality == 4 ? 0 : quality == 2 ? 1 : quality == 1 ? 2 : -1;
    if (slot < 0)
        return nullptr;
    if (m_SkinBuffers[slot] != nullptr)
        return m_SkinBuffers[slot];
    const void* weights = m_Shared->GetSkinWeights(quality);
    GfxDevice* device = GetGfxDevice();
    MeshDrawBuffers drawBuffers;
    // GetMeshBuffers has to come before the buffer is created, since it may upload the mesh, and
    // an upload deletes the skin buffers.
    if (weights == nullptr || device == nullptr || !GetMeshBuffers(drawBuffers, 0, nullptr, false) ||
        drawBuffers.indexBuffer == nullptr)
        return nullptr;
    // Four weights and four indices of 4 bytes make 32, two of each make 16, and a single index
    // makes 4. Multiplying by the vertex count relies on the skin having one entry per vertex; 100
    // vertices at quality 2 take 1600 bytes.
    const uint32_t bytesPerVertex = quality == 4 ? 32 : quality == 2 ? 16 : 4;
    const GfxBufferDesc desc = Describe(bytesPerVertex * GetVertexCount(), kVertexTarget, 0);
    m_SkinBuffers[slot] = device->CreateBuffer(desc, weights, 1);
    return m_SkinBuffers[slot];
}

bool Mesh::GetMeshBuffers(MeshDrawBuffers& output, uint32_t requestedChannels, Mesh* additionalStreams, bool appendOnly)
{
    // An upload needs the vertex data in memory. A mesh that keeps none uses the device buffers it
    // already has.
    if (m_IsReadable || m_KeepVertices)
    {
        RebuildIfLost();
        if (m_MeshFlags & (kMeshVertexDataDirty | kMeshIndexDataDirty))
            UploadMeshData();
    }
    // The snapshot lives only for this call, so it borrows the pointers without taking references
    // and must not be released.
    MeshRenderingData snapshot;
    snapshot.shared = m_Shared;
    snapshot.buffers = m_Buffers;
    if (additionalStreams != nullptr)
    {
        snapshot.additionalShared = &additionalStreams->GetSharedState();
        snapshot.additionalBuffers = &additionalStreams->GetMeshBuffers();
    }
    return snapshot.PrepareBuffers(output, requestedChannels, appendOnly);
}

// Takes one reference for each object it is given, so each Init needs one Release.
// AcquireSharedState already includes its reference, while the buffer records and the override
// need Retain. The plain buffer pointer gets none.
void MeshRenderingData::Init(Mesh& mesh, Mesh* additionalStreams, int32_t callerValue, RefCounted* override,
                             GfxBuffer* buffer)
{
    shared = mesh.AcquireSharedState();
    buffers = &mesh.GetMeshBuffers();
    buffers->Retain();
    if (additionalStreams != nullptr)
    {
        additionalShared = additionalStreams->AcquireSharedState();
        additionalBuffers = &additionalStreams->GetMeshBuffers();
        additionalBuffers->Retain();
    }
    value = callerValue;
    vertexBufferOverride = override;
    overrideBuffer = buffer;
    if (vertexBufferOverride != nullptr)
        vertexBufferOverride->Retain();
}

// The final reset clears the pointers, so a second call releases nothing twice.
void MeshRenderingData::Release()
{
    RefCounted* held[] = {shared, additionalShared, buffers, additionalBuffers, vertexBufferOverride};
    for (RefCounted* object : held)
        if (object != nullptr)
            object->Release();
    *this = MeshRenderingData();
}

// With appendOnly the streams already in output stay, the mesh's own are added behind them, and
// index buffer and declaration are left alone. A mesh without a vertex format or vertices resets
// output in either mode and returns false.
bool MeshRenderingData::PrepareBuffers(MeshDrawBuffers& output, uint32_t requestedChannels, bool appendOnly) const
{
    if (buffers == nullptr || shared == nullptr || buffers->vertexFormat == nullptr ||
        shared->vertexData.GetVertexCount() == 0)
    {
        output = MeshDrawBuffers();
        return false;
    }
    if (!appendOnly)
    {
        output.indexBuffer = buffers->indexBuffer;
        output.streamCount = 0;
        output.availableChannels = 0;
    }
    // Remembers where this mesh's streams begin, so that the override below replaces its first
    // stream and not one appended earlier.
    const int firstOwn = output.streamCount;
    for (const MeshBuffers::Stream& stream : buffers->streams)
    {
        // Streams are expected without gaps, because the loop ends at the first one that has no
        // buffer.
        if (stream.buffer == nullptr || output.streamCount >= kMaxVertexStreams)
            break;
        output.streams[output.streamCount++] = VertexStreamSource{stream.buffer, stream.stride};
    }
    output.availableChannels |= shared->vertexData.GetChannelMask();
    // Only the buffer is replaced; the stride of the mesh's first stream stays. If the mesh added
    // no stream, the count is raised so that the override is bound at all.
    if (overrideBuffer != nullptr)
    {
        if (output.streamCount <= firstOwn)
            output.streamCount = firstOwn + 1;
        output.streams[firstOwn].buffer = overrideBuffer;
    }
    if (additionalBuffers != nullptr && additionalShared != nullptr)
    {
        for (const MeshBuffers::Stream& stream : additionalBuffers->streams)
        {
            if (stream.buffer == nullptr)
                break;
            // The additional streams share the limit with those already in output. If the mesh
            // uses 3, one more fits and the others are left out with an error.
            if (output.streamCount >= kMaxVertexStreams)
            {
                ErrorString("A mesh and its additional vertex streams use more than 4 vertex streams; the rest are "
                            "left out");
                break;
            }
            output.streams[output.streamCount++] = VertexStreamSource{stream.buffer, stream.stride};
        }
        output.availableChannels |= additionalShared->vertexData.GetChannelMask();
    }
    if (!appendOnly)
    {
        GfxDevice* device = GetGfxDevice();
        VertexChannelLayout layout;
        // The declaration comes from the mesh's full layout and is not narrowed to the requested
        // channels.
        memcpy(layout.channels, buffers->vertexFormat->layout.channels, sizeof(layout.channels));
        (void)requestedChannels;
        output.declaration = device != nullptr ? device->GetVertexDeclaration(layout) : nullptr;
    }
    return output.indexBuffer != nullptr || output.streamCount > 0;
}

bool MeshRenderingData::PrepareSubMesh(MeshDrawBuffers& output, int submesh, uint32_t requestedChannels,
                                       DrawBuffersRange& range) const
{
    if (!PrepareBuffers(output, requestedChannels, false))
        return false;
    const size_t count = shared->subMeshes.Size();
    if (count == 0)
    {
        range = DrawBuffersRange();
        return true;
    }
    // A number out of range is clamped to a submesh that exists: with 3 submeshes, -1 selects 0
    // and 7 selects 2. A mesh without submeshes has already returned true with a default range.
    const size_t index = submesh < 0 ? 0 : (static_cast<size_t>(submesh) >= count ? count - 1 : size_t(submesh));
    GfxDevice* device = GetGfxDevice();
    // Either active stage counts as tessellation, and RangeOf takes this into account when it
    // gives the range.
    const bool tessellation =
        device != nullptr && (device->IsShaderActive(kHullStage) || device->IsShaderActive(kDomainStage));
    range = GetSubMeshDrawRange(Mesh::RangeOf(shared->subMeshes[index], tessellation));
    return true;
}
