#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Physics3D/Kit/KitBroadphase.h"

namespace
{
constexpr int kSide = 10;
constexpr float kSpacing = 3.0f;

btVector3 GridCentre(int i)
{
    return btVector3(float(i % kSide), float(i / kSide % kSide), float(i / (kSide * kSide))) * kSpacing;
}

struct Collected final : btBroadphaseRayCallback
{
    bool process(const btBroadphaseProxy* proxy) override
    {
        found.insert(int(reinterpret_cast<intptr_t>(proxy->m_clientObject)));
        return true;
    }
    std::set<int> found;
};

// A ray's callback: Bullet's traversal reads the inverse direction, signs and reach from it.
void AimRay(Collected& ray, const btVector3& from, const btVector3& to)
{
    const btVector3 dir = (to - from).normalized();
    for (int i = 0; i < 3; ++i)
    {
        ray.m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
        ray.m_signs[i] = ray.m_rayDirectionInverse[i] < 0;
    }
    ray.m_lambda_max = dir.dot(to - from);
}

// Boxes of half size 0.5 made at the origin and then moved to their places on
// a 10 x 10 x 10 grid, one after another, as a scene's colliders are loaded.
class KitBroadphaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < kSide * kSide * kSide; ++i)
        {
            const btVector3 half(0.5f, 0.5f, 0.5f);
            btBroadphaseProxy* proxy = broadphase.createProxy(-half, half, BOX_SHAPE_PROXYTYPE,
                                                              reinterpret_cast<void*>(intptr_t(i)), 1, -1, &dispatcher);
            broadphase.setAabb(proxy, GridCentre(i) - half, GridCentre(i) + half, &dispatcher);
            proxies.push_back(proxy);
        }
    }
    void TearDown() override
    {
        for (btBroadphaseProxy* proxy : proxies)
            if (proxy != nullptr)
                broadphase.destroyProxy(proxy, &dispatcher);
    }

    // What the tree finds against every live box tested one by one.
    void ExpectQueriesMatchEveryBox()
    {
        for (int cell = 0; cell < kSide * kSide; cell += 7)
        {
            const int x = cell % kSide, z = cell / kSide;
            const btVector3 top(x * kSpacing + 0.2f, 40.0f, z * kSpacing + 0.1f);
            const btVector3 bottom = top - btVector3(0, 80.0f, 0);
            Collected ray;
            AimRay(ray, top, bottom);
            broadphase.rayTest(top, bottom, ray);
            std::set<int> expected;
            for (int i = 0; i < int(proxies.size()); ++i)
                if (proxies[i] != nullptr && i % kSide == x && i / (kSide * kSide) == z)
                    expected.insert(i);
            EXPECT_EQ(ray.found, expected) << "ray down through cell " << cell;
        }
        Collected overlap;
        broadphase.aabbTest(btVector3(2.9f, 2.9f, 2.9f), btVector3(6.1f, 6.1f, 3.1f), overlap);
        std::set<int> expected;
        for (int i : {111, 112, 121, 122})
            if (proxies[i] != nullptr)
                expected.insert(i);
        EXPECT_EQ(overlap.found, expected);
    }

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    KitBroadphase broadphase;
    std::vector<btBroadphaseProxy*> proxies;
};

TEST_F(KitBroadphaseTest, ALoadedSceneGetsATreeNearTheDepthItsLeavesNeed)
{
    // 1,000 leaves need 10 levels; Bullet's own insertion of this pattern
    // grows 28, and of the same boxes made in place 17.
    EXPECT_LE(broadphase.Depth(), 16);
}

TEST_F(KitBroadphaseTest, RebuildsKeepEveryLeafFoundAndRemovable)
{
    ExpectQueriesMatchEveryBox();
    // Removing leaves of a rebuilt tree, and a leaf jumping away and back,
    // leave the queries exact.
    for (int i = 0; i < int(proxies.size()); i += 3)
    {
        broadphase.destroyProxy(proxies[i], &dispatcher);
        proxies[i] = nullptr;
    }
    const btVector3 half(0.5f, 0.5f, 0.5f), away(500, 500, 500);
    broadphase.setAabb(proxies[1], away - half, away + half, &dispatcher);
    broadphase.setAabb(proxies[1], GridCentre(1) - half, GridCentre(1) + half, &dispatcher);
    broadphase.Rebuild();
    ExpectQueriesMatchEveryBox();
}
} // namespace
