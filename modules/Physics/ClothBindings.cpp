// The native side of the cloth's script class: settings go to the cloth's
// own setters (which clamp and log), arrays cross as managed arrays of the
// engine's value types and collider objects.

#include <cstring>
#include <vector>

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Physics3D/Cloth/Cloth.h"
#include "Runtime/Physics3D/Components/PhysicsClasses.h"
#include "modules/Physics/PhysicsServiceInterface.h"

namespace
{
// Gives null when the script object has no native cloth; the script exception is raised by then,
// but native code still runs on to its own return. Callers therefore test the result and hand back
// zero, false or null.
Cloth* ClothOf(ScriptingObjectPtr self)
{
    return NativeComponentOf<Cloth>(self);
}

// The cloth's cache of managed value types, filled on first use and
// forgotten before each domain unload.
struct ClothScriptingClasses
{
    // Stays null until the first fill, and also when the lookup finds no such class, so users test
    // the class pointer before making an array from it.
    ScriptingClassPtr clothSkinningCoefficient = nullptr;
    ScriptingClassPtr clothSphereColliderPair = nullptr;
};
// Null means that nothing is cached and the next GetClothScriptingClasses call has to fill it.
ClothScriptingClasses* s_ClothClasses = nullptr;
// Kept apart from the cache pointer because it must outlive a clear: the record can be filled
// again many times, while the callbacks are registered once.
bool s_ClothCallbacksRegistered = false;

// Serves both as the first fill and as the registered callback. A record that already exists is
// reused and its two classes are looked up again, so a repeated call refreshes the cache without a
// second allocation.
void FillClothScriptingClasses()
{
    if (s_ClothClasses == nullptr)
        s_ClothClasses = NewLabelledObject<ClothScriptingClasses>(kMemScriptManager);
    // Without memory the pointer stays null and readers get the empty record from
    // GetClothScriptingClasses instead.
    if (s_ClothClasses == nullptr)
        return;
    s_ClothClasses->clothSkinningCoefficient =
        GetScriptingType("SorviEngine.dll", "SorviEngine", "ClothSkinningCoefficient");
    s_ClothClasses->clothSphereColliderPair =
        GetScriptingType("SorviEngine.dll", "SorviEngine", "ClothSphereColliderPair");
}

// The class pointers belong to the script domain and mean nothing once it is gone, so the whole
// record is dropped rather than kept for the next domain.
void ClearClothScriptingClasses()
{
    // The label has to be the one the record was allocated under in FillClothScriptingClasses.
    DeleteLabelledObject(s_ClothClasses, kMemScriptManager);
}

// Fills the cache when there is none and gives a reference in either case, so callers test the
// class they need and not the record. The first fill is made directly; later ones can come from
// the registered callback or from here.
const ClothScriptingClasses& GetClothScriptingClasses()
{
    if (s_ClothClasses == nullptr)
    {
        FillClothScriptingClasses();
        if (!s_ClothCallbacksRegistered)
        {
            // Set before the registration call, so that coming back in here while it runs would
            // not register the pair twice.
            s_ClothCallbacksRegistered = true;
            RegisterScriptingClassCacheCallbacks(&FillClothScriptingClasses, &ClearClothScriptingClasses);
        }
    }
    // Stands in when the record could not be allocated: both classes are null, which callers treat
    // like a class that was not found.
    static const ClothScriptingClasses s_None;
    return s_ClothClasses != nullptr ? *s_ClothClasses : s_None;
}

// Turns a managed reference into its native object of type T. A null reference is answered here,
// without asking the bridge for a native object, so null entries in a script array become null
// colliders.
template <class T> T* NativeOf(ScriptingObjectPtr object)
{
    return object != nullptr ? ObjectCast<T>(ScriptingObjectGetNativeObject(object)) : nullptr;
}

template <class T> ScriptingObjectPtr WrapperOf(const PPtr<T>& pointer)
{
    // The conversion resolves the stored reference to a live object, or to null when there is
    // none; the script then sees a null entry in that place.
    T* object = pointer;
    return object != nullptr ? GetScriptingWrapper(object) : nullptr;
}

// Makes the getter and setter of a property that crosses by value. The pasted names must agree
// with the entries of SORVI_CLOTH_BINDINGS: property damping gives Cloth_get_damping and
// Cloth_set_damping, which the entries get_damping and set_damping refer to. With no cloth the
// getter gives Type(), that is 0 or false, and the setter does nothing.
#define SORVI_CLOTH_VALUE(property, Type, Getter, Setter)                                                              \
    Type Cloth_get_##property(ScriptingObjectPtr self)                                                                 \
    {                                                                                                                  \
        Cloth* cloth = ClothOf(self);                                                                                  \
        return cloth != nullptr ? Type(cloth->Getter()) : Type();                                                      \
    }                                                                                                                  \
    void Cloth_set_##property(ScriptingObjectPtr self, Type value)                                                     \
    {                                                                                                                  \
        if (Cloth* cloth = ClothOf(self))                                                                              \
            cloth->Setter(value);                                                                                      \
    }
// The same for vectors, which cross by pointer and so carry INTERNAL_ in their names. The getter
// writes its target even when the cloth is missing, so the caller's struct does not keep whatever
// it held before.
#define SORVI_CLOTH_VECTOR(property, Getter, Setter)                                                                   \
    void Cloth_INTERNAL_get_##property(ScriptingObjectPtr self, Vector3f* value)                                       \
    {                                                                                                                  \
        Cloth* cloth = ClothOf(self);                                                                                  \
        *value = cloth != nullptr ? cloth->Getter() : Vector3f(0, 0, 0);                                               \
    }                                                                                                                  \
    void Cloth_INTERNAL_set_##property(ScriptingObjectPtr self, const Vector3f* value)                                 \
    {                                                                                                                  \
        if (Cloth* cloth = ClothOf(self))                                                                              \
            cloth->Setter(*value);                                                                                     \
    }

// The order of these lines is free, since registration follows the list further down. A property
// added here also needs its get and set entries there, or the script cannot reach it.
SORVI_CLOTH_VALUE(stretchingStiffness, float, GetStretchingStiffness, SetStretchingStiffness)
SORVI_CLOTH_VALUE(bendingStiffness, float, GetBendingStiffness, SetBendingStiffness)
SORVI_CLOTH_VALUE(damping, float, GetDamping, SetDamping)
SORVI_CLOTH_VALUE(friction, float, GetFriction, SetFriction)
SORVI_CLOTH_VALUE(collisionMassScale, float, GetCollisionMassScale, SetCollisionMassScale)
SORVI_CLOTH_VALUE(sleepThreshold, float, GetSleepThreshold, SetSleepThreshold)
SORVI_CLOTH_VALUE(useGravity, bool, GetUseGravity, SetUseGravity)
SORVI_CLOTH_VALUE(enabled, bool, GetEnabled, SetEnabled)
SORVI_CLOTH_VALUE(worldAccelerationScale, float, GetWorldAccelerationScale, SetWorldAccelerationScale)
SORVI_CLOTH_VALUE(worldVelocityScale, float, GetWorldVelocityScale, SetWorldVelocityScale)
SORVI_CLOTH_VECTOR(externalAcceleration, GetExternalAcceleration, SetExternalAcceleration)
SORVI_CLOTH_VECTOR(randomAcceleration, GetRandomAcceleration, SetRandomAcceleration)

// The frequency crosses as an integer: the argument taken as a float, the
// stored value truncated.
int32_t Cloth_get_solverFrequency(ScriptingObjectPtr self)
{
    Cloth* cloth = ClothOf(self);
    // The cast drops the fraction: a stored 59.9 reads as 59, not 60.
    return cloth != nullptr ? int32_t(cloth->GetSolverFrequency()) : 0;
}

void Cloth_set_solverFrequency(ScriptingObjectPtr self, int32_t value)
{
    if (Cloth* cloth = ClothOf(self))
        cloth->SetSolverFrequency(float(value));
}

// Two switches cross as floats: 0 or 1 read, any nonzero value sets.
#define SORVI_CLOTH_FLOAT_FLAG(property, Getter, Setter)                                                               \
    float Cloth_get_##property(ScriptingObjectPtr self)                                                                \
    {                                                                                                                  \
        Cloth* cloth = ClothOf(self);                                                                                  \
        return cloth != nullptr && cloth->Getter() ? 1.0f : 0.0f;                                                      \
    }                                                                                                                  \
    void Cloth_set_##property(ScriptingObjectPtr self, float value)                                                    \
    {                                                                                                                  \
        if (Cloth* cloth = ClothOf(self))                                                                              \
            cloth->Setter(value != 0.0f);                                                                              \
    }
// The number itself is not kept: a script that writes 0.5 or -1 passes true to the setter, and a
// flag that is on reads back as 1.
SORVI_CLOTH_FLOAT_FLAG(useContinuousCollision, GetUseContinuousCollision, SetUseContinuousCollision)
SORVI_CLOTH_FLOAT_FLAG(useVirtualParticles, GetUseVirtualParticles, SetUseVirtualParticles)
#undef SORVI_CLOTH_FLOAT_FLAG

// Self collision is not simulated: reads false, ignores writes, without an
// instance check.
bool Cloth_get_selfCollision(ScriptingObjectPtr)
{
    return false;
}

// The empty body still gives the set_selfCollision entry of the table a function to point to.
void Cloth_set_selfCollision(ScriptingObjectPtr, bool) {}

// Copies the coefficients into a new managed array, one element for each native entry. The script
// gets a snapshot: changing the array does not alter the cloth until it is assigned back through
// the setter. A missing class or a failed allocation gives null.
ScriptingArrayPtr Cloth_get_coefficients(ScriptingObjectPtr self)
{
    Cloth* cloth = ClothOf(self);
    if (cloth == nullptr)
        return nullptr;
    const ScriptingClassPtr klass = GetClothScriptingClasses().clothSkinningCoefficient;
    const auto& values = cloth->GetCoefficients();
    ScriptingArrayPtr array = klass != nullptr ? ScriptingArrayNew(klass, values.size()) : nullptr;
    if (array == nullptr)
        return nullptr;
    // The step between elements comes from the runtime and not from the size of the native struct.
    // With a step of 8 bytes, element 3 would start at byte 24.
    const int size = ScriptingClassArrayElementSize(klass);
    for (size_t i = 0; i < values.size(); ++i)
    {
        // The order of the two floats is the contract with the managed struct: maxDistance first,
        // collisionSphereDistance second. The setter reads them back in the same order, so a
        // change has to be made in both places.
        const float pair[2] = {values[i].maxDistance, values[i].collisionSphereDistance};
        std::memcpy(ScriptingArrayElementPtr(array, i, size), pair, sizeof(pair));
    }
    return array;
}

void Cloth_set_coefficients(ScriptingObjectPtr self, ScriptingArrayPtr array)
{
    Cloth* cloth = ClothOf(self);
    if (cloth == nullptr)
        return;
    const ScriptingClassPtr klass = GetClothScriptingClasses().clothSkinningCoefficient;
    // When the class is missing the count is 0, so the loop does not run and the element size of 0
    // beside it is not used as a step.
    const size_t count = klass != nullptr ? ScriptingArrayLength(array) : 0;
    const int size = klass != nullptr ? ScriptingClassArrayElementSize(klass) : 0;
    std::vector<ClothConstrainCoefficients> values(count);
    for (size_t i = 0; i < count; ++i)
    {
        float pair[2];
        // Copied out as raw floats and then assigned by name, so the native struct need not have
        // the layout of the managed one.
        std::memcpy(pair, ScriptingArrayElementPtr(array, i, size), sizeof(pair));
        values[i].maxDistance = pair[0];
        values[i].collisionSphereDistance = pair[1];
    }
    // The cloth gets a pointer into a local vector, which is valid for the length of this call;
    // for an empty vector the pointer may be null, with a count of 0.
    cloth->SetCoefficients(values.data(), values.size());
}

// The managed pair's two collider fields inside an unboxed element.
struct PairLayout
{
    // The class for which the offsets below were worked out; a different class makes them stale.
    ScriptingClassPtr klass = nullptr;
    // Byte offsets from the start of the element, to be added to the address that
    // ScriptingArrayElementPtr gives.
    uint32_t first = 0, second = 0;
    int elementSize = 0;
};

// Looks the layout up once and keeps it for as long as the class stays the same. Null tells the
// callers that the managed pair type is not available, and they then leave the cloth alone.
const PairLayout* GetPairLayout()
{
    static PairLayout layout;
    const ScriptingClassPtr klass = GetClothScriptingClasses().clothSphereColliderPair;
    if (klass == nullptr)
        return nullptr;
    // True on the first call, when the stored class is still null, and again when the cache hands
    // out another class, as it can after a domain reload.
    if (layout.klass != klass)
    {
        auto offset = [klass](const char* name) { return ManagedValueFieldOffset(klass, name); };
        // The strings must match the field names of the managed struct. Asking for the offsets
        // avoids assuming that the second reference directly follows the first.
        layout.first = offset("first");
        layout.second = offset("second");
        layout.elementSize = ScriptingClassArrayElementSize(klass);
        // Recorded last, after the values it vouches for are in place.
        layout.klass = klass;
    }
    return &layout;
}

// Builds a managed array of pairs and writes two collider wrappers into each element. An empty
// side of a pair becomes a null reference, and the pair keeps its index.
ScriptingArrayPtr Cloth_get_sphereColliders(ScriptingObjectPtr self)
{
    Cloth* cloth = ClothOf(self);
    const PairLayout* layout = GetPairLayout();
    if (cloth == nullptr || layout == nullptr)
        return nullptr;
    const auto& pairs = cloth->GetSphereColliders();
    ScriptingArrayPtr array = ScriptingArrayNew(layout->klass, pairs.size());
    // The null test sits in the loop condition, so a failed allocation skips the loop and null is
    // returned.
    for (size_t i = 0; array != nullptr && i < pairs.size(); ++i)
    {
        char* base = static_cast<char*>(ScriptingArrayElementPtr(array, i, layout->elementSize));
        // References are stored through the scripting layer and not with memcpy as the coefficient
        // floats are: a garbage collector may have to be told about a reference written into its
        // heap.
        ScriptingStoreReference(base + layout->first, WrapperOf(pairs[i].first));
        ScriptingStoreReference(base + layout->second, WrapperOf(pairs[i].second));
    }
    return array;
}

// A null array raises before the instance is checked.
void Cloth_set_sphereColliders(ScriptingObjectPtr self, ScriptingArrayPtr array)
{
    if (array == nullptr)
    {
        RaiseNullReferenceExceptionFormat("sphereColliders array is null");
        // Leaves before the length of the array is asked for further down, which needs a real
        // array.
        return;
    }
    Cloth* cloth = ClothOf(self);
    const PairLayout* layout = GetPairLayout();
    if (cloth == nullptr || layout == nullptr)
        return;
    std::vector<ClothSphereColliderPair> pairs(ScriptingArrayLength(array));
    for (size_t i = 0; i < pairs.size(); ++i)
    {
        char* base = static_cast<char*>(ScriptingArrayElementPtr(array, i, layout->elementSize));
        // Reading is the simple direction: the two references are copied out as plain pointers and
        // turned into native colliders afterwards.
        ScriptingObjectPtr first, second;
        std::memcpy(&first, base + layout->first, sizeof(first));
        std::memcpy(&second, base + layout->second, sizeof(second));
        // A null on either side is kept, so a pair of A and null arrives as A's native sphere and
        // a null, still counted as one pair.
        pairs[i].first = NativeOf<SphereCollider>(first);
        pairs[i].second = NativeOf<SphereCollider>(second);
    }
    // The vector is gone once this function returns, so the pointer holds for this call alone.
    cloth->SetSphereColliders(&pairs);
}

// Colliders are reference types, so their array holds plain references and needs neither an
// element size nor field offsets. The class is looked up on each call, as the cloth's cache holds
// just its two value types.
ScriptingArrayPtr Cloth_get_capsuleColliders(ScriptingObjectPtr self)
{
    Cloth* cloth = ClothOf(self);
    const ScriptingClassPtr klass = GetScriptingType("SorviEngine.dll", "SorviEngine", "CapsuleCollider");
    if (cloth == nullptr || klass == nullptr)
        return nullptr;
    const auto& capsules = cloth->GetCapsuleColliders();
    ScriptingArrayPtr array = ScriptingArrayNew(klass, capsules.size());
    for (size_t i = 0; array != nullptr && i < capsules.size(); ++i)
        ScriptingArraySetRef(array, i, WrapperOf(capsules[i]));
    return array;
}

// Needs no managed class, because the elements are read as references. Null elements stay in the
// list as null entries, so the native count equals the length of the array.
void Cloth_set_capsuleColliders(ScriptingObjectPtr self, ScriptingArrayPtr array)
{
    if (array == nullptr)
    {
        RaiseNullReferenceExceptionFormat("capsuleColliders array is null");
        return;
    }
    Cloth* cloth = ClothOf(self);
    if (cloth == nullptr)
        return;
    std::vector<PPtr<CapsuleCollider>> capsules(ScriptingArrayLength(array));
    for (size_t i = 0; i < capsules.size(); ++i)
        capsules[i] = NativeOf<CapsuleCollider>(ScriptingArrayGetRef(array, i));
    cloth->SetCapsuleColliders(&capsules);
}

// Copies a native vector list into a new managed Vector3 array in one block. This relies on the
// managed struct having exactly the layout of Vector3f; a field added on either side would shift
// every element after the first.
ScriptingArrayPtr Vector3Array(const DynamicArray<Vector3f>& values)
{
    const ScriptingClassPtr klass = GetCommonScriptingClasses().Vector3;
    ScriptingArrayPtr array = klass != nullptr ? ScriptingArrayNew(klass, values.Size()) : nullptr;
    // The size test keeps &values[0] from being formed on an empty list, where there is no first
    // element. With 12-byte vectors, 4 values copy 48 bytes.
    if (array != nullptr && values.Size() > 0)
        std::memcpy(ScriptingArrayElementPtr(array, 0, sizeof(Vector3f)), &values[0], values.Size() * sizeof(Vector3f));
    return array;
}

// Vertices and normals are copies and have no setter in the table, so a script that edits the
// returned array does not move the cloth.
ScriptingArrayPtr Cloth_get_vertices(ScriptingObjectPtr self)
{
    Cloth* cloth = ClothOf(self);
    return cloth != nullptr ? Vector3Array(cloth->GetVertices()) : nullptr;
}

ScriptingArrayPtr Cloth_get_normals(ScriptingObjectPtr self)
{
    Cloth* cloth = ClothOf(self);
    return cloth != nullptr ? Vector3Array(cloth->GetNormals()) : nullptr;
}

// Differs from set_enabled in carrying a time, which goes to the cloth unchanged.
void Cloth_SetEnabledFading(ScriptingObjectPtr self, bool enabled, float interpolationTime)
{
    if (Cloth* cloth = ClothOf(self))
        cloth->SetEnabledFading(enabled, interpolationTime);
}

// The INTERNAL_CALL_ prefix is part of the name the table registers, so it cannot be shortened
// here alone.
void Cloth_INTERNAL_CALL_ClearTransformMotion(ScriptingObjectPtr self)
{
    if (Cloth* cloth = ClothOf(self))
        cloth->ClearTransformMotion();
}
} // namespace

// The cloth's table, in registration order.
#define SORVI_CLOTH_BINDINGS(X)                                                                                        \
    X(get_sleepThreshold)                                                                                              \
    X(set_sleepThreshold)                                                                                              \
    X(get_bendingStiffness)                                                                                            \
    X(set_bendingStiffness)                                                                                            \
    X(get_stretchingStiffness)                                                                                         \
    X(set_stretchingStiffness)                                                                                         \
    X(get_damping)                                                                                                     \
    X(set_damping)                                                                                                     \
    X(INTERNAL_get_externalAcceleration)                                                                               \
    X(INTERNAL_set_externalAcceleration)                                                                               \
    X(INTERNAL_get_randomAcceleration)                                                                                 \
    X(INTERNAL_set_randomAcceleration)                                                                                 \
    X(get_useGravity)                                                                                                  \
    X(set_useGravity)                                                                                                  \
    X(get_selfCollision)                                                                                               \
    X(set_selfCollision)                                                                                               \
    X(get_enabled)                                                                                                     \
    X(set_enabled)                                                                                                     \
    X(get_vertices)                                                                                                    \
    X(get_normals)                                                                                                     \
    X(get_friction)                                                                                                    \
    X(set_friction)                                                                                                    \
    X(get_collisionMassScale)                                                                                          \
    X(set_collisionMassScale)                                                                                          \
    X(get_useContinuousCollision)                                                                                      \
    X(set_useContinuousCollision)                                                                                      \
    X(get_useVirtualParticles)                                                                                         \
    X(set_useVirtualParticles)                                                                                         \
    X(INTERNAL_CALL_ClearTransformMotion)                                                                              \
    X(get_coefficients)                                                                                                \
    X(set_coefficients)                                                                                                \
    X(get_worldVelocityScale)                                                                                          \
    X(set_worldVelocityScale)                                                                                          \
    X(get_worldAccelerationScale)                                                                                      \
    X(set_worldAccelerationScale)                                                                                      \
    X(SetEnabledFading)                                                                                                \
    X(get_solverFrequency)                                                                                             \
    X(set_solverFrequency)                                                                                             \
    X(get_capsuleColliders)                                                                                            \
    X(set_capsuleColliders)                                                                                            \
    X(get_sphereColliders)                                                                                             \
    X(set_sphereColliders)

namespace
{
// The entry is turned into text and joined to the prefix: get_damping becomes
// "SorviEngine.Cloth::get_damping".
#define SORVI_CLOTH_NAME(member) "SorviEngine.Cloth::" #member,
// The closing null lets a reader walk the names without a count. It also makes this array one
// entry longer than the function array, which has no such mark.
const char* const kClothNames[] = {SORVI_CLOTH_BINDINGS(SORVI_CLOTH_NAME) nullptr};
#undef SORVI_CLOTH_NAME
} // namespace

// Gives the names to code outside the unnamed namespace. The array is static, so the pointer stays
// valid for the life of the program.
const char* const* GetClothBindingNames()
{
    return kClothNames;
}

// Hands names and functions over as two parallel arrays. Both are expanded from
// SORVI_CLOTH_BINDINGS, so entry i of one belongs to entry i of the other, whatever order the list
// has.
void RegisterClothBindings()
{
// An entry without a matching Cloth_ function fails to compile. The cast, however, erases the
// signature, so the compiler cannot check the parameters against the managed declaration; the two
// must be kept in step by hand.
#define SORVI_CLOTH_FUNCTION(member) reinterpret_cast<const void*>(&Cloth_##member),
    static const char* const* kNames = GetClothBindingNames();
    // Static, so the table outlives this call in case the registry keeps the pointer.
    static const void* const kFunctions[] = {SORVI_CLOTH_BINDINGS(SORVI_CLOTH_FUNCTION)};
#undef SORVI_CLOTH_FUNCTION
    RegisterBindingTable(kNames, kFunctions);
}
