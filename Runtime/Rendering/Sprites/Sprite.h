#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Memory/ListNode.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

class PathCollection2D;
class Texture2D;

// A rectangle of a texture drawn as a 2D image (registered as "Sprite", 213).
// Holds what its outline and physics shape need so far.
// STAND-IN: Sprite: no render data, packing or drawing; only what the outline and physics shape need
class Sprite : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(Sprite, NamedObject)

    static void RegisterClass(TypeRegistry& registry);

    Sprite(MemoryLabel label, ObjectCreationMode mode);
    ~Sprite() override;
    // The renderers showing the sprite forget it.
    void BeforeDestroy() override;

    const Rectf& GetRect() const { return m_Rect; }
    void SetRect(const Rectf& rect) { m_Rect = rect; }
    // Offset of the pivot from the rect's centre, in pixels.
    const Vector2f& GetOffset() const { return m_Offset; }
    void SetOffset(const Vector2f& offset) { m_Offset = offset; }
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    void SetPixelsToUnits(float pixelsToUnits) { m_PixelsToUnits = pixelsToUnits; }
    int GetExtrude() const { return m_Extrude; }
    void SetExtrude(int extrude) { m_Extrude = extrude; }
    Texture2D* GetTexture() const;
    void SetTexture(Texture2D* texture);

    // The physics outline in local units, one path per traced contour, into an
    // empty collection; extrude −1 takes the sprite's own.
    void GenerateOutline(float detail, uint8_t alphaTolerance, bool holeDetection, PathCollection2D& outlines,
                         int extrude);

    // The sprite renderers that show this sprite; each links itself in at the front.
    ListNode& GetRenderers() { return m_Renderers; }

private:
    void ForgetRenderers();

    ListNode m_Renderers;
    Rectf m_Rect;
    Vector2f m_Offset;
    float m_PixelsToUnits = 100.0f;
    int m_Extrude = 0;
    PPtr<Texture2D> m_Texture;
};
