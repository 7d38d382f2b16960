/*
 * Runs the sprite outline tracer over raw pixel bytes and gathers its contours, so that outlines
 * from successive calls accumulate in one list.
 */
#include "Runtime/GfxDevice/Core/OutlineGenerator.h"

#include <algorithm>

static_assert(sizeof(ColorRGBA32) == 4, "outline pixels are read as four bytes, alpha last");

void OutlineGenerator::Generate(const uint8_t* pixels, int32_t width, int32_t height, float detail,
                                int32_t alphaTolerance, bool holeDetection, int32_t extrude, float offsetDistance,
                                int32_t simplificationMode)
{
    const uint8_t tolerance = static_cast<uint8_t>(std::clamp(alphaTolerance, 0, 255));
    // The tolerance is clamped before narrowing: 300 becomes 255, whereas a bare cast would wrap
    // it to 44.
    m_Generator.Generate(reinterpret_cast<const ColorRGBA32*>(pixels), width, height, detail, tolerance, holeDetection,
                         extrude, offsetDistance, simplificationMode);
    const std::vector<OutlineContour>& traced = m_Generator.GetContours();
    // Copy before clearing, since traced refers to the generator's own contours.
    m_Outlines.insert(m_Outlines.end(), traced.begin(), traced.end());
    m_Generator.Clear();
}
