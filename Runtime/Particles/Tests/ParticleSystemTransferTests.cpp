/*
 * Loads particle systems from hand-built serialized data and checks the clamps, the conversions
 * from older versions and a binary round trip. A test describes the stored fields in a
 * TypeTreeBuilder and puts their bytes in a ByteWriter; ReadStored then runs both through the type
 * tree reader into a system. Tree and bytes must agree in order, size and alignment, because the
 * reader finds the bytes by means of the tree. Fields can be left out of both, which lets a case
 * store little more than what it tests. The round trip at the end uses no tree and compares the
 * bytes of two writes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"
#include "Runtime/Particles/System/ParticleSystem.h"
#include "Runtime/Particles/Rendering/ParticleSystemRenderer.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/TypeTreeBuilder.h"

namespace
{
// A detached system, destroyed with the test.
struct DetachedSystem
{
    // The holder owns the instance and its destructor destroys it, so use it in place and do not
    // copy it.
    DetachedSystem() : system(Object::Produce<ParticleSystem>()) {}
    ~DetachedSystem() { DestroyObjectInstance(system); }
    ParticleSystem* operator->() const { return system; }
    ParticleSystem* system;
};

void ReadStored(ParticleSystem& system, TypeTreeBuilder& tree, const ByteWriter& data)
{
    // Tree and data must be complete by now: the tree is finished here and the size of the data is
    // taken for the whole read.
    const TypeTree& stored = tree.Finish();
    BlockArrayCacheReader cache(data.Bytes().data(), data.Size());
    TypeTreeReadTransfer reader;
    reader.SetupReadTypeTree(stored.Root(), 0, data.Size(), 0, kMemTempAlloc);
    // The cached reader covers the same range, from 0 to the data's size, that the type tree was
    // set up with.
    reader.GetCachedReader().InitRead(cache, 0, data.Size());
    system.TransferTypeTreeRead(reader);
}

// The stored main settings of a class version.
struct StoredSettings
{
    // The defaults describe plain version 5 data, so a case needs to name just what it changes.
    int16_t version = 5;
    float lengthInSec = 5.0f;
    float simulationSpeed = 1.0f;
    const char* speedName = "simulationSpeed";
    bool looping = true;
    bool prewarm = false;
    bool autoRandomSeed = true;
    float startDelay = 0.0f;
    // The meaning turns round with the version. In version 4 a stored 1 means moving with the
    // transform and loads as local space, while in version 5 a stored 1 is the world space value
    // and 0 is local.
    int32_t moveWithTransform = 0; // a bool up to version 4
    int32_t randomSeed = 0;
};

// Adds each field to the tree and its value to the data in the same order. A field added to one
// side must be added at the same place on the other, or the values after it are read from the
// wrong bytes.
void AddSettings(TypeTreeBuilder& tree, ByteWriter& data, const StoredSettings& s)
{
    tree.Version(s.version);
    tree.Field("lengthInSec", "float", 4).Field(s.speedName, "float", 4);
    tree.Field("looping", "bool", 1).Field("prewarm", "bool", 1).Field("playOnAwake", "bool", 1);
    tree.Field("autoRandomSeed", "bool", 1).Align();
    data.WriteFloat(s.lengthInSec);
    data.WriteFloat(s.simulationSpeed);
    data.WriteU8(s.looping);
    data.WriteU8(s.prewarm);
    // The playOnAwake flag, which is stored as true in all cases.
    data.WriteU8(1);
    data.WriteU8(s.autoRandomSeed);
    data.Align();
    // Version 1 holds the delay as a bare float, later versions as a curve node. The state and the
    // scalar are enough to describe a constant curve.
    if (s.version <= 1)
    {
        tree.Field("startDelay", "float", 4);
        data.WriteFloat(s.startDelay);
    }
    else
    {
        tree.Begin("startDelay", "MinMaxCurve").Field("minMaxState", "SInt16", 2).Align();
        tree.Field("scalar", "float", 4).End();
        data.WriteI16(MinMaxCurve::kCurveModeConstant);
        data.Align();
        data.WriteFloat(s.startDelay);
    }
    // The field keeps its name but changes its width: one byte and padding up to version 4, a full
    // int from version 5.
    if (s.version <= 4)
    {
        tree.Field("moveWithTransform", "bool", 1).Align();
        data.WriteU8(uint8_t(s.moveWithTransform));
        data.Align();
    }
    else
    {
        tree.Field("moveWithTransform", "int", 4);
        data.WriteI32(s.moveWithTransform);
    }
    tree.Field("randomSeed", "int", 4);
    data.WriteI32(s.randomSeed);
}

// A system read from data that holds only the settings.
void ReadSettings(ParticleSystem& system, const StoredSettings& stored)
{
    TypeTreeBuilder tree("ParticleSystem");
    ByteWriter data;
    AddSettings(tree, data, stored);
    ReadStored(system, tree, data);
}

TEST(ParticleSystemTransferTest, SettingsAreClampedOnLoad)
{
    struct Case
    {
        const char* what;
        StoredSettings stored;
        float lengthInSec, simulationSpeed, startDelay;
        bool prewarm;
    };
    // Starts from the defaults and applies one case's change, which keeps each row of the table
    // down to what differs.
    const auto with = [](auto change)
    {
        StoredSettings s;
        change(s);
        return s;
    };
    // Length is kept between 0.1 and 100000, speed between 0 and 100, and a negative delay becomes
    // 0. Prewarm needs looping: without it the flag is dropped and the delay of 2 stays. With it
    // the flag stays and the delay is forced to 0.
    const Case cases[] = {
        {"duration 0", with([](StoredSettings& s) { s.lengthInSec = 0.0f; }), 0.1f, 1.0f, 0.0f, false},
        {"duration above the limit", with([](StoredSettings& s) { s.lengthInSec = 2e6f; }), 100000.0f, 1.0f, 0.0f,
         false},
        {"speed 250", with([](StoredSettings& s) { s.simulationSpeed = 250.0f; }), 5.0f, 100.0f, 0.0f, false},
        {"negative speed", with([](StoredSettings& s) { s.simulationSpeed = -2.0f; }), 5.0f, 0.0f, 0.0f, false},
        {"negative delay", with([](StoredSettings& s) { s.startDelay = -3.0f; }), 5.0f, 1.0f, 0.0f, false},
        {"prewarm without looping",
         with([](StoredSettings& s) { s.looping = false, s.prewarm = true, s.startDelay = 2.0f; }), 5.0f, 1.0f, 2.0f,
         false},
        {"looping prewarm with delay 2", with([](StoredSettings& s) { s.prewarm = true, s.startDelay = 2.0f; }), 5.0f,
         1.0f, 0.0f, true},
        {"the old speed name", with([](StoredSettings& s) { s.speedName = "speed", s.simulationSpeed = 3.0f; }), 5.0f,
         3.0f, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new system for each case, so no value loaded by an earlier one can carry over.
        DetachedSystem system;
        ReadSettings(*system.system, c.stored);
        const ParticleSystemSettings& settings = system->GetSettings();
        EXPECT_EQ(settings.lengthInSec, c.lengthInSec);
        EXPECT_EQ(settings.simulationSpeed, c.simulationSpeed);
        EXPECT_EQ(settings.startDelay.scalar, c.startDelay);
        EXPECT_EQ(settings.startDelay.minMaxState, MinMaxCurve::kCurveModeConstant);
        EXPECT_EQ(settings.prewarm, c.prewarm);
        // Every read forbids the procedural shortcut until the next restart.
        EXPECT_TRUE(system->GetState().proceduralInvalid);
    }
}

TEST(ParticleSystemTransferTest, OlderVersionsAreConverted)
{
    struct Case
    {
        const char* what;
        StoredSettings stored;
        uint32_t seed;
        bool autoSeed;
        int32_t space, scaling;
        float delay;
    };
    const auto with = [](int16_t version, auto change)
    {
        StoredSettings s;
        s.version = version;
        change(s);
        return s;
    };
    // In version 3 the seed decides the automatic flag, whatever was stored: seed 0 turns it on
    // although false is stored, and 1234 turns it off although true is stored. Version 5 takes the
    // flag as it stands, so 1234 stays automatic. Version 1 data alone ends up with shape scaling.
    const Case cases[] = {
        {"version 3, seed 0", with(3, [](StoredSettings& s) { s.autoRandomSeed = false; }), 0, true,
         kSimulationSpaceWorld, kScalingModeLocal, 0.0f},
        {"version 3, seed 1234", with(3, [](StoredSettings& s) { s.randomSeed = 1234; }), 1234, false,
         kSimulationSpaceWorld, kScalingModeLocal, 0.0f},
        {"version 5 reads the seed alone", with(5, [](StoredSettings& s) { s.randomSeed = 1234; }), 1234, true,
         kSimulationSpaceLocal, kScalingModeLocal, 0.0f},
        {"version 4, moving with the transform", with(4, [](StoredSettings& s) { s.moveWithTransform = 1; }), 0, true,
         kSimulationSpaceLocal, kScalingModeLocal, 0.0f},
        {"version 4, not moving", with(4, [](StoredSettings& s) { s.moveWithTransform = 0; }), 0, true,
         kSimulationSpaceWorld, kScalingModeLocal, 0.0f},
        {"version 5 space World", with(5, [](StoredSettings& s) { s.moveWithTransform = 1; }), 0, true,
         kSimulationSpaceWorld, kScalingModeLocal, 0.0f},
        {"version 1 delay as a float", with(1, [](StoredSettings& s) { s.startDelay = 1.5f; }), 0, true,
         kSimulationSpaceWorld, kScalingModeShape, 1.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DetachedSystem system;
        ReadSettings(*system.system, c.stored);
        const ParticleSystemSettings& settings = system->GetSettings();
        EXPECT_EQ(settings.randomSeed, c.seed);
        EXPECT_EQ(settings.autoRandomSeed, c.autoSeed);
        EXPECT_EQ(settings.simulationSpace, c.space);
        EXPECT_EQ(settings.scalingMode, c.scaling);
        EXPECT_EQ(settings.startDelay.scalar, c.delay);
        // Not a stored field but a result of loading: it is expected on just when the scaling mode
        // is other than local.
        EXPECT_EQ(system->GetState().sendTransformChanged, c.scaling != kScalingModeLocal);
    }
}

TEST(ParticleSystemTransferTest, VersionOneInheritVelocityEnablesItsModule)
{
    // 0.5 switches the module on. 0 leaves it off, yet its curve still becomes the constant 0.
    for (float inherit : {0.5f, 0.0f})
    {
        DetachedSystem system;
        TypeTreeBuilder tree("ParticleSystem");
        ByteWriter data;
        StoredSettings settings;
        settings.version = 1;
        AddSettings(tree, data, settings);
        // Version 1 kept this value in the initial module, so loading that node has to set up a
        // different module.
        tree.Begin("InitialModule", "InitialModule").Version(1).Field("enabled", "bool", 1).Align();
        tree.Field("inheritVelocity", "float", 4).End();
        data.WriteU8(1);
        data.Align();
        data.WriteFloat(inherit);
        ReadStored(*system.system, tree, data);
        const InheritVelocityModule& module = system->GetModules().InheritVelocityModule_;
        EXPECT_EQ(module.enabled, inherit > 0.0f);
        EXPECT_EQ(module.m_Curve.minMaxState, MinMaxCurve::kCurveModeConstant);
        EXPECT_EQ(module.m_Curve.scalar, inherit);
    }
}

// A version-5 system whose data holds one module node.
class StoredModuleTest : public ::testing::Test
{
protected:
    // Opens the module's node and leaves it open, so a test can chain its fields on the returned
    // tree; Read closes it. With withEnabled the flag goes into both tree and data, ahead of the
    // test's own values.
    TypeTreeBuilder& Module(const char* name, int16_t version = 1, bool withEnabled = true)
    {
        m_Tree.Version(5).Begin(name, name).Version(version);
        if (withEnabled)
        {
            m_Tree.Field("enabled", "bool", 1).Align();
            m_Data.WriteU8(1);
            m_Data.Align();
        }
        return m_Tree;
    }
    // Call it once, after the last field and value, since it ends the node and loads. The returned
    // reference points into the fixture's system and stays good for the rest of the test.
    ParticleSystemModules& Read()
    {
        m_Tree.End();
        ReadStored(*m_System.system, m_Tree, m_Data);
        return m_System->GetModules();
    }
    // Writes to tree and data together, so the bytes of fields that come earlier in the tree must
    // already have been written.
    static void AddConstantCurve(TypeTreeBuilder& tree, ByteWriter& data, const char* name, float value)
    {
        tree.Begin(name, "MinMaxCurve").Field("minMaxState", "SInt16", 2).Align().Field("scalar", "float", 4).End();
        data.WriteI16(MinMaxCurve::kCurveModeConstant);
        data.Align();
        data.WriteFloat(value);
    }

    DetachedSystem m_System;
    TypeTreeBuilder m_Tree{"ParticleSystem"};
    ByteWriter m_Data;
};

TEST_F(StoredModuleTest, ClampVelocityDampenIsClamped)
{
    Module("ClampVelocityModule").Field("dampen", "float", 4);
    m_Data.WriteFloat(3.0f);
    EXPECT_EQ(Read().ClampVelocityModule_.dampen, 1.0f);
}

TEST_F(StoredModuleTest, CustomDataComponentCountsAreClamped)
{
    // The allowed range is 1 to 4: the stored 0 is raised to 1 and the 9 is cut to 4.
    Module("CustomDataModule").Field("vectorComponentCount0", "int", 4).Field("vectorComponentCount1", "int", 4);
    m_Data.WriteI32(0);
    m_Data.WriteI32(9);
    // The custom data module is reached through the system itself, so the modules returned here
    // are not needed.
    Read();
    EXPECT_EQ(m_System->GetCustomDataModule().vectorComponentCount[0], 1);
    EXPECT_EQ(m_System->GetCustomDataModule().vectorComponentCount[1], 4);
}

TEST_F(StoredModuleTest, ColorBySpeedRangeStartStaysBelowItsEnd)
{
    Module("ColorBySpeedModule").Begin("range", "Vector2f").Field("x", "float", 4).Field("y", "float", 4).End();
    // The stored range runs backwards, from 2 to 1. The end is kept and the start is pulled to
    // 0.001 below it, 1 - 0.001 = 0.999.
    m_Data.WriteFloat(2.0f);
    m_Data.WriteFloat(1.0f);
    const Vector2f range = Read().ColorBySpeedModule_.range;
    EXPECT_FLOAT_EQ(range.x, 0.999f);
    EXPECT_EQ(range.y, 1.0f);
}

TEST_F(StoredModuleTest, BurstCountIsKeptToTheFourSlots)
{
    Module("EmissionModule", 3).Field("cnt0", "int", 4).Field("cntmax0", "int", 4).Field("m_BurstCount", "int", 4);
    // Negative counts become 0, and the 9 bursts are cut to 4, so the burst count does not reach
    // beyond the slots.
    m_Data.WriteI32(-5);
    m_Data.WriteI32(-9);
    m_Data.WriteI32(9);
    const EmissionModule& emission = Read().EmissionModule_;
    EXPECT_EQ(emission.m_BurstCount, 4);
    EXPECT_EQ(emission.cnt[0], 0);
    EXPECT_EQ(emission.cntmax[0], 0);
}

TEST_F(StoredModuleTest, EmissionVersionTwoRateByDistance)
{
    // Version 2 has a single rate and a type that says what it counts. With type 1 the rate of 4
    // moves to distance, the rate over time becomes 0 and the two stored bursts are dropped.
    TypeTreeBuilder& tree = Module("EmissionModule", 2);
    tree.Field("m_BurstCount", "int", 4).Field("m_Type", "int", 4);
    m_Data.WriteI32(2);
    m_Data.WriteI32(1);
    AddConstantCurve(tree, m_Data, "rate", 4.0f);
    const EmissionModule& emission = Read().EmissionModule_;
    EXPECT_EQ(emission.rateOverDistance.scalar, 4.0f);
    EXPECT_EQ(emission.rateOverTime.scalar, 0.0f);
    EXPECT_EQ(emission.m_BurstCount, 0);
}

TEST_F(StoredModuleTest, EmissionVersionOneMaximumCountsFollowTheCounts)
{
    // This data has no upper count. Taking over the lower one keeps the burst at exactly 12
    // instead of leaving an unrelated default as its limit.
    Module("EmissionModule", 1).Field("cnt0", "int", 4);
    m_Data.WriteI32(12);
    EXPECT_EQ(Read().EmissionModule_.cntmax[0], 12);
}

TEST_F(StoredModuleTest, CollisionVersionTwoWorldCollisionGetsTheSmallRadius)
{
    // No radius scale is stored here, so the 0.01 comes from the conversion of the old version.
    Module("CollisionModule", 2).Field("type", "int", 4).Field("collisionMode", "int", 4);
    m_Data.WriteI32(1);
    m_Data.WriteI32(0);
    EXPECT_EQ(Read().CollisionModule_.radiusScale, 0.01f);
}

TEST_F(StoredModuleTest, CollisionBounceAndKillSpeedsAreKeptInRange)
{
    TypeTreeBuilder& tree = Module("CollisionModule", 3);
    AddConstantCurve(tree, m_Data, "m_Bounce", 3.0f);
    tree.Field("minKillSpeed", "float", 4).Field("maxKillSpeed", "float", 4);
    // The minimum of 50 lies above the maximum of 20. The minimum is brought down to 20; the
    // maximum is not raised.
    m_Data.WriteFloat(50.0f);
    m_Data.WriteFloat(20.0f);
    const CollisionModule& collision = Read().CollisionModule_;
    EXPECT_EQ(collision.m_Bounce.scalar, 2.0f);
    EXPECT_EQ(collision.minKillSpeed, 20.0f);
    EXPECT_EQ(collision.maxKillSpeed, 20.0f);
}

TEST_F(StoredModuleTest, TriggerRadiusScaleZeroLoadsAsTheSmallest)
{
    Module("TriggerModule").Field("radiusScale", "float", 4);
    // Zero is not accepted as a scale and is raised to the lower limit of 0.01.
    m_Data.WriteFloat(0.0f);
    EXPECT_EQ(Read().TriggerModule_.radiusScale, 0.01f);
}

TEST_F(StoredModuleTest, LightsRatioIsAtMostOne)
{
    Module("LightsModule").Field("ratio", "float", 4);
    m_Data.WriteFloat(1.5f);
    EXPECT_EQ(Read().LightsModule_.ratio, 1.0f);
}

TEST_F(StoredModuleTest, InitialVersionTwoGravityIsAFloat)
{
    // A bare float in version 2 has to load as a constant curve with the same value.
    Module("InitialModule", 2).Field("gravityModifier", "float", 4);
    m_Data.WriteFloat(0.5f);
    const MinMaxCurve& gravity = Read().InitialModule_.gravityModifier;
    EXPECT_EQ(gravity.minMaxState, MinMaxCurve::kCurveModeConstant);
    EXPECT_EQ(gravity.scalar, 0.5f);
}

TEST_F(StoredModuleTest, ShapeVersionTwoRandomDirectionBecomesTheFullAmount)
{
    // The old on/off flag turns into an amount, where true stands for 1.
    Module("ShapeModule", 2).Field("randomDirection", "bool", 1);
    m_Data.WriteU8(1);
    EXPECT_EQ(Read().ShapeModule_.randomDirectionAmount, 1.0f);
}

TEST_F(StoredModuleTest, SubModuleVersionOneLegacyFieldsBecomeEntries)
{
    TypeTreeBuilder& tree = Module("SubModule", 1);
    tree.PPtr("subEmitterBirth", "ParticleSystem").PPtr("subEmitterDeath1", "ParticleSystem");
    // Each pointer takes a 32-bit and a 64-bit part, both zero for null, in the order the tree
    // lists the two pointers.
    m_Data.WriteI32(0);
    m_Data.WriteI64(0);
    m_Data.WriteI32(0);
    m_Data.WriteI64(0);
    // Both null: the single placeholder, which counts as none.
    const SubModule& sub = Read().SubModule_;
    // The entry is there in the array but is not counted, so size and count differ and code must
    // not take one for the other.
    ASSERT_EQ(sub.subEmitters.Size(), 1u);
    EXPECT_EQ(sub.GetSubEmittersCount(), 0);
}

TEST(ParticleSystemTransferTest, TextureSheetCyclesAreWholeAndAtLeastOne)
{
    // 3.7 drops its fraction and gives 3, and 0.5 would drop to 0 and is raised to 1. NaN fails
    // every ordered comparison, so the lower limit must be written to catch it. 1e20 is beyond any
    // integer type in common use, so it has to come through as a float.
    for (const auto& [stored, loaded] :
         {std::pair{3.7f, 3.0f}, std::pair{0.5f, 1.0f}, std::pair{NAN, 1.0f}, std::pair{1e20f, 1e20f}})
    {
        DetachedSystem system;
        TypeTreeBuilder tree("ParticleSystem");
        ByteWriter data;
        // The tree is built inside the loop because each value needs a system, tree and data of
        // its own.
        tree.Version(5).Begin("UVModule", "UVModule").Field("cycles", "float", 4).End();
        data.WriteFloat(stored);
        ReadStored(*system.system, tree, data);
        EXPECT_EQ(system->GetModules().UVModule_.cycles, loaded) << stored;
    }
}

TEST_F(StoredModuleTest, MissingEnabledKeepsTheCurrentFlag)
{
    // The quality proves that the node was read, so the flag is still off because nothing was
    // stored for it. The emission module has no node at all and stays on.
    Module("CollisionModule", 3, false).Field("quality", "int", 4);
    m_Data.WriteI32(2);
    const ParticleSystemModules& modules = Read();
    EXPECT_FALSE(modules.CollisionModule_.enabled);
    EXPECT_EQ(modules.CollisionModule_.quality, 2);
    EXPECT_TRUE(modules.EmissionModule_.enabled);
}

// Every module on and away from its defaults.
void MakeNonDefault(ParticleSystem& system)
{
    // Values should differ from the defaults. A field that kept its default would look right after
    // the round trip even if it had been lost on the way.
    ParticleSystemSettings& settings = system.GetSettings();
    settings.lengthInSec = 7.5f;
    settings.simulationSpeed = 2.0f;
    settings.looping = false;
    // Above the largest signed 32-bit value, so the seed's top bit must survive being stored.
    settings.randomSeed = 0xDEADBEEFu;
    settings.autoRandomSeed = false;
    settings.simulationSpace = kSimulationSpaceCustom;
    settings.scalingMode = kScalingModeHierarchy;
    SetCurveScalar(settings.startDelay, 0.75f);
    ParticleSystemModules& m = system.GetModules();
// Expands once for each module in the shared list, so a module added there is switched on here
// too. The custom data module is not reached this way and is enabled by hand below.
#define PARTICLE_MODULE_ENABLE(Name, ...) m.Name##_.enabled = true;
    PARTICLE_SYSTEM_MODULES(PARTICLE_MODULE_ENABLE)
#undef PARTICLE_MODULE_ENABLE
    m.InitialModule_.maxNumParticles = 77;
    m.InitialModule_.startColor.minMaxState = MinMaxGradient::kGradientModeTwoColors;
    m.InitialModule_.startColor.minColor = ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f);
    SetCurveConstant(m.InitialModule_.gravityModifier, 0.3f);
    m.ShapeModule_.type = 5;
    m.ShapeModule_.m_Mesh = PPtr<Mesh>::FromInstanceID(0);
    // Two bursts put slot 1, filled below, into use.
    m.EmissionModule_.m_BurstCount = 2;
    m.EmissionModule_.cnt[1] = 3;
    m.EmissionModule_.cntmax[1] = 8;
    m.EmissionModule_.time[1] = 0.5f;
    m.SizeModule_.separateAxes = true;
    m.RotationModule_.curve.minMaxState = MinMaxCurve::kCurveModeTwoConstants;
    m.UVModule_.tilesX = 4;
    m.VelocityModule_.inWorldSpace = true;
    m.InheritVelocityModule_.m_Mode = InheritVelocityModule::kInheritModeCurrent;
    m.ForceModule_.randomizePerFrame = true;
    m.ExternalForcesModule_.multiplier = 3.0f;
    m.ClampVelocityModule_.dampen = 0.5f;
    m.NoiseModule_.octaves = 3;
    m.SizeBySpeedModule_.range = Vector2f(1.0f, 4.0f);
    m.RotationBySpeedModule_.range = Vector2f(2.0f, 5.0f);
    m.ColorBySpeedModule_.gradient.minMaxState = MinMaxGradient::kGradientModeColor;
    m.CollisionModule_.quality = 1;
    m.TriggerModule_.inside = TriggerModule::kTriggerActionCallback;
    // Entries that resolve (a lone one that does not is the placeholder old data leaves).
    m.SubModule_.AddSubEmitter(system.GetInstanceID(), SubEmitterData::kSubEmitterDeath, SubEmitterData::kInheritColor);
    // The system's own ID serves for both entries, as it belongs to an object that exists. Their
    // different types and properties show whether the order is kept.
    m.SubModule_.AddSubEmitter(system.GetInstanceID(), SubEmitterData::kSubEmitterBirth, SubEmitterData::kInheritSize);
    m.LightsModule_.maxLights = 3;
    m.TrailModule_.worldSpace = true;
    CustomDataModule& custom = system.GetCustomDataModule();
    custom.enabled = true;
    custom.mode[1] = CustomDataModule::kModeVector;
    custom.vectorComponentCount[1] = 2;
    SetCurveScalar(custom.vector[1][1], 6.0f);
}

// The reader is later given just these bytes and no tree, so writing and reading must visit the
// fields in the same order.
DynamicArray<uint8_t> WriteBinary(ParticleSystem& system)
{
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    BinaryWriteTransfer writer(bytes, 0);
    system.TransferBinaryWrite(writer);
    return bytes;
}

TEST(ParticleSystemTransferTest, BinaryWriteAndReadReproduceTheSystem)
{
    DetachedSystem written, read;
    MakeNonDefault(*written.system);
    const DynamicArray<uint8_t> bytes = WriteBinary(*written.system);
    {
        BinaryReadTransfer reader(bytes.Data(), bytes.Size(), 0, kMemTempAlloc);
        read->TransferBinaryRead(reader);
    }
    // Writing the loaded system once more compares all transferred fields at once. A field missing
    // from the transfer would be absent from both outputs and go unnoticed, which is why some
    // values are also checked directly below.
    const DynamicArray<uint8_t> again = WriteBinary(*read.system);
    // Must hold before the comparison, which walks the second buffer by the length of the first.
    ASSERT_EQ(again.Size(), bytes.Size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), again.begin()));
    const ParticleSystemModules& m = read->GetModules();
    EXPECT_EQ(read->GetSettings().randomSeed, 0xDEADBEEFu);
    EXPECT_EQ(read->GetSettings().scalingMode, kScalingModeHierarchy);
    EXPECT_TRUE(m.TrailModule_.enabled && m.LightsModule_.enabled && read->GetCustomDataModule().enabled);
    EXPECT_EQ(m.EmissionModule_.cntmax[1], 8);
    EXPECT_EQ(m.InitialModule_.startColor.minColor, ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f));
    // Guards the access to entry 1 that follows.
    ASSERT_EQ(m.SubModule_.subEmitters.Size(), 2u);
    EXPECT_EQ(m.SubModule_.subEmitters[1].properties, SubEmitterData::kInheritSize);
    EXPECT_EQ(read->GetCustomDataModule().vector[1][1].scalar, 6.0f);
    // Follows from the hierarchy scaling mode that was loaded, as it does for the older versions
    // above.
    EXPECT_TRUE(read->GetState().sendTransformChanged);
}
} // namespace
