#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/UserInterface/Text/TextMeshGenerator.h"

class FontImpl;

// The generation settings of a script text generator, in argument order.
struct TextGenerationSettings
{
    String text;
    FontImpl* font = nullptr;
    ColorRGBA32 color{255, 255, 255, 255};
    int32_t fontSize = 0;
    float scaleFactor = 1.0f;
    float lineSpacing = 1.0f;
    int32_t fontStyle = 0;
    bool richText = false;
    bool resizeForBestFit = false;
    int32_t minSize = 0;
    int32_t maxSize = 0;
    int32_t verticalOverflow = 0;   // 1 overflow, otherwise truncate
    int32_t horizontalOverflow = 0; // 1 overflow, otherwise wrap
    bool updateBounds = false;
    int32_t anchor = 0;
    Vector2f extents{0, 0};
    Vector2f pivot{0, 0};
    bool swizzleColors = false;
    bool generateOutOfBounds = false;
    bool alignByGeometry = false;
};

// Error bits of a population.
enum TextGeneratorError : int32_t
{
    kTextGeneratorSizeIgnored = 1,
    kTextGeneratorStyleIgnored = 2,
    kTextGeneratorNoFont = 4
};

// The native side of the script TextGenerator: lays a text out (several
// times for best fit), places it in the extents by anchor and pivot, y up.
class TextGenerator
{
public:
    void Populate(const TextGenerationSettings& settings, int32_t& error);

    bool IsPopulated() const { return m_Populated; }
    const DynamicArray<UIVertex>& GetVertices() const { return m_Vertices; }
    const DynamicArray<UICharInfo>& GetCharacters() const { return m_Characters; }
    const DynamicArray<UILineInfo>& GetLines() const { return m_Lines; }
    Vector2f GetExtents() const { return m_Extents; }
    int32_t GetVertexCount() const { return m_Populated ? m_VertexCount : 0; }
    int32_t GetFontSizeUsedForBestFit() const { return m_FontSizeUsedForBestFit; }

private:
    DynamicArray<UIVertex> m_Vertices{kMemDynamicArray};
    DynamicArray<UICharInfo> m_Characters{kMemDynamicArray};
    DynamicArray<UILineInfo> m_Lines{kMemDynamicArray};
    bool m_Populated = false;
    Vector2f m_Extents{0, 0};
    int32_t m_VertexCount = 0;
    int32_t m_FontSizeUsedForBestFit = 0;
};
