#pragma once

#include <cstdint>

#include "Runtime/Foundation/Geometry/Ray.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Utilities/ModuleInterfaces.h"
#include "Runtime/Physics2D/Physics2DList.h"

class GameObject;
class Rigidbody2D;
class Joint2D;
struct QueryHit2D;
class Effector2D;

// What the player loop and the other modules call of 2D physics, reached
// through GetPhysics2DInterface (null while the module is absent).
class Physics2DInterface
{
public:
    virtual ~Physics2DInterface() = default;
    // One fixed step of the 2D world.
    virtual void FixedUpdate() = 0;
    // Once per frame: interpolation and extrapolation of rigidbody poses.
    virtual void Interpolate() = 0;
    // The nearest hit of a 3D ray against the 2D colliders (the camera's 2D
    // ray test); false when there is none.
    virtual bool RaycastForCamera(const Ray& ray, float distance, int32_t layerMask, QueryHit2D& hit) = 0;
    // The game object of the hit collider's Rigidbody2D, else of the collider.
    virtual GameObject* GetHitGameObject(const QueryHit2D& hit) = 0;
    // The linear velocity of a Rigidbody2D.
    virtual void GetRigidbodyVelocity(Vector2f& out, const Rigidbody2D& rigidbody) = 0;
    // True when the body type is kinematic.
    virtual bool IsRigidbodyKinematic(const Rigidbody2D& rigidbody) = 0;
};

// The module's manager: every simulated Rigidbody2D by hierarchy depth, the
// interpolating ones, the breakable joints; the fixed step and the write-back
// of poses. Main thread only.
class Physics2DManager final : public Physics2DInterface
{
public:
    static constexpr int kPhysics2DDepthLists = 64;

    Physics2DManager() = default;
    ~Physics2DManager() override;
    Physics2DManager(const Physics2DManager&) = delete;
    Physics2DManager& operator=(const Physics2DManager&) = delete;

    void FixedUpdate() override;
    void Interpolate() override;
    bool RaycastForCamera(const Ray& ray, float distance, int32_t layerMask, QueryHit2D& hit) override;
    GameObject* GetHitGameObject(const QueryHit2D& hit) override;
    void GetRigidbodyVelocity(Vector2f& out, const Rigidbody2D& rigidbody) override;
    bool IsRigidbodyKinematic(const Rigidbody2D& rigidbody) override;

    // Files the rigidbody under its current depth (min(depth, 63)).
    void AddRigidbody(Rigidbody2D& rigidbody);
    void RemoveRigidbody(Rigidbody2D& rigidbody);
    // The joint becomes the most recently registered breakable joint.
    void AddBreakableJoint(Joint2D& joint);
    void RemoveBreakableJoint(Joint2D& joint);

    // False while the manager writes transforms itself.
    bool IsHandlingTransformChanges() const { return m_HandleTransformChanges; }
    void SetTransformChangeInterest(bool enabled) { m_HandleTransformChanges = enabled; }

    // The depth list a rigidbody sits in, or -1.
    int GetDepthListOf(const Rigidbody2D& rigidbody) const;
    bool IsInInterpolationList(const Rigidbody2D& rigidbody) const;
    // The order of the last write-back, for tests of the depth order.
    using WriteBackObserver = void (*)(void* userData, Rigidbody2D& rigidbody);
    void SetWriteBackObserver(WriteBackObserver observer, void* userData)
    {
        m_WriteBackObserver = observer;
        m_WriteBackUserData = userData;
    }

    // The manager's layer operations: the settings' matrix, then the
    // fixtures of bodies on either layer are filtered again.
    void IgnoreLayerCollision(int layer1, int layer2, bool ignore);

private:
    void BreakJoints(float timeStep);
    void WriteBack(Rigidbody2D& rigidbody, int depth);

    Physics2DListNode<Rigidbody2D> m_DepthLists[kPhysics2DDepthLists];
    Physics2DListNode<Rigidbody2D> m_InterpolationList;
    Physics2DListNode<Joint2D> m_BreakableJoints;
    bool m_HandleTransformChanges = true;
    bool m_RebuildInterpolationList = true;
    WriteBackObserver m_WriteBackObserver = nullptr;
    void* m_WriteBackUserData = nullptr;
};

// The module's initialise and cleanup callbacks: install and remove the
// manager as the 2D physics interface.
void InstallPhysics2DManager();
void RemovePhysics2DManager();
