#pragma once

#include <cstdint>
#include <unordered_set>

#include "Runtime/Foundation/Scripting/ScriptingTypes.h"

#include "Runtime/Foundation/Geometry/Ray.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Foundation/ModuleSlots/Physics2DInterface.h"
#include "Runtime/Physics2D/Physics2DList.h"

class GameObject;
class Rigidbody2D;
class Joint2D;
struct QueryHit2D;
class Effector2D;
class Collider2D;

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
    void CreateCollision2D(ScriptingObjectPtr& out, const void* record) override;
    bool RaycastForCamera(const Ray& ray, float distance, int32_t layerMask, QueryHit2D& hit) override;
    GameObject* GetHitGameObject(const QueryHit2D& hit) override;
    void CollideParticles(const ParticleRayGroup* groups, int groupCount, int particleCount,
                          std::vector<CollisionHit>& hits, int32_t layerMask, int maxCollisionShapes) override;
    int GetCollidersFromInstanceIDs(const int32_t* instanceIDs, Component** out, int count) override;
    void OverlapParticles(ParticleTriggerBlock* blocks, int blockCount, Component* const* colliders,
                          int colliderCount) override;
    void GetRigidbodyVelocity(Vector2f& out, Component& rigidbody) override;
    Component* FindRigidbodyInParents(GameObject& gameObject, bool& kinematic) override;

    // Files the rigidbody under its current depth (min(depth, 63)).
    void AddRigidbody(Rigidbody2D& rigidbody);
    void RemoveRigidbody(Rigidbody2D& rigidbody);
    // The joint becomes the most recently registered breakable joint.
    void AddBreakableJoint(Joint2D& joint);
    void RemoveBreakableJoint(Joint2D& joint);
    // Effectors that track contacts, in the order they were enabled.
    void AddEffector(Effector2D& effector);
    void RemoveEffector(Effector2D& effector);

    // Pairs of colliders that never touch: the contacts of a newly ignored
    // pair end at the next step.
    void IgnoreCollision(Collider2D* collider1, Collider2D* collider2, bool ignore);
    bool GetIgnoreCollision(const Collider2D* collider1, const Collider2D* collider2) const;
    void RemoveIgnoredPairsOf(const Collider2D& collider);

    // False while the manager writes transforms itself.
    bool IsHandlingTransformChanges() const { return m_HandleTransformChanges; }
    void SetTransformChangeInterest(bool enabled) { m_HandleTransformChanges = enabled; }

    // The depth list a rigidbody sits in, or -1.
    int GetDepthListOf(const Rigidbody2D& rigidbody) const;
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
    void ApplyEffectorForces(float timeStep);
    static uint64_t IgnoredKey(const Collider2D& collider1, const Collider2D& collider2);
    void WriteBack(Rigidbody2D& rigidbody, int depth);

    Physics2DListNode<Rigidbody2D> m_DepthLists[kPhysics2DDepthLists];
    Physics2DListNode<Rigidbody2D> m_InterpolationList;
    std::unordered_set<uint64_t> m_IgnoredPairs;
    Physics2DListNode<Joint2D> m_BreakableJoints;
    Physics2DListNode<Effector2D> m_Effectors;
    bool m_HandleTransformChanges = true;
    bool m_RebuildInterpolationList = true;
    WriteBackObserver m_WriteBackObserver = nullptr;
    void* m_WriteBackUserData = nullptr;
};

// The module's initialise and cleanup callbacks: install and remove the
// manager as the 2D physics interface.
void InstallPhysics2DManager();
void RemovePhysics2DManager();
