#include "Runtime/Physics3D/Kit/KitBroadphase.h"

#include <algorithm>

namespace
{
// Below this many leaves a subtree is built bottom-up (cost grows with the cube of the count).
constexpr int kBottomUpLeaves = 8;
} // namespace

btBroadphaseProxy* KitBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                              void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                              btDispatcher* dispatcher)
{
    btBroadphaseProxy* proxy = btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, collisionFilterGroup,
                                                             collisionFilterMask, dispatcher);
    CountNewLeaf();
    return proxy;
}

void KitBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                            btDispatcher* dispatcher)
{
    // A jump (new bounds that miss the old ones) reinserts the leaf from the
    // root as a new one would be.
    const btDbvtNode* leaf = static_cast<btDbvtProxy*>(proxy)->leaf;
    const bool jump = leaf != nullptr && !Intersect(leaf->volume, btDbvtVolume::FromMM(aabbMin, aabbMax));
    btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
    if (jump)
        CountNewLeaf();
}

void KitBroadphase::CountNewLeaf()
{
    if (++m_NewLeaves >= std::max(kMinimumRebuild, m_LeavesAtRebuild))
        Rebuild();
}

void KitBroadphase::Rebuild()
{
    for (btDbvt& set : m_sets)
        if (set.m_root != nullptr)
            set.optimizeTopDown(kBottomUpLeaves);
    m_NewLeaves = 0;
    m_LeavesAtRebuild = m_sets[0].m_leaves + m_sets[1].m_leaves;
}

int KitBroadphase::Depth() const
{
    return std::max(btDbvt::maxdepth(m_sets[0].m_root), btDbvt::maxdepth(m_sets[1].m_root));
}
