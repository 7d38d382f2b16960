/*
 * Checks which hits the wheel raycast pre-filter lets through, and how the batch query that runs
 * it is set up. The filter tests build the filter words of a ray and a shape by hand, install a
 * fake through SetWheelRaycastQueries and compare the returned hit type. The fake also records
 * which questions it was asked. The last test compares a query's descriptor with its buffers, then
 * calls InitializeVehicles with and without the fake.
 */
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Physics3D/Tests/KitTestSupport.h"
#include "Runtime/Physics3D/Vehicles/WheelRaycast.h"

namespace
{
// Stand-in colliders: the filter only passes their addresses back to the queries.
struct FakeCollider
{
    bool supportsTrigger = true;
    bool isTrigger = false;
};

class FakeQueries : public WheelRaycastQueries
{
public:
    bool SupportsTrigger(const Collider& c) const override { return Of(c).supportsTrigger; }
    bool GetIsTrigger(const Collider& c) const override { return Of(c).isTrigger; }
    bool GetIgnoreLayerCollision(int a, int b) const override
    {
        asked.push_back("layers");
        // The key is the ordered pair, so {8, 9} also answers for layers 9 and 8; a test must
        // insert the smaller layer first.
        return ignoredLayers.count({std::min(a, b), std::max(a, b)}) != 0;
    }
    bool IsCollisionIgnoredBetween(const PxFilterData& a, const PxFilterData& b) const override
    {
        asked.push_back("pair");
        return ignorePair && a.word1 != 0 && b.word1 != 0;
    }
    bool InitVehicleSDK(void* registry) override
    {
        initRegistry = registry;
        ++initCalls;
        return true;
    }

    static const FakeCollider& Of(const Collider& c) { return reinterpret_cast<const FakeCollider&>(c); }

    std::set<std::pair<int, int>> ignoredLayers;
    bool ignorePair = false;
    mutable std::vector<std::string> asked;
    // Starts as a non-null marker, so a null found later shows that InitVehicleSDK ran and was
    // passed null.
    void* initRegistry = reinterpret_cast<void*>(1);
    int initCalls = 0;
};

// Packs the filter words: layer in word 0, the collider's address split over words 1 (low) and 3
// (high), vehicle in the upper half of word 2 and flags in the lower. Vehicle 3 is passed as 4 and
// gives 0x00040000; 0 stands for no vehicle.
PxFilterData Data(const FakeCollider* collider, uint32_t layer, uint32_t vehiclePlusOne, uint32_t flags = 0)
{
    PxFilterData d;
    const uint64_t address = reinterpret_cast<uintptr_t>(collider);
    d.word0 = layer;
    d.word1 = uint32_t(address);
    d.word2 = (vehiclePlusOne << 16) | flags;
    d.word3 = uint32_t(address >> 32);
    return d;
}

class WheelRaycastTest : public ::testing::Test
{
protected:
    void SetUp() override { SetWheelRaycastQueries(&m_Queries); }
    // The queries are a member of the fixture, so the global pointer must be cleared before they
    // are destroyed.
    void TearDown() override { SetWheelRaycastQueries(nullptr); }

    PxQueryHitType::Enum Filter(const PxFilterData& ray, const PxFilterData& shape)
    {
        PxHitFlags flags = 0x1234;
        const uint32_t block = 77;
        const PxQueryHitType::Enum result = WheelRaycastPreFilter(ray, shape, &block, sizeof(block), flags);
        // The flags go in by reference and must come back unchanged. EXPECT is needed here, as
        // ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(0x1234, flags);
        return result;
    }

    FakeQueries m_Queries;
    FakeCollider m_Wheel, m_Ground;
};

} // namespace

TEST_F(WheelRaycastTest, OwnVehicleRaysWithoutColliderAndTriggersAreIgnored)
{
    // Vehicle 3 (word 2 holds 4) against a shape of the same vehicle, then of vehicle 4.
    EXPECT_EQ(PxQueryHitType::eNONE, Filter(Data(&m_Wheel, 0, 4), Data(&m_Ground, 0, 4)));
    EXPECT_EQ(PxQueryHitType::eBLOCK, Filter(Data(&m_Wheel, 0, 4), Data(&m_Ground, 0, 5)));
    // Shapes and rays of no vehicle pass the vehicle test.
    EXPECT_EQ(PxQueryHitType::eBLOCK, Filter(Data(&m_Wheel, 0, 0), Data(&m_Ground, 0, 0)));
    // A ray that carries no collider.
    EXPECT_EQ(PxQueryHitType::eNONE, Filter(Data(nullptr, 0, 4), Data(&m_Ground, 0, 0)));

    m_Ground.isTrigger = true;
    EXPECT_EQ(PxQueryHitType::eNONE, Filter(Data(&m_Wheel, 0, 4), Data(&m_Ground, 0, 0)));
    // A terrain collider cannot act as a trigger.
    m_Ground.supportsTrigger = false;
    // isTrigger is still true, so SupportsTrigger alone turns the result into a block.
    EXPECT_EQ(PxQueryHitType::eBLOCK, Filter(Data(&m_Wheel, 0, 4), Data(&m_Ground, 0, 0)));
}

TEST_F(WheelRaycastTest, LayersPairsAndFlagsAreAllAskedThenAnyIgnores)
{
    m_Queries.ignoredLayers.insert({8, 9});
    EXPECT_EQ(PxQueryHitType::eNONE, Filter(Data(&m_Wheel, 8, 1), Data(&m_Ground, 9, 0)));
    // The layer answer is already enough to reject the hit, yet the pair is still asked after it.
    EXPECT_EQ((std::vector<std::string>{"layers", "pair"}), m_Queries.asked);
    // Only the low 8 bits of word 0 are the layer.
    EXPECT_EQ(PxQueryHitType::eNONE, Filter(Data(&m_Wheel, 0x108, 1), Data(&m_Ground, 0x209, 0)));
    EXPECT_EQ(PxQueryHitType::eBLOCK, Filter(Data(&m_Wheel, 8, 1), Data(&m_Ground, 10, 0)));

    m_Queries.ignorePair = true;
    EXPECT_EQ(PxQueryHitType::eNONE, Filter(Data(&m_Wheel, 8, 1), Data(&m_Ground, 10, 0)));
    m_Queries.ignorePair = false;

    // The flag counts from either side: first it is on the shape, then on the ray.
    EXPECT_EQ(PxQueryHitType::eNONE, Filter(Data(&m_Wheel, 0, 1), Data(&m_Ground, 0, 0, kWheelFilterIgnoreWheelHits)));
    EXPECT_EQ(PxQueryHitType::eNONE, Filter(Data(&m_Wheel, 0, 1, kWheelFilterIgnoreWheelHits), Data(&m_Ground, 0, 0)));
}

class WheelBatchQueryTest : public KitFixture
{
protected:
    FakeQueries m_Queries;
};

TEST_F(WheelBatchQueryTest, BatchQueryDescriptorAndVehicleStartUp)
{
    SetWheelRaycastQueries(&m_Queries);
    // The buffer addresses are made up, which works because the query is created and inspected but
    // not executed.
    WheelRaycastBuffers buffers{reinterpret_cast<PxRaycastQueryResult*>(0x1000),
                                reinterpret_cast<PxRaycastHit*>(0x2000),
                                &WheelRaycastPreFilter,
                                nullptr,
                                0,
                                128};
    PxScene* scene = MakeScene();
    PxBatchQuery* query = CreateWheelRaycastBatchQuery(buffers, *scene);
    ASSERT_NE(nullptr, query);
    // The descriptor is copied, so it can still be checked after the query and then its scene are
    // released.
    const PxBatchQueryDesc d = query->getDesc();
    query->release();
    scene->release();
    EXPECT_EQ(128u, d.queryMemory.raycastResultBufferSize);
    EXPECT_EQ(128u, d.queryMemory.raycastTouchBufferSize);
    EXPECT_EQ(buffers.resultBuffer, d.queryMemory.userRaycastResultBuffer);
    EXPECT_EQ(buffers.hitBuffer, d.queryMemory.userRaycastTouchBuffer);
    EXPECT_EQ(nullptr, d.queryMemory.userSweepResultBuffer);
    EXPECT_EQ(0u, d.queryMemory.overlapTouchBufferSize);
    EXPECT_EQ(&WheelRaycastPreFilter, d.preFilterShader);
    EXPECT_EQ(nullptr, d.postFilterShader);
    EXPECT_EQ(nullptr, d.filterShaderData);
    EXPECT_EQ(0, d.ownerClient);
    EXPECT_EQ(1, d.runOnSpu);

    EXPECT_TRUE(InitializeVehicles());
    EXPECT_EQ(nullptr, m_Queries.initRegistry);
    SetWheelRaycastQueries(nullptr);
    EXPECT_FALSE(InitializeVehicles());
}
