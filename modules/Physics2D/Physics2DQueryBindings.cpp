// The native side of SorviEngine.Physics2D (scene queries, contacts, the
// collision-ignore and layer controls and the settings), with the module's
// class cache and the rules by which hits and colliders cross into scripts:
// hits are written field by field at the managed RaycastHit2D's offsets, the
// collider reference through the collector's write barrier.

#define SORVI_PHYSICS2D_FUNCTION_Physics2DQuery(function) SORVI_PHYSICS2D_TAKE(function)
#include "modules/Physics2D/Physics2DBindingTable.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"
#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DContacts.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "modules/Physics2D/Physics2DBindingHelpers.h"

// ---- The class cache ---------------------------------------------------------

namespace
{
// The managed assembly that the lookups below by name search.
constexpr const char* kEngineAssembly = "SorviEngine.dll";
// The one cache of the module, owned here: allocated by FillPhysics2DScriptingClasses and released
// by ClearPhysics2DScriptingClasses. While it is null, the next GetPhysics2DScriptingClasses call
// tries to fill it.
Physics2DScriptingClasses* s_Classes = nullptr;
// Outlives the cache itself, so refilling after a clear does not register the callbacks a second
// time.
bool s_CacheCallbacksRegistered = false;

// A field's distance from the start of the unboxed value. The runtime counts field offsets from
// the start of the boxed object, so the object header is taken off: with a 16-byte header, a field
// reported at 24 lies at 8 inside an array element or an out value. A missing class or field gives
// 0, which is also the offset of a first field, so a caller that has to tell the two apart must
// look the field up itself.
uint32_t Offset(ScriptingClassPtr klass, const char* name)
{
    // The class is tested first, so a failed class lookup can be passed straight in.
    ScriptingFieldPtr field = klass != nullptr ? ScriptingClassGetFieldFromName(klass, name) : nullptr;
    return field != nullptr ? uint32_t(ScriptingFieldGetOffset(field) - ScriptingObjectHeaderSize()) : 0u;
}
// The contact records cross as whole blocks, so the managed ContactPoint2D
// must lay its fields where the native record has them (the managed names are
// those of the receiving side).
bool ContactPointMatchesNative(ScriptingClassPtr klass)
{
    // One pairing of a managed field name with the byte offset its native counterpart has.
    struct Field
    {
        const char* name;
        size_t offset;
    };
    // The two sides are crossed on purpose: the managed m_Collider is paired with the native
    // otherCollider and m_OtherCollider with collider, and the rigidbodies likewise.
    // CreateCollision2D crosses the same four fields, so a change to one place needs the same
    // change in the other. A field added to the native record belongs in this table too, or a
    // managed mismatch in it goes unnoticed.
    static const Field kFields[] = {
        {"m_Point", offsetof(Collision2DContact, point)},
        {"m_Normal", offsetof(Collision2DContact, normal)},
        {"m_RelativeVelocity", offsetof(Collision2DContact, relativeVelocity)},
        {"m_Separation", offsetof(Collision2DContact, separation)},
        {"m_NormalImpulse", offsetof(Collision2DContact, normalImpulse)},
        {"m_TangentImpulse", offsetof(Collision2DContact, tangentImpulse)},
        {"m_Collider", offsetof(Collision2DContact, otherCollider)},
        {"m_OtherCollider", offsetof(Collision2DContact, collider)},
        {"m_Rigidbody", offsetof(Collision2DContact, otherRigidbody)},
        {"m_OtherRigidbody", offsetof(Collision2DContact, rigidbody)},
        {"m_Enabled", offsetof(Collision2DContact, enabled)},
    };
    // The size is compared as well as the offsets, because records are written one after another:
    // a managed element with extra bytes at its end could match in every offset and still put the
    // second record in the wrong place.
    if (ScriptingClassArrayElementSize(klass) != int(sizeof(Collision2DContact)))
        return false;
    // The lookup is tested apart from the offset because Offset answers 0 for a missing field,
    // which would pass as a match for a native field that lies at 0.
    for (const Field& field : kFields)
        if (ScriptingClassGetFieldFromName(klass, field.name) == nullptr || Offset(klass, field.name) != field.offset)
            return false;
    // Same size and same place for each listed field, so an array of one can be written as an
    // array of the other.
    return true;
}
} // namespace

// Looks up the managed classes and measures their layouts. It runs on first use through
// GetPhysics2DScriptingClasses and again whenever the registered callback asks for it. Classes
// that are not found stay null, and the code that needs them tests for that and gives an empty
// answer.
void FillPhysics2DScriptingClasses()
{
    // An existing cache is filled again in place, so references handed out earlier still point to
    // the live object and see the new values.
    if (s_Classes == nullptr)
        s_Classes = NewLabelledObject<Physics2DScriptingClasses>(kMemScriptManager);
    // Without memory the cache stays null and GetPhysics2DScriptingClasses falls back to its empty
    // record.
    if (s_Classes == nullptr)
        return;
    Physics2DScriptingClasses& c = *s_Classes;
    // Everything goes back to null and 0 first. The layouts below are set only when their class is
    // found, so without this a refill could leave offsets or a contact size measured on an earlier
    // class.
    c = Physics2DScriptingClasses();
    c.collision2D = GetScriptingTypeChecked(kEngineAssembly, "SorviEngine", "Collision2D");
    c.contactPoint2D = GetScriptingType(kEngineAssembly, "SorviEngine", "ContactPoint2D");
    c.raycast = GetScriptingMethodChecked(kEngineAssembly, "SorviEngine", "Physics2D", "Raycast");
    c.getRayIntersectionAll =
        GetScriptingMethodChecked(kEngineAssembly, "SorviEngine", "Physics2D", "GetRayIntersectionAll");
    c.raycastHit2D = GetScriptingType(kEngineAssembly, "SorviEngine", "RaycastHit2D");
    if (ScriptingClassPtr hit = c.raycastHit2D)
    {
        // The values are listed in the order HitLayout declares its members; swapping two here
        // would swap two fields in each hit written. The last member, valuesAsNative, is left at
        // false and decided next.
        c.hit = {Offset(hit, "m_Centroid"),          Offset(hit, "m_Point"),    Offset(hit, "m_Normal"),
                 Offset(hit, "m_Distance"),          Offset(hit, "m_Fraction"), Offset(hit, "m_Collider"),
                 ScriptingClassArrayElementSize(hit)};
        // The comparison is relative to the managed centroid, so the block may start anywhere in
        // the managed value as long as the distances inside it agree. If the native centroid,
        // point and normal are 8 bytes each and follow one another, with distance and fraction
        // after them, the managed fields must lie at 0, 8, 16, 24 and 28 from the centroid. One
        // field elsewhere turns the single copy off, and WriteHit then copies field by field.
        const uint32_t at = c.hit.centroid;
        c.hit.valuesAsNative =
            c.hit.point == at + offsetof(QueryHit2D, point) && c.hit.normal == at + offsetof(QueryHit2D, normal) &&
            c.hit.distance == at + offsetof(QueryHit2D, distance) &&
            c.hit.fraction == at + offsetof(QueryHit2D, fraction) && offsetof(QueryHit2D, centroid) == 0;
    }
    // On a mismatch the size stays 0, which differs from sizeof(Collision2DContact). That one
    // value switches off both users of the block layout: CreateCollision2D leaves m_Contacts unset
    // and ContactsInto answers 0.
    if (c.contactPoint2D != nullptr && ContactPointMatchesNative(c.contactPoint2D))
        c.contactPointSize = ScriptingClassArrayElementSize(c.contactPoint2D);
    c.contactFilter2D = GetScriptingType(kEngineAssembly, "SorviEngine", "ContactFilter2D");
    if (ScriptingClassPtr f = c.contactFilter2D)
    {
        // Also in the order of declaration: the four flags, the layer mask, then the depth and the
        // normal angle ranges. ReadQueryFilter2D relies on it.
        c.filter = {Offset(f, "useTriggers"),    Offset(f, "useLayerMask"),   Offset(f, "useDepth"),
                    Offset(f, "useNormalAngle"), Offset(f, "layerMask"),      Offset(f, "minDepth"),
                    Offset(f, "maxDepth"),       Offset(f, "minNormalAngle"), Offset(f, "maxNormalAngle")};
    }
}

// Releases the cache. A reference obtained from GetPhysics2DScriptingClasses before this call must
// not be used after it, which is why the bindings fetch it anew in each call instead of keeping
// it.
void ClearPhysics2DScriptingClasses()
{
    DeleteLabelledObject(s_Classes, kMemScriptManager);
}

// The way in to the cache for the whole module. The result can be used without a null test, but
// each class in it can be null and has to be tested before use.
const Physics2DScriptingClasses& GetPhysics2DScriptingClasses()
{
    if (s_Classes == nullptr)
    {
        // Filling comes before registering, so the first caller gets its classes from this direct
        // call and does not depend on when the runtime invokes the callbacks.
        FillPhysics2DScriptingClasses();
        if (!s_CacheCallbacksRegistered)
        {
            // Set before the registration call, so coming back here from within it would not
            // register twice.
            s_CacheCallbacksRegistered = true;
            RegisterScriptingClassCacheCallbacks(&FillPhysics2DScriptingClasses, &ClearPhysics2DScriptingClasses);
        }
    }
    // Stands in when the cache could not be allocated: all its classes are null and its sizes 0,
    // so callers take the same paths as for classes that were not found.
    static const Physics2DScriptingClasses s_None;
    return s_Classes != nullptr ? *s_Classes : s_None;
}

// ---- Crossing hits, filters and colliders --------------------------------------

ScriptingObjectPtr Wrapper2DOf(Object* object)
{
    // The null test lets callers pass a missing collider straight through and get a null reference
    // for the script.
    return object != nullptr ? GetScriptingWrapper(object) : nullptr;
}

// Builds the native filter from the raw bytes of the managed value, using the offsets measured
// when the cache was filled. The pointer must address the unboxed value, not a boxed object, since
// the header size is already taken off the offsets.
QueryFilter2D ReadQueryFilter2D(const void* managedFilter)
{
    QueryFilter2D filter;
    const Physics2DScriptingClasses& classes = GetPhysics2DScriptingClasses();
    // Without a filter, or without its class, a default-constructed QueryFilter2D is returned.
    // When the class is missing the offsets are all 0, and reading through them would take every
    // member from the same bytes.
    if (managedFilter == nullptr || classes.contactFilter2D == nullptr)
        return filter;
    const char* base = static_cast<const char*>(managedFilter);
    const Physics2DScriptingClasses::FilterLayout& l = classes.filter;
    // Each flag is read as one byte and compared with 0, so any nonzero byte counts as true and no
    // odd value ends up inside a native bool.
    filter.useTriggers = base[l.useTriggers] != 0;
    filter.useLayerMask = base[l.useLayerMask] != 0;
    filter.useDepth = base[l.useDepth] != 0;
    filter.useNormalAngle = base[l.useNormalAngle] != 0;
    // The mask and the ranges are 4 bytes each. Copying them as bytes puts no demand on the
    // alignment or the type of the script's memory.
    std::memcpy(&filter.layerMask, base + l.layerMask, 4);
    std::memcpy(&filter.minDepth, base + l.minDepth, 4);
    std::memcpy(&filter.maxDepth, base + l.maxDepth, 4);
    std::memcpy(&filter.minNormalAngle, base + l.minNormalAngle, 4);
    std::memcpy(&filter.maxNormalAngle, base + l.maxNormalAngle, 4);
    return filter;
}

namespace
{
// The collider's wrapper into a hit's slot. A slot that already holds it (a
// results array used again) is left alone: wrappers and engine objects pair
// one to one, so a wrapper naming this collider is its wrapper, and storing
// an unchanged reference needs no lookup and no write barrier.
void StoreCollider(char* slot, Collider2D* collider)
{
    // The old reference is read before anything is written, so the slot must already hold null or
    // a valid wrapper. The elements of a newly created managed array are zeroed and meet this.
    ScriptingObjectPtr present = nullptr;
    std::memcpy(&present, slot, sizeof(present));
    // Four cases meet here. Both empty: nothing to do. Slot empty but a collider given: store.
    // Slot filled but no collider: the comparison fails and null is stored, so a reused array does
    // not keep an old collider. Both present: the slot is left alone only if its wrapper names
    // this very collider.
    if (present == nullptr ? collider == nullptr
                           : collider != nullptr && ScriptingObjectGetNativeObject(present) == collider)
        return;
    // Goes through the runtime instead of a plain pointer write, so the collector learns of a
    // reference newly placed in managed memory.
    ScriptingStoreReference(slot, Wrapper2DOf(collider));
}

// Writes one hit at base, which is the start of an unboxed RaycastHit2D: an array element or a
// script's out value. Both branches give the same result; the first merely needs one copy for the
// five value fields. The collider is handled apart in both, because the native hit holds a native
// pointer and the script needs a wrapper.
void WriteHit(char* base, const Physics2DScriptingClasses::HitLayout& l, const QueryHit2D& hit)
{
    if (l.valuesAsNative)
    {
        // The length ends with the fraction instead of being sizeof(hit), so native bytes behind
        // the fraction are not written over the managed fields that follow.
        std::memcpy(base + l.centroid, &hit, offsetof(QueryHit2D, fraction) + sizeof(hit.fraction));
        StoreCollider(base + l.collider, hit.collider);
        return;
    }
    // Each field goes to its own measured offset, so the managed fields may lie in any order.
    std::memcpy(base + l.centroid, &hit.centroid, sizeof(hit.centroid));
    std::memcpy(base + l.point, &hit.point, sizeof(hit.point));
    std::memcpy(base + l.normal, &hit.normal, sizeof(hit.normal));
    std::memcpy(base + l.distance, &hit.distance, sizeof(hit.distance));
    std::memcpy(base + l.fraction, &hit.fraction, sizeof(hit.fraction));
    StoreCollider(base + l.collider, hit.collider);
}

// The hits into consecutive elements from the first one's address on.
void WriteHits(ScriptingArrayPtr array, const QueryHit2D* hits, size_t count)
{
    // An empty array has no element 0 whose address could be taken.
    if (count == 0)
        return;
    const Physics2DScriptingClasses::HitLayout& l = GetPhysics2DScriptingClasses().hit;
    // The address of the first element is asked for once and then moved on by bytes. The step is
    // the managed element size, not sizeof(QueryHit2D), since the two may differ: with 40-byte
    // elements the third hit starts at byte 80. The caller must make sure the array has room for
    // count elements.
    char* element = static_cast<char*>(ScriptingArrayElementPtr(array, 0, l.elementSize));
    for (size_t i = 0; i < count; ++i, element += l.elementSize)
        WriteHit(element, l, hits[i]);
}
} // namespace

// Needs the RaycastHit2D class to have been found, since with an empty layout all fields would
// land at offset 0. FirstHitInto makes that test before it calls this.
void WriteRaycastHit2D(void* target, const QueryHit2D& hit)
{
    WriteHit(static_cast<char*>(target), GetPhysics2DScriptingClasses().hit, hit);
}

ScriptingArrayPtr ConvertRaycastHits2D(const QueryHits2D& hits)
{
    const Physics2DScriptingClasses& classes = GetPhysics2DScriptingClasses();
    // Null comes back when the class is missing or the array cannot be created. A query without
    // hits still creates an array, of length 0.
    if (classes.raycastHit2D == nullptr)
        return nullptr;
    ScriptingArrayPtr array = ScriptingArrayNew(classes.raycastHit2D, hits.size());
    if (array != nullptr)
        WriteHits(array, hits.data(), hits.size());
    return array;
}

// Clips to the shorter of the two: 5 hits into an array of 3 write 3 and return 3, while 2 hits
// into the same array write 2 and leave the third element as it was. A script must therefore go by
// the returned count, not by the array's length. The step between elements is that of
// RaycastHit2D, so the array must be one of that type.
int32_t HitsIntoRaycastHit2DArray(ScriptingArrayPtr results, const QueryHit2D* hits, size_t count)
{
    const Physics2DScriptingClasses& classes = GetPhysics2DScriptingClasses();
    if (results == nullptr || classes.raycastHit2D == nullptr)
        return 0;
    const size_t written = std::min(count, size_t(ScriptingArrayLength(results)));
    WriteHits(results, hits, written);
    return int32_t(written);
}

void FirstHitInto(void* out, const QueryHits2D& hits)
{
    // Without a hit the out value is left untouched, so the script sees whatever it held before
    // the call. With several hits the front one is taken, in the order the query left them.
    if (out != nullptr && !hits.empty() && GetPhysics2DScriptingClasses().raycastHit2D != nullptr)
        WriteRaycastHit2D(out, hits.front());
}

namespace
{
// Found through the native type on each call instead of being kept in the cache, so it adds
// nothing that would have to be cleared.
ScriptingClassPtr Collider2DClass()
{
    return GetScriptingClassForType(TypeOf<Collider2D>());
}
} // namespace

// Creates an array of exactly the number found. Null comes back when the class is missing or the
// array cannot be created.
ScriptingArrayPtr FillCollider2DArray(const QueryColliders2D& colliders)
{
    ScriptingClassPtr klass = Collider2DClass();
    ScriptingArrayPtr array = klass != nullptr ? ScriptingArrayNew(klass, colliders.size()) : nullptr;
    // The array is part of the loop condition, so a failed creation skips the loop and returns
    // null. Elements are set one at a time through the runtime because they are references, unlike
    // the plain values copied in NewVector2Array.
    for (size_t i = 0; array != nullptr && i < colliders.size(); ++i)
        ScriptingArraySetRef(array, i, Wrapper2DOf(colliders[i]));
    return array;
}

// The collider counterpart of HitsIntoRaycastHit2DArray, with the same clipping: 6 colliders into
// an array of 4 store the first 4 and return 4, and elements past the returned count keep their
// old references.
int32_t CollidersIntoArray(ScriptingArrayPtr results, const QueryColliders2D& colliders)
{
    if (results == nullptr)
        return 0;
    const size_t written = std::min(colliders.size(), size_t(ScriptingArrayLength(results)));
    for (size_t i = 0; i < written; ++i)
        ScriptingArraySetRef(results, i, Wrapper2DOf(colliders[i]));
    return int32_t(written);
}

// Copies the points in one block, which relies on the managed Vector2 having the layout of
// Vector2f. It holds no references, so no write barrier is involved.
ScriptingArrayPtr NewVector2Array(const Vector2f* points, size_t count)
{
    ScriptingClassPtr klass = GetCommonScriptingClasses().Vector2;
    ScriptingArrayPtr array = klass != nullptr ? ScriptingArrayNew(klass, count) : nullptr;
    // With a count of 0 the points are not read, so the pointer may be null then.
    if (array != nullptr && count != 0)
        std::memcpy(ScriptingArrayElementPtr(array, 0, sizeof(Vector2f)), points, count * sizeof(Vector2f));
    return array;
}

// ---- SorviEngine.Physics2D: the casts ------------------------------------------

namespace
{
using Filter = const void*;

// Each cast in its three forms: the single hit, every hit, and the hits that
// fit the script's array.
#define SORVI_PHYSICS2D_CAST(Name, Parameters, Arguments)                                                              \
    void Physics2D_INTERNAL_CALL_Internal_##Name(SORVI_UNPACK Parameters, Filter filter, void* hit)                    \
    {                                                                                                                  \
        ScratchHits2D scratch;                                                                                         \
        QueryHits2D& hits = scratch.hits;                                                                              \
        Physics2DQueries::Name(SORVI_UNPACK Arguments, ReadQueryFilter2D(filter), hits);                               \
        FirstHitInto(hit, hits);                                                                                       \
    }                                                                                                                  \
    ScriptingArrayPtr Physics2D_INTERNAL_CALL_Internal_##Name##All(SORVI_UNPACK Parameters, Filter filter)             \
    {                                                                                                                  \
        ScratchHits2D scratch;                                                                                         \
        QueryHits2D& hits = scratch.hits;                                                                              \
        Physics2DQueries::Name(SORVI_UNPACK Arguments, ReadQueryFilter2D(filter), hits);                               \
        return ConvertRaycastHits2D(hits);                                                                             \
    }                                                                                                                  \
    int32_t Physics2D_INTERNAL_CALL_Internal_##Name##NonAlloc(SORVI_UNPACK Parameters, Filter filter,                  \
                                                              ScriptingArrayPtr results)                               \
    {                                                                                                                  \
        ScratchHits2D scratch;                                                                                         \
        QueryHits2D& hits = scratch.hits;                                                                              \
        Physics2DQueries::Name(SORVI_UNPACK Arguments, ReadQueryFilter2D(filter), hits);                               \
        return HitsIntoRaycastHit2DArray(results, hits.data(), hits.size());                                           \
    }
// Strips the parentheses from a macro argument. The parameter lists contain commas, so each is
// passed in parentheses as one argument, and SORVI_UNPACK (a, b) then turns into a, b. It may be
// defined after the cast macro that mentions it, because macros are expanded where they are used,
// but it must exist before the first use below and until the last overlap.
#define SORVI_UNPACK(...) __VA_ARGS__

// Gives three functions, ending in Linecast, LinecastAll and LinecastNonAlloc, which all run
// Physics2DQueries::Linecast(*start, *end, filter, hits) and differ in how they hand over the
// list. Each runs the whole query: the single form and the array form cut the result down
// afterwards, so a short array limits what is copied, not what is searched. Vectors arrive by
// pointer and are dereferenced without a test.
SORVI_PHYSICS2D_CAST(Linecast, (const Vector2f* start, const Vector2f* end), (*start, *end))
SORVI_PHYSICS2D_CAST(Raycast, (const Vector2f* origin, const Vector2f* direction, float distance),
                     (*origin, *direction, distance))
SORVI_PHYSICS2D_CAST(CircleCast, (const Vector2f* origin, float radius, const Vector2f* direction, float distance),
                     (*origin, radius, *direction, distance))
SORVI_PHYSICS2D_CAST(BoxCast,
                     (const Vector2f* origin, const Vector2f* size, float angle, const Vector2f* direction,
                      float distance),
                     (*origin, *size, angle, *direction, distance))
SORVI_PHYSICS2D_CAST(CapsuleCast,
                     (const Vector2f* origin, const Vector2f* size, int32_t capsuleDirection, float angle,
                      const Vector2f* direction, float distance),
                     (*origin, *size, capsuleDirection, angle, *direction, distance))
#undef SORVI_PHYSICS2D_CAST

void Physics2D_INTERNAL_CALL_Internal_GetRayIntersection(const Ray* ray, float distance, int32_t layerMask, void* hit)
{
    // Written out instead of made by the cast macro because this query takes a layer mask where
    // the others take a filter. Its three forms still share the scratch list and the writers of
    // the casts.
    ScratchHits2D scratch;
    QueryHits2D& hits = scratch.hits;
    Physics2DQueries::GetRayIntersection(*ray, distance, layerMask, hits);
    FirstHitInto(hit, hits);
}

ScriptingArrayPtr Physics2D_INTERNAL_CALL_GetRayIntersectionAll(const Ray* ray, float distance, int32_t layerMask)
{
    // The list goes back to the thread's pool when scratch is destroyed, which happens after the
    // return value has been built from it. Its contents must not be kept beyond the call.
    ScratchHits2D scratch;
    QueryHits2D& hits = scratch.hits;
    Physics2DQueries::GetRayIntersection(*ray, distance, layerMask, hits);
    return ConvertRaycastHits2D(hits);
}

// The array stands before the distance and the mask here, unlike the cast forms, where it comes
// last. The table stores functions as untyped pointers, so the compiler does not catch an order
// that differs from the managed declaration.
int32_t Physics2D_INTERNAL_CALL_GetRayIntersectionNonAlloc(const Ray* ray, ScriptingArrayPtr results, float distance,
                                                           int32_t layerMask)
{
    ScratchHits2D scratch;
    QueryHits2D& hits = scratch.hits;
    Physics2DQueries::GetRayIntersection(*ray, distance, layerMask, hits);
    return HitsIntoRaycastHit2DArray(results, hits.data(), hits.size());
}

// ---- The overlaps ----------------------------------------------------------------

#define SORVI_PHYSICS2D_OVERLAP(Name, Parameters, Arguments)                                                           \
    ScriptingObjectPtr Physics2D_INTERNAL_CALL_Internal_##Name(SORVI_UNPACK Parameters, Filter filter)                 \
    {                                                                                                                  \
        QueryColliders2D found;                                                                                        \
        Physics2DQueries::Name(SORVI_UNPACK Arguments, ReadQueryFilter2D(filter), found);                              \
        return found.empty() ? nullptr : Wrapper2DOf(found.front());                                                   \
    }                                                                                                                  \
    ScriptingArrayPtr Physics2D_INTERNAL_CALL_Internal_##Name##All(SORVI_UNPACK Parameters, Filter filter)             \
    {                                                                                                                  \
        QueryColliders2D found;                                                                                        \
        Physics2DQueries::Name(SORVI_UNPACK Arguments, ReadQueryFilter2D(filter), found);                              \
        return FillCollider2DArray(found);                                                                             \
    }                                                                                                                  \
    int32_t Physics2D_INTERNAL_CALL_Internal_##Name##NonAlloc(SORVI_UNPACK Parameters, Filter filter,                  \
                                                              ScriptingArrayPtr results)                               \
    {                                                                                                                  \
        QueryColliders2D found;                                                                                        \
        Physics2DQueries::Name(SORVI_UNPACK Arguments, ReadQueryFilter2D(filter), found);                              \
        return CollidersIntoArray(results, found);                                                                     \
    }

// Three functions again, as for the casts, but collecting colliders in a list of their own, since
// ScratchHits2D lends a list of hits. The single form returns the wrapper of the first collider
// found, or null when there is none; the other two go through FillCollider2DArray and
// CollidersIntoArray.
SORVI_PHYSICS2D_OVERLAP(OverlapPoint, (const Vector2f* point), (*point))
SORVI_PHYSICS2D_OVERLAP(OverlapCircle, (const Vector2f* point, float radius), (*point, radius))
SORVI_PHYSICS2D_OVERLAP(OverlapBox, (const Vector2f* point, const Vector2f* size, float angle), (*point, *size, angle))
SORVI_PHYSICS2D_OVERLAP(OverlapArea, (const Vector2f* pointA, const Vector2f* pointB), (*pointA, *pointB))
SORVI_PHYSICS2D_OVERLAP(OverlapCapsule,
                        (const Vector2f* point, const Vector2f* size, int32_t capsuleDirection, float angle),
                        (*point, *size, capsuleDirection, angle))
#undef SORVI_PHYSICS2D_OVERLAP
#undef SORVI_UNPACK

// ---- Contacts and touching ---------------------------------------------------------

Physics2DContactListener* Listener()
{
    // Without a world there is no listener, so callers must test the result; they answer 0 or
    // false for it.
    Physics2DWorld* world = GetPhysics2DWorld();
    return world != nullptr ? &world->GetContactListener() : nullptr;
}

// The contact queries check the object before the array, and an empty array
// answers 0 without querying.
template <class T> bool ContactArguments(ScriptingObjectPtr object, const char* name, ScriptingArrayPtr results)
{
    // The exception names the argument with the caller's text, so that text should be the managed
    // parameter's name. If both arguments are null, the object is the one reported.
    if (object == nullptr)
    {
        RaiseArgumentNullException(name);
        return false;
    }
    if (results == nullptr)
    {
        RaiseArgumentNullException("results");
        return false;
    }
    // False for an empty array too, with no exception raised. Callers treat each false alike and
    // return 0.
    return ScriptingArrayLength(results) != 0;
}

// Lets the query write its native records directly into the script's array, with no list in
// between and no conversion. That works only while the managed ContactPoint2D matches the native
// record, as ContactPointMatchesNative established when the cache was filled.
template <class Body, class Query>
int32_t ContactsInto(ScriptingObjectPtr object, const char* name, Filter filter, ScriptingArrayPtr results, Query query)
{
    if (!ContactArguments<Body>(object, name, results))
        return 0;
    const Physics2DScriptingClasses& classes = GetPhysics2DScriptingClasses();
    Body* native = Native2DObjectOf<Body>(object);
    Physics2DContactListener* listener = Listener();
    // A wrapper whose native object is gone answers 0 quietly, whereas a null wrapper has raised
    // an exception above. The size test must come before the array's memory is handed out as
    // Collision2DContact records.
    if (native == nullptr || listener == nullptr || classes.contactPointSize != int(sizeof(Collision2DContact)))
        return 0;
    // ContactArguments has already turned away null and empty arrays, so element 0 exists.
    auto* storage = static_cast<Collision2DContact*>(ScriptingArrayElementPtr(results, 0, classes.contactPointSize));
    // The array's length is the query's capacity, and the query returns how many records it wrote.
    return int32_t(query(*listener, *native, ReadQueryFilter2D(filter), storage, ScriptingArrayLength(results)));
}

// The query yields native pointers, which cannot stand in a managed array, so they go through a
// list first and are converted after. No contact records cross here, so the layout test of
// ContactsInto is not needed.
template <class Body, class Query>
int32_t ContactCollidersInto(ScriptingObjectPtr object, const char* name, Filter filter, ScriptingArrayPtr results,
                             Query query)
{
    if (!ContactArguments<Body>(object, name, results))
        return 0;
    Body* native = Native2DObjectOf<Body>(object);
    Physics2DContactListener* listener = Listener();
    if (native == nullptr || listener == nullptr)
        return 0;
    // Sized to the array so the query has that many slots to write to, then cut to the number it
    // reports. For an array of 4 and 2 colliders found, the list shrinks from 4 to 2, and 2 are
    // stored and returned. The reported number must not exceed the capacity, or the resize would
    // add null entries.
    QueryColliders2D found(ScriptingArrayLength(results));
    found.resize(query(*listener, *native, ReadQueryFilter2D(filter), found.data(), found.size()));
    return CollidersIntoArray(results, found);
}

int32_t Physics2D_INTERNAL_CALL_GetColliderContacts(ScriptingObjectPtr collider, Filter filter,
                                                    ScriptingArrayPtr results)
{
    // The lambda is there to name the listener's method, the only thing besides the object type
    // that differs between the two callers of ContactsInto.
    return ContactsInto<Collider2D>(
        collider, "collider", filter, results,
        [](Physics2DContactListener& l, Collider2D& c, const QueryFilter2D& f, Collision2DContact* out, size_t n)
        { return l.GetColliderContacts(c, f, out, n); });
}

int32_t Physics2D_INTERNAL_CALL_GetRigidbodyContacts(ScriptingObjectPtr rigidbody, Filter filter,
                                                     ScriptingArrayPtr results)
{
    // Asks for the contacts of the body rather than of one collider; argument checks and layout
    // test are those of the collider form.
    return ContactsInto<Rigidbody2D>(
        rigidbody, "rigidbody", filter, results,
        [](Physics2DContactListener& l, Rigidbody2D& b, const QueryFilter2D& f, Collision2DContact* out, size_t n)
        { return l.GetRigidbodyContacts(b, f, out, n); });
}

int32_t Physics2D_INTERNAL_CALL_GetColliderContactsCollidersOnly(ScriptingObjectPtr collider, Filter filter,
                                                                 ScriptingArrayPtr results)
{
    // The same filter and collider as the contact form, but the output is a list of native
    // collider pointers, so it goes through ContactCollidersInto.
    return ContactCollidersInto<Collider2D>(
        collider, "collider", filter, results,
        [](Physics2DContactListener& l, Collider2D& c, const QueryFilter2D& f, Collider2D** out, size_t n)
        { return l.GetColliderContactColliders(c, f, out, n); });
}

int32_t Physics2D_INTERNAL_CALL_GetRigidbodyContactsCollidersOnly(ScriptingObjectPtr rigidbody, Filter filter,
                                                                  ScriptingArrayPtr results)
{
    // A null body is reported under the name "rigidbody", before the array is looked at.
    return ContactCollidersInto<Rigidbody2D>(
        rigidbody, "rigidbody", filter, results,
        [](Physics2DContactListener& l, Rigidbody2D& b, const QueryFilter2D& f, Collider2D** out, size_t n)
        { return l.GetRigidbodyContactColliders(b, f, out, n); });
}

// The touching forms never raise: a missing collider or the same one twice
// is false.
bool Physics2D_IsTouching(ScriptingObjectPtr collider1, ScriptingObjectPtr collider2)
{
    Collider2D* a = Native2DObjectOf<Collider2D>(collider1);
    Collider2D* b = Native2DObjectOf<Collider2D>(collider2);
    Physics2DContactListener* listener = Listener();
    // The null tests come first because both colliders are dereferenced for the listener.
    return a != nullptr && b != nullptr && a != b && listener != nullptr && listener->IsTouching(*a, *b);
}

bool Physics2D_INTERNAL_CALL_Internal_IsTouching(ScriptingObjectPtr collider1, ScriptingObjectPtr collider2,
                                                 Filter filter)
{
    Collider2D* a = Native2DObjectOf<Collider2D>(collider1);
    Collider2D* b = Native2DObjectOf<Collider2D>(collider2);
    // With a filter the question goes to the first collider itself instead of the listener, so no
    // listener is fetched or tested here.
    return a != nullptr && b != nullptr && a != b && a->IsTouching(b, ReadQueryFilter2D(filter));
}

bool Physics2D_INTERNAL_CALL_IsTouching(ScriptingObjectPtr collider, Filter filter)
{
    Collider2D* a = Native2DObjectOf<Collider2D>(collider);
    // The filter is read only after the collider is known to exist.
    return a != nullptr && a->IsTouching(ReadQueryFilter2D(filter));
}

bool Physics2D_IsTouchingLayers(ScriptingObjectPtr collider, int32_t layerMask)
{
    // Like the pair form without a filter, this asks the listener, so it is false while there is
    // no world.
    Collider2D* a = Native2DObjectOf<Collider2D>(collider);
    Physics2DContactListener* listener = Listener();
    return a != nullptr && listener != nullptr && listener->IsTouchingLayers(*a, layerMask);
}

void Physics2D_IgnoreCollision(ScriptingObjectPtr collider1, ScriptingObjectPtr collider2, bool ignore)
{
    Collider2D* a = Native2DObjectOf<Collider2D>(collider1);
    Collider2D* b = Native2DObjectOf<Collider2D>(collider2);
    // Does nothing, and raises nothing, without a manager, with a missing collider, or for a
    // collider paired with itself.
    if (Physics2DManager* manager = GetPhysics2DManager(); manager != nullptr && a != nullptr && b != nullptr && a != b)
        manager->IgnoreCollision(a, b, ignore);
}

bool Physics2D_GetIgnoreCollision(ScriptingObjectPtr collider1, ScriptingObjectPtr collider2)
{
    // The colliders are passed on as they are, null included, so the answer for a missing one is
    // the manager's.
    const Physics2DManager* manager = GetPhysics2DManager();
    return manager != nullptr && manager->GetIgnoreCollision(Native2DObjectOf<Collider2D>(collider1),
                                                             Native2DObjectOf<Collider2D>(collider2));
}

// The layer matrix: the settings object refuses layers outside 0 to 31.
void Physics2D_IgnoreLayerCollision(int32_t layer1, int32_t layer2, bool ignore)
{
    // Without a settings object the change is dropped silently; the same goes for the other
    // setters of settings below.
    if (Physics2DSettings* settings = GetPhysics2DSettings())
        settings->IgnoreLayerCollision(layer1, layer2, ignore);
}

bool Physics2D_GetIgnoreLayerCollision(int32_t layer1, int32_t layer2)
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    // Without settings no pair of layers counts as ignored.
    return settings != nullptr && settings->GetIgnoreLayerCollision(layer1, layer2);
}

void Physics2D_SetLayerCollisionMask(int32_t layer, int32_t mask)
{
    // Scripts hold the mask as a signed number and the settings as an unsigned one. The cast keeps
    // the bits: -1 becomes 0xFFFFFFFF, all 32 layers.
    if (Physics2DSettings* settings = GetPhysics2DSettings())
        settings->SetLayerCollisionMask(layer, uint32_t(mask));
}

int32_t Physics2D_GetLayerCollisionMask(int32_t layer)
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    // The reverse cast, so a mask with all 32 bits set reads as -1 in the script. Without settings
    // the mask is 0.
    return settings != nullptr ? int32_t(settings->GetLayerCollisionMask(layer)) : 0;
}

// The wrapper of a live object of the instance id, or null; the managed
// contact points and collisions read their bodies and colliders through them.
template <class T> ScriptingObjectPtr WrapperOfInstance(int32_t instanceID)
{
    // An id of 0 stands for no object and is answered without a lookup.
    Object* object = instanceID != 0 ? Object::FindByInstanceID(instanceID) : nullptr;
    // The type is tested before a wrapper is fetched, so an id that belongs to another kind of
    // object gives null instead of a wrapper of the wrong class.
    return ObjectCast<T>(object) != nullptr ? GetScriptingWrapper(object) : nullptr;
}

// The id of a collider passed here gives null, even though the object exists.
ScriptingObjectPtr Physics2D_GetRigidbodyFromInstanceID(int32_t instanceID)
{
    return WrapperOfInstance<Rigidbody2D>(instanceID);
}

ScriptingObjectPtr Physics2D_GetColliderFromInstanceID(int32_t instanceID)
{
    // Accepts whatever ObjectCast takes for a Collider2D, so the types derived from it pass as
    // well.
    return WrapperOfInstance<Collider2D>(instanceID);
}

// ---- The settings -------------------------------------------------------------------

#define SORVI_PHYSICS2D_SETTING(property, Type, read, write)                                                           \
    Type Physics2D_get_##property()                                                                                    \
    {                                                                                                                  \
        const Physics2DSettings* s = GetPhysics2DSettings();                                                           \
        return s != nullptr ? Type(read) : Type();                                                                     \
    }                                                                                                                  \
    void Physics2D_set_##property(Type v)                                                                              \
    {                                                                                                                  \
        if (Physics2DSettings* s = GetPhysics2DSettings())                                                             \
            write;                                                                                                     \
    }
// Shortens the settings that are reached through GetTuning and SetTuning by a key. The names s and
// v in its text are the local pointer and the parameter that SORVI_PHYSICS2D_SETTING declares. For
// timeToSleep the getter becomes float(s->GetTuning(Physics2DSettings::kTimeToSleep)), and the
// setter passes the same key with v.
#define SORVI_PHYSICS2D_TUNING(property, which)                                                                        \
    SORVI_PHYSICS2D_SETTING(property, float, s->GetTuning(Physics2DSettings::which),                                   \
                            s->SetTuning(Physics2DSettings::which, v))

// Each line gives a get_ and a set_ function. Without a settings object the getter answers Type(),
// which is 0 here and false for the flags, and the setter does nothing. Any limit on the values
// has to come from the settings object, since v is passed on as received.
SORVI_PHYSICS2D_SETTING(velocityIterations, int32_t, s->GetVelocityIterations(), s->SetVelocityIterations(v))
SORVI_PHYSICS2D_SETTING(positionIterations, int32_t, s->GetPositionIterations(), s->SetPositionIterations(v))
SORVI_PHYSICS2D_SETTING(queriesHitTriggers, bool, s->GetQueriesHitTriggers(), s->SetQueriesHitTriggers(v))
SORVI_PHYSICS2D_SETTING(queriesStartInColliders, bool, s->GetQueriesStartInColliders(),
                        s->SetQueriesStartInColliders(v))
SORVI_PHYSICS2D_SETTING(changeStopsCallbacks, bool, s->GetChangeStopsCallbacks(), s->SetChangeStopsCallbacks(v))
SORVI_PHYSICS2D_TUNING(velocityThreshold, kVelocityThreshold)
SORVI_PHYSICS2D_TUNING(maxLinearCorrection, kMaxLinearCorrection)
SORVI_PHYSICS2D_TUNING(maxAngularCorrection, kMaxAngularCorrection)
SORVI_PHYSICS2D_TUNING(maxTranslationSpeed, kMaxTranslationSpeed)
SORVI_PHYSICS2D_TUNING(maxRotationSpeed, kMaxRotationSpeed)
SORVI_PHYSICS2D_TUNING(baumgarteScale, kBaumgarteScale)
SORVI_PHYSICS2D_TUNING(baumgarteTOIScale, kBaumgarteTOIScale)
SORVI_PHYSICS2D_TUNING(timeToSleep, kTimeToSleep)
SORVI_PHYSICS2D_TUNING(linearSleepTolerance, kLinearSleepTolerance)
SORVI_PHYSICS2D_TUNING(angularSleepTolerance, kAngularSleepTolerance)
SORVI_PHYSICS2D_TUNING(minPenetrationForPenalty, kMinPenetrationForPenalty)
SORVI_PHYSICS2D_SETTING(contactArrowScale, float, s->GetContactArrowScale(), s->SetContactArrowScale(v))
#undef SORVI_PHYSICS2D_TUNING
#undef SORVI_PHYSICS2D_SETTING

void Physics2D_INTERNAL_get_gravity(Vector2f* value)
{
    // The vector is returned through the pointer, which is written in either case, so the script
    // does not read an unset value when there are no settings.
    const Physics2DSettings* settings = GetPhysics2DSettings();
    *value = settings != nullptr ? settings->GetGravity() : Vector2f();
}

void Physics2D_INTERNAL_set_gravity(const Vector2f* value)
{
    // The value is read only when there is a settings object to receive it.
    if (Physics2DSettings* settings = GetPhysics2DSettings())
        settings->SetGravity(*value);
}

// The collider gizmo settings; their defaults without a settings manager.
#define SORVI_PHYSICS2D_GIZMO(property, Type, Name, initial)                                                           \
    Type Physics2D_get_##property()                                                                                    \
    {                                                                                                                  \
        const Physics2DSettings* settings = GetPhysics2DSettings();                                                    \
        return settings != nullptr ? settings->Get##Name() : initial;                                                  \
    }                                                                                                                  \
    void Physics2D_set_##property(Type value)                                                                          \
    {                                                                                                                  \
        if (Physics2DSettings* settings = GetPhysics2DSettings())                                                      \
            settings->Set##Name(value);                                                                                \
    }
// The form for gizmo settings that cross by pointer, with the INTERNAL_ prefix that struct
// properties carry in this module. The list included below picks this macro or the plain one for
// each entry, so both have to be defined before the include. The getter writes its out value even
// without settings, using the entry's initial value.
#define SORVI_PHYSICS2D_GIZMO_COLOR(property, Type, Name, initial)                                                     \
    void Physics2D_INTERNAL_get_##property(Type* value)                                                                \
    {                                                                                                                  \
        const Physics2DSettings* settings = GetPhysics2DSettings();                                                    \
        *value = settings != nullptr ? settings->Get##Name() : initial;                                                \
    }                                                                                                                  \
    void Physics2D_INTERNAL_set_##property(const Type* value)                                                          \
    {                                                                                                                  \
        if (Physics2DSettings* settings = GetPhysics2DSettings())                                                      \
            settings->Set##Name(*value);                                                                               \
    }
#include "Runtime/Physics2D/Physics2DGizmoSettings.def"
#undef SORVI_PHYSICS2D_GIZMO_COLOR
#undef SORVI_PHYSICS2D_GIZMO

// The list expands here to the addresses of this source's functions, in the list's order; entries
// of the other sources vanish. RegisterPhysics2DBindings appends the sources' arrays in a fixed
// order, starting with this one, and pairs them with the names by position, so the list must keep
// each source's entries together and in that same order. Its check compares the total count, which
// reveals a missing function but not two that are swapped. The array has to follow the functions
// whose addresses it takes.
const void* const kFunctions[] = {
#include "modules/Physics2D/Physics2DBindings.def"
};
} // namespace

// The array has no closing null, unlike the names, so its length travels with it. The extern
// declaration in the table header is what makes this constant visible to the source that joins the
// arrays, since a const at namespace scope is otherwise private to its own source.
const Physics2DBindingFunctions kPhysics2DQueryBindings = {kFunctions, std::size(kFunctions)};
