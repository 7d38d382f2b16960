#pragma once

#include <cstdint>

#include "Runtime/Foundation/Jobs/JobScheduler.h"
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/ListNode.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "Runtime/Rendering/Sprites/Sprite.h"
#include "Runtime/Rendering/Sprites/SpriteTiling.h"

class MeshBuffers;
class MeshSharedState;
struct RenderNodeListContext;
class Sprite;
class SpriteRenderData;
class SpriteRenderer;
class TypeRegistry;

// A sprite renderer's link in its sprite's list of renderers.
struct SpriteRendererNode final : SpriteUserNode
{
    SpriteRenderer* owner = nullptr;
    void OnSpriteDestroyed() override;
};

// What a sprite render node carries to the draw: counted references to the
// render data's device buffers and mesh data, and the per-draw values.
struct SpriteRenderNodeData
{
    MeshBuffers* buffers = nullptr;
    MeshSharedState* meshData = nullptr;
    Vector4f uvTransform;
    ColorRGBA color;
    uint8_t flipX = 0;
    uint8_t flipY = 0;
};

// The renderer of one sprite (registered as "SpriteRenderer", 212; renderer
// kind 3): simple (the sprite's own mesh), sliced or tiled (a 9-slice mesh
// of m_Size, made by a job into render data the renderer owns), tinted by
// m_Color and mirrored at draw time.
class SpriteRenderer : public Renderer
{
    SORVI_DECLARE_OBJECT_CLASS(SpriteRenderer, Renderer)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    SpriteRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~SpriteRenderer() override;
    static void RegisterClass(TypeRegistry& registry);

    void Reset() override;
    void ResetDefaults() override;
    void BeforeDestroy() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;

    void SetSprite(PPtr<Sprite> sprite);
    void SetSprite(Sprite* sprite);
    PPtr<Sprite> GetSpriteReference() const { return m_Sprite; }
    // The cached sprite (resolved at the last refresh).
    Sprite* GetSprite() const { return m_CachedSprite; }
    // The sprite is being destroyed.
    void OnSpriteDestroyed();

    const ColorRGBA& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA& color) { m_Color = color; }
    bool GetFlipX() const { return m_FlipX; }
    bool GetFlipY() const { return m_FlipY; }
    void SetFlipX(bool value);
    void SetFlipY(bool value);
    const Vector2f& GetSize() const { return m_Size; }
    void SetSize(const Vector2f& size);
    int32_t GetDrawMode() const { return m_DrawMode; }
    void SetDrawMode(int32_t mode);
    float GetAdaptiveModeThreshold() const { return m_AdaptiveModeThreshold; }
    void SetAdaptiveModeThreshold(float threshold);
    int32_t GetSpriteTileMode() const { return m_SpriteTileMode; }
    void SetTileMode(int32_t mode);

    // True without a sprite, else whether the sprite's mesh is full rect.
    bool ShouldSupportTiling() const;
    AABB GetSpriteBounds(int drawMode) const;
    // Null without a sprite; the sprite's render data in simple mode, else the
    // generated one once its job completed.
    SpriteRenderData* GetRenderData();
    // The render data's mesh with a reference when it has vertices and indices; null otherwise.
    MeshSharedState* AcquireRenderMeshData();
    // Main thread (jobSafe false): uploads what is pending, true. Job form:
    // whether the render data is ready to draw; changes nothing.
    bool PrepareForRendering(bool jobSafe);
    SpriteTilingProperty GetTilingProperty() const;

    // Render-node interface.
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request) override;
    // Adds the node of a renderer of this kind (the per-kind builders); -1 without one.
    int32_t AddNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request, RenderNodeListContext* list,
                    bool onJob);

protected:
    AABB ComputeLocalAABB() const override { return m_LocalBounds; }

private:
    static void InitializeClass();
    void RefreshSpriteReference();
    void RefreshMesh(bool adjustScale);
    void AdjustScaleForDrawMode();
    void UpdateMaterialProperties();
    void StoreBounds();
    void ReleaseGenerated();

    ColorRGBA m_Color{1, 1, 1, 1};
    bool m_FlipX = false;
    bool m_FlipY = false;
    PPtr<Sprite> m_Sprite;
    Sprite* m_CachedSprite = nullptr;
    SpriteRendererNode m_SpriteNode;
    JobGroupHandle m_GenerationFence;
    SpriteRenderData* m_Generated = nullptr;
    Vector2f m_Size{1, 1};
    int32_t m_DrawMode = 0;
    float m_AdaptiveModeThreshold = 0.5f;
    int32_t m_SpriteTileMode = 0;
    int32_t m_PreviousDrawMode = 0;
    bool m_HasSprite = false;
    AABB m_LocalBounds{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
};

// Rect transforms fitting themselves to a sprite renderer read its sprite here.
void InstallRectTransformSprites();
