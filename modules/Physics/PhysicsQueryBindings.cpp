// The native side of SorviEngine.Physics (scene queries, collision-ignore
// controls and settings) and of RaycastHit: hits cross into scripts with a
// managed collider (or null) in their collider field, written field by
// field at the managed struct's offsets, the reference through the
// collector's write barrier.

#define SORVI_PHYSICS_FUNCTION_PhysicsQuery(function) SORVI_PHYSICS_TAKE(function)
#include "modules/Physics/PhysicsBindingTable.h"

#include <iterator>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Physics3D/Components/PhysicsClasses.h"
#include "Runtime/Physics3D/Components/PhysicsManager.h"
#include "Runtime/Physics3D/Components/PhysicsQuery.h"
#include "modules/Physics/PhysicsServiceInterface.h"

namespace
{
// The float nearest to 1e-5: a shorter direction queries nothing.
constexpr float kMinQueryDirectionLength = 1e-5f;
} // namespace

bool UnitQueryDirection(const Vector3f& direction, Vector3f& unit)
{
    const float length = float(std::sqrt(double(direction.x) * direction.x + double(direction.y) * direction.y +
                                         double(direction.z) * direction.z));
    if (!(length > kMinQueryDirectionLength))
        return false;
    unit = Vector3f(direction.x / length, direction.y / length, direction.z / length);
    return true;
}

namespace
{
bool UnitDirection(const Vector3f& direction, Vector3f& unit)
{
    return UnitQueryDirection(direction, unit);
}

PhysicsQuery* Query()
{
    PhysicsManager* manager = GetPhysicsManager();
    return manager != nullptr ? &manager->GetPhysicsQuery() : nullptr;
}

// The managed RaycastHit's field offsets inside an unboxed value.
struct HitLayout
{
    ScriptingClassPtr klass = nullptr;
    uint32_t point = 0, normal = 0, face = 0, distance = 0, uv = 0, collider = 0;
    int elementSize = 0;
};

const HitLayout* GetHitLayout()
{
    static HitLayout layout;
    const ScriptingClassPtr klass = GetPhysicsScriptingClasses().raycastHit;
    if (klass == nullptr)
        return nullptr;
    if (layout.klass != klass)
    {
        auto offset = [klass](const char* name) { return ManagedValueFieldOffset(klass, name); };
        layout.point = offset("m_Point");
        layout.normal = offset("m_Normal");
        layout.face = offset("m_FaceID");
        layout.distance = offset("m_Distance");
        layout.uv = offset("m_UV");
        layout.collider = offset("m_Collider");
        layout.elementSize = ScriptingClassArrayElementSize(klass);
        layout.klass = klass;
    }
    return &layout;
}

// One hit into a managed RaycastHit value in managed memory (an array
// element or an out argument); the collider becomes its managed object.
void WriteHit(void* target, const PhysicsRaycastHit& hit, const HitLayout& layout)
{
    char* base = static_cast<char*>(target);
    std::memcpy(base + layout.point, &hit.point, sizeof(hit.point));
    std::memcpy(base + layout.normal, &hit.normal, sizeof(hit.normal));
    std::memcpy(base + layout.face, &hit.faceID, sizeof(hit.faceID));
    std::memcpy(base + layout.distance, &hit.distance, sizeof(hit.distance));
    std::memcpy(base + layout.uv, &hit.barycentric, sizeof(hit.barycentric));
    ScriptingStoreReference(base + layout.collider,
                            hit.collider != nullptr ? GetScriptingWrapper(hit.collider) : nullptr);
}

void ClearHitCollider(void* target, const HitLayout& layout)
{
    ScriptingStoreReference(static_cast<char*>(target) + layout.collider, nullptr);
}

ScriptingArrayPtr NewHitArray(size_t count)
{
    const ScriptingClassPtr klass = GetPhysicsScriptingClasses().raycastHit;
    return klass != nullptr ? ScriptingArrayNew(klass, count) : nullptr;
}

} // namespace

ScriptingArrayPtr ConvertRaycastHits(const std::vector<PhysicsRaycastHit>& hits)
{
    const HitLayout* layout = GetHitLayout();
    ScriptingArrayPtr array = NewHitArray(layout != nullptr ? hits.size() : 0);
    if (array == nullptr || layout == nullptr)
        return array;
    for (size_t i = 0; i < hits.size(); ++i)
        WriteHit(ScriptingArrayElementPtr(array, i, layout->elementSize), hits[i], *layout);
    return array;
}

bool ScriptHitFromQuery(void* out, bool (*run)(PhysicsRaycastHit&, void*), void* context)
{
    const HitLayout* layout = GetHitLayout();
    if (layout != nullptr)
        ClearHitCollider(out, *layout);
    PhysicsRaycastHit hit;
    if (layout == nullptr || !run(hit, context))
        return false;
    WriteHit(out, hit, *layout);
    return true;
}

void ClearScriptHitCollider(void* out)
{
    if (const HitLayout* layout = GetHitLayout())
        ClearHitCollider(out, *layout);
}

namespace
{

// A single query's hit into the script's out argument.
template <class Run> bool SingleHit(void* out, Run&& run)
{
    const HitLayout* layout = GetHitLayout();
    if (layout != nullptr)
        ClearHitCollider(out, *layout);
    PhysicsRaycastHit hit;
    if (layout == nullptr || !run(hit))
        return false;
    WriteHit(out, hit, *layout);
    return true;
}

// A query into the script's array: at most its length, the rest untouched.
template <class Run> int32_t HitsIntoArray(ScriptingArrayPtr results, Run&& run)
{
    const HitLayout* layout = GetHitLayout();
    const int capacity = results != nullptr ? int(ScriptingArrayLength(results)) : 0;
    if (layout == nullptr || capacity == 0)
        return 0;
    std::vector<PhysicsRaycastHit> hits(static_cast<size_t>(capacity));
    const int count = run(hits.data(), capacity);
    for (int i = 0; i < count; ++i)
        WriteHit(ScriptingArrayElementPtr(results, uintptr_t(i), layout->elementSize), hits[size_t(i)], *layout);
    return count;
}

ScriptingArrayPtr ColliderArray(const std::vector<Collider*>& colliders)
{
    const ScriptingClassPtr klass = GetPhysicsScriptingClasses().collider;
    ScriptingArrayPtr array = klass != nullptr ? ScriptingArrayNew(klass, colliders.size()) : nullptr;
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < colliders.size(); ++i)
        ScriptingArraySetRef(array, i, GetScriptingWrapper(colliders[i]));
    return array;
}

template <class Run> int32_t CollidersIntoArray(ScriptingArrayPtr results, Run&& run)
{
    const int capacity = results != nullptr ? int(ScriptingArrayLength(results)) : 0;
    if (capacity == 0)
        return 0;
    std::vector<Collider*> found(size_t(capacity), nullptr);
    const int count = run(found.data(), capacity);
    for (int i = 0; i < count; ++i)
        ScriptingArraySetRef(results, uintptr_t(i), GetScriptingWrapper(found[size_t(i)]));
    return count;
}

Collider* NativeCollider(ScriptingObjectPtr object)
{
    return object != nullptr ? ObjectCast<Collider>(ScriptingObjectGetNativeObject(object)) : nullptr;
}

// ---- queries ---------------------------------------------------------------------

bool Physics_Internal_Raycast(const Vector3f* origin, const Vector3f* direction, void* hit, float maxDistance,
                              int32_t mask, int32_t trigger)
{
    return SingleHit(hit,
                     [&](PhysicsRaycastHit& out)
                     {
                         Vector3f unit;
                         PhysicsQuery* query = Query();
                         return UnitDirection(*direction, unit) && query != nullptr &&
                                query->Raycast(*origin, unit, maxDistance, out, uint32_t(mask), trigger);
                     });
}

bool Physics_Internal_RaycastTest(const Vector3f* origin, const Vector3f* direction, float maxDistance, int32_t mask,
                                  int32_t trigger)
{
    Vector3f unit;
    PhysicsQuery* query = Query();
    return UnitDirection(*direction, unit) && query != nullptr &&
           query->RaycastTest(*origin, unit, maxDistance, uint32_t(mask), trigger);
}

ScriptingArrayPtr Physics_RaycastAll(const Vector3f* origin, const Vector3f* direction, float maxDistance, int32_t mask,
                                     int32_t trigger)
{
    Vector3f unit;
    PhysicsQuery* query = Query();
    if (!UnitDirection(*direction, unit) || query == nullptr)
        return NewHitArray(0);
    return ConvertRaycastHits(query->RaycastAll(*origin, unit, maxDistance, uint32_t(mask), trigger));
}

int32_t Physics_RaycastNonAlloc(const Vector3f* origin, const Vector3f* direction, ScriptingArrayPtr results,
                                float maxDistance, int32_t mask, int32_t trigger)
{
    Vector3f unit;
    PhysicsQuery* query = Query();
    if (!UnitDirection(*direction, unit) || query == nullptr)
        return 0;
    return HitsIntoArray(
        results, [&](PhysicsRaycastHit* hits, int capacity)
        { return query->RaycastNonAlloc(*origin, unit, hits, capacity, maxDistance, uint32_t(mask), trigger); });
}

bool Physics_Internal_CapsuleCast(const Vector3f* point1, const Vector3f* point2, float radius,
                                  const Vector3f* direction, void* hit, float maxDistance, int32_t mask,
                                  int32_t trigger)
{
    return SingleHit(hit,
                     [&](PhysicsRaycastHit& out)
                     {
                         Vector3f unit;
                         PhysicsQuery* query = Query();
                         return UnitDirection(*direction, unit) && query != nullptr &&
                                query->CapsuleCast(*point1, *point2, radius, unit, out, maxDistance, uint32_t(mask),
                                                   trigger);
                     });
}

ScriptingArrayPtr Physics_CapsuleCastAll(const Vector3f* point1, const Vector3f* point2, float radius,
                                         const Vector3f* direction, float maxDistance, int32_t mask, int32_t trigger)
{
    Vector3f unit;
    PhysicsQuery* query = Query();
    if (!UnitDirection(*direction, unit) || query == nullptr)
        return NewHitArray(0);
    return ConvertRaycastHits(
        query->CapsuleCastAll(*point1, *point2, radius, unit, maxDistance, uint32_t(mask), trigger));
}

int32_t Physics_CapsuleCastNonAlloc(const Vector3f* point1, const Vector3f* point2, float radius,
                                    const Vector3f* direction, ScriptingArrayPtr results, float maxDistance,
                                    int32_t mask, int32_t trigger)
{
    Vector3f unit;
    PhysicsQuery* query = Query();
    if (!UnitDirection(*direction, unit) || query == nullptr)
        return 0;
    return HitsIntoArray(results,
                         [&](PhysicsRaycastHit* hits, int capacity)
                         {
                             return query->CapsuleCastNonAlloc(*point1, *point2, radius, unit, hits, capacity,
                                                               maxDistance, uint32_t(mask), trigger);
                         });
}

bool Physics_Internal_BoxCast(const Vector3f* center, const Vector3f* halfExtents, const Quaternionf* orientation,
                              const Vector3f* direction, void* hit, float maxDistance, int32_t mask, int32_t trigger)
{
    return SingleHit(hit,
                     [&](PhysicsRaycastHit& out)
                     {
                         Vector3f unit;
                         PhysicsQuery* query = Query();
                         return UnitDirection(*direction, unit) && query != nullptr &&
                                query->BoxCast(*center, *halfExtents, *orientation, unit, out, maxDistance,
                                               uint32_t(mask), trigger);
                     });
}

ScriptingArrayPtr Physics_BoxCastAll(const Vector3f* center, const Vector3f* halfExtents, const Vector3f* direction,
                                     const Quaternionf* orientation, float maxDistance, int32_t mask, int32_t trigger)
{
    Vector3f unit;
    PhysicsQuery* query = Query();
    if (!UnitDirection(*direction, unit) || query == nullptr)
        return NewHitArray(0);
    return ConvertRaycastHits(
        query->BoxCastAll(*center, *halfExtents, *orientation, unit, maxDistance, uint32_t(mask), trigger));
}

int32_t Physics_BoxCastNonAlloc(const Vector3f* center, const Vector3f* halfExtents, const Vector3f* direction,
                                ScriptingArrayPtr results, const Quaternionf* orientation, float maxDistance,
                                int32_t mask, int32_t trigger)
{
    Vector3f unit;
    PhysicsQuery* query = Query();
    if (!UnitDirection(*direction, unit) || query == nullptr)
        return 0;
    return HitsIntoArray(results,
                         [&](PhysicsRaycastHit* hits, int capacity)
                         {
                             return query->BoxCastNonAlloc(*center, *halfExtents, *orientation, unit, hits, capacity,
                                                           maxDistance, uint32_t(mask), trigger);
                         });
}

ScriptingArrayPtr Physics_OverlapSphere(const Vector3f* position, float radius, int32_t mask, int32_t trigger)
{
    PhysicsQuery* query = Query();
    return ColliderArray(query != nullptr ? query->OverlapSphere(*position, radius, uint32_t(mask), trigger)
                                          : std::vector<Collider*>());
}

int32_t Physics_OverlapSphereNonAlloc(const Vector3f* position, float radius, ScriptingArrayPtr results, int32_t mask,
                                      int32_t trigger)
{
    PhysicsQuery* query = Query();
    if (query == nullptr)
        return 0;
    return CollidersIntoArray(
        results, [&](Collider** found, int capacity)
        { return query->OverlapSphereNonAlloc(*position, radius, found, capacity, uint32_t(mask), trigger); });
}

ScriptingArrayPtr Physics_OverlapCapsule(const Vector3f* point0, const Vector3f* point1, float radius, int32_t mask,
                                         int32_t trigger)
{
    PhysicsQuery* query = Query();
    return ColliderArray(query != nullptr ? query->OverlapCapsule(*point0, *point1, radius, uint32_t(mask), trigger)
                                          : std::vector<Collider*>());
}

int32_t Physics_OverlapCapsuleNonAlloc(const Vector3f* point0, const Vector3f* point1, float radius,
                                       ScriptingArrayPtr results, int32_t mask, int32_t trigger)
{
    PhysicsQuery* query = Query();
    if (query == nullptr)
        return 0;
    return CollidersIntoArray(
        results, [&](Collider** found, int capacity)
        { return query->OverlapCapsuleNonAlloc(*point0, *point1, radius, found, capacity, uint32_t(mask), trigger); });
}

ScriptingArrayPtr Physics_OverlapBox(const Vector3f* center, const Vector3f* halfExtents,
                                     const Quaternionf* orientation, int32_t mask, int32_t trigger)
{
    PhysicsQuery* query = Query();
    return ColliderArray(query != nullptr
                             ? query->OverlapBox(*center, *halfExtents, *orientation, uint32_t(mask), trigger)
                             : std::vector<Collider*>());
}

int32_t Physics_OverlapBoxNonAlloc(const Vector3f* center, const Vector3f* halfExtents, ScriptingArrayPtr results,
                                   const Quaternionf* orientation, int32_t mask, int32_t trigger)
{
    PhysicsQuery* query = Query();
    if (query == nullptr)
        return 0;
    return CollidersIntoArray(results,
                              [&](Collider** found, int capacity) {
                                  return query->OverlapBoxNonAlloc(*center, *halfExtents, *orientation, found, capacity,
                                                                   uint32_t(mask), trigger);
                              });
}

bool Physics_CheckSphere(const Vector3f* position, float radius, int32_t mask, int32_t trigger)
{
    PhysicsQuery* query = Query();
    return query != nullptr && query->CheckSphere(*position, radius, uint32_t(mask), trigger);
}

bool Physics_CheckCapsule(const Vector3f* start, const Vector3f* end, float radius, int32_t mask, int32_t trigger)
{
    PhysicsQuery* query = Query();
    return query != nullptr && query->CheckCapsule(*start, *end, radius, uint32_t(mask), trigger);
}

bool Physics_CheckBox(const Vector3f* center, const Vector3f* halfExtents, const Quaternionf* orientation, int32_t mask,
                      int32_t trigger)
{
    PhysicsQuery* query = Query();
    return query != nullptr && query->CheckBox(*center, *halfExtents, *orientation, uint32_t(mask), trigger);
}

bool Physics_ComputePenetration(ScriptingObjectPtr colliderA, const Vector3f* positionA, const Quaternionf* rotationA,
                                ScriptingObjectPtr colliderB, const Vector3f* positionB, const Quaternionf* rotationB,
                                Vector3f* direction, float* distance)
{
    Collider* a = NativeCollider(colliderA);
    if (a == nullptr)
    {
        RaiseArgumentNullException("colliderA");
        return false;
    }
    Collider* b = NativeCollider(colliderB);
    if (b == nullptr)
    {
        RaiseArgumentNullException("colliderB");
        return false;
    }
    PhysicsQuery* query = Query();
    *direction = Vector3f();
    *distance = 0;
    return query != nullptr &&
           query->ComputePenetration(*a, *positionA, *rotationA, *b, *positionB, *rotationB, *direction, *distance);
}

void Physics_ClosestPoint(const Vector3f* point, ScriptingObjectPtr collider, const Vector3f* position,
                          const Quaternionf* rotation, Vector3f* result)
{
    *result = *point;
    Collider* native = NativeCollider(collider);
    if (native == nullptr)
    {
        RaiseArgumentNullException("collider");
        return;
    }
    if (PhysicsQuery* query = Query())
        *result = query->ClosestPoint(*point, *native, *position, *rotation);
}

void Physics_IgnoreCollision(ScriptingObjectPtr collider1, ScriptingObjectPtr collider2, bool ignore)
{
    Collider* b = NativeCollider(collider2);
    Collider* a = b != nullptr ? NativeCollider(collider1) : nullptr;
    if (a == nullptr || b == nullptr)
    {
        RaiseNullReferenceExceptionForObject(b == nullptr ? collider2 : collider1);
        return;
    }
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->IgnoreCollision(*a, *b, ignore);
}

void Physics_IgnoreLayerCollision(int32_t layer1, int32_t layer2, bool ignore)
{
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->IgnoreLayerCollision(layer1, layer2, ignore);
}

bool Physics_GetIgnoreLayerCollision(int32_t layer1, int32_t layer2)
{
    const PhysicsManager* manager = GetPhysicsManager();
    return manager != nullptr && manager->GetIgnoreLayerCollision(layer1, layer2);
}

void RaycastHit_CalculateRaycastTexCoord(Vector2f* result, ScriptingObjectPtr collider, const Vector2f* barycentric,
                                         const Vector3f* point, int32_t face, int32_t channel)
{
    *result = PhysicsQuery::CalculateRaycastTexCoord(NativeCollider(collider), *barycentric, *point, face, channel);
}

// ---- settings --------------------------------------------------------------------

void Physics_get_gravity(Vector3f* value)
{
    const PhysicsManager* manager = GetPhysicsManager();
    *value = manager != nullptr ? manager->GetGravity() : Vector3f();
}

void Physics_set_gravity(const Vector3f* value)
{
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->SetGravity(*value);
}

#define SORVI_PHYSICS_SETTING(property, Type, Getter, Setter)                                                          \
    Type Physics_get_##property()                                                                                      \
    {                                                                                                                  \
        const PhysicsManager* manager = GetPhysicsManager();                                                           \
        return manager != nullptr ? manager->Getter() : Type();                                                        \
    }                                                                                                                  \
    void Physics_set_##property(Type value)                                                                            \
    {                                                                                                                  \
        if (PhysicsManager* manager = GetPhysicsManager())                                                             \
            manager->Setter(value);                                                                                    \
    }
SORVI_PHYSICS_SETTING(defaultContactOffset, float, GetDefaultContactOffset, SetDefaultContactOffset)
SORVI_PHYSICS_SETTING(bounceThreshold, float, GetBounceThreshold, SetBounceThreshold)
SORVI_PHYSICS_SETTING(defaultSolverIterations, int32_t, GetDefaultSolverIterations, SetDefaultSolverIterations)
SORVI_PHYSICS_SETTING(defaultSolverVelocityIterations, int32_t, GetDefaultSolverVelocityIterations,
                      SetDefaultSolverVelocityIterations)
SORVI_PHYSICS_SETTING(sleepThreshold, float, GetSleepThreshold, SetSleepThreshold)
SORVI_PHYSICS_SETTING(queriesHitTriggers, bool, GetQueriesHitTriggers, SetQueriesHitTriggers)
SORVI_PHYSICS_SETTING(queriesHitBackfaces, bool, GetQueriesHitBackfaces, SetQueriesHitBackfaces)
#undef SORVI_PHYSICS_SETTING

// Settings the kit has no use for: always 0.
float Physics_get_unusedSetting()
{
    return 0.0f;
}

void Physics_set_unusedSetting(float) {}

ScriptingObjectPtr ContactPoint_ColliderFromInstanceId(int32_t instanceID)
{
    return PPtrToScriptingWrapper(instanceID);
}

const void* const kFunctions[] = {
#include "modules/Physics/PhysicsBindings.def"
};
} // namespace

const PhysicsBindingFunctions kPhysicsQueryBindings = {kFunctions, std::size(kFunctions)};
