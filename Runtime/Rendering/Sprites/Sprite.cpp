#include "Runtime/Rendering/Sprites/Sprite.h"

#include "Runtime/Rendering/Renderers/SpriteRenderer.h"

#include "Runtime/Foundation/Geometry/PathCollection2D.h"
#include "Runtime/Rendering/Sprites/SpriteOutline.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

Sprite::Sprite(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    m_Renderers.InitSentinel();
}

Sprite::~Sprite()
{
    ForgetRenderers();
}

void Sprite::BeforeDestroy()
{
    ForgetRenderers();
    Super::BeforeDestroy();
}

void Sprite::ForgetRenderers()
{
    while (m_Renderers.next != &m_Renderers)
        static_cast<SpriteRendererNode*>(m_Renderers.next)->owner->OnSpriteDestroyed();
}

void Sprite::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<Sprite>(registry, {213, "Sprite"});
}

Texture2D* Sprite::GetTexture() const
{
    return m_Texture.Resolve();
}

void Sprite::SetTexture(Texture2D* texture)
{
    m_Texture = PPtr<Texture2D>(texture);
}

void Sprite::GenerateOutline(float detail, uint8_t alphaTolerance, bool holeDetection, PathCollection2D& outlines,
                             int extrude)
{
    SpriteOutlineRequest request;
    request.texture = m_Texture;
    request.pixelsPerUnit = m_PixelsToUnits;
    request.rect = m_Rect;
    request.offset = m_Offset;
    request.detail = detail;
    request.alphaTolerance = alphaTolerance;
    request.holeDetection = holeDetection;
    request.extrude = unsigned(extrude == -1 ? m_Extrude : extrude);
    request.tracerFlag = 1;
    request.outlines = &outlines;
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
