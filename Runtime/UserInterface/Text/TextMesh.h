#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"

class Font;
class Mesh;

// Text as geometry in the scene: a hidden mesh built from a generated text
// in local space, handed to the game object's MeshRenderer. Registered as
// "TextMesh", namespace "TextRenderingPrivate", 102.
class TextMesh : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(TextMesh, Component)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    TextMesh(MemoryLabel label, ObjectCreationMode mode);
    void Reset() override;
    void BeforeDestroy() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;

    Mesh* GetMesh();
    Font* GetFont() const;
    void UpdateMesh();
    void SetupMeshRenderer();
    // How many times the mesh was rebuilt.
    int32_t GetRebuildCount() const { return m_RebuildCount; }
    // Every TextMesh rebuilds (the font textures changed).
    static void UpdateAllTextMeshes();

    const String& GetText() const { return m_Text; }
    int32_t GetFontSize() const { return m_FontSize; }
    int32_t GetFontStyle() const { return m_FontStyle; }
    int16_t GetAlignment() const { return m_Alignment; }
    int16_t GetAnchor() const { return m_Anchor; }
    float GetOffsetZ() const { return m_OffsetZ; }
    float GetCharacterSize() const { return m_CharacterSize; }
    float GetLineSpacing() const { return m_LineSpacing; }
    float GetTabSize() const { return m_TabSize; }
    bool GetRichText() const { return m_RichText; }
    ColorRGBA32 GetColor() const { return m_Color; }
    void SetText(const char* text);
    void SetFont(Font* font);
    void SetFontSize(int32_t size);
    void SetFontStyle(int32_t style);
    void SetAlignment(int16_t alignment);
    void SetAnchor(int16_t anchor);
    void SetOffsetZ(float offset);
    void SetCharacterSize(float size);
    void SetLineSpacing(float spacing);
    void SetTabSize(float size);
    void SetRichText(bool on);
    void SetColor(ColorRGBA32 color);

    // Sets the stored fields without rebuilding (for writers of stored data,
    // before the object is loaded).
    void SetStoredFields(const char* text, int16_t anchor, float characterSize, ColorRGBA32 color);

    static void RegisterClass(TypeRegistry& registry);

private:
    template <class T> void SetAndRebuild(T& field, const T& value);

    String m_Text;
    float m_OffsetZ = 0.0f;
    float m_CharacterSize = 1.0f;
    float m_LineSpacing = 1.0f;
    int16_t m_Anchor = 0;
    int16_t m_Alignment = 0;
    float m_TabSize = 4.0f;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    bool m_RichText = true;
    PPtr<Font> m_Font;
    ColorRGBA32 m_Color{255, 255, 255, 255};
    PPtr<Mesh> m_Mesh;
    int32_t m_RebuildCount = 0;
};
