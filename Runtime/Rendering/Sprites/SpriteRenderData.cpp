/*
 * Holds a sprite's mesh and the device buffers made from it, each in a reference-counted holder
 * that others can keep while the sprite moves on to a new one. Geometry is written through
 * GetWritableMeshData, which copies a shared mesh first, and is then flagged as changed.
 * GenerateUVs derives texture coordinates from the positions, and UploadToDevice turns the result
 * into buffers. UVs should be brought up to date before the upload, since making them asks for
 * another one.
 */
#include "Runtime/Rendering/Sprites/SpriteRenderData.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/GfxDevice/Types/GfxBuffer.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/MeshVertexFormatManager.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

namespace
{
constexpr uint32_t kVertexTarget = 1;
constexpr uint32_t kIndexTarget = 2;
// Position and first texture coordinate.
constexpr uint32_t kSpriteChannels = (1u << kShaderChannelPosition) | (1u << kShaderChannelTexCoord0);

MeshSharedState* NewMeshData()
{
    return NewRefCounted<MeshSharedState>(kMemVertexData, kMemVertexData);
}

void DeleteDeviceBuffers(MeshBuffers& buffers)
{
    GfxDevice* device = GetGfxDevice();
    if (device != nullptr)
    {
        if (buffers.indexBuffer != nullptr)
            device->DeleteBuffer(buffers.indexBuffer);
        for (MeshBuffers::Stream& stream : buffers.streams)
            if (stream.buffer != nullptr)
                device->DeleteBuffer(stream.buffer);
    }
    // Cleared even without a device, so a later call cannot delete the same buffer twice. The
    // holder itself stays and can be filled again.
    buffers.indexBuffer = nullptr;
    for (MeshBuffers::Stream& stream : buffers.streams)
        stream = MeshBuffers::Stream();
    // The format came from the MeshVertexFormatManager rather than from CreateFilledBuffer, so
    // only the pointer is dropped.
    buffers.vertexFormat = nullptr;
}

GfxBuffer* CreateFilledBuffer(GfxDevice& device, uint32_t size, uint32_t target, const void* data, const char* name)
{
    GfxBufferDesc desc;
    desc.size = size;
    desc.target = target;
    GfxBuffer* buffer = device.CreateBuffer(desc, data, 1);
    if (buffer != nullptr)
        device.SetBufferName(buffer, name);
    return buffer;
}
} // namespace

SpriteRenderData::SpriteRenderData() : m_Mesh(NewMeshData()), m_Buffers(NewRefCounted<MeshBuffers>(kMemVertexData)) {}

SpriteRenderData::~SpriteRenderData()
{
    // Release leaves both pointers null, so this does nothing if the owner has released already.
    Release();
}

void SpriteRenderData::Release()
{
    if (m_Buffers != nullptr)
    {
        // Buffers are deleted only by the last holder; anyone who took them through AcquireBuffers
        // still has them intact.
        if (m_Buffers->GetRefCount() == 1)
            DeleteDeviceBuffers(*m_Buffers);
        m_Buffers->Release();
        m_Buffers = nullptr;
    }
    if (m_Mesh != nullptr)
    {
        m_Mesh->Release();
        m_Mesh = nullptr;
    }
}

MeshSharedState* SpriteRenderData::AcquireMeshData() const
{
    // Whoever gets a non-null mesh owes it a Release. After SpriteRenderData::Release the result
    // is null.
    if (m_Mesh != nullptr)
        m_Mesh->Retain();
    return m_Mesh;
}

MeshBuffers* SpriteRenderData::AcquireBuffers() const
{
    if (m_Buffers != nullptr)
        m_Buffers->Retain();
    return m_Buffers;
}

MeshSharedState* SpriteRenderData::GetWritableMeshData()
{
    if (m_Mesh == nullptr)
        m_Mesh = NewMeshData();
    else if (m_Mesh->GetRefCount() != 1)
    {
        // Someone else is still using this mesh, so they keep the old one and the sprite moves to
        // a private copy.
        MeshSharedState* copy = NewRefCounted<MeshSharedState>(kMemVertexData, *m_Mesh);
        if (copy != nullptr)
        {
            m_Mesh->Release();
            m_Mesh = copy;
        }
    }
    // The caller's reference raises the count to 2 until it is released. Asking for the writable
    // mesh again before that looks like sharing and makes a copy, leaving the first pointer on the
    // old mesh.
    return AcquireMeshData();
}

void SpriteRenderData::TakeWritableBuffers()
{
    if (m_Buffers != nullptr && m_Buffers->GetRefCount() == 1)
        return;
    // A frame in flight keeps the old holder and its buffers.
    MeshBuffers* fresh = NewRefCounted<MeshBuffers>(kMemVertexData);
    if (m_Buffers != nullptr)
        m_Buffers->Release();
    m_Buffers = fresh;
}

void SpriteRenderData::InvalidateBuffers()
{
    // Must come before the deletion: if the holder is shared, this swaps in an empty one, so the
    // buffers deleted below are never those another user still holds.
    TakeWritableBuffers();
    if (m_Buffers != nullptr)
        DeleteDeviceBuffers(*m_Buffers);
    m_UVsDirty = true;
    m_UploadPending = true;
}

void SpriteRenderData::UploadToDevice()
{
    if (!m_UploadPending)
        return;
    TakeWritableBuffers();
    GfxDevice* device = GetGfxDevice();
    // The pending flag stays set on this return, so the next call tries again.
    if (m_Buffers == nullptr || m_Mesh == nullptr || device == nullptr)
        return;
    // An upload makes new buffers instead of updating the old ones, so those go first. This also
    // empties the slots of streams skipped below.
    DeleteDeviceBuffers(*m_Buffers);
    MeshSharedState* mesh = AcquireMeshData();
    const VertexData& data = mesh->vertexData;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& stream = data.GetStream(s);
        if (stream.channelMask == 0 || data.GetVertexCount() == 0 || data.GetDataPtr() == nullptr)
            continue;
        // The streams share one block of memory, each starting at its own offset. A stride of 20
        // with 4 vertices makes a buffer of 80 bytes.
        m_Buffers->streams[s].buffer = CreateFilledBuffer(*device, stream.stride * data.GetVertexCount(), kVertexTarget,
                                                          data.GetDataPtr() + stream.offset, "Sprite-Mesh-VB");
        m_Buffers->streams[s].stride = stream.stride;
    }
    VertexChannelLayout layout;
    memcpy(layout.channels, data.GetChannels(), sizeof(layout.channels));
    MeshVertexFormatManager* formats = GetMeshVertexFormatManager();
    m_Buffers->vertexFormat = formats != nullptr ? formats->GetVertexFormat(layout) : nullptr;
    // Clearing the lowest bit drops an odd trailing byte, as an index takes two: 7 bytes become 6,
    // and a single byte becomes 0 and makes no buffer.
    const uint32_t indexBytes = uint32_t(mesh->indexBuffer.Size()) & ~1u;
    if (indexBytes >= 2)
        m_Buffers->indexBuffer =
            CreateFilledBuffer(*device, indexBytes, kIndexTarget, mesh->indexBuffer.Data(), "Sprite-Mesh-IB");
    mesh->Release();
    m_UploadPending = false;
}

Vector2f GenerateSpriteUV(const Vector3f& position, float textureWidth, float textureHeight,
                          const Vector4f& uvTransform, const Rectf& textureRect, int packingRotation)
{
    // The transform gives texture pixels, which the size turns into 0..1: x 0.5 with scale 100 and
    // offset 60 is pixel 110, or u 0.5 in a texture 220 wide.
    float u = (position.x * uvTransform.x + uvTransform.y) / textureWidth;
    float v = (position.y * uvTransform.z + uvTransform.w) / textureHeight;
    const float u0 = textureRect.x / textureWidth, u1 = (textureRect.x + textureRect.width) / textureWidth;
    const float v0 = textureRect.y / textureHeight, v1 = (textureRect.y + textureRect.height) / textureHeight;
    switch (packingRotation)
    {
    case 1:
        // Mirrors within the texture rect, not the whole texture: between 0.25 and 0.75, a u of
        // 0.3 becomes 0.7.
        u = u0 + u1 - u;
        break;
    case 2:
        v = v0 + v1 - v;
        break;
    case 3:
        // Mirroring both axes amounts to a half turn.
        u = u0 + u1 - u;
        v = v0 + v1 - v;
        break;
    case 4:
    {
        // Stored a quarter turn: the rect's axes are swapped.
        const float s = u1 > u0 ? (u - u0) / (u1 - u0) : 0.0f;
        // The fractions across the rect; a rect without height gives 0 instead of a division by
        // zero.
        const float t = v1 > v0 ? (v - v0) / (v1 - v0) : 0.0f;
        // The old v fraction becomes the new u, and the old u fraction, reversed, the new v. The
        // lower-left corner (0, 0) thus goes to the upper-left (0, 1).
        u = u0 + t * (u1 - u0);
        v = v0 + (1.0f - s) * (v1 - v0);
        break;
    }
    default:
        break;
    }
    return Vector2f(u, v);
}

void SpriteRenderData::GenerateUVs(bool force)
{
    if (!m_UVsDirty && !force)
        return;
    // Without a texture the dirty flag stays set, so the UVs are made on a later call once one
    // resolves.
    Texture2D* tex = texture.Resolve();
    if (tex == nullptr)
        return;
    // Held to at least 1 because the UVs are divided by these.
    const float width = float(std::max(tex->GetDataWidth(), 1));
    const float height = float(std::max(tex->GetDataHeight(), 1));
    // This may replace the mesh with a copy, so the channel pointers have to be fetched after it.
    MeshSharedState* mesh = GetWritableMeshData();
    VertexData& data = mesh->vertexData;
    uint8_t* positions = data.GetChannelPointer(kShaderChannelPosition);
    uint8_t* uvs = data.GetChannelPointer(kShaderChannelTexCoord0);
    if (positions != nullptr && uvs != nullptr)
    {
        const uint32_t positionStride = data.GetChannelStride(kShaderChannelPosition);
        const uint32_t uvStride = data.GetChannelStride(kShaderChannelTexCoord0);
        for (uint32_t i = 0; i < data.GetVertexCount(); ++i)
        {
            Vector3f p;
            memcpy(&p, positions + i * positionStride, sizeof(p));
            const Vector2f uv = GenerateSpriteUV(p, width, height, uvTransform, textureRect, GetPackingRotation());
            memcpy(uvs + i * uvStride, &uv, sizeof(uv));
        }
    }
    mesh->Release();
    m_UVsDirty = false;
    // New UVs exist only in the mesh until another upload carries them to the device.
    m_UploadPending = true;
}

void SpriteRenderData::ResizeVertices(uint32_t count)
{
    // Writes to the current mesh without checking for sharing, so callers first take it through
    // GetWritableMeshData. Pointers into the vertex data are to be fetched after the resize.
    m_Mesh->vertexData.Resize(count, kSpriteChannels, ~kSpriteChannels, GetSingleStreamMasks(),
                              GetDefaultChannelFormats());
}

void SpriteRenderData::ResizeIndices(uint32_t count)
{
    m_Mesh->indexBuffer.Resize(size_t(count) * 2);
}

void SpriteRenderData::GenerateQuad(const Rectf& rect, const Vector2f& offset, float pixelsPerUnit)
{
    const float k = pixelsPerUnit;
    const float w = rect.width, h = rect.height;
    // The inverse of the positions below: the left edge, (-w / 2 - offset) / k, times k plus this
    // offset comes back to rect.x.
    uvTransform = Vector4f(k, rect.x + w * 0.5f + offset.x, k, rect.y + h * 0.5f + offset.y);
    MeshSharedState* mesh = GetWritableMeshData();
    ResizeVertices(4);
    ResizeIndices(6);
    // Order is top left, top right, bottom left, bottom right, with the pivot at the origin. The
    // indices below rely on it.
    const Vector3f positions[4] = {
        {(-w / 2 - offset.x) / k, (h / 2 - offset.y) / k, 0},
        {(w / 2 - offset.x) / k, (h / 2 - offset.y) / k, 0},
        {(-w / 2 - offset.x) / k, (-h / 2 - offset.y) / k, 0},
        {(w / 2 - offset.x) / k, (-h / 2 - offset.y) / k, 0},
    };
    VertexData& data = mesh->vertexData;
    uint8_t* p = data.GetChannelPointer(kShaderChannelPosition);
    uint8_t* t = data.GetChannelPointer(kShaderChannelTexCoord0);
    for (int i = 0; i < 4 && p != nullptr && t != nullptr; ++i)
    {
        memcpy(p + i * data.GetChannelStride(kShaderChannelPosition), &positions[i], sizeof(Vector3f));
        // The coordinates are only zeroed here; GenerateUVs computes them once the texture's size
        // is at hand.
        memset(t + i * data.GetChannelStride(kShaderChannelTexCoord0), 0, sizeof(Vector2f));
    }
    // Two triangles that share the diagonal 1-2, both clockwise with y pointing up.
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    memcpy(mesh->indexBuffer.Data(), indices, sizeof(indices));
    SubMesh subMesh;
    subMesh.firstByte = 0;
    subMesh.indexCount = 6;
    subMesh.topology = kPrimitiveTriangles;
    subMesh.firstVertex = 0;
    subMesh.vertexCount = 4;
    subMesh.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    mesh->subMeshes.PushBack(subMesh);
    mesh->Release();
    MarkChanged(true);
}

void SpriteRenderData::SetVertices(const Vector2f* points, uint32_t count, const Rectf& rect, const Vector2f& pivot,
                                   float pixelsPerUnit)
{
    MeshSharedState* mesh = GetWritableMeshData();
    ResizeVertices(count);
    VertexData& data = mesh->vertexData;
    uint8_t* p = data.GetChannelPointer(kShaderChannelPosition);
    for (uint32_t i = 0; i < count && p != nullptr; ++i)
    {
        // Points count from the rect's lower-left corner, so the pivot's place is taken off: at x
        // 100 in a rect 100 wide with pivot 0.5 and 100 pixels per unit, the result is 0.5.
        const Vector3f position((points[i].x - pivot.x * rect.width) / pixelsPerUnit,
                                (points[i].y - pivot.y * rect.height) / pixelsPerUnit, 0.0f);
        memcpy(p + i * data.GetChannelStride(kShaderChannelPosition), &position, sizeof(position));
    }
    mesh->Release();
    MarkChanged(true);
}

void SpriteRenderData::SetIndices(const uint16_t* indices, uint32_t count)
{
    MeshSharedState* mesh = GetWritableMeshData();
    ResizeIndices(count);
    // With no indices both pointers might be null, and memcpy needs valid ones even for zero
    // bytes.
    if (count != 0)
        memcpy(mesh->indexBuffer.Data(), indices, size_t(count) * 2);
    mesh->Release();
    // UVs depend on positions and not on indices, so this passes false where SetVertices passes
    // true.
    MarkChanged(false);
}

template <class TransferFunction> void SpriteRenderData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(texture, "texture");
    transfer.Transfer(alphaTexture, "alphaTexture");
    // Reading overwrites the mesh and so needs one that nobody else holds; the other transfers
    // only look at it and can share. Either way the reference is released below.
    MeshSharedState* mesh = TransferFunction::IsReading() ? GetWritableMeshData() : AcquireMeshData();
    transfer.Transfer(mesh->subMeshes, "m_SubMeshes");
    transfer.Transfer(mesh->indexBuffer, "m_IndexBuffer", kTransferMetaAlignBytes);
    transfer.Align();
    transfer.Transfer(mesh->vertexData, "m_VertexData");
    transfer.Align();
    mesh->Release();
    transfer.Transfer(textureRect, "textureRect");
    transfer.Transfer(textureRectOffset, "textureRectOffset");
    transfer.Transfer(settingsRaw, "settingsRaw", 4);
    transfer.Transfer(uvTransform, "uvTransform");
    // Loading replaces the positions, the texture rect and the transform, all of which the UVs are
    // computed from.
    if constexpr (TransferFunction::IsReading())
        MarkChanged(true);
}

// The body of Transfer is visible only in this source file, so each transfer type used elsewhere
// must be instantiated here; a type left out would fail at link time.
template void SpriteRenderData::Transfer<TypeTreeReadTransfer>(TypeTreeReadTransfer&);
template void SpriteRenderData::Transfer<SwappedBinaryReadTransfer>(SwappedBinaryReadTransfer&);
template void SpriteRenderData::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);
template void SpriteRenderData::Transfer<RemapTransfer>(RemapTransfer&);
template void SpriteRenderData::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void SpriteRenderData::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
