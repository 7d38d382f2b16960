#pragma once

#include <cstddef>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Memory/LabelledStlAllocator.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Registry/Seam.h"

class Sprite;
class PathCollection2D;

// A sprite's physics shape, from the sprite code above geometry, which
// installs it: the outline the sprite generates into the collection.
class SpriteShapeSourceInterface
{
public:
    virtual void GenerateOutline(Sprite& sprite, float detail, unsigned char alphaTolerance, bool holeDetection,
                                 PathCollection2D& paths) = 0;

protected:
    ~SpriteShapeSourceInterface() = default;
};

// Without sprites there is no outline: the collection stays empty.
class NullSpriteShapeSourceInterface final : public SpriteShapeSourceInterface
{
public:
    void GenerateOutline(Sprite&, float, unsigned char, bool, PathCollection2D&) override {}
};

Seam<SpriteShapeSourceInterface>& SpriteShapeSourceSeam();

// A list of closed 2D polygons (paths): the shape of 2D polygon colliders and
// of a sprite's physics shape. What the paths mean (winding, holes) is up to
// their producers and consumers. A new collection holds one path, the square
// (−1, −1), (−1, 1), (1, 1), (1, −1).
class PathCollection2D
{
public:
    using Path = DynamicArray<Vector2f>;

    PathCollection2D();
    PathCollection2D(const PathCollection2D& other);
    PathCollection2D& operator=(const PathCollection2D& other);

    size_t GetPathCount() const { return m_Paths.size(); }
    const Path& GetPath(size_t index) const { return m_Paths[index]; }
    size_t GetTotalPointCount() const;

    void MakeDefaultSquare();
    // Destroys the paths from index count on, or appends empty paths.
    void SetPathCount(size_t count);
    // Index 0 of an empty collection creates the path; any other index outside
    // the paths logs an error and changes nothing.
    void SetPath(int index, const Path& points);
    // One path holding the points.
    void SetPoints(const Vector2f* points, size_t count);
    // One path of cornerCount corners on the ellipse, starting at its top and
    // running clockwise when y points up.
    void MakeEllipse(int cornerCount, const Vector2f& radii, const Vector2f& center);
    // The sprite's physics shape with the offset added to every point, from
    // the sprite code (SpriteShapeSourceSeam).
    void GenerateFromSprite(Sprite* sprite, const Vector2f& offset, float detail, unsigned char alphaTolerance,
                            bool holeDetection);
    // Points with an infinite or NaN coordinate become (0, 0).
    void ReplaceNonFinitePoints();
    void Clear() { m_Paths.clear(); }

    // Adds the offset to every point of every path (nothing for a zero offset).
    void Offset(const Vector2f& offset);

private:
    std::vector<Path, LabelledStlAllocator<Path, kMemSTL>> m_Paths;
};
