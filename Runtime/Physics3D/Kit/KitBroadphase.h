#pragma once

#include <btBulletCollisionCommon.h>

// Bullet's tree broadphase, rebuilt when it has taken in many leaves since
// it was last built. The tree only ever inserts: a leaf goes down towards the
// child whose centre is nearest and nothing rebalances it afterwards (the
// incremental pass reinserts one leaf a step). A scene whose colliders are
// made at the origin and then moved to their places, as loading does, grows a
// tree far deeper than its leaves need, and every ray and overlap query walks
// it. Leaves count as new when they are made and when one jumps to bounds that
// miss its old ones; once the new ones reach the tree's size at its last
// rebuild (and at least kMinimumRebuild), both sets are rebuilt top-down. The
// leaves stay where they are, so proxies, pairs and results are unchanged.
class KitBroadphase final : public btDbvtBroadphase
{
public:
    static constexpr int kMinimumRebuild = 64;

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                   int collisionFilterGroup, int collisionFilterMask,
                                   btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;

    // Rebuilds both trees now (the leaves they hold stay).
    void Rebuild();
    int Depth() const;

private:
    void CountNewLeaf();

    int m_NewLeaves = 0;
    int m_LeavesAtRebuild = 0;
};
