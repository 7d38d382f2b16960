#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Objects/PPtr.h"

class MeshBuffers;
class MeshSharedState;
class Sprite;
class Texture2D;

// settingsRaw bits.
constexpr uint32_t kSpritePackedBit = 1u << 0;
constexpr uint32_t kSpritePackingModeBit = 1u << 1;
constexpr uint32_t kSpritePackingRotationShift = 2;
constexpr uint32_t kSpritePackingRotationMask = 0xFu << kSpritePackingRotationShift;
constexpr uint32_t kSpriteTightMeshBit = 1u << 6;

// The drawable part of a sprite: its texture, where it lies in it, the mesh
// (positions and first texture coordinates, 16-bit indices, one submesh) and
// the device buffers made from it. Mesh data and buffers are counted and
// copied before they change, so a frame in flight keeps drawing what it took.
class SpriteRenderData
{
public:
    SpriteRenderData();
    ~SpriteRenderData();
    SpriteRenderData(const SpriteRenderData&) = delete;
    SpriteRenderData& operator=(const SpriteRenderData&) = delete;

    // One more reference to the mesh data, for the caller to release.
    MeshSharedState* AcquireMeshData() const;
    // The mesh data for writing (a shared block is copied first), with a
    // reference for the caller to release.
    MeshSharedState* GetWritableMeshData();
    MeshSharedState& GetMeshData() const { return *m_Mesh; }
    // A counted reference to the device buffers.
    MeshBuffers* AcquireBuffers() const;

    // Deletes the device buffers (a shared holder is replaced) and marks UVs
    // dirty and an upload pending.
    void InvalidateBuffers();
    // Rebuilds the device buffers from the mesh when an upload is pending.
    void UploadToDevice();
    // Texture coordinates from positions, when dirty or forced and the texture resolves.
    void GenerateUVs(bool force);
    // The full-rect quad of a sprite rect, offset and pixels per unit.
    void GenerateQuad(const Rectf& rect, const Vector2f& offset, float pixelsPerUnit);
    // Script geometry: vertices in pixels from the rect's lower-left corner.
    void SetVertices(const Vector2f* points, uint32_t count, const Rectf& rect, const Vector2f& pivot,
                     float pixelsPerUnit);
    void SetIndices(const uint16_t* indices, uint32_t count);
    // Exactly the position and first texture coordinate channels.
    void ResizeVertices(uint32_t count);
    void ResizeIndices(uint32_t count);
    // Drops the device buffers and both references (the owner calls it before freeing).
    void Release();

    // Ready to draw: buffers there, no upload pending, UVs generated.
    bool IsReady() const { return m_Buffers != nullptr && !m_UploadPending && !m_UVsDirty; }
    bool IsFullRect() const { return (settingsRaw & kSpriteTightMeshBit) == 0; }
    int GetPackingRotation() const
    {
        return int((settingsRaw & kSpritePackingRotationMask) >> kSpritePackingRotationShift);
    }
    void MarkChanged(bool uvs)
    {
        m_UVsDirty = m_UVsDirty || uvs;
        m_UploadPending = true;
    }

    static const char* GetTypeString() { return "SpriteRenderData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    Rectf textureRect;
    Vector2f textureRectOffset;
    Vector4f uvTransform{1, 0, 1, 0};
    uint32_t settingsRaw = 0;

private:
    void TakeWritableBuffers();

    MeshSharedState* m_Mesh = nullptr;
    MeshBuffers* m_Buffers = nullptr;
    bool m_UVsDirty = true;
    bool m_UploadPending = true;
};

// Texture coordinates of positions: texel = (x * t.x + t.y, y * t.z + t.w)
// over the texture size, then mirrored (rotation 1: u, 2: v, 3: both) or
// turned a quarter (4) inside the texture rect (in texels).
Vector2f GenerateSpriteUV(const Vector3f& position, float textureWidth, float textureHeight,
                          const Vector4f& uvTransform, const Rectf& textureRect, int packingRotation);
