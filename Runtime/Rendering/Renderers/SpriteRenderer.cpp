#include "Runtime/Rendering/Renderers/SpriteRenderer.h"

#include <new>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Sprites/Sprite.h"

SpriteRenderer::SpriteRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(label, mode, kRendererSprite)
{
    m_SpriteNode.owner = this;
    m_TiledData = new (std::nothrow) SpriteTiledRenderData();
    // Sprites cast and receive no shadows unless asked to.
    m_NodeData.flags &= ~(RendererFlags::kShadowCastingMask | RendererFlags::kReceiveShadows);
    m_NodeData.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

SpriteRenderer::~SpriteRenderer()
{
    m_SpriteNode.RemoveFromList();
    WaitForJobGroup(m_TilingFence);
    delete m_TiledData;
}

void SpriteRenderer::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<SpriteRenderer>(registry, {212, "SpriteRenderer"});
}

void SpriteRenderer::Reset()
{
    Super::Reset();
    m_AdaptiveModeThreshold = 0.5f;
    m_DrawMode = 0;
    m_SpriteTileMode = 0;
    m_Size = Vector2f(1, 1);
}

void SpriteRenderer::BeforeDestroy()
{
    m_SpriteNode.RemoveFromList();
    Super::BeforeDestroy();
    WaitForJobGroup(m_TilingFence);
    delete m_TiledData;
    m_TiledData = nullptr;
}

void SpriteRenderer::SetSprite(Sprite* sprite)
{
    m_Sprite = PPtr<Sprite>(sprite);
    m_CachedSprite = sprite;
    m_SpriteNode.RemoveFromList();
    if (sprite != nullptr)
    {
        ListNode& renderers = sprite->GetRenderers();
        m_SpriteNode.InsertBefore(*renderers.next);
    }
    BoundsChanged();
}

void SpriteRenderer::OnSpriteDestroyed()
{
    m_SpriteNode.RemoveFromList();
    m_CachedSprite = nullptr;
    m_Sprite = PPtr<Sprite>();
}

const SpriteTiledRenderData* SpriteRenderer::GetRenderData()
{
    if (m_CachedSprite == nullptr || m_DrawMode == 0)
        return nullptr;
    WaitForJobGroup(m_TilingFence);
    return m_TiledData;
}

bool SpriteRenderer::IsRenderDataReady(bool checkOnly)
{
    if (m_CachedSprite == nullptr)
        return !checkOnly;
    if (m_DrawMode == 0)
        return !checkOnly;
    if (checkOnly)
        return m_TiledData != nullptr && m_TiledData->mesh != nullptr && !m_TiledData->invalid &&
               !m_TiledData->inProgress && m_TilingFence.IsEmpty();
    return true;
}

bool SpriteRenderer::ShouldSupportTiling() const
{
    return true;
}

MeshSharedState* SpriteRenderer::GetSharedMeshData()
{
    const SpriteTiledRenderData* data = GetRenderData();
    if (data == nullptr || data->mesh == nullptr || data->mesh->vertexData.GetVertexCount() == 0 ||
        data->mesh->indexBuffer.Size() < 2)
        return nullptr;
    data->mesh->Retain();
    return data->mesh;
}
