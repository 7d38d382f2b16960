// The native side of SorviEngine.Collider2D and its subclasses: each binding
// reaches the collider of its managed object (raising the null-reference
// exception without one); the collider validates and clamps, and logs what
// scripts see. Point arrays cross as Vector2 arrays.

#define SORVI_PHYSICS2D_FUNCTION_Collider2D(function) SORVI_PHYSICS2D_TAKE(function)
#include "modules/Physics2D/Physics2DBindingTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "modules/Physics2D/Physics2DBindingHelpers.h"

namespace
{
using Filter = const void*;

SORVI_PHYSICS2D_PROPERTY(Collider2D, density, float, c->GetDensity(), c->SetDensity(v))
SORVI_PHYSICS2D_PROPERTY(Collider2D, isTrigger, bool, c->GetIsTrigger(), c->SetIsTrigger(v))
SORVI_PHYSICS2D_PROPERTY(Collider2D, usedByEffector, bool, c->GetUsedByEffector(), c->SetUsedByEffector(v))
SORVI_PHYSICS2D_PROPERTY(Collider2D, usedByComposite, bool, c->GetUsedByComposite(), c->SetUsedByComposite(v))
SORVI_PHYSICS2D_GETTER(Collider2D, composite, ScriptingObjectPtr, Wrapper2DOf(c->GetComposite()))
SORVI_PHYSICS2D_STRUCT_PROPERTY(Collider2D, offset, Vector2f, c->GetOffset(), c->SetOffset(v))
SORVI_PHYSICS2D_GETTER(Collider2D, attachedRigidbody, ScriptingObjectPtr, Wrapper2DOf(c->GetAttachedRigidbody(true)))
SORVI_PHYSICS2D_GETTER(Collider2D, shapeCount, int32_t, c->GetShapeCount())
SORVI_PHYSICS2D_STRUCT_GETTER(Collider2D, bounds, AABB, c->GetBounds())
SORVI_PHYSICS2D_GETTER(Collider2D, errorState, int32_t, c->GetErrorState())
SORVI_PHYSICS2D_GETTER(Collider2D, compositeCapable, bool, c->IsCompositeCapable())
SORVI_PHYSICS2D_PROPERTY(Collider2D, sharedMaterial, ScriptingObjectPtr, Wrapper2DOf(c->GetSharedMaterial().Resolve()),
                         c->SetSharedMaterial(Native2DObjectOf<PhysicsMaterial2D>(v)))
SORVI_PHYSICS2D_GETTER(Collider2D, friction, float, c->GetFriction())
SORVI_PHYSICS2D_GETTER(Collider2D, bounciness, float, c->GetBounciness())

bool Collider2D_IsTouching(ScriptingObjectPtr self, ScriptingObjectPtr collider)
{
    const Collider2D* c = Native2DComponentOf<Collider2D>(self);
    return c != nullptr && c->IsTouching(Native2DObjectOf<Collider2D>(collider));
}

bool Collider2D_INTERNAL_CALL_Internal_IsTouching(ScriptingObjectPtr self, ScriptingObjectPtr collider, Filter filter)
{
    const Collider2D* c = Native2DComponentOf<Collider2D>(self);
    return c != nullptr && c->IsTouching(Native2DObjectOf<Collider2D>(collider), ReadQueryFilter2D(filter));
}

bool Collider2D_INTERNAL_CALL_IsTouching(ScriptingObjectPtr self, Filter filter)
{
    const Collider2D* c = Native2DComponentOf<Collider2D>(self);
    return c != nullptr && c->IsTouching(ReadQueryFilter2D(filter));
}

bool Collider2D_IsTouchingLayers(ScriptingObjectPtr self, int32_t layerMask)
{
    const Collider2D* c = Native2DComponentOf<Collider2D>(self);
    return c != nullptr && c->IsTouchingLayers(layerMask);
}

bool Collider2D_INTERNAL_CALL_OverlapPoint(ScriptingObjectPtr self, const Vector2f* point)
{
    const Collider2D* c = Native2DComponentOf<Collider2D>(self);
    return c != nullptr && c->OverlapPoint(*point);
}

int32_t Collider2D_INTERNAL_CALL_Internal_Raycast(ScriptingObjectPtr self, const Vector2f* direction, float distance,
                                                  Filter filter, ScriptingArrayPtr results)
{
    const Collider2D* c = Native2DComponentOf<Collider2D>(self);
    if (c == nullptr)
        return 0;
    const QueryFilter2D f = ReadQueryFilter2D(filter);
    return CastIntoRaycastHit2DArray(results, [&](QueryHit2D* out, size_t n)
                                     { return c->Raycast(*direction, distance, f, out, n); });
}

// The sibling colliders on the same body are passed over by the collider's
// own cast; the flag is kept for the managed signature.
int32_t Collider2D_INTERNAL_CALL_Internal_Cast(ScriptingObjectPtr self, const Vector2f* direction, Filter filter,
                                               float distance, bool ignoreSiblingColliders, ScriptingArrayPtr results)
{
    (void)ignoreSiblingColliders;
    const Collider2D* c = Native2DComponentOf<Collider2D>(self);
    if (c == nullptr)
        return 0;
    const QueryFilter2D f = ReadQueryFilter2D(filter);
    return CastIntoRaycastHit2DArray(results, [&](QueryHit2D* out, size_t n)
                                     { return c->Cast(*direction, distance, f, out, n); });
}

// ---- The subclasses ----------------------------------------------------------------

SORVI_PHYSICS2D_PROPERTY(CircleCollider2D, radius, float, c->GetRadius(), c->SetRadius(v))
SORVI_PHYSICS2D_STRUCT_PROPERTY(BoxCollider2D, size, Vector2f, c->GetSize(), c->SetSize(v))
SORVI_PHYSICS2D_PROPERTY(BoxCollider2D, autoTiling, bool, c->GetAutoTiling(), c->SetAutoTiling(v))

void EdgeCollider2D_Reset(ScriptingObjectPtr self)
{
    if (EdgeCollider2D* c = Native2DComponentOf<EdgeCollider2D>(self))
        c->Reset();
}

SORVI_PHYSICS2D_GETTER(EdgeCollider2D, edgeCount, int32_t, c->GetEdgeCount())
SORVI_PHYSICS2D_GETTER(EdgeCollider2D, pointCount, int32_t, c->GetPointCount())
SORVI_PHYSICS2D_GETTER(EdgeCollider2D, points, ScriptingArrayPtr,
                       NewVector2Array(c->GetPoints().data(), c->GetPoints().size()))

const Vector2f* PointsOf(ScriptingArrayPtr points, size_t& count)
{
    count = points != nullptr ? ScriptingArrayLength(points) : 0;
    return count != 0 ? static_cast<const Vector2f*>(ScriptingArrayElementPtr(points, 0, sizeof(Vector2f))) : nullptr;
}

void EdgeCollider2D_set_points(ScriptingObjectPtr self, ScriptingArrayPtr points)
{
    if (EdgeCollider2D* c = Native2DComponentOf<EdgeCollider2D>(self))
    {
        size_t count = 0;
        const Vector2f* data = PointsOf(points, count);
        c->AssignPoints(data, count);
    }
}

SORVI_PHYSICS2D_STRUCT_PROPERTY(CapsuleCollider2D, size, Vector2f, c->GetSize(), c->SetSize(v))
SORVI_PHYSICS2D_PROPERTY(CapsuleCollider2D, direction, int32_t, c->GetDirection(), c->SetDirection(v))

SORVI_PHYSICS2D_PROPERTY(CompositeCollider2D, geometryType, int32_t, c->GetGeometryType(), c->SetGeometryType(v))
SORVI_PHYSICS2D_PROPERTY(CompositeCollider2D, generationType, int32_t, c->GetGenerationType(), c->SetGenerationType(v))
SORVI_PHYSICS2D_PROPERTY(CompositeCollider2D, vertexDistance, float, c->GetVertexDistance(), c->SetVertexDistance(v))

void CompositeCollider2D_INTERNAL_CALL_GenerateGeometry(ScriptingObjectPtr self)
{
    if (CompositeCollider2D* c = Native2DComponentOf<CompositeCollider2D>(self))
        c->GenerateGeometry();
}

// A path index outside the composite's paths answers 0 (nothing copied).
int32_t CompositeCollider2D_Internal_GetPathPointCount(ScriptingObjectPtr self, int32_t index)
{
    const CompositeCollider2D* c = Native2DComponentOf<CompositeCollider2D>(self);
    return c != nullptr && index >= 0 && index < c->GetPathCount() ? c->GetPathPointCount(index) : 0;
}

int32_t CompositeCollider2D_Internal_GetPath(ScriptingObjectPtr self, int32_t index, ScriptingArrayPtr results)
{
    const CompositeCollider2D* c = Native2DComponentOf<CompositeCollider2D>(self);
    std::vector<Vector2f> path;
    if (c == nullptr || results == nullptr || index < 0 || index >= c->GetPathCount() || !c->GetPath(index, path))
        return 0;
    const size_t count = std::min(path.size(), size_t(ScriptingArrayLength(results)));
    if (count != 0)
        std::memcpy(ScriptingArrayElementPtr(results, 0, sizeof(Vector2f)), path.data(), count * sizeof(Vector2f));
    return int32_t(count);
}

SORVI_PHYSICS2D_GETTER(CompositeCollider2D, pathCount, int32_t, c->GetPathCount())
SORVI_PHYSICS2D_GETTER(CompositeCollider2D, pointCount, int32_t, c->GetPointCount())

PathCollection2D::Path PathOf(ScriptingArrayPtr points)
{
    size_t count = 0;
    const Vector2f* data = PointsOf(points, count);
    PathCollection2D::Path path;
    path.Assign(data, count);
    return path;
}

ScriptingArrayPtr PolygonCollider2D_get_points(ScriptingObjectPtr self)
{
    const PolygonCollider2D* c = Native2DComponentOf<PolygonCollider2D>(self);
    if (c == nullptr)
        return nullptr;
    const PathCollection2D& paths = c->GetPoints();
    if (paths.GetPathCount() == 0)
        return NewVector2Array(nullptr, 0);
    const PathCollection2D::Path& path = paths.GetPath(0);
    return NewVector2Array(path.Data(), path.Size());
}

// The collider becomes one path of the points.
void PolygonCollider2D_set_points(ScriptingObjectPtr self, ScriptingArrayPtr points)
{
    if (PolygonCollider2D* c = Native2DComponentOf<PolygonCollider2D>(self))
    {
        PathCollection2D single;
        single.SetPathCount(1);
        single.SetPath(0, PathOf(points));
        c->SetPoints(single);
    }
}

ScriptingArrayPtr PolygonCollider2D_GetPath(ScriptingObjectPtr self, int32_t index)
{
    const PolygonCollider2D* c = Native2DComponentOf<PolygonCollider2D>(self);
    if (c == nullptr)
        return nullptr;
    const PathCollection2D& paths = c->GetPoints();
    if (index < 0 || size_t(index) >= paths.GetPathCount())
    {
        RaiseArgumentException("Path %d does not exist.", index);
        return nullptr;
    }
    const PathCollection2D::Path& path = paths.GetPath(size_t(index));
    return NewVector2Array(path.Data(), path.Size());
}

void PolygonCollider2D_SetPath(ScriptingObjectPtr self, int32_t index, ScriptingArrayPtr points)
{
    PolygonCollider2D* c = Native2DComponentOf<PolygonCollider2D>(self);
    if (c == nullptr)
        return;
    if (index < 0)
    {
        RaiseArgumentException("Path %d does not exist; negative path index is invalid.", index);
        return;
    }
    c->SetPath(index, PathOf(points));
}

SORVI_PHYSICS2D_PROPERTY(PolygonCollider2D, pathCount, int32_t, c->GetPoints().GetPathCount(), c->SetPathCount(v))
SORVI_PHYSICS2D_PROPERTY(PolygonCollider2D, autoTiling, bool, c->GetAutoTiling(), c->SetAutoTiling(v))

int32_t PolygonCollider2D_GetTotalPointCount(ScriptingObjectPtr self)
{
    const PolygonCollider2D* c = Native2DComponentOf<PolygonCollider2D>(self);
    return c != nullptr ? int32_t(c->GetPoints().GetTotalPointCount()) : 0;
}

// The argument checks log before the collider is looked at.
void PolygonCollider2D_INTERNAL_CALL_CreatePrimitive(ScriptingObjectPtr self, int32_t sides, const Vector2f* scale,
                                                     const Vector2f* offset)
{
    if (sides < 3)
    {
        ErrorString("Cannot create a 2D polygon primitive collider with less than two sides.");
        return;
    }
    if (!(scale->x > 0.0f) || !(scale->y > 0.0f))
    {
        ErrorString("Cannot create a 2D polygon primitive collider with an axis scale less than or equal to zero.");
        return;
    }
    if (PolygonCollider2D* c = Native2DComponentOf<PolygonCollider2D>(self))
        c->CreatePrimitive(sides, *scale, *offset);
}

const void* const kFunctions[] = {
#include "modules/Physics2D/Physics2DBindings.def"
};
} // namespace

const Physics2DBindingFunctions kCollider2DBindings = {kFunctions, std::size(kFunctions)};
