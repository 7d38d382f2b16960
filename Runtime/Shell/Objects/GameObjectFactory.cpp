/*
 * Builds game objects from lists of class names, and the built-in primitive shapes on top of that.
 * The variadic creators copy their arguments into a null-ended array and hand it to
 * CreateGameObjectFromList, which does the actual creation. A primitive finds its classes by
 * scanning the type registry for records marked with its shape, so this code names no renderer or
 * collider class. It then sets up the rendering and last of all adjusts the collider.
 */
#include "Runtime/Shell/Objects/GameObjectFactory.h"

#include <cstdarg>

#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Shell/Objects/AddComponent.h"

namespace
{
// The most class names one creation call lists.
constexpr int kMaxClassNames = 32;

// What CreatePrimitiveWithName does to the collider once the mesh is in place.
enum ColliderAdjustment
{
    kColliderUnchanged,
    kCapsuleHeight,
    kColliderSetUpAgain,
};

struct PrimitiveRow
{
    const char* name;
    const char* mesh;
    ColliderAdjustment adjustment;
};

// Indexed by PrimitiveType, so the rows must keep the order of that enum: value 3 is
// kPrimitiveCube and reads the Cube row.
const PrimitiveRow kPrimitives[] = {
    {"Sphere", "New-Sphere.fbx", kColliderUnchanged}, {"Capsule", "New-Capsule.fbx", kCapsuleHeight},
    {"Cylinder", "New-Cylinder.fbx", kCapsuleHeight}, {"Cube", "Cube.fbx", kColliderSetUpAgain},
    {"Plane", "New-Plane.fbx", kColliderSetUpAgain},  {"Quad", "Quad.fbx", kColliderSetUpAgain},
};
constexpr int kPrimitiveCount = static_cast<int>(sizeof(kPrimitives) / sizeof(kPrimitives[0]));
constexpr float kPrimitiveCapsuleHeight = 2.0f;

// The classes of the shape's primitive by part, each registered by its own
// area (TypeFacts::primitivePart): the first class registered for a part and
// shape, or null.
void FindPrimitiveClasses(int type, const TypeDescriptor* (&parts)[kPrimitivePartCount])
{
    // Null marks a part as still open, which the first-match test below relies on.
    for (const TypeDescriptor*& part : parts)
        part = nullptr;
    const TypeRegistry* registry = GetTypeRegistry();
    const uint32_t count = registry != nullptr ? registry->GetRuntimeTypeCount() : 0;
    // One bit for each shape: type 3 gives 1 << 3 = 8. Eight bits leave room for types 0 to 7.
    // Callers check the range before the shift.
    const uint8_t shape = static_cast<uint8_t>(1u << type);
    for (uint32_t index = 0; index < count; ++index)
    {
        const TypeDescriptor* descriptor = registry->GetTypeByRuntimeIndex(index);
        if (descriptor == nullptr || (descriptor->facts.primitiveShapes & shape) == 0)
            continue;
        const PrimitivePart part = descriptor->facts.primitivePart;
        // The bounds test guards the array index, and the null test lets the lowest runtime index
        // win when several classes claim the same part.
        if (part > kPrimitivePartNone && part < kPrimitivePartCount && parts[part] == nullptr)
            parts[part] = descriptor;
    }
}

// Collects the names after first up to the ending null (at most
// kMaxClassNames, the rest is dropped).
void GatherNames(const char* first, va_list rest, const char* (&names)[kMaxClassNames + 1])
{
    // The array has one slot more than the limit, so the closing null fits even after 32 names.
    // Given 33 names, the 33rd is read from the list but not stored. A null first name ends the
    // loop before va_arg is called.
    int count = 0;
    for (const char* name = first; name != nullptr && count < kMaxClassNames; name = va_arg(rest, const char*))
        names[count++] = name;
    names[count] = nullptr;
}

} // namespace

// The order matters: flags, defaults and name are in place before the object is announced as
// created, and activation precedes the components. The game object is returned whatever comes of
// adding them.
GameObject* CreateGameObjectFromList(const char* name, bool active, uint32_t hideFlags, const char* const* classNames)
{
    GameObject* gameObject = Object::Produce<GameObject>(0, kMemBaseObject, kCreateObjectDefault);
    if (gameObject == nullptr)
        return nullptr;
    // A new game object holds no hide flags: 0 changes nothing.
    gameObject->SetHideFlags(hideFlags);
    gameObject->Reset();
    gameObject->SetName(name);
    gameObject->OnCreatedOrLoaded(kAwakeModeCloned);
    if (active)
        gameObject->Activate();
    AddComponentsByNameList(*gameObject, classNames);
    return gameObject;
}

// The list must end with a null pointer. A plain integer 0 may be narrower than the pointer that
// va_arg reads.
GameObject* CreateGameObject(const char* name, const char* firstClassName, ...)
{
    const char* names[kMaxClassNames + 1];
    va_list rest;
    va_start(rest, firstClassName);
    GatherNames(firstClassName, rest, names);
    va_end(rest);
    return CreateGameObjectFromList(name, true, 0, names);
}

GameObject* CreateGameObjectWithFlags(const char* name, bool active, uint32_t hideFlags, const char* firstClassName,
                                      ...)
{
    const char* names[kMaxClassNames + 1];
    va_list rest;
    va_start(rest, firstClassName);
    GatherNames(firstClassName, rest, names);
    va_end(rest);
    return CreateGameObjectFromList(name, active, hideFlags, names);
}

void ResetAndAwakeObject(Object& object)
{
    object.Reset();
    object.PostReset();
    object.OnCreatedOrLoaded(kAwakeModeDefault);
}

GameObject* CreatePrimitive(int type)
{
    // Checked here as well because the table is read for the name before CreatePrimitiveWithName
    // makes its own check. A type of 6 returns null.
    if (type < 0 || type >= kPrimitiveCount)
        return nullptr;
    return CreatePrimitiveWithName(kPrimitives[type].name, type);
}

SORVI_DEFINE_SEAM(PrimitiveRenderingSeam, PrimitiveRenderingInterface, NullPrimitiveRenderingInterface, Shell,
                  kRequired)

GameObject* CreatePrimitiveWithName(const char* name, int type)
{
    if (type < 0 || type >= kPrimitiveCount)
        return nullptr;
    const PrimitiveRow& row = kPrimitives[type];
    const TypeDescriptor* parts[kPrimitivePartCount];
    FindPrimitiveClasses(type, parts);
    // Zero-filled, so the entry after the last name is the null that ends the list. Names are
    // packed through their own counter: if only the second and fourth parts have a class, they
    // land in entries 0 and 1. A gap would end the list early.
    const char* names[kPrimitivePartCount] = {};
    int named = 0;
    for (int part = kPrimitivePartNone + 1; part < kPrimitivePartCount; ++part)
        if (parts[part] != nullptr)
            names[named++] = parts[part]->className;
    GameObject* gameObject = CreateGameObjectFromList(name, true, 0, names);
    if (gameObject == nullptr)
        return nullptr;

    // Before the collider is set up again: a mesh collider takes the filter's mesh.
    PrimitiveRenderingSeam()->SetUpPrimitiveRendering(*gameObject, row.mesh);

    const TypeDescriptor* colliderType = parts[kPrimitivePartCollider];
    Component* collider = colliderType != nullptr ? gameObject->FindComponentOfType(colliderType) : nullptr;
    // A shape without a registered collider class, or whose collider was not added, is still
    // returned as a usable primitive.
    if (collider == nullptr)
        return gameObject;
    if (row.adjustment == kCapsuleHeight)
    {
        // Without a physics interface the capsule keeps the height it was created with.
        if (PhysicsInterface* physics = GetPhysicsInterface())
            physics->SetCapsuleColliderHeight(*collider, kPrimitiveCapsuleHeight);
    }
    else if (row.adjustment == kColliderSetUpAgain)
        ResetAndAwakeObject(*collider);
    return gameObject;
}
