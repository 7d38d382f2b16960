/*
 * Derives a sprite's mesh, UV rectangles, bounds and physics outline from one rectangle of a
 * texture, its pivot offset and its pixels per unit. Initialize stores those values first, then
 * has either an outline mesh or a quad written into the render data; OverrideGeometry can later
 * replace that mesh with checked script geometry. The UV and padding getters read the texture rect
 * held in the render data, so they depend on creation or loading having filled it. Renderers
 * linked into the sprite's list are told when it goes.
 */
#include "Runtime/Rendering/Sprites/Sprite.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Geometry/PathCollection2D.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Sprites/SpriteOutline.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

// The order of these calls is the serialized layout, so moving, adding or dropping one changes
// what stored data must look like. The first Align follows the single-byte bool, so that the
// render data starts on an aligned position.
template <class TransferFunction> void Sprite::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Rect, "m_Rect");
    transfer.Transfer(m_Offset, "m_Offset");
    transfer.Transfer(m_Border, "m_Border");
    transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
    transfer.Transfer(m_Pivot, "m_Pivot");
    transfer.Transfer(m_Extrude, "m_Extrude");
    transfer.Transfer(m_IsPolygon, "m_IsPolygon");
    transfer.Align();
    transfer.Transfer(m_RD, "m_RD");
    transfer.Align();
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(Sprite)

Sprite::Sprite(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    // The list is circular and an empty one points back at its own head, which is the test
    // ForgetRenderers makes. This has to happen before a renderer links itself in.
    m_Renderers.InitSentinel();
}

Sprite::~Sprite()
{
    // Finds an empty list, and does nothing, when BeforeDestroy has already run.
    ForgetRenderers();
}

void Sprite::BeforeDestroy()
{
    // Renderers are told while the mesh and buffers are still held; Release then drops them and
    // leaves both pointers null.
    ForgetRenderers();
    m_RD.Release();
    Super::BeforeDestroy();
}

void Sprite::ForgetRenderers()
{
    // The loop takes the first node afresh each time, so it holds no pointer to a node that has
    // just left. It ends only because each OnSpriteDestroyed unlinks its own node; an override
    // that did not would keep it spinning.
    while (m_Renderers.next != &m_Renderers)
        static_cast<SpriteUserNode*>(m_Renderers.next)->OnSpriteDestroyed();
}

void Sprite::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{213, "Sprite"};
    info.facts.integration = kIntegratedApart;
    RegisterObjectClass<Sprite>(registry, info);
}

Texture2D* Sprite::GetTexture() const
{
    return m_RD.texture.Resolve();
}

void Sprite::SetTexture(Texture2D* texture)
{
    m_RD.texture = PPtr<Texture2D>(texture);
}

void Sprite::Initialize(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsToUnits,
                        unsigned extrude, int meshType, const Vector4f& border, float outlineDetail, bool physicsShape,
                        const PathCollection2D* customOutlines)
{
    // An empty collection counts as no custom outline and so does not lift the size limit below.
    const bool hasCustom = customOutlines != nullptr && customOutlines->GetPathCount() != 0;
    // Both sides must reach 32 pixels: a 64 x 16 rect that asks for a tight mesh without custom
    // outlines is not treated as tight.
    const bool tight = meshType == 1 && (hasCustom || (rect.width >= 32.0f && rect.height >= 32.0f));
    m_Rect = rect;
    m_Pivot = pivot;
    // The rect's position cancels out, leaving width * (pivot - 0.5): a 100 pixel wide rect with
    // pivot 0.25 gives -25, a centred pivot gives 0.
    m_Offset = Vector2f((rect.x + rect.width * pivot.x) - (rect.width * 0.5f + rect.x),
                        (rect.y + rect.height * pivot.y) - (rect.height * 0.5f + rect.y));
    // Zero or a negative value keeps the current scale, 100 on a new sprite, because later steps
    // divide by it.
    if (pixelsToUnits > 0.0f)
        m_PixelsToUnits = pixelsToUnits;
    m_Extrude = extrude;
    m_Border = border;
    m_IsPolygon = physicsShape;
    m_RD.texture = PPtr<Texture2D>(texture);
    const bool hasPixels = texture != nullptr && texture->GetImageData() != nullptr;
    // A tight mesh also needs image data in memory, even with custom outlines; physicsShape takes
    // this branch without either test.
    if (physicsShape || (tight && hasPixels))
    {
        Rectf bounds;
        // A local copy, because the request takes a writable collection: left empty, it is filled
        // with the traced paths, which are not used further here.
        PathCollection2D outlines;
        outlines.Clear();
        if (hasCustom)
            outlines = *customOutlines;
        // This hands back an extra reference, balanced by the Release below. The request only
        // borrows the pointer.
        MeshSharedState* mesh = m_RD.GetWritableMeshData();
        SpriteOutlineRequest request;
        request.texture = m_RD.texture;
        request.pixelsPerUnit = m_PixelsToUnits;
        request.rect = rect;
        request.offset = m_Offset;
        request.detail = outlineDetail;
        request.extrude = extrude;
        request.tracerFlag = 1;
        request.triangulationFlag = true;
        request.holeDetection = true;
        request.outlines = &outlines;
        request.mesh = mesh;
        request.bounds = &bounds;
        request.uvTransform = &m_RD.uvTransform;
        GenerateSpriteOutline(request);
        mesh->Release();
        m_RD.MarkChanged(true);
        // The bounds come back relative to the cropped pixels, so the rect's origin is added:
        // bounds starting at 3 in a rect at 64 start at 67 in the texture.
        m_RD.textureRect = Rectf(bounds.x + rect.x, bounds.y + rect.y, bounds.width, bounds.height);
        m_RD.settingsRaw |= kSpriteTightMeshBit;
    }
    else
    {
        m_RD.GenerateQuad(rect, m_Offset, m_PixelsToUnits);
        m_RD.textureRect = rect;
        // The bit follows the requested mesh type rather than the geometry, so a small rect that
        // asked for type 1 gets a quad with the bit set.
        m_RD.settingsRaw = (m_RD.settingsRaw & ~kSpriteTightMeshBit) | ((meshType & 1) ? kSpriteTightMeshBit : 0u);
    }
    // Zero for the quad, whose texture rect is the whole rect; 3 when the outline begins 3 pixels
    // in.
    m_RD.textureRectOffset = Vector2f(m_RD.textureRect.x - rect.x, m_RD.textureRect.y - rect.y);
}

AABB Sprite::GetBounds(float extraX, float extraY, bool flipX, bool flipY) const
{
    const float u = m_PixelsToUnits;
    // The pivot is the origin. With width 200, offset 50 and 100 pixels per unit, x runs from -0.5
    // - 1 = -1.5 to 1 - 0.5 = 0.5.
    float x0 = -(m_Offset.x / u) - m_Rect.width / (2 * u) - extraX;
    float x1 = m_Rect.width / (2 * u) - m_Offset.x / u + extraX;
    float y0 = -(m_Offset.y / u) - m_Rect.height / (2 * u) - extraY;
    float y1 = m_Rect.height / (2 * u) - m_Offset.y / u + extraY;
    if (flipX)
    {
        // Negating mirrors about the pivot and also swaps the lower and upper edge: -1.5 and 0.5
        // become 1.5 and -0.5, which the min and max below put in order again.
        x0 = -x0;
        x1 = -x1;
    }
    if (flipY)
    {
        y0 = -y0;
        y1 = -y1;
    }
    const Vector3f lo(std::min(x0, x1), std::min(y0, y1), -0.1f);
    const Vector3f hi(std::max(x0, x1), std::max(y0, y1), 0.1f);
    return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

Vector4f Sprite::GetOuterUV() const
{
    const Texture2D* texture = GetTexture();
    if (texture == nullptr)
        return Vector4f(0, 0, 1, 1);
    const Vector2f texel = texture->GetTexelSize();
    const Rectf& r = m_RD.textureRect;
    // With a texel of 1/256, a texture rect at x 32 and 64 wide gives u from 0.125 to 0.375.
    return Vector4f(r.x * texel.x, r.y * texel.y, (r.x + r.width) * texel.x, (r.y + r.height) * texel.y);
}

Vector4f Sprite::GetPadding() const
{
    const Rectf& r = m_RD.textureRect;
    const Vector2f& o = m_RD.textureRectOffset;
    // For a rect 100 wide whose texture rect is 80 wide and starts 5 in, the left padding is 5 and
    // the right is 100 - 85 = 15.
    return Vector4f(o.x, o.y, m_Rect.width - (r.width + o.x), m_Rect.height - (r.height + o.y));
}

Vector4f Sprite::GetInnerUV() const
{
    const Texture2D* texture = GetTexture();
    if (texture == nullptr)
        return Vector4f(0, 0, 1, 1);
    const Vector2f texel = texture->GetTexelSize();
    const Vector4f padding = GetPadding();
    const Rectf& r = m_RD.textureRect;
    // The border counts from the sprite's rect but the UVs from the trimmed texture rect, so the
    // padding comes off first. Border 10 with padding 4 leaves 6; border 3 with padding 4 is held
    // at 0, which keeps the inner edge from falling outside the texture rect.
    const float left = std::max(0.0f, m_Border.x - padding.x);
    const float bottom = std::max(0.0f, m_Border.y - padding.y);
    const float right = std::max(0.0f, m_Border.z - padding.z);
    const float top = std::max(0.0f, m_Border.w - padding.w);
    return Vector4f((r.x + left) * texel.x, (r.y + bottom) * texel.y, (r.x + r.width - right) * texel.x,
                    (r.y + r.height - top) * texel.y);
}

bool Sprite::OverrideGeometry(const Vector2f* vertices, uint32_t vertexCount, const uint16_t* indices,
                              uint32_t indexCount)
{
    // All checks come before the first write, so a refused call leaves the old mesh in place. This
    // limit keeps each vertex within reach of a 16-bit index.
    if (vertexCount >= 65536)
    {
        ErrorStringObject(
            FormatString("Vertex array is too large. A sprite mesh may not have more than %d vertices.", 65535).CStr(),
            this);
        return false;
    }
    if (indexCount % 3 != 0)
    {
        ErrorStringObject("Invalid triangle index count. The number of supplied triangle indices must be a multiple "
                          "of 3.",
                          this);
        return false;
    }
    for (uint32_t i = 0; i < indexCount; ++i)
        if (indices[i] >= vertexCount)
        {
            ErrorStringObject(FormatString("Invalid triangle index array. Some indices are referencing out of bounds "
                                           "vertices. IndexCount: %d, VertexCount: %d.",
                                           int(indexCount), int(vertexCount))
                                  .CStr(),
                              this);
            return false;
        }
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        const Vector2f& v = vertices[i];
        // Points on the edges pass: in a rect 64 wide, both x 0 and x 64 are accepted.
        if (v.x < 0 || v.y < 0 || v.x > m_Rect.width || v.y > m_Rect.height)
        {
            ErrorStringObject(FormatString("Invalid vertex array. Some vertices are outside of the Sprite rectangle: "
                                           "(%f, %f).",
                                           m_Rect.width, m_Rect.height)
                                  .CStr(),
                              this);
            return false;
        }
    }
    // Takes a local position back to texture pixels as position * scale + offset. With rect x 10,
    // width 100, no pivot offset and 100 pixels per unit, local x 0.5 gives 50 + 60 = 110, the
    // rect's right edge.
    m_RD.uvTransform = Vector4f(m_PixelsToUnits, m_Rect.width * 0.5f + m_Rect.x + m_Offset.x, m_PixelsToUnits,
                                m_Rect.height * 0.5f + m_Rect.y + m_Offset.y);
    m_RD.SetVertices(vertices, vertexCount, m_Rect, m_Pivot, m_PixelsToUnits);
    m_RD.SetIndices(indices, indexCount);
    MeshSharedState* mesh = m_RD.GetWritableMeshData();
    SubMesh subMesh;
    subMesh.indexCount = indexCount;
    subMesh.vertexCount = vertexCount;
    // SetVertices and SetIndices leave the submesh list alone, so the ranges of the previous mesh
    // must be dropped here before the new one is added.
    mesh->subMeshes.Clear();
    mesh->subMeshes.PushBack(subMesh);
    mesh->Release();
    return true;
}

void Sprite::GenerateOutline(float detail, uint8_t alphaTolerance, bool holeDetection, PathCollection2D& outlines,
                             int extrude)
{
    if (m_IsPolygon)
    {
        // A polygon sprite's outline is read back from its mesh as a single path, so detail,
        // tolerance, hole detection and extrude play no part. The positions are already in local
        // units, hence the return before the scaling below.
        const MeshSharedState& mesh = m_RD.GetMeshData();
        PathCollection2D::Path path(kMemSprites);
        const VertexData& data = mesh.vertexData;
        ExtractMeshOutline(reinterpret_cast<const uint16_t*>(mesh.indexBuffer.Data()),
                           uint32_t(mesh.indexBuffer.Size() / 2), data.GetChannelPointer(kShaderChannelPosition),
                           data.GetChannelStride(kShaderChannelPosition), path);
        outlines.SetPathCount(1);
        outlines.SetPath(0, path);
        return;
    }
    SpriteOutlineRequest request;
    request.texture = m_RD.texture;
    request.pixelsPerUnit = m_PixelsToUnits;
    request.rect = m_Rect;
    request.offset = m_Offset;
    request.detail = detail;
    request.alphaTolerance = alphaTolerance;
    request.holeDetection = holeDetection;
    // A negative value other than -1 becomes a huge unsigned number, which GenerateSpriteOutline
    // then limits to 32.
    request.extrude = unsigned(extrude == -1 ? int(m_Extrude) : extrude);
    request.tracerFlag = 1;
    request.triangulationFlag = true;
    request.outlines = &outlines;
    // Paths already in the collection would be taken as input and nothing would be traced. Mesh,
    // bounds and uvTransform stay null in this request, so the sprite's render data is not
    // changed.
    GenerateSpriteOutline(request);
    // From pixels to local units.
    for (size_t i = 0; i < outlines.GetPathCount(); ++i)
    {
        PathCollection2D::Path path = outlines.GetPath(i);
        for (Vector2f& p : path)
            p = Vector2f(p.x / m_PixelsToUnits, p.y / m_PixelsToUnits);
        outlines.SetPath(int(i), path);
    }
}

void MarkAllSpritesDirty()
{
    DynamicArray<Object*> sprites(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<Sprite>(), sprites);
    // UVs are pixel positions divided by the texture's size, so a texture that comes back with
    // another size makes them stale. The search by type is what makes the static_cast valid.
    for (Object* object : sprites)
        static_cast<Sprite*>(object)->GetRenderData().MarkChanged(true);
}

namespace
{
class SpriteTextureReloads final : public TextureReloadListenerInterface
{
public:
    void OnAllTexturesReloaded() override { MarkAllSpritesDirty(); }
};
SpriteTextureReloads s_TextureReloads;
} // namespace

void InstallSpriteTextureReloads()
{
    TextureReloadListenerSeam().Install(&s_TextureReloads);
}
