#pragma once

// The raw cube frames' scene: 2,000 unit cubes of 20 materials in a grid 60
// units ahead of a camera at the origin looking along +z, each cube's world
// matrix and each material's colour.

#include <cstdint>
#include <cstring>

namespace CubeFrame
{
constexpr int kCubes = 2000, kMaterials = 20, kColumns = 50;

// A unit cube: 8 corners, 12 triangles.
constexpr float kCorners[24] = {-0.5f, -0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, -0.5f,
                                -0.5f, -0.5f, 0.5f,  0.5f, -0.5f, 0.5f,  0.5f, 0.5f, 0.5f,  -0.5f, 0.5f, 0.5f};
constexpr uint16_t kTriangles[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                     3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};

inline void CubeWorld(int i, float out[16])
{
    const float x = (float(i % kColumns) - kColumns * 0.5f) * 1.5f;
    const float y = (float(i / kColumns) - float(kCubes / kColumns) * 0.5f) * 1.5f;
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, 60.0f, 1};
    memcpy(out, m, sizeof(m));
}

inline void MaterialColour(int m, float rgba[4])
{
    rgba[0] = float(m) / kMaterials;
    rgba[1] = 0.5f;
    rgba[2] = 1.0f - float(m) / kMaterials;
    rgba[3] = 1.0f;
}

// The camera's projection, 60 degrees vertically, before the device's own
// conventions.
inline void CameraProjection(float aspect, float out[16])
{
    const float f = 1.0f / 0.57735f, n = 0.3f, far = 1000.0f;
    const float projection[16] = {
        -f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (far + n) / (far - n), 1, 0, 0, -2 * far * n / (far - n), 0};
    memcpy(out, projection, sizeof(projection));
}
} // namespace CubeFrame
