/*
 * Runs the physics manager, its materials, the primitive colliders and the collision and trigger
 * messages against a live kit scene, comparing what the engine objects report with what the kit
 * holds. Many tests drive a fixture's m_Manager. Old data is built by hand as a type tree plus
 * matching bytes and read through the normal transfer path. For messages, recorder components
 * append to the file-level lists s_Received and s_Triggers, which outlive a test and so have to be
 * cleared. Hand-made kit reports go into the manager's event callback first, and
 * ProcessCollisionEvents or FixedUpdate has to follow before messages are checked.
 */
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics3D/Components/PhysicsClasses.h"
#include "Runtime/Physics3D/Components/PhysicsManager.h"
#include "Runtime/Physics3D/Components/PhysicsReports.h"
#include "Runtime/Physics3D/Tests/PhysicsTestScene.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"
#include "Runtime/Shell/Objects/AddComponent.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/TypeTreeBuilder.h"

namespace
{
TEST_F(PhysicsManagerTest, StartUpBuildsTheSceneOnTheEngineJobsAndFillsBothPhases)
{
    EXPECT_TRUE(IsPhysicsModuleInitialized());
    PxScene* scene = GetPhysicsScene();
    // The scene has to use the engine's dispatcher object itself, hence the comparison by address.
    EXPECT_EQ(scene->getCpuDispatcher(), &GetPhysicsCpuDispatcher());
    EXPECT_NE(scene->getFlags() & PxSceneFlag::eENABLE_CCD, 0u);
    EXPECT_NE(scene->getFlags() & PxSceneFlag::eENABLE_PCM, 0u);
    EXPECT_EQ(scene->getFlags() & PxSceneFlag::eADAPTIVE_FORCE, 0u);
    EXPECT_EQ(scene->getGravity(), PxVec3(0, -9.81f, 0));
    const int level = GetPhysicsFoundation()->getErrorLevel();
    // The error level is a bit mask. The two warning kinds are masked out, while a real misuse
    // such as an invalid parameter still gets through.
    EXPECT_EQ(level & (PxErrorCode::eDEBUG_WARNING | PxErrorCode::ePERF_WARNING), 0);
    EXPECT_NE(level & PxErrorCode::eINVALID_PARAMETER, 0);
    EXPECT_NE(GetPlayerLoopPhase(PlayerLoopPhase::kPhysicsSimulationStep), nullptr);
    EXPECT_NE(GetPlayerLoopPhase(PlayerLoopPhase::kPhysicsAfterFixedSteps), nullptr);
    // One more than the job system's workers: with 4 job workers the dispatcher has to report 5.
    EXPECT_EQ(GetPhysicsCpuDispatcher().getWorkerCount(), static_cast<uint32_t>(GetJobWorkerCount()) + 1);

    // Shut-down releases the kit and the phases, which the area's registration
    // keeps, then do nothing; a second start-up works.
    PhysicsManager::CleanupClass();
    EXPECT_FALSE(IsPhysicsModuleInitialized());
    EXPECT_EQ(GetPhysicsScene(), nullptr);
    RunPlayerLoopPhase(PlayerLoopPhase::kPhysicsSimulationStep);
    RunPlayerLoopPhase(PlayerLoopPhase::kPhysicsAfterFixedSteps);
    // Checked again because running a phase after shut-down must not bring a scene back by itself.
    EXPECT_EQ(GetPhysicsScene(), nullptr);
    PhysicsManager::InitializeClass();
    EXPECT_NE(GetPhysicsScene(), nullptr);
}

TEST_F(PhysicsManagerTest, TheDefaultMaterialReachesKitMaterialZero)
{
    PxMaterial* material0 = nullptr;
    // getMaterials writes at most the one pointer asked for and returns how many it wrote, so 1
    // means the kit's first material exists.
    ASSERT_EQ(GetPhysicsObject()->getMaterials(&material0, 1), 1u);
    // As the scene creates it, before a manager applies its default.
    EXPECT_EQ(material0->getDynamicFriction(), 1.0f);
    EXPECT_EQ(material0->getRestitution(), 0.01f);
    // Waking the manager pushes its default into the material that already exists. With no
    // material assigned, that means friction 0.6 and no restitution.
    m_Manager->OnCreatedOrLoaded(kAwakeModeDefault);
    EXPECT_EQ(material0->getDynamicFriction(), 0.6f);
    EXPECT_EQ(material0->getStaticFriction(), 0.6f);
    EXPECT_EQ(material0->getRestitution(), 0.0f);
}

TEST_F(PhysicsManagerTest, ReadSettingsAreCheckedAndOldNamesRead)
{
    struct Case
    {
        int iterations, velocityIterations;
        float contactOffset;
        int expectedIterations, expectedVelocityIterations;
        float expectedOffset;
        size_t offsetErrors;
    };
    // In the first row 0 iterations rise to 1, 300 velocity iterations drop to 255, and a zero
    // offset is logged once and replaced by 0.01. The second row shows that 256 is already too
    // many and that a valid offset is kept without an error. In the third, 255 and 1 are the
    // limits themselves and pass unchanged.
    const Case cases[] = {
        {0, 300, 0.0f, 1, 255, 0.01f, 1},
        {-5, 256, 0.05f, 1, 255, 0.05f, 0},
        {255, 1, -1.0f, 255, 1, 0.01f, 1},
    };
    for (const Case& c : cases)
    {
        // Back to the defaults, so that a value read for the row before can't pass for this row's
        // result.
        m_Manager->Reset();
        TypeTreeBuilder tree("PhysicsManager");
        tree.Version(1)
            .Field("m_BounceTreshold", "float", 4)
            .Field("m_DefaultContactOffset", "float", 4)
            .Field("m_SolverIterationCount", "int", 4)
            .Field("m_SolverVelocityIterations", "int", 4)
            .Field("m_RaycastsHitTriggers", "bool", 1)
            .Field("m_EnableAdaptiveForce", "bool", 1)
            .Align();
        // The bytes have no names in them, so they must follow the order of the tree's fields
        // exactly.
        ByteWriter data;
        data.WriteFloat(3.5f);
        data.WriteFloat(c.contactOffset);
        data.WriteI32(c.iterations);
        data.WriteI32(c.velocityIterations);
        // The two switches get different values, so a reader that swapped them would fail both
        // checks below.
        data.WriteU8(0);
        data.WriteU8(1);
        // Four 4-byte fields and two bools make 18 bytes; two more pad the data to 20, as the
        // tree's Align asks.
        data.WriteZeros(2);
        LogCapture log;
        Read(tree, data);
        EXPECT_EQ(m_Manager->GetDefaultSolverIterations(), c.expectedIterations) << c.iterations;
        EXPECT_EQ(m_Manager->GetDefaultSolverVelocityIterations(), c.expectedVelocityIterations);
        EXPECT_EQ(m_Manager->GetDefaultContactOffset(), c.expectedOffset);
        EXPECT_EQ(log.Count("The default contact offset must be greater than zero"), c.offsetErrors);
        // The value was stored under the older spelling m_BounceTreshold and still has to arrive.
        EXPECT_EQ(m_Manager->GetBounceThreshold(), 3.5f);
        EXPECT_FALSE(m_Manager->GetQueriesHitTriggers());
        EXPECT_TRUE(m_Manager->GetEnableAdaptiveForce());
        // The stored data has no layer matrix, so a row keeps its default of 32 set bits, meaning
        // the layer collides with each of the 32 layers.
        EXPECT_EQ(m_Manager->GetLayerCollisionRow(31), 0xFFFFFFFFu);
    }
}

TEST_F(PhysicsManagerTest, SettersClampAndRefuse)
{
    m_Manager->SetDefaultSolverIterations(0);
    EXPECT_EQ(m_Manager->GetDefaultSolverIterations(), 1);
    m_Manager->SetDefaultSolverVelocityIterations(300);
    EXPECT_EQ(m_Manager->GetDefaultSolverVelocityIterations(), 255);
    LogCapture log;
    m_Manager->SetDefaultContactOffset(0.02f);
    m_Manager->SetDefaultContactOffset(0.0f);
    // A NaN compares false with everything, so a plain "less than or equal to zero" test would let
    // it in. It has to be refused like the zero before it. A refused setter call keeps the earlier
    // 0.02, whereas refused loaded data falls back to 0.01.
    m_Manager->SetDefaultContactOffset(std::nanf(""));
    EXPECT_EQ(m_Manager->GetDefaultContactOffset(), 0.02f);
    EXPECT_EQ(log.Count("The default contact offset must be greater than zero"), 2u);
    m_Manager->SetBounceThreshold(4.0f);
    // The setter writes through to the running scene; no rebuild is needed for this value.
    EXPECT_EQ(GetPhysicsScene()->getBounceThresholdVelocity(), 4.0f);
}

TEST_F(PhysicsManagerTest, LayerMatrixHoldsBothWaysAndRefusesOutOfRangeLayers)
{
    LogCapture log;
    // 32 is the first number past the valid range of 0 to 31. Queries out of range answer false
    // and log, just as the refused write below does.
    EXPECT_FALSE(m_Manager->GetIgnoreLayerCollision(0, 32));
    EXPECT_FALSE(m_Manager->GetIgnoreLayerCollision(-1, 0));
    m_Manager->IgnoreLayerCollision(40, 1, true);
    EXPECT_EQ(log.Count("layer numbers must be between 0 and 31"), 3u);
    // The refused write for layer 40 must not have touched some other layer's row, so the whole
    // matrix is walked.
    for (int layer = 0; layer < PhysicsManager::kLayerCount; ++layer)
        EXPECT_EQ(m_Manager->GetLayerCollisionRow(layer), 0xFFFFFFFFu) << layer;

    m_Manager->IgnoreLayerCollision(3, 5, true);
    // The repeated call must change nothing. An implementation that flipped the bit would turn the
    // collision back on here.
    m_Manager->IgnoreLayerCollision(3, 5, true);
    EXPECT_TRUE(m_Manager->GetIgnoreLayerCollision(3, 5));
    EXPECT_TRUE(m_Manager->GetIgnoreLayerCollision(5, 3));
    // A row has a bit for each layer it collides with, so ignoring clears bits: row 3 loses bit 5
    // and becomes 0xFFFFFFDF, and row 5 loses bit 3 and becomes 0xFFFFFFF7.
    EXPECT_EQ(m_Manager->GetLayerCollisionRow(3), ~(1u << 5));
    EXPECT_EQ(m_Manager->GetLayerCollisionRow(5), ~(1u << 3));
    // Given in the opposite order on purpose: the pair has no direction, so this undoes the call
    // made with 3 and 5.
    m_Manager->IgnoreLayerCollision(5, 3, false);
    EXPECT_FALSE(m_Manager->GetIgnoreLayerCollision(3, 5));
    EXPECT_EQ(m_Manager->GetLayerCollisionRow(3), 0xFFFFFFFFu);
}

// A body resting on the ground falls through once their layers are set to
// ignore each other: the change refilters the body's shape.
TEST_F(PhysicsManagerTest, IgnoringLayersRefiltersTheBodiesOnThem)
{
    // The ground is on layer 5 and the body on layer 3, the pair that is switched off below.
    AddGround(5);
    PxRigidDynamic* body = AddBody(PxVec3(0, 0.5f, 0), 3);
    // Not long enough to fall asleep.
    Step(10);
    EXPECT_NEAR(body->getGlobalPose().p.y, 0.5f, 0.05f);
    // The kit remembers the filter result of a pair that already touches. Unless the manager asks
    // for the filtering to be redone, the body would go on resting although the matrix has
    // changed.
    m_Manager->IgnoreLayerCollision(3, 5, true);
    Step(25);
    EXPECT_LT(body->getGlobalPose().p.y, 0.0f);
}

TEST_F(PhysicsManagerTest, FilterShaderCombinesReportFlagsAndSuppressesIgnoredPairs)
{
    // The report bits a shape can ask for. kStay is kEnterExit with the bit of value 8 added.
    const uint32_t kEnterExit = 532, kStay = 540;
    struct Case
    {
        const char* what;
        PxFilterObjectAttributes a0, a1;
        PxFilterData d0, d1;
        PxFilterFlags result;
        PxPairFlags flags;
    };
    const PxFilterObjectAttributes kStatic = PxFilterObjectFlag::eRIGID_STATIC;
    const PxFilterObjectAttributes kDynamic = PxFilterObjectFlag::eRIGID_DYNAMIC;
    const PxFilterObjectAttributes kTrigger = PxFilterObjectFlag::eRIGID_STATIC | PxFilterObjectFlag::eTRIGGER;
    // word0 holds the layer in its low 8 bits and the wanted reports above them: 532 shifted left
    // by 8, plus layer 9, is 136201. word2 holds bits for the kind of shape. In the first row the
    // expected flags are 532 (0x214) combined with 0x401, which is 0x615. In the trigger row the
    // wishes of both shapes are merged, and the lowest bit, present in the solid pairs, is missing
    // from 0x414.
    const Case cases[] = {
        {"enter on layer 9",
         kStatic,
         kDynamic,
         {(kEnterExit << 8) | 9, 0, 1, 0},
         {0, 0, 2, 0},
         PxFilterFlag::eDEFAULT,
         kEnterExit | 0x401},
        {"stay", kStatic, kDynamic, {(kStay << 8) | 9, 0, 1, 0}, {0, 0, 2, 0}, PxFilterFlag::eDEFAULT, kStay | 0x401},
        {"trigger",
         kTrigger,
         kDynamic,
         {(kEnterExit << 8) | 1, 0, 1, 0},
         {(kStay << 8) | 2, 0, 2, 0},
         PxFilterFlag::eDEFAULT,
         0x414 | kEnterExit | kStay},
        {"continuous against static",
         kDynamic,
         kStatic,
         {0, 0, 6, 0},
         {0, 0, 1, 0},
         PxFilterFlag::eDEFAULT,
         0x401 | 0x801},
        {"continuous dynamic against dynamic",
         kDynamic,
         kDynamic,
         {0, 0, 8 | 2, 0},
         {0, 0, 2, 0},
         PxFilterFlag::eDEFAULT,
         0x401 | 0x801},
        {"continuous against dynamic",
         kDynamic,
         kDynamic,
         {0, 0, 4 | 2, 0},
         {0, 0, 2, 0},
         PxFilterFlag::eDEFAULT,
         0x401},
        {"no collision bit", kDynamic, kStatic, {0, 0, 0x10, 0}, {0, 0, 1, 0}, PxFilterFlag::eSUPPRESS, 0},
        {"ignored layers", kDynamic, kStatic, {3, 0, 2, 0}, {5, 0, 1, 0}, PxFilterFlag::eSUPPRESS, 0},
    };
    // This reaches only the last row, the one pairing layers 3 and 5. Its word2 values 2 and 1
    // would let the shapes collide, so the matrix alone decides the result there.
    m_Manager->IgnoreLayerCollision(3, 5, true);
    for (const Case& c : cases)
    {
        // Started at zero for each row, because the flags are compared as a whole and bits left
        // from an earlier row would show up.
        PxPairFlags flags = 0;
        EXPECT_EQ(PhysicsFilterShader(c.a0, c.d0, c.a1, c.d1, flags, nullptr, 0), c.result) << c.what;
        // A suppressed pair produces no contacts, so its flags carry no meaning and are not
        // compared.
        if (c.result == PxFilterFlag::eDEFAULT)
        {
            EXPECT_EQ(flags, c.flags) << c.what;
        }
    }
}

TEST_F(PhysicsManagerTest, IgnoredColliderPairsHoldBothWaysAndReachTheFilterShader)
{
    BoxCollider* a = Object::Produce<BoxCollider>();
    SphereCollider* b = Object::Produce<SphereCollider>();
    // A collider paired with itself is dropped without being stored.
    a->SetIgnoreCollisionWith(a, true);
    EXPECT_EQ(a->GetIgnoredColliderCount(), 0u);
    m_Manager->IgnoreCollision(*a, *b, true);
    // The same pair again with the sides swapped. The count of 1 below shows that it isn't stored
    // twice.
    m_Manager->IgnoreCollision(*b, *a, true);
    EXPECT_TRUE(a->IsIgnoringCollisionWith(b));
    EXPECT_TRUE(b->IsIgnoringCollisionWith(a));
    EXPECT_EQ(a->GetIgnoredColliderCount(), 1u);

    PxFilterData da, db;
    WriteColliderToFilterData(da, a);
    WriteColliderToFilterData(db, b);
    EXPECT_EQ(ReadColliderFromFilterData(da), a);
    // The collider's address travels in two words, the low 32 bits in word1 and the high 32 bits
    // in word3. An address of 0x1122334455 gives word1 0x22334455 and word3 0x11.
    EXPECT_EQ(uint64_t(da.word1) | (uint64_t(da.word3) << 32), reinterpret_cast<uintptr_t>(a));
    PxPairFlags flags = 0;
    EXPECT_EQ(PhysicsFilterShader(0, da, 1, db, flags, nullptr, 0), PxFilterFlag::eSUPPRESS);
    m_Manager->IgnoreCollision(*b, *a, false);
    EXPECT_FALSE(a->IsIgnoringCollisionWith(b));
    // The words in da and db have not been rewritten since the suppressed result. The answer
    // changes because the shader follows the addresses and asks the colliders themselves at the
    // time of the call.
    EXPECT_EQ(PhysicsFilterShader(0, da, 1, db, flags, nullptr, 0), PxFilterFlag::eDEFAULT);

    // Words that name no collider name none.
    EXPECT_EQ(ReadColliderFromFilterData(PxFilterData()), nullptr);
    // One side without a collider is enough to answer false; the shader must cope with shapes that
    // carry no address.
    EXPECT_FALSE(CollidersIgnoreEachOther(da, PxFilterData()));
    // da and db still hold these addresses as raw numbers, so they must not be used for a lookup
    // after this point.
    DestroyObjectInstance(b);
    DestroyObjectInstance(a);
}

TEST_F(PhysicsManagerTest, GravityWakesBodiesOnlyWhenItChanges)
{
    PxRigidDynamic* body = AddBody(PxVec3(0, 5, 0), 0);
    body->putToSleep();
    // Writing the value that is already set must leave sleeping bodies alone.
    m_Manager->SetGravity(m_Manager->GetGravity());
    EXPECT_TRUE(body->isSleeping());
    // The kit doesn't wake actors when its gravity changes, so the manager has to do it, or the
    // body would hang in the air asleep.
    m_Manager->SetGravity(Vector3f(0, -3, 0));
    EXPECT_FALSE(body->isSleeping());
    EXPECT_EQ(GetPhysicsScene()->getGravity(), PxVec3(0, -3, 0));
}

TEST_F(PhysicsManagerTest, ALevelLoadRebuildsOnlyAnEmptyScene)
{
    PxRigidStatic* ground = AddGround(0);
    PhysicsManager::RecreateSceneIfEmpty();
    // A single static actor is enough to count as not empty. It would be gone if the scene had
    // been replaced.
    EXPECT_EQ(GetPhysicsScene()->getNbActors(PxActorTypeSelectionFlag::eRIGID_STATIC), 1u);
    GetPhysicsScene()->removeActor(*ground);
    // Taking an actor out of a scene doesn't free it, so the release is a separate step.
    ground->release();

    // The new scene takes the manager's switches and settings.
    TypeTreeBuilder tree("PhysicsManager");
    tree.Version(3).Field("m_BounceThreshold", "float", 4).Field("m_EnableAdaptiveForce", "bool", 1).Align();
    ByteWriter data;
    data.WriteFloat(7.0f);
    data.WriteU8(1);
    // A float and a bool take 5 bytes; three more complete the 8 that the aligned tree describes.
    data.WriteZeros(3);
    Read(tree, data);
    // Goes through the engine's load callback, not a direct call, so the test also covers the
    // manager being registered there.
    GetGlobalCallbacks().singleSceneLoaded.Invoke();
    // Fetched again because the rebuild releases the scene that earlier pointers referred to.
    PxScene* scene = GetPhysicsScene();
    ASSERT_NE(scene, nullptr);
    // The kit accepts this flag only in the description a scene is created from, so finding it set
    // proves that the loaded switch went into the new scene's creation.
    EXPECT_NE(scene->getFlags() & PxSceneFlag::eADAPTIVE_FORCE, 0u);
    EXPECT_EQ(scene->getBounceThresholdVelocity(), 7.0f);
    // Without the callback on the new scene, no contact or trigger report would reach the manager
    // after a level load.
    EXPECT_EQ(scene->getSimulationEventCallback(), &m_Manager->GetEventCallback());
}

TEST_F(PhysicsManagerTest, KitReportsReachTheLogAsTheirKindAsks)
{
    PxErrorCallback& errors = GetPhysicsErrorCallback();
    LogCapture log;
    // Called directly, which bypasses the foundation's error level. The callback has to drop these
    // two kinds by itself as well.
    errors.reportError(PxErrorCode::ePERF_WARNING, "slow", "kit.cpp", 1);
    errors.reportError(PxErrorCode::eDEBUG_WARNING, "chatty", "kit.cpp", 2);
    EXPECT_TRUE(log.Messages().empty());
    errors.reportError(PxErrorCode::eDEBUG_INFO, "note", "kit.cpp", 3);
    EXPECT_EQ(log.Count("[Physics.PhysX] note"), 2u);
    errors.reportError(PxErrorCode::eINVALID_PARAMETER, std::string(10300, 'x').c_str(), "kit.cpp", 4);
    const std::string last = log.Messages().back();
    // Long texts are cut. The prefix takes 16 characters, which leaves room for at most 10223 of
    // the 10300 letters, and the check after this one makes sure that the front of the message is
    // the part kept.
    EXPECT_EQ(last.size(), 10239u);
    EXPECT_EQ(last.rfind("[Physics.PhysX] x", 0), 0u);

    PxAllocatorCallback& allocator = GetPhysicsAllocatorCallback();
    // 100 is no multiple of 16, yet the kit requires each block it is given to start on a 16-byte
    // boundary.
    void* block = allocator.allocate(100, "test", __FILE__, __LINE__);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    allocator.deallocate(block);
}

// Materials made by a test, destroyed at its end.
class PhysicMaterialTest : public PhysicsManagerTest
{
protected:
    void TearDown() override
    {
        // The list also holds the collider and the material copies some tests make, so a test that
        // creates an object by hand has to add it here. They go before the base fixture is torn
        // down.
        for (Object* object : m_Made)
            DestroyObjectInstance(object);
        PhysicsManagerTest::TearDown();
    }
    // Produces a material with default values and wakes it, after which its kit material can be
    // used. The reference stays good until the tear-down, because the list stores pointers to the
    // objects and not the objects themselves.
    PhysicMaterial& Make(const char* name)
    {
        PhysicMaterial* material = Object::Produce<PhysicMaterial>();
        material->Reset();
        material->SetName(name);
        material->OnCreatedOrLoaded(kAwakeModeDefault);
        m_Made.push_back(material);
        return *material;
    }
    // Asks the kit afresh on each call, since a rebuild can replace the material behind the
    // pointer. The result is null if the kit has no materials.
    static PxMaterial* Material0()
    {
        PxMaterial* material0 = nullptr;
        GetPhysicsObject()->getMaterials(&material0, 1);
        return material0;
    }
    std::vector<Object*> m_Made;
};

TEST_F(PhysicMaterialTest, CombineRulesAreStoredInTheKitNumbering)
{
    PhysicMaterial& material = Make("M");
    EXPECT_EQ(material.GetDynamicFriction(), 0.6f);
    EXPECT_EQ(material.GetStaticFriction(), 0.6f);
    EXPECT_EQ(material.GetBounciness(), 0.0f);
    EXPECT_EQ(material.GetFrictionCombine(), kMaterialCombineAverage);
    // The columns are the value set, the value stored and the value read back. The engine and the
    // kit number two of the rules the other way round, so 1 is stored as 2 and 2 as 1, and reading
    // swaps them back. Numbers outside 0 to 3, such as 7 and -1, become 0, the average rule.
    const int32_t cases[][3] = {{1, 2, 1}, {2, 1, 2}, {3, 3, 3}, {0, 0, 0}, {7, 0, 0}, {-1, 0, 0}};
    for (const auto& c : cases)
    {
        material.SetFrictionCombine(c[0]);
        material.SetBounceCombine(c[0]);
        EXPECT_EQ(material.GetStoredFrictionCombine(), c[1]) << c[0];
        EXPECT_EQ(material.GetFrictionCombine(), c[2]) << c[0];
        EXPECT_EQ(material.GetBounceCombine(), c[2]) << c[0];
        EXPECT_EQ(material.GetKitMaterial()->getFrictionCombineMode(), c[1]) << c[0];
        EXPECT_EQ(material.GetKitMaterial()->getRestitutionCombineMode(), c[1]) << c[0];
    }
}

TEST_F(PhysicMaterialTest, OutOfRangeValuesAreLoggedAndCorrected)
{
    PhysicMaterial& material = Make("M");
    LogCapture log;
    // Bounciness must lie between 0 and 1. The message quotes the rejected 1.5, while the value
    // kept is the nearest limit.
    material.SetBounciness(1.5f);
    EXPECT_EQ(log.Count("Physics material M cannot have bounciness = 1.500000"), 1u);
    EXPECT_EQ(material.GetBounciness(), 1.0f);
    material.SetBounciness(-0.2f);
    EXPECT_EQ(material.GetBounciness(), 0.0f);
    material.SetDynamicFriction(-1.0f);
    EXPECT_EQ(log.Count("Physics material M cannot have dynamicFriction = -1.000000"), 1u);
    EXPECT_EQ(material.GetDynamicFriction(), 0.0f);
    material.SetStaticFriction(-3.0f);
    EXPECT_EQ(log.Count("Physics material M cannot have staticFriction = -3.000000"), 1u);
    // Two messages for bounciness and one for each friction.
    EXPECT_EQ(log.Messages().size(), 4u);
    // Friction has a lower limit of zero but may exceed 1, so 2.5 adds no message.
    material.SetDynamicFriction(2.5f);
    EXPECT_EQ(log.Messages().size(), 4u);
    EXPECT_EQ(material.GetKitMaterial()->getDynamicFriction(), 2.5f);
    // The kit gets the corrected 0, not the -3 passed in.
    EXPECT_EQ(material.GetKitMaterial()->getStaticFriction(), 0.0f);
}

TEST_F(PhysicMaterialTest, TheDefaultMaterialMirrorsIntoKitMaterialZero)
{
    PhysicMaterial& material = Make("Ice");
    // Set before the material becomes the default, so it reaches material 0 as part of
    // SetDefaultMaterial.
    material.SetDynamicFriction(0.05f);
    m_Manager->SetDefaultMaterial(&material);
    EXPECT_EQ(Material0()->getDynamicFriction(), 0.05f);
    // Bounciness and combine rules reach material 0 at once; friction waits
    // for the next update.
    material.SetBounciness(0.75f);
    EXPECT_EQ(Material0()->getRestitution(), 0.75f);
    material.SetFrictionCombine(kMaterialCombineMaximum);
    EXPECT_EQ(Material0()->getFrictionCombineMode(), PxCombineMode::eMAX);
    material.SetDynamicFriction(0.2f);
    EXPECT_EQ(Material0()->getDynamicFriction(), 0.05f);
    // Copies the pending friction. Code that changes the default material's friction sees the old
    // value on material 0 until this has run.
    m_Manager->UpdateDefaultMaterial();
    EXPECT_EQ(Material0()->getDynamicFriction(), 0.2f);
    // Without a default the kit values come back and the combine rule stays.
    m_Manager->SetDefaultMaterial(nullptr);
    EXPECT_EQ(Material0()->getDynamicFriction(), 0.6f);
    EXPECT_EQ(Material0()->getRestitution(), 0.0f);
    EXPECT_EQ(Material0()->getFrictionCombineMode(), PxCombineMode::eMAX);
}

TEST_F(PhysicMaterialTest, AColliderGetsOneCopyOfItsMaterial)
{
    PhysicMaterial& shared = Make("M");
    shared.SetBounciness(0.5f);
    shared.SetFrictionCombine(kMaterialCombineMinimum);
    BoxCollider* collider = Object::Produce<BoxCollider>();
    m_Made.push_back(collider);
    // The copy takes over the values and the name, with " (Instance)" added, and belongs to the
    // collider.
    PhysicMaterial* copy = PhysicMaterial::CreateInstanceForCollider(&shared, collider);
    ASSERT_NE(copy, nullptr);
    m_Made.push_back(copy);
    EXPECT_NE(copy, &shared);
    EXPECT_STREQ(copy->GetName(), "M (Instance)");
    EXPECT_EQ(copy->GetBounciness(), 0.5f);
    EXPECT_EQ(copy->GetFrictionCombine(), kMaterialCombineMinimum);
    EXPECT_NE(copy->GetKitMaterial(), nullptr);
    // A material that already belongs to this collider comes back as it is. Otherwise repeated
    // calls would pile up copies named "M (Instance) (Instance)".
    EXPECT_EQ(PhysicMaterial::CreateInstanceForCollider(copy, collider), copy);

    // With no source material the copy starts from the default values and is named after
    // "Default".
    PhysicMaterial* fresh = PhysicMaterial::CreateInstanceForCollider(nullptr, collider);
    ASSERT_NE(fresh, nullptr);
    m_Made.push_back(fresh);
    EXPECT_STREQ(fresh->GetName(), "Default (Instance)");
    EXPECT_EQ(fresh->GetDynamicFriction(), 0.6f);
    EXPECT_EQ(fresh->GetInstanceOwner(), collider->GetInstanceID());
}

TEST_F(PhysicMaterialTest, OldDataAndSceneRebuildsKeepTheValues)
{
    PhysicMaterial& material = Make("Old");
    TypeTreeBuilder tree("PhysicMaterial");
    // Older data spells the field "bouncyness" and has no version set here. The three 4-byte
    // fields need no padding.
    tree.Field("dynamicFriction", "float", 4).Field("bouncyness", "float", 4).Field("frictionCombine", "int", 4);
    ByteWriter data;
    data.WriteFloat(0.3f);
    data.WriteFloat(0.4f);
    // The kit's minimum.
    data.WriteI32(1);
    const TypeTree& stored = tree.Finish();
    // The reader works on the bytes owned by data and the nodes owned by tree, so both have to
    // stay alive until the transfer is done.
    BlockArrayCacheReader cache(data.Bytes().data(), data.Size());
    TypeTreeReadTransfer reader;
    reader.SetupReadTypeTree(stored.Root(), 0, data.Size(), 0, kMemBaseObject);
    reader.GetCachedReader().InitRead(cache, 0, data.Size());
    material.TransferTypeTreeRead(reader);
    ASSERT_FALSE(reader.IsCorrupt());
    material.OnCreatedOrLoaded(kAwakeModeDefault);
    EXPECT_EQ(material.GetBounciness(), 0.4f);
    // The stored 1 is already in the kit's numbering and is taken over without conversion. Read as
    // an engine number it would have meant a different rule.
    EXPECT_EQ(material.GetFrictionCombine(), kMaterialCombineMinimum);

    // An emptied scene is rebuilt with every material's kit material made again.
    PhysicsManager::RecreateSceneIfEmpty();
    // The kit material has to be fetched again, since the one from before the rebuild is no longer
    // the material's own.
    ASSERT_NE(material.GetKitMaterial(), nullptr);
    EXPECT_EQ(material.GetKitMaterial()->getRestitution(), 0.4f);
    EXPECT_EQ(material.GetKitMaterial()->getDynamicFriction(), 0.3f);
    PhysicsManager::CleanupClass();
    // Shut-down has to clear the pointer, or the material would go on pointing at something the
    // kit has released.
    EXPECT_EQ(material.GetKitMaterial(), nullptr);
    // Started again so that the tear-down, which still has this material to destroy, finds the
    // module running.
    PhysicsManager::InitializeClass();
}
} // namespace

namespace
{
// Primitive colliders on a game object of the test's own, destroyed at its end.
class PrimitiveColliderTest : public ::testing::Test
{
protected:
    // This fixture derives straight from the test framework's base class, so it has no m_Manager.
    // Destroying a game object takes the collider on it along.
    void TearDown() override
    {
        for (GameObject* gameObject : m_Objects)
            DestroyTestObject(gameObject);
    }
    // Puts a collider of type T on a new game object. The scale is set first, so the collider is
    // added to a transform that already has it.
    template <class T> T& Add(const Vector3f& scale)
    {
        GameObject* gameObject = CreateGameObject("Shape", "Transform", nullptr);
        m_Objects.push_back(gameObject);
        gameObject->FindComponent<Transform>()->SetLocalScale(scale);
        String error;
        T* collider = static_cast<T*>(AddComponent(*gameObject, TypeOf<T>(), nullptr, &error));
        EXPECT_NE(collider, nullptr) << error.CStr();
        return *collider;
    }
    std::vector<GameObject*> m_Objects;
};

// The Compute functions multiply the transform's scale by a factor per axis; ones leave the scale
// as it is.
const Vector3f kNoFactor(1.0f, 1.0f, 1.0f);

TEST_F(PrimitiveColliderTest, BoxHalfExtentsTakeEachAxisPositiveAndNeverZero)
{
    BoxCollider& box = Add<BoxCollider>(Vector3f(1.0f, 0.5f, 2.0f));
    EXPECT_EQ(box.GetSize(), Vector3f(1, 1, 1));
    box.SetSize(Vector3f(2, 4, 6));
    // Half the size times the scale: 2 / 2 * 1 = 1, 4 / 2 * 0.5 = 1 and 6 / 2 * 2 = 6.
    EXPECT_EQ(box.ComputeScaledHalfExtents(kNoFactor), Vector3f(1, 1, 6));
    box.SetSize(Vector3f(-2, 0, 1));
    // The sign of -2 is dropped, and the zero becomes a tiny positive number, because the kit
    // rejects a box without thickness.
    EXPECT_EQ(box.ComputeScaledHalfExtents(kNoFactor), Vector3f(1, 1.1920929e-7f, 1));
    // The factor multiplies the scale: |-2| / 2 * 1 * 2 = 2.
    EXPECT_EQ(box.ComputeScaledHalfExtents(Vector3f(2, 1, 1)).x, 2.0f);
}

TEST_F(PrimitiveColliderTest, SpheresTakeTheLargestScaleAndAPositiveRadius)
{
    SphereCollider& sphere = Add<SphereCollider>(Vector3f(1.0f, 3.0f, -2.0f));
    EXPECT_EQ(sphere.GetRadius(), 0.5f);
    // A sphere can't be stretched, so the largest scale by size counts: 0.5 * 3 = 1.5. The -2 on Z
    // enters as 2.
    EXPECT_FLOAT_EQ(sphere.ComputeScaledRadius(kNoFactor), 1.5f);
    // A scale of zero on each axis would give no radius, so a small minimum takes over.
    EXPECT_EQ(sphere.ComputeScaledRadius(Vector3f(0, 0, 0)), 0.00001f);
    sphere.SetRadius(-1.0f);
    // The factors bring the scales 1, 3 and -2 to a size of 1 each, which leaves the radius of -1
    // with its sign dropped.
    EXPECT_FLOAT_EQ(sphere.ComputeScaledRadius(Vector3f(1, 1.0f / 3.0f, 0.5f)), 1.0f);
}

TEST_F(PrimitiveColliderTest, CapsulesMeasureAlongTheirAxisAndTakeXOutsideTheRange)
{
    CapsuleCollider& capsule = Add<CapsuleCollider>(Vector3f(2.0f, 1.0f, 1.0f));
    // Y axis, radius 0.5, height 1: the diameter exceeds the height.
    CapsuleCollider::RadiusAndLength size = capsule.ComputeScaledRadiusAndLength(kNoFactor);
    // The radius takes the larger scale of the two axes across the capsule: 0.5 * 2 = 1. The
    // length is the straight part between the round ends, 1 - 2 * 1 = -1 here, so the minimum
    // replaces it.
    EXPECT_EQ(size.radius, 1.0f);
    EXPECT_EQ(size.length, 0.00001f);
    // The kit describes a capsule by half its length, so the halved minimum still has to be a
    // positive number.
    EXPECT_EQ(size.length * 0.5f, 0.000005f);
    capsule.SetHeight(4.0f);
    size = capsule.ComputeScaledRadiusAndLength(kNoFactor);
    // The height of 4 less the diameter of 2.
    EXPECT_EQ(size.length, 2.0f);
    capsule.SetRadius(-0.5f);
    // A negative radius ends at the minimum, unlike the sphere's, which loses its sign.
    EXPECT_EQ(capsule.ComputeScaledRadiusAndLength(kNoFactor).radius, 0.00001f);
    capsule.SetRadius(0.5f);

    struct Case
    {
        int32_t direction;
        Quaternionf rotation;
        float radius, length;
    };
    const float h = 0.70710678f;
    // The kit's capsule lies along X, and the rotation turns that axis onto the chosen one; which
    // way it points is no matter, since both ends are alike. Along X the scale of 2 stretches the
    // height: 4 * 2 - 2 * 0.5 = 7. Along Z it widens the radius to 1, leaving 4 - 2 = 2. The
    // directions 5 and -1 are measured as X.
    const Case cases[] = {
        {0, Quaternionf::Identity(), 0.5f, 7.0f},  {1, Quaternionf(0, 0, -h, h), 1.0f, 2.0f},
        {2, Quaternionf(0, h, 0, h), 1.0f, 2.0f},  {5, Quaternionf::Identity(), 0.5f, 7.0f},
        {-1, Quaternionf::Identity(), 0.5f, 7.0f},
    };
    for (const Case& c : cases)
    {
        capsule.SetDirection(c.direction);
        // The number is kept as given, even out of range; the fallback to X happens when the shape
        // is computed.
        EXPECT_EQ(capsule.GetDirection(), c.direction);
        const Quaternionf q = capsule.GetAxisRotation();
        EXPECT_EQ(q.x, c.rotation.x) << c.direction;
        EXPECT_EQ(q.y, c.rotation.y) << c.direction;
        EXPECT_EQ(q.z, c.rotation.z) << c.direction;
        EXPECT_EQ(q.w, c.rotation.w) << c.direction;
        size = capsule.ComputeScaledRadiusAndLength(kNoFactor);
        EXPECT_EQ(size.radius, c.radius) << c.direction;
        EXPECT_EQ(size.length, c.length) << c.direction;
    }
}

TEST_F(PrimitiveColliderTest, OldBoxDataStoresHalfSizes)
{
    BoxCollider& box = Add<BoxCollider>(kNoFactor);
    TypeTreeBuilder tree("BoxCollider");
    tree.Version(1);
    // Both vectors have the same layout, so the six floats below are the half sizes followed by
    // the centre.
    for (const char* name : {"m_Extents", "m_Center"})
        tree.Begin(name, "Vector3f").Field("x", "float", 4).Field("y", "float", 4).Field("z", "float", 4).End();
    ByteWriter data;
    for (float v : {0.5f, 1.0f, 2.0f, 0.0f, 3.0f, 0.0f})
        data.WriteFloat(v);
    const TypeTree& stored = tree.Finish();
    BlockArrayCacheReader cache(data.Bytes().data(), data.Size());
    TypeTreeReadTransfer reader;
    reader.SetupReadTypeTree(stored.Root(), 0, data.Size(), 0, kMemBaseObject);
    reader.GetCachedReader().InitRead(cache, 0, data.Size());
    box.TransferTypeTreeRead(reader);
    ASSERT_FALSE(reader.IsCorrupt());
    // Half sizes are doubled on reading: 0.5, 1 and 2 become 1, 2 and 4. The centre is not
    // touched.
    EXPECT_EQ(box.GetSize(), Vector3f(1, 2, 4));
    EXPECT_EQ(box.GetCenter(), Vector3f(0, 3, 0));
    // The object sits at the origin with a scale of one, so the local and the world centre agree.
    EXPECT_EQ(box.GetWorldCenter(), Vector3f(0, 3, 0));
}
} // namespace

namespace
{
TEST_F(FallingBodyTest, ABallFallsOntoABoxAndRests)
{
    // Centred at -1.5 and one unit high, so its upper face is at y = -1. A ball of radius 0.5 has
    // to come to rest at -0.5.
    GameObject& ground = Make(Vector3f(0, -1.5f, 2), Vector3f(10, 1, 10));
    Add<BoxCollider>(ground);
    GameObject& ball = Make(Vector3f(0, 3, 2), Vector3f(1, 1, 1));
    // The collider first: the body attaches it when it is made.
    Add<SphereCollider>(ball);
    Rigidbody& body = Add<Rigidbody>(ball);
    ASSERT_NE(body.GetActor(), nullptr);
    EXPECT_EQ(body.GetActor()->getNbShapes(), 1u);
    // Just the ground: once the body has taken the ball's shape, the ball must not leave a static
    // actor behind.
    EXPECT_EQ(GetPhysicsScene()->getNbActors(PxActorTypeSelectionFlag::eRIGID_STATIC), 1u);
    Transform* transform = ball.FindComponent<Transform>();
    for (int step = 0; step < 100; ++step)
        m_Manager->FixedUpdate();
    EXPECT_NEAR(transform->GetPosition().y, -0.5f, 0.02f);
    EXPECT_NEAR(transform->GetPosition().z, 2.0f, 0.02f);
}

TEST_F(FallingBodyTest, ConstantForceNeedsABodyAndPushesAlongItsAxes)
{
    GameObject& lone = Make(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    ConstantForce& orphan = Add<ConstantForce>(lone);
    orphan.SetForce(Vector3f(1, 0, 0));
    // Adding the force brought the rigidbody it requires; take it away again.
    for (size_t i = 0; i < lone.GetComponentCount(); ++i)
        if (Component* component = lone.GetComponentAtIndex(i); ObjectCast<Rigidbody>(component) != nullptr)
        {
            // Taken off the game object before it is destroyed, so the object doesn't keep a
            // pointer to a component that is gone.
            lone.DetachComponentAt(i);
            DestroyObjectInstance(component);
            // The detach has shifted the component list, so the loop must not go on with the old
            // index.
            break;
        }
    {
        LogCapture log;
        orphan.FixedUpdate();
        orphan.FixedUpdate();
        // The message comes on each step, not just the first. Its wording is matched letter by
        // letter, "non" included.
        EXPECT_EQ(log.Count("ConstantForce requires a Rigidbody component, but non is present."), 2u);
    }

    // Turned a quarter about Z: the body's X axis points along world Y.
    GameObject& pushed = Make(Vector3f(0, 10, 0), Vector3f(1, 1, 1));
    pushed.FindComponent<Transform>()->SetRotation(Quaternionf(0, 0, 0.70710678f, 0.70710678f));
    Add<SphereCollider>(pushed);
    Rigidbody& body = Add<Rigidbody>(pushed);
    ASSERT_NE(body.GetActor(), nullptr);
    // With gravity off, the velocity measured below can come from the force alone.
    body.GetActor()->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    ConstantForce& force = Add<ConstantForce>(pushed);
    force.SetRelativeForce(Vector3f(2, 0, 0));
    // The component only adds the force; the manager's step then turns it into motion. In the
    // opposite order the velocity would still be zero when it is read.
    force.FixedUpdate();
    m_Manager->FixedUpdate();
    const PxVec3 velocity = body.GetActor()->getLinearVelocity();
    EXPECT_NEAR(velocity.x, 0.0f, 1e-4f);
    EXPECT_GT(velocity.y, 0.0f);
    // The force acts at the centre of mass, so it must not set the ball spinning.
    EXPECT_NEAR(body.GetActor()->getAngularVelocity().magnitude(), 0.0f, 1e-5f);

    // Zero vectors leave a sleeping body asleep.
    force.SetRelativeForce(Vector3f(0, 0, 0));
    body.GetActor()->putToSleep();
    // Adding a force wakes a kit actor by default, so the component has to skip zero vectors for
    // the body to stay asleep.
    force.FixedUpdate();
    EXPECT_TRUE(body.GetActor()->isSleeping());
}

TEST_F(FallingBodyTest, MassIsKeptAboveZeroAndVelocityChangesIgnoreIt)
{
    GameObject& ball = Make(Vector3f(0, 10, 0), Vector3f(1, 1, 1));
    Add<SphereCollider>(ball);
    Rigidbody& body = Add<Rigidbody>(ball);
    TypeTreeBuilder tree("Rigidbody");
    // Loaded data bypasses the setter, which is how a mass of zero can get in. CheckConsistency
    // then raises it to the minimum.
    tree.Version(2).Field("m_Mass", "float", 4);
    ByteWriter data;
    data.WriteFloat(0.0f);
    const TypeTree& stored = tree.Finish();
    BlockArrayCacheReader cache(data.Bytes().data(), data.Size());
    TypeTreeReadTransfer reader;
    reader.SetupReadTypeTree(stored.Root(), 0, data.Size(), 0, kMemBaseObject);
    reader.GetCachedReader().InitRead(cache, 0, data.Size());
    body.TransferTypeTreeRead(reader);
    body.CheckConsistency();
    EXPECT_EQ(body.GetMass(), 1e-7f);

    // A velocity change of v on a body of mass 2 is an impulse of 2v.
    body.SetMass(2.0f);
    body.GetActor()->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    body.AddForce(Vector3f(0, 0, 3), PxForceMode::eVELOCITY_CHANGE);
    m_Manager->FixedUpdate();
    EXPECT_NEAR(body.GetActor()->getLinearVelocity().z, 3.0f, 1e-3f);
    // Stopped between the two halves, so the second result doesn't build on the first.
    body.GetActor()->setLinearVelocity(PxVec3(0, 0, 0));
    // An impulse is divided by the mass: 6 / 2 gives the same velocity of 3.
    body.AddForce(Vector3f(0, 0, 6), PxForceMode::eIMPULSE);
    m_Manager->FixedUpdate();
    EXPECT_NEAR(body.GetActor()->getLinearVelocity().z, 3.0f, 1e-3f);
}

// Records the collision messages its game object receives, as the script
// would see them.
struct ReceivedCollision
{
    std::string message;
    int32_t receiverObject;
    int32_t otherColliderId;
    // Stays a zero vector if the collision arrived without contact points.
    Vector3f firstNormal;
};
// Shared by the recorders in this file, in the order of delivery. Tests clear it before the
// reports they check.
std::vector<ReceivedCollision> s_Received;

class CollisionRecorder : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(CollisionRecorder, Component)
    CollisionRecorder(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    // Besides naming the handled messages, this mask decides which reports the kit is asked for:
    // the shapes of the game object carry it over into their filter words.
    uint32_t QueryHandledMessages() const override
    {
        return kOnCollisionEnter.GetMaskBit() | kOnCollisionExit.GetMaskBit();
    }
    // The payload is converted just as it is for a script, so the list holds what a script would
    // see from the receiver's side. A message that isn't Enter counts as Exit, which holds because
    // only these two are registered.
    static void Record(Object* receiver, int messageId, MessagePayload& data)
    {
        const ScriptCollision collision = ConvertCollisionForScript(*data.GetPointer<Collision>());
        s_Received.push_back({messageId == kOnCollisionEnter.GetMessageID() ? "Enter" : "Exit",
                              static_cast<Component*>(receiver)->GetGameObject()->GetInstanceID(), collision.colliderId,
                              collision.contacts.empty() ? Vector3f() : collision.contacts[0].normal});
    }
    // Run through the registration's initCallback. Without the handlers entered here, the mask
    // alone would deliver nothing to Record.
    static void InitializeClass()
    {
        for (ScriptMessageID* message : {&kOnCollisionEnter, &kOnCollisionExit})
            GetMessageDispatchTable().SetMessageHandler(TypeOf<CollisionRecorder>(), *message, &Record,
                                                        TypeOf<Collision>());
    }
};

const RegisterTestClass s_CollisionRecorder(
    [](TypeRegistry& registry)
    {
        // The number has to be unique among the registered classes; the two test classes further
        // down take the next ones.
        ObjectClassInfo info{990311, "CollisionRecorder"};
        info.initCallback = &CollisionRecorder::InitializeClass;
        RegisterObjectClass<CollisionRecorder>(registry, info);
    });

TEST_F(FallingBodyTest, ShapesAskForTheReportsTheirGameObjectHandles)
{
    GameObject& ground = Make(Vector3f(0, -1.5f, 0), Vector3f(10, 1, 10));
    ground.SetLayer(9);
    BoxCollider& box = Add<BoxCollider>(ground);
    // Nobody on the object listens yet, so the word holds just the layer.
    EXPECT_EQ(box.GetShape()->getSimulationFilterData().word0, 9u);
    Add<CollisionRecorder>(ground);
    // The recorder came after the collider, so adding a component has to refresh the shape's
    // words. With the layer kept in the low bits, the word is 136201.
    EXPECT_EQ(box.GetShape()->getSimulationFilterData().word0, (532u << 8) | 9u);
    const PxFilterData words = box.GetShape()->getSimulationFilterData();
    EXPECT_EQ(ReadColliderFromFilterData(words), &box);
    EXPECT_EQ(words.word2, 1u);
}

TEST_F(FallingBodyTest, ARecordFoundAndLostDeliversEnterThenExitToBothSides)
{
    GameObject& ground = Make(Vector3f(0, -1.5f, 0), Vector3f(10, 1, 10));
    BoxCollider& box = Add<BoxCollider>(ground);
    Add<CollisionRecorder>(ground);
    GameObject& ball = Make(Vector3f(0, -0.5f, 0), Vector3f(1, 1, 1));
    SphereCollider& sphere = Add<SphereCollider>(ball);
    Rigidbody& body = Add<Rigidbody>(ball);
    Add<CollisionRecorder>(ball);

    PxContactPairHeader header;
    header.actors[0] = body.GetActor();
    header.actors[1] = box.GetShape()->getActor();
    PxContactPairPoint point;
    // The kit's normal points from the second shape to the first, here upwards from the ground to
    // the ball.
    point.normal = PxVec3(0, 1, 0);
    PxContactPair pair;
    pair.shapes[0] = sphere.GetShape();
    pair.shapes[1] = box.GetShape();
    // One report that both starts and ends the touch, as for a ball that only grazes the ground.
    pair.events = PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST;
    pair.contactCount = 1;
    pair.points = &point;
    s_Received.clear();
    // The callback takes in the report; the messages go out in ProcessCollisionEvents.
    m_Manager->GetEventCallback().onContact(header, &pair, 1);
    m_Manager->ProcessCollisionEvents();

    const int32_t ballId = ball.GetInstanceID(), groundId = ground.GetInstanceID();
    ASSERT_EQ(s_Received.size(), 4u);
    // Both Enters come before both Exits, and the first actor's side is served before the
    // second's. Each side is told of the other's collider, and the ground sees the normal turned
    // round, hence -1.
    const struct
    {
        const char* message;
        int32_t receiver;
        int32_t other;
        float normalY;
    } expected[] = {{"Enter", ballId, box.GetInstanceID(), 1.0f},
                    {"Enter", groundId, sphere.GetInstanceID(), -1.0f},
                    {"Exit", ballId, box.GetInstanceID(), 1.0f},
                    {"Exit", groundId, sphere.GetInstanceID(), -1.0f}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(s_Received[i].message, expected[i].message) << i;
        EXPECT_EQ(s_Received[i].receiverObject, expected[i].receiver) << i;
        EXPECT_EQ(s_Received[i].otherColliderId, expected[i].other) << i;
        EXPECT_EQ(s_Received[i].firstNormal.y, expected[i].normalY) << i;
    }

    // A ball landing for real reports its Enter once to each side.
    s_Received.clear();
    // Both the transform and the actor are moved, so the two agree on the ball's position before
    // the steps begin.
    ball.FindComponent<Transform>()->SetPosition(Vector3f(0, 1, 0));
    body.GetActor()->setGlobalPose(PxTransform(PxVec3(0, 1, 0)));
    for (int step = 0; step < 50; ++step)
        m_Manager->FixedUpdate();
    size_t enters = 0;
    for (const ReceivedCollision& received : s_Received)
        enters += received.message == "Enter" ? 1 : 0;
    EXPECT_EQ(enters, 2u);
    s_Received.clear();
}

// A collider on a child of a body reports through the body: its messages go
// to the body's game object, not to the child's.
TEST_F(FallingBodyTest, AChildCollidersMessagesGoToItsBodysGameObject)
{
    GameObject& ground = Make(Vector3f(0, -1.5f, 0), Vector3f(10, 1, 10));
    BoxCollider& box = Add<BoxCollider>(ground);
    Add<CollisionRecorder>(ground);
    GameObject& holder = Make(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    Rigidbody& body = Add<Rigidbody>(holder);
    Add<CollisionRecorder>(holder);
    GameObject& child = Make(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    child.FindComponent<Transform>()->SetParent(holder.FindComponent<Transform>());
    // Added after the body exists, so the collider has to find the body on its parent and join it.
    SphereCollider& sphere = Add<SphereCollider>(child);
    // There to catch a wrong delivery: it handles the same messages, yet the two expected
    // receivers are the holder and the ground.
    Add<CollisionRecorder>(child);
    ASSERT_EQ(sphere.GetAttachedRigidbody(), &body);
    // The body's shapes ask for the reports its game object handles.
    EXPECT_EQ(sphere.GetShape()->getSimulationFilterData().word0 >> 8, 532u);

    PxContactPairHeader header;
    header.actors[0] = body.GetActor();
    header.actors[1] = box.GetShape()->getActor();
    PxContactPair pair;
    pair.shapes[0] = sphere.GetShape();
    pair.shapes[1] = box.GetShape();
    pair.events = PxPairFlag::eNOTIFY_TOUCH_FOUND;
    s_Received.clear();
    m_Manager->GetEventCallback().onContact(header, &pair, 1);
    m_Manager->ProcessCollisionEvents();
    ASSERT_EQ(s_Received.size(), 2u);
    EXPECT_EQ(s_Received[0].receiverObject, holder.GetInstanceID());
    EXPECT_EQ(s_Received[0].otherColliderId, box.GetInstanceID());
    EXPECT_EQ(s_Received[1].receiverObject, ground.GetInstanceID());
    // The receiver is the body's game object, but the collider named is still the one on the
    // child.
    EXPECT_EQ(s_Received[1].otherColliderId, sphere.GetInstanceID());
    s_Received.clear();
}

// Records the trigger messages its game object receives; handles
// "OnTriggerStay" when made while s_TriggerStayHandled is set.
struct ReceivedTrigger
{
    std::string message;
    int32_t receiverObject;
    int32_t argumentCollider;
};
std::vector<ReceivedTrigger> s_Triggers;
// Read by the recorder's constructor, because AddComponent has no way to pass an argument. It must
// be set before the component is added.
bool s_TriggerStayHandled = false;

class TriggerRecorder : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(TriggerRecorder, Component)
    TriggerRecorder(MemoryLabel label, ObjectCreationMode mode)
        : Component(label, mode), m_HandlesStay(s_TriggerStayHandled)
    {
    }

    // Enter and Exit are left out of the mask, and the tests below receive them all the same; the
    // mask only decides about stays.
    uint32_t QueryHandledMessages() const override { return m_HandlesStay ? kOnTriggerStay.GetMaskBit() : 0u; }
    // Unlike a collision, a trigger message carries the other collider itself as its payload.
    static void Record(Object* receiver, int messageId, MessagePayload& data)
    {
        const char* name = messageId == kOnTriggerEnter.GetMessageID()  ? "Enter"
                           : messageId == kOnTriggerExit.GetMessageID() ? "Exit"
                                                                        : "Stay";
        s_Triggers.push_back({name, static_cast<Component*>(receiver)->GetGameObject()->GetInstanceID(),
                              data.GetPointer<Collider>()->GetInstanceID()});
    }
    static void InitializeClass()
    {
        for (ScriptMessageID* message : {&kOnTriggerEnter, &kOnTriggerExit, &kOnTriggerStay})
            GetMessageDispatchTable().SetMessageHandler(TypeOf<TriggerRecorder>(), *message, &Record,
                                                        TypeOf<Collider>());
    }

private:
    // Fixed when the component is made, so resetting the global flag later doesn't change what
    // this recorder answers.
    bool m_HandlesStay;
};

const RegisterTestClass s_TriggerRecorder(
    [](TypeRegistry& registry)
    {
        ObjectClassInfo info{990312, "TriggerRecorder"};
        info.initCallback = &TriggerRecorder::InitializeClass;
        RegisterObjectClass<TriggerRecorder>(registry, info);
    });

class TriggerReportTest : public FallingBodyTest
{
protected:
    // A static trigger box and, far from it, a ball with a body; each with a recorder.
    void Build(bool stayHandled)
    {
        // Holds just for the zone's recorder. The flag is reset before the ball's recorder is
        // made, so at most the trigger's side handles stays.
        s_TriggerStayHandled = stayHandled;
        GameObject& zone = Make(Vector3f(50, 0, 0), Vector3f(1, 1, 1));
        m_Zone = &Add<BoxCollider>(zone);
        m_Zone->SetIsTrigger(true);
        Add<TriggerRecorder>(zone);
        s_TriggerStayHandled = false;
        GameObject& ball = Make(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
        m_Ball = &Add<SphereCollider>(ball);
        Rigidbody& body = Add<Rigidbody>(ball);
        // The ball stays at the origin, 50 units from the zone, so the kit finds no overlap of its
        // own and the pairs come from Report alone.
        body.GetActor()->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
        Add<TriggerRecorder>(ball);
        s_Triggers.clear();
    }
    // Plays the kit's part by handing one touch found or lost to the callback. Nothing is
    // delivered until the next FixedUpdate.
    void Report(uint32_t status)
    {
        PxTriggerPair pair;
        pair.triggerShape = m_Zone->GetShape();
        pair.otherShape = m_Ball->GetShape();
        pair.status = status;
        m_Manager->GetEventCallback().onTrigger(&pair, 1);
    }
    // Returns the messages since the last call and empties the list, so receivers and arguments
    // have to be checked before this is called.
    std::vector<std::string> Messages()
    {
        std::vector<std::string> out;
        for (const ReceivedTrigger& t : s_Triggers)
            out.push_back(t.message);
        s_Triggers.clear();
        return out;
    }
    BoxCollider* m_Zone = nullptr;
    SphereCollider* m_Ball = nullptr;
};

TEST_F(TriggerReportTest, ATriggerHandlingOnlyEnterGetsNoStayButGetsExit)
{
    Build(false);
    EXPECT_EQ(m_Zone->GetShape()->getFlags() & PxShapeFlag::eTRIGGER_SHAPE, PxShapeFlag::eTRIGGER_SHAPE);
    Report(PxPairFlag::eNOTIFY_TOUCH_FOUND);
    m_Manager->FixedUpdate();
    // The trigger hears of the ball, the ball's body of the trigger.
    ASSERT_EQ(s_Triggers.size(), 2u);
    EXPECT_EQ(s_Triggers[0].receiverObject, m_Zone->GetGameObject()->GetInstanceID());
    EXPECT_EQ(s_Triggers[0].argumentCollider, m_Ball->GetInstanceID());
    EXPECT_EQ(s_Triggers[1].receiverObject, m_Ball->GetGameObject()->GetInstanceID());
    EXPECT_EQ(s_Triggers[1].argumentCollider, m_Zone->GetInstanceID());
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Enter", "Enter"}));
    // A step without a new report: the pair still exists, but nobody handles stays, so the step
    // must be silent.
    m_Manager->FixedUpdate();
    EXPECT_TRUE(Messages().empty());
    Report(PxPairFlag::eNOTIFY_TOUCH_LOST);
    m_Manager->FixedUpdate();
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Exit", "Exit"}));
}

TEST_F(TriggerReportTest, AStayHandlerGetsStaysFromTheStepOfEntryUntilThePairGoes)
{
    Build(true);
    Report(PxPairFlag::eNOTIFY_TOUCH_FOUND);
    m_Manager->FixedUpdate();
    // The first stays come in the same step as the Enters, after them. Both sides get them,
    // although only the zone's recorder asked.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Enter", "Enter", "Stay", "Stay"}));
    m_Manager->FixedUpdate();
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Stay", "Stay"}));
    // A collider leaving the world ends its pairs.
    m_Ball->Cleanup();
    m_Manager->FixedUpdate();
    EXPECT_TRUE(Messages().empty());
}
// Handles "OnTriggerStay" (its mask only).
class TriggerStayHandler : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(TriggerStayHandler, Component)
    TriggerStayHandler(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    // Registers no handler of its own, so it changes what its game object asks for without adding
    // to the recorded messages.
    uint32_t QueryHandledMessages() const override { return kOnTriggerStay.GetMaskBit(); }
};

const RegisterTestClass s_TriggerStayHandler(
    [](TypeRegistry& registry) {
        RegisterObjectClass<TriggerStayHandler>(registry, {990313, "TriggerStayHandler"});
    });

// A pair entered while nobody handled stays moves to the stay map when the
// ball's game object starts handling them, and leaves both maps with the ball.
TEST_F(TriggerReportTest, PairsMoveToTheStayMapWhenAReceiverStartsHandlingStays)
{
    Build(false);
    Report(PxPairFlag::eNOTIFY_TOUCH_FOUND);
    m_Manager->FixedUpdate();
    // The argument picks the map: true counts the pairs that get stays, false the others.
    EXPECT_EQ(m_Manager->GetTriggerPairCount(false), 1u);
    EXPECT_EQ(m_Manager->GetTriggerPairCount(true), 0u);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Enter", "Enter"}));
    Add<TriggerStayHandler>(*m_Ball->GetGameObject());
    // The move happens as the component is added, before another step has run. One side that
    // handles stays is enough for the pair.
    EXPECT_EQ(m_Manager->GetTriggerPairCount(true), 1u);
    m_Manager->FixedUpdate();
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Stay", "Stay"}));
    // Deactivating the ball's object takes the pair out at once, and the following step delivers
    // neither a Stay nor an Exit.
    m_Ball->GetGameObject()->SetActive(false);
    EXPECT_EQ(m_Manager->GetTriggerPairCount(true) + m_Manager->GetTriggerPairCount(false), 0u);
    m_Manager->FixedUpdate();
    EXPECT_TRUE(Messages().empty());
}
} // namespace
