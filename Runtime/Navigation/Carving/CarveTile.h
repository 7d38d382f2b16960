#pragma once

// One carving job's work: the baked tile with the shapes of the obstacles
// over it in, a new tile blob with their footprints (widened by the agent
// radius) cut out of the walkable polygons back.
#include <cstdint>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Navigation/Carving/CarvedTileWriter.h"
#include "Runtime/Navigation/Shapes/ObstacleShapes.h"

constexpr int32_t kCarveStatusCarved = 0;     // data may be null: nothing is left
constexpr int32_t kCarveStatusNothingCut = 1; // the baked tile stays
constexpr int32_t kCarveStatusNoTileData = 2; // the tile data is unusable

// writeFailed (when given) is set when the cut tile could not be written (no
// memory, or more than the tile format holds): the status is then 1 so that
// the baked tile stays instead of a hole.
int32_t CarveTile(uint8_t*& data, int32_t& size, const uint8_t* tileData, int32_t tileSize, const CarveShape* shapes,
                  int32_t count, float agentHeight, float agentRadius, float weldTolerance,
                  const Vector3f& surfacePosition, const Quaternionf& surfaceRotation, bool* writeFailed = nullptr,
                  CarvedTileAllocator allocate = &AllocateCarvedTile);
