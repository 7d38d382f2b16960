#pragma once

#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Camera;
class Canvas;
class RectTransform;
class Transform;

// The point, in the element's local space, snapped to the pixel grid of its pixel-perfect canvas;
// unchanged for a world canvas, a canvas without pixel perfection or a root scale factor of 0.
Vector2f PixelAdjustPoint(const Vector2f& point, const Transform* element, const Canvas* canvas);
// The rectangle with each edge snapped on its own; (0, 0, 0, 0) without a RectTransform.
Rectf PixelAdjustRect(RectTransform* rect, const Canvas* canvas);
// Whether the screen position lies in the rectangle: through the camera's ray when there is a
// camera, else with the world corners taken as screen positions.
bool RectangleContainsScreenPoint(RectTransform* rect, const Vector2f& screenPoint, const Camera* camera);
// 0 inside the quadrilateral (even-odd rule) or on an edge, else the distance to the nearest edge.
float PointToQuadDistance(const Vector3f corners[4], float x, float y);
float PointToSegmentDistance(const Vector3f& point, const Vector3f& a, const Vector3f& b);
