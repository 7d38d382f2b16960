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

enum ColliderAdjustment
{
    kColliderUnchanged,
    kCapsuleHeight,
    kColliderSetUpAgain,
};

struct PrimitiveRow
{
    const char* name;
    const char* collider;
    const char* mesh;
    ColliderAdjustment adjustment;
};

const PrimitiveRow kPrimitives[] = {
    {"Sphere", "SphereCollider", "New-Sphere.fbx", kColliderUnchanged},
    {"Capsule", "CapsuleCollider", "New-Capsule.fbx", kCapsuleHeight},
    {"Cylinder", "CapsuleCollider", "New-Cylinder.fbx", kCapsuleHeight},
    {"Cube", "BoxCollider", "Cube.fbx", kColliderSetUpAgain},
    {"Plane", "MeshCollider", "New-Plane.fbx", kColliderSetUpAgain},
    {"Quad", "MeshCollider", "Quad.fbx", kColliderSetUpAgain},
};
constexpr int kPrimitiveCount = static_cast<int>(sizeof(kPrimitives) / sizeof(kPrimitives[0]));
constexpr float kPrimitiveCapsuleHeight = 2.0f;

// The first component of the named class (a class of the physics module,
// reached by name beneath it), or null.
Component* FindComponentOfClass(const GameObject& gameObject, const char* className)
{
    const TypeDescriptor* type = GetTypeRegistry()->FindByName(className);
    return type != nullptr ? gameObject.FindComponentOfType(type) : nullptr;
}

// Collects the names after first up to the ending null (at most
// kMaxClassNames, the rest is dropped).
void GatherNames(const char* first, va_list rest, const char* (&names)[kMaxClassNames + 1])
{
    int count = 0;
    for (const char* name = first; name != nullptr && count < kMaxClassNames; name = va_arg(rest, const char*))
        names[count++] = name;
    names[count] = nullptr;
}

} // namespace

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
    GameObject* gameObject = CreateGameObject(name, "MeshFilter", row.collider, "MeshRenderer", nullptr);
    if (gameObject == nullptr)
        return nullptr;

    // Before the collider is set up again: a mesh collider takes the filter's mesh.
    PrimitiveRenderingSeam()->SetUpPrimitiveRendering(*gameObject, row.mesh);

    if (row.adjustment == kCapsuleHeight)
    {
        PhysicsInterface* physics = GetPhysicsInterface();
        if (Component* capsule = FindComponentOfClass(*gameObject, "CapsuleCollider"); capsule != nullptr && physics)
            physics->SetCapsuleColliderHeight(*capsule, kPrimitiveCapsuleHeight);
    }
    else if (row.adjustment == kColliderSetUpAgain)
    {
        if (Component* collider = FindComponentOfClass(*gameObject, "Collider"))
            ResetAndAwakeObject(*collider);
    }
    return gameObject;
}
