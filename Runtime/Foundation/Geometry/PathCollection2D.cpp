/*
 * Holds a shape as a list of 2D point paths and fills it with a default square, given points, an
 * ellipse or a sprite's outline. The methods that fill the whole shape first cut the list down to
 * one path or none, while SetPath replaces a single path. GenerateFromSprite has the outline
 * written into this object through an interface and then shifts it with Offset.
 */
#include "Runtime/Foundation/Geometry/PathCollection2D.h"

#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/FloatConversion.h"

PathCollection2D::PathCollection2D()
{
    MakeDefaultSquare();
}

PathCollection2D::PathCollection2D(const PathCollection2D& other) : m_Paths(other.m_Paths) {}

PathCollection2D& PathCollection2D::operator=(const PathCollection2D& other)
{
    // Without this test, self-assignment would clear the source before it is copied.
    if (this != &other)
    {
        // Copy-constructed paths keep the labels of the originals.
        m_Paths.clear();
        m_Paths.assign(other.m_Paths.begin(), other.m_Paths.end());
    }
    return *this;
}

size_t PathCollection2D::GetTotalPointCount() const
{
    size_t total = 0;
    for (const Path& path : m_Paths)
        total += path.Size();
    return total;
}

void PathCollection2D::MakeDefaultSquare()
{
    SetPathCount(1);
    Path& path = m_Paths[0];
    path.ClearDealloc();
    path.Reserve(4);
    path.PushBack(Vector2f(-1, -1));
    path.PushBack(Vector2f(-1, 1));
    path.PushBack(Vector2f(1, 1));
    path.PushBack(Vector2f(1, -1));
}

// Paths are dropped from the end, and the remaining ones keep their points. Added paths start
// empty.
void PathCollection2D::SetPathCount(size_t count)
{
    if (count < m_Paths.size())
        m_Paths.erase(m_Paths.begin() + static_cast<ptrdiff_t>(count), m_Paths.end());
    while (m_Paths.size() < count)
        m_Paths.emplace_back(kMemDynamicArray);
}

// Index 0 on an empty collection creates the path. Any other index out of range is logged and
// changes nothing.
void PathCollection2D::SetPath(int index, const Path& points)
{
    if (index == 0 && m_Paths.empty())
        SetPathCount(1);
    else if (index < 0 || static_cast<size_t>(index) >= m_Paths.size())
    {
        ErrorString("Failed setting path. Index is out of bounds.");
        return;
    }
    Path& path = m_Paths[static_cast<size_t>(index)];
    if (&path != &points)
        path.Assign(points.Data(), points.Size());
}

// Leaves exactly one path. points must not refer to this collection's own paths, which are
// released before the copy.
void PathCollection2D::SetPoints(const Vector2f* points, size_t count)
{
    if (m_Paths.empty())
        m_Paths.emplace_back(kMemPhysics);
    else
        SetPathCount(1);
    Path& path = m_Paths[0];
    path.ClearDealloc();
    path.Assign(points, count);
}

// Starts at the top for positive radii and turns towards +x: four corners with radii 1 around the
// origin give about (0,1), (1,0), (0,−1), (−1,0). A count of 0 or less leaves one empty path.
void PathCollection2D::MakeEllipse(int cornerCount, const Vector2f& radii, const Vector2f& center)
{
    Clear();
    SetPathCount(1);
    if (cornerCount <= 0)
        return;
    Path& path = m_Paths[0];
    path.Resize(static_cast<size_t>(cornerCount));
    const float step = static_cast<float>(6.2831854820251465 / cornerCount);
    float angle = 0.0f;
    for (int i = 0; i < cornerCount; ++i)
    {
        path[static_cast<size_t>(i)] =
            Vector2f(std::sin(angle) * radii.x + center.x, std::cos(angle) * radii.y + center.y);
        angle += step;
    }
}

// One non-finite coordinate resets the whole point, so point count and order stay the same.
void PathCollection2D::ReplaceNonFinitePoints()
{
    for (Path& path : m_Paths)
    {
        for (Vector2f& point : path)
        {
            if (!IsFinite(point.x) || !IsFinite(point.y))
                point = Vector2f(0, 0);
        }
    }
}

SORVI_DEFINE_SEAM(SpriteShapeSourceSeam, SpriteShapeSourceInterface, NullSpriteShapeSourceInterface, Foundation,
                  kRequired)

void PathCollection2D::GenerateFromSprite(Sprite* sprite, const Vector2f& offset, float detail,
                                          unsigned char alphaTolerance, bool holeDetection)
{
    // Cleared before the null test, so a null sprite does not leave an earlier shape behind.
    Clear();
    if (sprite == nullptr)
        return;
    SpriteShapeSourceSeam()->GenerateOutline(*sprite, detail, alphaTolerance, holeDetection, *this);
    Offset(offset);
}

void PathCollection2D::Offset(const Vector2f& offset)
{
    if (offset.x == 0.0f && offset.y == 0.0f)
        return;
    for (Path& path : m_Paths)
    {
        for (Vector2f& point : path)
            point = point + offset;
    }
}
