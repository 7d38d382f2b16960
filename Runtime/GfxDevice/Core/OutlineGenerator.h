#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Geometry/SpriteOutlineGenerator.h"

// The outlines of a sprite's pixels: closed outer boundaries ('+') and holes
// ('-') around the pixels whose alpha exceeds a tolerance, moved outwards,
// simplified to a detail and snapped to whole pixel coordinates. The tracing,
// offset and simplification are the outline services of the geometry code.
class OutlineGenerator
{
public:
    // pixels: width × height RGBA pixels, row by row. A negative detail asks
    // for the automatic one; otherwise detail is the fraction of points to
    // remove (mode 1 keeps at least 5). The outlines are appended.
    void Generate(const uint8_t* pixels, int32_t width, int32_t height, float detail, int32_t alphaTolerance,
                  bool holeDetection, int32_t extrude, float offsetDistance, int32_t simplificationMode);

    const std::vector<OutlineContour>& GetOutlines() const { return m_Outlines; }

private:
    SpriteOutlineGenerator m_Generator;
    std::vector<OutlineContour> m_Outlines;
};
