#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/UserInterface/Text/RichText.h"

class FontImpl;

// The text and UI vertex scripts also see (60 bytes).
struct UIVertex
{
    Vector3f position{0, 0, 0};
    Vector3f normal{0, 0, -1};
    ColorRGBA32 color{255, 255, 255, 255};
    Vector2f uv0{0, 0};
    Vector2f uv1{0, 0};
    Vector4f tangent{1, 0, 0, -1};
};
static_assert(sizeof(UIVertex) == 60);
// Cursor position and width of one character (12 bytes).
struct UICharInfo
{
    Vector2f cursorPos;
    float charWidth;
};
static_assert(sizeof(UICharInfo) == 12);
// One line: first character, height, top y, leading (16 bytes).
struct UILineInfo
{
    int32_t startCharIdx;
    int32_t height;
    float topY;
    float leading;
};
static_assert(sizeof(UILineInfo) == 16);

// The most characters one layout holds (16382 x 4 + 4 vertices fit 16-bit indices).
constexpr int32_t kMaxTextCharacters = 16382;
constexpr int kTextMaterialSlots = 8;

struct TextMeshSettings
{
    const uint16_t* text = nullptr;
    size_t length = 0;
    FontImpl* font = nullptr;
    ColorRGBA32 color{255, 255, 255, 255};
    int32_t size = 0;
    float scale = 1.0f;
    float maxWidth = 0.0f;
    float maxHeight = 3.402823466e+38f;
    bool richText = false;
    int32_t style = 0;
    float lineSpacing = 1.0f;
    int32_t alignment = 0;
    int32_t tabSize = 4;
    bool pixelRounding = false;
    float pixelsPerUnit = 1.0f;
    float sizeRatio = 1.0f;
    bool swizzleColors = false;
    bool generateOutOfBounds = false;
    bool alignByGeometry = false;
};

// The one layout pass of every text: lays a UTF-16 text out into quads (one
// per character, zero-area for whitespace, breaks and markup), per-material
// index lists, cursor positions, widths and line records, in a y-down space.
// Construct, Prepare, Generate once, read, destroy.
class TextMeshGenerator
{
public:
    // The vertex array is the caller's, pre-sized; it is written in place.
    TextMeshGenerator(const TextMeshSettings& settings, DynamicArray<UIVertex>& vertices);

    bool Prepare();
    bool Generate(int32_t& overrideFlags);

    Rectf GetTextRect() const;
    int32_t GetVertexCount() const { return m_Write; }
    int32_t GetCharacterLimit() const { return m_Limit; }
    const std::vector<Vector2f>& GetCursorPositions() const { return m_Cursors; }
    const std::vector<float>& GetWidths() const { return m_Widths; }
    const std::vector<UILineInfo>& GetLines() const { return m_Lines; }
    const std::vector<uint16_t>& GetIndices(int slot) const { return m_Indices[slot]; }
    // Reserves room for the slot-0 list (the cache's 6 indices per character).
    void ReserveSlot0(size_t count) { m_Indices[0].reserve(count); }
    int32_t GetMaterialCount() const { return m_MaterialCount; }
    const std::vector<RichTextTag>& GetTags() const { return m_Tags; }

    float RoundToPixel(float v) const;
    float SizeScale(float size) const;

private:
    float MetricAscent(float size) const;
    float MetricDescent(float size) const;
    float MetricLineSpacing(float size) const;
    float ScaledMetric(float value, float size) const;

    bool ApplyTags();
    bool AddCharacter(uint16_t c);
    void AddSpace();
    bool AddTab();
    bool BreakLine();
    bool WrapLine();
    bool FinishLine(int32_t first, int32_t end, float& offset);
    void AlignLine(int32_t first, int32_t lastMeasured, int32_t lastMoved);
    void ZeroQuad(float x, float y);
    void AddQuadIndices(int slot);
    void StartWordIfNeeded();

    TextMeshSettings m_Settings;
    std::vector<uint16_t> m_Text;
    DynamicArray<UIVertex>& m_Vertices;
    std::vector<TextFormat> m_Formats;
    std::vector<RichTextTag> m_Tags;
    std::vector<uint16_t> m_Indices[kTextMaterialSlots];
    std::vector<Vector2f> m_Cursors;
    std::vector<float> m_Widths;
    std::vector<float> m_CharSizes;
    std::vector<UILineInfo> m_Lines;
    int32_t m_PixelSize = 0;
    int32_t m_MaterialCount = 1;
    int32_t m_Limit = 0;
    int32_t m_Write = 0; // vertices written
    float m_SpaceAdvance = 4.0f;
    float m_TabWidth = 0.0f;
    bool m_Fits = true;
    float m_MinY = 0.0f, m_MaxY = 0.0f, m_Widest = 0.0f;
    // Line state.
    float m_PenX = 0.0f, m_PenY = 0.0f;
    int32_t m_Index = 0;
    int32_t m_LineStart = 0;
    int32_t m_WordStart = 0;
    float m_WordStartX = 0.0f;
    int32_t m_LastVisible = -1;
    int32_t m_Whitespace = 0;
    float m_LineWidth = 0.0f;
    float m_WordWidth = 0.0f;
    float m_PrevDescent = 0.0f;
    size_t m_NextTag = 0;
    int32_t m_PrevChar = -1;
    int32_t* m_OverrideFlags = nullptr;
};
