#pragma once
// What the 2D physics binding sources share: reaching native objects, the
// module's cache of managed classes, and the managed layouts of RaycastHit2D
// and the query filter, read from the runtime when the cache fills.

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Scripting/ScriptingTypes.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Physics2D/Physics2DQueries.h"

class Collider2D;
class Rigidbody2D;

// The native object of a managed argument, or null (never raises).
template <class T> T* Native2DObjectOf(ScriptingObjectPtr wrapper)
{
    return wrapper != nullptr ? ObjectCast<T>(ScriptingObjectGetNativeObject(wrapper)) : nullptr;
}
// The native component of a binding's own managed object; null with the
// null-reference exception raised when either is missing.
template <class T> T* Native2DComponentOf(ScriptingObjectPtr self)
{
    T* component = Native2DObjectOf<T>(self);
    if (component == nullptr)
        RaiseNullReferenceExceptionForObject(self);
    return component;
}
ScriptingObjectPtr Wrapper2DOf(Object* object);

// The module's managed classes, filled in this order on first use and
// cleared before each domain unload; the layouts are the fields' offsets
// inside an unboxed value and the array element sizes.
struct Physics2DScriptingClasses
{
    ScriptingClassPtr collision2D = nullptr;
    ScriptingClassPtr contactPoint2D = nullptr;
    ScriptingMethodPtr raycast = nullptr;
    ScriptingMethodPtr getRayIntersectionAll = nullptr;
    ScriptingClassPtr raycastHit2D = nullptr;

    struct HitLayout
    {
        uint32_t centroid = 0, point = 0, normal = 0, distance = 0, fraction = 0, collider = 0;
        int elementSize = 0;
        // The value fields lie from the centroid on as the native hit's do,
        // so they are copied in one piece.
        bool valuesAsNative = false;
    } hit;
    // The ContactPoint2D element size, 0 unless its fields lie as the native
    // record's do.
    int contactPointSize = 0;
    ScriptingClassPtr contactFilter2D = nullptr;
    struct FilterLayout
    {
        uint32_t useTriggers = 0, useLayerMask = 0, useDepth = 0, useNormalAngle = 0, layerMask = 0, minDepth = 0,
                 maxDepth = 0, minNormalAngle = 0, maxNormalAngle = 0;
    } filter;
};
const Physics2DScriptingClasses& GetPhysics2DScriptingClasses();
void FillPhysics2DScriptingClasses();
void ClearPhysics2DScriptingClasses();

// The script's filter (a managed ContactFilter2D value) as the query takes it.
QueryFilter2D ReadQueryFilter2D(const void* managedFilter);

// Hits into scripts: one hit into a managed RaycastHit2D value (its collider
// converted to the managed one, or null); a new array of every hit (empty,
// never null, when there are none); the hits of a query written straight into
// the script's array, converted, with their count.
void WriteRaycastHit2D(void* target, const QueryHit2D& hit);
ScriptingArrayPtr ConvertRaycastHits2D(const QueryHits2D& hits);
int32_t HitsIntoRaycastHit2DArray(ScriptingArrayPtr results, const QueryHit2D* hits, size_t count);
// A body's or collider's own cast into the script's array, its length the
// capacity: run(hits, capacity) writes the hits and returns their count.
template <class Run> int32_t CastIntoRaycastHit2DArray(ScriptingArrayPtr results, Run run)
{
    const size_t capacity = results != nullptr ? ScriptingArrayLength(results) : 0;
    if (capacity == 0)
        return 0;
    QueryHits2D hits(capacity);
    hits.resize(run(hits.data(), capacity));
    return HitsIntoRaycastHit2DArray(results, hits.data(), hits.size());
}
// A query's hit list lent from the thread's own for the length of one
// binding call, so repeated queries reuse its memory; a query started while
// one is running simply gets a fresh list.
class ScratchHits2D
{
public:
    ScratchHits2D() { hits.swap(Pool()); }
    ~ScratchHits2D()
    {
        hits.clear();
        hits.swap(Pool());
    }
    ScratchHits2D(const ScratchHits2D&) = delete;
    ScratchHits2D& operator=(const ScratchHits2D&) = delete;

    QueryHits2D hits;

private:
    static QueryHits2D& Pool()
    {
        static thread_local QueryHits2D pool;
        return pool;
    }
};
// A single cast: the first hit into the script's out value when there is one.
void FirstHitInto(void* out, const QueryHits2D& hits);

// Colliders into scripts: a new Collider2D array of all, or the first
// min(found, length) stored into the script's array, with that number.
ScriptingArrayPtr FillCollider2DArray(const QueryColliders2D& colliders);
int32_t CollidersIntoArray(ScriptingArrayPtr results, const QueryColliders2D& colliders);

// A Vector2 array of the points (empty when there are none).
ScriptingArrayPtr NewVector2Array(const Vector2f* points, size_t count);

// The binding forms over a component c of the class (and a value v for
// setters): a property's get_ and set_, a struct property's INTERNAL_get_ and
// INTERNAL_set_, and the getters alone.
#define SORVI_PHYSICS2D_GETTER(Class, property, Type, read)                                                            \
    Type Class##_get_##property(ScriptingObjectPtr self)                                                               \
    {                                                                                                                  \
        Class* c = Native2DComponentOf<Class>(self);                                                                   \
        return c != nullptr ? Type(read) : Type();                                                                     \
    }
#define SORVI_PHYSICS2D_PROPERTY(Class, property, Type, read, write)                                                   \
    SORVI_PHYSICS2D_GETTER(Class, property, Type, read)                                                                \
    void Class##_set_##property(ScriptingObjectPtr self, Type v)                                                       \
    {                                                                                                                  \
        if (Class* c = Native2DComponentOf<Class>(self))                                                               \
            write;                                                                                                     \
    }
#define SORVI_PHYSICS2D_STRUCT_GETTER(Class, property, Type, read)                                                     \
    void Class##_INTERNAL_get_##property(ScriptingObjectPtr self, Type* out)                                           \
    {                                                                                                                  \
        if (Class* c = Native2DComponentOf<Class>(self))                                                               \
            *out = read;                                                                                               \
    }
#define SORVI_PHYSICS2D_STRUCT_PROPERTY(Class, property, Type, read, write)                                            \
    SORVI_PHYSICS2D_STRUCT_GETTER(Class, property, Type, read)                                                         \
    void Class##_INTERNAL_set_##property(ScriptingObjectPtr self, const Type* value)                                   \
    {                                                                                                                  \
        if (Class* c = Native2DComponentOf<Class>(self))                                                               \
        {                                                                                                              \
            const Type& v = *value;                                                                                    \
            write;                                                                                                     \
        }                                                                                                              \
    }
