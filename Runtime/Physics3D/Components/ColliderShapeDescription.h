#pragma once

#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"

// The world-space shape of a mesh, box, sphere or capsule collider; false for
// any other component and for a mesh collider without a mesh.
bool DescribeColliderShapeOf(Component& component, ColliderShapeDescription& description);
