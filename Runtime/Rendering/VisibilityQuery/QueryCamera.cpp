/*
 * Holds a query's camera and brings either form of input to one row-major clip matrix. SetMatrices
 * stores a finished matrix and clears unresolved, while ResolveParameters builds the matrix from
 * the view and volume values when that flag is set. Code that reads clip or position must call
 * ResolveParameters first.
 */
#include "Runtime/Rendering/VisibilityQuery/QueryCamera.h"

#include <cstring>

namespace
{
void Transpose(const float* in, float* out)
{
    // The copy lets in and out be the same array, as both callers here pass them.
    float copy[16];
    std::memcpy(copy, in, sizeof copy);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[4 * i + j] = copy[4 * j + i];
}
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
} // namespace

void QueryCamera::Init()
{
    std::memset(this, 0, sizeof *this);
    std::memcpy(clip, kIdentity, sizeof clip);
    std::memcpy(view, kIdentity, sizeof view);
}

void QueryCamera::SetMatrices(const float* clipMatrix, Vec3 cameraPosition, int mode, int alreadyRowMajor)
{
    std::memcpy(clip, clipMatrix, sizeof clip);
    if (alreadyRowMajor == 0)
        Transpose(clip, clip);
    // Averaging rows 2 and 3 sends z = -w to 0 and leaves z = w at w. It needs row-major order, so
    // it follows the transpose.
    if (mode == 1)
        for (int j = 0; j < 4; ++j)
            clip[8 + j] = (clip[8 + j] + clip[12 + j]) * 0.5f;
    position = cameraPosition;
    depthMode = mode;
    unresolved = 0;
}

void QueryCamera::SetExtraPlanes(const Vec4* planes, int count)
{
    // The count must stay within 0 to 16; with the six view planes that fills a frustum's 22
    // slots.
    std::memcpy(extraPlanes, planes, sizeof(Vec4) * count);
    extraPlaneCount = count;
}

void QueryCamera::ResolveParameters()
{
    if (unresolved == 0)
        return;
    float v[16];
    std::memcpy(v, view, sizeof v);
    if (viewLayout == 0)
        Transpose(v, v);
    const float p0 = volume[0], p1 = volume[1], p2 = volume[2], p3 = volume[3], p4 = volume[4], p5 = volume[5];
    // Clip w is view z. With near 1 and far 3, clip z is 1.5z - 1.5, which gives 0 at the near
    // plane and 3, equal to w, at the far one.
    const float projection[16] = {2 * p4 / (p1 - p0),
                                  0,
                                  (p0 + p1) / (p1 - p0),
                                  0,
                                  0,
                                  2 * p4 / (p2 - p3),
                                  (p2 + p3) / (p2 - p3),
                                  0,
                                  0,
                                  0,
                                  p5 / (p5 - p4),
                                  -p4 * p5 / (p5 - p4),
                                  0,
                                  0,
                                  1,
                                  0};
    Multiply4(clip, v, projection);
    float inverse[16];
    Inverse4(v, inverse);
    position = {inverse[3], inverse[7], inverse[11]};
    unresolved = 0;
}
