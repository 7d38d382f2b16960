#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Geometry/Ray.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Scripting/ScriptingTypes.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"

class Component;
class GameObject;
struct QueryHit2D;

// The rays of four particles, each field one value per lane: what the
// particles' collision pass hands to the world collision queries.
struct ParticleRayGroup
{
    int32_t indices[4];
    float startX[4], startY[4], startZ[4];
    float endX[4], endY[4], endZ[4];
    float radius[4];
};
static_assert(sizeof(ParticleRayGroup) == 128, "four lanes of eight values");

// One particle's collision found by a world collision query.
struct CollisionHit
{
    int32_t particleIndex;
    float start[3];     // ray start or particle position
    float direction[3]; // ray direction or travel
    float normal[3];    // from the surface towards the particle
    float point[3];
    int32_t colliderInstanceID; // 0 for none
    int32_t receiverInstanceID; // the collider's rigid body, else the collider
};
static_assert(sizeof(CollisionHit) == 60, "fifteen 32-bit values");

// Four particles of a trigger test, each field one value per lane; a lane's
// result gets bit 0 when the particle touches a tested collider.
struct ParticleTriggerBlock
{
    int32_t indices[4];
    float previousX[4], previousY[4], previousZ[4];
    float positionX[4], positionY[4], positionZ[4];
    float radius[4];
    int32_t result[4];
};
static_assert(sizeof(ParticleTriggerBlock) == 144, "four lanes of nine values");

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
    // Particle collision with the 2D colliders of the layer mask: each live
    // lane (particle index below particleCount, radius above 0.0001) of the
    // groups that hits a collider appends one record. Nothing happens when
    // maxCollisionShapes is 0 or less.
    virtual void CollideParticles(const ParticleRayGroup* groups, int groupCount, int particleCount,
                                  std::vector<CollisionHit>& hits, int32_t layerMask, int maxCollisionShapes) = 0;
    // For each id of a live object, the Collider2D of its game object, in
    // order; ids of destroyed objects and game objects without one are
    // skipped. Returns the number written (at most count).
    virtual int GetCollidersFromInstanceIDs(const int32_t* instanceIDs, Component** out, int count) = 0;
    // Sets bit 0 of the result of every particle of the blocks that lies in,
    // or moved through, one of the colliders (Collider2D components); never
    // clears it.
    virtual void OverlapParticles(ParticleTriggerBlock* blocks, int blockCount, Component* const* colliders,
                                  int colliderCount) = 0;
    // The linear velocity of a Rigidbody2D component; zero for another
    // component.
    virtual void GetRigidbodyVelocity(Vector2f& out, Component& rigidbody) = 0;
    // The Rigidbody2D on the game object, else on its nearest ancestor with
    // one, and whether its body type is kinematic; null when there is none.
    virtual Component* FindRigidbodyInParents(GameObject& gameObject, bool& kinematic) = 0;
};
