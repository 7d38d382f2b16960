#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/ScreenGUI/GUIElement.h"

class Texture;
class TypeRegistry;

// A texture drawn over a camera's image: world x and y (0..1 across the
// camera rectangle) place it, world scale sizes it, plus a pixel inset; the
// borders are not stretched. Registered as "GUITexture", 131.
class GUITexture : public GUIElement
{
    SORVI_DECLARE_OBJECT_CLASS(GUITexture, GUIElement)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    GUITexture(MemoryLabel label, ObjectCreationMode mode);

    void Reset() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;

    void Render(const Rectf& cameraRect, ShaderGlobalState& context) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;
    // Draws the texture into the rectangle (pixels of the current projection).
    void DrawRect(const Rectf& rect, ShaderGlobalState& context);
    // Takes the texture's "_MainTex" scale from the remembered size.
    void UpdateMaterialProperties();

    Texture* GetTexture() const;
    void SetTexture(Texture* texture);
    ColorRGBA GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA& color);
    Rectf GetPixelInset() const { return m_PixelInset; }
    void SetPixelInset(const Rectf& inset) { m_PixelInset = inset; }
    // Left, right, top, bottom.
    void SetBorders(int32_t left, int32_t right, int32_t top, int32_t bottom);
    int32_t GetLeftBorder() const { return m_LeftBorder; }
    int32_t GetRightBorder() const { return m_RightBorder; }
    int32_t GetTopBorder() const { return m_TopBorder; }
    int32_t GetBottomBorder() const { return m_BottomBorder; }

    static void RegisterClass(TypeRegistry& registry);

private:
    // Remembers the texture's size and mip limit; true when they changed.
    bool RememberTextureSize(const Texture& texture);

    PPtr<Texture> m_Texture;
    ColorRGBA m_Color{0.5f, 0.5f, 0.5f, 0.5f};
    Rectf m_PixelInset{0, 0, 0, 0};
    int32_t m_LeftBorder = 0;
    int32_t m_RightBorder = 0;
    int32_t m_TopBorder = 0;
    int32_t m_BottomBorder = 0;
    int32_t m_TextureWidth = 0;
    int32_t m_TextureHeight = 0;
    int32_t m_TextureLimit = 0;
};

struct SpriteVertex;
// The sixteen vertices of the nine-slice rectangle (rows from the bottom).
void BuildGUITextureNineSlice(const Rectf& rect, int32_t left, int32_t right, int32_t top, int32_t bottom,
                              int32_t textureWidth, int32_t textureHeight, ColorRGBA32 color, SpriteVertex* out);
