#pragma once

#include <cstdint>

#include "Runtime/Foundation/Jobs/JobScheduler.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector4.h"

class MeshSharedState;
class PathCollection2D;
class Sprite;

// Draw modes of a sprite renderer.
enum SpriteDrawMode
{
    kSpriteDrawModeSimple = 0,
    kSpriteDrawModeSliced = 1,
    kSpriteDrawModeTiled = 2,
};

// Tile modes of the tiled draw mode.
enum SpriteTileMode
{
    kSpriteTileModeContinuous = 0,
    kSpriteTileModeAdaptive = 1,
};

// What a sprite renderer tells its game object after every refresh
// ("OnSpriteTilingPropertyChange"), for the 2D colliders that follow it.
struct SpriteTilingProperty
{
    Vector4f border;
    Vector2f pivot;
    Vector2f oldSize;
    Vector2f newSize;
    int drawMode = 0;
    bool adaptiveTiling = false;
    float adaptiveTilingThreshold = 0.0f;
};

// One cell of the 9-slice grid: id 3 * row + column (row 0 bottom, column 0 left).
struct SpriteTilingCell
{
    int id = 0;
    Vector2f sourceMin;
    Vector2f sourceSize;
    Vector2f destinationMin;
    Vector2f destinationSize;
};

constexpr int kMaxSpriteTilingCells = 9;

// The cells of a border (left, bottom, right, top) laid out from origin over
// size (a negative component mirrors that axis) for a sprite of spriteSize;
// returns the cell count.
int ComputeSpriteTilingCells(const Vector4f& border, const Vector2f& origin, const Vector2f& size,
                             const Vector2f& spriteSize, SpriteTilingCell* cells);
// The vertex and index counts of the cells' mesh.
void CountSpriteTilingGeometry(float threshold, int drawMode, bool adaptive, const SpriteTilingCell* cells,
                               int cellCount, uint32_t& vertexCount, uint32_t& indexCount);
// The tile size and (possibly fractional) tile counts of a cell.
void GetSpriteTileCount(const SpriteTilingCell& cell, int drawMode, bool adaptive, float threshold, Vector2f& tileSize,
                        Vector2f& tileCount);

// Writes the sliced or tiled mesh of the sprite into mesh data the caller took
// for writing (the call takes over that reference). True when a job was
// scheduled on the fence; false when one quad was written at once.
bool GenerateSpriteTiledMesh(JobGroupHandle& fence, MeshSharedState* mesh, const Vector2f& size, int drawMode,
                             bool adaptive, float threshold, const Sprite& sprite);

// Thresholds within 1e-6, everything else exactly equal.
bool SpriteTilingPropertiesEqual(const SpriteTilingProperty& a, const SpriteTilingProperty& b);

// Cuts the source paths (closed, in the sprite's local space) along the
// sprite's 9-slice grid and repeats them as the property's tiling does;
// the paths are appended to output when the fence completes.
void GenerateSpriteTiledColliderPaths(JobGroupHandle& fence, const SpriteTilingProperty& property,
                                      float pointMergeDistance, int minimumPathPoints,
                                      const PathCollection2D& sourcePaths, PathCollection2D& outputPaths);
