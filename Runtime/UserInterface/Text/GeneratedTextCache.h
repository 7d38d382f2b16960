#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Objects/PPtr.h"

class Font;
class FontImpl;
class Mesh;

// The time manager's rendered-frame count (0 without a time manager).
int32_t CurrentRenderedFrame();

// The settings a laid-out text is requested by.
struct GeneratedTextKey
{
    const uint16_t* text = nullptr;
    size_t length = 0;
    FontImpl* font = nullptr; // null: the default font
    int32_t anchor = 0;       // 0..8, or 9 for any
    int32_t alignment = 0;    // 0 left, 1 centre, 2 right, 3 the anchor's column
    float wrapWidth = 0.0f;
    float tabSize = 4.0f;
    float lineSpacing = 1.0f;
    bool richText = false;
    bool pixelCorrect = false;
    ColorRGBA32 color{255, 255, 255, 255};
    float pixelsPerUnit = 1.0f;
    int32_t fontSize = 0;
    int32_t fontStyle = 0;
};

// A cached laid-out text with its mesh (positions, colours, uv0; one
// submesh per material slot) and cursor positions (y-down).
class GeneratedText
{
public:
    ~GeneratedText();
    // Null once the mesh object is gone (shut-down destroys every object).
    Mesh* GetMesh() const;
    const Rectf& GetTextRect() const { return m_Rect; }
    float GetWidth() const { return m_Rect.width; }
    float GetHeight() const { return m_Rect.height; }
    const std::vector<Vector2f>& GetCursorPositions() const { return m_Cursors; }

    Vector2f GetAnchoredOffset(const Rectf& rect) const;
    Vector2f GetCursorPosition(const Rectf& rect, int32_t index) const;
    int32_t GetCursorIndex(const Rectf& rect, const Vector2f& point) const;

private:
    friend GeneratedText* GetGeneratedText(const GeneratedTextKey& key);
    friend void PurgeUnusedGeneratedTexts();
    bool Matches(const GeneratedTextKey& key, int32_t fontID) const;
    void Generate();

    PPtr<Mesh> m_Mesh;
    PPtr<Font> m_Font;
    Rectf m_Rect;
    int32_t m_Anchor = 0;
    bool m_PixelCorrect = false;
    float m_WrapWidth = 0.0f;
    int32_t m_Alignment = 0;
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    bool m_RichText = false;
    int32_t m_FontSize = 0;
    float m_PixelsPerUnit = 1.0f;
    int32_t m_FontStyle = 0;
    ColorRGBA32 m_Color;
    std::vector<uint16_t> m_Text;
    std::vector<Vector2f> m_Cursors;
    int32_t m_LastUsedFrame = 0;
};

// The record for the settings, laid out on a miss; null only when there is
// no font at all (logged once).
GeneratedText* GetGeneratedText(const GeneratedTextKey& key);
// Destroys every record.
void DropAllGeneratedTexts();
// Destroys the records last used more than 5 rendered frames ago.
void PurgeUnusedGeneratedTexts();
size_t GetGeneratedTextCount();
// Vertex channels of cached text meshes: position, colour, uv0.
constexpr uint32_t kTextVertexChannels = 13;
uint32_t GetTextVertexFormat();
