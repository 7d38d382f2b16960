#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/Vector3.h"

// Merges vertices of bit-identical positions in place, before a collision
// mesh is built: positions are compacted (unique ones in the order of their
// first occurrence), remap receives each input vertex's new index, and the
// 16-bit indices are rewritten. True when a vertex was merged; false when
// all were distinct (positions and indices unchanged, remap the identity)
// or when there are more than 65,536 vertices (logged, nothing changed).
// A NaN component never matches, so such vertices stay apart.
bool WeldVertexPositions(DynamicArray<Vector3f>& positions, DynamicArray<uint16_t>& indices,
                         DynamicArray<uint16_t>& remap);
