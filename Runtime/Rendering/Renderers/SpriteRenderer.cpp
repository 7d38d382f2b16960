/*
 * Keeps a sprite renderer's mesh, bounds and material properties in step with the sprite it shows,
 * and adds it to render queues. In simple draw mode it renders from the sprite's own shared data;
 * in the other modes it fills m_Generated, whose mesh is built behind m_GenerationFence. Most
 * setters store a value and go through RefreshMesh, which rebuilds the mesh, stores the bounds and
 * notifies the game object. m_CachedSprite is the resolved pointer behind m_Sprite; the renderer
 * sits in the sprite's list so that it can be cleared when the sprite goes away.
 */
#include "Runtime/Rendering/Renderers/SpriteRenderer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/FloatConversion.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Scene/GraphicsSettingsAccess.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Renderers/SpriteRenderNode.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"
#include "Runtime/Rendering/Sprites/Sprite.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

namespace
{
FastPropertyName s_MainTex, s_AlphaTex, s_MainTexTexelSize, s_EnableExternalAlpha;

void RegisterSpritePropertyNames()
{
    static const bool s_Named = []
    {
        s_MainTex.Init("_MainTex");
        s_AlphaTex.Init("_AlphaTex");
        s_MainTexTexelSize.Init("_MainTex_TexelSize");
        s_EnableExternalAlpha.Init("_EnableExternalAlpha");
        return true;
    }();
    (void)s_Named;
}

SpriteRenderData* NewRenderData()
{
    return NewLabelledObject<SpriteRenderData>(kMemSprites);
}

// Uses the same threshold as AttachSpriteRenderNodeData: an index buffer of size 0 or 1 counts as
// no mesh.
bool HasMesh(const MeshSharedState* mesh)
{
    return mesh != nullptr && mesh->vertexData.GetVertexCount() != 0 && mesh->indexBuffer.Size() > 1;
}
} // namespace

// The order of the fields and the Align calls make up the stored layout. Moving a line or dropping
// an Align after the two flips would shift whatever follows in binary data.
template <class TransferFunction> void SpriteRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Sprite, "m_Sprite");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Align();
    transfer.Transfer(m_FlipX, "m_FlipX");
    transfer.Transfer(m_FlipY, "m_FlipY");
    transfer.Align();
    transfer.Transfer(m_DrawMode, "m_DrawMode");
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_AdaptiveModeThreshold, "m_AdaptiveModeThreshold");
    transfer.Transfer(m_SpriteTileMode, "m_SpriteTileMode");
    transfer.Align();
    // Records whether a sprite was there at load time. OnCreatedOrLoaded reads m_HasSprite to tell
    // a newly assigned sprite, which sets the size, from one that already had a size.
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
        if (transfer.HasOption(kTransferOptionSkipHierarchyReferences))
            m_HasSprite = m_Sprite.Resolve() != nullptr;
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(SpriteRenderer)

SpriteRenderer::SpriteRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(label, mode, kRendererSprite)
{
    // The list node needs the way back to its renderer, because OnSpriteDestroyed arrives at the
    // node.
    m_SpriteNode.owner = this;
    // Allocated whatever the draw mode, although simple mode renders from the sprite's data.
    m_Generated = NewRenderData();
    // Sprites neither cast nor receive shadows unless asked to.
    m_NodeData.flags &= ~(RendererFlags::kShadowCastingMask | RendererFlags::kReceiveShadows);
}

SpriteRenderer::~SpriteRenderer()
{
    // Leaves the sprite's list first, so the sprite cannot reach a renderer that is being torn
    // down.
    m_SpriteNode.RemoveFromList();
    ReleaseGenerated();
}

void SpriteRenderer::ReleaseGenerated()
{
    // A running generation job writes into the mesh held by m_Generated, so it must finish before
    // that data is freed.
    WaitForJobGroup(m_GenerationFence);
    if (m_Generated != nullptr)
    {
        m_Generated->Release();
        DeleteLabelledObject(m_Generated, kMemSprites);
    }
}

// The property names are registered on first use, not here: a name queued at
// class set-up would take an id ahead of the first one a program registers.
void SpriteRenderer::InitializeClass()
{
    RegisterSpriteRenderNodeBuilders();
}

void SpriteRenderer::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{212, "SpriteRenderer"};
    info.facts.families = kFamilySpriteRenderers;
    info.facts.conflictsWith = kFamilyMeshFilters | kFamilyMeshRenderers;
    info.facts.requiredComponents[0] = TypeOf<Transform>();
    info.initCallback = &SpriteRenderer::InitializeClass;
    RegisterObjectClass<SpriteRenderer>(registry, info);
}

void SpriteRenderer::Reset()
{
    Super::Reset();
    m_Size = Vector2f(1, 1);
    m_DrawMode = kSpriteDrawModeSimple;
    m_SpriteTileMode = kSpriteTileModeContinuous;
    m_AdaptiveModeThreshold = 0.5f;
    m_PreviousDrawMode = 0;
}

void SpriteRenderer::ResetDefaults()
{
    Super::ResetDefaults();
    SetMaterialCount(1);
    SetMaterialAtIndex(GraphicsSettingsAccessSeam()->GetSpritesDefaultMaterialID(), 0);
    // Going back to simple mode through RefreshMesh(true) rescales the transform, so the sprite
    // keeps its visible size. m_Size is written afterwards without another refresh because simple
    // mode uses it for neither mesh nor bounds.
    if (m_DrawMode != kSpriteDrawModeSimple)
    {
        m_DrawMode = kSpriteDrawModeSimple;
        RefreshMesh(true);
    }
    if (Sprite* sprite = m_Sprite.Resolve())
        m_Size = sprite->GetSizeInUnits();
}

void SpriteRenderer::BeforeDestroy()
{
    m_SpriteNode.RemoveFromList();
    Super::BeforeDestroy();
    ReleaseGenerated();
}

void SpriteRenderer::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    UpdateMaterialProperties();
    // Must come before the lines below, which read m_CachedSprite for the size and the mesh.
    RefreshSpriteReference();
    bool adjust = false;
    if ((awakeMode & 0x7) == 0)
    {
        // m_HasSprite still holds the state from before this call, as RefreshMesh updates it
        // later. False together with a cached sprite means the sprite is new here, so the size
        // starts from the sprite's own.
        if (!m_HasSprite && m_CachedSprite != nullptr)
            m_Size = m_CachedSprite->GetSizeInUnits();
        // Catches a draw mode that was changed in the stored fields and not through SetDrawMode.
        // The comparison has to precede the assignment below, which would make both sides equal.
        adjust = m_DrawMode != m_PreviousDrawMode;
    }
    m_PreviousDrawMode = m_DrawMode;
    WaitForJobGroup(m_GenerationFence);
    RefreshMesh(adjust);
}

void SpriteRenderer::SetSprite(PPtr<Sprite> sprite)
{
    if (sprite.GetInstanceID() == m_Sprite.GetInstanceID())
        return;
    Sprite* next = sprite.Resolve();
    // Tested while m_Sprite still holds the old reference. Going from no sprite to a sprite takes
    // over the sprite's size; replacing one sprite with another keeps m_Size, so a size set by the
    // user survives the swap.
    if (m_Sprite.Resolve() == nullptr && next != nullptr)
        m_Size = next->GetSizeInUnits();
    m_Sprite = sprite;
    // The order matters: the material properties read the new m_Sprite, and RefreshMesh works on
    // the m_CachedSprite that RefreshSpriteReference sets.
    UpdateMaterialProperties();
    RefreshSpriteReference();
    RefreshMesh(false);
}

void SpriteRenderer::SetSprite(Sprite* sprite)
{
    SetSprite(PPtr<Sprite>(sprite));
}

void SpriteRendererNode::OnSpriteDestroyed()
{
    owner->OnSpriteDestroyed();
}

// Clears the raw pointer, which would otherwise dangle. m_Sprite keeps its reference, so a later
// RefreshSpriteReference can resolve it again.
void SpriteRenderer::OnSpriteDestroyed()
{
    m_SpriteNode.RemoveFromList();
    m_CachedSprite = nullptr;
}

void SpriteRenderer::RefreshSpriteReference()
{
    Sprite* sprite = m_Sprite.Resolve();
    if (sprite == m_CachedSprite)
        return;
    m_CachedSprite = sprite;
    StoreBounds();
    // The node can be in one list at a time, so it leaves the old sprite's list before joining the
    // new one. Inserting before the head's successor makes this renderer the first entry.
    m_SpriteNode.RemoveFromList();
    if (sprite != nullptr)
        m_SpriteNode.InsertBefore(*sprite->GetRenderers().next);
}

// The bounds depend on the sprite, draw mode, size and flips, so a change to one of them has to
// end up here.
void SpriteRenderer::StoreBounds()
{
    m_LocalBounds = GetSpriteBounds(m_DrawMode);
    BoundsChanged();
}

void SpriteRenderer::SetDrawMode(int32_t mode)
{
    if (mode == m_DrawMode)
        return;
    m_DrawMode = mode;
    if (mode != kSpriteDrawModeSimple && m_CachedSprite != nullptr && !m_CachedSprite->GetRenderData().IsFullRect())
        WarningStringObject("Sprite Tiling might not appear correctly because the Sprite used is not generated with "
                            "Full Rect. To fix this, change the Mesh Type in the Sprite's import setting to Full Rect",
                            this);
    // At this point m_LocalBounds still describes the old mode, which is what lets the refresh
    // work out a scale that keeps the visible size.
    RefreshMesh(true);
}

// Has no test for an unchanged value, unlike the other setters, so every call with a sprite in a
// tiled or sliced mode generates the mesh again.
void SpriteRenderer::SetSize(const Vector2f& size)
{
    m_Size = size;
    RefreshMesh(false);
}

void SpriteRenderer::SetTileMode(int32_t mode)
{
    if (mode == m_SpriteTileMode)
        return;
    m_SpriteTileMode = mode;
    RefreshMesh(false);
}

void SpriteRenderer::SetAdaptiveModeThreshold(float threshold)
{
    // Differences up to 1e-6 are ignored, so setting 0.5000001 over 0.5 does not rebuild the mesh.
    if (std::fabs(threshold - m_AdaptiveModeThreshold) <= 1e-6f)
        return;
    m_AdaptiveModeThreshold = threshold;
    RefreshMesh(false);
}

void SpriteRenderer::SetFlipX(bool value)
{
    if (value == m_FlipX)
        return;
    m_FlipX = value;
    // The mesh is left alone because the shader mirrors it with the flip value drawn from the
    // node; only the bounds move, as the pivot need not be in the middle.
    StoreBounds();
}

void SpriteRenderer::SetFlipY(bool value)
{
    if (value == m_FlipY)
        return;
    m_FlipY = value;
    StoreBounds();
}

// Without a sprite the answer is yes, since there is no mesh that could speak against it.
bool SpriteRenderer::ShouldSupportTiling() const
{
    return m_CachedSprite == nullptr || m_CachedSprite->GetRenderData().IsFullRect();
}

AABB SpriteRenderer::GetSpriteBounds(int drawMode) const
{
    Sprite* sprite = m_Sprite.Resolve();
    if (sprite == nullptr)
        return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    if (drawMode == kSpriteDrawModeSimple)
        return sprite->GetBounds(0, 0, m_FlipX, m_FlipY);
    const float sx = m_FlipX ? -1.0f : 1.0f, sy = m_FlipY ? -1.0f : 1.0f;
    const Vector2f& pivot = sprite->GetPivot();
    const float w = m_Size.x, h = m_Size.y;
    const Vector3f a(-w * pivot.x * sx, -h * pivot.y * sy, 0.1f);
    const Vector3f b(w * sx * (1 - pivot.x), h * sy * (1 - pivot.y), -0.1f);
    // A flip or a negative size swaps the corners, so they are sorted to keep the extents from
    // going negative. Size (4, 2), pivot (0.25, 0.5) and flipX give a = (1, -1) and b = (-3, 1),
    // hence centre (-1, 0) and extent (2, 1).
    const Vector3f lo(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
    const Vector3f hi(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
    return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

SpriteRenderData* SpriteRenderer::GetRenderData()
{
    if (m_CachedSprite == nullptr)
        return nullptr;
    if (m_DrawMode == kSpriteDrawModeSimple)
        return &m_CachedSprite->GetRenderData();
    // May block until the mesh is generated, which is why AddNode does not use this method on a
    // job. The returned data stays owned by the sprite or by this renderer.
    WaitForJobGroup(m_GenerationFence);
    return m_Generated;
}

// A non-null result carries a reference that the caller must release. A mesh without content is
// released here and reported as null.
MeshSharedState* SpriteRenderer::AcquireRenderMeshData()
{
    SpriteRenderData* data = GetRenderData();
    if (data == nullptr)
        return nullptr;
    MeshSharedState* mesh = data->AcquireMeshData();
    if (HasMesh(mesh))
        return mesh;
    if (mesh != nullptr)
        mesh->Release();
    return nullptr;
}

bool SpriteRenderer::PrepareForRendering(bool jobSafe)
{
    // On a job this returns false and sends the renderer to the main thread. There it returns
    // true, GetRenderData then gives null, and no node is added.
    if (m_CachedSprite == nullptr)
        return !jobSafe;
    // The job path only asks whether everything is finished; it neither waits, generates UVs nor
    // uploads, and leaves that to the main-thread pass.
    if (jobSafe)
    {
        if (m_DrawMode == kSpriteDrawModeSimple)
            return m_CachedSprite->GetRenderData().IsReady();
        return m_Generated != nullptr && m_Generated->IsReady() && m_GenerationFence.IsEmpty();
    }
    if (m_DrawMode == kSpriteDrawModeSimple)
    {
        SpriteRenderData& data = m_CachedSprite->GetRenderData();
        data.GenerateUVs(false);
        data.UploadToDevice();
        return true;
    }
    WaitForJobGroup(m_GenerationFence);
    if (m_Generated != nullptr)
        m_Generated->UploadToDevice();
    return true;
}

SpriteTilingProperty SpriteRenderer::GetTilingProperty() const
{
    SpriteTilingProperty property;
    property.drawMode = m_DrawMode;
    if (m_CachedSprite == nullptr)
        return property;
    const float ppu = m_CachedSprite->GetPixelsToUnits();
    const Vector4f& border = m_CachedSprite->GetBorder();
    // Borders are converted to the units of the sizes: a border of 16 at 100 pixels per unit
    // becomes 0.16.
    property.border = Vector4f(border.x / ppu, border.y / ppu, border.z / ppu, border.w / ppu);
    property.pivot = m_CachedSprite->GetPivot();
    property.oldSize = m_CachedSprite->GetSizeInUnits();
    property.newSize = m_Size;
    property.adaptiveTiling = m_SpriteTileMode == kSpriteTileModeAdaptive;
    property.adaptiveTilingThreshold = m_AdaptiveModeThreshold;
    return property;
}

void SpriteRenderer::RefreshMesh(bool adjustScale)
{
    if (m_CachedSprite == nullptr)
    {
        m_HasSprite = false;
        // Swaps a filled mesh for fresh, empty data, so geometry of the former sprite does not
        // stay behind.
        if (m_Generated != nullptr && m_Generated->GetMeshData().vertexData.GetVertexCount() != 0)
        {
            ReleaseGenerated();
            m_Generated = NewRenderData();
        }
        return;
    }
    m_HasSprite = true;
    // Has to run before StoreBounds, which overwrites the old bounds that the scale is computed
    // from.
    if (adjustScale)
        AdjustScaleForDrawMode();
    if (m_DrawMode != kSpriteDrawModeSimple && m_Generated != nullptr)
    {
        const SpriteRenderData& source = m_CachedSprite->GetRenderData();
        // An earlier generation may still be writing to this mesh, so it must end before the data
        // is changed and a new one starts.
        WaitForJobGroup(m_GenerationFence);
        m_Generated->texture = source.texture;
        m_Generated->alphaTexture = source.alphaTexture;
        MeshSharedState* mesh = m_Generated->GetWritableMeshData();
        GenerateSpriteTiledMesh(m_GenerationFence, mesh, m_Size, m_DrawMode,
                                m_SpriteTileMode == kSpriteTileModeAdaptive, m_AdaptiveModeThreshold, *m_CachedSprite);
        // Device buffers made from the previous mesh no longer match and have to be uploaded anew.
        m_Generated->InvalidateBuffers();
    }
    StoreBounds();
    SpriteTilingProperty property = GetTilingProperty();
    // The payload points at a local variable, so receivers must copy what they need before
    // returning.
    SendMessage(kOnSpriteTilingPropertyChange, MessagePayload::WithPointer(TypeOf<SpriteTilingProperty>(), &property));
}

void SpriteRenderer::AdjustScaleForDrawMode()
{
    if (m_Sprite.Resolve() == nullptr)
        return;
    const AABB& old = m_LocalBounds;
    const Vector3f c = old.m_Center, e = old.m_Extent;
    // Infinite or NaN bounds would carry over into the transform's scale and remain there.
    if (!IsFinite(c.x) || !IsFinite(c.y) || !IsFinite(c.z) || !IsFinite(e.x) || !IsFinite(e.y) || !IsFinite(e.z))
        return;
    const AABB fresh = GetSpriteBounds(m_DrawMode);
    Transform* transform = GetGameObject() != nullptr ? GetGameObject()->FindComponent<Transform>() : nullptr;
    if (transform == nullptr)
        return;
    Vector3f scale = transform->GetLocalScale();
    const Vector3f ne = fresh.m_Extent;
    // Multiplies by old extent over new: with extents 2 and 0.5 a scale of 1 becomes 4, and the
    // sprite looks as large as before. An axis whose new extent is 0 is skipped to avoid dividing
    // by zero; z is not changed.
    if (ne.x != 0)
        scale.x *= e.x / ne.x;
    if (ne.y != 0)
        scale.y *= e.y / ne.y;
    transform->SetLocalScale(scale);
}

void SpriteRenderer::UpdateMaterialProperties()
{
    Sprite* sprite = m_Sprite.Resolve();
    if (sprite == nullptr)
        return;
    RegisterSpritePropertyNames();
    Texture2D* texture = sprite->GetRenderData().texture.Resolve();
    PropertyValueSheet& sheet = GetWritablePropertyBlock();
    sheet.Reserve(2);
    // Without a texture the id is 0 and the texel size stays all zero, replacing what an earlier
    // sprite had written.
    sheet.SetTextureId(s_MainTex, texture != nullptr ? int32_t(texture->GetTextureID().m_ID) : 0, 2, 0);
    Vector4f texelSize(0, 0, 0, 0);
    if (texture != nullptr)
    {
        const Vector2f texel = texture->GetTexelSize();
        texelSize = Vector4f(texel.x, texel.y, float(texture->GetDataWidth()), float(texture->GetDataHeight()));
    }
    sheet.SetVector(s_MainTexTexelSize, texelSize);
    // Must follow the last write, because batching compares blocks by hash and a stale one would
    // misjudge them.
    sheet.ComputeHash();
}

// Adds a single node outside the list walk. It prepares with jobSafe false, so it may wait and
// upload, and it passes no list, so the node memory comes from the queue. A negative result means
// no usable node.
int32_t SpriteRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request)
{
    if (GetMaterialCount() >= 2)
    {
        WarningStringObject(FormatString("%s has more than 1 material attached to its SpriteRenderer. Use Debug "
                                         "Inspector to reset the SpriteRenderer's material list.",
                                         GetGameObject() != nullptr ? GetGameObject()->GetName() : "")
                                .CStr(),
                            this);
        return -1;
    }
    if (m_CachedSprite == nullptr)
        return -1;
    PrepareForRendering(false);
    SpriteRenderData* data = GetRenderData();
    if (data == nullptr)
        return -1;
    const int32_t index = queue.FillRenderNode(request, nullptr);
    if (index < 0)
        return index;
    if (!AttachSpriteRenderNodeData(queue, index, *this, *data, nullptr, 1))
        return -1;
    return index;
}

int32_t SpriteRenderer::AddNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request,
                                RenderNodeListContext* list, bool onJob)
{
    // Returns the retry value before anything is added to the queue, so the main-thread pass can
    // start over with this renderer.
    if (!PrepareForRendering(onJob))
        return kRenderNodeRetryOnMainThread;
    // On a job the data is picked directly, without the wait in GetRenderData.
    // PrepareForRendering(true) has just shown that the sprite is set, the data is ready and, for
    // a generated mesh, the fence is empty.
    SpriteRenderData* data =
        onJob ? (m_DrawMode == kSpriteDrawModeSimple ? &m_CachedSprite->GetRenderData() : m_Generated)
              : GetRenderData();
    if (data == nullptr)
        return -1;
    // The node callbacks draw submesh 0 alone, so any other count is refused, and this happens
    // before a node slot is taken.
    if (data->GetMeshData().subMeshes.Size() != 1)
    {
        WarningStringObject("Incomplete mesh data in Sprite. Please reimport or recreate the Sprite.", this);
        return -1;
    }
    const int32_t index = queue.FillRenderNode(request, list);
    if (index < 0)
        return index;
    if (!AttachSpriteRenderNodeData(queue, index, *this, *data, list, 3))
        return -1;
    return index;
}

namespace
{
// What a rect transform fits itself to: the sprite a sprite renderer shows.
class SpriteRendererRectSprites final : public RectTransformSpriteInterface
{
public:
    bool GetSpriteOfRenderer(Component& renderer, RectTransformSpriteInfo& out) override
    {
        const SpriteRenderer* spriteRenderer = ObjectCast<SpriteRenderer>(&renderer);
        const Sprite* sprite = spriteRenderer != nullptr ? spriteRenderer->GetSprite() : nullptr;
        if (sprite == nullptr)
            return false;
        out.rectSize = Vector2f(sprite->GetRect().width, sprite->GetRect().height);
        out.pixelsPerUnit = sprite->GetPixelsToUnits();
        // These are the sprite's own bounds; the renderer's flips, draw mode and m_Size do not
        // enter into them.
        out.localBounds = sprite->GetBounds();
        return true;
    }
};

// Has static storage because the seam is given its address, which must stay valid after
// InstallRectTransformSprites returns.
SpriteRendererRectSprites s_RectSprites;
} // namespace

void InstallRectTransformSprites()
{
    RectTransformSpriteSeam().Install(&s_RectSprites);
}
