/*
 * Decides whether an audio component may run and works out how its object moves. The velocity
 * helpers share one search, which goes by the flag on a component's type and so needs no physics
 * class here; the physics module is asked for the speed itself.
 */
#include "Runtime/Audio/AudioBehaviour.h"

#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"

bool AudioBehaviour::IsActiveAndEnabled() const
{
    GameObject* gameObject = GetGameObject();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy() && GetEnabled();
}

Component* FindRigidbody(const GameObject& gameObject)
{
    // The body's class registers itself as one (TypeFacts::physicsBody3D).
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        if (Component* component = gameObject.GetComponentAtIndex(i))
            if (component->GetType()->facts.physicsBody3D)
                return component;
    return nullptr;
}

// A set mode passes through unchanged. Mode 0 becomes 1 or 2 and never stays 0, so a caller that
// stores the result resolves it once; a null object gives 2.
int ResolveVelocityUpdateMode(int mode, const GameObject* gameObject)
{
    if (mode != 0)
        return mode;
    // Objects moved by a rigid body (their own or an ancestor's) move in
    // fixed steps.
    const Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    for (; transform != nullptr; transform = transform->GetParent())
        if (const GameObject* owner = transform->GetGameObject())
            if (FindRigidbody(*owner) != nullptr)
                return 1;
    return 2;
}

// found must point to a bool, as it is written on both paths.
Vector3f RigidbodyVelocity(const GameObject& gameObject, bool* found)
{
    Component* rigidbody = FindRigidbody(gameObject);
    PhysicsInterface* physics = GetPhysicsInterface();
    *found = rigidbody != nullptr && physics != nullptr;
    return *found ? physics->GetRigidbodyVelocity(*rigidbody) : Vector3f();
}
