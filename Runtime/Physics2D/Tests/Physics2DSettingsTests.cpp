/*
 * Checks the settings object of the 2D physics module: its limits and defaults, the layer matrix,
 * and how it reads stored data. The tests work on m_Settings, which the shared fixture creates and
 * registers for each test. Some setters reach past the object, so those tests also read the
 * solver's tuning, the world's gravity or a body's sleep state to see the change arrive.
 */
#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"
#include "Runtime/Physics2D/Box2D/Physics2DBox2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/TypeTreeBuilder.h"

namespace
{
using Physics2DSettingsTest = Physics2DTest;

TEST_F(Physics2DSettingsTest, LayerNumbersOutsideTheMatrixAreRefusedWithTheirMessages)
{
    LogCapture log;
    // Layer 32 is one past the last valid number. Layer 3 is valid, but the loop below shows that
    // its row was not touched either: a refused call changes nothing.
    m_Settings->IgnoreLayerCollision(3, 32, true);
    EXPECT_EQ(log.Count("Failed IgnoreLayerCollision : layer numbers must be between 0 and 31"), 1u);
    for (int layer = 0; layer < 32; ++layer)
        EXPECT_EQ(m_Settings->GetLayerCollisionMask(layer), 0xFFFFFFFFu) << layer;
    // A refused read answers as if all layers collide: the mask has all its bits set, and
    // GetIgnoreLayerCollision below returns false.
    EXPECT_EQ(m_Settings->GetLayerCollisionMask(-1), 0xFFFFFFFFu);
    EXPECT_EQ(log.Count("Failed GetLayerCollisionMask : layer numbers must be between 0 and 31"), 1u);
    EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(0, 40));
    EXPECT_EQ(log.Count("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31"), 1u);
    m_Settings->SetLayerCollisionMask(-3, 0);
    EXPECT_EQ(log.Count("Failed SetLayerCollisionMask : layer numbers must be between 0 and 31"), 1u);
}

TEST_F(Physics2DSettingsTest, GizmoColoursStartAtTheirDefaultsAndAreKept)
{
    const ColorRGBA awake = m_Settings->GetColliderAwakeColor();
    EXPECT_EQ(awake, ColorRGBA(0.5686275f, 0.95686275f, 0.54509807f, 0.7529412f));
    // The asleep colour is the awake one in 8 bits with alpha 92.
    const ColorRGBA asleep = m_Settings->GetColliderAsleepColor();
    // The awake channels are whole steps of 1/255 (145, 244 and 139), so going through 8 bits
    // gives back the same floats and exact comparison holds.
    EXPECT_EQ(asleep.r, awake.r);
    EXPECT_EQ(asleep.g, awake.g);
    EXPECT_EQ(asleep.b, awake.b);
    EXPECT_EQ(asleep.a, 92.0f / 255.0f);
    EXPECT_EQ(m_Settings->GetColliderContactColor(), ColorRGBA(1, 0, 1, 0.6862745f));
    EXPECT_EQ(m_Settings->GetColliderAABBColor(), ColorRGBA(1, 1, 0, 0.2509804f));
    m_Settings->SetColliderContactColor(ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(m_Settings->GetColliderContactColor(), ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_TRUE(m_Settings->GetShowColliderSleep());
    EXPECT_FALSE(m_Settings->GetAlwaysShowColliders());
}

TEST_F(Physics2DSettingsTest, AMaskChangesOneRowOnly)
{
    // Setting a mask writes row 5 alone, so the matrix can become uneven: 5 ignores 7 while 7 does
    // not ignore 5. IgnoreLayerCollision writes both rows, which is why the pair set as (2, 9)
    // also reads back as (9, 2).
    m_Settings->SetLayerCollisionMask(5, 0);
    EXPECT_TRUE(m_Settings->GetIgnoreLayerCollision(5, 7));
    EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(7, 5));
    m_Settings->IgnoreLayerCollision(2, 9, true);
    EXPECT_TRUE(m_Settings->GetIgnoreLayerCollision(9, 2));
    // A set bit means the layers collide, so ignoring layer 9 clears bit 9 of row 2 and leaves
    // 0xFFFFFDFF.
    EXPECT_EQ(m_Settings->GetLayerCollisionMask(2), ~(1u << 9));
    m_Settings->IgnoreLayerCollision(2, 9, false);
    EXPECT_EQ(m_Settings->GetLayerCollisionMask(9), 0xFFFFFFFFu);
}

TEST_F(Physics2DSettingsTest, SettersClampIterationsAndTuningValues)
{
    m_Settings->SetPositionIterations(-3);
    EXPECT_EQ(m_Settings->GetPositionIterations(), 1);
    m_Settings->SetVelocityIterations(0);
    EXPECT_EQ(m_Settings->GetVelocityIterations(), 1);
    // A larger count would hang the step.
    m_Settings->SetVelocityIterations(5000000);
    EXPECT_EQ(m_Settings->GetVelocityIterations(), 1000);
    m_Settings->SetTuning(Physics2DSettings::kMinPenetrationForPenalty, 5.0f);
    EXPECT_EQ(m_Settings->GetTuning(Physics2DSettings::kMinPenetrationForPenalty), 1.0f);
    m_Settings->SetTuning(Physics2DSettings::kTimeToSleep, 0.0f);
    EXPECT_EQ(m_Settings->GetTuning(Physics2DSettings::kTimeToSleep), 0.0001f);
    m_Settings->SetTuning(Physics2DSettings::kMaxRotationSpeed, 90.0f);
    // The setting is in degrees and the solver's value in radians, so 90 arrives as half of pi.
    EXPECT_NEAR(Physics2DBox2D::GetSolverTuning().maxRotation, 1.5707963f, 1e-6f);
    // This equals the 1.0 to which the 5.0 set above was limited, so the solver gets the limited
    // value and not the one passed in.
    EXPECT_EQ(Physics2DBox2D::GetSolverTuning().polygonRadius, 1.0f);
}

TEST_F(Physics2DSettingsTest, GravityWakesDynamicBodiesOnlyWhenNotZero)
{
    Rigidbody2D& body = MakeBody("Sleeper");
    // No step runs in this test, so only the SetGravity calls can wake the body.
    body.Sleep();
    m_Settings->SetGravity(Vector2f(0.0f, 0.0f));
    EXPECT_TRUE(body.IsSleeping());
    m_Settings->SetGravity(Vector2f(0.0f, -1.0f));
    EXPECT_FALSE(body.IsSleeping());
    EXPECT_EQ(Physics2DBox2D::GetWorldGravity(World()).y, -1.0f);
}

// Settings stored with the old query names and a short matrix.
TEST_F(Physics2DSettingsTest, Version1DataReadsTheOldQueryNamesAndPadsTheMatrix)
{
    // The fields must be declared in the order in which the bytes are written below, since the
    // reader finds its way through the data by this tree.
    TypeTreeBuilder tree("Physics2DSettings");
    tree.Version(1)
        .Field("m_VelocityIterations", "int", 4)
        .Field("m_RaycastsHitTriggers", "bool", 1)
        .Field("m_RaycastsStartInColliders", "bool", 1)
        .Align()
        .Array("m_LayerCollisionMatrix", "unsigned int", 4);
    ByteWriter data;
    data.WriteI32(-4);
    data.WriteU8(0);
    data.WriteU8(0);
    // The two flags take one byte each, and these two bytes bring the data to the four-byte
    // boundary that Align declares. The array's element count, 2, comes next.
    data.WriteZeros(2);
    data.WriteI32(2);
    data.WriteU32(0x1u);
    data.WriteU32(0x2u);
    const TypeTree& stored = tree.Finish();
    BlockArrayCacheReader cache(data.Bytes().data(), data.Size());
    TypeTreeReadTransfer reader;
    reader.SetupReadTypeTree(stored.Root(), 0, data.Size(), 0, kMemBaseObject);
    reader.GetCachedReader().InitRead(cache, 0, data.Size());
    m_Settings->TransferTypeTreeRead(reader);
    ASSERT_FALSE(reader.IsCorrupt());
    // This must follow the read, which can bring in values that the setters would refuse, such as
    // the -4 iterations that end up as 1.
    m_Settings->CheckConsistency();
    EXPECT_FALSE(m_Settings->GetQueriesHitTriggers());
    EXPECT_FALSE(m_Settings->GetQueriesStartInColliders());
    EXPECT_EQ(m_Settings->GetVelocityIterations(), 1);
    EXPECT_EQ(m_Settings->GetLayerCollisionMask(1), 0x2u);
    // Only rows 0 and 1 were stored. Row 1 keeps its 0x2, and a row past the stored ones collides
    // with all layers.
    EXPECT_EQ(m_Settings->GetLayerCollisionMask(31), 0xFFFFFFFFu);
}
} // namespace
