#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Objects/PPtr.h"

class PathCollection2D;
class Texture2D;

// The parameters of the sprite outline driver (the outline output so far).
struct SpriteOutlineRequest
{
    PPtr<Texture2D> texture;
    float pixelsPerUnit = 100.0f;
    // The sprite's rectangle in the texture, in pixels.
    Rectf rect;
    // The pivot's offset from the rect's centre, in pixels.
    Vector2f offset;
    // 0..1; negative lets the tracer choose its reduction.
    float detail = 0.0f;
    uint8_t alphaTolerance = 0;
    bool holeDetection = false;
    // 0 is taken as 1, values above 32 as 32.
    unsigned extrude = 1;
    int tracerFlag = 1;
    // Receives one path per traced contour, in pixels relative to the pivot.
    PathCollection2D* outlines = nullptr;
};

// Cuts the sprite's rectangle out of its texture and traces its outlines.
void GenerateSpriteOutline(const SpriteOutlineRequest& request);
