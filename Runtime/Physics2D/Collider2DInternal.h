// What the collider files share: finite checks, the size clamp, shape lists,
// tiled outlines and the renderer bounds that auto-sized colliders take.
#pragma once

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Geometry/Tessellator.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "Runtime/Rendering/Renderers/SpriteRenderer.h"
#include "Runtime/Rendering/Sprites/Sprite.h"

namespace Collider2DShared
{
using namespace Physics2DBox2D;

// Largest circle radius, applied to the stored radius and again to the radius after scaling.
constexpr float kBound = 1000000.0f;
// Floor for sizes and radii: zero and negative values become 0.0001, so a stored shape is neither
// empty nor inverted.
constexpr float kMinimumSize = 0.0001f;

inline bool Finite(float value)
{
    return std::isfinite(value);
}

inline bool Finite(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// Callers compare the result with squared limits, which saves the root: a limit of 0.0025 here
// means a distance of 0.05.
inline float SquaredDistance(const Vector2f& a, const Vector2f& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Treats p as lying at z = 0 and drops the resulting z, so a tilt out of the plane shows up as
// foreshortening in x and y.
inline Vector2f TransformPoint(const Matrix4x4f& m, const Vector2f& p)
{
    return Vector2f(m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 3),
                    m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 3));
}

// A quaternion holds half the angle: a quarter turn gives z = w = 0.7071.
inline Quaternionf ZRotation(float radians)
{
    return Quaternionf(0.0f, 0.0f, std::sin(0.5f * radians), std::cos(0.5f * radians));
}

// Works per axis, so (-3, 2) becomes (0.0001, 2). std::max hands back its first argument when that
// is NaN, so a NaN would pass through; test with Finite before calling.
inline Vector2f ClampSize(const Vector2f& size)
{
    return Vector2f(std::max(size.x, kMinimumSize), std::max(size.y, kMinimumSize));
}

// The null test must come first, since the later ones dereference the pointer. A null ignore
// excludes nothing.
inline bool UsableRigidbody(Rigidbody2D* rigidbody, const Rigidbody2D* ignore)
{
    return rigidbody != nullptr && rigidbody != ignore && rigidbody->GetGameObject() != nullptr &&
           rigidbody->GetGameObject()->IsActiveInHierarchy() && rigidbody->GetBody() != nullptr;
}

// Has to run before ReplaceNonFinitePoints, which removes the evidence a warning depends on.
inline bool HasNonFinitePoint(const PathCollection2D& paths)
{
    for (size_t p = 0; p < paths.GetPathCount(); ++p)
        for (size_t i = 0; i < paths.GetPath(p).Size(); ++i)
            if (!Finite(paths.GetPath(p)[i]))
                return true;
    return false;
}

// Reports only; storing (0, 0) in place of the bad points is left to the caller.
inline void WarnNonFinitePoints(const Collider2D& collider)
{
    WarningStringObject(
        FormatString("%s.points must be finite; such points are stored as (0, 0).", collider.GetType()->className),
        &collider);
}

// The reference is to the list's last element. Fill it in before appending another shape, and use
// pop_back to withdraw it if a later check fails.
inline Collider2DShape& AppendShape(Collider2DShapeList& shapes, ShapeKind2D kind)
{
    shapes.emplace_back();
    shapes.back().description.kind = kind;
    return shapes.back();
}

inline Matrix4x4f IdentityMatrix()
{
    Matrix4x4f identity;
    identity.SetIdentity();
    return identity;
}

// The tiled outline as one union in integer paths: the paths through the
// matrix and offset, united and cleaned. False for an empty union.
inline bool UniteTiled(const PathCollection2D& tiled, const Matrix4x4f& matrix, const Vector2f& offset, IntPaths& out)
{
    // The non-zero fill merges overlapping tiles into one area instead of letting the overlaps
    // cancel out.
    IntPaths paths;
    PathsToIntPaths(tiled, matrix, offset, paths);
    Physics2DClipper::UnionPaths(paths, Physics2DClipper::kFillNonZero, false, 1.415, out);
    return !out.empty();
}

// Integer paths hold ten million units per world unit, so 25000000 becomes 2.5. The product is
// formed in double and narrowed last, because a float cannot hold large integer coordinates
// exactly.
inline PathCollection2D ToFloatPaths(const IntPaths& paths)
{
    PathCollection2D out;
    out.SetPathCount(paths.size());
    for (size_t p = 0; p < paths.size(); ++p)
    {
        PathCollection2D::Path path(kMemPhysics2D);
        for (const IntPoint& point : paths[p])
            path.PushBack(Vector2f(static_cast<float>(static_cast<double>(point.X) * 1e-7),
                                   static_cast<float>(static_cast<double>(point.Y) * 1e-7)));
        out.SetPath(static_cast<int>(p), path);
    }
    return out;
}

// Runs counterclockwise from the lower left corner. Size (2, 1) at offset (1, 0) gives (0, -0.5),
// (2, -0.5), (2, 0.5), (0, 0.5).
inline PathCollection2D BoxOutline(const Vector2f& size, const Vector2f& o)
{
    const Vector2f h(0.5f * size.x, 0.5f * size.y);
    const Vector2f corners[4] = {Vector2f(o.x - h.x, o.y - h.y), Vector2f(o.x + h.x, o.y - h.y),
                                 Vector2f(o.x + h.x, o.y + h.y), Vector2f(o.x - h.x, o.y + h.y)};
    PathCollection2D outline;
    outline.SetPoints(corners, 4);
    return outline;
}

// Bounds that are finite and not empty (a renderer with nothing to draw
// reports an empty box, which would shrink the collider to nothing).
inline bool UsableBounds(const AABB& bounds)
{
    // One positive extent is enough, so a flat line passes; ClampSize later lifts the empty axis
    // to the minimum.
    return std::isfinite(bounds.m_Center.x) && std::isfinite(bounds.m_Center.y) && std::isfinite(bounds.m_Extent.x) &&
           std::isfinite(bounds.m_Extent.y) && (bounds.m_Extent.x > 0.0f || bounds.m_Extent.y > 0.0f);
}

// The bounds of the game object's renderer in the object's local space.
inline bool RendererBounds(const Collider2D& collider, AABB& bounds)
{
    GameObject* gameObject = collider.GetGameObject();
    Renderer* renderer = gameObject != nullptr ? gameObject->FindComponent<Renderer>() : nullptr;
    if (renderer == nullptr)
        return false;
    // The output is written before it is judged, so on false it may hold an unusable box and must
    // not be read.
    bounds = renderer->GetLocalAABB();
    return UsableBounds(bounds);
}

inline SpriteRenderer* SpriteRendererOf(const Collider2D& collider)
{
    GameObject* gameObject = collider.GetGameObject();
    return gameObject != nullptr ? gameObject->FindComponent<SpriteRenderer>() : nullptr;
}
} // namespace Collider2DShared
