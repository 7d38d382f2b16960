/*
 * Lays out one textured rectangle in a camera's pixel space and draws it as a nine-slice grid.
 * Render sets up an orthographic projection the size of the camera rectangle, GetScreenRect turns
 * the transform and inset into pixels, and DrawRect fills a dynamic geometry chunk and draws it
 * once per usable material pass. The material is shared by all elements, so each draw writes its
 * own texture into it first. The texture size is remembered between frames because the border
 * texture coordinates are derived from it.
 */
#include "Runtime/Rendering/ScreenGUI/GUITexture.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceImmediate.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Camera/DeviceScopes.h"
#include "Runtime/Rendering/ScreenGUI/GUITextureDrawing.h"
#include "Runtime/Rendering/Sprites/SpriteVertex.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Textures/Texture.h"

namespace
{
constexpr int kNineSliceVertices = 16;
// Nine cells of two triangles with three indices each: 9 * 6 = 54.
constexpr int kNineSliceIndices = 54;

uint8_t FloatToByteClamped(float value)
{
    // Rounds to the nearest byte after clamping: the default 0.5 gives floor(127.5 + 0.5) = 128,
    // and 1.7 gives 255.
    return uint8_t(std::floor(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f));
}

int32_t EffectiveTextureLimit(const Texture& texture)
{
    // The master limit drops top mip levels, so it counts as 0 for a texture without mips.
    return texture.HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
}
} // namespace

GUITexture::GUITexture(MemoryLabel label, ObjectCreationMode mode)
    : GUIElement(label, mode), m_TextureLimit(Texture::GetMasterTextureLimit())
{
}

template <class TransferFunction> void GUITexture::Transfer(TransferFunction& transfer)
{
    // The remembered size and limit are not transferred; they are taken from the texture again by
    // SetTexture or Render.
    Super::Transfer(transfer);
    transfer.Transfer(m_Texture, "m_Texture");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_PixelInset, "m_PixelInset");
    transfer.Transfer(m_LeftBorder, "m_LeftBorder");
    transfer.Transfer(m_RightBorder, "m_RightBorder");
    transfer.Transfer(m_TopBorder, "m_TopBorder");
    transfer.Transfer(m_BottomBorder, "m_BottomBorder");
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(GUITexture)

void GUITexture::Reset()
{
    Super::Reset();
    // The texture reference is left as it is; only the colour, inset and borders return to their
    // defaults.
    m_Color = ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f);
    m_PixelInset = Rectf(0, 0, 0, 0);
    SetBorders(0, 0, 0, 0);
}

void GUITexture::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    UpdateMaterialProperties();
}

Texture* GUITexture::GetTexture() const
{
    return m_Texture.Resolve();
}

void GUITexture::SetTexture(Texture* texture)
{
    m_Texture = PPtr<Texture>(texture);
    // A null texture keeps the old remembered size, which does no harm because Render and DrawRect
    // return early without a texture.
    if (texture != nullptr)
        RememberTextureSize(*texture);
    UpdateMaterialProperties();
}

void GUITexture::SetColor(const ColorRGBA& color)
{
    m_Color = color;
    UpdateMaterialProperties();
}

void GUITexture::SetBorders(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    m_LeftBorder = left;
    m_RightBorder = right;
    m_TopBorder = top;
    m_BottomBorder = bottom;
}

bool GUITexture::RememberTextureSize(const Texture& texture)
{
    const int32_t width = texture.GetDataWidth();
    const int32_t height = texture.GetDataHeight();
    const int32_t limit = EffectiveTextureLimit(texture);
    // The limit is compared along with the size because the scale computed for the material
    // depends on it too.
    if (width == m_TextureWidth && height == m_TextureHeight && limit == m_TextureLimit)
        return false;
    m_TextureWidth = width;
    m_TextureHeight = height;
    m_TextureLimit = limit;
    return true;
}

void GUITexture::UpdateMaterialProperties()
{
    // Writes into the one shared material, so whichever element called last has its texture there.
    // DrawRect therefore sets the texture again and does not rely on this call.
    EnsureGUITextureMaterial();
    Texture* texture = GetTexture();
    Material* material = GetGUITextureMaterial();
    if (texture != nullptr && material != nullptr)
        SetMainTextureWithScale(*material, *texture);
}

Rectf GUITexture::GetScreenRect(const Rectf& cameraRect)
{
    const Transform* transform = GetTransform();
    const Vector3f p = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    const Vector3f s = transform != nullptr ? transform->GetLossyScale() : Vector3f(1, 1, 1);
    const float rw = cameraRect.width;
    const float rh = cameraRect.height;
    const Rectf& inset = m_PixelInset;
    // The position is the centre and the scale the extent, both as fractions of the camera
    // rectangle. On 800 by 600 with position (0.5, 0.5), scale (0.25, 0.5) and inset (10, 20, 30,
    // 40), x = 0.375 * 800 + 10 = 310 and y = 0.25 * 600 + 20 = 170.
    const float x = (p.x - s.x / 2) * rw + inset.x;
    const float y = (p.y - s.y / 2) * rh + inset.y;
    // Computed as far edge minus near edge, so the inset's offset cancels out and its width adds
    // to the size: 0.625 * 800 + 10 + 30 - 310 = 230. With zero scale the size is the inset's
    // alone.
    const float width = (p.x + s.x / 2) * rw + inset.x + inset.width - x;
    const float height = (p.y + s.y / 2) * rh + inset.y + inset.height - y;
    return Rectf(x, y, width, height);
}

void GUITexture::Render(const Rectf& cameraRect, ShaderGlobalState& context)
{
    Texture* texture = GetTexture();
    GfxDevice* device = GetGfxDevice();
    if (texture == nullptr || device == nullptr)
        return;
    // Must precede DrawRect, which takes the border texture coordinates from the remembered size
    // and not from the texture.
    if (RememberTextureSize(*texture))
        UpdateMaterialProperties();
    SavedDeviceMatrices saved;
    saved.Save(*device);
    // The projection starts at 0, 0 because GetScreenRect answers relative to the camera
    // rectangle's origin, not the window's.
    LoadOrthoRect(Rectf(0, 0, cameraRect.width, cameraRect.height), *device, true);
    DrawRect(GetScreenRect(cameraRect), context);
    saved.Restore();
}

void GUITexture::DrawRect(const Rectf& rect, ShaderGlobalState& context)
{
    EnsureGUITextureMaterial();
    Material* material = GetGUITextureMaterial();
    Texture* texture = GetTexture();
    GfxDevice* device = GetGfxDevice();
    DynamicGeometryBuffer* buffer = device != nullptr ? device->GetDynamicGeometryBuffer() : nullptr;
    if (material == nullptr || texture == nullptr || buffer == nullptr)
        return;
    ColorRGBA32 color(FloatToByteClamped(m_Color.r), FloatToByteClamped(m_Color.g), FloatToByteClamped(m_Color.b),
                      FloatToByteClamped(m_Color.a));
    // Some devices read vertex colours with red and blue exchanged, so the bytes are swapped
    // before they go into the vertices.
    if (GetGraphicsCaps().needsToSwizzleVertexColors)
        std::swap(color.r, color.b);
    DynamicGeometryChunkHandle chunk;
    // The space is reserved at full size, filled in place and released before drawing; the handle
    // is then reused for every pass.
    if (!buffer->GetChunk(int32_t(sizeof(SpriteVertex)), kNineSliceVertices, kNineSliceIndices, kTopologyTriangles,
                          &chunk))
        return;
    BuildGUITextureNineSlice(rect, m_LeftBorder, m_RightBorder, m_TopBorder, m_BottomBorder, m_TextureWidth,
                             m_TextureHeight, color, static_cast<SpriteVertex*>(chunk.vertexData));
    std::copy(GUINineSliceIndexTable(), GUINineSliceIndexTable() + kNineSliceIndices,
              static_cast<uint16_t*>(chunk.indexData));
    buffer->ReleaseChunk(chunk, kNineSliceVertices, kNineSliceIndices);
    // The shared material carries this element's texture while it draws.
    SetMainTextureWithScale(*material, *texture);
    const int passCount = material->GetPassCount();
    for (int i = 0; i < passCount; ++i)
    {
        const int channels = material->SetPass(i, context);
        // A negative result means the pass could not be set, so it is skipped and the remaining
        // ones still run.
        if (channels < 0)
            continue;
        VertexDeclaration* declaration = GetDynamicVertexDeclaration(*device, SpriteVertexLayout(), uint32_t(channels));
        buffer->DrawChunk(chunk, uint32_t(channels), kSpriteVertexChannels, declaration, nullptr, 0);
    }
}

void BuildGUITextureNineSlice(const Rectf& rect, int32_t l, int32_t r, int32_t t, int32_t b, int32_t width,
                              int32_t height, ColorRGBA32 color, SpriteVertex* out)
{
    // Edges are rounded to whole pixels, not the size: x = 10.4 and width = 100.2 give left = 10
    // and right = 111. Two rectangles that share an edge thus meet without a gap.
    const float left = std::floor(rect.x + 0.5f);
    const float right = std::floor(rect.x + rect.width + 0.5f);
    const float bottom = std::floor(rect.y + 0.5f);
    const float top = std::floor(rect.y + rect.height + 0.5f);
    // At least 1, so a texture size of 0 cannot cause a division by zero below.
    const float w = float(std::max(width, 1));
    const float h = float(std::max(height, 1));
    // Borders keep their pixel size while the middle stretches. With left = 10, right = 111, l =
    // 16, r = 8 and w = 64, xs is 10, 26, 103, 111 and us is 0, 0.25, 0.875, 1.
    const float xs[4] = {left, left + float(l), right - float(r), right};
    const float ys[4] = {bottom, bottom + float(b), top - float(t), top};
    const float us[4] = {0.0f, float(l) / w, 1.0f - float(r) / w, 1.0f};
    const float vs[4] = {0.0f, float(b) / h, 1.0f - float(t) / h, 1.0f};
    // k % 4 is the column and k / 4 the row, the numbering the shared index table expects: k = 6
    // is column 2 of row 1.
    for (int k = 0; k < 16; ++k)
        out[k] = {xs[k % 4], ys[k / 4], 0.0f, color, us[k % 4], vs[k / 4]};
}

void GUITexture::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{131, "GUITexture"};
    info.facts.requiredComponents[0] = TypeOf<Transform>();
    // Drops the shared material reference when the class is cleaned up, so a later use creates the
    // material anew.
    info.cleanupCallback = &ForgetGUITextureMaterial;
    RegisterObjectClass<GUITexture>(registry, info);
}
