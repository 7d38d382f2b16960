#pragma once

#include "Runtime/Foundation/Geometry/AABB.h"

class GameObject;

// The world bounds of the game object's first renderer; false with the zero
// box when it has none or the renderer reports no bounds (zero extents).
bool GetRendererWorldAABB(const GameObject& gameObject, AABB& outBounds);
// The renderer's local bounds in the game object's own space (those of a
// statically batched renderer are brought from its batch root's space); false
// with the zero box as above.
bool GetRendererLocalAABB(const GameObject& gameObject, AABB& outBounds);
