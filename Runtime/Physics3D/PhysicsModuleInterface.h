#pragma once

class Component;

// The operations of the 3D physics module that code outside it calls,
// reached through GetPhysicsInterface (null while the module is not
// initialised).
class PhysicsInterface
{
public:
    virtual ~PhysicsInterface() = default;
    // Sets a CapsuleCollider's full height; nothing for another component.
    virtual void SetCapsuleColliderHeight(Component& collider, float height);
};

// The module's initialise and cleanup steps: install and remove its
// interface object.
void InstallPhysicsInterface();
void RemovePhysicsInterface();
