#pragma once

#include <cstdint>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/ListNode.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Sprites/SpriteRenderData.h"

class PathCollection2D;
class Texture2D;

// The link of something drawn with a sprite in the sprite's list of them: a
// sprite that goes away tells each one, which unlinks itself.
struct SpriteUserNode : ListNode
{
    virtual void OnSpriteDestroyed() = 0;

protected:
    ~SpriteUserNode() = default;
};

// A rectangle of a texture drawn as a 2D image (registered as "Sprite", 213):
// its rect in texture pixels, pivot, 9-slice border, pixels per unit, and
// its render data (the drawn mesh). Sprite renderers that show it link
// themselves into its list and are told when it goes.
class Sprite : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(Sprite, NamedObject)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static void RegisterClass(TypeRegistry& registry);

    Sprite(MemoryLabel label, ObjectCreationMode mode);
    ~Sprite() override;
    // The renderers showing the sprite forget it; the render data is released.
    void BeforeDestroy() override;

    // Creation: mesh type 1 asks for a tight mesh (traced outline); without
    // custom outlines it needs a rect of at least 32 x 32 pixels.
    void Initialize(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsToUnits, unsigned extrude,
                    int meshType, const Vector4f& border, float outlineDetail, bool physicsShape,
                    const PathCollection2D* customOutlines = nullptr);

    const Rectf& GetRect() const { return m_Rect; }
    void SetRect(const Rectf& rect) { m_Rect = rect; }
    // Offset of the pivot from the rect's centre, in pixels.
    const Vector2f& GetOffset() const { return m_Offset; }
    void SetOffset(const Vector2f& offset) { m_Offset = offset; }
    const Vector4f& GetBorder() const { return m_Border; }
    void SetBorder(const Vector4f& border) { m_Border = border; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    void SetPivot(const Vector2f& pivot) { m_Pivot = pivot; }
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    void SetPixelsToUnits(float pixelsToUnits) { m_PixelsToUnits = pixelsToUnits; }
    void SetExtrude(int extrude) { m_Extrude = unsigned(extrude); }
    Texture2D* GetTexture() const;
    void SetTexture(Texture2D* texture);

    SpriteRenderData& GetRenderData() { return m_RD; }
    const SpriteRenderData& GetRenderData() const { return m_RD; }
    // Whether the mesh follows the outline (settings bit 6).
    bool IsPacked() const { return !m_RD.IsFullRect(); }
    // The rect size in local units.
    Vector2f GetSizeInUnits() const
    {
        return Vector2f(m_Rect.width / m_PixelsToUnits, m_Rect.height / m_PixelsToUnits);
    }

    // The local bounding box from rect, pivot and pixels per unit (z from -0.1
    // to 0.1), grown by the extra values and mirrored by the flips.
    AABB GetBounds(float extraX = 0, float extraY = 0, bool flipX = false, bool flipY = false) const;
    // (u0, v0, u1, v1): the texture rect over the texture, (0, 0, 1, 1) without one.
    Vector4f GetOuterUV() const;
    // The texture rect shrunk by the border (less the padding on each side).
    Vector4f GetInnerUV() const;
    // Space between the rect and the texture rect: left, bottom, right, top.
    Vector4f GetPadding() const;
    // Script geometry in pixels from the rect's lower-left corner; false (after
    // logging) when refused.
    bool OverrideGeometry(const Vector2f* vertices, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount);

    // The physics outline in local units, one path per traced contour, into an
    // empty collection; extrude −1 takes the sprite's own.
    void GenerateOutline(float detail, uint8_t alphaTolerance, bool holeDetection, PathCollection2D& outlines,
                         int extrude);

    // The sprite renderers that show this sprite (their SpriteUserNode); each
    // links itself in at the front.
    ListNode& GetRenderers() { return m_Renderers; }

private:
    void ForgetRenderers();

    ListNode m_Renderers;
    Rectf m_Rect;
    Vector2f m_Offset;
    Vector4f m_Border;
    float m_PixelsToUnits = 100.0f;
    Vector2f m_Pivot;
    unsigned m_Extrude = 0;
    bool m_IsPolygon = false;
    SpriteRenderData m_RD;
};

// Marks the UVs and upload of every loaded sprite dirty (after texture reloads).
void MarkAllSpritesDirty();
// Marks them so after every texture reload (rendering registration).
void InstallSpriteTextureReloads();
// Installs the sprites' outlines as the geometry's sprite shapes.
void InstallSpriteShapeSource();
