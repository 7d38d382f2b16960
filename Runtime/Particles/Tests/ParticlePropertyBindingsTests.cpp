/*
 * Checks the table that turns a property path into a 32-bit hash and, through that hash, reads or
 * writes one field of a particle system as a float. The tests go from path to hash with
 * FindBinding, then set and get through the hash, and compare the outcome with the module fields
 * themselves. The fixture has a bindings object of its own, while the last test works on the
 * process-wide table and animation module and must put both back.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>

#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Particles/System/ParticlePropertyBindings.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"

namespace
{
class ParticlePropertyBindingsTest : public ParticleSystemTest
{
protected:
    // Writes through the bound path, then reads it back.
    float WriteThenRead(ParticleSystem& system, const char* path, float value)
    {
        uint32_t hash = 0;
        EXPECT_TRUE(m_Bindings.FindBinding(path, hash)) << path;
        m_Bindings.SetFloat(system, hash, value);
        return m_Bindings.GetFloat(system, hash);
    }

    ParticlePropertyBindings m_Bindings;
};

TEST_F(ParticlePropertyBindingsTest, EveryListedPathBindsOnceAndNoSubEmitterPathDoes)
{
    int count = 0;
    const ParticlePropertyDescriptor* descriptors = GetParticlePropertyDescriptors(count);
    // Both this 21 and the row total of 176 below are pinned, so adding a module or a property to
    // the table means changing them here too. The total also has to equal GetEntryCount, which
    // shows that no listed row is left without an entry.
    ASSERT_EQ(count, 21);
    std::set<uint32_t> hashes;
    size_t rows = 0;
    for (int d = 0; d < count; ++d)
    {
        EXPECT_STRNE(descriptors[d].moduleName, "SubModule");
        for (int i = 0; i < descriptors[d].rowCount; ++i, ++rows)
        {
            uint32_t hash = 0;
            EXPECT_TRUE(m_Bindings.FindBinding(descriptors[d].rows[i].path, hash));
            // insert reports false for a hash already in the set, so two paths that hash alike
            // fail here with the later path printed.
            EXPECT_TRUE(hashes.insert(hash).second) << descriptors[d].rows[i].path;
            // strstr returns the path pointer itself only when the path begins with "SubModule"; a
            // path without that text gives null, which differs as well.
            EXPECT_NE(std::strstr(descriptors[d].rows[i].path, "SubModule"), descriptors[d].rows[i].path);
        }
    }
    EXPECT_EQ(rows, 176u);
    EXPECT_EQ(m_Bindings.GetEntryCount(), rows);
    uint32_t hash = 0;
    EXPECT_FALSE(m_Bindings.FindBinding("EmissionModule.rate", hash));
    EXPECT_FALSE(m_Bindings.FindBinding("SubModule.enabled", hash));
    ParticleSystem& system = MakeSystem();
    EXPECT_EQ(m_Bindings.GetFloat(system, hash), 0.0f); // unbound: 0, and writes are ignored
    m_Bindings.SetFloat(system, hash, 5.0f);
}

TEST_F(ParticlePropertyBindingsTest, ValuesAreStoredByTheirKind)
{
    struct Case
    {
        const char* path;
        float written;
        float read;
    };
    // Floats are stored as they are. Ints drop the fraction towards zero (7.9 gives 7, -0.5 gives
    // 0) and a value outside the int range reads back as INT_MIN. Bools read back as 1 for a
    // non-zero value such as 0.3, and m_BurstCount is held between 0 and 4.
    const Case cases[] = {
        {"EmissionModule.rateOverTime.scalar", 25.0f, 25.0f},
        {"EmissionModule.cntmax0", 7.9f, 7.0f},
        {"EmissionModule.m_BurstCount", 9.0f, 4.0f},
        {"EmissionModule.m_BurstCount", -2.0f, 0.0f},
        {"CollisionModule.interiorCollisions", 0.5f, 1.0f},
        {"TrailModule.dieWithParticles", 0.3f, 1.0f},
        {"TrailModule.dieWithParticles", 0.0f, 0.0f},
        {"UVModule.frameOverTime.scalar", 1.5f, 1.5f},
        {"TriggerModule.radiusScale", 0.001f, 0.001f},
        {"ShapeModule.m_MeshMaterialIndex", 2.9f, 2.0f},
        {"ShapeModule.m_MeshMaterialIndex", -0.5f, 0.0f},
        {"ShapeModule.m_MeshMaterialIndex", 3e9f, float(INT_MIN)},
        {"looping", 0.0f, 0.0f},
        {"simulationSpeed", 3.5f, 3.5f},
        {"InitialModule.startColor.maxColor.g", 0.25f, 0.25f},
        {"CustomDataModule.color1.minColor.a", 0.5f, 0.5f},
        {"ColorBySpeedModule.range.y", 7.0f, 7.0f},
        {"ClampVelocityModule.magnitude", 4.0f, 4.0f},
        {"LightsModule.useParticleColor", 0.0f, 0.0f},
    };
    ParticleSystem& system = MakeSystem();
    for (const Case& c : cases)
        EXPECT_EQ(WriteThenRead(system, c.path, c.written), c.read) << c.path << " " << c.written;
    // Reading the fields directly catches a get and a set that agree with each other but use the
    // wrong field. The path names differ from the fields in places: cntmax0 is cntmax[0], color1
    // is color[1] and useParticleColor is the lights module's color.
    const ParticleSystemModules& m = system.GetModules();
    EXPECT_EQ(m.EmissionModule_.cntmax[0], 7);
    EXPECT_TRUE(m.CollisionModule_.interiorCollisions);
    EXPECT_FALSE(system.GetSettings().looping);
    EXPECT_EQ(m.InitialModule_.startColor.maxColor.g, 0.25f);
    EXPECT_EQ(system.GetCustomDataModule().color[1].minColor.a, 0.5f);
    EXPECT_FALSE(m.LightsModule_.color);
}

TEST_F(ParticlePropertyBindingsTest, CurveScalarsRebuildTheirFastForm)
{
    ParticleSystem& system = MakeSystem();
    EmissionModule& emission = system.GetModules().EmissionModule_;
    WriteThenRead(system, "EmissionModule.rateOverTime.scalar", 25.0f);
    const float times[4] = {0.0f, 0.25f, 0.5f, 1.0f}, randoms[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float out[4];
    emission.rateOverTime.Evaluate4(times, randoms, out);
    for (float value : out)
        EXPECT_EQ(value, 25.0f);
    // In curve mode the scalar scales the curve (the line from 0 to 1).
    SetCurveLine(emission.rateOverTime, 1.0f);
    WriteThenRead(system, "EmissionModule.rateOverTime.scalar", 25.0f);
    EXPECT_TRUE(emission.rateOverTime.fastFormValid);
    emission.rateOverTime.Evaluate4(times, randoms, out);
    // At time 0.5 the line gives 0.5, times the scalar 25 makes 12.5; at time 1 it gives the full
    // 25.
    EXPECT_FLOAT_EQ(out[2], 12.5f);
    EXPECT_FLOAT_EQ(out[3], 25.0f);
}

TEST_F(ParticlePropertyBindingsTest, AnimationBindingProtocolUsesTheHash)
{
    ParticleSystem& system = MakeSystem();
    CurveBinding binding;
    // The protocol has three steps: a path makes a binding, the binding and a system make a bound
    // curve, and values then pass through the bound curve without the path. BindValue names the
    // field's type, here bool, though values still travel as floats.
    EXPECT_TRUE(m_Bindings.GenerateBinding(String("NoiseModule.damping", kMemTempAlloc), false, binding));
    EXPECT_EQ(binding.customType, kParticleSystemBindingKind);
    BoundCurve bound;
    EXPECT_EQ(m_Bindings.BindValue(&system, binding, bound), TypeOf<bool>());
    m_Bindings.SetFloatValue(bound, 0.0f);
    EXPECT_FALSE(system.GetModules().NoiseModule_.damping);
    EXPECT_EQ(m_Bindings.GetFloatValue(bound), 0.0f);
    EXPECT_FALSE(m_Bindings.GenerateBinding(String("NoiseModule.dampingX", kMemTempAlloc), false, binding));
    binding.isPPtrCurve = 1;
    // With isPPtrCurve set, BindValue refuses the binding by returning a null type.
    EXPECT_EQ(m_Bindings.BindValue(&system, binding, bound), nullptr);
}

// An animation module that records the registration.
class RecordingAnimation : public AnimationInterface
{
public:
    void RegisterGenericBinding(const TypeDescriptor* type, int kind, AnimationBindingInterface* binding) override
    {
        registeredType = type;
        registeredKind = kind;
        registeredBinding = binding;
    }
    const TypeDescriptor* registeredType = nullptr;
    int registeredKind = 0;
    AnimationBindingInterface* registeredBinding = nullptr;
};

TEST(ParticlePropertyBindingsCreationTest, MadeOnlyWithAnAnimationModule)
{
    // Set aside the table and module start-up made; both come back at the end.
    AnimationInterface* const installed = GetAnimationInterface();
    DestroyParticlePropertyBindings();
    SetAnimationInterface(nullptr);
    CreateParticlePropertyBindings();
    EXPECT_EQ(GetParticlePropertyBindings(), nullptr);
    RecordingAnimation animation;
    SetAnimationInterface(&animation);
    CreateParticlePropertyBindings();
    // The real module goes back before the ASSERT below, which can leave the test early; otherwise
    // the global would go on pointing at the local recorder after its end.
    SetAnimationInterface(installed);
    ASSERT_NE(GetParticlePropertyBindings(), nullptr);
    EXPECT_EQ(animation.registeredType, TypeOf<ParticleSystem>());
    // The kind is written as a number, so renumbering it fails here.
    EXPECT_EQ(animation.registeredKind, 27);
    EXPECT_EQ(animation.registeredBinding, GetParticlePropertyBindings());
    // This table was registered with the recorder, so it is dropped and a new one is created under
    // the module that was installed at the start.
    DestroyParticlePropertyBindings();
    EXPECT_EQ(GetParticlePropertyBindings(), nullptr);
    if (installed != nullptr)
        CreateParticlePropertyBindings();
}
} // namespace
