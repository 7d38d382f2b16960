/*
 * Places a text on screen from its transform, draws it, and reports the rectangle it covers.
 * Render and GetScreenRectForScreen both obtain the laid-out text and its origin from Generate,
 * then apply the same placement, one as matrices and the other as arithmetic; a change to one has
 * to be made in the other. Placement has two modes: whole pixels with an offset, or a unit square
 * scaled by the transform. A missing font or material is replaced from the default font, and
 * drawing is skipped when that fails too.
 */
#include "Runtime/UserInterface/Text/GUIText.h"

#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/UTF8.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Camera/DeviceScopes.h"
#include "Runtime/Rendering/Mesh/DrawRoutines.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Shell/Window/ScreenManager.h"
#include "Runtime/UserInterface/Text/Font.h"
#include "Runtime/UserInterface/Text/GeneratedTextCache.h"

namespace
{
// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2. Positions on either side of zero
// thus snap in the same direction.
float Round(float v)
{
    return std::floor(v + 0.5f);
}
} // namespace

GUIText::GUIText(MemoryLabel label, ObjectCreationMode mode) : GUIElement(label, mode), m_Text(kMemString) {}

// The quoted names identify the fields in stored data, so renaming one would cut it off from data
// already written.
template <class TransferFunction> void GUIText::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_PixelOffset, "m_PixelOffset");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    StoredColor32 stored{m_Color};
    transfer.Transfer(stored, "m_Color");
    transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
    transfer.Transfer(m_RichText, "m_RichText");
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(GUIText)

void GUIText::Reset()
{
    Super::Reset();
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
    m_Anchor = 0;
    m_Alignment = 0;
    m_PixelOffset = Vector2f(0, 0);
    m_PixelCorrect = true;
}

void GUIText::SetMaterial(Material* material)
{
    m_Material = PPtr<Material>(material);
}

void GUIText::SetFont(Font* font)
{
    m_Font = PPtr<Font>(font);
}

// The default font's material comes in only by way of GetFont, when no font of its own resolves.
Material* GUIText::GetMaterial() const
{
    if (Material* material = m_Material.Resolve())
        return material;
    Font* font = GetFont();
    return font != nullptr ? font->GetMaterial() : nullptr;
}

Font* GUIText::GetFont() const
{
    Font* font = m_Font.Resolve();
    return font != nullptr ? font : GetDefaultFont();
}

// Font and material are filled in separately. A font without a material keeps its place and takes
// the default font's material; a material without a font is kept and used with the default font.
bool GUIText::GetFontAndMaterial(Font*& font, Material*& material) const
{
    font = m_Font.Resolve();
    material = m_Material.Resolve();
    if (material == nullptr && font != nullptr)
        material = font->GetMaterial();
    if (font != nullptr && material != nullptr)
        return true;
    Font* fallback = GetDefaultFont();
    if (fallback == nullptr)
        LogString("Couldn't load default font!");
    else if (fallback->GetMaterial() == nullptr)
        LogString("Couldn't load default font material!");
    // A half-found pair is cleared as well, so a caller never sees a font without a material after
    // false.
    if (fallback == nullptr || fallback->GetMaterial() == nullptr)
    {
        font = nullptr;
        material = nullptr;
        return false;
    }
    if (font == nullptr)
        font = fallback;
    if (material == nullptr)
        material = fallback->GetMaterial();
    return true;
}

// Builds the cache key from all the settings that shape the text and derives the origin from the
// result. The key points into the local UTF-16 buffer, so it must not be kept beyond this call.
// Wrap width and pixels per unit stay at the key's defaults.
GeneratedText* GUIText::Generate(Font& font, Vector2f& origin)
{
    DynamicArray<uint16_t> text{kMemUTF16String};
    ConvertUTF8StringToUTF16(m_Text, text);
    GeneratedTextKey key;
    key.text = text.Data();
    key.length = text.Size();
    key.font = &font.GetImpl();
    key.anchor = m_Anchor;
    key.alignment = m_Alignment;
    key.tabSize = m_TabSize;
    key.lineSpacing = m_LineSpacing;
    key.richText = m_RichText;
    key.pixelCorrect = m_PixelCorrect;
    key.color = m_Color;
    key.fontSize = m_FontSize;
    key.fontStyle = m_FontStyle;
    GeneratedText* generated = GetGeneratedText(key);
    if (generated == nullptr)
        return nullptr;
    const float w = generated->GetWidth(), h = generated->GetHeight();
    // The rectangle is made from the text's own size, so the origin depends on the text and its
    // anchor but not on the screen.
    origin = generated->GetAnchoredOffset(Rectf(0, 0, -w, 2 * h));
    // Alignment 1 shifts the origin by half the width and 2 by the full width. In pixel-correct
    // mode the half is rounded so that an odd width adds no half pixel: 101 gives 50.5, then 51.
    if (m_Alignment == 1)
        origin.x += m_PixelCorrect ? Round(w / 2) : w / 2;
    else if (m_Alignment == 2)
        origin.x += w;
    return generated;
}

void GUIText::Render(const Rectf& cameraRect, ShaderGlobalState& context)
{
    Font* font = nullptr;
    Material* material = nullptr;
    GfxDevice* device = GetGfxDevice();
    if (m_Text.Empty() || device == nullptr || !GetFontAndMaterial(font, material))
        return;
    Vector2f origin;
    GeneratedText* generated = Generate(*font, origin);
    Mesh* mesh = generated != nullptr ? generated->GetMesh() : nullptr;
    // All early returns come before the matrices are saved, so once they are changed the function
    // always reaches Restore.
    if (mesh == nullptr || mesh->GetTotalPrimitiveCount() == 0)
        return;
    SavedDeviceMatrices saved;
    saved.Save(*device);
    const Transform* transform = GetTransform();
    Vector3f p = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    p.z = 0;
    Matrix4x4f matrix;
    if (!m_PixelCorrect)
    {
        const Vector3f s = transform != nullptr ? transform->GetLossyScale() : Vector3f(1, 1, 1);
        const float pixelScale = font->GetImpl().GetPixelScale();
        // With a pixel scale of 0.1 and a transform scale of 1, sx is 0.005, so text 40 units wide
        // covers 0.2 of the view's width. The minus in sy turns the text's downward y into the
        // view's upward y.
        const float sx = pixelScale * 0.05f * s.x, sy = pixelScale * -0.05f * s.y;
        Matrix4x4f projection;
        // The view is a unit square here, so the transform's position is used directly as a
        // fraction of it. The pixel offset plays no part in this mode.
        projection.SetOrtho(0, 1, 0, 1, -1, 100);
        device->SetProjectionMatrix(&projection);
        matrix.SetTranslate(Vector3f(sx * origin.x + p.x, p.y - origin.y * sy, 0));
        matrix.Scale(Vector3f(sx, sy, 1));
    }
    else
    {
        LoadOrthoRect(Rectf(0, 0, cameraRect.width, cameraRect.height), *device, false);
        // Rounding the sum, not its parts, puts the text on a whole pixel: a width of 801 at
        // position 0.5 with no offset gives 400.5, then 401.
        matrix.SetTranslate(Vector3f(Round(cameraRect.width * p.x + m_PixelOffset.x),
                                     Round(cameraRect.height * p.y + m_PixelOffset.y), 0));
        matrix.Scale(Vector3f(1, -1, 1));
        // This move happens inside the flipped space, so -origin.y ends up as +origin.y on screen,
        // as GetScreenRectForScreen adds it.
        matrix.Translate(Vector3f(origin.x, -origin.y, 0));
    }
    // The placement travels in the view matrix, so the cached mesh itself is not altered.
    device->SetViewMatrix(&matrix);
    for (int pass = 0; pass < material->GetPassCount(); ++pass)
        if (material->SetPass(pass, context) >= 0)
            for (size_t subset = 0; subset < mesh->GetSubMeshCount(); ++subset)
                DrawMeshBuffersAndSubset(GetTextVertexFormat(), *mesh, int(subset), nullptr);
    saved.Restore();
}

// Only the size of the camera rectangle counts; its x and y are not added to the result.
Rectf GUIText::GetScreenRect(const Rectf& cameraRect)
{
    return GetScreenRectForScreen(cameraRect.width, cameraRect.height);
}

// Needs a font but no material, so text that Render cannot draw may still have a rectangle. Empty
// text, no font or no generated text gives a zero rectangle.
Rectf GUIText::GetScreenRectForScreen(float W, float H)
{
    Font* font = GetFont();
    if (m_Text.Empty() || font == nullptr)
        return Rectf(0, 0, 0, 0);
    Vector2f origin;
    GeneratedText* generated = Generate(*font, origin);
    if (generated == nullptr)
        return Rectf(0, 0, 0, 0);
    const float w = generated->GetWidth(), h = generated->GetHeight();
    const Transform* transform = GetTransform();
    const Vector3f p = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    Rectf rect;
    if (!m_PixelCorrect)
    {
        const Vector3f s = transform != nullptr ? transform->GetLossyScale() : Vector3f(1, 1, 1);
        const float pixelScale = font->GetImpl().GetPixelScale();
        const float sx = pixelScale * 0.05f * s.x, sy = pixelScale * -0.05f * s.y;
        rect = Rectf((sx * origin.x + p.x) * W, (-origin.y * sy + p.y) * H, sx * w * W, sy * h * H);
    }
    else
        rect = Rectf(origin.x + Round(W * p.x + m_PixelOffset.x), origin.y + Round(H * p.y + m_PixelOffset.y), w, -h);
    // Text extends downwards from its origin, so the height usually comes out negative. The
    // rectangle is turned to start at its lower edge: y 300 with height -20 becomes y 280 with
    // height 20.
    if (rect.height < 0)
    {
        rect.y += rect.height;
        rect.height = -rect.height;
    }
    return rect;
}

void GUIText::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<GUIText>(registry, ObjectClassInfo{132, "GUIText", "TextRenderingPrivate"});
}
