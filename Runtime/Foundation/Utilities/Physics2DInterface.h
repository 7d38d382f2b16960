#pragma once

#include <cstdint>

#include "Runtime/Foundation/Geometry/Ray.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Scripting/ScriptingTypes.h"
#include "Runtime/Foundation/Utilities/ModuleInterfaces.h"

class Component;
class GameObject;
class Rigidbody2D;
struct QueryHit2D;

// What the player loop and the other modules call of 2D physics, reached
// through GetPhysics2DInterface (null while the module is absent). Declared
// here for the code beneath the module that calls it: the scripting runtime
// converts the collision messages' records through it.
class Physics2DInterface
{
public:
    virtual ~Physics2DInterface() = default;
    // One fixed step of the 2D world.
    virtual void FixedUpdate() = 0;
    // Once per frame: interpolation and extrapolation of rigidbody poses.
    virtual void Interpolate() = 0;
    // The script object "Collision2D" of a native collision record (the
    // parameter of the collision messages), null without a scripting runtime.
    virtual void CreateCollision2D(ScriptingObjectPtr& out, const void* record) = 0;
    // The nearest hit of a 3D ray against the 2D colliders (the camera's 2D
    // ray test); false when there is none.
    virtual bool RaycastForCamera(const Ray& ray, float distance, int32_t layerMask, QueryHit2D& hit) = 0;
    // The game object of the hit collider's Rigidbody2D, else of the collider.
    virtual GameObject* GetHitGameObject(const QueryHit2D& hit) = 0;
    // For each id of a live object, the Collider2D of its game object, in
    // order; ids of destroyed objects and game objects without one are
    // skipped. Returns the number written (at most count).
    virtual int GetCollidersFromInstanceIDs(const int32_t* instanceIDs, Component** out, int count) = 0;
    // The linear velocity of a Rigidbody2D.
    virtual void GetRigidbodyVelocity(Vector2f& out, const Rigidbody2D& rigidbody) = 0;
    // True when the body type is kinematic.
    virtual bool IsRigidbodyKinematic(const Rigidbody2D& rigidbody) = 0;
};
