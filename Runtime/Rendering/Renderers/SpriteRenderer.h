#pragma once

#include <cstdint>

#include "Runtime/Foundation/Jobs/JobScheduler.h"
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Memory/ListNode.h"
#include "Runtime/Rendering/Renderers/Renderer.h"

class MeshSharedState;
class Sprite;
class SpriteRenderer;
class TypeRegistry;

// A sprite renderer's link in its sprite's list of renderers.
struct SpriteRendererNode : ListNode
{
    SpriteRenderer* owner = nullptr;
};

// The geometry a tiled or sliced sprite renderer builds for itself.
struct SpriteTiledRenderData
{
    MeshSharedState* mesh = nullptr;
    bool invalid = true;
    bool inProgress = false;
};

// The renderer of a sprite. Registered as "SpriteRenderer", 212.
// STAND-IN: SpriteRenderer: sprites carry no render data yet, so there is no geometry, tiling or drawing; empty bounds
class SpriteRenderer : public Renderer
{
    SORVI_DECLARE_OBJECT_CLASS(SpriteRenderer, Renderer)

public:
    SpriteRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~SpriteRenderer() override;
    static void RegisterClass(TypeRegistry& registry);

    void Reset() override;
    void BeforeDestroy() override;

    // Caches the sprite and links the renderer at the front of its list.
    void SetSprite(Sprite* sprite);
    Sprite* GetSprite() const { return m_CachedSprite; }
    // The sprite is being destroyed.
    void OnSpriteDestroyed();

    const ColorRGBA& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA& color) { m_Color = color; }
    bool GetFlipX() const { return m_FlipX; }
    bool GetFlipY() const { return m_FlipY; }
    void SetFlipX(bool value) { m_FlipX = value; }
    void SetFlipY(bool value) { m_FlipY = value; }
    const Vector2f& GetSize() const { return m_Size; }
    void SetSize(const Vector2f& size) { m_Size = size; }
    // 0 simple; other modes use the renderer's own tiled data.
    int32_t GetDrawMode() const { return m_DrawMode; }
    void SetDrawMode(int32_t mode) { m_DrawMode = mode; }
    float GetAdaptiveModeThreshold() const { return m_AdaptiveModeThreshold; }
    int32_t GetSpriteTileMode() const { return m_SpriteTileMode; }

    // The tiled data after any pending tiling job in a non-simple mode; none
    // without a sprite and, while sprites carry no render data, in simple mode.
    const SpriteTiledRenderData* GetRenderData();
    // Checking: whether geometry is there to draw. Preparing: true without a sprite.
    bool IsRenderDataReady(bool checkOnly);
    // True without a sprite, and for every sprite while sprites carry no render data flags.
    bool ShouldSupportTiling() const;
    // The render data's mesh with vertices and indices, with a reference; null otherwise.
    MeshSharedState* GetSharedMeshData();

protected:
    AABB ComputeLocalAABB() const override { return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)); }

private:
    ColorRGBA m_Color{1, 1, 1, 1};
    bool m_FlipX = false;
    bool m_FlipY = false;
    PPtr<Sprite> m_Sprite;
    Sprite* m_CachedSprite = nullptr;
    SpriteRendererNode m_SpriteNode;
    JobGroupHandle m_TilingFence;
    SpriteTiledRenderData* m_TiledData = nullptr;
    Vector2f m_Size{1, 1};
    int32_t m_DrawMode = 0;
    float m_AdaptiveModeThreshold = 0.5f;
    int32_t m_SpriteTileMode = 0;
};
