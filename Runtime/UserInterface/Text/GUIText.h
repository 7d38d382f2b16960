#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/ScreenGUI/GUIElement.h"

class Font;
class GeneratedText;
class Material;

// Legacy screen-space text: the transform's position in viewport
// coordinates places it; drawn pixel-exactly at font size (pixel correct,
// the default) or scaled by the transform. Registered as "GUIText",
// namespace "TextRenderingPrivate", 132.
class GUIText : public GUIElement
{
    SORVI_DECLARE_OBJECT_CLASS(GUIText, GUIElement)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    GUIText(MemoryLabel label, ObjectCreationMode mode);
    void Reset() override;

    void Render(const Rectf& cameraRect, ShaderGlobalState& context) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;
    // The screen rectangle for a screen of the given size.
    Rectf GetScreenRectForScreen(float width, float height);

    Font* GetFont() const;
    // Both set, or both null (logged).
    bool GetFontAndMaterial(Font*& font, Material*& material) const;
    void SetMaterial(Material* material);
    void SetFont(Font* font);
    const String& GetText() const { return m_Text; }
    // The material in use: its own, else the font's, else the default font's.
    Material* GetMaterial() const;
    int32_t GetFontSize() const { return m_FontSize; }
    int32_t GetFontStyle() const { return m_FontStyle; }
    int16_t GetAlignment() const { return m_Alignment; }
    int16_t GetAnchor() const { return m_Anchor; }
    float GetLineSpacing() const { return m_LineSpacing; }
    float GetTabSize() const { return m_TabSize; }
    bool GetRichText() const { return m_RichText; }
    ColorRGBA32 GetColor() const { return m_Color; }
    Vector2f GetPixelOffset() const { return m_PixelOffset; }
    void SetText(const char* text) { m_Text = text; }
    void SetAnchor(int16_t anchor) { m_Anchor = anchor; }
    void SetAlignment(int16_t alignment) { m_Alignment = alignment; }
    void SetPixelCorrect(bool on) { m_PixelCorrect = on; }
    void SetPixelOffset(const Vector2f& offset) { m_PixelOffset = offset; }
    void SetFontSize(int32_t size) { m_FontSize = size; }
    void SetFontStyle(int32_t style) { m_FontStyle = style; }
    void SetColor(ColorRGBA32 color) { m_Color = color; }
    void SetRichText(bool on) { m_RichText = on; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    void SetTabSize(float size) { m_TabSize = size; }

    static void RegisterClass(TypeRegistry& registry);

private:
    // The generated text and its origin (ox, oy); null without one.
    GeneratedText* Generate(Font& font, Vector2f& origin);

    String m_Text;
    int16_t m_Anchor = 0;
    int16_t m_Alignment = 0;
    Vector2f m_PixelOffset{0, 0};
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    PPtr<Font> m_Font;
    PPtr<Material> m_Material;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    ColorRGBA32 m_Color{255, 255, 255, 255};
    bool m_PixelCorrect = true;
    bool m_RichText = true;
};
